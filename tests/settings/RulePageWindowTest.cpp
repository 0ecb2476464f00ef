// The rule page of the settings window in a real drawing window: the rules
// of the window's project type, the tick-list editing with the clipboard,
// the 标识 picker.
#include "drawing/DrawingWindowFixture.h"
#include "app/VeltranoApp.h"
#include "ui/GridLineColours.h"
#include "ui/TickList.h"
#include "ui/XPToolBar.h"
#include "settings/store/SettingsPageStore.h"
#include "platform/Clipboard.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVO.h"
#include "settings/DialogVtSet.h"
#include "settings/SettingsPages.h"
#include "ui/ProGridButton.h"
#include "TickListGrid.h"

#include <wx/grid.h>

namespace managertest {
namespace {

using Rules = std::vector<settingsdb::RuleEntry>;

// Unlike a fixture that opens everything in SetUp, this one leaves the opening to OpenRulePage, so
// a test can first put rules into the settings database and have the page find them there.
class RulePageTest : public DrawingWindowTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        MakePlan({{"墙", {0, 0}, {1000, 0}}});
    }

    // The settings window of the plan's drawing window on the rule page,
    // the project's type being "A".
    void OpenRulePage()
    {
        ASSERT_NO_FATAL_FAILURE(Start());
        frame = OpenPlan();
        ASSERT_NE(frame, nullptr);
        auto* view = dynamic_cast<CVeltranoView*>(frame->GetView());
        ASSERT_TRUE(view && view->m_pProject);
        // The type has to be set before the page is loaded, because the page reads the rules
        // stored for the type of the window's project.
        view->m_pProject->strProjectType = "A";
        // The window is created and shown directly instead of through its modal command. The steps
        // normally taken on opening are done by hand: the drawing window is handed over first,
        // then OnInitDialog runs, and only then is a page chosen.
        window = std::make_unique<CDialogVtSet>(frame);
        window->m_pFrame = frame;
        window->OnInitDialog();
        window->SetSize(900, 700);
        window->Show();
        window->ChoosePage(wxString::FromUTF8("计算规则设置"));
        ASSERT_NE(window->m_guize, nullptr);
        page = window->m_guize;
    }

    void TearDown() override
    {
        // The drawing window is the settings window's parent, and wxWidgets deletes children along
        // with their parent. The window must go first, or the unique_ptr would be left holding a
        // window that has already been deleted.
        window.reset();
        DrawingWindowTest::TearDown();
    }

    CVuRaVO& Grid() { return page->Grid(); }

    // The texts of columns 2 to 4, row by row.
    std::vector<std::vector<std::string>> Texts()
    {
        std::vector<std::vector<std::string>> rows;
        // Row 0 is the header, so a grid without rules gives an empty result.
        for (long row = 1; row < Grid().RowGetCount(); ++row)
            rows.push_back({platform::ToUtf8(Grid().CellGetValue(row, 2)), platform::ToUtf8(Grid().CellGetValue(row, 3)),
                            platform::ToUtf8(Grid().CellGetValue(row, 4))});
        return rows;
    }

    void Select(long top, long left, long bottom, long right) { SelectGridCells(Grid(), top, left, bottom, right); }
    void Key(long key, bool ctrl) { PressGridKey(*page, CCtrlGuize::IDC_GRID, key, ctrl); }

    CChildFrame* frame = nullptr;
    std::unique_ptr<CDialogVtSet> window;
    // Belongs to the settings window and is valid only as long as that window exists.
    CCtrlGuize* page = nullptr;
};

