// A table window's change of a project's rows beside a drawing window open
// on the same rows: what the drawing window shows and takes back after it,
// and what a change the store refuses leaves.
#include "TablePanesFixture.h"
#include "app/manager/WindowOpeners.h"
#include "drawing/ChildFrame.h"
#include "drawing/Chexiao.h"
#include "drawing/VeltranoView.h"
#include "drawing/panes/DialogXiugaiGouxuan.h"
#include "drawing/panes/OutputWnd.h"
#include "Ordaline/ColumnSetters.h"
#include "support/DataTableInput.h"
#include "support/WxTestUtil.h"

#include <wx/combobox.h>
#include <wx/textctrl.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace panestest;

class TableChangeTest : public TablePanesTest {
public:
    // For the changes' table below.
    using TablePanesTest::Edit;
    using TablePanesTest::RightClickOver;
    using TablePanesTest::Select;
    using TablePanesTest::Send;

protected:
    // The summary and a drawing window on 一层, both of project A.
    void OpenBoth()
    {
        summary = OpenSummary();
        ASSERT_NE(summary, nullptr);
        drawing = dynamic_cast<CChildFrame*>(
            OpenDrawingWindow(m_mainFrame, FindProject("A")->FindDrawing("一层"), nullptr));
        ASSERT_NE(drawing, nullptr);
        testsupport::RunEventLoopFor(50ms);
    }
    COutputWnd& DataTable() { return *drawing->m_wndOutput; }
    std::size_t UndoSteps() { return dynamic_cast<CVeltranoView*>(drawing->GetView())->m_pChexiao->UndoList(0).size(); }
    void DrawingCommand(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        drawing->GetEventHandler()->ProcessEvent(event);
    }
    // The data table's cell under `title` of the row's line, typed over.
    void TypeInDataTable(const RowData* row, const char* title, const char* text)
    {
        COutputWnd& table = DataTable();
        const long line = table.LineOfRow(row);
        const long column = table.FindColumnByHeader(wxString::FromUTF8(title));
        ASSERT_GT(line, 0);
        ASSERT_GT(column, 0) << title;
        testsupport::EndCellEdit(table, line, column, text);
    }
    // The data table's cell under `title` of the row's line; "(no line)"
    // when the table lists no such row.
    std::string DataTableCell(const RowData* row, const char* title)
    {
        COutputWnd& table = DataTable();
        const long line = table.LineOfRow(row);
        const long column = table.FindColumnByHeader(wxString::FromUTF8(title));
        return line > 0 && column > 0 ? platform::ToUtf8(table.Grid().CellGetValue(line, column))
                                      : std::string("(no line)");
    }
    void ActivateSummary()
    {
        FrameOf(summary)->Activate();
        testsupport::RunEventLoopFor(100ms);
    }
    // 添加数据行 below the data table's last line: the row it made.
    RowData* AddDataRow()
    {
        TableClass& table = *FindProject("A")->pTable;
        const std::size_t before = table.listRow.size();
        DataTable().RowsToAddBox().SetValue("1");
        DataTable().Grid().GridSelectRow(DataTable().Grid().RowGetCount() - 1);
        wxCommandEvent event(wxEVT_MENU, cmd::ID_TABLE_ADD_ROWS);
        DataTable().GetEventHandler()->ProcessEvent(event);
        if (table.listRow.size() != before + 1)
            return nullptr;
        for (const auto& row : table.listRow)
            if (row->iCount == table.iRowCount)
                return row.get();
        return nullptr;
    }

    CTableView* summary = nullptr;
    CChildFrame* drawing = nullptr;
};

// The user makes a row in the drawing window and names it there, then
// changes the same row in the summary, then takes back the naming in the
// drawing window. A step that would put back a field the summary changed
// since is refused as stale (one message, the history emptied) and the
// summary's text stays; a step over another field goes back and leaves the
// summary's change in place, also once the row is taken back and made
// again.
struct EditThenUndo {
    const char* name;
    const char* column;  // the summary column edited
    const char* text;
    bool stale;
};

class TableEditThenDrawingUndoTest : public TableChangeTest, public testing::WithParamInterface<EditThenUndo> {};

