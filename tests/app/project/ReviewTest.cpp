// Review mode on and off, the review password and its dialog.
#include "project/LoadingFixture.h"

#include "app/VeltranoApp.h"
#include "app/project/DialogMima.h"
#include "project/ProjectLoading.h"
#include "app/project/Review.h"
#include "ui/DialogJindu.h"
#include "platform/Message.h"
#include "support/KilledChild.h"

#include <wx/button.h>
#include <wx/textctrl.h>

#include <optional>

namespace loadingtest {
namespace {

// These texts are compared with the recorded messages word for word. FromUTF8 is needed because
// wxString otherwise decodes a narrow literal by the current locale.
const wxString kRefused = wxString::FromUTF8("密码错误，请输入正确密码");
const wxString kAlreadySet = wxString::FromUTF8("本工程已经设置过审核密码，不允许再次设置！");

// Tests here work on a project folder on disk and check both the open Project in memory and its
// database. The helpers supply a loaded project, a scripted password prompt and direct access to
// the mark database, which holds the second copy of the password hash.
class Review : public ProjectOnDisk {
protected:
    // An open project with its rows loaded, as the tree has it.
    std::unique_ptr<Project> OpenLoaded(int rows)
    {
        Create(rows);
        auto project = Open();
        OwnJinduState progress;
        LoadProjectRowsThread(*project, progress, "不限", [] { return Time(2024, 1, 1, 0, 0, 0); });
        return project;
    }

    // A prompt that answers `answer` and counts how often it was asked.
    ReviewPasswordPrompt Answering(std::optional<std::string> answer)
    {
        // The answer is captured by value but the counter through `this`, so a prompt must not
        // outlive the fixture. An answer of std::nullopt stands for a cancelled prompt.
        return [this, answer](wxWindow*) {
            ++m_asked;
            return answer;
        };
    }

    // Writes one copy on its own, past the normal setting of a password, so that a test can make
    // the two copies differ or leave one out.
    void StoreMark(const std::string& text)
    {
        auto mark = ordaline::OpenMarkDatabase(Folder());
        ManageFile().Access_WriteBiaozhi(mark, text);
    }
    // Opens the mark database afresh on each call, so it reports what is stored. An empty string
    // means no password is set.
    std::string ReadMark()
    {
        auto mark = ordaline::OpenMarkDatabase(Folder());
        return ManageFile().Access_ReadBiaozhi(mark);
    }

