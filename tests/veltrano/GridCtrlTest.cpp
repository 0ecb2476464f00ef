#include "VeltranoMfc/GridCtrl.h"

#include "support/WxTestUtil.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/panel.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <vector>

using namespace std::chrono_literals;
using testsupport::RunEventLoopFor;
using testsupport::RunEventLoopUntil;

namespace {

constexpr int kGridId = 1032;

// Column 0 of every row, top to bottom.
std::vector<wxString> FirstColumn(const CGridCtrl& grid)
{
    std::vector<wxString> texts;
    for (int row = 0; row < grid.GetRowCount(); ++row)
        texts.push_back(grid.GetItemText(row, 0));
    return texts;
}

// The list layout the dialogs use: a header row, a tick column, a number
// column and a text column.
void BuildList(CGridCtrl& grid, const std::vector<wxString>& names)
{
    grid.SetColumnCount(3);
    grid.SetRowCount(1);
    grid.SetFixedRowCount(1);
    grid.SetItemText(0, 1, L"序号");
    grid.SetItemText(0, 2, L"工程路径");
    for (const wxString& name : names) {
        const int row = grid.InsertRow("", -1);
        grid.SetCellType<CGridCellCheck>(row, 0);
        grid.SetItemText(row, 1, wxString::Format("%d", row));
        grid.SetItemText(row, 2, name);
    }
}

TEST(GridCtrlDataTest, NeverCreatedGridKeepsRowsAndTexts)
{
    CGridCtrl grid;
    grid.SetColumnCount(3);
    grid.SetRowCount(1);
    grid.SetFixedRowCount(1);
    grid.SetItemText(0, 0, L"头");
    EXPECT_EQ(grid.InsertRow("a"), 1);
    EXPECT_EQ(grid.InsertRow("c", -1), 2);
    EXPECT_EQ(grid.InsertRow("b", 2), 2);
    EXPECT_EQ(grid.InsertRow("d", grid.GetRowCount()), 4);  // before "one past the end" appends
    EXPECT_EQ(FirstColumn(grid), (std::vector<wxString>{L"头", "a", "b", "c", "d"}));
    EXPECT_EQ(grid.GetColumnCount(), 3);

    // Row data, own values and flags travel with their row.
    const std::intptr_t big = static_cast<std::intptr_t>(std::numeric_limits<std::int64_t>::max() / 3);
    grid.SetRowData(3, big);
    grid.SetItemOwnVal(3, 0, 42);
    grid.SetItemOwnFlag(3, 0, 1);
    grid.InsertRow("x", 1);
    EXPECT_EQ(grid.GetItemText(4, 0), "c");
    EXPECT_EQ(grid.GetRowData(4), big);
    EXPECT_EQ(grid.GetItemOwnVal(4, 0), 42);
    EXPECT_EQ(grid.GetItemOwnFlag(4, 0), 1);

    EXPECT_TRUE(grid.DeleteRow(1));
    EXPECT_TRUE(grid.DeleteRow(2));
    EXPECT_EQ(FirstColumn(grid), (std::vector<wxString>{L"头", "a", "c", "d"}));
    EXPECT_EQ(grid.GetRowData(2), big);
    EXPECT_EQ(grid.GetFixedRowCount(), 1);

    EXPECT_EQ(grid.GetSelectRow(), -1);
    EXPECT_EQ(grid.GetWindow(), nullptr);

    grid.DeleteAllItems();
    EXPECT_EQ(grid.GetRowCount(), 0);
    EXPECT_EQ(grid.GetColumnCount(), 0);
    EXPECT_EQ(grid.GetFixedRowCount(), 0);
    // Inserting into an empty grid still gives the text a column.
    EXPECT_EQ(grid.InsertRow("only"), 0);
    EXPECT_EQ(grid.GetItemText(0, 0), "only");
}

TEST(GridCtrlDataTest, CountsAndFixedCountsStayConsistent)
{
    CGridCtrl grid;
    grid.SetColumnCount(2);
    EXPECT_TRUE(grid.SetFixedRowCount(2));  // grows the grid to hold them
    EXPECT_EQ(grid.GetRowCount(), 2);
    grid.SetItemText(1, 1, "kept");
    grid.SetRowCount(5);
    EXPECT_EQ(grid.GetItemText(1, 1), "kept");
    EXPECT_TRUE(grid.DeleteRow(0));  // a fixed row goes: one fixed row is left
    EXPECT_EQ(grid.GetFixedRowCount(), 1);
    grid.SetRowCount(0);
    EXPECT_EQ(grid.GetFixedRowCount(), 0);

    grid.SetRowCount(1);
    EXPECT_TRUE(grid.SetFixedColumnCount(3));
    EXPECT_EQ(grid.GetColumnCount(), 3);
    grid.SetColumnCount(1);
    EXPECT_EQ(grid.GetFixedColumnCount(), 1);
}

TEST(GridCtrlDataTest, CellTypesKeepTextAndAreToldApartByCast)
{
    CGridCtrl grid;
    BuildList(grid, {L"甲", L"乙"});
    grid.SetItemText(1, 2, L"文本");
    grid.SetItemOwnVal(1, 2, 7);
    ASSERT_TRUE(grid.SetCellType<CGridCellCombo>(1, 2));
    EXPECT_EQ(grid.GetItemText(1, 2), L"文本");
    EXPECT_EQ(grid.GetItemOwnVal(1, 2), 7);

    auto* check = dynamic_cast<CGridCellCheck*>(grid.GetCell(1, 0));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->GetCheck(), 0);
    EXPECT_EQ(check->SetCheck(5), 0);
    EXPECT_EQ(check->GetCheck(), 1);
    EXPECT_EQ(dynamic_cast<CGridCellCheck*>(grid.GetCell(1, 1)), nullptr);
    EXPECT_NE(grid.GetCell(1, 1), nullptr);

