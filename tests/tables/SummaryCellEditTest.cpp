// Edits of summary cells carried back to the rows, the saved orders and the
// confirmed quantities, in the quantity summary and the bill summary.
#include "TablePanesFixture.h"
#include "app/MainFrame.h"
#include "app/manager/WindowOpeners.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/ChildFrame.h"
#include "tables/fill/TableKinds.h"

#include <wx/checkbox.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace panestest;

class SummaryCellEditTest : public TablePanesTest {
protected:
    platform::Database ProjectDb(platform::OpenMode mode = platform::OpenMode::ReadWrite)
    {
        return platform::Database::Open(fs::path(folder) / fs::path(u8"装修工程.vt"), mode);
    }
    std::string Confirmed(const QuerenliangKey& key)
    {
        auto db = ProjectDb(platform::OpenMode::ReadOnly);
        return ManageFile().Access_Get_Querenliang(db, key);
    }
    std::vector<PaixuRecord> Saved(PaixuKind kind, int mode)
    {
        auto db = ProjectDb(platform::OpenMode::ReadOnly);
        return ManageFile().Access_ReadPaixu(db, kind, mode);
    }
    // The quantity summary with 确认量, the item location in the key and the
    // project in review.
    CTableView* OpenReviewedSummary(int reconcileMode = 0)
    {
        CTableView* view = OpenSummary();
        if (!view)
            return nullptr;
        App().AppSettings.m_setHuizong = SetHuizong{};
        FindProject("A")->iShenji = 1;
        view->m_iNameWithLocation = 1;
        // An imported Excel summary keeps the mode it was made in.
        view->m_iReconcileMode = reconcileMode ? 2 : 0;
        view->m_iReconcileSummaryMode = reconcileMode;
        view->RefreshTableGrid();
        return view;
    }
    // A rename in the summary with the statistics and the calculation
    // detail open, the detail leaving out the item names `leftOut` (its
    // total `detailMilli` thousandths, its names after the rename
    // `detailNames_`).
    void RenameWithTheOtherTablesOpen(const std::vector<std::string>& leftOut, long detailMilli,
                                      const std::vector<std::string>& detailNames_)
    {
        StoreRows({{"吊顶龙骨", "4", "1F", "客厅"},
                   {"石膏板吊顶", "100.02", "1F", "客厅"},
                   {"吊顶龙骨", "2.25", "2F", "卧室"},
                   {"乳胶漆墙面", "60", "2F", "卧室"}});
        ProjectDb().Execute("UPDATE Row SET strDanwei='m2'");
        CTableView* summary = OpenSummary();
        ASSERT_NE(summary, nullptr);
        CTableView* statistics = OpenTableOfKind(kStatisticsTable);
        CTableView* detail = OpenTableOfKind(kDetailTable);
        ASSERT_NE(statistics, nullptr);
        ASSERT_NE(detail, nullptr);
        auto activate = [](CTableView* view) {
            FrameOf(view)->Activate();
            testsupport::RunEventLoopFor(100ms);
        };
        // The item names of the lines with a unit (no heading of the detail's).
        auto names = [&](CTableView* view) {
            std::vector<std::string> shown;
            for (long line = 1; line < view->m_Grid.RowGetCount(); ++line)
                if (!Cell(view, line, "单位").empty())
                    shown.push_back(Cell(view, line, "项目名称"));
            std::sort(shown.begin(), shown.end());
            shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
            return shown;
        };
        auto milli = [](const std::string& text) { return std::lround(std::stod(text.empty() ? "0" : text) * 1000); };
        // The statistics' foot 合计 of m2.
        auto statisticsTotal = [&] {
            for (long line = 1; line < statistics->m_Grid.RowGetCount(); ++line)
                if (Cell(statistics, line, "项目名称") == "合计" && Cell(statistics, line, "单位") == "m2")
                    return milli(Cell(statistics, line, "合计"));
            return -1L;
        };
        // The detail's rows' 合计 (its group headings have no unit).
        auto detailTotal = [&] {
            long sum = 0;
            for (long line = 1; line < detail->m_Grid.RowGetCount(); ++line)
                if (Cell(detail, line, "单位") == "m2")
                    sum += milli(Cell(detail, line, "合计"));
            return sum;
        };
        // The detail leaves the wall paint out.
        CVuRaVO& detailNames = FrameOf(detail)->GetFilterPane()->GetPanel()->NameList();
        for (long row = 1; row < detailNames.RowGetCount(); ++row)
            if (std::find(leftOut.begin(), leftOut.end(), platform::ToUtf8(detailNames.CellGetValue(row, 2))) !=
                leftOut.end())
                detailNames.CellSetChecked(row, 1, 0);
        PressResummarize(detail);
        ASSERT_EQ(detailTotal(), detailMilli);
        ASSERT_EQ(statisticsTotal(), 166270);
        // The user has looked at each table: none has a refresh left to answer.
        activate(statistics);
        activate(detail);
        ASSERT_EQ(statisticsTotal(), 166270);
        ASSERT_EQ(detailTotal(), detailMilli);

        activate(summary);
        const long line = SummaryLine(summary, "吊顶龙骨");
        ASSERT_GT(line, 0);
        Edit(summary, line, "项目名称", "轻钢龙骨");
        ASSERT_EQ(Cell(summary, line, "工程量"), "6.25");
        long summaryTotal = 0;
        for (long l = 1; l < summary->m_Grid.RowGetCount(); ++l)
            summaryTotal += milli(Cell(summary, l, "工程量"));
        ASSERT_EQ(summaryTotal, 166270);

        const std::vector<std::string> renamed = {"乳胶漆墙面", "合计", "石膏板吊顶", "轻钢龙骨"};
        activate(statistics);
        EXPECT_EQ(names(statistics), renamed);
        EXPECT_EQ(statisticsTotal(), summaryTotal);
        PressResummarize(statistics);
        EXPECT_EQ(names(statistics), renamed);
        EXPECT_EQ(statisticsTotal(), summaryTotal);

        activate(detail);
        EXPECT_EQ(names(detail), detailNames_);
        EXPECT_EQ(detailTotal(), detailMilli);
        PressResummarize(detail);
        EXPECT_EQ(names(detail), detailNames_);
        EXPECT_EQ(detailTotal(), detailMilli);
        EXPECT_TRUE(m_messages.Texts().empty());
    }
};