    // Adds up over all prompts of a test, so a test that counts resets it to 0 first.
    int m_asked = 0;
};

TEST_F(Review, SwitchingOnCopiesEveryFormulaAndMultiple)
{
    auto project = OpenLoaded(9);
    // A row stored but not in memory is copied as well: the copy is made in
    // the database, not row by row from memory.
    project->Db().Execute("INSERT INTO Row(iCount, strDrawName, strGong, strXishu) VALUES(77, '一层', '5=5', '2')");
    platform::MessageRecorder messages;

    ASSERT_TRUE(SwitchReviewOn(nullptr, *project));

    EXPECT_EQ(project->iShenji, 1);
    EXPECT_TRUE(messages.Shown().empty());
    // The rows in memory must get the same copies as the database, or the open tree would differ
    // from what was saved.
    for (const auto& row : project->pTable->listRow) {
        EXPECT_EQ(row->strOldJisuanshi, row->strGong);
        EXPECT_EQ(row->strOldBeishu, row->strXishu);
        for (const auto& child : row->listChild) {
            EXPECT_EQ(child->strOldJisuanshi, child->strGong);
            EXPECT_EQ(child->strOldBeishu, child->strXishu);
        }
    }
    platform::Database& db = project->Db();
    EXPECT_EQ(Count(db, "SELECT iShenji FROM Project"), 1);
    // Row 77 is not in listRow, so the loop above cannot see it; these counts over the whole
    // tables do.
    for (const char* table : {"Row", "RowChild"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(Count(db, (std::string("SELECT count(*) FROM ") + table +
                             " WHERE strOldJisuanshi<>strGong OR strOldBeishu<>strXishu")
                                .c_str()),
                  0);
    }
    // Proves that RowChild is not empty, since the zero count above would also pass on an empty
    // table.
    EXPECT_EQ(Count(db, "SELECT count(*) FROM RowChild"), 6);
}

// Rows, related rows and elements deleted during the review, and what must survive.
void MarkDeletions(platform::Database& db)
{
    // The flags go straight into the database. The rows already loaded in memory are not touched,
    // so listRow keeps its size until the purge.
    db.Execute(
        // row 3 deleted: its related rows 1001-1002 (live) go with it, its
        // live element 3 of 一层 stays unlinked, its deleted element 4 goes
        // with its outline (element 4 of 二层 keeps its own)
        "UPDATE Row SET iDelFlag=1 WHERE iCount=3;"
        "UPDATE celiangbiao SET iDelFlag=1 WHERE iNum=4 AND strDrawName='一层';"
        "INSERT INTO Mianji(iNum, fX, fY, strDrawName) VALUES(4, 1, 2, '一层');"
        "INSERT INTO Mianji(iNum, fX, fY, strDrawName) VALUES(4, 1, 2, '二层');"
        // related row 1003 of row 6 deleted alone
        "UPDATE RowChild SET iDelFlag=1 WHERE iCount=1003;"
        // a row added during the review stays
        "UPDATE Row SET iDelFlag=2 WHERE iCount=4;");
}

TEST_F(Review, SwitchingOffAsksForThePasswordOnlyWhenBothCopiesAreSet)
{
    // A null password means that copy is not written. `typed` is what the prompt would answer,
    // even in cases where it must not be asked.
    struct Case {
        const char* what;
        const char* projectPassword;  // nullptr: not set
        const char* markPassword;
        std::optional<std::string> typed;
        int asked;
        bool switchedOff;
    };
    // The typed password must match both copies: with 审核1 in the project and 其他 in the mark,
    // typing 审核1 is asked for once and refused. With just one copy present the refusal comes
    // without a prompt, so clearing a copy by hand does not open review mode.
    const Case cases[] = {
        {"no password", nullptr, nullptr, std::nullopt, 0, true},
        {"right password", "审核1", "审核1", "审核1", 1, true},
        {"wrong password", "审核1", "审核1", "审核2", 1, false},
        {"cancelled", "审核1", "审核1", std::nullopt, 1, false},
        {"copies differ", "审核1", "其他", "审核1", 1, false},
        {"project copy cleared by hand", nullptr, "审核1", "审核1", 0, false},
        {"mark copy missing", "审核1", nullptr, "审核1", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto project = OpenLoaded(6);
        ASSERT_TRUE(SwitchReviewOn(nullptr, *project));
        MarkDeletions(project->Db());
        if (c.projectPassword)
            ManageFile().Access_UpdataSHMima(project->Db(), HashReviewPassword(c.projectPassword));
        if (c.markPassword)
            StoreMark(HashReviewPassword(c.markPassword));
        m_asked = 0;
        int closed = 0;
        // Returning true reports that the windows are closed and lets the switch go on; the test
        // after this one returns false.
        const auto closeWindows = [&](Project& p) {
            ++closed;
            // Windows close before anything is purged or freed.
            EXPECT_EQ(p.pTable->listRow.size(), 6u);
            EXPECT_EQ(Count(p.Db(), "SELECT count(*) FROM Row WHERE iDelFlag=1"), 1);
            return true;
        };
        platform::MessageRecorder messages;

        // Review mode is on at this point, so the switch takes the path that turns it off.
        OnSwitchReview(nullptr, *project, closeWindows, Answering(c.typed));

        EXPECT_EQ(m_asked, c.asked);
        if (c.switchedOff) {
            EXPECT_TRUE(messages.Shown().empty());
            EXPECT_EQ(closed, 1);
            EXPECT_EQ(project->iShenji, 0);
            // Switching off closes the database and frees the loaded data, so the checks below
            // read through a connection of their own.
            EXPECT_FALSE(project->database.has_value());
            EXPECT_TRUE(project->pTable->listRow.empty());
            EXPECT_TRUE(project->listDrawing.empty());
            auto db = Db();
            EXPECT_EQ(Count(db, "SELECT iShenji FROM Project"), 0);
            // The ordered subquery fixes the order in which group_concat sees the rows. Of rows 1
            // to 6 only row 3 is purged.
            EXPECT_EQ(Text(db, "SELECT group_concat(iCount) FROM (SELECT iCount FROM Row ORDER BY iCount)"),
                      "1,2,4,5,6");
            // Of 1001 to 1004, the first two go with row 3 and 1003 by its own flag, which leaves
            // 1004.
            EXPECT_EQ(Text(db, "SELECT group_concat(iCount) FROM RowChild"), "1004");
            // Of 12 elements only element 4 of 一层 was flagged, so 11 remain. Element 3 of the same
            // drawing loses its row but not its record, and its iRowNum becomes -1.
            EXPECT_EQ(Count(db, "SELECT count(*) FROM celiangbiao"), 11);
            EXPECT_EQ(Count(db, "SELECT count(*) FROM celiangbiao WHERE iNum=4 AND strDrawName='一层'"), 0);
            EXPECT_EQ(Count(db, "SELECT count(*) FROM celiangbiao WHERE iNum=3 AND strDrawName='一层' AND iRowNum=-1"),
                      1);
            // Both outlines have iNum 4, so the purge has to match the drawing name as well as the
            // number.
            EXPECT_EQ(Count(db, "SELECT count(*) FROM Mianji WHERE strDrawName='一层'"), 0);
            EXPECT_EQ(Count(db, "SELECT count(*) FROM Mianji WHERE strDrawName='二层'"), 1);
            EXPECT_EQ(Count(db, "SELECT iDelFlag FROM Row WHERE iCount=4"), 2);
            // The next click opens and loads it again.
            project = Open();
            OwnJinduState progress;
            LoadProjectRowsThread(*project, progress, "不限", [] { return Time(2024, 1, 1, 0, 0, 1); });
            EXPECT_EQ(project->pTable->listRow.size(), 5u);
        } else {
            // A refusal shows one message and changes nothing: the flagged row 3 still counts
            // among the 6 rows, and all 4 related rows and 12 elements are there.
            EXPECT_EQ(messages.Texts(), std::vector<wxString>{kRefused});
            EXPECT_EQ(closed, 0);
            EXPECT_EQ(project->iShenji, 1);
            EXPECT_EQ(project->pTable->listRow.size(), 6u);
            EXPECT_EQ(Count(project->Db(), "SELECT iShenji FROM Project"), 1);
            EXPECT_EQ(Count(project->Db(), "SELECT count(*) FROM Row"), 6);
            EXPECT_EQ(Count(project->Db(), "SELECT count(*) FROM RowChild"), 4);
            EXPECT_EQ(Count(project->Db(), "SELECT count(*) FROM celiangbiao"), 12);
        }
        // The project is released before its folder is deleted, so that its database is no longer
        // open. The next case then creates its project in an empty place.
        project.reset();
        fs::remove_all(Folder());
    }
}

TEST_F(Review, AWindowThatStaysOpenKeepsReviewModeOn)
{
    auto project = OpenLoaded(3);
    ASSERT_TRUE(SwitchReviewOn(nullptr, *project));
    // With three rows the statement for row 4 matches nothing; the flag on row 3 is the one
    // checked below.
    MarkDeletions(project->Db());
    platform::MessageRecorder messages;

    EXPECT_FALSE(SwitchReviewOff(nullptr, *project, [](Project&) { return false; }, Answering("x")));

    EXPECT_EQ(project->iShenji, 1);
    EXPECT_EQ(project->pTable->listRow.size(), 3u);
    EXPECT_EQ(Count(project->Db(), "SELECT count(*) FROM Row WHERE iDelFlag=1"), 1);
}

TEST_F(Review, ThePasswordIsSetOnceAndStoredOnlyAsHashes)
{
    auto project = OpenLoaded(3);
    platform::MessageRecorder messages;

    // Cancelling writes nothing.
    EXPECT_FALSE(OnSetReviewPassword(nullptr, *project, Answering(std::nullopt)));
    EXPECT_EQ(ManageFile().Access_ReadSHMima(project->Db()), "");
    EXPECT_EQ(ReadMark(), "");

    ASSERT_TRUE(OnSetReviewPassword(nullptr, *project, Answering("秘密pw")));
    const std::string projectCopy = ManageFile().Access_ReadSHMima(project->Db());
    const std::string markCopy = ReadMark();
    // The open project keeps the stored hash too, so it must be updated together with the
    // database.
    EXPECT_EQ(project->strSHMima, projectCopy);
    for (const std::string& stored : {projectCopy, markCopy}) {
        EXPECT_EQ(stored.find("秘密"), std::string::npos);
        // rfind with position 0 can match only at the start, so a result of 0 means the text
        // begins with this prefix.
        EXPECT_EQ(stored.rfind("$argon2", 0), 0u) << stored;
        EXPECT_TRUE(VerifyReviewPassword(stored, "秘密pw"));
        EXPECT_FALSE(VerifyReviewPassword(stored, "秘密PW"));
    }
    // The same password gives two different hashes, so the copies can't be compared with each
    // other; the typed password has to be verified against each one.
    EXPECT_NE(projectCopy, markCopy);
    EXPECT_TRUE(messages.Shown().empty());

    // Set once: neither a second time nor after one copy was cleared by hand.
    m_asked = 0;
    EXPECT_FALSE(OnSetReviewPassword(nullptr, *project, Answering("新")));
    // With the project copy emptied, the mark copy alone must still block a new password.
    ManageFile().Access_UpdataSHMima(project->Db(), "");
    EXPECT_FALSE(OnSetReviewPassword(nullptr, *project, Answering("新")));
    EXPECT_EQ(m_asked, 0);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(messages.Texts(), (std::vector<wxString>{kAlreadySet, kAlreadySet}));
    EXPECT_EQ(ReadMark(), markCopy);
}

TEST_F(Review, ASetPasswordUnlocksReviewModeEndToEnd)
{
    auto project = OpenLoaded(3);
    platform::MessageRecorder messages;
    ASSERT_TRUE(OnSetReviewPassword(nullptr, *project, Answering("pw")));
    ASSERT_TRUE(SwitchReviewOn(nullptr, *project));
    // An empty close callback is accepted when there are no windows to close. The refused first
    // try, which differs only in case, must not spoil the correct one after it.
    EXPECT_FALSE(SwitchReviewOff(nullptr, *project, {}, Answering("PW")));
    EXPECT_TRUE(SwitchReviewOff(nullptr, *project, {}, Answering("pw")));
    EXPECT_EQ(messages.Texts(), std::vector<wxString>{kRefused});
}

// A setting killed between its writes leaves both copies or neither: the
// password set works, or none is set and no password is asked.
TEST_F(Review, ASettingKilledAtAnyStepLeavesThePasswordUsable)
{
    for (const char* place : {"review.password.project", "review.password.mark"}) {
        SCOPED_TRACE(place);
        Create(3);
        {
            // The inner scope ends this project before the child process opens the same files.
            auto project = Open();
            ASSERT_TRUE(SwitchReviewOn(nullptr, *project));
        }
        const testsupport::ChildEnd end = testsupport::RunKilledAt(place, [&] {
            auto project = Open();
            StoreReviewPassword(*project, "pw");
        });
        // Shows that the named place was really reached; a child that ran to its end would test
        // nothing here.
        EXPECT_EQ(end, testsupport::ChildEnd::Killed);

        auto project = Open();
        const bool projectSet = !ManageFile().Access_ReadSHMima(project->Db()).empty();
        // One copy without the other would be refused without a prompt, and review mode could then
        // no longer be switched off.
        EXPECT_EQ(projectSet, !ReadMark().empty());
        platform::MessageRecorder messages;
        m_asked = 0;
        EXPECT_TRUE(SwitchReviewOff(nullptr, *project, {}, Answering("pw")));
        EXPECT_EQ(m_asked, projectSet ? 1 : 0);
        EXPECT_TRUE(messages.Shown().empty());
        project.reset();
        fs::remove_all(Folder());
    }
}

TEST(DialogMima, StaysOpenOnAnEmptyTextAndHandsBackTheTypedOne)
{
    CDialogMima dialog(nullptr);
    auto* edit = testsupport::FindControl<wxTextCtrl>(&dialog, CDialogMima::IDC_EDIT_MIMA);
    auto* ok = testsupport::FindControl<wxButton>(&dialog, CDialogMima::IDC_OK);
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(edit->HasFlag(wxTE_PASSWORD));
    EXPECT_EQ(dialog.GetTitle(), wxString::FromUTF8("审核密码"));
    EXPECT_EQ(ok->GetLabel(), wxString::FromUTF8("确定"));

    bool openAfterEmpty = false;
    // ShowModal blocks, so the clicks are queued first and run once its event loop has started.
    wxTheApp->CallAfter([&] {
        wxCommandEvent click(wxEVT_BUTTON, CDialogMima::IDC_OK);
        ok->GetEventHandler()->ProcessEvent(click);
        openAfterEmpty = dialog.IsModal();
        edit->ChangeValue(wxString::FromUTF8("密码1"));
        ok->GetEventHandler()->ProcessEvent(click);
        // Ends a dialog that failed to close, so the test fails on the result instead of hanging.
        if (dialog.IsModal())
            dialog.EndModal(wxID_ABORT);
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(openAfterEmpty);
    EXPECT_EQ(dialog.m_strMima, wxString::FromUTF8("密码1"));
}

TEST(DialogMima, EscapeAndTheCloseBoxCancel)
{
    const std::function<void(CDialogMima&)> ways[] = {
        [](CDialogMima& dialog) {
            // wxDialog handles Escape in its char hook, so the event goes to the dialog and not to
            // the text field.
            wxKeyEvent escape(wxEVT_CHAR_HOOK);
            escape.m_keyCode = WXK_ESCAPE;
            dialog.GetEventHandler()->ProcessEvent(escape);
        },
        [](CDialogMima& dialog) { dialog.Close(); },
    };
    for (const auto& cancel : ways) {
        CDialogMima dialog(nullptr);
        // Text is entered first to show that cancelling does not hand it back in m_strMima.
        testsupport::FindControl<wxTextCtrl>(&dialog, CDialogMima::IDC_EDIT_MIMA)->ChangeValue("x");
        wxTheApp->CallAfter([&] {
            cancel(dialog);
            if (dialog.IsModal())
                dialog.EndModal(wxID_ABORT);
        });
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
        EXPECT_TRUE(dialog.m_strMima.empty());
    }
}

}  // namespace
}  // namespace loadingtest
