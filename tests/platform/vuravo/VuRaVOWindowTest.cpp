// The real grid window under Xvfb, driven by mouse and keyboard where the
// user would, and through wxGrid where input cannot reach (editor controls).
#include "platform/Assertions.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVO.h"
#include "platform/vuravo/VuRaVOSetup.h"

#include "support/WxTestUtil.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace std::chrono_literals;
using testsupport::RunEventLoopFor;
using testsupport::RunEventLoopUntil;

namespace {

// SetUp's handler compares against this id, so a second grid under the same panel must use another
// one to stay out of m_events. VuRaVOFreshHeight takes kGridId + 1 for that.
constexpr int kGridId = 1150;
// Data rows are 1 to kRows, because row 0 is the header. A grid from Open thus has 31 rows, kRows
// is the index of its last one, and kRows + 1 is already outside.
constexpr int kRows = 30;

// SetUp binds the same handler to each of these. An event type that is not listed does not reach
// m_events, so a WaitFor on it would run into its time limit.
const wxEventTypeTag<CVuRaVOEvent>* const kAllEvents[] = {
    &EVT_VURAVO_LCLICK_UP,        &EVT_VURAVO_DBLCLICK,         &EVT_VURAVO_KEY_PRESS,
    &EVT_VURAVO_RCLICK_UP,        &EVT_VURAVO_CELL_END_EDIT,    &EVT_VURAVO_CELL_BTN_LCLICK_DOWN,
    &EVT_VURAVO_VSCROLL,          &EVT_VURAVO_CELL_COMBO_SEL_CHANGE, &EVT_VURAVO_CELL_START_EDIT,
    &EVT_VURAVO_COLUMN_RESIZE,    &EVT_VURAVO_CELL_CHECKBOX_CHECKED, &EVT_VURAVO_ON_CHAR,
    &EVT_VURAVO_KEY_UP,
};

// Failed wxWidgets assertions, kept while the recorder lives instead of
// stopping the binary, so that a test can tell which step raised them.
class AssertRecorder {
public:
    // wxSetAssertHandler returns the handler it replaces, which the destructor needs. The list is
    // static and outlives the recorder, so it is emptied here, or failures of the test before
    // would count against this one.
    AssertRecorder() : m_previous(wxSetAssertHandler(&Record)) { Failures().clear(); }
    ~AssertRecorder() { wxSetAssertHandler(m_previous); }
    // With two copies, the first to die would put the old handler back while the other still
    // expects to record.
    AssertRecorder(const AssertRecorder&) = delete;
    AssertRecorder& operator=(const AssertRecorder&) = delete;

    // The list is static because wxWidgets calls the handler as a plain function without an
    // object. The reference is mutable: tests that loop over cases clear it between them.
    static std::vector<std::string>& Failures()
    {
        static std::vector<std::string> failures;
        return failures;
    }
    static std::string Text()
    {
        // Each failure starts with its own line break, and an empty list gives an empty string.
        // That lets the text be appended to another message without a check first.
        std::string text;
        for (const std::string& failure : Failures())
            text += "\n  " + failure;
        return text;
    }

private:
    // Returning from here lets the program go on after the failed assertion, so the test reaches
    // its own check and prints what was collected.
    static void Record(const wxString& file, int line, const wxString& func, const wxString& cond,
                       const wxString& msg)
    {
        Failures().push_back(platform::DescribeAssertion(file, line, func, cond, msg));
    }