QuerenliangKey NameKey(const char* name, const char* location, const char* increment)
{
    return {1, {}, {}, {}, name, location, increment};
}

}  // namespace

TEST_F(SummaryCellEditTest, ANameEditMovesTheRowsSavedPlaceConfirmedQuantityNameListAndLink)
{
    StoreRows({{"A", "1", "1F", "客厅"}, {"开关", "2", "1F", "客厅"}, {"A", "3", "1F", "卧室"}, {"A", "4", "2F", "客厅"}});
    {
        auto db = ProjectDb();
        db.Execute("UPDATE Row SET strDinge='d', strGuige='东'");
        ManageFile store;
        const std::vector<PaixuRecord> order{{"", "", "", "d", "A", "东", "", ""}, {"", "", "", "d", "开关", "东", "", ""}};
        store.Access_WritePaixu(db, PaixuKind::Quantity, 1, order);
        store.Access_Add_Querenliang(db, NameKey("A", "东", "d"), "7");
        // The new key held a quantity of its own: the moved one replaces it.
        store.Access_Add_Querenliang(db, NameKey("B'1", "东", "d"), "99");
    }
    CTableView* view = OpenReviewedSummary(1);
    ASSERT_NE(view, nullptr);
    const long line = SummaryLine(view, "A");
    ASSERT_GT(line, 0);
    ASSERT_EQ(view->m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1)->listRow.size(), 3u);
    DUILIANG_ROW link;
    link.strGLMingcheng = "A";
    view->m_Grid.CellSetItemPtr(line, view->FindViewColumnByHeader(wxString::FromUTF8("(送审)名称")), &link);
    Send(view->m_Grid, EVT_VURAVO_LCLICK_UP, line, 1);

    Edit(view, line, "项目名称", "B'1");
    const std::string nameFlag = "0000000010000000";
    EXPECT_EQ(Stored("strMingcheng"), (std::vector<std::string>{"B'1", "开关", "B'1", "B'1"}));
    EXPECT_EQ(Stored("strXiugai"), (std::vector<std::string>{nameFlag, "", nameFlag, nameFlag}));
    EXPECT_EQ(Saved(PaixuKind::Quantity, 1),
              (std::vector<PaixuRecord>{{"", "", "", "d", "B'1", "东", "", ""}, {"", "", "", "d", "开关", "东", "", ""}}));
    EXPECT_EQ(Confirmed(NameKey("A", "东", "d")), "");
    EXPECT_EQ(Confirmed(NameKey("B'1", "东", "d")), "7");
    EXPECT_EQ(view->m_KeySets.names.Tick("B'1"), 1);
    EXPECT_EQ(view->m_KeySets.names.Tick("A"), -1);
    EXPECT_EQ(link.strGLMingcheng, "B'1");
    // The detail pane lists the rows with their new name.
    CVuRaVO& rows = FrameOf(view)->GetRowPane()->m_Grid;
    EXPECT_EQ(Column(rows, FrameOf(view)->GetRowPane()->ColumnOf("项目名称")),
              (std::vector<std::string>{"B'1", "B'1", "B'1"}));

    // The unit tells lines of a name apart: the confirmed quantity follows
    // the line to its unit; the saved place holds no unit.
    Edit(view, line, "单位", "m");
    EXPECT_EQ(Stored("strDanwei"), (std::vector<std::string>{"m", "", "m", "m"}));
    EXPECT_EQ(Stored("strXiugai")[0], "0000000010010000");
    EXPECT_EQ(Confirmed(NameKey("B'1", "东", "d")), "");
    EXPECT_EQ(Confirmed(NameKey("B'1", "东", "d\x1fm")), "7");
    EXPECT_EQ(Saved(PaixuKind::Quantity, 1)[0].strMing, "B'1");
    EXPECT_TRUE(m_messages.Texts().empty());

    // A read-only database: one message per edit, the cell's old text back,
    // rows, store, name list and link as they were.
    platform::Database& db = FindProject("A")->Db();
    db.Execute("PRAGMA query_only=1");
    Edit(view, line, "项目名称", "C");
    EXPECT_EQ(m_messages.Texts().size(), 1u);
    EXPECT_EQ(Cell(view, line, "项目名称"), "B'1");
    EXPECT_EQ(view->m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1)->listRow[0]->strMingcheng, "B'1");
    EXPECT_EQ(view->m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1)->listRow[0]->strXiugai, "0000000010010000");
    EXPECT_EQ(Stored("strMingcheng")[0], "B'1");
    EXPECT_EQ(Confirmed(NameKey("B'1", "东", "d\x1fm")), "7");
    EXPECT_EQ(view->m_KeySets.names.Tick("C"), -1);
    EXPECT_EQ(link.strGLMingcheng, "B'1");
    Edit(view, line, "确认量", "5");
    EXPECT_EQ(m_messages.Texts().size(), 2u);
    EXPECT_EQ(Cell(view, line, "确认量"), "7.00");
    db.Execute("PRAGMA query_only=0");

    // A refill finds the renamed row at its saved place with its quantity.
    view->RefreshTableGrid();
    EXPECT_EQ(Column(view->m_Grid, 1), (std::vector<std::string>{"B'1", "开关"}));
    EXPECT_EQ(Cell(view, 1, "确认量"), "7.00");

    // Reconciliation data of another mode keep their link as it is.
    view->m_Grid.CellSetItemPtr(1, view->FindViewColumnByHeader(wxString::FromUTF8("(送审)名称")), &link);
    view->m_iReconcileSummaryMode = 2;
    Edit(view, 1, "项目位置", "西");
    EXPECT_EQ(Stored("strGuige"), (std::vector<std::string>{"西", "东", "西", "西"}));
    EXPECT_EQ(link.strGLGuige, "");
    EXPECT_EQ(m_messages.Texts().size(), 2u);
}

