// Support for tests that start the program's own application object.
#pragma once

#include "platform/ProgramFolder.h"
#include "support/WxTestUtil.h"

#include <filesystem>
#include <optional>

namespace testsupport {

// A program folder of the test's own: a copy of the run-time files the build
// put beside the executables (seeds, images), without executables and without
// anything a previous run wrote. Active while the object lives.
class TempProgramFolder {
public:
    TempProgramFolder();
    const std::filesystem::path& Path() const { return m_folder.Path(); }

private:
    TempFolder m_folder;
    std::optional<platform::ScopedProgramFolder> m_scope;
};

// The folder the single-instance lock of every application object of this
// test binary (and of the helper processes it starts) lives in.
std::filesystem::path InstanceLockFolder();

}  // namespace testsupport