TEST_F(RulePageTest, SavesTheRulesOfItsProjectTypeAndCopiedRowsPasteBackAsTheyWere)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // The rules are stored in one run of the program and read in the next: Stop ends the first
    // run, and OpenRulePage starts another. The rules of type B are there to show that the page
    // neither loads nor overwrites them.
    settingsdb::StoreRules(*App().m_dbSet, "A", {{"面积", "主项", "x"}, {"长度", "相关项", ""}});
    settingsdb::StoreRules(*App().m_dbSet, "B", {{"体积", "主项", "b"}});
    Stop();
    ASSERT_NO_FATAL_FAILURE(OpenRulePage());
    using Texts_ = std::vector<std::vector<std::string>>;
    EXPECT_EQ(Texts(), (Texts_{{"面积", "主项", "x"}, {"长度", "相关项", ""}}));

    Grid().CellSetValue(1, 2, wxString::FromUTF8("面积*2'"));
    Grid().CellSetValue(2, 4, wxString::FromUTF8("第一行\n第二行"));
    Select(1, 2, 2, 4);
    Key('C', true);
    // Fields are separated by tabs and rows end in CRLF. The field with a line break is put in
    // quotes, so that pasting does not take 第二行 for a new row, while the apostrophe needs no
    // quoting.
    EXPECT_EQ(platform::ReadClipboardText(), "面积*2'\t主项\tx\r\n长度\t相关项\t\"第一行\n第二行\"\r\n");
    // This empties the six selected cells and keeps both rows, so the paste that follows has rows
    // to write into.
    Key(46, false);
    EXPECT_EQ(Texts(), (Texts_{{"", "", ""}, {"", "", ""}}));
    // One selected cell is enough: the copied block of two rows and three columns is laid out from
    // there to the right and down.
    Select(1, 2, 1, 2);
    Key('V', true);
    EXPECT_EQ(Texts(), (Texts_{{"面积*2'", "主项", "x"}, {"长度", "相关项", "第一行\n第二行"}}));

    // Text of other programs: lines ended by LF, the last without an end;
    // lines beyond the last row and the number and tick columns are dropped.
    const struct {
        const char* clipboard;
        long row, col;
        Texts_ expected;
    } pastes[] = {
        {"甲\t主项\n乙\t相关项", 1, 2, {{"甲", "主项", "x"}, {"乙", "相关项", "第一行\n第二行"}}},
        {"丙\r\n丁\r\n戊\r\n", 2, 2, {{"甲", "主项", "x"}, {"丙", "相关项", "第一行\n第二行"}}},
        {"1\t2\t己\t庚", 1, 0, {{"己", "庚", "x"}, {"丙", "相关项", "第一行\n第二行"}}},
    };
    // The pastes build on each other's results. The second starts in the last row, so 丙 is written
    // and 丁 and 戊 have no row to go to. The third starts in column 0, so 1 and 2 fall on the
    // number and tick columns, and 己 and 庚 land in columns 2 and 3.
    for (const auto& p : pastes) {
        SCOPED_TRACE(p.clipboard);
        ASSERT_TRUE(platform::WriteClipboardText(p.clipboard));
        Select(p.row, p.col, p.row, p.col);
        Key('V', true);
        EXPECT_EQ(Texts(), p.expected);
    }

    // Leaving the page rewrites type A only; quotes stay as typed.
    Grid().CellSetValue(1, 2, wxString::FromUTF8("面积*2'"));
    window->ChoosePage(wxString::FromUTF8("倍数"));
    EXPECT_EQ(settingsdb::ReadRules(*App().m_dbSet, "A"),
              (Rules{{"面积*2'", "庚", "x"}, {"丙", "相关项", "第一行\n第二行"}}));
    EXPECT_EQ(settingsdb::ReadRules(*App().m_dbSet, "B"), (Rules{{"体积", "主项", "b"}}));
    // Coming back fills the grid from the database again, so this compares what was stored and not
    // what the cells happened to hold before.
    window->ChoosePage(wxString::FromUTF8("计算规则设置"));
    EXPECT_EQ(Texts(), (Texts_{{"面积*2'", "庚", "x"}, {"丙", "相关项", "第一行\n第二行"}}));
}