// Summary rows by room: renaming one room's item keeps the old name in the
// panel while another room's rows carry it, so 重新汇总 keeps those rows;
// once no row carries it, it goes.
TEST_F(SummaryCellEditTest, ARenamedItemsOldNameStaysWhileOtherRowsCarryIt)
{
    StoreRows({{"A", "1", "1F", "客厅"}, {"A", "2", "1F", "卧室"}});
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    CDialogHuizong& panel = *FrameOf(view)->GetFilterPane()->GetPanel();
    ASSERT_TRUE(testsupport::ClickCheckBox(panel, CDialogHuizong::IDC_ROOM_SWITCH, true));
    PressResummarize(view);
    ASSERT_EQ(view->m_iSummaryMode, 2);
    auto roomLine = [&](const char* room) {
        for (long line = 1; line < view->m_Grid.RowGetCount(); ++line)
            if (Cell(view, line, "房号") == room)
                return line;
        return -1L;
    };
    // Room and item name of every summary row, sorted.
    auto shown = [&] {
        std::vector<std::pair<std::string, std::string>> rows;
        for (long line = 1; line < view->m_Grid.RowGetCount(); ++line)
            rows.emplace_back(Cell(view, line, "房号"), Cell(view, line, "项目名称"));
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    using Shown = std::vector<std::pair<std::string, std::string>>;
    ASSERT_EQ(shown(), (Shown{{"卧室", "A"}, {"客厅", "A"}}));

    Edit(view, roomLine("客厅"), "项目名称", "B");
    EXPECT_EQ(CDialogHuizong::TickedValues(panel.NameList()), (std::vector<std::string>{"A", "B"}));
    PressResummarize(view);
    EXPECT_EQ(shown(), (Shown{{"卧室", "A"}, {"客厅", "B"}}));

    Edit(view, roomLine("卧室"), "项目名称", "B");
    EXPECT_EQ(CDialogHuizong::Values(panel.NameList()), (std::vector<std::string>{"B"}));
    EXPECT_EQ(view->m_KeySets.names.Tick("A"), -1);
    PressResummarize(view);
    EXPECT_EQ(shown(), (Shown{{"卧室", "B"}, {"客厅", "B"}}));
    EXPECT_EQ(Stored("strMingcheng"), (std::vector<std::string>{"B", "B"}));
}

TEST_F(SummaryCellEditTest, AConfirmedQuantityIsStoredAsTypedAndTheRowsChangesFollowIt)
{
    StoreRows({{"灯具", "12", "1F", "客厅"}});
    ProjectDb().Execute("UPDATE Row SET strOldJisuanshi='10', strOldBeishu='1'");
    // Reconciled in mode 1 with a submitted 灯具 of 10 linked to the row.
    CTableView* view = OpenReviewedSummary(1);
    ASSERT_NE(view, nullptr);
    auto lamp = std::make_unique<DUILIANG_ROW>();
    lamp->strMingcheng = lamp->strGLMingcheng = "灯具";
    lamp->strGongchengliang = "10";
    lamp->iNum = 1;
    lamp->iFlag = 1;
    view->m_listDuiliangRow.push_back(std::move(lamp));
    view->RefreshTableGrid();
    ASSERT_EQ(Cell(view, 1, "工程量"), "12.00");
    ASSERT_EQ(Cell(view, 1, "(原)工程量"), "10.00");
    ASSERT_EQ(Cell(view, 1, "(送审)工程量"), "10.00");
    struct Case {
        const char* typed;
        const char* shown;
        const char* change;
        const char* ratio;
        const char* audit;
        const char* auditRatio;
    };
    // The cell shows a number with the decimals of the 工程量 beside it and
    // any other text as typed. The review's change compares the 工程量,
    // which a confirmed quantity leaves; the reconciliation compares the
    // agreed quantity as typed, not the figure shown (10.004 is a change).
    const Case cases[] = {
        {"10.002", "10.00", "2.00", "20.00%", "", ""},
        {"8", "8.00", "2.00", "20.00%", "-2.00", "-20.00%"},
        {"0", "0.00", "2.00", "20.00%", "-10.00", "-100.00%"},
        {"-5", "-5.00", "2.00", "20.00%", "2.00", "20.00%"},
        {"abc", "abc", "2.00", "20.00%", "2.00", "20.00%"},
        {" 7 ", "7.00", "2.00", "20.00%", "-3.00", "-30.00%"},
        {"10.004", "10.00", "2.00", "20.00%", "0.00", "0.04%"},
        {"53.8", "53.80", "2.00", "20.00%", "43.80", "438.00%"},
        {"10.005", "10.01", "2.00", "20.00%", "0.01", "0.05%"},
        {"+.5", "0.50", "2.00", "20.00%", "-9.50", "-95.00%"},
        {"1e3", "1e3", "2.00", "20.00%", "990.00", "9900.00%"},
        {"1.2.3", "1.2.3", "2.00", "20.00%", "-8.80", "-88.00%"},
        {"", "", "2.00", "20.00%", "2.00", "20.00%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Edit(view, 1, "确认量", c.typed);
        EXPECT_EQ(Confirmed(NameKey("灯具", "", "")), c.typed);
        EXPECT_EQ(Cell(view, 1, "确认量"), c.shown);
        EXPECT_EQ(Cell(view, 1, "改动增减量"), c.change);
        EXPECT_EQ(Cell(view, 1, "改动增减比例"), c.ratio);
        EXPECT_EQ(Cell(view, 1, "审核增减量"), c.audit);
        EXPECT_EQ(Cell(view, 1, "审核增减比例"), c.auditRatio);
    }
    EXPECT_EQ(Stored("strXiugai"), (std::vector<std::string>{""}));
    EXPECT_TRUE(m_messages.Texts().empty());
}

// A 确认量 stored without a unit was typed while 踢脚线 was one line of
// every unit. Its units now stand apart: it shows on one line only, that of
// the unit of the first row, and a 确认量 typed on the other line is that
// line's own, where the table opened again shows it.
TEST_F(SummaryCellEditTest, AConfirmedQuantityStoredBeforeUnitsStoodApartShowsOnOneLine)
{
    StoreRows({{"踢脚线", "4", "1F", "客厅"}, {"踢脚线", "12", "1F", "客厅"}, {"踢脚线", "8", "2F", "卧室"}});
    ProjectDb().Execute("UPDATE Row SET strDanwei=CASE WHEN strGong='4' THEN 'm2' ELSE 'm' END");
    {
        auto db = ProjectDb();
        ManageFile().Access_Add_Querenliang(db, NameKey("踢脚线", "", ""), "30");
    }
    const auto open = [&] {
        CTableView* view = OpenSummary();
        if (!view)
            return view;
        App().AppSettings.m_setHuizong = SetHuizong{};
        view->m_iNameWithLocation = 1;
        view->RefreshTableGrid();
        return view;
    };
    const auto lineOf = [](CTableView* view, const char* unit) {
        for (long line = 1; line < view->m_Grid.RowGetCount(); ++line)
            if (Cell(view, line, "单位") == unit)
                return line;
        return 0L;
    };
    CTableView* view = open();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->m_Grid.RowGetCount(), 3);
    EXPECT_EQ(Cell(view, lineOf(view, "m2"), "确认量"), "30.00");
    EXPECT_EQ(Cell(view, lineOf(view, "m"), "确认量"), "");

    // Typed on the other unit's line: that line's own, the first keeps its.
    Edit(view, lineOf(view, "m"), "确认量", "20");
    EXPECT_EQ(Cell(view, lineOf(view, "m2"), "确认量"), "30.00");
    EXPECT_EQ(Cell(view, lineOf(view, "m"), "确认量"), "20.00");
    EXPECT_EQ(Confirmed(NameKey("踢脚线", "", "")), "30");
    EXPECT_EQ(Confirmed(NameKey("踢脚线", "", "\x1fm")), "20");
    FrameOf(view)->Close(true);
    testsupport::RunEventLoopFor(100ms);
    view = open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Cell(view, lineOf(view, "m2"), "确认量"), "30.00");
    EXPECT_EQ(Cell(view, lineOf(view, "m"), "确认量"), "20.00");

    // Typed on the line it belongs to, it is stored under that line's unit.
    Edit(view, lineOf(view, "m2"), "确认量", "31");
    EXPECT_EQ(Confirmed(NameKey("踢脚线", "", "")), "");
    EXPECT_EQ(Confirmed(NameKey("踢脚线", "", "\x1fm2")), "31");
    FrameOf(view)->Close(true);
    testsupport::RunEventLoopFor(100ms);
    view = open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Cell(view, lineOf(view, "m2"), "确认量"), "31.00");
    EXPECT_EQ(Cell(view, lineOf(view, "m"), "确认量"), "20.00");
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(SummaryCellEditTest, AColumnTheModeGroupsByShowsTheEntrysValueAgain)
{
    StoreRows({{"灯具", "1", "1F", "客厅"}, {"灯具", "2", "1F", "客厅"}});
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    App().AppSettings.m_setHuizong = SetHuizong{};
    CDialogHuizong& panel = *FrameOf(view)->GetFilterPane()->GetPanel();
    const std::pair<int, const char*> cases[] = {{2, "房号"}, {5, "楼层"}, {5, "房号"}};
    for (const auto& [mode, title] : cases) {
        SCOPED_TRACE(testing::Message() << mode << title);
        // The room switch gives mode 2, floor and room mode 5.
        panel.FloorSwitch()->SetValue(mode == 5);
        panel.OnFloorSwitch();
        panel.RoomSwitch()->SetValue(true);
        panel.OnRoomSwitch();
        panel.ApplySummaryOptions();
        ASSERT_EQ(view->m_iSummaryMode, mode);
        const std::string shown = Cell(view, 1, title);
        ASSERT_FALSE(shown.empty());
        Edit(view, 1, title, "X");
        EXPECT_EQ(Cell(view, 1, title), shown);
    }
    EXPECT_EQ(Stored("strFenbu"), (std::vector<std::string>{"1F", "1F"}));
    EXPECT_EQ(Stored("strBuwei"), (std::vector<std::string>{"客厅", "客厅"}));
    EXPECT_TRUE(m_messages.Texts().empty());
}