    auto* combo = dynamic_cast<CGridCellCombo*>(grid.GetCell(1, 2));
    ASSERT_NE(combo, nullptr);
    combo->SetOptions(std::vector<wxString>{L"房号", L"楼层", L"项目位置"});
    EXPECT_EQ(combo->GetOptions().size(), 3u);
    EXPECT_EQ(combo->GetOptions()[2], L"项目位置");

    // Making it plain again drops the tick but keeps the text.
    grid.SetItemText(1, 0, "t");
    ASSERT_TRUE(grid.SetCellType<CGridCellBase>(1, 0));
    EXPECT_EQ(dynamic_cast<CGridCellCheck*>(grid.GetCell(1, 0)), nullptr);
    EXPECT_EQ(grid.GetItemText(1, 0), "t");
}

TEST(GridCtrlDataTest, OutOfRangeCallsAreHarmless)
{
    CGridCtrl grid;
    BuildList(grid, {L"甲"});
    const struct { int row, col; } bad[] = {{-1, 0}, {2, 0}, {0, -1}, {0, 3}, {99, 99}};
    for (const auto& cell : bad) {
        SCOPED_TRACE(testing::Message() << cell.row << "," << cell.col);
        EXPECT_FALSE(grid.SetItemText(cell.row, cell.col, "x"));
        EXPECT_EQ(grid.GetItemText(cell.row, cell.col), "");
        EXPECT_EQ(grid.GetCell(cell.row, cell.col), nullptr);
        EXPECT_FALSE(grid.SetCellType<CGridCellCheck>(cell.row, cell.col));
        EXPECT_FALSE(grid.SetItemOwnVal(cell.row, cell.col, 1));
        EXPECT_EQ(grid.GetItemOwnVal(cell.row, cell.col), 0);
        EXPECT_FALSE(grid.SetItemOwnFlag(cell.row, cell.col, 1));
        EXPECT_EQ(grid.GetItemOwnFlag(cell.row, cell.col), 0);
    }
    for (int row : {-1, 2, 1000}) {
        EXPECT_FALSE(grid.DeleteRow(row));
        EXPECT_FALSE(grid.SetRowData(row, 1));
        EXPECT_EQ(grid.GetRowData(row), 0);
        EXPECT_FALSE(grid.SetRowHeight(row, 20));
    }
    EXPECT_EQ(grid.InsertRow("x", 3), -1);
    EXPECT_EQ(grid.InsertRow("x", -2), -1);
    EXPECT_FALSE(grid.SetColumnWidth(3, 10));
    EXPECT_FALSE(grid.SetColumnWidth(0, -5));
    EXPECT_FALSE(grid.SetRowCount(-1));
    EXPECT_FALSE(grid.SetColumnCount(-1));
    EXPECT_FALSE(grid.SetFixedRowCount(-1));
    EXPECT_FALSE(grid.Create(wxRect(0, 0, 10, 10), nullptr, kGridId));
    EXPECT_EQ(grid.GetRowCount(), 2);
    EXPECT_EQ(grid.GetItemText(1, 2), L"甲");
}

