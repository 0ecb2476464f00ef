#include "updater/IniFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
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

bool FindIniEntry(std::string_view section, std::string_view key, std::string_view text,
                  IniEntryPositions& positions)
{
    positions = IniEntryPositions{};
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] != '[' || !StartsLine(text, at)) {
            ++at;
            continue;
        }
        const std::size_t nameBegin = at + 1;
        std::size_t nameEnd = text.find(']', nameBegin);
        const bool closed = nameEnd != std::string_view::npos;
        if (!closed)
            nameEnd = text.size();
        if (text.substr(nameBegin, nameEnd - nameBegin) != section) {
            at = nameEnd;
            continue;
        }
        std::size_t body = closed ? nameEnd + 1 : nameEnd;
        while (body < text.size() && IsBlank(text[body]))
            ++body;
        positions.sectionName = nameBegin;
        positions.sectionBody = body;

        std::size_t line = body;
        while (line < text.size() && text[line] != '[') {
            const std::size_t end = LineEnd(text, line);
            if (text[line] != ';') {
                const std::size_t eq = text.substr(line, end - line).find('=');
                if (eq != std::string_view::npos && eq > 0 && text.substr(line, eq) == key) {
                    positions.keyBegin = line;
                    positions.keyLast = line + eq - 1;
                    positions.valueBegin = line + eq + 1;
                    positions.valueEnd = end;
                    return true;
                }
            }
            line = end < text.size() ? end + 1 : end;
        }
        at = line;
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
