// A double click and F2 open a cell for typing the same way in the table
// windows' grids and in the drawing window's data table, through the real
// pointer and keys; what is typed is stored as any edit of the cell is, and
// cells that take no text stay closed.
#include "drawing/RowsWindowFixture.h"
#include "drawing/ChildFrame.h"
#include "platform/Sqlite.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "tables/TableFrame.h"
#include "tables/TablePanes.h"
#include "tables/TableView.h"
#include "tables/fill/SummaryEntries.h"
#include "tables/fill/TableKinds.h"

#include <wx/grid.h>
#include <wx/uiaction.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace managertest {
namespace {

// The windows whose grids are opened.
enum class Grid { Summary, BillSummary, DetailPane, Statistics, DataTable };
enum class Gesture { DoubleClick, F2 };

class EditorOpeningTest : public RowsWindowTest {
protected:
    // The drawing window of the fixture with every column of the data table
    // shown; 墙面 on floor 1F, 地面 on 2F with a bill code.
    void OpenWindows()
    {
        ASSERT_NO_FATAL_FAILURE(Open([](Project& project) {
            project.pTable->listRow[0]->strFenbu = "1F";
            project.pTable->listRow[1]->strFenbu = "2F";
            project.pTable->listRow[1]->strQingdanCode = "011102001";
        }));
        ShowEveryColumn();
        table->SetupColumns();
        App().AppSettings.m_setHuizong = SetHuizong{};
    }

    // The project's table window of a kind, opened from the tree once.
    CTableView* TableView(const char* kind)
    {
        for (wxMDIChildFrame* child : m_mainFrame->ChildFrames())
            if (auto* tableFrame = dynamic_cast<CTableFrame*>(child))
                if (auto* view = dynamic_cast<CTableView*>(tableFrame->GetView()); view && view->TableKind() == kind)
                    return view;
        DoubleClick(Find({"A", kind}));
        testsupport::RunEventLoopFor(100ms);
        for (wxMDIChildFrame* child : m_mainFrame->ChildFrames())
            if (auto* tableFrame = dynamic_cast<CTableFrame*>(child))
                if (auto* view = dynamic_cast<CTableView*>(tableFrame->GetView()); view && view->TableKind() == kind) {
                    if (std::string(kind) == kSummaryTable) {
                        // The confirmed quantity waits for the location in the key.
                        view->m_iNameWithLocation = 1;
                        view->RefreshTableGrid();
                    }
                    return view;
                }
        return nullptr;
    }

    // The line of a table window's grid whose 项目名称 is `name`, -1 when none.
    static long LineNamed(const CVuRaVO& grid, const char* name)
    {
        const long column = platform::FindVuRaVOColumn(grid, wxString::FromUTF8("项目名称"), 1);
        for (long line = 1; column >= 0 && line < grid.RowGetCount(); ++line)
            if (platform::ToUtf8(grid.CellGetValue(line, column)) == name)
                return line;
        return -1;
    }

    // The window brought to the front with its grid on screen and the cell
    // in view; the cell's middle on the screen.
    static wxPoint ShowCell(wxMDIChildFrame& owner, CVuRaVO& grid, long line, long column)
    {
        owner.Activate();
        wxGrid* window = grid.GetWindow();
        EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return window->IsShownOnScreen(); }, 3s));
        window->MakeCellVisible(static_cast<int>(line), static_cast<int>(column));
        testsupport::RunEventLoopFor(100ms);
        long l = 0, t = 0, r = 0, b = 0;
        EXPECT_EQ(grid.CellGetRect(line, column, &l, &t, &r, &b), 1);
        return window->ClientToScreen(wxPoint((l + r) / 2, (t + b) / 2));
    }

    // The stored text of a row's column, read on a connection of its own.
    std::string Stored(const char* column, int id) const
    {
        auto db = platform::Database::Open(std::filesystem::path(a) / std::filesystem::path(u8"装修工程.vt"),
                                           platform::OpenMode::ReadOnly);
        auto query = db.Prepare(std::string("SELECT ") + column + " FROM Row WHERE iCount=?");
        query.BindAll(id);
        return query.Step() ? query.GetText(0) : "(none)";
    }
    // The confirmed quantity stored under the key of a row's summary row.
    std::string Confirmed(int id) const
    {
        auto db = platform::Database::Open(std::filesystem::path(a) / std::filesystem::path(u8"装修工程.vt"),
                                           platform::OpenMode::ReadOnly);
        return ManageFile().Access_Get_Querenliang(db, QuerenliangKeyOf(1, *Row(id), PaixuKind::Quantity));
    }
};