    // The handler that was in force before, put back when the recorder dies.
    wxAssertHandler_t m_previous;
};

// Fixture that gives a test a frame, a panel that records the grid's events, and a CVuRaVO without
// a window yet. Open creates and fills that window; Click, DoubleClick and TypeInto act on it;
// WaitFor and Events read what came back; TearDown fails the test if an assertion is still on the
// list.
class VuRaVOWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The frame is deleted through Destroy and takes the panel with it, so both are held as
        // plain pointers and neither is deleted here.
        m_frame = new wxFrame(nullptr, wxID_ANY, "grid", wxPoint(30, 30), wxSize(760, 520));
        m_panel = new wxPanel(m_frame);
        for (const auto* type : kAllEvents) {
            // The event is taken by reference because the handler answers through bAllow, and the
            // sender has to see that answer.
            m_panel->Bind(*type, [this](CVuRaVOEvent& e) {
                if (e.GetId() != kGridId)
                    return;
                // The answer is read from the flag at the time of the event, so a test can switch
                // m_refuseEdit between two edits of the same grid.
                if (e.GetEventType() == EVT_VURAVO_CELL_START_EDIT)
                    e.bAllow = !m_refuseEdit;
                if (e.GetEventType() == EVT_VURAVO_COLUMN_RESIZE)
                    e.bAllow = !m_refuseResize;
                // A copy is kept, since the event belongs to its sender. Refused events are
                // recorded too, which is how ColumnResizeCanBeRefused can count two resizes when
                // one of them was turned down.
                m_events.push_back(e);
            });
        }
        // The grid has no window until Create is called, so a test can choose its own size and
        // layout, as FreezeWaitsUntilTheWindowHasRoom does.
        m_grid = std::make_unique<CVuRaVO>();
    }

    void TearDown() override
    {
        // The grid goes while its parent panel still exists, then the frame. The assertions are
        // checked last so that those raised while the windows are taken down count as well.
        m_grid.reset();
        DestroyFrame();
        EXPECT_TRUE(AssertRecorder::Failures().empty()) << AssertRecorder::Text();
    }

    // wxGTK deletes a frame at idle time: wake it and wait until it is gone.
    void DestroyFrame()
    {
        // A test may have destroyed the frame itself, and TearDown then calls this a second time.
        if (!m_frame)
            return;
        // The weak reference turns null when the frame is really deleted, which is later than the
        // call to Destroy. It has to be taken before m_frame is cleared. The panel dies with the
        // frame, so m_panel must not be used afterwards.
        wxWeakRef<wxFrame> frame(m_frame);
        m_frame->Destroy();
        m_frame = nullptr;
        wxWakeUpIdle();
        EXPECT_TRUE(RunEventLoopUntil([&] { return !frame; }, 5s));
    }

    // The layout of a list window: number, tick, picker, text and a text
    // button column; kRows data rows.
    wxGrid* Open()
    {
        // EXPECT is used because ASSERT macros return without a value and cannot stand in a
        // function that returns the window.
        EXPECT_TRUE(m_grid->Create(wxRect(10, 10, 720, 460), m_panel, kGridId));
        platform::SetUpVuRaVO(*m_grid);
        // Tests calculate with these widths: column 2 is 150 pixels and column 3 is 100, so a cell
        // merged over both is 250 wide. Change them together with those expectations.
        platform::LayOutVuRaVO(*m_grid, {{L"序号", 40}, {L"选", 30}, {L"名称", 150}, {L"单位", 100}, {L"操作", 110}},
                               1);
        // Drawing is off while the 30 rows are filled and must be turned on again below, before
        // the window is shown and clicked.
        m_grid->GridSetAllowDraw(0);
        // The loop starts at 1 because the layout has already made header row 0. A row is appended
        // first, so r is the index of the row just added.
        for (int r = 1; r <= kRows; ++r) {
            platform::AppendVuRaVORow(*m_grid);
            m_grid->CellSetValue(r, 0, wxString::Format("%d", r));
            m_grid->CellSetControl(r, 1, platform::kVuRaVOTickBox);
            m_grid->CellSetControl(r, 2, platform::kVuRaVODropDownButton);
            m_grid->CellSetValue(r, 2, wxString::Format(L"名称%d", r));
            m_grid->CellSetValue(r, 3, L"m");
            m_grid->CellSetControl(r, 4, platform::kVuRaVOBackupButton);
        }
        m_grid->GridSetAllowDraw(1);
        m_frame->Show();
        wxGrid* window = m_grid->GetWindow();
        // Mouse input goes to screen positions, so the window has to be on the screen before a
        // test clicks. The extra time after it lets the first layout and painting settle.
        RunEventLoopUntil([&] { return window->IsShownOnScreen(); });
        RunEventLoopFor(200ms);
        return window;
    }

    // A screen point in a cell: its middle, or offset from its top left
    // (negative offsets count from the right and bottom).
    wxPoint CellPoint(long row, long col, wxPoint offset = wxDefaultPosition) const
    {
        // The rectangle is asked for at each call, so a point calculated before a scroll, a resize
        // or a tree change is out of date and has to be calculated again.
        long l = 0, t = 0, r = 0, b = 0;
        EXPECT_EQ(m_grid->CellGetRect(row, col, &l, &t, &r, &b), 1);
        // The middle is relative to the cell: a cell 150 pixels wide gives x = 75.
        wxPoint inCell((r - l) / 2, (b - t) / 2);
        // wxDefaultPosition is (-1, -1) and stands for the middle here, so the point one pixel in
        // from the bottom right corner cannot be asked for.
        if (offset != wxDefaultPosition) {
            // In a cell 150 pixels wide, an offset of (-5, 8) gives x = 145 and y = 8, which lies
            // on the 10 pixel button at the right edge. The sign is tested separately for x and y.
            inCell.x = offset.x >= 0 ? offset.x : (r - l) + offset.x;
            inCell.y = offset.y >= 0 ? offset.y : (b - t) + offset.y;
        }
        // CellGetRect answers in coordinates of the grid window, while the simulator wants screen
        // coordinates.
        return m_grid->GetWindow()->ClientToScreen(wxPoint(l, t) + inCell);
    }

    void Click(const wxPoint& screen, int button = wxMOUSE_BTN_LEFT)
    {
        // The simulator moves the real pointer, and the window learns of it only when the event
        // loop runs. The pause after the move lets the grid handle it before the press; the one
        // after the click lets the press and release arrive.
        wxUIActionSimulator sim;
        sim.MouseMove(screen);
        RunEventLoopFor(30ms);
        sim.MouseClick(button);
        RunEventLoopFor(80ms);
    }

    void DoubleClick(const wxPoint& screen)
    {
        // Sent as one double click: two calls of Click would have an 80 ms pause and another mouse
        // move between the presses.
        wxUIActionSimulator sim;
        sim.MouseMove(screen);
        RunEventLoopFor(30ms);
        sim.MouseDblClick();
        RunEventLoopFor(120ms);
    }

    std::vector<CVuRaVOEvent> Events(wxEventType type) const
    {
        // The events come back as copies in the order they arrived, so [0] is the oldest since the
        // test began or m_events was last cleared, and back() is the newest.
        std::vector<CVuRaVOEvent> found;
        for (const CVuRaVOEvent& e : m_events) {
            if (e.GetEventType() == type)
                found.push_back(e);
        }
        return found;
    }

    bool WaitFor(wxEventType type, size_t count = 1)
    {
        // The count is the total so far, not the number of new events. After one event has come,
        // waiting for the next needs count 2; waiting for 1 would succeed at once. Tests assert
        // the result before they index into Events.
        return RunEventLoopUntil([&] { return Events(type).size() >= count; }, 3s);
    }

    // The window and the data agree on the counts, and wxGrid freezes and
    // selects only rows and columns that exist; empty when so.
    std::string Inconsistency() const
    {
        // The grid must still have its window here, so this cannot be called once the frame is
        // destroyed. The checks run from counts to freeze to selection, and the first mismatch is
        // the one returned.
        const wxGrid* window = m_grid->GetWindow();
        const int rows = window->GetNumberRows(), cols = window->GetNumberCols();
        const int frozenRows = window->GetNumberFrozenRows(), frozenCols = window->GetNumberFrozenCols();
        if (rows != m_grid->RowGetCount() || cols != m_grid->ColumnGetCount())
            return platform::ToUtf8(wxString::Format("window %dx%d, data %ldx%ld", rows, cols, m_grid->RowGetCount(),
                                                     m_grid->ColumnGetCount()));
        // At least one row and one column must be left to scroll: 2 frozen of 3 rows passes, 2 of
        // 2 is reported. With no rows or no columns at all nothing may be frozen either way, so 1
        // frozen row in a 5x0 grid is reported too.
        if ((frozenRows > 0 && frozenRows >= rows) || (frozenCols > 0 && frozenCols >= cols) ||
            ((rows == 0 || cols == 0) && frozenRows + frozenCols > 0))
            return platform::ToUtf8(
                wxString::Format("%d rows and %d columns frozen of %dx%d", frozenRows, frozenCols, rows, cols));
        // Block corners are inclusive, so in a window of 27 rows the largest bottom row allowed is
        // 26. A block whose corners are swapped is reported as well.
        for (const wxGridBlockCoords& block : window->GetSelectedBlocks()) {
            if (block.GetTopRow() < 0 || block.GetLeftCol() < 0 || block.GetBottomRow() >= rows ||
                block.GetRightCol() >= cols || block.GetTopRow() > block.GetBottomRow() ||
                block.GetLeftCol() > block.GetRightCol())
                return platform::ToUtf8(wxString::Format("selected block (%d, %d)-(%d, %d) in %dx%d",
                                                         block.GetTopRow(), block.GetLeftCol(), block.GetBottomRow(),
                                                         block.GetRightCol(), rows, cols));
        }
        return {};
    }

    // Opens an editor on a cell and types text into it, as the user would.
    void TypeInto(long row, long col, const wxString& text)
    {
        // The function returns void so that ASSERT can be used. Such a failure leaves this
        // function but not the test, so callers wrap it in ASSERT_NO_FATAL_FAILURE. It returns
        // with the editor still open.
        wxGrid* window = m_grid->GetWindow();
        // The edit opens on the cursor cell, so the cursor has to be moved first.
        window->SetGridCursor(row, col);
        window->EnableCellEditControl();
        ASSERT_TRUE(window->IsCellEditControlShown());
        // GetCellEditor hands out a counted reference that the caller must give back. The
        // wxGridCellEditorPtr does so at the end of this statement, while the control stays with
        // the open edit.
        auto* control = dynamic_cast<wxTextCtrl*>(wxGridCellEditorPtr(window->GetCellEditor(row, col))->GetWindow());
        ASSERT_NE(control, nullptr);
        // This changes the control alone. The cell gets the text when the edit ends.
        control->SetValue(text);
    }

    // Declared first, so it is built before SetUp makes any window and is the last member to be
    // destroyed.
    AssertRecorder m_asserts;
    wxFrame* m_frame = nullptr;
    wxPanel* m_panel = nullptr;
    // Tests that loop over cases assign a new grid here, which destroys the one before together
    // with its window.
    std::unique_ptr<CVuRaVO> m_grid;
    // Grows over the whole test. Replacing m_grid does not empty it, so a loop that counts events
    // per case has to clear it.
    std::vector<CVuRaVOEvent> m_events;
    bool m_refuseEdit = false;
    bool m_refuseResize = false;
};

TEST_F(VuRaVOWindowTest, TickBoxClickTogglesAndReportsTheNewState)
{
    Open();
    // The middle of the cell lies on the box. The first click ticks it, the second one further
    // down takes the tick away.
    Click(CellPoint(1, 1));
    ASSERT_TRUE(WaitFor(EVT_VURAVO_CELL_CHECKBOX_CHECKED));
    EXPECT_EQ(m_grid->CellGetChecked(1, 1), 1);
    auto ticks = Events(EVT_VURAVO_CELL_CHECKBOX_CHECKED);
    EXPECT_EQ((std::vector<long>{ticks[0].nRow, ticks[0].nCol, ticks[0].iChecked}), (std::vector<long>{1, 1, 1}));
    ASSERT_TRUE(WaitFor(EVT_VURAVO_LCLICK_UP));
    EXPECT_EQ(Events(EVT_VURAVO_LCLICK_UP)[0].nRow, 1);
    EXPECT_EQ(Events(EVT_VURAVO_LCLICK_UP)[0].nCol, 1);

    Click(CellPoint(1, 1));
    ASSERT_TRUE(WaitFor(EVT_VURAVO_CELL_CHECKBOX_CHECKED, 2));
    EXPECT_EQ(m_grid->CellGetChecked(1, 1), 0);
    EXPECT_EQ(Events(EVT_VURAVO_CELL_CHECKBOX_CHECKED)[1].iChecked, 0);

    // A read-only tick cell keeps its tick and tells nothing.
    m_grid->CellSetReadOnly(2, 1, 1);
    Click(CellPoint(2, 1));
    // An event that must not come cannot be waited for, so the loop runs for a fixed time and the
    // count has to stay at 2.
    RunEventLoopFor(100ms);
    EXPECT_EQ(m_grid->CellGetChecked(2, 1), 0);
    EXPECT_EQ(Events(EVT_VURAVO_CELL_CHECKBOX_CHECKED).size(), 2u);

    // The space bar ticks the cell with the cursor.
    Click(CellPoint(3, 1));
    // The click ticks row 3, the third event, and brings the cursor there. The space bar then
    // clears it again as the fourth, which is why the final state is 0.
    ASSERT_TRUE(WaitFor(EVT_VURAVO_CELL_CHECKBOX_CHECKED, 3));
    wxUIActionSimulator sim;
    sim.Char(WXK_SPACE);
    ASSERT_TRUE(WaitFor(EVT_VURAVO_CELL_CHECKBOX_CHECKED, 4));
    EXPECT_EQ(m_grid->CellGetChecked(3, 1), 0);
}

