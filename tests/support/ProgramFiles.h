// A program folder of one's own for tests and benchmarks.
#pragma once

#include <filesystem>

namespace testsupport {

// Copies the run-time files the build put into `source` (seeds, images) to
// `target`, keeping their layout; executables and what the program writes at
// run time (the settings folder) are left out, but for the programs the
// program runs (brevanta-xlsread), which are linked.
void CopyRunTimeFiles(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace testsupport
