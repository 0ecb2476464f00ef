// Undoing reconciliation links from the summary grid's right-click menu, and
// the list of the submitted rows still unmatched.
#include "tables/ReconcileFixture.h"

#include "ui/CommandIds.h"
#include "workbook/XlsxWorkbook.h"
#include "tables/reconcile/DuiliangShowNo.h"
#include "ui/ProGridButton.h"

#include <wx/grid.h>
#include <wx/menu.h>

#include <map>

using namespace reconciletest;
using namespace panestest;

namespace {

// Drives the summary grid the way a user would: rows go into the store, submitted figures come
// from a workbook or a second folder, and right clicks then remove links. Each step is checked in
// the grid and in the store, at some points also in the view's own maps, so a change that reaches
// one and not another shows. Tests build on their earlier steps, so the order of picks, refused
// writes and unlinks matters. The last test builds the unmatched list directly, without a view.
constexpr long kUnlinked = 0x0064FF;  // RGB(255, 100, 0)
// The expected value lists below follow this order: quantity, difference, ratio, then name,
// specification and unit. Adding a title means lengthening those lists and the count of 6 in the
// colour check.
const std::initializer_list<const char*> kUnlinkCells = {"(送审)工程量", "审核增减量", "审核增减比例", "(送审)名称",
                                                         "(送审)规格",   "(送审)单位"};

class ReconcileUnlinkTest : public ReconcileTest {
protected:
    // A sheet headed 序号, 所在楼层, 项目名称, 规格型号, 单位, 工程量.
    fs::path GroupedWorkbook(const char* name, const std::vector<std::vector<std::string>>& rows)
    {
        // Each inner vector starts at 所在楼层. The running number is written here, so texts move one
        // column right, and one row down for the header.
        const fs::path path = Folder() / name;
        xlsx::Workbook book(path);
        xlsx::Sheet& sheet = book.AddSheet("送审");
        const std::vector<std::string> header{"序号", "所在楼层", "项目名称", "规格型号", "单位", "工程量"};
        for (size_t col = 0; col < header.size(); ++col)
            sheet.Write(0, static_cast<std::uint16_t>(col), header[col], {});
        for (size_t row = 0; row < rows.size(); ++row) {
            sheet.Write(static_cast<std::uint32_t>(row + 1), 0, std::to_string(row + 1), {});
            for (size_t col = 0; col < rows[row].size(); ++col)
                sheet.Write(static_cast<std::uint32_t>(row + 1), static_cast<std::uint16_t>(col + 1), rows[row][col], {});
        }
        // The sheet is committed before the path is handed out, since the caller imports the file
        // straight away.
        book.Commit();
        return path;
    }

    // A summary window in summary mode 2 (by 房号), these rooms ticked.
    CTableView* OpenByRoom(std::vector<std::string> rooms)
    {
        // Returns null when the summary did not open, so callers assert on it. Rooms and mode are
        // set before the refresh, which rebuilds the grid from both.
        CTableView* view = OpenSummary();
        if (view) {
            view->m_FilterLists.rooms = std::move(rooms);
            view->m_iSummaryMode = 2;
            view->RefreshTableGrid();
        }
        return view;
    }

    // The summary row of an item name in any mode, -1 when none.
    static long NameLine(CTableView* view, const char* name)
    {
        const long col = Col(view, "项目名称");
        for (long line = 1; col >= 0 && line < view->m_Grid.RowGetCount(); ++line)
            if (platform::ToUtf8(view->m_Grid.CellGetValue(line, col)) == name)
                return line;
        return -1;
    }
    static long Col(CTableView* view, const char* title)
    {
        return view->FindViewColumnByHeader(wxString::FromUTF8(title));
    }