TEST_P(TableEditThenDrawingUndoTest, KeepsTheTablesEditOrRefusesTheStep)
{
    const EditThenUndo& edit = GetParam();
    StoreRows({{"开关", "2", "1F", "客厅"}});
    OpenBoth();
    RowData* row = AddDataRow();
    ASSERT_NE(row, nullptr);
    TypeInDataTable(row, "项目名称", "灯");
    ASSERT_EQ(UndoSteps(), 2u);
    ASSERT_EQ(Stored("strMingcheng"), (std::vector<std::string>{"开关", "灯"}));
    ActivateSummary();
    const long line = SummaryLine(summary, "灯");
    ASSERT_GT(line, 0);

    Edit(summary, line, edit.column, edit.text);
    ASSERT_TRUE(m_messages.Texts().empty());
    const bool renamed = std::string(edit.column) == "项目名称";
    const std::string name = renamed ? edit.text : "灯";
    const std::string unit = renamed ? "" : edit.text;
    EXPECT_EQ(DataTableCell(row, "项目名称"), name);

    DrawingCommand(37436);  // 撤销
    if (edit.stale) {
        ASSERT_EQ(m_messages.Texts().size(), 1u);
        EXPECT_EQ(platform::ToUtf8(m_messages.Texts()[0]),
                  "这一步涉及的图元或数据行已经改变，不能再撤销或重复；撤销记录已清空。");
        EXPECT_EQ(UndoSteps(), 0u);
        EXPECT_EQ(Stored("strMingcheng"), (std::vector<std::string>{"开关", name}));
        EXPECT_EQ(row->strMingcheng, name);
        EXPECT_EQ(DataTableCell(row, "项目名称"), name);
        ActivateSummary();
        EXPECT_GT(SummaryLine(summary, name.c_str()), 0);
        return;
    }
    EXPECT_TRUE(m_messages.Texts().empty());
    EXPECT_EQ(Stored("strMingcheng"), (std::vector<std::string>{"开关", ""}));
    EXPECT_EQ(Stored("strDanwei"), (std::vector<std::string>{"", unit}));
    EXPECT_EQ(DataTableCell(row, "项目名称"), "");
    // The row taken back and made again comes with the summary's change.
    DrawingCommand(37436);
    EXPECT_EQ(Stored("strMingcheng"), (std::vector<std::string>{"开关"}));
    EXPECT_EQ(DataTableCell(row, "项目名称"), "(no line)");
    DrawingCommand(37437);  // 重复
    DrawingCommand(37437);
    EXPECT_TRUE(m_messages.Texts().empty());
    EXPECT_EQ(Stored("strMingcheng"), (std::vector<std::string>{"开关", "灯"}));
    EXPECT_EQ(Stored("strDanwei"), (std::vector<std::string>{"", unit}));
    EXPECT_EQ(DataTableCell(row, "项目名称"), "灯");
    ActivateSummary();
    const long again = SummaryLine(summary, "灯");
    ASSERT_GT(again, 0);
    EXPECT_EQ(Cell(summary, again, "单位"), unit);
}

const EditThenUndo kEditsThenUndo[] = {
    {"TheSameField", "项目名称", "灯具", true},
    {"AnotherField", "单位", "套", false},
};

INSTANTIATE_TEST_SUITE_P(Edits, TableEditThenDrawingUndoTest, testing::ValuesIn(kEditsThenUndo),
                         [](const testing::TestParamInfo<EditThenUndo>& info) { return info.param.name; });