TEST_F(VuRaVOWindowTest, ButtonsReportTheirCellAndTheTextBesideStaysACell)
{
    wxGrid* window = Open();
    // The drop-down button is the 10 pixels at the cell's right.
    Click(CellPoint(2, 2, wxPoint(-5, 8)));
    ASSERT_TRUE(WaitFor(EVT_VURAVO_CELL_BTN_LCLICK_DOWN));
    const CVuRaVOEvent button = Events(EVT_VURAVO_CELL_BTN_LCLICK_DOWN)[0];
    // The last number is nIndex: the cell has a single button and it counts from 0.
    EXPECT_EQ((std::vector<long>{button.nRow, button.nCol, button.nIndex}), (std::vector<long>{2, 2, 0}));
    EXPECT_EQ(window->GetGridCursorRow(), 2);

    Click(CellPoint(5, 2, wxPoint(10, 8)));
    // Two releases are expected because the click on the button reported one too. The button count
    // below must still be 1, as this click landed on the text 10 pixels from the left edge.
    ASSERT_TRUE(WaitFor(EVT_VURAVO_LCLICK_UP, 2));
    EXPECT_EQ(Events(EVT_VURAVO_CELL_BTN_LCLICK_DOWN).size(), 1u);
    EXPECT_EQ(window->GetGridCursorRow(), 5);

    // The text button of a list row.
    Click(CellPoint(7, 4));
    ASSERT_TRUE(WaitFor(EVT_VURAVO_CELL_BTN_LCLICK_DOWN, 2));
    EXPECT_EQ(Events(EVT_VURAVO_CELL_BTN_LCLICK_DOWN)[1].nRow, 7);
    EXPECT_EQ(Events(EVT_VURAVO_CELL_BTN_LCLICK_DOWN)[1].nCol, 4);

    // Both presses of a quick double click press the button, as two clicks
    // do: wxGTK reports the second one as a double click alone.
    DoubleClick(CellPoint(2, 2, wxPoint(-5, 8)));
    // Two presses came before, so both halves of the double click bring the count to 4, and index
    // 3 is the second half.
    ASSERT_TRUE(WaitFor(EVT_VURAVO_CELL_BTN_LCLICK_DOWN, 4));
    EXPECT_EQ(Events(EVT_VURAVO_CELL_BTN_LCLICK_DOWN)[3].nRow, 2);
    EXPECT_EQ(Events(EVT_VURAVO_CELL_BTN_LCLICK_DOWN)[3].nCol, 2);
    EXPECT_TRUE(Events(EVT_VURAVO_DBLCLICK).empty());

    // The owner places its picker by the cell's rectangle in the grid window.
    long l = 0, t = 0, r = 0, b = 0;
    ASSERT_EQ(m_grid->CellGetRect(2, 2, &l, &t, &r, &b), 1);
    // The difference is the full column width, so r is the first pixel past the cell and not its
    // last one. The same holds for b.
    EXPECT_EQ(r - l, 150);
    EXPECT_EQ(b - t, m_grid->RowGetHeight(2));
    // Row 99 does not exist; the call returns 0 instead of giving a rectangle.
    EXPECT_EQ(m_grid->CellGetRect(99, 2, &l, &t, &r, &b), 0);
}

TEST_F(VuRaVOWindowTest, EditsAskFirstAndReportTheirEnd)
{
    wxGrid* window = Open();
    window->SetGridCursor(4, 3);
    window->EnableCellEditControl();
    ASSERT_TRUE(window->IsCellEditControlShown());
    // Checked without waiting: the question to the owner is sent inside EnableCellEditControl,
    // since its answer decides whether the editor opens.
    ASSERT_EQ(Events(EVT_VURAVO_CELL_START_EDIT).size(), 1u);
    auto* text = dynamic_cast<wxTextCtrl*>(wxGridCellEditorPtr(window->GetCellEditor(4, 3))->GetWindow());
    ASSERT_NE(text, nullptr);
    text->SetValue(L"千克");
    window->DisableCellEditControl();
    ASSERT_TRUE(WaitFor(EVT_VURAVO_CELL_END_EDIT));
    EXPECT_EQ(m_grid->CellGetValue(4, 3), L"千克");
    const CVuRaVOEvent end = Events(EVT_VURAVO_CELL_END_EDIT)[0];
    // nType 1 says the text was changed; the edit below that changes nothing ends with 0.
    EXPECT_EQ((std::vector<long>{end.nRow, end.nCol, end.nType}), (std::vector<long>{4, 3, 1}));

    // An edit that changes nothing says so.
    window->EnableCellEditControl();
    // The cursor is still on (4, 3), so the same cell is opened and closed with its text
    // untouched.
    window->DisableCellEditControl();
    ASSERT_TRUE(WaitFor(EVT_VURAVO_CELL_END_EDIT, 2));
    EXPECT_EQ(Events(EVT_VURAVO_CELL_END_EDIT)[1].nType, 0);

    // The owner may refuse an edit; read-only cells and columns never edit.
    m_refuseEdit = true;
    window->EnableCellEditControl();
    EXPECT_FALSE(window->IsCellEditControlShown());
    m_refuseEdit = false;
    EXPECT_TRUE(window->CanEnableCellControl());
    // One level at a time: the read-only column stops column 3 but leaves column 2 editable, then
    // the read-only grid stops column 2 as well.
    m_grid->ColumnGetObject(3).SetiReadOnly(1);
    EXPECT_FALSE(window->CanEnableCellControl());
    window->SetGridCursor(4, 2);
    EXPECT_TRUE(window->CanEnableCellControl());
    m_grid->GridSetReadOnly(1);
    EXPECT_FALSE(window->CanEnableCellControl());
}

TEST_F(VuRaVOWindowTest, DropDownListOffersItsChoicesAndReportsThePick)
{
    wxGrid* window = Open();
    // The choices are separated by a bar, so this makes three entries with indexes 0 to 2.
    ASSERT_EQ(m_grid->CellSetControl(6, 3, L"<control controltype=\"combobox\" items=\"甲|乙|丙\"></control>"), 1);
    window->SetGridCursor(6, 3);
    window->EnableCellEditControl();
    ASSERT_TRUE(window->IsCellEditControlShown());
    auto* box = dynamic_cast<wxComboBox*>(wxGridCellEditorPtr(window->GetCellEditor(6, 3))->GetWindow());
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetCount(), 3u);
    // Setting the selection from code sends no event in wxWidgets, so the event a user's pick
    // would cause is built by hand and given to the box's handler.
    box->SetSelection(1);
    wxCommandEvent pick(wxEVT_COMBOBOX, box->GetId());
    pick.SetEventObject(box);
    pick.SetInt(1);
    box->GetEventHandler()->ProcessEvent(pick);
    ASSERT_TRUE(WaitFor(EVT_VURAVO_CELL_COMBO_SEL_CHANGE));
    const CVuRaVOEvent change = Events(EVT_VURAVO_CELL_COMBO_SEL_CHANGE)[0];
    // nSelIndex counts from 0, so 1 is the second choice. The pick is reported while the editor is
    // still open; the cell's text is checked after the edit has ended.
    EXPECT_EQ((std::vector<long>{change.nRow, change.nCol, change.nSelIndex}), (std::vector<long>{6, 3, 1}));
    EXPECT_EQ(change.strText, L"乙");
    window->DisableCellEditControl();
    EXPECT_EQ(m_grid->CellGetValue(6, 3), L"乙");
}

TEST_F(VuRaVOWindowTest, TreeRowsCloseAndOpenFromTheirBox)
{
    wxGrid* window = Open();
    CDiDaTree* tree = m_grid->GridAddTree(1, 3);
    ASSERT_NE(tree, nullptr);
    // AddNode returns the row of the new node, and -1 puts it under the root. With the root in row
    // 1, a is row 2, its children are rows 3 and 4, and b is row 5.
    const long a = tree->AddNode(-1, L"甲");
    tree->AddNode(a, L"甲一");
    tree->AddNode(a, L"甲二");
    const long b = tree->AddNode(-1, L"乙");
    EXPECT_EQ(b, 5);
    RunEventLoopFor(50ms);

    // The box at the left of the root closes the whole tree.
    Click(CellPoint(1, 3, wxPoint(8, m_grid->RowGetHeight(1) / 2)));
    EXPECT_TRUE(RunEventLoopUntil([&] { return !window->IsRowShown(2); }, 2s));
    // Rows 2 to 5 are the four nodes. Row 6 is an ordinary data row below the tree and has to stay
    // in view.
    for (long row = 2; row <= 5; ++row)
        EXPECT_FALSE(window->IsRowShown(row)) << row;
    EXPECT_TRUE(window->IsRowShown(6));
    EXPECT_FALSE(tree->IsExpanded(1));

    Click(CellPoint(1, 3, wxPoint(8, m_grid->RowGetHeight(1) / 2)));
    EXPECT_TRUE(RunEventLoopUntil([&] { return window->IsRowShown(2); }, 2s));
    // A node closed by the owner keeps its children out of sight.
    ASSERT_TRUE(tree->Collapse(a));
    EXPECT_FALSE(window->IsRowShown(3));
    EXPECT_FALSE(window->IsRowShown(4));
    EXPECT_TRUE(window->IsRowShown(5));
    // Row 4 is hidden at this point and still belongs to the tree: the lookup does not depend on
    // the row being shown.
    EXPECT_EQ(m_grid->GridGetTreeEx(4, 3), tree);

    // A big subtree closes in one pass; the rows below close up under it.
    for (int i = 0; i < 100; ++i)
        tree->AddNode(b, wxString::Format("b%d", i));
    // The 100 new nodes take rows 6 to 105 and push the data rows down, so row 106 is the first
    // one after the tree. Its text "m" shows that it is an old data row.
    const long after = b + 101;
    EXPECT_EQ(m_grid->CellGetValue(after, 3), L"m");
    ASSERT_TRUE(tree->Collapse(b));
    EXPECT_FALSE(window->IsRowShown(b + 1));
    EXPECT_FALSE(window->IsRowShown(b + 100));
    long l = 0, t = 0, r = 0, bottom = 0, nextTop = 0;
    ASSERT_EQ(m_grid->CellGetRect(b, 3, &l, &t, &r, &bottom), 1);
    // The top goes to nextTop this time so that t keeps the top of row b. The 100 hidden rows take
    // up no height, so the next row starts where row b ends.
    ASSERT_EQ(m_grid->CellGetRect(after, 3, &l, &nextTop, &r, &bottom), 1);
    EXPECT_EQ(nextTop, t + m_grid->RowGetHeight(b));
    ASSERT_TRUE(tree->Expand(b));
    EXPECT_TRUE(window->IsRowShown(b + 100));
}

