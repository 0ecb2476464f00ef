// The project's open table windows as the project changes under them from
// the project tree (review entered, a backup restored), and the status bar,
// which shows the text of the window in front.
#include "TablePanesFixture.h"
#include "app/manager/WindowOpeners.h"
#include "app/project/DialogBeifen.h"
#include "project/ProjectFolders.h"
#include "support/TempDir.h"
#include "support/WorkbookReader.h"
#include "support/OnModalDialog.h"
#include "support/WxTestUtil.h"
#include "tables/fill/TableKinds.h"
#include "ui/FileChoosers.h"

#include <wx/statusbr.h>
#include <wx/timer.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace panestest;

template <class T>
using OnModal = testsupport::OnModalDialog<T>;

class OpenTablesFollowTheProjectTest : public TablePanesTest {
protected:
    std::vector<CTableFrame*> TableFrames() const
    {
        std::vector<CTableFrame*> frames;
        for (wxMDIChildFrame* child : m_mainFrame->ChildFrames())
            if (auto* frame = dynamic_cast<CTableFrame*>(child); frame && !wxTheApp->IsScheduledForDestruction(frame))
                frames.push_back(frame);
        return frames;
    }
    std::string Status() const { return platform::ToUtf8(m_mainFrame->GetStatusBar()->GetStatusText(0)); }
    static void Activate(wxMDIChildFrame* frame)
    {
        frame->Activate();
        testsupport::RunEventLoopFor(100ms);
    }
    // The titles of the first row of the workbook 输出到Excel表 writes.
    static std::vector<std::string> ExportedTitles(CTableView* view)
    {
        testsupport::TempFolder out;
        const fs::path workbook = out.Path() / fs::path(u8"表.xlsx");
        ProjectCommandChoosers choosers;
        choosers.saveFile = [&](wxWindow*, const wxString&, const wxString&) { return workbook; };
        const ProjectCommandChoosers previous = SetProjectCommandChoosers(choosers);
        view->OnExportToExcel();
        SetProjectCommandChoosers(previous);
        const auto book = testsupport::SheetRows(workbook);
        return book.empty() ? std::vector<std::string>() : book[0];
    }
};

bool Holds(const std::vector<std::string>& texts, const char* text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

}  // namespace

// 进入审核状态 from the project tree with the quantity summary and the bill
// summary open: both show the review's columns at once, without 重新汇总 or
// a turn to them, and an export right after writes them.
TEST_F(OpenTablesFollowTheProjectTest, EnteringReviewShowsTheReviewColumnsInEveryOpenTableAtOnce)
{
    StoreRows({{"吊顶", "4", "1F", "客厅"}, {"墙面", "6", "2F", "卧室"}});
    CTableView* summary = OpenSummary();
    ASSERT_NE(summary, nullptr);
    CTableView* bills = OpenTableOfKind(kBillSummaryTable);
    ASSERT_NE(bills, nullptr);
    const char* const reviewTitles[] = {"(原)工程量", "改动增减量", "改动增减比例"};
    for (const char* title : reviewTitles)
        ASSERT_LT(summary->FindViewColumnByHeader(U(title)), 0) << title;

    ASSERT_TRUE(ChooseTreeCommand(Find({"A"}), CManageTreeWnd::ID_SWITCH_REVIEW));
    ASSERT_EQ(FindProject("A")->iShenji, 1);
    EXPECT_TRUE(m_messages.Texts().empty());
    for (CTableView* view : {summary, bills}) {
        SCOPED_TRACE(view->TableKind());
        EXPECT_TRUE(platform::ToUtf8(FrameOf(view)->GetTitle()).ends_with("（审核状态）"));
        for (const char* title : reviewTitles)
            EXPECT_GE(view->FindViewColumnByHeader(U(title)), 0) << title;
        const std::vector<std::string> exported = ExportedTitles(view);
        for (const char* title : reviewTitles)
            EXPECT_TRUE(Holds(exported, title)) << title;
    }
    // The rows the review left alone show no change.
    const long line = SummaryLine(summary, "吊顶");
    ASSERT_GT(line, 0);
    EXPECT_EQ(Cell(summary, line, "(原)工程量"), Cell(summary, line, "工程量"));
}