// ---------------------------------------------------------------------------

// A shown frame with a panel that parents the grid, recording what the grid
// tells its parent.
class GridWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "grid", wxPoint(40, 40), wxSize(700, 500));
        m_panel = new wxPanel(m_frame);
        m_panel->Bind(EVT_GRID_ROW_CLICKED, [this](wxCommandEvent& e) {
            if (e.GetId() == kGridId)
                m_clicked.push_back(e.GetInt());
        });
        m_panel->Bind(EVT_GRID_ROWDRAGGED, [this](wxCommandEvent& e) {
            if (e.GetId() == kGridId)
                m_dragged.push_back({m_grid->m_iDragRow, m_grid->m_iDropRow, e.GetInt(),
                                     static_cast<int>(e.GetExtraLong())});
        });
        m_grid = std::make_unique<CGridCtrl>();
    }

    void TearDown() override
    {
        m_grid.reset();
        DestroyFrame();
    }

    // Destroys the frame and waits until it is gone. wxGTK deletes a frame at
    // idle time, and schedules idle time only when some event arrives: without
    // the wake-up a frame may live on, for any time, into the next test.
    void DestroyFrame()
    {
        if (!m_frame)
            return;
        wxWeakRef<wxFrame> frame(m_frame);
        m_frame->Destroy();
        m_frame = nullptr;
        wxWakeUpIdle();
        EXPECT_TRUE(RunEventLoopUntil([&] { return !frame; }, 5s));
    }

    // Builds the list, creates the window and waits until it is on screen.
    wxGrid* CreateList(const std::vector<wxString>& names)
    {
        BuildList(*m_grid, names);
        m_grid->SetColumnWidth(0, 30);
        m_grid->SetColumnWidth(1, 50);
        m_grid->SetColumnWidth(2, 300);
        EXPECT_TRUE(m_grid->Create(wxRect(10, 10, 600, 400), m_panel, kGridId));
        m_frame->Show();
        wxGrid* window = m_grid->GetWindow();
        RunEventLoopUntil([&] { return window->IsShownOnScreen(); });
        RunEventLoopFor(200ms);
        return window;
    }

    // The screen point at the middle of a cell, or offset from its top left.
    wxPoint CellPoint(int row, int col, wxPoint offset = wxDefaultPosition) const
    {
        wxGrid* window = m_grid->GetWindow();
        const wxRect rect = window->CellToRect(row, col);
        wxPoint inCell = offset == wxDefaultPosition ? wxPoint(rect.width / 2, rect.height / 2) : offset;
        const wxPoint logical = rect.GetTopLeft() + inCell;
        return window->GetGridWindow()->ClientToScreen(window->CalcScrolledPosition(logical));
    }

    void Click(const wxPoint& screen)
    {
        wxUIActionSimulator sim;
        sim.MouseMove(screen);
        RunEventLoopFor(50ms);
        sim.MouseClick();
        RunEventLoopFor(50ms);
    }

    void Drag(const wxPoint& from, const wxPoint& to)
    {
        wxUIActionSimulator sim;
        sim.MouseMove(from);
        RunEventLoopFor(50ms);
        sim.MouseDown();
        RunEventLoopFor(50ms);
        for (int step = 1; step <= 5; ++step) {
            sim.MouseMove(from + (to - from) * step / 5);
            RunEventLoopFor(30ms);
        }
        sim.MouseUp();
        RunEventLoopFor(50ms);
    }

    struct Drop {
        int dragMember, dropMember, eventDrag, eventDrop;
    };

    wxFrame* m_frame = nullptr;
    wxPanel* m_panel = nullptr;
    std::unique_ptr<CGridCtrl> m_grid;
    std::vector<int> m_clicked;
    std::vector<Drop> m_dragged;
};