// 修改勾选行 in the drawing window with 项目名称 and 计算规则 ticked, then the
// same row renamed in the summary, then 撤销 in the drawing window: the
// step would put its old name back over the summary's, so it is refused as
// stale (one message, the history emptied), and the summary's name stays.
TEST_F(TableChangeTest, UndoOfANameAndRuleChangeKeepsTheSummarysRename)
{
    using Dlg = CDialogXiugaiGouxuan;
    StoreRows({{"开关", "2", "1F", "客厅"}});
    OpenBoth();
    RowData* row = AddDataRow();
    ASSERT_NE(row, nullptr);
    TypeInDataTable(row, "项目名称", "灯");
    DataTable().Grid().CellSetChecked(DataTable().LineOfRow(row), 1, 1);
    bool answered = false;
    wxTheApp->CallAfter([&] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<Dlg*>(w); d && d->IsModal()) {
                EXPECT_TRUE(testsupport::ClickCheckBox(*d, Dlg::IDC_MINGCHENG));
                testsupport::FindControl<wxTextCtrl>(d, Dlg::IDC_MINGCHENG_TEXT)->ChangeValue(wxString::FromUTF8("筒灯"));
                EXPECT_TRUE(testsupport::ClickCheckBox(*d, Dlg::IDC_GUIZE));
                testsupport::FindControl<wxTextCtrl>(d, Dlg::IDC_GUIZE_TEXT)->ChangeValue(wxString::FromUTF8("个数"));
                answered = testsupport::PressButton(*d, Dlg::IDC_MODIFY);
            }
    });
    wxCommandEvent modify(wxEVT_MENU, cmd::ID_TABLE_MODIFY_TICKED);
    DataTable().GetEventHandler()->ProcessEvent(modify);
    ASSERT_TRUE(answered);
    ASSERT_EQ(row->strMingcheng, "筒灯");
    ASSERT_EQ(row->strXGongshi, "个数");
    ASSERT_EQ(UndoSteps(), 3u);
    m_messages.Clear();   // a typed formula the new rule has no parameters for

    ActivateSummary();
    const long line = SummaryLine(summary, "筒灯");
    ASSERT_GT(line, 0);
    Edit(summary, line, "项目名称", "吸顶灯");
    ASSERT_TRUE(m_messages.Texts().empty());
    ASSERT_EQ(row->strMingcheng, "吸顶灯");

    DrawingCommand(37436);  // 撤销
    ASSERT_EQ(m_messages.Texts().size(), 1u);
    EXPECT_EQ(platform::ToUtf8(m_messages.Texts()[0]),
              "这一步涉及的图元或数据行已经改变，不能再撤销或重复；撤销记录已清空。");
    EXPECT_EQ(UndoSteps(), 0u);
    EXPECT_EQ(row->strMingcheng, "吸顶灯");
    EXPECT_EQ(row->strXGongshi, "个数");
    EXPECT_EQ(Stored("strMingcheng"), (std::vector<std::string>{"开关", "吸顶灯"}));
    EXPECT_EQ(DataTableCell(row, "项目名称"), "吸顶灯");
}

// Every kind of change of rows the table window makes, with the store
// refusing writes: one message, and the rows in memory, in the store and in
// the drawing window's data table as before, no window asked to refill.
// Then the same change made: all of them show it.
struct RowChangeByTable {
    const char* name;
    std::function<void(CTableView*)> make;
    const char* column;     // the stored column it changes
    const char* dataTable;  // the data table's column that shows it, or null
};

class RefusedTableChangeTest : public TableChangeTest, public testing::WithParamInterface<RowChangeByTable> {
protected:
    // Every settable column of project A's rows in memory and as stored,
    // and the data table's lines.
    std::string Everything()
    {
        std::ostringstream out;
        for (const auto& row : FindProject("A")->pTable->listRow) {
            out << "row " << row->iCount;
            for (const auto& column : kSettableRowColumns)
                if (column.text)
                    out << ' ' << column.name << '=' << (*row).*(column.text);
                else if (column.integer)
                    out << ' ' << column.name << '=' << (*row).*(column.integer);
            out << '\n';
        }
        for (const auto& column : kSettableRowColumns) {
            out << "stored " << column.name;
            for (const std::string& value : Stored(std::string(column.name).c_str()))
                out << " [" << value << ']';
            out << '\n';
        }
        CVuRaVO& grid = DataTable().Grid();
        for (long line = 0; line < grid.RowGetCount(); ++line)
            out << "line " << line << ' ' << testing::PrintToString(Row(grid, line)) << '\n';
        return out.str();
    }
    // The data table's cells under `title`; none for no title.
    std::vector<std::string> DataTableColumn(const char* title)
    {
        if (!title)
            return {};
        const long column = DataTable().FindColumnByHeader(wxString::FromUTF8(title));
        EXPECT_GT(column, 0) << title;
        return column > 0 ? Column(DataTable().Grid(), column) : std::vector<std::string>();
    }
    // One column of project A's rows in memory by row id, as Stored gives
    // it (a use text with the line feed its record keeps).
    std::vector<std::string> Held(const char* column)
    {
        const auto* settable = FindSettableColumn(kSettableRowColumns, column);
        std::map<int, std::string> held;
        for (const auto& row : FindProject("A")->pTable->listRow)
            held[row->iCount] = !settable              ? std::string("(not settable)")
                                : settable->text       ? (*row).*(settable->text)
                                                       : std::to_string((*row).*(settable->integer));
        std::vector<std::string> values;
        for (auto& [id, value] : held)
            values.push_back(std::string(column) == "strBeizhu" && !value.empty() ? value + "\n" : value);
        return values;
    }
};