TEST_F(EditorOpeningTest, ADoubleClickAndF2OpenTheCellsThatTakeATextInEveryWindow)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindows());
    struct Case {
        const char* name;
        Grid grid;
        bool editState;
        int row;             // the row behind the line, read back afterwards
        const char* column;  // the title of the cell's column
        Gesture gesture;
        const char* typed;   // null: the cell stays closed
        const char* field;   // the row's stored column; "确认量": its key's confirmed quantity
        const char* stored = nullptr;  // what the field holds then, when not the typed text
    };
    const Case cases[] = {
        {"summary: the confirmed quantity, double click", Grid::Summary, false, 11, "确认量", Gesture::DoubleClick,
         "7.5", "确认量"},
        {"summary in edit state: a name, F2", Grid::Summary, true, 12, "项目名称", Gesture::F2, "c1", "strMingcheng"},
        {"summary in edit state: a unit, double click", Grid::Summary, true, 10, "单位", Gesture::DoubleClick, "m",
         "strDanwei"},
        {"summary: a name outside edit state", Grid::Summary, false, 10, "项目名称", Gesture::DoubleClick, nullptr, ""},
        {"summary: the quantity", Grid::Summary, true, 10, "工程量", Gesture::F2, nullptr, ""},
        {"bill summary in edit state: a unit, double click", Grid::BillSummary, true, 11, "计量单位",
         Gesture::DoubleClick, "m2", "strDanwei"},
        {"bill summary: a unit outside edit state", Grid::BillSummary, false, 11, "计量单位", Gesture::F2, nullptr,
         ""},
        {"detail pane: a use, double click", Grid::DetailPane, false, 10, "用途", Gesture::DoubleClick, "u1",
         "strBeizhu", "u1\n"},
        {"statistics: a floor without quantity, double click", Grid::Statistics, false, 10, "2F",
         Gesture::DoubleClick, nullptr, ""},
        {"statistics: a floor without quantity, F2", Grid::Statistics, false, 10, "2F", Gesture::F2, nullptr, ""},
        {"data table in edit state: a name, double click", Grid::DataTable, true, 10, "项目名称",
         Gesture::DoubleClick, "w1", "strMingcheng"},
        {"data table in edit state: a floor, F2", Grid::DataTable, true, 11, "楼层", Gesture::F2, "3f", "strFenbu"},
        {"data table in edit state: a subtotal", Grid::DataTable, true, 11, "小计", Gesture::DoubleClick, nullptr,
         ""},
        {"data table outside edit state: a name, double click", Grid::DataTable, false, 11, "项目名称",
         Gesture::DoubleClick, nullptr, ""},
        {"data table outside edit state: a name, F2", Grid::DataTable, false, 11, "项目名称", Gesture::F2, nullptr,
         ""},
    };
    wxUIActionSimulator sim;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The grid, the cell and the window of the case, in the edit state asked.
        wxMDIChildFrame* owner = frame;
        CVuRaVO* grid = &table->Grid();
        long line = -1;
        std::string item = Row(c.row)->strMingcheng;
        if (c.grid == Grid::DataTable) {
            if (table->IsEditable() != c.editState)
                TableCommand(37471);
            line = table->LineOfRow(Row(c.row));
        } else {
            const char* kind = c.grid == Grid::BillSummary  ? kBillSummaryTable
                               : c.grid == Grid::Statistics ? kStatisticsTable
                                                            : kSummaryTable;
            CTableView* view = TableView(kind);
            ASSERT_NE(view, nullptr);
            owner = dynamic_cast<wxMDIChildFrame*>(view->GetFrame());
            ASSERT_NE(owner, nullptr);
            if ((view->m_iEditable == 1) != c.editState) {
                wxCommandEvent toggle(wxEVT_MENU, 37473);
                owner->GetEventHandler()->ProcessEvent(toggle);
            }
            grid = &view->m_Grid;
            line = LineNamed(*grid, item.c_str());
            if (c.grid == Grid::DetailPane) {
                // The summary row's rows listed below it by a click on it.
                const wxPoint at = ShowCell(*owner, *grid, line, 0);
                sim.MouseMove(at);
                testsupport::RunEventLoopFor(30ms);
                sim.MouseClick();
                CTableRow* pane = dynamic_cast<CTableFrame*>(owner)->GetRowPane();
                ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return pane->m_Grid.RowGetCount() > 1; }, 3s));
                grid = &pane->m_Grid;
                line = 1;
            }
        }
        ASSERT_GE(line, 1);
        const long column = platform::FindVuRaVOColumn(*grid, wxString::FromUTF8(c.column), 1);
        ASSERT_GE(column, 1);
        wxGrid* window = grid->GetWindow();
        // The cursor on the next cell, so that the click before F2 is the
        // cell's first; the drawing in its measuring state.
        window->SetGridCursor(static_cast<int>(line), static_cast<int>(column > 1 ? column - 1 : column + 1));
        const wxPoint at = ShowCell(*owner, *grid, line, column);
        Command(frame, 32924);
        ASSERT_NE(cad->MouseMode(), 8);

        sim.MouseMove(at);
        testsupport::RunEventLoopFor(30ms);
        if (c.gesture == Gesture::DoubleClick) {
            sim.MouseDblClick();
        } else {
            sim.MouseClick();
            testsupport::RunEventLoopFor(150ms);
            ASSERT_FALSE(window->IsCellEditControlShown()) << "a click alone opens nothing";
            sim.Char(WXK_F2);
        }
        if (!c.typed) {
            testsupport::RunEventLoopFor(300ms);
            EXPECT_FALSE(window->IsCellEditControlShown());
            // Where no cell opens, F2 is the drawing's 底图选择状态.
            if (c.grid == Grid::DataTable && c.gesture == Gesture::F2) {
                EXPECT_EQ(cad->MouseMode(), 8);
            }
            continue;
        }
        if (!testsupport::RunEventLoopUntil([&] { return window->IsCellEditControlShown(); }, 3s)) {
            ADD_FAILURE() << "the cell did not open";
            continue;
        }
        EXPECT_EQ(window->GetGridCursorRow(), line);
        EXPECT_EQ(window->GetGridCursorCol(), column);
        EXPECT_NE(cad->MouseMode(), 8);
        testsupport::RunEventLoopFor(50ms);
        sim.Char('a', wxMOD_CONTROL);
        sim.Text(c.typed);
        sim.Char(WXK_RETURN);
        const auto stored = [&] {
            return std::string(c.field) == "确认量" ? Confirmed(c.row) : Stored(c.field, c.row);
        };
        const std::string expected = c.stored ? c.stored : c.typed;
        EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return stored() == expected; }, 3s)) << stored();
        EXPECT_FALSE(window->IsCellEditControlShown());
    }
    EXPECT_TRUE(m_messages.Texts().empty());
}

}  // namespace
}  // namespace managertest