// A name emptied or typed as blanks in the quantity summary, and in the bill
// summary's lines without a bill code, is refused as the data table refuses
// it: full-width blanks (a Chinese input method's) alike. The cell shows the
// name again and no row is renamed.
TEST_F(SummaryCellEditTest, ABlankNameIsRefusedInBothSummaries)
{
    StoreRows({{"灯具", "1", "1F", "客厅"}, {"开关", "2", "1F", "客厅"}});
    const char* const blanks[] = {"", "  ", "\u3000", " \u3000\u3000\t"};
    const auto lineNamed = [](CTableView* view, const char* name) {
        for (long line = 1; line < view->m_Grid.RowGetCount(); ++line)
            if (Cell(view, line, "项目名称") == name && view->m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1))
                return line;
        return -1L;
    };
    for (const char* kind : {kSummaryTable, kBillSummaryTable}) {
        const bool summary = std::string(kind) == kSummaryTable;
        CTableView* view = summary ? OpenSummary() : OpenTableOfKind(kind);
        ASSERT_NE(view, nullptr) << kind;
        for (const char* blank : blanks) {
            SCOPED_TRACE(testing::Message() << kind << " \"" << blank << "\"");
            const long line = lineNamed(view, "灯具");
            ASSERT_GT(line, 0);
            m_messages.Clear();
            Edit(view, line, "项目名称", blank);
            EXPECT_EQ(Cell(view, line, "项目名称"), "灯具");
            EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{wxString::FromUTF8("项目名称不能为空！")});
            EXPECT_EQ(Stored("strMingcheng"), (std::vector<std::string>{"灯具", "开关"}));
            EXPECT_EQ(FindProject("A")->pTable->listRow.front()->strMingcheng, "灯具");
        }
        // A name is still taken.
        m_messages.Clear();
        const long line = lineNamed(view, "灯具");
        ASSERT_GT(line, 0);
        const std::string renamed = std::string("吸顶灯") + (summary ? "" : "2");
        Edit(view, line, "项目名称", renamed.c_str());
        EXPECT_EQ(Stored("strMingcheng"), (std::vector<std::string>{renamed, "开关"}));
        EXPECT_TRUE(m_messages.Texts().empty());
        Edit(view, lineNamed(view, renamed.c_str()), "项目名称", "灯具");
    }
}

