// Where the tests and benchmarks find the files of their build and checkout
// (the program folder, test data, helper programs): found at run time from
// the running executable's own folder. A path compiled in as text made every
// object that names one differ from one checkout to the next, so a clean
// clone compiled them all again instead of taking them from the compiler
// cache. CMake hands each path over as a definition that calls this with the
// path relative to the executable's folder (brevanta_paths in
// cmake/BrevantaBuild.cmake):
//
//   const std::filesystem::path data = CAD_TEST_DATA_DIR;  // "/…/tests/data/dxf"
#pragma once

#include "platform/ProgramFolder.h"

#include <map>
#include <mutex>
#include <string>

namespace buildpaths {

// `relative` resolved against the folder of the running executable, without
// a trailing separator; the text lives as long as the program.
inline const char* FromExecutable(const char* relative)
{
    static std::mutex mutex;
    static std::map<std::string, std::string> resolved;
    std::lock_guard lock(mutex);
    const auto [at, added] = resolved.try_emplace(relative);
    if (added)
        at->second = platform::PlainFolder(platform::ExecutableFolder() / relative).string();
    return at->second.c_str();
}

}  // namespace buildpaths
