// "工程 名称.ini" of a project folder: the project's name, then its type, each
// a text of the program's binary format (int32 byte count, GBK bytes). The
// project commands rewrite it whenever the name or the type changes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

inline constexpr std::string_view kProjectNameFileName = "工程 名称.ini";

// The file's bytes for a name and a type. Throws platform::BinaryTextError
// when either cannot be stored (a character without a GBK form, too long).
std::string ProjectNameFileBytes(std::string_view name, std::string_view type);

// Writes the file into `folder`, replacing the old one whole: the new bytes
// go to a scratch file that then takes the old one's place. Throws
// platform::BinaryTextError for texts that cannot be stored and
// std::filesystem::filesystem_error when the folder cannot be written; the
// old file is unchanged then.
void WriteProjectNameFile(const std::filesystem::path& folder, std::string_view name, std::string_view type);

struct ProjectNameFileContent {
    std::string strName;
    std::string strProjectType;
};

// Reads the file of `folder`. Throws platform::BinaryTextError on a damaged
// file and std::filesystem::filesystem_error when it cannot be opened.
ProjectNameFileContent ReadProjectNameFile(const std::filesystem::path& folder);