TEST_F(RulePageTest, MarkedRowsMoveAndTicksColourTheRows)
{
    ASSERT_NO_FATAL_FAILURE(OpenRulePage());
    frame::TickListEditor& editor = page->Editor();
    for (int n = 0; n < 5; ++n) {
        // Selects the last row so that each new row goes in below it. On the first pass the grid
        // has only its header, which makes this row 0 and the new row number 1.
        Select(Grid().RowGetCount() - 1, 2, Grid().RowGetCount() - 1, 2);
        const long row = editor.InsertRow();
        Grid().CellSetValue(row, 2, wxString::Format("r%d", n + 1));
    }
    const auto order = [&] {
        std::string text;
        for (long row = 1; row < Grid().RowGetCount(); ++row)
            text += platform::ToUtf8(Grid().CellGetValue(row, 2)) + " ";
        return text;
    };
    ASSERT_EQ(order(), "r1 r2 r3 r4 r5 ");

    // Ctrl+X on rows 2-3, then Ctrl+V on row 5: they follow the old row 5.
    Select(2, 2, 3, 3);
    Key('X', true);
    // Cutting moves nothing yet. It only colours the rows it has marked, here 2 and 3, and the
    // move happens at the paste.
    EXPECT_EQ(Grid().RowGetBackColor(2), static_cast<long>(frame::kCutLineColour));
    EXPECT_EQ(Grid().RowGetBackColor(4), static_cast<long>(frame::kPlainLineColour));
    Select(5, 2, 5, 2);
    Key('V', true);
    EXPECT_EQ(order(), "r1 r4 r5 r2 r3 ");
    // After the move the rows have lost the cut colour, and moving them has not ticked any.
    for (long row = 1; row < Grid().RowGetCount(); ++row) {
        EXPECT_EQ(Grid().RowGetBackColor(row), static_cast<long>(frame::kPlainLineColour)) << row;
        EXPECT_EQ(Grid().CellGetChecked(row, 1), 0) << row;
    }

    // The toolbar's ticks paint the rows; 删除 takes the ticked ones.
    const auto tool = [&](int id) {
        wxCommandEvent click(wxEVT_TOOL, id);
        page->GetEventHandler()->ProcessEvent(click);
    };
    // Row 2 holds r4 after the move. Ticking it and inverting leaves r4 as the only row without a
    // tick, so deleting the ticked rows takes r1, r5, r2 and r3.
    Grid().CellSetChecked(2, 1, 1);
    tool(frame::kTickInvert);
    EXPECT_EQ(Grid().RowGetBackColor(2), static_cast<long>(frame::kPlainLineColour));
    EXPECT_EQ(Grid().RowGetBackColor(1), static_cast<long>(frame::kTickedLineColour));
    tool(frame::kTickDelete);
    EXPECT_EQ(order(), "r4 ");
}

TEST_F(RulePageTest, TheFlagPickerWritesIntoTheClickedCell)
{
    ASSERT_NO_FATAL_FAILURE(OpenRulePage());
    Select(Grid().RowGetCount() - 1, 2, Grid().RowGetCount() - 1, 2);
    const long row = page->Editor().InsertRow();
    page->OnGridCellButton(row, 2);   // not the 标识 column
    EXPECT_FALSE(page->Picker()->IsShown());
    page->OnGridCellButton(row, 3);
    EXPECT_TRUE(page->Picker()->IsShown());
    EXPECT_EQ(page->Picker()->m_iOwnerKind, 5);
    // The picker knows the cell whose button opened it. A pick writes the text there and closes
    // the picker, with no further call to the page.
    page->Picker()->PickListItem(CProGridButton::IDC_LIST_MAIN_RULE, 1);
    EXPECT_EQ(Grid().CellGetValue(row, 3), wxString::FromUTF8("相关项"));
    EXPECT_FALSE(page->Picker()->IsShown());
}

TEST_F(RulePageTest, WithoutAProjectTheGridStaysEmptyAndNothingIsSaved)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    settingsdb::StoreRules(*App().m_dbSet, "", {{"面积", "主项", ""}});
    // The window sits over the main frame and has no drawing window, so there is no project whose
    // type could select any rules. The mode is set before OnInitDialog, which builds the window
    // according to it.
    CDialogVtSet tableWindow(m_mainFrame);
    tableWindow.m_iSetMode = 2;
    tableWindow.OnInitDialog();
    tableWindow.ChoosePage(wxString::FromUTF8("计算规则设置"));
    ASSERT_NE(tableWindow.m_guize, nullptr);
    EXPECT_EQ(tableWindow.m_guize->Grid().RowGetCount(), 1);
    EXPECT_FALSE(tableWindow.m_guize->ToolBar()->IsEnabled());
    // Leaving a page is what saves it. Here the grid is empty because nothing was loaded, and
    // saving it as an empty list would delete the stored rule.
    tableWindow.ChoosePage(wxString::FromUTF8("排序设置"));
    EXPECT_EQ(settingsdb::ReadRules(*App().m_dbSet, ""), (Rules{{"面积", "主项", ""}}));
}

}  // namespace
}  // namespace managertest