TEST_F(SummaryCellEditTest, BillSummaryEditsMoveTheBillKeysConfirmedQuantityAndSavedPlace)
{
    StoreRows({{"灯具", "1", "1F", "客厅"}, {"灯具", "2", "1F", "客厅"}, {"灯具", "3", "1F", "客厅"},
               {"开关", "4", "1F", "客厅"}});
    // A bill row spans item names: its keys and saved place hold none.
    const auto billKey = [](int mode, const char* key) {
        return QuerenliangKey{mode, {}, "客厅", {}, "", "", key};
    };
    {
        auto db = ProjectDb();
        db.Execute("UPDATE Row SET strQingdanCode='030412001', strDingeCode='2-1', strNeirong='吸顶', strDanwei='套'");
        ManageFile store;
        const std::vector<PaixuRecord> order{{"", "客厅", "", "", "", "", "030412001", "吸顶"}};
        store.Access_WritePaixu(db, PaixuKind::Bill, 2, order);
        // The old key has no quantity, the new one has: it ends with none.
        store.Access_Add_Querenliang(db, billKey(2, "030412002 套 吸顶"), "9");
    }
    Start();
    DoubleClick(Find({"A", "一层"}));
    Project* project = FindProject("A");
    ASSERT_TRUE(project && project->database);
    project->iShenji = 1;
    auto* frame = dynamic_cast<CTableFrame*>(OpenTableWindow(m_mainFrame, project->pTable.get(), kBillSummaryTable));
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<CTableView*>(frame->GetView());
    ASSERT_NE(view, nullptr);
    // One summary row over the lamps.
    HUIZONG_VAL entry;
    for (int i = 0; i < 3; ++i)
        entry.listRow.push_back(project->pTable->listRow[static_cast<size_t>(i)].get());
    const std::vector<std::string> titles{"序号", "房号", "项目编码", "项目名称", "项目特征描述", "计量单位", "确认量"};
    std::vector<std::string> texts{"1", "客厅", "030412001", "灯具", "吸顶", "套", ""};
    CVuRaVO& grid = view->m_Grid;
    view->m_iSummaryMode = 2;
    const auto layOut = [&] {
        grid.ColumnSetCount(static_cast<long>(titles.size()));
        grid.RowSetCount(2);
        for (size_t col = 0; col < titles.size(); ++col) {
            grid.CellSetText(0, static_cast<long>(col), titles[col]);
            grid.CellSetText(1, static_cast<long>(col), texts[col]);
        }
        grid.CellSetItemPtr(1, 1, &entry);
    };
    layOut();

    Edit(view, 1, "项目编码", "030412002");
    EXPECT_EQ(Stored("strQingdanCode"), (std::vector<std::string>{"030412002", "030412002", "030412002", "030412001"}));
    // The rows went to the bill row of their new code: the summary refilled.
    EXPECT_NE(grid.CellGetItemPtr<HUIZONG_VAL>(1, 1), &entry);
    texts[2] = "030412002";
    layOut();
    // A code is no column of the rows' change flags; a feature is.
    EXPECT_EQ(Stored("strXiugai"), (std::vector<std::string>{"", "", "", ""}));
    EXPECT_EQ(Saved(PaixuKind::Bill, 2)[0].strQingdan, "030412002");
    EXPECT_EQ(Confirmed(billKey(2, "030412002 套 吸顶")), "");

    Edit(view, 1, "确认量", "5");
    EXPECT_EQ(Confirmed(billKey(2, "030412002 套 吸顶")), "5");
    // A feature edit renames the saved place's feature and moves the quantity.
    Edit(view, 1, "项目特征描述", "嵌入");
    const std::string featureFlag = "0000000100000000";
    EXPECT_EQ(Stored("strXiugai"), (std::vector<std::string>{featureFlag, featureFlag, featureFlag, ""}));
    EXPECT_EQ(Saved(PaixuKind::Bill, 2),
              (std::vector<PaixuRecord>{{"", "客厅", "", "", "", "", "030412002", "嵌入"}}));
    EXPECT_EQ(Confirmed(billKey(2, "030412002 套 吸顶")), "");
    EXPECT_EQ(Confirmed(billKey(2, "030412002 套 嵌入")), "5");

    // 房号 groups mode 2: its edit is undone; mode 1 has no rule for it.
    Edit(view, 1, "房号", "X");
    EXPECT_EQ(Cell(view, 1, "房号"), "客厅");
    view->m_iSummaryMode = 1;
    Edit(view, 1, "房号", "X");
    EXPECT_EQ(Cell(view, 1, "房号"), "X");
    EXPECT_EQ(Stored("strBuwei"), (std::vector<std::string>(4, "客厅")));

    // The picker's settings text is applied as an edit of its cell.
    view->ApplyPickerSettingsText(1, view->FindViewColumnByHeader(wxString::FromUTF8("项目特征描述")),
                                  wxString::FromUTF8("明装"));
    EXPECT_EQ(Cell(view, 1, "项目特征描述"), "明装");
    EXPECT_EQ(Stored("strNeirong"), (std::vector<std::string>{"明装", "明装", "明装", "吸顶"}));
    EXPECT_EQ(Confirmed(billKey(2, "030412002 套 嵌入")), "5");
    EXPECT_TRUE(m_messages.Texts().empty());
}