TEST_F(GridWindowTest, CreatedWindowShowsTheDataAndFollowsChanges)
{
    wxGrid* window = CreateList({L"甲", L"乙"});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(testsupport::FindControl<wxGrid>(m_panel, kGridId), window);
    EXPECT_EQ(CGridCtrl::FromWindow(window), m_grid.get());
    EXPECT_EQ(window->GetColSize(2), 300);

    wxGridTableBase* table = window->GetTable();
    EXPECT_EQ(table->GetNumberRows(), 3);
    EXPECT_EQ(table->GetNumberCols(), 3);
    EXPECT_EQ(table->GetValue(0, 2), L"工程路径");
    EXPECT_EQ(table->GetValue(2, 2), L"乙");
    EXPECT_TRUE(window->IsReadOnly(0, 2));  // header row
    EXPECT_FALSE(window->IsReadOnly(1, 2));

    // Changes made through the CGridCtrl reach the window.
    m_grid->InsertRow("", 1);
    m_grid->SetItemText(1, 2, L"新");
    m_grid->SetRowHeight(1, 40);
    m_grid->SetColumnCount(4);
    EXPECT_EQ(window->GetNumberRows(), 4);
    EXPECT_EQ(window->GetNumberCols(), 4);
    EXPECT_EQ(table->GetValue(1, 2), L"新");
    EXPECT_EQ(window->GetRowSize(1), 40);
    EXPECT_TRUE(m_grid->DeleteRow(3));
    EXPECT_EQ(window->GetNumberRows(), 3);
    RunEventLoopFor(50ms);  // repaint with the new shape

    // An edit typed into the window lands in the data.
    table->SetValue(2, 2, L"改");
    EXPECT_EQ(m_grid->GetItemText(2, 2), L"改");

    // Removing the row that holds the cursor leaves no selection past the end.
    window->SetGridCursor(2, 2);
    EXPECT_EQ(m_grid->GetSelectRow(), 2);
    m_grid->SetRowCount(2);
    EXPECT_EQ(window->GetNumberRows(), 2);
    EXPECT_LT(m_grid->GetSelectRow(), 2);
    RunEventLoopFor(50ms);

    m_grid->DeleteAllItems();
    EXPECT_EQ(window->GetNumberRows(), 0);
    EXPECT_EQ(window->GetNumberCols(), 0);
    RunEventLoopFor(50ms);
}

