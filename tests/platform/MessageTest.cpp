/*
 * Tests how the program tells the user something or asks a question, with and without a dialog. A
 * recorder usually stands in for the dialog: it keeps the messages it is shown and gives back
 * answers lined up beforehand. One test sets a handler of its own and another lets the real box
 * open, and both need the event loop to run before an answer can arrive. The last test provokes
 * real failures in database and text reading and follows each exception through ShowFailure and
 * ShowRefusal to the wording the user sees.
 */
#include "platform/BinaryText.h"
#include "platform/Message.h"
#include "platform/Sqlite.h"
#include "platform/Worker.h"
#include "support/TempDir.h"
#include "support/WxTestUtil.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::MessageAnswer;

TEST(Message, RecorderAnswersInOrderThenWithTheDefault)
{
    // One Yes is queued over a default of No, so the first question takes the Yes and the second,
    // with the queue empty, falls back to No.
    platform::MessageRecorder messages(MessageAnswer::No);
    messages.Answer(MessageAnswer::Yes);

    EXPECT_TRUE(platform::AskYesNo(wxString::FromUTF8("是否继续？")));
    EXPECT_FALSE(platform::AskYesNo(wxString::FromUTF8("再次？")));
    platform::Inform(wxString::FromUTF8("审核状态下不允许使用此功能！"));

    // An ASSERT, because the indexes below would run past the end of a shorter list. The plain
    // notice counts too: two questions and one Inform make three.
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
    // A size of one also shows that the inner recorder did not pass its message on to the outer
    // one.
    ASSERT_EQ(outer.Shown().size(), 1u);
    EXPECT_EQ(outer.Texts()[0], "outer");
}

TEST(Message, AWorkersQuestionIsAskedOnTheUiThread)
{
    platform::MessageRecorder messages(MessageAnswer::Yes);
    std::atomic<bool> answered{false};
    std::atomic<bool> askedOnUi{false};
    // This handler takes over from the recorder's, so the answer comes from here along with a note
    // of the thread it was asked on.
    platform::SetMessageHandler([&](const platform::ShownMessage&) {
        askedOnUi = platform::IsUiThread();
        return MessageAnswer::Yes;
    });
    platform::Worker worker;
    worker.Start([&](platform::Worker&) { answered = platform::AskYesNo("?"); });
    // The UI thread has to keep handling events here. Just waiting for the worker would leave its
    // question unasked and the worker stuck waiting for the answer.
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
    // Queued before the box opens, because ShowMessage does not return until the box is closed;
    // the box's own modal loop then runs this call.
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

// A failure the libraries report in their own words reaches the user in the
// program's: the line after what failed says what happened, and the
// library's text comes only after it.
TEST(Message, FailuresSayWhatHappenedBeforeTheLibraryText)
{
    testsupport::TempDir dir;
    const fs::path database = dir.Path() / "a.vt";
    {
        // The block closes this connection before the cases open the file again. The row it leaves
        // is the one that "same name twice" collides with.
        auto db = platform::Database::Open(database, platform::OpenMode::ReadWriteCreate);
        db.Execute("CREATE TABLE T(strName TEXT UNIQUE)");
        db.Prepare("INSERT INTO T VALUES(?)").BindAll(std::string("一层")).Run();
    }
    const fs::path notDatabase = dir.Write("b.vt", std::string(4096, 'x'));
    const struct {
        const char* name;
        std::function<void()> fail;
        const char* words;
        const char* library;
    } cases[] = {
        {"read-only", [&] {
             auto db = platform::Database::Open(database, platform::OpenMode::ReadOnly);
             db.Execute("DELETE FROM T");
         },
         "数据文件是只读的", "readonly database"},
        {"not a database", [&] {
             auto db = platform::Database::Open(notDatabase, platform::OpenMode::ReadWrite);
             db.Execute("SELECT * FROM sqlite_master");
         },
         "文件不是本程序的数据文件", "not a database"},
        {"same name twice", [&] {
             auto db = platform::Database::Open(database, platform::OpenMode::ReadWrite);
             db.Prepare("INSERT INTO T VALUES(?)").BindAll(std::string("一层")).Run();
         },
         "数据与已有的记录冲突", "UNIQUE constraint failed"},
        {"text too long", [&] {
             auto db = platform::Database::Open(database, platform::OpenMode::ReadWrite);
             // The limit belongs to this connection alone, so the other cases are not affected;
             // 100 bytes of text exceed its 64.
             sqlite3_limit(db.Handle(), SQLITE_LIMIT_LENGTH, 64);
             db.Prepare("INSERT INTO T VALUES(?)").BindAll(std::string(100, 'a')).Run();
         },
         "内容太长", "too big"},
        {"damaged binary text", [&] {
             // Read as a little-endian number the four bytes are 0x4F4E4F43, which is the
             // 1330532163 the message complains about.
             std::istringstream in(std::string("\x43\x4f\x4e\x4f", 4) + "rest", std::ios::binary);
             platform::ReadBinaryText(in);
         },
         "文件内容已损坏", "text length 1330532163 is out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::MessageRecorder messages;
        try {
            c.fail();
            ADD_FAILURE() << "did not fail";
            // Without a failure no message was shown, so the checks below would only add noise.
            continue;
        } catch (const std::exception& e) {
            platform::ShowFailure(nullptr, wxString::FromUTF8("保存失败："), e);
        }
        ASSERT_EQ(messages.Texts().size(), 1u);
        const std::string text = messages.Texts()[0].utf8_string();
        const std::string prefix = std::string("保存失败：\n") + c.words;
        EXPECT_EQ(text.substr(0, prefix.size()), prefix) << text;
        EXPECT_NE(text.find(c.library), std::string::npos) << text;
        // The search starts at the last byte of the prefix to pass over the line break inside it.
        // With no second line break find gives npos, the largest value, and the check fails.
        EXPECT_GT(text.find(c.library), text.find('\n', prefix.size() - 1)) << text;

        // A refusal of a file checked on its scratch copy keeps the first
        // line: the library's text may name that copy.
        messages.Clear();
        // No ADD_FAILURE is needed here: the recorder was just emptied, so a second run that does
        // not fail is caught by the count of one below.
        try {
            c.fail();
        } catch (const std::exception& e) {
            platform::ShowRefusal(nullptr, wxString::FromUTF8("没有导入：/选的/文件"), e);
        }
        ASSERT_EQ(messages.Texts().size(), 1u);
        const std::string refusal = messages.Texts()[0].utf8_string();
        EXPECT_EQ(refusal.rfind(std::string("没有导入：/选的/文件\n") + c.words, 0), 0u) << refusal;
        EXPECT_EQ(refusal.find(c.library), std::string::npos) << refusal;
        // A single line break means two lines, the heading and the words, with nothing after them.
        EXPECT_EQ(std::count(refusal.begin(), refusal.end(), '\n'), 1) << refusal;
    }
}