    // The submitted value `value` picked in the drop-down of the row's
    // submitted-group cell.
    static void PickGroup(CTableView* view, long row, const char* value)
    {
        // These assertions leave this helper alone, not the calling test, which runs on after a
        // failed pick and fails at its next check.
        const long col = Col(view, "(送审)楼层");
        ASSERT_GE(col, 0);
        view->OnGridCellButtonDown(row, col);
        ASSERT_NE(view->m_pPicker, nullptr);
        wxListBox* list = view->m_pPicker->List(CProGridButton::IDC_LIST_COLUMN);
        const int index = list->FindString(wxString::FromUTF8(value), true);
        ASSERT_NE(index, wxNOT_FOUND) << value;
        list->SetSelection(index);
        // wxListBox::SetSelection sends no event, so the selection event a user's click would
        // cause is built and sent by hand.
        wxCommandEvent pick(wxEVT_LISTBOX, CProGridButton::IDC_LIST_COLUMN);
        pick.SetEventObject(list);
        pick.SetInt(index);
        list->GetEventHandler()->ProcessEvent(pick);
    }

    // The enabled flag is the state the menu showed, not whether the command then succeeded: a
    // refused write still returns true here.
    struct Shown {
        std::string text;  // "" when no menu was shown
        bool enabled = false;
    };
    // A right click with the mouse on (row, col) over the block selected; the
    // menu's one item is chosen when `choose` and it is enabled.
    static Shown RightClick(CTableView* view, long top, long left, long bottom, long right, long row, long col,
                            bool choose)
    {
        // The clicked cell is passed apart from the block, so a click can fall anywhere inside a
        // larger selection. An empty MenuChoice opens the menu and picks nothing.
        Select(view->m_Grid, top, left, bottom, right);
        const MenuChoice any = [](const std::string&) { return true; };
        const MenuItems items = RightClickOver(view->m_Grid, row, col, choose ? any : MenuChoice());
        EXPECT_LE(items.size(), 1u);
        return items.empty() ? Shown() : Shown{items[0].first, items[0].second};
    }
    static Shown RightClickCell(CTableView* view, long row, long col, bool choose)
    {
        return RightClick(view, row, col, row, col, row, col, choose);
    }

    std::vector<long> Colours(CTableView* view, long row, std::initializer_list<const char*> titles)
    {
        std::vector<long> colours;
        for (const char* title : titles)
            colours.push_back(view->m_Grid.CellGetBackColor(row, Col(view, title)));
        return colours;
    }

