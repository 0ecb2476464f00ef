// The window tests of the program run with its own application object,
// which each test starts (CallOnInit) and ends itself.
#include "support/BuildPaths.h"
#include "app/VeltranoApp.h"
#include "app/manager/ManageGonggaoWnd.h"
#include "app/AppTestSupport.h"
#include "platform/WxText.h"
#include "support/ProgramFiles.h"

#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace testsupport {

TempProgramFolder::TempProgramFolder()
{
    CopyRunTimeFiles(fs::path(BREVANTA_TEST_PROGRAM_DIR), m_folder.Path());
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
    // No web engine in the tests: the notice pane shows its offline text.
    CManageGonggaoWnd::SetPageBase(wxString());
    CVeltranoApp::SetInstanceLockFolder(platform::PathToWx(testsupport::InstanceLockFolder()));
    return new CVeltranoApp;
}