TEST_F(VuRaVOWindowTest, MergedCellsSpanTheirBlock)
{
    wxGrid* window = Open();
    m_grid->CellSetValue(8, 2, L"合并");
    // The corners are given from bottom right to top left on purpose. The block still has its main
    // cell at the top left, (8, 2).
    ASSERT_EQ(m_grid->GridMergeCells(9, 3, 8, 2), 1);
    int rows = 0, cols = 0;
    EXPECT_EQ(window->GetCellSize(8, 2, &rows, &cols), wxGrid::CellSpan_Main);
    EXPECT_EQ((std::vector<int>{rows, cols}), (std::vector<int>{2, 2}));
    EXPECT_EQ(window->GetCellSize(9, 3, &rows, &cols), wxGrid::CellSpan_Inside);
    // For a cell inside a block wxGrid gives the way back to the main cell: from (9, 3) to (8, 2)
    // is -1 and -1.
    EXPECT_EQ((std::vector<int>{rows, cols}), (std::vector<int>{-1, -1}));
    long l = 0, t = 0, r = 0, b = 0;
    ASSERT_EQ(m_grid->CellGetRect(8, 2, &l, &t, &r, &b), 1);
    EXPECT_EQ(r - l, 250);
    EXPECT_EQ(b - t, m_grid->RowGetHeight(8) + m_grid->RowGetHeight(9));
    RunEventLoopFor(50ms);

    // A click anywhere in the block reports its first cell.
    Click(CellPoint(8, 2, wxPoint(r - l - 30, b - t - 5)));
    ASSERT_TRUE(WaitFor(EVT_VURAVO_LCLICK_UP));
    EXPECT_EQ(Events(EVT_VURAVO_LCLICK_UP).back().nRow, 8);
    EXPECT_EQ(Events(EVT_VURAVO_LCLICK_UP).back().nCol, 2);

    // Rows inserted inside the block split it: it is given up.
    m_grid->RowInsert(8, 1, 1);
    EXPECT_EQ(window->GetCellSize(8, 2, &rows, &cols), wxGrid::CellSpan_None);
}

TEST_F(VuRaVOWindowTest, FixedRowAndFrozenColumnsStayInView)
{
    wxGrid* window = Open();
    m_grid->GridSetFreezeLeftCols(3);
    m_grid->GridSetDrawFreezeLine(0);
    // The frozen count is waited for, since it may change only after events have run.
    EXPECT_TRUE(RunEventLoopUntil([&] { return window->GetNumberFrozenCols() == 3; }, 2s));
    EXPECT_EQ(window->GetNumberFrozenRows(), 1);

    ASSERT_EQ(m_grid->RowSetTop(8), 1);
    RunEventLoopFor(50ms);
    EXPECT_EQ(m_grid->RowGetTop(), 8);
    long l = 0, t = 0, r = 0, b = 0;
    ASSERT_EQ(m_grid->CellGetRect(0, 3, &l, &t, &r, &b), 1);
    EXPECT_EQ(t, 0);  // the header row did not scroll away
    ASSERT_EQ(m_grid->CellGetRect(8, 3, &l, &t, &r, &b), 1);
    // Row 8 is the top row of the scrolled part, so it starts directly under the frozen header and
    // not at 0.
    EXPECT_EQ(t, m_grid->RowGetHeight(0));

    // Clicks in the frozen parts report their cells too.
    Click(CellPoint(10, 1));
    ASSERT_TRUE(WaitFor(EVT_VURAVO_CELL_CHECKBOX_CHECKED));
    EXPECT_EQ(Events(EVT_VURAVO_CELL_CHECKBOX_CHECKED)[0].nRow, 10);
    Click(CellPoint(0, 3));
    // The click on the tick box already reported one release, so the click on the header is the
    // second.
    ASSERT_TRUE(WaitFor(EVT_VURAVO_LCLICK_UP, 2));
    EXPECT_EQ(Events(EVT_VURAVO_LCLICK_UP).back().nRow, 0);
    EXPECT_EQ(Events(EVT_VURAVO_LCLICK_UP).back().nCol, 3);
}

TEST_F(VuRaVOWindowTest, FreezeWaitsUntilTheWindowHasRoom)
{
    // Created as a placeholder and laid out later, as the data-add page does.
    ASSERT_TRUE(m_grid->Create(wxRect(0, 0, 1, 1), m_panel, kGridId));
    platform::SetUpVuRaVO(*m_grid);
    platform::LayOutVuRaVO(*m_grid, {{L"序", 25}, {L"选", 21}, {L"项目名称", 85}}, 1);
    m_grid->GridSetFreezeLeftCols(1);
    m_frame->Show();
    RunEventLoopFor(100ms);
    wxGrid* window = m_grid->GetWindow();
    EXPECT_EQ(window->GetNumberFrozenRows(), 0);  // only the header row so far
    for (int r = 0; r < 5; ++r)
        platform::AppendVuRaVORow(*m_grid);
    // Only now are there both rows to scroll, six with the header, and room to show them. Both
    // frozen counts are expected to come from this without another call to freeze.
    window->SetSize(0, 0, 400, 300);
    EXPECT_TRUE(RunEventLoopUntil([&] { return window->GetNumberFrozenRows() == 1; }, 2s));
    EXPECT_EQ(window->GetNumberFrozenCols(), 1);
}

TEST_F(VuRaVOWindowTest, GridEmptiedAndLaidOutAgainWhileShown)
{
    wxGrid* window = Open();
    // A freeze, a cursor and a selection in the cells about to go are set up together, so the
    // emptying has to let go of all three.
    m_grid->GridSetFreezeLeftCols(2);
    window->SetGridCursor(5, 3);
    window->SelectBlock(3, 2, 6, 4);
    EXPECT_TRUE(RunEventLoopUntil([&] { return window->GetNumberFrozenCols() == 2; }, 2s));

    // Clearing the data rows keeps the header; emptying keeps nothing.
    EXPECT_EQ(m_grid->RowDelete(1, m_grid->RowGetCount() - 1), kRows);
    EXPECT_EQ(window->GetNumberRows(), 1);
    RunEventLoopFor(50ms);
    m_grid->GridDeleteAllCells();
    m_grid->RowResetFixed();
    EXPECT_EQ(window->GetNumberRows(), 0);
    EXPECT_EQ(window->GetNumberCols(), 0);
    RunEventLoopFor(50ms);

    // Four columns now instead of five, so a count or position kept from the first layout would
    // show.
    platform::LayOutVuRaVO(*m_grid, {{L"序", 25}, {L"选", 21}, {L"项目名称", 85}, {L"单位", 60}}, 1);
    for (int r = 1; r <= 3; ++r) {
        platform::AppendVuRaVORow(*m_grid);
        m_grid->CellSetControl(r, 1, platform::kVuRaVOTickBox);
    }
    EXPECT_TRUE(RunEventLoopUntil([&] { return window->GetNumberFrozenRows() == 1; }, 2s));
    EXPECT_EQ(window->GetNumberCols(), 4);
    EXPECT_EQ(m_grid->CellGetValue(0, 2), L"项目名称");
    // A real click shows that the new cells are drawn where CellGetRect says and that their
    // controls react.
    Click(CellPoint(2, 1));
    ASSERT_TRUE(WaitFor(EVT_VURAVO_CELL_CHECKBOX_CHECKED));
    EXPECT_EQ(m_grid->CellGetChecked(2, 1), 1);
}

