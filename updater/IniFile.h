// The INI files of the update ("veltrano.ini", "update.ini"): one value read
// or written at a time, by this module's own grammar. The main program and
// the updater both read them here (library NovalticIni), so the two never
// disagree about a file. The files are written by hand too: blanks around
// names and values and a byte order mark are taken as the writer meant them.
//
// - A UTF-8 byte order mark at the start of the text is no part of it.
// - A section header is a line that begins, after spaces and tabs, with '['
//   and holds a ']'; the name is the text between them without the spaces
//   and tabs around it. A line that begins that way with '[' but has no ']'
//   is no header: it ends the section before it, and the lines up to the
//   next header belong to no section.
// - A section's body starts after the ']' and the white space that follows
//   it (at the start of its first line, when that is a line of its own; on
//   the next line when the header's line goes on with another '['), and
//   ends before the next line that begins (after spaces and tabs) with '['.
// - A line that begins with ';' (after spaces and tabs) is a comment.
//   Otherwise the key is the text before the line's first '=', the value
//   everything after it up to the line end, each without the spaces and tabs
//   around it; a line without a key holds no entry. Names compare exactly in
//   case, the first match in file order wins (also in a later section of the
//   same name).
// - A file larger than kMaxIniFileBytes is not read at all: these files are
//   a few lines, and a huge one would only cost time and memory.
//
// On disk lines end in CR LF; in memory a CR LF pair is one '\n'.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace novaltic {

// The largest INI file read. Ours are a few hundred bytes; a megabyte leaves
// a hand-written one every room, and anything larger is refused with a
// message (IniTooLargeText) before a byte of it is read.
inline constexpr std::uintmax_t kMaxIniFileBytes = 1024 * 1024;

// One entry line of a parsed text: views into that text and where they are.
struct IniEntry {
    std::string_view key;    // without the blanks around it
    std::string_view value;  // without the blanks around it
    std::size_t lineBegin = 0;   // the line's first character (its indentation's)
    std::size_t keyBegin = 0;
    std::size_t valueBegin = 0;  // the value's first character
    std::size_t valueEnd = 0;    // the character after the value's last
    std::size_t lineEnd = 0;     // where the next line begins (or the text's end)
};

struct IniSection {
    std::string_view name;  // without the blanks around it
    std::size_t nameBegin = 0;
    std::size_t bodyBegin = 0;
    std::vector<IniEntry> entries;  // in file order
};

// Every section of a loaded text ('\n' line ends) with its entries, in file
// order, by the grammar above; lines outside a section are left out. The one
// parser of the grammar: every read and write here stands on it.
std::vector<IniSection> ParseIniText(std::string_view text);

// Where FindIniEntry found things in a loaded text; npos when not found.
struct IniEntryPositions {
    static constexpr std::size_t npos = std::string::npos;
    std::size_t sectionName = npos;  // first character of the matched section's name
    std::size_t sectionBody = npos;  // first character of that section's body
    std::size_t keyBegin = npos;
    std::size_t keyLast = npos;      // the key's last character
    std::size_t valueBegin = npos;   // the value's first character
    std::size_t valueEnd = npos;     // the character after the value's last
};

// Why LoadIniFile gave nothing.
enum class IniLoadFailure {
    Unreadable,  // missing, no regular file, or a read failed
    TooLarge     // larger than kMaxIniFileBytes
};

// The file's text with CR LF folded to '\n', or nothing when it cannot be
// read or is too large (failure, when given, says which). The size is
// checked before reading, and no more than the limit is ever read.
std::optional<std::string> LoadIniFile(const std::filesystem::path& path, IniLoadFailure* failure = nullptr);

// What both programs tell the user, once, of a file refused for its size
// (UTF-8): the file's name, that it is too large and was not read.
std::string IniTooLargeText(const std::filesystem::path& file);

// Whether key is found in a section named section. The section positions are
// set when such a section exists, even when the key is not in it (the last
// section of that name then).
bool FindIniEntry(std::string_view section, std::string_view key, std::string_view text,
                  IniEntryPositions& positions);

// The value of key in a loaded text, or nothing when the section or the key
// is missing.
std::optional<std::string> IniValue(std::string_view text, std::string_view section, std::string_view key);

// The value, or nothing when the file, the section or the key is missing or
// the file is too large.
std::optional<std::string> ReadIniString(std::string_view section, std::string_view key,
                                         const std::filesystem::path& path);

// The value as a number, or fallback when the file, the section or the key is
// missing. Only the value's first 31 characters count. A value that begins
// "0x" or "0X" is read as hexadecimal after those two characters, any other as
// decimal; either way leading blanks are skipped, a sign may come first, the
// number ends at the first character that is no digit (none: 0), and a number
// beyond the 32-bit range gives that range's nearer end.
std::int32_t ReadIniInt(std::string_view section, std::string_view key, std::int32_t fallback,
                        const std::filesystem::path& path);

// Sets key's value, adding the key (first line of the section's body) or the
// section (at the end) when missing. The first entry of the key keeps its
// line, blanks and indentation and gets the new value; any later entry of
// the key in a section of that name is removed, so that the file holds one.
// Every other byte stays as it was. The file is replaced whole through a
// scratch file and a rename, so a write that fails leaves the old file as it
// was; a file that is there but cannot be read (or is too large) is not
// written. Returns whether the file was written.
bool WriteIniString(std::string_view section, std::string_view key, std::string_view value,
                    const std::filesystem::path& path);

// The text WriteIniString would write (in memory form, '\n' line ends).
std::string WithIniValue(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value);

}  // namespace novaltic
