#include "updater/IniFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <limits>
#include <iterator>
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

bool StartsLine(std::string_view text, std::size_t at)
{
    return at == 0 || IsLineEnd(text[at - 1]);
}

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

std::optional<std::string> LoadIniFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return FoldCrLf(bytes);
}

std::vector<IniSection> ParseIniText(std::string_view text)
{
    std::vector<IniSection> sections;
    IniSection* current = nullptr;
    std::size_t line = 0;
    while (line < text.size()) {
        const std::size_t end = LineEnd(text, line);
        const std::string_view content = text.substr(line, end - line);
        std::size_t next = end < text.size() ? end + 1 : end;
        if (!content.empty() && content.front() == '[') {
            // A '[' ends the body before it. A header must close on its own
            // line: one without its ']' would otherwise take the headers
            // below it into its name.
            current = nullptr;
            const std::size_t close = content.find(']');
            if (StartsLine(text, line) && close != std::string_view::npos) {
                IniSection& section = sections.emplace_back();
                section.name = content.substr(1, close - 1);
                section.nameBegin = line + 1;
                std::size_t body = line + close + 1;
                while (body < text.size() && IsBlank(text[body]))
                    ++body;
                section.bodyBegin = body;
                current = &section;
                next = body;  // text after the ']' is the body's first line
            }
        } else if (current && !content.empty() && content.front() != ';') {
            const std::size_t eq = content.find('=');
            if (eq != std::string_view::npos && eq > 0)
                current->entries.push_back(
                    IniEntry{content.substr(0, eq), content.substr(eq + 1), line, line + eq + 1, end});
        }
        line = next;
    }
    return sections;
}

bool FindIniEntry(std::string_view section, std::string_view key, std::string_view text,
                  IniEntryPositions& positions)
{
    positions = IniEntryPositions{};
    for (const IniSection& found : ParseIniText(text)) {
        if (found.name != section)
            continue;
        positions.sectionName = found.nameBegin;
        positions.sectionBody = found.bodyBegin;
        for (const IniEntry& entry : found.entries) {
            if (entry.key != key)
                continue;
            positions.keyBegin = entry.keyBegin;
            positions.keyLast = entry.keyBegin + entry.key.size() - 1;
            positions.valueBegin = entry.valueBegin;
            positions.valueEnd = entry.valueEnd;
            return true;
        }
    }
    return false;
}

std::optional<std::string> ReadIniString(std::string_view section, std::string_view key,
                                         const std::filesystem::path& path)
{
    const auto text = LoadIniFile(path);
    if (!text)
        return std::nullopt;
    IniEntryPositions found;
    if (!FindIniEntry(section, key, *text, found))
        return std::nullopt;
    return text->substr(found.valueBegin, found.valueEnd - found.valueBegin);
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
    IniEntryPositions found;
    const bool hasKey = FindIniEntry(section, key, text, found);
    std::string out;
    out.reserve(text.size() + section.size() + key.size() + value.size() + 8);
    if (hasKey) {
        out.append(text.substr(0, found.valueBegin)).append(value).append(text.substr(found.valueEnd));
    } else if (found.sectionBody != IniEntryPositions::npos) {
        out.append(text.substr(0, found.sectionBody));
        // A header that ends the text (or a body on the header's own line)
        // needs a line end of its own, or the new entry would join it.
        if (found.sectionBody == 0 || !IsLineEnd(text[found.sectionBody - 1]))
            out += '\n';
        out.append(key).append("=").append(value).append("\n").append(text.substr(found.sectionBody));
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