// A backup restored from the project tree while the project's tables are
// open: the windows close and the user is told why; the status bar no
// longer says what the closed summary counted; the first double-click on
// 工程量汇总表 opens it again.
TEST_F(OpenTablesFollowTheProjectTest, RestoringABackupSaysWhyTheTablesClosedAndLeavesNothingOfThem)
{
    StoreRows({{"灯具", "2*长", "1F", "客厅"}, {"灯具", "2*长", "2F", "客厅"}, {"开关", "3", "1F", "客厅"}});
    CTableView* summary = OpenSummary();
    ASSERT_NE(summary, nullptr);
    ASSERT_NE(OpenTableOfKind(kStatisticsTable), nullptr);
    Activate(FrameOf(summary));
    ASSERT_TRUE(Status().starts_with("2行算不出工程量")) << Status();
    // Opening the project wrote a backup.
    ASSERT_FALSE(ListBackupFiles(fs::path(folder)).empty());

    m_messages.Clear();
    m_messages.Answer(platform::MessageAnswer::Yes);
    OnModal<CDialogBeifen> restore([](CDialogBeifen& dialog) { dialog.RestoreBackup(1); });
    ASSERT_TRUE(ChooseTreeCommand(Find({"A"}), CManageTreeWnd::ID_BACKUP_MANAGER));
    ASSERT_TRUE(restore.Ran());
    EXPECT_EQ(m_messages.Texts(),
              (std::vector<wxString>{U("是否恢复此备份工程？"),
                                     U("已恢复备份，工程已重新读入，所以本工程打开的图纸窗口和工程量表窗口已关闭。")}));
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return TableFrames().empty(); }, 5s));
    EXPECT_EQ(Status().find("算不出工程量"), std::string::npos) << Status();

    DoubleClick(Find({"A", "工程量汇总表"}));
    const std::vector<CTableFrame*> opened = TableFrames();
    ASSERT_EQ(opened.size(), 1u);
    auto* view = dynamic_cast<CTableView*>(opened.front()->GetView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->TableKind(), kSummaryTable);
    EXPECT_GT(SummaryLine(view, "开关"), 0);
}

// The status bar shows the text of the window in front: a selection sum of
// the summary is not shown over a drawing window of another project, and
// comes back with the summary.
TEST_F(OpenTablesFollowTheProjectTest, TheStatusBarShowsTheTextOfTheWindowInFront)
{
    StoreRows({{"吊顶", "4", "1F", "客厅"}, {"墙面", "6", "2F", "卧室"}});
    CTableView* summary = OpenSummary();
    ASSERT_NE(summary, nullptr);
    Activate(FrameOf(summary));
    const long quantity = summary->FindViewColumnByHeader(U("工程量"));
    ASSERT_GT(quantity, 0);
    testsupport::SelectGridBlock(*summary->m_Grid.GetWindow(), 1, quantity, 2, quantity);
    CVuRaVOEvent click(EVT_VURAVO_LCLICK_UP, CTableView::IDC_TABLE_GRID);
    click.nRow = 2;
    click.nCol = quantity;
    summary->m_Grid.GetWindow()->GetParent()->GetEventHandler()->ProcessEvent(click);
    ASSERT_EQ(Status(), "选中单元格合计：10.00");

    Project* other = FindProject("B");
    ASSERT_NE(other, nullptr);
    DoubleClick(Find({"B", "一层"}));
    ASSERT_TRUE(other->database.has_value());
    wxMDIChildFrame* drawing = OpenDrawingWindow(m_mainFrame, other->FindDrawing("一层"), nullptr);
    ASSERT_NE(drawing, nullptr);
    Activate(drawing);
    EXPECT_EQ(Status(), "");

    Activate(FrameOf(summary));
    EXPECT_EQ(Status(), "选中单元格合计：10.00");
    // Closed, the summary takes its text with it.
    ASSERT_TRUE(m_mainFrame->CloseChildWindow(FrameOf(summary)));
    testsupport::RunEventLoopFor(100ms);
    EXPECT_EQ(Status().find("选中单元格合计"), std::string::npos);
}

// Entering review refills every open table, the one behind the drawing
// window in front too: what that table counted 0 is its own text, which
// waits until the table is in front again; the drawing keeps its own.
TEST_F(OpenTablesFollowTheProjectTest, ATableRefilledBehindTheWindowInFrontKeepsItsTextForItsTurn)
{
    StoreRows({{"灯具", "2*长", "1F", "客厅"}, {"开关", "3", "1F", "客厅"}});
    CTableView* summary = OpenSummary();
    ASSERT_NE(summary, nullptr);
    Activate(FrameOf(summary));
    ASSERT_TRUE(Status().starts_with("1行算不出工程量")) << Status();
    wxMDIChildFrame* drawing = OpenDrawingWindow(m_mainFrame, FindProject("A")->FindDrawing("一层"), nullptr);
    ASSERT_NE(drawing, nullptr);
    Activate(drawing);
    ASSERT_EQ(Status(), "");

    ASSERT_TRUE(ChooseTreeCommand(Find({"A"}), CManageTreeWnd::ID_SWITCH_REVIEW));
    testsupport::RunEventLoopFor(100ms);
    ASSERT_EQ(FindProject("A")->iShenji, 1);
    ASSERT_EQ(m_mainFrame->GetActiveChild(), drawing);
    EXPECT_EQ(Status(), "");

    Activate(FrameOf(summary));
    EXPECT_TRUE(Status().starts_with("1行算不出工程量")) << Status();
}