// The detail pane listing the rows of the summary's first line.
CTableRow& ListedDetailRows(CTableView* view)
{
    TableChangeTest::Send(view->m_Grid, EVT_VURAVO_LCLICK_UP, 1, 1);
    return *dynamic_cast<CTableFrame*>(view->GetFrame())->GetRowPane();
}

TEST_P(RefusedTableChangeTest, LeavesEverythingAsItWasWithOneMessage)
{
    const RowChangeByTable& change = GetParam();
    StoreRows({{"灯具", "1", "1F", "客厅"}, {"灯具", "2", "1F", "卧室"}});
    OpenBoth();
    const std::string before = Everything();
    const std::vector<std::string> storedBefore = Stored(change.column);
    const std::vector<std::string> shownBefore = DataTableColumn(change.dataTable);
    const int requests = App().m_iTableRefreshRequests;

    // The user turns to the table window.
    ActivateSummary();
    platform::Database& db = FindProject("A")->Db();
    db.Execute("PRAGMA query_only=ON");
    change.make(summary);
    db.Execute("PRAGMA query_only=OFF");
    EXPECT_EQ(m_messages.Texts().size(), 1u);
    EXPECT_EQ(Everything(), before);
    EXPECT_EQ(App().m_iTableRefreshRequests, requests);

    change.make(summary);
    EXPECT_EQ(m_messages.Texts().size(), 1u);
    EXPECT_NE(Stored(change.column), storedBefore);
    EXPECT_GT(App().m_iTableRefreshRequests, requests);
    if (change.dataTable) {
        EXPECT_NE(DataTableColumn(change.dataTable), shownBefore);
    }
    // What memory holds is what the store holds.
    EXPECT_EQ(Held(change.column), Stored(change.column));
}

const RowChangeByTable kRowChangesByTable[] = {
    // A double click on the summary line's number marks its rows.
    {"SummaryMark", [](CTableView* view) { TableChangeTest::Send(view->m_Grid, EVT_VURAVO_DBLCLICK, 1, 0); },
     "strFlag", "标记"},
    // A double click on a detail row's number marks it.
    {"DetailMark",
     [](CTableView* view) { TableChangeTest::Send(ListedDetailRows(view).m_Grid, EVT_VURAVO_DBLCLICK, 1, 0); },
     "strFlag", "标记"},
    // 红色 from the detail pane's menu.
    {"DetailColour",
     [](CTableView* view) {
         CVuRaVO& rows = ListedDetailRows(view).m_Grid;
         TableChangeTest::Select(rows, 1, 3, 1, 3);
         TableChangeTest::RightClickOver(rows, 1, 3, ItemNamed("红色"));
     },
     "iRowColor", nullptr},
    // A use text typed into the detail pane.
    {"UseText",
     [](CTableView* view) {
         CTableRow& pane = ListedDetailRows(view);
         const long purpose = pane.ColumnOf("用途");
         pane.m_Grid.CellSetText(1, purpose, "门口");
         TableChangeTest::Send(pane.m_Grid, EVT_VURAVO_CELL_END_EDIT, 1, purpose);
     },
     "strBeizhu", "用途"},
    // The item name typed over in the summary.
    {"SummaryName", [](CTableView* view) { TableChangeTest::Edit(view, 1, "项目名称", "灯"); }, "strMingcheng",
     "项目名称"},
};

INSTANTIATE_TEST_SUITE_P(Changes, RefusedTableChangeTest, testing::ValuesIn(kRowChangesByTable),
                         [](const testing::TestParamInfo<RowChangeByTable>& info) { return info.param.name; });

}  // namespace