TEST_F(GridWindowTest, ClickTogglesTickAndTellsParentTheRow)
{
    CreateList({L"甲", L"乙", L"丙"});
    auto* check = dynamic_cast<CGridCellCheck*>(m_grid->GetCell(2, 0));
    ASSERT_NE(check, nullptr);

    Click(CellPoint(2, 0));
    EXPECT_TRUE(RunEventLoopUntil([&] { return check->GetCheck() == 1; }, 3s));
    EXPECT_TRUE(RunEventLoopUntil([&] { return !m_clicked.empty(); }, 3s));
    EXPECT_EQ(m_clicked, std::vector<int>{2});
    EXPECT_EQ(dynamic_cast<CGridCellCheck*>(m_grid->GetCell(1, 0))->GetCheck(), 0);
    EXPECT_TRUE(m_grid->GetWindow()->GetTable()->GetValueAsBool(2, 0));

    // A click on a text cell selects its row without touching any tick.
    Click(CellPoint(3, 2));
    EXPECT_TRUE(RunEventLoopUntil([&] { return m_clicked.size() == 2; }, 3s));
    EXPECT_EQ(m_clicked.back(), 3);
    EXPECT_EQ(m_grid->GetSelectRow(), 3);
    EXPECT_EQ(check->GetCheck(), 1);

    // A second click on the tick box clears it again.
    Click(CellPoint(2, 0));
    EXPECT_TRUE(RunEventLoopUntil([&] { return check->GetCheck() == 0; }, 3s));

    // The header row is told too (the parent ignores it) but holds no cursor.
    Click(CellPoint(0, 2));
    EXPECT_TRUE(RunEventLoopUntil([&] { return m_clicked.size() == 4; }, 3s));
    EXPECT_EQ(m_clicked.back(), 0);
    EXPECT_NE(m_grid->GetSelectRow(), 0);
}

TEST_F(GridWindowTest, ComboCellEditsWithItsOptions)
{
    wxGrid* window = CreateList({L"甲", L"乙"});
    // A plain cell being edited becomes a drop-down: its text edit ends first.
    window->SetGridCursor(1, 2);
    window->EnableCellEditControl();
    ASSERT_TRUE(window->IsCellEditControlShown());
    ASSERT_TRUE(m_grid->SetCellType<CGridCellCombo>(1, 2));
    EXPECT_FALSE(window->IsCellEditControlEnabled());
    auto* combo = dynamic_cast<CGridCellCombo*>(m_grid->GetCell(1, 2));
    ASSERT_NE(combo, nullptr);
    combo->SetOptions(std::vector<wxString>{L"房号", L"楼层"});

    window->SetGridCursor(1, 2);
    window->EnableCellEditControl();
    ASSERT_TRUE(window->IsCellEditControlShown());
    wxGridCellEditorPtr editor = wxGridCellEditorPtr(window->GetCellEditor(1, 2));
    auto* box = dynamic_cast<wxComboBox*>(editor->GetWindow());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetCount(), 2u);
    EXPECT_EQ(box->GetString(1), L"楼层");

    // New options while the list is open: the edit ends first, then the next
    // edit offers the new list.
    box->SetSelection(1);
    combo->SetOptions(std::vector<wxString>{L"房号", L"楼层", L"项目位置"});
    EXPECT_FALSE(window->IsCellEditControlEnabled());
    EXPECT_EQ(m_grid->GetItemText(1, 2), L"楼层");

    window->EnableCellEditControl();
    editor = wxGridCellEditorPtr(window->GetCellEditor(1, 2));
    box = dynamic_cast<wxComboBox*>(editor->GetWindow());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetCount(), 3u);
    box->SetSelection(2);
    window->DisableCellEditControl();
    EXPECT_EQ(m_grid->GetItemText(1, 2), L"项目位置");

    // Deleting the row of an open editor ends the edit first.
    window->EnableCellEditControl();
    EXPECT_TRUE(m_grid->DeleteRow(1));
    EXPECT_FALSE(window->IsCellEditControlEnabled());
    RunEventLoopFor(50ms);
}

