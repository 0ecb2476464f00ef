// "Setting.ini" of the program folder: the default parent folder of new
// projects, one text of the program's binary format (int32 byte count, then
// the GBK bytes; bytes after it are ignored).
//
//   const std::filesystem::path parent = ReadDefaultProjectFolder();    // never fails
//   WriteDefaultProjectFolder("/data/工程");                            // the settings dialog
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kSettingFileName = "Setting.ini";

// Replaces the file whole with `folder` (UTF-8): the bytes go to a scratch
// file that then takes the old one's place, so a shorter text leaves nothing
// of a longer one behind and a failed write leaves the old file. Throws
// platform::BinaryTextError for a text the format cannot hold (characters
// outside GBK, more than 1023 bytes) and std::filesystem::filesystem_error
// when the program folder cannot be written.
void WriteDefaultProjectFolder(std::string_view folder);

// The file's text; nullopt when there is no file. Throws
// platform::BinaryTextError when the file is damaged.
std::optional<std::string> ReadDefaultProjectFolderFile();

// The default parent folder as the project dialogs use it. When the file is
// missing, damaged or empty, or names the program folder or a folder inside
// it (which a user often cannot write, and which an update replaces), the
// fallback folder (NewProjectFallbackFolder) is written into it and created
// (one level). Never throws: a file or folder that cannot be written leaves
// the fallback to be used for this time.
std::filesystem::path ReadDefaultProjectFolder();

// The parent folder of the project just created becomes the default of the
// next one. Quiet: a setting that cannot be written keeps the old default.
void RememberProjectFolder(const std::filesystem::path& parent);

// The fallback default: "Veltrano装修工程目录" in the user's documents folder
// when that folder exists or can be created, else the user's home folder;
// never the program folder.
std::filesystem::path NewProjectFallbackFolder();

// Test seam: the folder that stands for the user's documents folder (none:
// the system's).
void SetDocumentsFolderOverride(std::optional<std::filesystem::path> folder);
