// The window tests of the program run with its own application object,
// which each test starts (CallOnInit) and ends itself.
#include "app/VeltranoApp.h"
#include "app/AppTestSupport.h"
#include "platform/WxText.h"

#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// The build's program folder, as the test main sets it before the tests run.
fs::path BuildProgramFolder()
{
    return fs::path(BREVANTA_TEST_PROGRAM_DIR);
}

bool IsExecutable(const fs::directory_entry& entry)
{
    return (entry.status().permissions() & fs::perms::owner_exec) != fs::perms::none;
}

}  // namespace

TempProgramFolder::TempProgramFolder()
{
    const fs::path source = BuildProgramFolder();
    for (auto it = fs::recursive_directory_iterator(source); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path relative = fs::relative(it->path(), source);
        if (it->is_directory()) {
            // What the program writes at run time is not part of a fresh folder.
            if (it.depth() == 0 && relative == fs::path(u8"配置")) {
                it.disable_recursion_pending();
                continue;
            }
            fs::create_directories(m_folder.Path() / relative);
        } else if (it->is_regular_file() && !IsExecutable(*it)) {
            fs::copy_file(it->path(), m_folder.Path() / relative);
        }
    }
    m_scope.emplace(m_folder.Path());
}

fs::path InstanceLockFolder()
{
    // Shared with the helper processes through the environment.
    if (const char* existing = std::getenv("BREVANTA_TEST_LOCK_DIR"))
        return existing;
    static TempFolder folder;
    ::setenv("BREVANTA_TEST_LOCK_DIR", folder.Path().c_str(), 1);
    return folder.Path();
}

}  // namespace testsupport

wxApp* CreateTestApp()
{
    CVeltranoApp::SetInstanceLockFolder(platform::PathToWx(testsupport::InstanceLockFolder()));
    return new CVeltranoApp;
}