TEST_F(GridWindowTest, RowDragReportsRowsAndMovesNothing)
{
    CreateList({L"甲", L"乙", L"丙", L"丁"});
    const std::vector<wxString> before = {m_grid->GetItemText(1, 2), m_grid->GetItemText(2, 2),
                                          m_grid->GetItemText(3, 2), m_grid->GetItemText(4, 2)};

    struct Case {
        int from;
        int to;        // target row, or -1 for the empty area below the rows
        int expected;  // the drop row reported
    };
    const Case cases[] = {{1, 3, 3}, {4, 2, 2}, {2, -1, -1}, {3, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        m_dragged.clear();
        const wxPoint target = c.to >= 0 ? CellPoint(c.to, 2)
                                         : CellPoint(4, 2) + wxPoint(0, 80);
        Drag(CellPoint(c.from, 2), target);
        ASSERT_TRUE(RunEventLoopUntil([&] { return !m_dragged.empty(); }, 3s));
        EXPECT_EQ(m_dragged.size(), 1u);
        EXPECT_EQ(m_dragged[0].dragMember, c.from);
        EXPECT_EQ(m_dragged[0].dropMember, c.expected);
        EXPECT_EQ(m_dragged[0].eventDrag, c.from);
        EXPECT_EQ(m_dragged[0].eventDrop, c.expected);
        for (int row = 1; row <= 4; ++row)
            EXPECT_EQ(m_grid->GetItemText(row, 2), before[row - 1]);
    }

    // A press and release within one row is a click, not a drag.
    m_dragged.clear();
    m_clicked.clear();
    Click(CellPoint(2, 2));
    ASSERT_TRUE(RunEventLoopUntil([&] { return !m_clicked.empty(); }, 3s));
    RunEventLoopFor(200ms);  // time for a drop report, which must not come
    EXPECT_TRUE(m_dragged.empty());
}

TEST_F(GridWindowTest, ParentDestroyedBeforeTheGrid)
{
    wxGrid* window = CreateList({L"甲", L"乙"});
    // A text edit first, so that wxGrid's own editor has a control as well.
    window->SetGridCursor(2, 2);
    window->EnableCellEditControl();
    window->DisableCellEditControl();
    m_grid->SetCellType<CGridCellCombo>(1, 2);
    dynamic_cast<CGridCellCombo*>(m_grid->GetCell(1, 2))->SetOptions(std::vector<wxString>{"a", "b"});
    window->SetGridCursor(1, 2);
    window->EnableCellEditControl();  // an open editor whose control goes with the window
    ASSERT_TRUE(window->IsCellEditControlShown());
    // Editors handed out by the window may be held past its end.
    wxGridCellEditorPtr textEditor(window->GetCellEditor(2, 2));
    wxGridCellEditorPtr comboEditor(window->GetCellEditor(1, 2));
    ASSERT_TRUE(textEditor->IsCreated());
    ASSERT_TRUE(comboEditor->IsCreated());
    // As after a repaint, wxGrid's attribute cache holds another cell.
    EXPECT_TRUE(window->IsReadOnly(2, 0));

    DestroyFrame();
    EXPECT_EQ(m_grid->GetWindow(), nullptr);
    EXPECT_FALSE(textEditor->IsCreated());
    EXPECT_FALSE(comboEditor->IsCreated());
    textEditor.reset(nullptr);
    comboEditor.reset(nullptr);

    EXPECT_EQ(m_grid->GetRowCount(), 3);
    EXPECT_EQ(m_grid->GetItemText(2, 2), L"乙");
    EXPECT_EQ(m_grid->GetSelectRow(), -1);
    m_grid->SetItemText(2, 2, L"丙");
    EXPECT_EQ(m_grid->InsertRow("x"), 3);
    dynamic_cast<CGridCellCheck*>(m_grid->GetCell(1, 0))->SetCheck(1);
    dynamic_cast<CGridCellCombo*>(m_grid->GetCell(1, 2))->SetOptions(std::vector<wxString>{"c"});
    m_grid.reset();
}

TEST_F(GridWindowTest, GridDestroyedBeforeItsParent)
{
    wxGrid* window = CreateList({L"甲"});
    m_grid->SetCellType<CGridCellCombo>(1, 2);
    window->SetGridCursor(1, 2);
    window->EnableCellEditControl();
    ASSERT_TRUE(window->IsCellEditControlShown());
    wxGridCellEditorPtr comboEditor(window->GetCellEditor(1, 2));
    EXPECT_TRUE(window->IsReadOnly(1, 0));  // another cell in the attribute cache

    m_grid.reset();
    EXPECT_EQ(m_panel->FindWindow(kGridId), nullptr);
    EXPECT_FALSE(comboEditor->IsCreated());
    comboEditor.reset(nullptr);
    RunEventLoopFor(50ms);
}

}  // namespace
