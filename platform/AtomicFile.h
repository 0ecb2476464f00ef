// Reading and writing a file whole. Writing: the bytes go to a scratch file
// beside it, reach the disk, and only then replace the file, so a reader
// sees the old content or the new one, never a part.
#pragma once

#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Throws std::filesystem::filesystem_error when any step fails; no scratch
// file is left behind then, and `file` is unchanged.
void WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// Copies `from` to `to` the same way: `to` is either as it was or a whole
// copy. Throws std::filesystem::filesystem_error.
void CopyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to);

// The bytes of a file, read in one sized read into one allocation (never
// grown while reading). Throws std::filesystem::filesystem_error when the
// file cannot be opened or read.
std::string ReadWholeFile(const std::filesystem::path& file);

// Whether anything (a file, a folder, a link, even a dangling one) has that
// name: a name that is taken is never written over.
bool PathExists(const std::filesystem::path& path);

// The first number from `from` up to `last` whose name nothing holds:
// `held(n)` says whether the name numbered n is taken (by a file, its
// companions, a record). Every numbered name the program gives a file in a
// folder (a drawing's entity file, a recycle-bin entry, a backup) is chosen
// here, so none writes over what is there. Nothing when all are held.
std::optional<int> FirstFreeNumber(int from, const std::function<bool(int)>& held,
                                   int last = std::numeric_limits<int>::max());

// A name beside `file` for a scratch file that becomes `file` later.
std::filesystem::path ScratchPathBeside(const std::filesystem::path& file);

// Removes what programs no longer running left in `folder` of their
// scratch files ("<name>.tmp<pid>-<n>" and the journals SQLite kept beside
// one): each was a copy being made or checked to take a file's place, so it
// may be cut or damaged, and is never put in place. A running program's
// scratch files are left alone. Never throws.
void RemoveDeadScratchFiles(const std::filesystem::path& folder) noexcept;

// Forces the finished `scratch` to disk and renames it over `file`.
// Throws std::filesystem::filesystem_error; the scratch file is removed
// then and `file` is unchanged.
void ReplaceWithScratch(const std::filesystem::path& scratch, const std::filesystem::path& file);

// Removes a file if it is there, for clean-up paths that must not throw.
void RemoveQuietly(const std::filesystem::path& path);

}  // namespace platform
