/*
 * Checks that the program's folder is the executable's own unless a scoped override names another,
 * and that a path joined to a folder cannot end up outside it.
 */
#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(ProgramFolder, IsTheExecutablesFolderUnlessOverridden)
{
    const fs::path real = platform::ProgramFolder();
    EXPECT_TRUE(fs::exists(real / "platform_store_tests"));
    {
        platform::ScopedProgramFolder scoped("/tmp/some-program");
        EXPECT_EQ(platform::ProgramFolder(), fs::path("/tmp/some-program"));
        EXPECT_EQ(platform::ProgramPath("配置/Set.vt"), fs::path("/tmp/some-program/配置/Set.vt"));
    }
    EXPECT_EQ(platform::ProgramFolder(), real);
}

TEST(ProgramFolder, NamesCannotLeaveTheirFolder)
{
    const fs::path folder = "/data/projects";
    EXPECT_EQ(platform::PathInside(folder, "【装修】样板/装修工程.vt"),
              folder / "【装修】样板" / "装修工程.vt");
    // "a/../../x" goes down one level and up two, so it would land beside the folder.
    for (const char* bad : {"../x", "a/../../x", "/etc/passwd", "", ".."})
        EXPECT_THROW(platform::PathInside(folder, bad), std::invalid_argument) << bad;
}
