// Writing a file whole: the bytes go to a scratch file beside it, reach the
// disk, and only then replace the file, so a reader sees the old content or
// the new one, never a part.
#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// Throws std::filesystem::filesystem_error when any step fails; no scratch
// file is left behind then, and `file` is unchanged.
void WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);

}  // namespace platform