TEST_F(VuRaVOWindowTest, SelectionRangesAndTheirCells)
{
    wxGrid* window = Open();
    long r1 = 0, c1 = 0, r2 = 0, c2 = 0, row = 0, col = 0;

    ASSERT_EQ(m_grid->RowSelect(5), 1);
    ASSERT_EQ(m_grid->GridGetSelectRange(&r1, &c1, &r2, &c2), 1);
    // A selected row covers columns 0 to 4, five cells. They are numbered from 0, so number 4 is
    // the last and number 5 is refused with 0.
    EXPECT_EQ((std::vector<long>{r1, c1, r2, c2}), (std::vector<long>{5, 0, 5, 4}));
    EXPECT_EQ(m_grid->GridGetSelectedCount(), 5);
    EXPECT_EQ(m_grid->GridGetSelectedCell(4, &row, &col), 1);
    EXPECT_EQ((std::vector<long>{row, col}), (std::vector<long>{5, 4}));
    EXPECT_EQ(m_grid->GridGetSelectedCell(5, &row, &col), 0);

    // A block dragged with the mouse, walked row by row.
    wxUIActionSimulator sim;
    sim.MouseMove(CellPoint(2, 3));
    RunEventLoopFor(30ms);
    sim.MouseDown();
    RunEventLoopFor(30ms);
    for (int step = 1; step <= 4; ++step) {
        // Moves the pointer in quarters of the way, so that the window sees motion with the button
        // held instead of one jump. Multiplying before dividing keeps the steps from being rounded
        // away, and step 4 ends exactly on the target.
        sim.MouseMove(CellPoint(2, 3) + (CellPoint(4, 4) - CellPoint(2, 3)) * step / 4);
        RunEventLoopFor(30ms);
    }
    sim.MouseMove(CellPoint(4, 4, wxPoint(20, 10)));
    RunEventLoopFor(60ms);
    sim.MouseUp();
    RunEventLoopFor(100ms);
    ASSERT_EQ(m_grid->GridGetSelectRange(&r1, &c1, &r2, &c2), 1);
    EXPECT_EQ((std::vector<long>{r1, c1, r2, c2}), (std::vector<long>{2, 3, 4, 4}));
    EXPECT_EQ(m_grid->GridGetSelectedCount(), 6);
    ASSERT_EQ(m_grid->GridGetSelectedCell(3, &row, &col), 1);
    // The block is two columns wide. Cell 3 is one full row down and one column in: row 2 + 1 and
    // column 3 + 1.
    EXPECT_EQ((std::vector<long>{row, col}), (std::vector<long>{3, 4}));

    // Nothing selected: the cursor cell is the selection.
    m_grid->GridClearSelection();
    window->SetGridCursor(6, 3);
    ASSERT_EQ(m_grid->GridGetSelectRange(&r1, &c1, &r2, &c2), 1);
    EXPECT_EQ((std::vector<long>{r1, c1, r2, c2}), (std::vector<long>{6, 3, 6, 3}));
    EXPECT_EQ(m_grid->GridGetSelectedCount(), 1);

    // A click on a row number selects that row.
    Click(CellPoint(9, 0));
    ASSERT_EQ(m_grid->GridGetSelectRange(&r1, &c1, &r2, &c2), 1);
    EXPECT_EQ((std::vector<long>{r1, c1, r2, c2}), (std::vector<long>{9, 0, 9, 4}));
}

TEST_F(VuRaVOWindowTest, KeysReachTheOwnerAndDeleteEmptiesEditableCells)
{
    wxGrid* window = Open();
    // Rows 2 to 4 get the same text and the middle one is made read-only, so one key press on the
    // block shows both outcomes.
    for (long r = 2; r <= 4; ++r)
        m_grid->CellSetValue(r, 3, L"米");
    m_grid->CellSetReadOnly(3, 3, 1);
    window->SetFocus();
    window->SetGridCursor(2, 3);
    window->SelectBlock(2, 3, 4, 3);
    RunEventLoopFor(50ms);

    wxUIActionSimulator sim;
    sim.Char(WXK_DELETE);
    // The release comes after the press that empties the cells, so once it is here the texts can
    // be read.
    ASSERT_TRUE(WaitFor(EVT_VURAVO_KEY_UP));
    EXPECT_EQ(m_grid->CellGetValue(2, 3), "");
    EXPECT_EQ(m_grid->CellGetValue(3, 3), L"米");  // read-only
    EXPECT_EQ(m_grid->CellGetValue(4, 3), "");
    // 46 is the virtual key code of Delete. WXK_DELETE has another value, so the grid translates
    // the key before it tells the owner.
    EXPECT_EQ(Events(EVT_VURAVO_KEY_PRESS).back().nChar, 46);
    EXPECT_EQ(Events(EVT_VURAVO_KEY_UP).back().nChar, 46);

    // Ctrl and a letter come as the virtual key codes the owners test.
    sim.Char('c', wxMOD_CONTROL);
    // One release came from Delete. Ctrl and C are two keys and add two more, which makes 3.
    ASSERT_TRUE(WaitFor(EVT_VURAVO_KEY_UP, 3));
    std::vector<long> pressed;
    for (const CVuRaVOEvent& e : Events(EVT_VURAVO_KEY_PRESS))
        pressed.push_back(e.nChar);
    // Only presence is checked, not order: 17 is the code of Ctrl and 67 that of the letter C.
    EXPECT_NE(std::find(pressed.begin(), pressed.end(), 17), pressed.end());
    EXPECT_NE(std::find(pressed.begin(), pressed.end(), 67), pressed.end());

    // A row showing an owner's line is emptied the same, its other texts
    // kept.
    const std::vector<std::string> line = {"1", "", "管", "米", "x"};
    // The callback returns views into line, not copies, and an empty view for a column past the
    // fifth.
    ASSERT_EQ(m_grid->RowAppendLines(0, 1, [&line](long, long col) {
        return col < 5 ? std::string_view(line[static_cast<size_t>(col)]) : std::string_view();
    }), 1);
    const long last = m_grid->RowGetCount() - 1;
    window->SetGridCursor(last, 3);
    window->SelectBlock(last, 3, last, 3);
    RunEventLoopFor(50ms);
    // Earlier keys have already been counted, so the wait below asks for one more than there are
    // now.
    const size_t ups = Events(EVT_VURAVO_KEY_UP).size();
    sim.Char(WXK_DELETE);
    ASSERT_TRUE(WaitFor(EVT_VURAVO_KEY_UP, ups + 1));
    EXPECT_EQ(m_grid->CellGetValue(last, 3), "");
    EXPECT_EQ(m_grid->CellGetValue(last, 2), L"管");
    // The cell is empty in the grid while the owner's own string keeps its text: deleting does not
    // write back to the line.
    EXPECT_EQ(line[3], "米");
}

TEST_F(VuRaVOWindowTest, DoubleClickReportsTheCellAndOpensNoEditor)
{
    wxGrid* window = Open();
    DoubleClick(CellPoint(0, 3));
    ASSERT_TRUE(WaitFor(EVT_VURAVO_DBLCLICK));
    EXPECT_EQ(Events(EVT_VURAVO_DBLCLICK)[0].nRow, 0);
    EXPECT_EQ(Events(EVT_VURAVO_DBLCLICK)[0].nCol, 3);

    DoubleClick(CellPoint(5, 3));
    ASSERT_TRUE(WaitFor(EVT_VURAVO_DBLCLICK, 2));
    EXPECT_EQ(Events(EVT_VURAVO_DBLCLICK)[1].nRow, 5);
    // Gives an editor that would open late the time to do so before its absence is checked.
    RunEventLoopFor(300ms);
    EXPECT_FALSE(window->IsCellEditControlShown());
}

