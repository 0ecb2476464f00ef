#include "app/MainFrame.h"
#include "app/VeltranoApp.h"
#include "platform/Message.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"
#include "support/WxTestUtil.h"

#include <gtest/gtest.h>
#include <wx/weakref.h>

using namespace std::chrono_literals;

TEST(Startup, ShowsTheMainFrameAndClosesCleanly)
{
    platform::MessageRecorder messages;
    auto& app = wxGetApp();

    ASSERT_TRUE(app.CallOnInit());
    wxWeakRef<CMainFrame> frame = app.GetMainFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(app.GetTopWindow(), frame.get());
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(platform::WxToPath(app.m_strAppFolder), platform::ProgramFolder());
    testsupport::RunEventLoopFor(200ms);

    EXPECT_TRUE(frame->Close());
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return !frame; }, 5s));
    EXPECT_EQ(app.OnExit(), 0);
    EXPECT_TRUE(messages.Shown().empty());
}
