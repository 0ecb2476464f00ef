// The library files the program keeps as plain bytes: the item template file
// "模板.de35" of the program folder (its exported copies are "*.mb" files)
// and the norm library "安装定额.bj" of a project folder (a copy of a norm
// library file "*.de35").
//
// Both are trees of counts and texts in the program's binary format
// (platform/BinaryText.h): the template file starts with the magic
// "2019-88-01", then the number of types; per type its name and its
// categories, per category its name and its items, per item its texts
// (ten in a template, three in a norm library) and its sizes (规格),
// per size three texts.
//
// A file the program writes ends in a checksum: the four bytes 0xFF "BVC",
// then the CRC-32 (zlib's, little-endian uint32) of every byte before them.
// A file that ends so is taken only when the checksum matches; one without
// it (written before files had checksums, or by another program) is read as
// it is. The checksum catches a changed byte that still reads as records.
//
// The refusals say what is wrong in the user's words and never name the
// file (the check runs on a copy of it): the caller names the file the
// user chose.
//
// The checks below read a file to its last byte before it is put in place
// of the one in use; the reader of the file in use walks it the same way
// and keeps what it could read:
//
//   CheckItemTemplateFile(chosen);   // throws TemplateFileError: refuse it
//   LibraryMap templates = LoadItemTemplateLibrary(platform::ProgramPath(kItemTemplateFileName));
#pragma once

#include "libraries/records/LibraryRecords.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

inline constexpr std::string_view kItemTemplateFileName = "模板.de35";
inline constexpr std::string_view kItemTemplateMagic = "2019-88-01";
inline constexpr std::string_view kProjectNormLibraryName = "安装定额.bj";
// The type of the template library the program works with.
inline constexpr std::string_view kDecorationTemplate = "装修";

// Library files larger than this are not library files of this program.
inline constexpr std::uintmax_t kMaxLibraryFileBytes = 64u * 1024u * 1024u;

// A file that is not a whole library file; the text says what is wrong (for
// the user).
class TemplateFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether the bytes are one whole item template file: a checksum that
// matches when they end in one, the magic, every record its counts
// announce with texts that are valid in the system code page and at most
// 1023 bytes long, no negative count, nothing after the last record (but
// the checksum). Throws TemplateFileError otherwise.
void CheckItemTemplateBytes(std::string_view bytes);

// The same for a norm library (no magic, three texts per item).
void CheckNormLibraryBytes(std::string_view bytes);

// Reads the file whole and checks it as above. Throws TemplateFileError also
// when it cannot be read or is larger than kMaxLibraryFileBytes.
void CheckItemTemplateFile(const std::filesystem::path& file);
void CheckNormLibraryFile(const std::filesystem::path& file);

// What is wrong with a text a library file is to hold (more than 1023 bytes,
// or a character outside GBK), for the user; empty when it can be held.
std::string LibraryTextProblem(std::string_view utf8);

// The bytes of an item template file holding `library`, its checksum last. Throws
// TemplateFileError, naming the text, when a text cannot be held.
std::string ItemTemplateBytes(const LibraryMap& library);

// Writes `library` whole over `file` (made when missing): the old file stays
// whole until the new one is complete. A file in place that is not a whole
// template file (read only in part) is first kept beside it as
// "<name>.damaged-<time>". Throws TemplateFileError when a text cannot be
// held or the file cannot be written; the file is then unchanged.
void SaveItemTemplateLibrary(const std::filesystem::path& file, const LibraryMap& library);

// The name of a norm volume in a project's library: "【" + project type +
// "】" + volume name; a name that already starts with its type in brackets
// is kept.
std::string NormVolumeKey(std::string_view projectType, std::string_view volume);

// A project's norm library (its "安装定额.bj") with every volume named and
// keyed by NormVolumeKey. A missing or foreign file gives an empty library, a
// damaged one the volumes before the damage. Never throws.
LibraryMap LoadNormLibrary(const std::filesystem::path& file, std::string_view projectType);

// The item templates of `file`, which is first created holding only the
// type "装修" when nothing has its name. A file that does not start like a
// template file gives no templates and stays as it is; a damaged or cut-off
// one gives the records before the damage (its checksum is not asked: what
// reads is the user's work; a save keeps such a file aside). Never throws: a
// file that cannot be created or opened gives no templates.
LibraryMap LoadItemTemplateLibrary(const std::filesystem::path& file);
