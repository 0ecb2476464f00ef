#include "updater/IniFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

namespace novaltic {

namespace {

bool IsLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsSpaceOrTab(char c)
{
    return c == ' ' || c == '\t';
}

// The part of view (a view into text) without the spaces and tabs around
// it; an empty part stands where the blanks end.
std::string_view Trimmed(std::string_view view)
{
    std::size_t begin = 0;
    while (begin < view.size() && IsSpaceOrTab(view[begin]))
        ++begin;
    std::size_t end = view.size();
    while (end > begin && IsSpaceOrTab(view[end - 1]))
        --end;
    return view.substr(begin, end - begin);
}

std::size_t OffsetIn(std::string_view text, std::string_view part)
{
    return static_cast<std::size_t>(part.data() - text.data());
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::size_t LineEnd(std::string_view text, std::size_t from)
{
    while (from < text.size() && !IsLineEnd(text[from]))
        ++from;
    return from;
}

std::string FoldCrLf(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        text += bytes[i];
    }
    return text;
}

std::string UnfoldCrLf(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n')
            bytes += '\r';
        bytes += c;
    }
    return bytes;
}

// Writes bytes to a scratch file beside path, to the disk, then over path:
// a reader sees the old file or the new one, never a part.
bool ReplaceFileWhole(const std::filesystem::path& path, std::string_view bytes)
{
    std::string scratch = path.string() + ".XXXXXX";
    const int fd = mkstemp(scratch.data());
    if (fd < 0)
        return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<std::size_t>(n);
    }
    // mkstemp makes the file private; the INI file is the installation's.
    ok = ok && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(scratch.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(scratch.c_str());
    return ok;
}

// The number text begins with in the given base (10 or 16), the way the C
// library's strtol reads it but without its locale, kept to 32 bits.
std::int32_t LeadingNumber(std::string_view text, int base)
{
    std::size_t at = 0;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    constexpr std::int64_t limit = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
    std::int64_t magnitude = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            break;
        magnitude = std::min(magnitude * base + digit, limit);  // stays far below overflow
    }
    const std::int64_t value = negative ? -magnitude : std::min(magnitude, limit - 1);
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::optional<std::string> LoadIniFile(const std::filesystem::path& path, IniLoadFailure* failure)
{
    auto fail = [failure](IniLoadFailure why) {
        if (failure)
            *failure = why;
        return std::optional<std::string>();
    };
    // Not blocking: a pipe of that name must not hold the program.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fail(IniLoadFailure::Unreadable);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(IniLoadFailure::Unreadable);
    }
    if (static_cast<std::uintmax_t>(st.st_size) > kMaxIniFileBytes) {
        ::close(fd);
        return fail(IniLoadFailure::TooLarge);
    }
    // A file that grows after the size was taken is read no further than
    // one byte past the limit.
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[16384];
    while (bytes.size() <= kMaxIniFileBytes) {
        const std::size_t want = std::min<std::size_t>(sizeof chunk, kMaxIniFileBytes + 1 - bytes.size());
        const ssize_t n = ::read(fd, chunk, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return fail(IniLoadFailure::Unreadable);
        }
        if (n == 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (bytes.size() > kMaxIniFileBytes)
        return fail(IniLoadFailure::TooLarge);
    return FoldCrLf(bytes);
}

std::string IniTooLargeText(const std::filesystem::path& file)
{
    return "程序文件夹中的“" + file.filename().string() + "”过大(超过" +
           std::to_string(kMaxIniFileBytes / (1024 * 1024)) + " MB),没有读取,请检查此文件!";
}

std::vector<IniSection> ParseIniText(std::string_view text)
{
    std::vector<IniSection> sections;
    IniSection* current = nullptr;
    const std::size_t first = text.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0;
    std::size_t line = first;
    while (line < text.size()) {
        const std::size_t end = LineEnd(text, line);
        const std::size_t next = end < text.size() ? end + 1 : end;
        const std::string_view content = Trimmed(text.substr(line, end - line));
        const std::size_t at = OffsetIn(text, content);
        if (!content.empty() && content.front() == '[') {
            // A '[' ends the body before it. A header must close on its own
            // line: one without its ']' would otherwise take the headers
            // below it into its name.
            current = nullptr;
            const std::size_t close = content.find(']');
            const bool startsLine = line == first || IsLineEnd(text[line - 1]);
            if (startsLine && close != std::string_view::npos) {
                IniSection& section = sections.emplace_back();
                section.name = Trimmed(content.substr(1, close - 1));
                section.nameBegin = OffsetIn(text, section.name);
                const std::size_t afterHeader = at + close + 1;
                std::size_t body = afterHeader;
                while (body < text.size() && IsSpaceOrTab(text[body]))
                    ++body;
                // A second '[' on the header's line opens nothing and holds
                // nothing: the body starts on the next line.
                if (body < text.size() && text[body] == '[')
                    body = LineEnd(text, body);
                while (body < text.size() && IsBlank(text[body]))
                    ++body;
                // On a line of its own the body's first line keeps its
                // indentation: a line added there goes before it whole.
                std::size_t indented = body;
                while (indented > afterHeader && IsSpaceOrTab(text[indented - 1]))
                    --indented;
                if (IsLineEnd(text[indented - 1]))
                    body = indented;
                section.bodyBegin = body;
                current = &section;
                line = body;  // text after the ']' is the body's first line
                continue;
            }
        } else if (current && !content.empty() && content.front() != ';') {
            const std::size_t eq = content.find('=');
            const std::string_view key = Trimmed(content.substr(0, eq == std::string_view::npos ? 0 : eq));
            if (!key.empty()) {
                // A value of blanks only stands at the line's end.
                const std::string_view value = Trimmed(text.substr(at + eq + 1, end - (at + eq + 1)));
                const std::size_t valueBegin = OffsetIn(text, value);
                current->entries.push_back(IniEntry{key, value, line, OffsetIn(text, key), valueBegin,
                                                    valueBegin + value.size(), next});
            }
        }
        line = next;
    }
    return sections;
}

namespace {

// The entries of key in the sections named section, in file order, the
// section of the first of them, and the last of those sections (null when
// there is none).
struct IniMatches {
    const IniSection* firstSection = nullptr;
    const IniSection* lastSection = nullptr;
    std::vector<const IniEntry*> entries;
};

IniMatches FindIniMatches(const std::vector<IniSection>& sections, std::string_view section, std::string_view key)
{
    IniMatches matches;
    for (const IniSection& found : sections) {
        if (found.name != section)
            continue;
        matches.lastSection = &found;
        for (const IniEntry& entry : found.entries) {
            if (entry.key != key)
                continue;
            if (matches.entries.empty())
                matches.firstSection = &found;
            matches.entries.push_back(&entry);
        }
    }
    return matches;
}

}  // namespace

bool FindIniEntry(std::string_view section, std::string_view key, std::string_view text,
                  IniEntryPositions& positions)
{
    positions = IniEntryPositions{};
    const std::vector<IniSection> sections = ParseIniText(text);
    const IniMatches matches = FindIniMatches(sections, section, key);
    const IniSection* found = matches.entries.empty() ? matches.lastSection : matches.firstSection;
    if (found) {
        positions.sectionName = found->nameBegin;
        positions.sectionBody = found->bodyBegin;
    }
    if (!matches.entries.empty()) {
        const IniEntry& entry = *matches.entries.front();
        positions.keyBegin = entry.keyBegin;
        positions.keyLast = entry.keyBegin + entry.key.size() - 1;
        positions.valueBegin = entry.valueBegin;
        positions.valueEnd = entry.valueEnd;
        return true;
    }
    return false;
}

std::optional<std::string> IniValue(std::string_view text, std::string_view section, std::string_view key)
{
    const std::vector<IniSection> sections = ParseIniText(text);
    const IniMatches matches = FindIniMatches(sections, section, key);
    if (matches.entries.empty())
        return std::nullopt;
    return std::string(matches.entries.front()->value);
}

std::optional<std::string> ReadIniString(std::string_view section, std::string_view key,
                                         const std::filesystem::path& path)
{
    const auto text = LoadIniFile(path);
    if (!text)
        return std::nullopt;
    return IniValue(*text, section, key);
}

std::int32_t ReadIniInt(std::string_view section, std::string_view key, std::int32_t fallback,
                        const std::filesystem::path& path)
{
    const std::optional<std::string> value = ReadIniString(section, key, path);
    if (!value)
        return fallback;
    const std::string_view text = std::string_view(*value).substr(0, 31);
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return LeadingNumber(text.substr(2), 16);
    return LeadingNumber(text, 10);
}

std::string WithIniValue(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value)
{
    const std::vector<IniSection> sections = ParseIniText(text);
    const IniMatches matches = FindIniMatches(sections, section, key);
    std::string out;
    out.reserve(text.size() + section.size() + key.size() + value.size() + 8);
    if (!matches.entries.empty()) {
        // The first entry takes the value; a later one would only be a
        // second answer to the same question, and goes.
        const IniEntry& first = *matches.entries.front();
        out.append(text.substr(0, first.valueBegin)).append(value);
        std::size_t copied = first.valueEnd;
        for (std::size_t i = 1; i < matches.entries.size(); ++i) {
            const IniEntry& later = *matches.entries[i];
            out.append(text.substr(copied, later.lineBegin - copied));
            copied = later.lineEnd;
            // An entry on its header's line keeps that line's end: the line
            // after it must not join the header.
            if (!IsLineEnd(text[later.lineBegin - 1]) && copied > later.lineBegin && IsLineEnd(text[copied - 1]))
                --copied;
        }
        out.append(text.substr(copied));
    } else if (matches.lastSection) {
        const std::size_t body = matches.lastSection->bodyBegin;
        out.append(text.substr(0, body));
        // A header that ends the text (or a body on the header's own line)
        // needs a line end of its own, or the new entry would join it.
        if (body == 0 || !IsLineEnd(text[body - 1]))
            out += '\n';
        out.append(key).append("=").append(value).append("\n").append(text.substr(body));
    } else {
        if (!text.empty())
            out.append(text).append("\n");
        out.append("[").append(section).append("]\n").append(key).append("=").append(value).append("\n");
    }
    return out;
}

bool WriteIniString(std::string_view section, std::string_view key, std::string_view value,
                    const std::filesystem::path& path)
{
    // A line end in a name or value would make lines of its own.
    for (std::string_view part : {section, key, value})
        for (const char c : part)
            if (IsLineEnd(c))
                return false;
    const auto old = LoadIniFile(path);
    std::error_code ec;
    if (!old && std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
        return false;  // there but unreadable: never replaced by a file without its lines
    return ReplaceFileWhole(path, UnfoldCrLf(WithIniValue(old.value_or(std::string()), section, key, value)));
}

}  // namespace novaltic