    // The project's connection, which every change of a table window
    // writes through, refuses writes while `refuse`.
    static void RefuseWrites(CTableView* view, bool refuse)
    {
        // query_only makes SQLite fail writes on this connection while reads go on. It stays set
        // until switched off, so each refusal needs its matching call with false.
        view->GetTable()->pProject->Db().Execute(refuse ? "PRAGMA query_only=ON" : "PRAGMA query_only=OFF");
    }
};

TEST_F(ReconcileUnlinkTest, AnExcelReconciliationByRoomIsUnlinkedRowByRowAndListsItsUnmatchedRows)
{
    // The first two rows have partners of the same name and specification in the workbook's 卫生间.
    // The workbook's 插座 stands under 二层, so it starts unmatched.
    StoreRows({Own("镀锌钢管", "DN25", "12"), Own("灯具", "Φ32", "5"), Own("插座", "", "1")});
    CTableView* view = OpenByRoom({"卫生间"});
    ASSERT_NE(view, nullptr);
    ImportWorkbook(view, GroupedWorkbook("rooms.xlsx", {{"卫生间", "镀锌钢管", "DN25", "m", "10"},
                                                         {"卫生间", "灯具", "Φ32", "套", "4"},
                                                         {"二层", "插座", "", "个", "3"}}));
    ASSERT_EQ(view->m_iReconcileSummaryMode, 2);
    // In iFlag, 1 is a linked row, 0 one not matched, and 2 one the user unlinked. The three data
    // rows are expected as iNum 2 to 4, one more than their 序号 in the sheet.
    const char* kRows = "SELECT iNum, iFlag, strGLBuwei, strGLMingcheng, strGLGuige FROM DL_Row ORDER BY iNum";
    ASSERT_EQ(Stored(kRows), (std::vector<std::string>{"2|1|卫生间|镀锌钢管|DN25", "3|1|卫生间|灯具|Φ32", "4|0|||"}));
    // These line numbers are used again after the picks and unlinks below, which works only while
    // those steps keep the rows in place.
    const long pipe = NameLine(view, "镀锌钢管");
    const long lamp = NameLine(view, "灯具");
    const long socket = NameLine(view, "插座");
    const long nameCol = Col(view, "(送审)名称");
    ASSERT_GT(nameCol, 0);

    // The (送审)楼层 pick: 卫生间 corresponds to the submitted 二层 now.
    PickGroup(view, socket, "二层");
    // strBuwei holds the submitted value and strBuweiS the project's own. The pick was made on the
    // socket's row, yet the pipe's row shows it too, because the correspondence belongs to the
    // room and not to one line.
    EXPECT_EQ(Stored("SELECT strBuwei, strBuweiS FROM DL_Buwei"), (std::vector<std::string>{"二层|卫生间"}));
    EXPECT_EQ(Row(view->m_Grid, pipe, {"(送审)楼层"}), (std::vector<std::string>{"二层"}));

    // Outside the data no menu; an unlinked row's own cell greys the item.
    EXPECT_EQ(RightClickCell(view, 0, nameCol, true).text, "");
    const Shown greyed = RightClickCell(view, socket, nameCol, true);
    EXPECT_EQ(greyed.text, "删除本行对应关系");
    EXPECT_FALSE(greyed.enabled);

    // A store that cannot write: one message, the link as stored.
    RefuseWrites(view, true);
    EXPECT_TRUE(RightClickCell(view, pipe, nameCol, true).enabled);
    EXPECT_EQ(m_messages.Texts().size(), 1u);
    // The third row gained 卫生间 from the pick above but keeps flag 0: a group correspondence alone
    // does not link a row.
    EXPECT_EQ(Stored(kRows), (std::vector<std::string>{"2|1|卫生间|镀锌钢管|DN25", "3|1|卫生间|灯具|Φ32", "4|0|卫生间||"}));
    // Own 12 less submitted 10 gives 2.00, and the ratio is taken on the submitted figure: 2 / 10
    // = 20.00%, where 2 / 12 would give 16.67%.
    EXPECT_EQ(Row(view->m_Grid, NameLine(view, "镀锌钢管"), kUnlinkCells),
              (std::vector<std::string>{"10.00", "2.00", "20.00%", "镀锌钢管", "DN25", "m"}));
    // The row object in memory has to keep its flag as well, or the view would disagree with the
    // store after the failed write.
    EXPECT_EQ(view->m_listDuiliangRow.front()->iFlag, 1);
    // A pick it refuses: the correspondence, its cells and the links as they were.
    PickGroup(view, lamp, "卫生间");
    // Two messages in all, since the one from the refused unlink has not been cleared yet.
    EXPECT_EQ(m_messages.Texts().size(), 2u);
    EXPECT_EQ(Stored("SELECT strBuwei, strBuweiS FROM DL_Buwei"), (std::vector<std::string>{"二层|卫生间"}));
    EXPECT_EQ(view->m_mapBuwei, (std::map<std::string, std::string>{{"二层", "卫生间"}}));
    EXPECT_EQ(Row(view->m_Grid, pipe, {"(送审)楼层"}), (std::vector<std::string>{"二层"}));
    EXPECT_EQ(Stored(kRows), (std::vector<std::string>{"2|1|卫生间|镀锌钢管|DN25", "3|1|卫生间|灯具|Φ32", "4|0|卫生间||"}));
    // Writing must be possible again before the unlinks below, and the cleared messages let the
    // final check cover just the steps from here on.
    RefuseWrites(view, false);
    m_messages.Clear();

    // 删除本行对应关系 on any cell of the row: emptied, painted, stored;
    // the group's correspondence stays and still shows.
    const Shown one = RightClickCell(view, pipe, 1, true);
    EXPECT_EQ(one.text, "删除本行对应关系");
    EXPECT_EQ(Row(view->m_Grid, pipe, kUnlinkCells), (std::vector<std::string>{"", "", "", "", "", ""}));
    EXPECT_EQ(Colours(view, pipe, kUnlinkCells), std::vector<long>(6, kUnlinked));
    EXPECT_EQ(Row(view->m_Grid, pipe, {"(送审)楼层"}), (std::vector<std::string>{"二层"}));
    // The cell must also drop its pointer to the submitted row, not merely its text.
    EXPECT_EQ(view->m_Grid.CellGetItemPtr<DUILIANG_ROW>(pipe, nameCol), nullptr);
    // Unlinked by the user: no import or fill links it again by its texts.
    EXPECT_EQ(Stored(kRows), (std::vector<std::string>{"2|2|||", "3|1|卫生间|灯具|Φ32", "4|0|卫生间||"}));

    // Several rows: every linked one is unlinked, the others are skipped.
    const long first = std::min({pipe, lamp, socket}), last = std::max({pipe, lamp, socket});
    EXPECT_EQ(RightClick(view, first, 1, last, nameCol, lamp, 1, true).text, "删除选中行对应关系");
    EXPECT_EQ(Stored(kRows), (std::vector<std::string>{"2|2|||", "3|2|||", "4|0|卫生间||"}));
    EXPECT_EQ(Row(view->m_Grid, lamp, kUnlinkCells), (std::vector<std::string>{"", "", "", "", "", ""}));
    // Unlinking rows leaves the room correspondence alone; the next test removes that through the
    // group column.
    EXPECT_EQ(Stored("SELECT strBuwei, strBuweiS FROM DL_Buwei"), (std::vector<std::string>{"二层|卫生间"}));

    // 37506 lists the three, in their order, and closing changes nothing.
    std::vector<std::vector<std::string>> listed;
    // The handler is registered before the command is sent, because the dialog is modal and has to
    // be read and ended from inside it.
    OnModal<CDuiliangShowNo>([&](CDuiliangShowNo& dialog) {
        for (long row = 0; row < dialog.m_Grid.RowGetCount(); ++row)
            listed.push_back(panestest::TablePanesTest::Row(dialog.m_Grid, row));
        dialog.EndModal(wxID_CANCEL);
    });
    Command(view, 37506);
    // Flags 0 and 2 are both listed, numbered from 1. The socket shows its submitted 二层, not the
    // 卫生间 it was assigned, and quantities keep the workbook's text, 10 and not 10.00.
    EXPECT_EQ(listed, (std::vector<std::vector<std::string>>{
                          {"序号", "(送审)楼层", "(送审)名称", "(送审)规格", "(送审)单位", "(送审)工程量"},
                          {"1", "卫生间", "镀锌钢管", "DN25", "m", "10"},
                          {"2", "卫生间", "灯具", "Φ32", "套", "4"},
                          {"3", "二层", "插座", "", "个", "3"}}));
    EXPECT_EQ(Stored(kRows), (std::vector<std::string>{"2|2|||", "3|2|||", "4|0|卫生间||"}));
    EXPECT_TRUE(m_messages.Texts().empty());
    Close(view);
}

TEST_F(ReconcileUnlinkTest, AFolderReconciliationUnlinksAGroupValueInEveryRowThatShowsIt)
{
    StoreRows({{"镀锌钢管", "12", "1F", "卫生间"}, {"灯具", "5", "1F", "卫生间"}, {"开关", "2", "1F", "厨房"},
               {"插座", "1", "1F", "客厅"}});
    // The submitted rooms are named differently from the project's own, so the two picks below are
    // what ties them together. 客厅 gets no partner and serves as the empty case.
    StoreRows({{"镀锌钢管", "10", "1F", "一层卫"}, {"开关", "3", "1F", "二层厨"}}, submitted);
    CTableView* view = OpenByRoom({"卫生间", "厨房", "客厅"});
    ASSERT_NE(view, nullptr);
    ProjectCommandChoosers choosers;
    // Stands in for the folder dialog and has to be set before the command that asks for a folder.
    choosers.chooseFolder = [this](wxWindow*, const wxString&) { return fs::path(submitted); };
    SetProjectCommandChoosers(choosers);
    Command(view, 37504);
    ASSERT_EQ(view->m_iReconcileMode, 1);
    ASSERT_EQ(view->m_iReconcileSummaryMode, 2);
    const long groupCol = Col(view, "(送审)楼层");
    ASSERT_GT(groupCol, 0);
    PickGroup(view, NameLine(view, "镀锌钢管"), "一层卫");
    PickGroup(view, NameLine(view, "开关"), "二层厨");
    const char* kGroups = "SELECT strBuwei, strBuweiS FROM DL_Buwei ORDER BY strBuwei";
    ASSERT_EQ(Stored(kGroups), (std::vector<std::string>{"一层卫|卫生间", "二层厨|厨房"}));
    // Lines are looked up by name on each call, so the result does not depend on where a row
    // stands. The order is pipe, lamp, switch, socket, and an empty part means no correspondence.
    auto groupTexts = [&] {
        return Row(view->m_Grid, NameLine(view, "镀锌钢管"), {"(送审)楼层"})[0] + "," +
               Row(view->m_Grid, NameLine(view, "灯具"), {"(送审)楼层"})[0] + "," +
               Row(view->m_Grid, NameLine(view, "开关"), {"(送审)楼层"})[0] + "," +
               Row(view->m_Grid, NameLine(view, "插座"), {"(送审)楼层"})[0];
    };
    // The lamp shows 一层卫 without a pick of its own, because it shares 卫生间 with the pipe.
    ASSERT_EQ(groupTexts(), "一层卫,一层卫,二层厨,");

    // The two rows of 一层卫 selected: its record goes, and the values are
    // read before anything is emptied, so the second row's emptied cell does
    // not unlink every empty one.
    const long a = NameLine(view, "灯具"), b = NameLine(view, "镀锌钢管");
    EXPECT_EQ(RightClick(view, std::min(a, b), groupCol, std::max(a, b), groupCol, b, groupCol, true).text,
              "删除选中行楼层对应关系");
    EXPECT_EQ(Stored(kGroups), (std::vector<std::string>{"二层厨|厨房"}));
    EXPECT_EQ(view->m_mapBuwei.count("一层卫"), 0u);
    EXPECT_EQ(groupTexts(), ",,二层厨,");
    EXPECT_EQ(view->m_Grid.CellGetBackColor(a, groupCol), kUnlinked);
    // The socket's cell was empty before the unlink too, so its text proves nothing; the missing
    // colour shows that it was left alone.
    EXPECT_NE(view->m_Grid.CellGetBackColor(NameLine(view, "插座"), groupCol), kUnlinked);
    // Other columns than the submitted ones have no menu here.
    EXPECT_EQ(RightClickCell(view, NameLine(view, "开关"), 1, true).text, "");

    // The 楼层 item on one cell.
    EXPECT_EQ(RightClickCell(view, NameLine(view, "开关"), groupCol, true).text, "删除本行楼层对应关系");
    EXPECT_TRUE(Stored(kGroups).empty());
    EXPECT_EQ(groupTexts(), ",,,");
    EXPECT_TRUE(m_messages.Texts().empty());
    Close(view);
}

TEST_F(ReconcileUnlinkTest, TheUnmatchedListSaysWhyWhenItHasNothingToShow)
{
    StoreRows({Own("镀锌钢管", "DN25", "12")});
    CTableView* view = OpenByRoom({"卫生间"});
    ASSERT_NE(view, nullptr);
    // Messages are cleared first, so the text returned belongs to this command, or is empty when
    // it said nothing. The view is captured by reference, so after the reassignment below the
    // command goes to the new window.
    auto said = [&](int command) {
        m_messages.Clear();
        Command(view, command);
        return m_messages.Texts().empty() ? std::string() : platform::ToUtf8(m_messages.Texts().back());
    };
    EXPECT_EQ(said(37506), "没有导入被审工程量！");
    ImportWorkbook(view, GroupedWorkbook("matched.xlsx", {{"卫生间", "镀锌钢管", "DN25", "m", "10"}}));
    EXPECT_EQ(said(37506), "所有被审工程量已经匹配到目标工程！");
    // After this command the list reports again that nothing was imported, so the matched rows
    // from the workbook no longer count.
    said(37525);
    EXPECT_EQ(said(37506), "没有导入被审工程量！");
    Close(view);
    view = OpenTableOfKind("工程量计算明细表");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(said(37506), "只支持汇总表里面执行此功能！");
    Close(view);
}

TEST(DuiliangShowNoTest, TheGroupColumnFollowsTheModeAndEveryListedCellIsReadOnly)
{
    // The first record has a different text in each of the three group fields, so a column filled
    // from the wrong one shows. The second leaves them empty. The dialog is given pointers, so
    // both records are declared outside the loop and outlive it.
    ReconcileRowRecord first, second;
    first.strBuwei = "一层";
    first.strXitong = "给水";
    first.strFenbu = "1F";
    first.strMingcheng = "灯具";
    first.strGuige = "Φ32";
    first.strDanwei = "套";
    first.strGongchengliang = "4";
    second.strMingcheng = "插座";
    second.strGongchengliang = "0.5";
    struct Case {
        int mode;
        std::vector<std::string> titles;
        std::vector<long> widths;
        std::vector<std::string> firstRow;
    };
    // Mode 1 has no group column; 2, 3 and 4 insert one of width 100 after 序号, filled from
    // strBuwei, strXitong and strFenbu in turn.
    const Case cases[] = {
        {1, {"序号", "(送审)名称", "(送审)规格", "(送审)单位", "(送审)工程量"}, {22, 200, 150, 80, 80},
         {"1", "灯具", "Φ32", "套", "4"}},
        {2, {"序号", "(送审)楼层", "(送审)名称", "(送审)规格", "(送审)单位", "(送审)工程量"}, {22, 100, 200, 150, 80, 80},
         {"1", "一层", "灯具", "Φ32", "套", "4"}},
        {3, {"序号", "(送审)系统", "(送审)名称", "(送审)规格", "(送审)单位", "(送审)工程量"}, {22, 100, 200, 150, 80, 80},
         {"1", "给水", "灯具", "Φ32", "套", "4"}},
        {4, {"序号", "(送审)分部", "(送审)名称", "(送审)规格", "(送审)单位", "(送审)工程量"}, {22, 100, 200, 150, 80, 80},
         {"1", "1F", "灯具", "Φ32", "套", "4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CDuiliangShowNo dialog(nullptr, {&first, &second}, c.mode);
        CVuRaVO& grid = dialog.m_Grid;
        // One title row plus the two records.
        ASSERT_EQ(grid.RowGetCount(), 3);
        std::vector<std::string> titles, row;
        std::vector<long> widths;
        for (long col = 0; col < grid.ColumnGetCount(); ++col) {
            titles.push_back(platform::ToUtf8(grid.CellGetValue(0, col)));
            widths.push_back(grid.ColumnGetWidth(col));
            row.push_back(platform::ToUtf8(grid.CellGetValue(1, col)));
            // Column 0, the running number, is left out of the read-only check.
            for (long line = 1; line < grid.RowGetCount(); ++line)
                EXPECT_TRUE(col == 0 || grid.GetWindow()->IsReadOnly(line, col)) << line << "," << col;
        }
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(widths, c.widths);
        EXPECT_EQ(row, c.firstRow);
        EXPECT_EQ(platform::ToUtf8(grid.CellGetValue(2, 0)), "2");
        dialog.Destroy();
    }
}

}  // namespace