// What an owner's double click asks for: the cell's editor as F2 opens it,
// only where a text may be typed, and its end told as of any edit.
TEST_F(VuRaVOWindowTest, StartEditOpensOnlyCellsThatTakeAText)
{
    wxGrid* window = Open();
    m_grid->CellSetReadOnly(6, 3, 1);
    // refused and opens are separate because the two calls differ: CellIsEditable does not count
    // the owner's refusal, CellStartEdit does. The refused case at (7, 3) is therefore editable
    // and still returns 0.
    const struct {
        const char* name;
        long row, col;
        bool refused;  // by the owner
        bool opens;
    } cases[] = {
        {"a text", 4, 3, false, true},
        {"a picker's text beside its button", 5, 2, false, true},
        {"a row below the view, scrolled to", kRows, 3, false, true},
        {"the header", 0, 3, false, false},
        {"the number column", 4, 0, false, false},
        {"a tick box", 4, 1, false, false},
        {"a read-only cell", 6, 3, false, false},
        {"an edit the owner refuses", 7, 3, true, false},
        {"outside the grid", kRows + 1, 3, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_refuseEdit = c.refused;
        EXPECT_EQ(m_grid->CellIsEditable(c.row, c.col), c.opens || c.refused);
        EXPECT_EQ(m_grid->CellStartEdit(c.row, c.col), c.opens ? 1 : 0);
        EXPECT_EQ(window->IsCellEditControlShown(), c.opens);
        if (c.opens) {
            EXPECT_EQ(window->GetGridCursorRow(), c.row);
            EXPECT_EQ(window->GetGridCursorCol(), c.col);
            // The last row is below the view when its case starts, so for that one this shows that
            // the grid scrolled to the cell.
            EXPECT_TRUE(window->IsVisible(static_cast<int>(c.row), static_cast<int>(c.col)));
        }
        // Closes what the case opened, so that the next one starts without an editor. For the
        // cases that opened nothing it has no effect.
        window->DisableCellEditControl();
        RunEventLoopFor(30ms);
    }
    m_refuseEdit = false;

    // The cases above that opened an editor have also ended it, so the count continues from here,
    // and back() is used to get the newest event.
    const size_t ended = Events(EVT_VURAVO_CELL_END_EDIT).size();
    ASSERT_EQ(m_grid->CellStartEdit(4, 3), 1);
    auto* control = dynamic_cast<wxTextCtrl*>(wxGridCellEditorPtr(window->GetCellEditor(4, 3))->GetWindow());
    ASSERT_NE(control, nullptr);
    control->SetValue(L"千克");
    window->DisableCellEditControl();
    ASSERT_TRUE(WaitFor(EVT_VURAVO_CELL_END_EDIT, ended + 1));
    const CVuRaVOEvent end = Events(EVT_VURAVO_CELL_END_EDIT).back();
    EXPECT_EQ(end.nRow, 4);
    EXPECT_EQ(end.nCol, 3);
    EXPECT_EQ(end.nType, 1);
    EXPECT_EQ(m_grid->CellGetValue(4, 3), L"千克");

    // A grid made read-only as a whole opens nothing.
    m_grid->GridSetReadOnly(1);
    EXPECT_FALSE(m_grid->CellIsEditable(4, 3));
    EXPECT_EQ(m_grid->CellStartEdit(4, 3), 0);
}

TEST_F(VuRaVOWindowTest, ColumnResizeCanBeRefused)
{
    wxGrid* window = Open();
    // What wxGrid does when the user drags a column border.
    auto drag = [&](int col, int width) {
        // Setting a width from code sends no event, so the one a drag would cause is built and
        // sent by hand. By then the window already has the new width, as it has after a real drag.
        window->SetColSize(col, width);
        wxGridSizeEvent sized(kGridId, wxEVT_GRID_COL_SIZE, window, col);
        window->GetEventHandler()->ProcessEvent(sized);
    };
    drag(3, 160);
    EXPECT_EQ(m_grid->ColumnGetWidth(3), 160);
    m_refuseResize = true;
    drag(3, 60);
    // The window had already gone to 60 when the owner refused, so the grid has to set it back to
    // the 160 its data still holds.
    EXPECT_EQ(window->GetColSize(3), 160);
    EXPECT_EQ(m_grid->ColumnGetWidth(3), 160);
    EXPECT_EQ(Events(EVT_VURAVO_COLUMN_RESIZE).size(), 2u);
}

TEST_F(VuRaVOWindowTest, GridDestroyedWithAnEditOpenEndsCleanly)
{
    wxGrid* window = Open();
    ASSERT_EQ(m_grid->CellSetControl(6, 3, L"<control controltype=\"combobox\" items=\"甲|乙\"></control>"), 1);
    window->SetGridCursor(6, 3);
    window->EnableCellEditControl();
    ASSERT_TRUE(window->IsCellEditControlShown());
    // The owner's grid goes first; its window goes with it.
    wxWeakRef<wxGrid> gone(window);
    m_grid.reset();
    // Checked before the event loop runs: the window has to be gone when the grid's destructor
    // returns, not at the next idle time.
    EXPECT_FALSE(gone);
    RunEventLoopFor(50ms);
}

TEST_F(VuRaVOWindowTest, WindowDestroyedWithAnEditOpenLeavesTheDataUsable)
{
    wxGrid* window = Open();
    window->SetGridCursor(4, 2);  // the picker column: text edit beside the button
    window->EnableCellEditControl();
    ASSERT_TRUE(window->IsCellEditControlShown());
    DestroyFrame();
    // From here on the grid holds data without a window. Calls on cell texts go on working, while
    // those that need a selection return 0, the range being set to -1.
    EXPECT_EQ(m_grid->GetWindow(), nullptr);
    EXPECT_EQ(m_grid->CellSetValue(4, 2, L"仍在"), 1);
    EXPECT_EQ(m_grid->CellGetValue(4, 2), L"仍在");
    EXPECT_EQ(m_grid->RowSelect(4), 0);
    long r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    EXPECT_EQ(m_grid->GridGetSelectRange(&r1, &c1, &r2, &c2), 0);
    EXPECT_EQ(r1, -1);
}

// Counts that shrink under fixed rows or frozen columns: wxGrid must never be
// told of fewer rows or columns than it has frozen.
TEST_F(VuRaVOWindowTest, CountsShrinkBelowTheFreezeWithoutFault)
{
    struct Case {
        const char* name;
        std::function<void(CVuRaVO&)> freeze;
        int frozenRows, frozenCols;  // what the freeze comes to
        std::function<void(CVuRaVO&)> shrink;
        long rows, cols;  // the counts after
    };
    // The first freeze gives 2 rows and the 1 column frozen by the layout. The second gives the
    // header row and 3 columns. The cases below list these as the counts to wait for.
    const auto twoFixedRows = [](CVuRaVO& g) { g.RowSetFixedCount(2); };
    const auto threeFrozenCols = [](CVuRaVO& g) { g.GridSetFreezeLeftCols(3); };
    // The grid starts with 31 rows and 5 columns. Deleting 30 rows from row 1 leaves the header
    // alone, and deleting 4 columns from column 0 leaves one, both fewer than are frozen at that
    // moment.
    const Case cases[] = {
        {"emptied with two fixed rows", twoFixedRows, 2, 1,
         [](CVuRaVO& g) { g.GridDeleteAllCells(); g.RowResetFixed(); }, 0, 0},
        {"emptied under frozen columns", threeFrozenCols, 1, 3,
         [](CVuRaVO& g) { g.GridDeleteAllCells(); g.RowResetFixed(); }, 0, 0},
        {"two fixed rows, data rows deleted", twoFixedRows, 2, 1, [](CVuRaVO& g) { g.RowDelete(1, kRows); }, 1, 5},
        {"two fixed rows, one row left", twoFixedRows, 2, 1, [](CVuRaVO& g) { g.RowSetCount(1); }, 1, 5},
        {"three frozen columns, two columns left", threeFrozenCols, 1, 3, [](CVuRaVO& g) { g.ColumnSetCount(2); },
         kRows + 1, 2},
        {"three frozen columns, four deleted", threeFrozenCols, 1, 3, [](CVuRaVO& g) { g.ColumnDelete(0, 4); },
         kRows + 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_grid = std::make_unique<CVuRaVO>();
        wxGrid* window = Open();
        c.freeze(*m_grid);
        // The freeze must be in force in the window before the counts shrink, otherwise the case
        // would not test what it is named for.
        ASSERT_TRUE(RunEventLoopUntil(
            [&] { return window->GetNumberFrozenRows() == c.frozenRows && window->GetNumberFrozenCols() == c.frozenCols; },
            2s));

        c.shrink(*m_grid);
        RunEventLoopFor(50ms);  // painted with the new counts
        EXPECT_EQ(window->GetNumberRows(), c.rows);
        EXPECT_EQ(window->GetNumberCols(), c.cols);
        EXPECT_EQ(Inconsistency(), "");
        EXPECT_TRUE(AssertRecorder::Failures().empty()) << AssertRecorder::Text();

        // Laid out again, the grid freezes its header row once more.
        platform::LayOutVuRaVO(*m_grid, {{L"序", 25}, {L"选", 21}, {L"项目名称", 85}}, 1);
        for (int r = 0; r < 3; ++r)
            platform::AppendVuRaVORow(*m_grid);
        EXPECT_TRUE(RunEventLoopUntil([&] { return window->GetNumberFrozenRows() == 1; }, 2s));
        EXPECT_TRUE(AssertRecorder::Failures().empty()) << AssertRecorder::Text();
        // What was found has been reported for this case; left in the list, it would be reported
        // again by the next case and by TearDown.
        AssertRecorder::Failures().clear();
    }
}

// Rows or columns removed under a selection leave it on the cells that stay.
TEST_F(VuRaVOWindowTest, SelectionKeepsToTheCellsThatStay)
{
    struct Case {
        const char* name;
        std::vector<int> block;  // selected: top, left, bottom, right
        std::function<void(CVuRaVO&)> remove;
        std::vector<long> range;  // GridGetSelectRange after
    };
    // Worked through: with columns 2 and 3 deleted, column 4 moves to 2 and a block over 1 to 4
    // becomes 1 to 2. With 5 rows deleted above, rows 20 to 22 become 15 to 17. With 27 rows left,
    // the last index is 26.
    const Case cases[] = {
        {"a selected row, the last columns gone", {5, 0, 5, 4}, [](CVuRaVO& g) { g.ColumnSetCount(3); }, {5, 0, 5, 2}},
        {"rows gone from inside a block down", {3, 2, 6, 3}, [](CVuRaVO& g) { g.RowDelete(5, 10); }, {3, 2, 4, 3}},
        {"rows gone above a block", {20, 2, 22, 3}, [](CVuRaVO& g) { g.RowDelete(2, 5); }, {15, 2, 17, 3}},
        {"the last rows gone from inside a block", {25, 2, 28, 3}, [](CVuRaVO& g) { g.RowSetCount(27); },
         {25, 2, 26, 3}},
        {"columns gone inside a block", {3, 1, 4, 4}, [](CVuRaVO& g) { g.ColumnDelete(2, 2); }, {3, 1, 4, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_grid = std::make_unique<CVuRaVO>();
        wxGrid* window = Open();
        window->SelectBlock(c.block[0], c.block[1], c.block[2], c.block[3]);
        c.remove(*m_grid);
        long r1 = 0, c1 = 0, r2 = 0, c2 = 0;
        // Read before the event loop runs again, so the selection has to be right as soon as the
        // removing call returns.
        m_grid->GridGetSelectRange(&r1, &c1, &r2, &c2);
        EXPECT_EQ((std::vector<long>{r1, c1, r2, c2}), c.range);
        RunEventLoopFor(30ms);
        m_grid->GridClearSelection();
        EXPECT_TRUE(AssertRecorder::Failures().empty()) << AssertRecorder::Text();
        AssertRecorder::Failures().clear();
    }
}

// A change of the layout ends an open edit first, keeping what was typed,
// so that no editor is left over cells that moved or a window that wxGrid
// made afresh.
TEST_F(VuRaVOWindowTest, LayoutChangesEndAnOpenEditFirst)
{
    struct Case {
        const char* name;
        std::function<void(CVuRaVO&)> change;
        long row, col;  // where the typed text is afterwards (-1: gone with the cells)
    };
    // Two rows inserted above move the text from row 4 to 6. Sorting puts it last, in row kRows,
    // because the other rows hold "m", which sorts before it.
    const Case cases[] = {
        {"columns frozen", [](CVuRaVO& g) { g.GridSetFreezeLeftCols(2); }, 4, 3},
        {"two fixed rows", [](CVuRaVO& g) { g.RowSetFixedCount(2); }, 4, 3},
        {"fixed rows reset", [](CVuRaVO& g) { g.RowResetFixed(); }, 4, 3},
        {"column widened", [](CVuRaVO& g) { g.ColumnSetWidth(3, 160); }, 4, 3},
        {"row heightened", [](CVuRaVO& g) { g.RowSetHeight(4, 40); }, 4, 3},
        {"rows fitted", [](CVuRaVO& g) { g.GridAutoSizeRow(4); }, 4, 3},
        {"columns added", [](CVuRaVO& g) { g.ColumnSetCount(7); }, 4, 3},
        {"rows inserted above", [](CVuRaVO& g) { g.RowInsert(1, 2, 0); }, 6, 3},
        {"cells merged", [](CVuRaVO& g) { g.GridMergeCells(4, 3, 5, 4); }, 4, 3},
        {"column sorted", [](CVuRaVO& g) { g.GridSortColumn(3, 1); }, kRows, 3},
        {"emptied", [](CVuRaVO& g) { g.GridDeleteAllCells(); }, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_grid = std::make_unique<CVuRaVO>();
        // Cleared after the old grid is gone, so the wait below cannot be met by an edit that
        // ended in an earlier case.
        m_events.clear();
        wxGrid* window = Open();
        ASSERT_NO_FATAL_FAILURE(TypeInto(4, 3, L"千克"));

        c.change(*m_grid);
        // Checked right after the call, with no events run between: the change itself has to end
        // the edit.
        EXPECT_FALSE(window->IsCellEditControlEnabled());
        EXPECT_TRUE(WaitFor(EVT_VURAVO_CELL_END_EDIT));
        for (const CVuRaVOEvent& end : Events(EVT_VURAVO_CELL_END_EDIT)) {
            // The event names the cell as it was while being edited, even if the change then moves
            // the text. That is why it is (4, 3) in the case that ends up in row 6 too.
            EXPECT_EQ((std::vector<long>{end.nRow, end.nCol}), (std::vector<long>{4, 3}));
            // When the grid is emptied, neither the kind of end nor the text is checked, as the
            // cell is gone.
            if (c.row >= 0) {
                EXPECT_EQ(end.nType, 1);
            }
        }
        if (c.row >= 0) {
            EXPECT_EQ(m_grid->CellGetValue(c.row, c.col), L"千克");
        }
        window->DisableCellEditControl();  // what a change left open
        RunEventLoopFor(30ms);
        EXPECT_EQ(Inconsistency(), "");
        EXPECT_TRUE(AssertRecorder::Failures().empty()) << AssertRecorder::Text();
        AssertRecorder::Failures().clear();
    }
}

// Thousands of calls of the grid's methods drawn at random, with the window
// shown and painting between them: wxGrid raises no assertion and keeps its
// counts and freeze in step with the data. A failure names the seed, the step
// and the calls just before it, so it can be replayed.
TEST_F(VuRaVOWindowTest, RandomCallsKeepTheWindowInStep)
{
    constexpr int kSteps = 1000;
    for (const unsigned seed : {7u, 1234u, 90210u}) {
        m_grid = std::make_unique<CVuRaVO>();
        wxGrid* window = Open();
        // The generator gives the same numbers for a seed everywhere, but the standard leaves the
        // distributions to the library, so a replay needs the same one.
        std::mt19937 rng(seed);
        const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        // Both ends are one outside the grid: with 31 rows this draws -1 to 31, so calls with a
        // row that does not exist are part of the mix. In an empty grid it draws -1 or 0.
        const auto anyRow = [&] { return pick(-1, static_cast<int>(m_grid->RowGetCount())); };
        const auto anyCol = [&] { return pick(-1, static_cast<int>(m_grid->ColumnGetCount())); };
        // The operations draw an index from 0 to 5 for these texts and from 0 to 4 for the
        // controls below. A longer or shorter array needs its range changed too.
        const wxString texts[] = {L"", L"m", L"12.5", L"名称", L"很长的一段文字，会折成好几行显示在格子里", L"一\n二\n三"};
        const wxString controls[] = {L"", platform::kVuRaVOTickBox, platform::kVuRaVODropDownButton,
                                     platform::kVuRaVOBackupButton,
                                     L"<control controltype=\"combobox\" items=\"甲|乙|丙\"></control>"};

        struct Op {
            int weight;
            std::function<std::string()> run;  // does the call, says what it was
        };
        const auto str = [](const char* format, auto... args) {
            return platform::ToUtf8(wxString::Format(format, args...));
        };
        // Adding, removing or reordering an entry, or drawing one more number in it, changes what
        // each seed does from then on. A reported step can be replayed only with the same list.
        const std::vector<Op> ops = {
            {3, [&] { long n = pick(0, 40); m_grid->RowSetCount(n); return str("RowSetCount(%ld)", n); }},
            {3, [&] { long n = pick(0, 8); m_grid->ColumnSetCount(n); return str("ColumnSetCount(%ld)", n); }},
            {4, [&] { long r = anyRow(), n = pick(1, 5), a = pick(0, 1); m_grid->RowInsert(r, n, a);
                      return str("RowInsert(%ld, %ld, %ld)", r, n, a); }},
            {4, [&] { long r = anyRow(), n = pick(1, 12); m_grid->RowDelete(r, n);
                      return str("RowDelete(%ld, %ld)", r, n); }},
            {2, [&] { long c = anyCol(), n = pick(1, 3); m_grid->ColumnDelete(c, n);
                      return str("ColumnDelete(%ld, %ld)", c, n); }},
            {3, [&] { long n = pick(0, 3); m_grid->RowSetFixedCount(n); return str("RowSetFixedCount(%ld)", n); }},
            {3, [&] { long n = pick(0, 3); m_grid->ColumnSetFixedCount(n);
                      return str("ColumnSetFixedCount(%ld)", n); }},
            {3, [&] { long n = pick(0, 5); m_grid->GridSetFreezeLeftCols(n);
                      return str("GridSetFreezeLeftCols(%ld)", n); }},
            {1, [&] { m_grid->RowResetFixed(); return std::string("RowResetFixed()"); }},
            {1, [&] { m_grid->GridDeleteAllCells(); return std::string("GridDeleteAllCells()"); }},
            {1, [&] { platform::LayOutVuRaVO(*m_grid, {{L"序", 30}, {L"选", 21}, {L"名称", 120}, {L"单位", 60}}, 1);
                      return std::string("LayOutVuRaVO(4 columns)"); }},
            {8, [&] { long r = anyRow(), c = anyCol(); int t = pick(0, 5); m_grid->CellSetValue(r, c, texts[t]);
                      return str("CellSetValue(%ld, %ld, text %d)", r, c, t); }},
            {2, [&] { long r = anyRow(), c = anyCol(), w = pick(0, 1); m_grid->CellSetTextWrap(r, c, w);
                      return str("CellSetTextWrap(%ld, %ld, %ld)", r, c, w); }},
            {3, [&] { long r = anyRow(), c = anyCol(); int k = pick(0, 4); m_grid->CellSetControl(r, c, controls[k]);
                      return str("CellSetControl(%ld, %ld, control %d)", r, c, k); }},
            {1, [&] { long r = anyRow(), c = anyCol(), ro = pick(0, 1); m_grid->CellSetReadOnly(r, c, ro);
                      return str("CellSetReadOnly(%ld, %ld, %ld)", r, c, ro); }},
            {3, [&] { long r = anyRow(), c = anyCol(), r2 = r + pick(0, 3), c2 = c + pick(0, 2);
                      m_grid->GridMergeCells(r, c, r2, c2);
                      return str("GridMergeCells(%ld, %ld, %ld, %ld)", r, c, r2, c2); }},
            {2, [&] { long c = anyCol(), a = pick(0, 1); m_grid->GridSortColumn(c, a);
                      return str("GridSortColumn(%ld, %ld)", c, a); }},
            {2, [&] { long c = anyCol(), w = pick(0, 160); m_grid->ColumnSetWidth(c, w);
                      return str("ColumnSetWidth(%ld, %ld)", c, w); }},
            {2, [&] { long r = anyRow(), h = pick(0, 60); m_grid->RowSetHeight(r, h);
                      return str("RowSetHeight(%ld, %ld)", r, h); }},
            {1, [&] { long r = anyRow(); m_grid->GridAutoSizeRow(r); return str("GridAutoSizeRow(%ld)", r); }},
            {5, [&] {
                 long r = anyRow(), c = anyCol();
                 // The drawn cell may lie outside the grid, which wxGrid would answer with an
                 // assertion of its own, so such a draw does nothing but is still logged.
                 if (r >= 0 && c >= 0 && r < window->GetNumberRows() && c < window->GetNumberCols()) {
                     window->SetGridCursor(r, c);
                     if (window->GetGridCursorRow() == r && window->GetGridCursorCol() == c &&
                         window->CanEnableCellControl()) {
                         window->EnableCellEditControl();
                         wxGridCellEditorPtr editor(window->GetCellEditor(r, c));
                         // A cell with a drop-down list has no plain text control and keeps its
                         // value. The editor stays open on purpose, so that the calls after it
                         // meet an open edit.
                         if (auto* text = dynamic_cast<wxTextCtrl*>(editor->GetWindow()))
                             text->SetValue("typed");
                     }
                 }
                 return str("edit at (%ld, %ld)", r, c); }},
            {2, [&] { window->DisableCellEditControl(); return std::string("edit ended"); }},
            {2, [&] { long r = anyRow(); m_grid->RowSelect(r); return str("RowSelect(%ld)", r); }},
            {1, [&] { m_grid->GridClearSelection(); return std::string("GridClearSelection()"); }},
            {2, [&] { long r = anyRow(); m_grid->RowSetTop(r); return str("RowSetTop(%ld)", r); }},
            {2, [&] { long r = anyRow(), c = anyCol();
                      CDiDaTree* tree = m_grid->GridAddTree(r, c);
                      // A tree cannot be made for every drawn cell, so the result is tested before
                      // nodes are added.
                      if (tree) {
                          const long node = tree->AddNode(-1, "a");
                          tree->AddNode(node, "b");
                      }
                      return str("GridAddTree(%ld, %ld) with two nodes", r, c); }},
            {2, [&] { long r = anyRow(), c = anyCol();
                      if (CDiDaTree* tree = m_grid->GridGetTreeEx(r, c))
                          tree->Expand(r, !tree->IsExpanded(r));
                      return str("tree node (%ld, %ld) opened or closed", r, c); }},
            {2, [&] { long d = pick(0, 1); m_grid->GridSetAllowDraw(d); return str("GridSetAllowDraw(%ld)", d); }},
            {1, [&] { long a = pick(0, 1); m_grid->GridSetAllowAutoSizeRow(a);
                      return str("GridSetAllowAutoSizeRow(%ld)", a); }},
            {4, [&] { RunEventLoopFor(2ms); return std::string("events handled"); }},
        };
        std::vector<int> weights;
        for (const Op& op : ops)
            weights.push_back(op.weight);
        // Gives each operation its share of the total weight of 75, so CellSetValue with 8 is
        // drawn about once in nine steps.
        std::discrete_distribution<size_t> which(weights.begin(), weights.end());

        std::deque<std::string> trail;
        std::string fault;
        for (int step = 0; step < kSteps && fault.empty(); ++step) {
            trail.push_back(ops[which(rng)].run());
            // Twelve calls are kept for the report, the newest last.
            if (trail.size() > 12)
                trail.pop_front();
            // Runs events after steps 19, 39 and so on, so the window gets to paint even if the
            // operation that handles events is not drawn for a while.
            if (step % 20 == 19)
                RunEventLoopFor(1ms);
            // Compared after each single step, also with drawing turned off, so the counts have to
            // agree at once and the fault points at the call that caused it.
            fault = Inconsistency();
            if (!AssertRecorder::Failures().empty())
                fault += AssertRecorder::Text();
            if (!fault.empty())
                fault = str("seed %u, step %d: ", seed, step) + fault;
        }
        // A random call may have left drawing off. Turning it on brings out the work held back
        // until then, and its assertions are checked below.
        m_grid->GridSetAllowDraw(1);
        RunEventLoopFor(20ms);
        if (fault.empty() && !AssertRecorder::Failures().empty())
            fault = str("seed %u, at the end:", seed) + AssertRecorder::Text();
        if (!fault.empty()) {
            fault += "\nlast calls:";
            for (const std::string& call : trail)
                fault += "\n  " + call;
            ADD_FAILURE() << fault;
            // The first seed that fails ends the test: seeds after it are not run, and the report
            // stays limited to one trail.
            return;
        }
    }
}

}  // namespace

namespace {

// A wrapped text's fitted height as a grid that never measured it before
// gives it: the yardstick for a grid that measured the same text at another
// width or size.
long VuRaVOFreshHeight(wxWindow* parent, const wxString& text, int width, short fontSize)
{
    // A local grid, so it and its window are gone when the height is returned. Its own id keeps
    // its events out of m_events.
    CVuRaVO fresh;
    EXPECT_TRUE(fresh.Create(wxRect(10, 10, 400, 200), parent, kGridId + 1));
    platform::SetUpVuRaVO(fresh);
    platform::LayOutVuRaVO(fresh, {{L"序号", 40}, {L"计算式", width}}, 1);
    // Size, wrapping and text are in place before the row is fitted, so the text is measured at
    // the final settings alone.
    fresh.GridSetTextFontSize(fontSize);
    platform::AppendVuRaVORow(fresh);
    fresh.CellSetTextWrap(1, 1, 1);
    fresh.CellSetValue(1, 1, text);
    fresh.GridAutoSizeRow(1);
    return fresh.RowGetHeight(1);
}

}  // namespace

TEST_F(VuRaVOWindowTest, WrappedTextsAreFittedAgainAtANewWidthOrSize)
{
    Open();
    const wxString text = wxString::FromUTF8("(12.50+3.00+4.75+8.20+6.60+1.25+9.90)*2.5+长度*系数+扣减面积");
    m_grid->CellSetTextWrap(1, 3, 1);
    m_grid->CellSetValue(1, 3, text);
    m_grid->GridAutoSizeRow(1);
    const long wide = m_grid->RowGetHeight(1);
    // 100 is the width Open gives column 3, so both grids wrap the text in the same space.
    EXPECT_EQ(wide, VuRaVOFreshHeight(m_panel, text, 100, 9));

    // The same text measured before at another width or size is measured
    // again, not taken from what the grid remembers.
    m_grid->ColumnSetWidth(3, 60);
    m_grid->GridAutoSizeRow(1);
    const long narrow = m_grid->RowGetHeight(1);
    // A height remembered from width 100 would come out equal here, so the strict comparison shows
    // that the text was measured again. The next one shows that the new height is the right one.
    EXPECT_GT(narrow, wide);
    EXPECT_EQ(narrow, VuRaVOFreshHeight(m_panel, text, 60, 9));

    m_grid->GridSetTextFontSize(14);
    m_grid->GridAutoSizeRow(1);
    EXPECT_GT(m_grid->RowGetHeight(1), narrow);
    EXPECT_EQ(m_grid->RowGetHeight(1), VuRaVOFreshHeight(m_panel, text, 60, 14));

    // Filled again as a whole, the rows come out as measured one by one.
    m_grid->GridSetAllowDraw(0);
    // Row 2 gets no call to GridAutoSizeRow. Its height has to come from turning drawing on again,
    // and match row 1, which has the same text, width and font size.
    m_grid->CellSetValue(2, 3, text);
    m_grid->CellSetTextWrap(2, 3, 1);
    m_grid->GridSetAllowDraw(1);
    EXPECT_EQ(m_grid->RowGetHeight(2), m_grid->RowGetHeight(1));
}
