#include "app/AppTestSupport.h"
#include "app/MainFrame.h"
#include "app/VeltranoApp.h"
#include "platform/Message.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"

#include <gtest/gtest.h>
#include "Ordaline/Records.h"

#include <wx/docview.h>
#include <wx/process.h>
#include <wx/snglinst.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <array>
#include <thread>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(Startup, ShowsTheMainFrameAndClosesCleanly)
{
    testsupport::TempProgramFolder programFolder;
    platform::MessageRecorder messages;
    auto& app = wxGetApp();

    ASSERT_TRUE(app.CallOnInit());
    wxWeakRef<CMainFrame> frame = app.GetMainFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(app.GetTopWindow(), frame.get());
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(platform::WxToPath(app.m_strAppFolder), programFolder.Path());
    EXPECT_TRUE(app.m_pManageFile);
    // First start: the settings came from the seed, at the current version.
    ASSERT_TRUE(app.m_dbSet);
    auto version = app.m_dbSet->Prepare("SELECT strVal FROM BANBEN");
    ASSERT_TRUE(version.Step());
    EXPECT_EQ(version.GetText("strVal"), "5");
    EXPECT_EQ(app.AppSettings.m_setBeifen.strVal, "10");
    EXPECT_TRUE(app.m_pRecycleProject && app.m_pRecycleProject->database);
    wxArrayString templates;
    for (const auto* node = app.GetDocManager()->GetTemplates().GetFirst(); node; node = node->GetNext())
        templates.push_back(static_cast<wxDocTemplate*>(node->GetData())->GetDocumentName());
    EXPECT_EQ(templates, wxArrayString(3, std::array<wxString, 3>{"Manage", "Veltrano", "Huizong"}.data()));
    testsupport::RunEventLoopFor(200ms);

    EXPECT_TRUE(frame->Close(true));
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return !frame; }, 5s));
    EXPECT_EQ(app.OnExit(), 0);
    EXPECT_TRUE(messages.Shown().empty());
}

// Run only as the "first instance" of the test below, in a process of its own.
TEST(Startup, DISABLED_HoldInstanceLock)
{
    wxSingleInstanceChecker checker;
    ASSERT_TRUE(checker.Create(CVeltranoApp::InstanceLockName(),
                               platform::PathToWx(testsupport::InstanceLockFolder())));
    std::this_thread::sleep_for(60s);  // killed long before
}

TEST(Startup, SecondStartSaysItIsRunningAndTouchesNothing)
{
    testsupport::TempProgramFolder programFolder;
    const fs::path lockFile = testsupport::InstanceLockFolder() / platform::WxToPath(CVeltranoApp::InstanceLockName());
    const wxString self = platform::PathToWx(fs::read_symlink("/proc/self/exe"));
    const char* argv[] = {nullptr, "--gtest_filter=Startup.DISABLED_HoldInstanceLock",
                          "--gtest_also_run_disabled_tests", nullptr};
    const wxScopedCharBuffer selfUtf8 = self.utf8_str();
    argv[0] = selfUtf8.data();
    const long pid = wxExecute(const_cast<char**>(argv), wxEXEC_ASYNC | wxEXEC_HIDE_CONSOLE);
    ASSERT_GT(pid, 0);
    struct KillOnExit {
        long pid;
        ~KillOnExit() { wxProcess::Kill(pid, wxSIGKILL); }
    } killer{pid};
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { std::error_code ec; return fs::file_size(lockFile, ec) > 0 && !ec; }, 30s));

    platform::MessageRecorder messages;
    auto& app = wxGetApp();
    EXPECT_FALSE(app.CallOnInit());
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].text, wxString::FromUTF8("Brevanta正在运行！"));
    EXPECT_EQ(app.GetMainFrame(), nullptr);
    // Nothing of the program folder was touched: no settings copied.
    EXPECT_FALSE(fs::exists(programFolder.Path() / u8"配置"));
}
