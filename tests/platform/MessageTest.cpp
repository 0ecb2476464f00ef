#include "platform/Message.h"
#include "platform/Worker.h"
#include "support/WxTestUtil.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/generic/msgdlgg.h>

#include <atomic>

using namespace std::chrono_literals;
using platform::MessageAnswer;

TEST(Message, RecorderAnswersInOrderThenWithTheDefault)
{
    platform::MessageRecorder messages(MessageAnswer::No);
    messages.Answer(MessageAnswer::Yes);

    EXPECT_TRUE(platform::AskYesNo(wxString::FromUTF8("是否继续？")));
    EXPECT_FALSE(platform::AskYesNo(wxString::FromUTF8("再次？")));
    platform::Inform(wxString::FromUTF8("审核状态下不允许使用此功能！"));

    ASSERT_EQ(messages.Shown().size(), 3u);
    EXPECT_EQ(messages.Shown()[0].buttons, platform::MessageButtons::YesNo);
    EXPECT_EQ(messages.Shown()[0].icon, platform::MessageIcon::Question);
    EXPECT_EQ(messages.Texts()[2], wxString::FromUTF8("审核状态下不允许使用此功能！"));
}

TEST(Message, RecordersNestAndRestore)
{
    platform::MessageRecorder outer;
    {
        platform::MessageRecorder inner;
        platform::Inform("inner");
        EXPECT_EQ(inner.Shown().size(), 1u);
    }
    platform::Inform("outer");
    ASSERT_EQ(outer.Shown().size(), 1u);
    EXPECT_EQ(outer.Texts()[0], "outer");
}

TEST(Message, AWorkersQuestionIsAskedOnTheUiThread)
{
    platform::MessageRecorder messages(MessageAnswer::Yes);
    std::atomic<bool> answered{false};
    std::atomic<bool> askedOnUi{false};
    platform::SetMessageHandler([&](const platform::ShownMessage&) {
        askedOnUi = platform::IsUiThread();
        return MessageAnswer::Yes;
    });
    platform::Worker worker;
    worker.Start([&](platform::Worker&) { answered = platform::AskYesNo("?"); });
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return !worker.IsRunning(); }));
    EXPECT_TRUE(answered);
    EXPECT_TRUE(askedOnUi);
}

TEST(Message, RealBoxShowsTextAndReturnsTheButtonPressed)
{
    // Without a handler the real dialog appears; answer it like a user would.
    const wxString text = wxString::FromUTF8("图形区还存在当前测量图元没有添加到工程");
    wxString seenText;
    wxString seenTitle;
    wxTheApp->CallAfter([&] {
        for (wxWindow* w : wxTopLevelWindows) {
            if (auto* box = dynamic_cast<wxGenericMessageDialog*>(w); box && box->IsModal()) {
                seenText = box->GetMessage();
                seenTitle = box->GetTitle();
                box->EndModal(wxID_NO);
            }
        }
    });
    const auto answer = platform::ShowMessage(text, platform::MessageButtons::YesNo,
                                              platform::MessageIcon::Question);
    EXPECT_EQ(answer, MessageAnswer::No);
    EXPECT_EQ(seenText, text);
    EXPECT_EQ(seenTitle, wxTheApp->GetAppDisplayName());
}