// The drawing window open on the project lists the edited rows with their
// new texts at once: the user need not press 刷新 there.
TEST_F(SummaryCellEditTest, TheDrawingWindowsDataTableShowsTheEditedTextsAtOnce)
{
    StoreRows({{"A", "1", "1F", "客厅"}, {"开关", "2", "1F", "客厅"}, {"A", "3", "2F", "卧室", "二层"}});
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    auto* drawing =
        dynamic_cast<CChildFrame*>(OpenDrawingWindow(m_mainFrame, FindProject("A")->FindDrawing("一层"), nullptr));
    ASSERT_NE(drawing, nullptr);
    testsupport::RunEventLoopFor(50ms);
    COutputWnd& table = *drawing->m_wndOutput;
    const long nameColumn = table.FindColumnByHeader(wxString::FromUTF8("项目名称"));
    ASSERT_GT(nameColumn, 0);
    ASSERT_EQ(Column(table.Grid(), nameColumn), (std::vector<std::string>{"A", "开关"}));

    Edit(view, SummaryLine(view, "A"), "项目名称", "灯");
    EXPECT_EQ(Column(table.Grid(), nameColumn), (std::vector<std::string>{"灯", "开关"}));
    // The rows of the other drawing are not this window's to show.
    Edit(view, SummaryLine(view, "灯"), "项目名称", "灯具");
    EXPECT_EQ(Column(table.Grid(), nameColumn), (std::vector<std::string>{"灯具", "开关"}));
    EXPECT_TRUE(m_messages.Texts().empty());
}

// A rename in the summary reaches every open table of the project: the
// statistics and the calculation detail refill when the user turns to them,
// and again on 重新汇总, keeping the renamed rows (and the detail a name the
// user had left out, out), so their totals stay the summary's.
TEST_F(SummaryCellEditTest, ARenameInTheSummaryKeepsItsRowsInTheProjectsOtherOpenTables)
{
    RenameWithTheOtherTablesOpen({"乳胶漆墙面"}, 106270, {"石膏板吊顶", "轻钢龙骨"});
}

// The item renamed is one the detail leaves out: it stays out under its new
// name, in the detail and in its total.
TEST_F(SummaryCellEditTest, ARenamedItemTheDetailLeavesOutStaysOutUnderItsNewName)
{
    RenameWithTheOtherTablesOpen({"乳胶漆墙面", "吊顶龙骨"}, 100020, {"石膏板吊顶"});
}
