// A scratch folder of the fuzzing process, for harnesses of readers that
// take a file name: made once, removed at exit (libFuzzer ends with exit()).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace fuzz {

inline const std::filesystem::path& ScratchFolder()
{
    // Never destroyed: the handler that removes it runs after the
    // destructors of function statics made before it was registered.
    static const std::filesystem::path* const folder = [] {
        auto* made = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                               ("brevanta-fuzz-" + std::to_string(::getpid())));
        std::filesystem::create_directories(*made);
        return made;
    }();
    static const bool removedAtExit = [] {
        return std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*folder, ignored);
        }) == 0;
    }();
    (void)removedAtExit;
    return *folder;
}

// The bytes as the file `name` of the scratch folder (replaced whole).
inline std::filesystem::path ScratchFile(const std::string& name, std::string_view bytes)
{
    const std::filesystem::path path = ScratchFolder() / name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

}  // namespace fuzz
