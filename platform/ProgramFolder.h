// The program folder: the folder of the running executable, which holds
// everything the program needs at run time (seed databases, images,
// templates, the settings folder "配置"). Tests point it at a folder of their
// own with ScopedProgramFolder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

const std::filesystem::path& ProgramFolder();
// The folder of the running executable itself, whatever ScopedProgramFolder
// says (the working folder when the system does not tell it).
std::filesystem::path ExecutableFolder();

// A path from UTF-8 text (the store and the settings keep paths as UTF-8),
// whatever the process's character locale.
std::filesystem::path Utf8Path(std::string_view utf8);
// The UTF-8 text of a path, for messages and for texts kept as UTF-8 (the
// reverse of Utf8Path).
std::string PathUtf8(const std::filesystem::path& path);

// A file or folder under the program folder; relative is UTF-8 and may hold
// '/' between parts ("配置/Set.vt"). An absolute path or a ".." part is
// refused with std::invalid_argument: these names never come from outside.
std::filesystem::path ProgramPath(std::string_view relative);

// Joins a UTF-8 name onto a folder, refusing a name that would leave the
// folder (absolute, or holding a ".." part): for names that do come from
// outside, such as a project or drawing name.
std::filesystem::path PathInside(const std::filesystem::path& folder, std::string_view relative);

// A folder in one spelling: lexically normal, without a trailing separator
// ("/a/b/", "/a/./b" and "/a/c/../b" give "/a/b"; the root stays "/").
// Nothing on disk is read.
std::filesystem::path PlainFolder(const std::filesystem::path& folder);

// Whether `folder` is the program folder or inside it (links resolved as
// far as the folders exist): no place for the user's files, which a user
// often cannot write there and which an update replaces.
bool IsInProgramFolder(const std::filesystem::path& folder);

class ScopedProgramFolder {
public:
    explicit ScopedProgramFolder(std::filesystem::path folder);
    ~ScopedProgramFolder();
    ScopedProgramFolder(const ScopedProgramFolder&) = delete;
    ScopedProgramFolder& operator=(const ScopedProgramFolder&) = delete;

private:
    std::filesystem::path m_previous;
};

}  // namespace platform
