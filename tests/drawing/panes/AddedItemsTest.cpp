// The items already added to a project: the two added-item dialogs (383,
// 387) and the related-item manager (385), over the project's tables.
#include "support/GridClipboard.h"
#include "support/WxTestUtil.h"
#include "LibraryPageFixture.h"
#include "drawing/VeltranoView.h"
#include "libraries/DialogAddedItems.h"
#include "libraries/DialogXiangGuanli.h"
#include "Ordaline/ManageFile.h"
#include "platform/WxText.h"
#include "ui/TickList.h"

#include <wx/grid.h>
#include <wx/propgrid/propgrid.h>
#include <wx/toolbar.h>

namespace managertest {
namespace {

using testsupport::U;

// Seeds both added-item tables of the project with five rows, opens the dialogs through the page's
// tool commands and drives their grids with hand-made events. Results are then read both from the
// grid and from the tables, so a test can tell a change on screen from a saved one.
class AddedItemsTest : public LibraryPageTest {
protected:
    void OpenPage()
    {
        // A fatal failure in a helper leaves just that helper, so the wrapper is needed to stop
        // here before Db() reaches through a page that did not open. The tests wrap OpenPage for
        // the same reason.
        ASSERT_NO_FATAL_FAILURE(OpenLibraryPage());
        ManageFile store(Folder().string());
        platform::Database& db = Db();
        // Names out of order; each row keeps texts the dialogs do not show.
        for (const char* name : {"丙", "甲", "戊", "乙", "丁"}) {
            const std::string n = name;
            // The suffix names the field and the first character the row: 甲 is stored as 甲, 甲位,
            // 甲清, 甲定, m. A text that ends up in a different row therefore shows in the comparison
            // r[2] == r[0] + "清".
            store.Access_WriteQingdanDingeAdded(db, n, n + "位", n + "清", n + "定", "m");
            // Eight texts, read back by position: r[0] name, r[3] 特, r[4] 增, r[5] 减 and r[7] 厚.
            store.Access_WriteXiangguanxiangAdded(db, n, n + "位", n + "规", n + "特", n + "增", n + "减", "个",
                                                  n + "厚");
        }
    }

    // Reaches through the page and its view, so it may be called after OpenPage has opened them
    // and not before.
    platform::Database& Db() { return page->View()->m_pProject->Db(); }

    // Sends the tool command to the page and returns the dialog the page then holds: 32790 gives
    // the main-item one, any other command the related-item one.
    CDialogAddedItems& Open(int command)
    {
        wxCommandEvent click(wxEVT_TOOL, command);
        page->GetEventHandler()->ProcessEvent(click);
        wxWindow* window = command == 32790 ? page->m_pDlgQingdanDingeAdded : page->m_pDlgXiangAdded;
        auto* dialog = dynamic_cast<CDialogAddedItems*>(window);
        // An ASSERT returns void and cannot stand in a function that returns a reference, hence
        // EXPECT.
        EXPECT_NE(dialog, nullptr);
        return *dialog;
    }

    static std::vector<std::string> Column(CVuRaVO& grid, long column)
    {
        std::vector<std::string> texts;
        // Row 0 is the header and is included in RowGetCount, so five items give a count of 6 and
        // texts from rows 1 to 5.
        for (long row = 1; row < grid.RowGetCount(); ++row)
            texts.push_back(platform::ToUtf8(grid.CellGetValue(row, column)));
        return texts;
    }

    // Both corners are included: 2, 2, 3, 4 takes rows 2 and 3 over columns 2 to 4.
    static void Select(CVuRaVO& grid, long top, long left, long bottom, long right)
    {
        testsupport::SelectGridBlock(*grid.GetWindow(), top, left, bottom, right);
    }

    // The event carries the id of the grid's window, as one raised by the grid would, and is
    // handled before ProcessEvent returns, so results can be checked straight away. For keys the
    // tests pass row and column 0 and choose the cells with Select beforehand.
    static void Send(CDialogAddedItems& dialog, wxEventType type, long row, long col, long key = 0, long flags = 0)
    {
        CVuRaVOEvent event(type, dialog.m_Grid.GetWindow()->GetId());
        event.nRow = row;
        event.nCol = col;
        event.nChar = key;
        event.nFlags = flags;
        dialog.GetEventHandler()->ProcessEvent(event);
    }

};

TEST_F(AddedItemsTest, MainItemsSortWithNumbersMoveByCutAndPasteAndSaveWhatTheyKeep)
{
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    CDialogAddedItems& dialog = Open(32790);
    EXPECT_TRUE(dialog.IsShown());
    CVuRaVO& grid = dialog.m_Grid;
    EXPECT_EQ(Column(grid, 2), (std::vector<std::string>{"丙", "甲", "戊", "乙", "丁"}));
    EXPECT_EQ(Column(grid, 3), (std::vector<std::string>{"丙位", "甲位", "戊位", "乙位", "丁位"}));

    // Row 0 is the header, so this double-click sorts by column 2.
    Send(dialog, EVT_VURAVO_DBLCLICK, 0, 2);
    // The sorted order is taken from the grid and checked by is_sorted, and later expectations use
    // indexes into it instead of spelling the names out.
    const std::vector<std::string> sorted = Column(grid, 2);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
    // Column 0 numbers the places, not the items: after the sort it still runs 1 to 5.
    EXPECT_EQ(Column(grid, 0), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    // Sorting alone does not count as an edit, so closing now would have nothing to ask about.
    EXPECT_EQ(dialog.m_bModified, 0);

    // The block covers columns 2 to 4 of rows 2 and 3, yet whole rows move. Pasted at row 5 they
    // land below it, and the order 1 2 3 4 5 becomes 1 4 5 2 3.
    Select(grid, 2, 2, 3, 4);
    Send(dialog, EVT_VURAVO_KEY_PRESS, 0, 0, 'X', CVuRaVOEvent::kKeyControl);
    Select(grid, 5, 2, 5, 2);
    Send(dialog, EVT_VURAVO_KEY_PRESS, 0, 0, 'V', CVuRaVOEvent::kKeyControl);
    EXPECT_EQ(Column(grid, 2), (std::vector<std::string>{sorted[0], sorted[3], sorted[4], sorted[1], sorted[2]}));
    EXPECT_EQ(dialog.m_bModified, 1);

    wxCommandEvent save(wxEVT_TOOL, frame::kTickSave);
    dialog.GetEventHandler()->ProcessEvent(save);
    EXPECT_EQ(dialog.m_bModified, 0);
    std::vector<std::string> stored;
    // Columns 2 and 3 of the table are not shown in the grid; they must still belong to the name
    // they were stored with after the sort, the move and the save.
    for (const auto& r : ManageFile(Folder().string()).Access_ReadQingdanDingeAdded(Db())) {
        EXPECT_EQ(r[2], r[0] + "清");
        EXPECT_EQ(r[3], r[0] + "定");
        stored.push_back(r[0]);
    }
    // The table is written in grid order, so the sort and the move both persist with the save.
    EXPECT_EQ(stored, Column(grid, 2));

    // A double-click on a row number fills the main item and hides.
    Send(dialog, EVT_VURAVO_DBLCLICK, 1, 0);
    EXPECT_FALSE(dialog.IsShown());
    // Row 1 still holds sorted[0], because the move took rows 2 and 3 and put them at the end.
    EXPECT_EQ(page->m_propName->GetValueAsString(), platform::ToWx(sorted[0]));
    EXPECT_EQ(page->m_propLocation->GetValueAsString(), platform::ToWx(sorted[0] + "位"));
}

TEST_F(AddedItemsTest, EscapeAfterAnEditAsksAndNoLeavesTheTable)
{
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    const auto before = ManageFile(Folder().string()).Access_ReadQingdanDingeAdded(Db());
    CDialogAddedItems& dialog = Open(32790);
    Select(dialog.m_Grid, 1, 2, 2, 4);
    // Key 46 without a modifier empties the selected cells, here the names and more in rows 1 and
    // 2.
    Send(dialog, EVT_VURAVO_KEY_PRESS, 0, 0, 46);
    // The answer is set first because the question is asked inside OnCancelDialog.
    m_messages.Answer(platform::MessageAnswer::No);
    dialog.OnCancelDialog();
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{U("主项已添加数据已经被更改过，是否保存？")}));
    // No gives up the edit, not the closing: the dialog hides and the table keeps its rows.
    EXPECT_FALSE(dialog.IsShown());
    EXPECT_EQ(ManageFile(Folder().string()).Access_ReadQingdanDingeAdded(Db()), before);

    // Unchanged, nothing is asked; Yes saves.
    m_messages.Clear();
    CDialogAddedItems& again = Open(32790);
    // The edit refused above must not linger: the reopened dialog counts as unmodified and closes
    // without a question.
    again.OnCancelDialog();
    EXPECT_TRUE(m_messages.Texts().empty());
    Open(32790);
    // The reference from the earlier Open is used again, so the test relies on the page keeping
    // one dialog alive while it is hidden.
    Select(again.m_Grid, 1, 2, 1, 2);
    Send(again, EVT_VURAVO_KEY_PRESS, 0, 0, 46);
    m_messages.Answer(platform::MessageAnswer::Yes);
    again.OnCancelDialog();
    // The row itself stays in the table with an empty name; clearing cells does not delete the
    // row.
    EXPECT_EQ(ManageFile(Folder().string()).Access_ReadQingdanDingeAdded(Db()).front()[0], "");
}

// 已添加数据 left open over an edit while the page adds a row of a new
// item: saving the dialog stores the edit and keeps the page's item.
TEST_F(AddedItemsTest, SavingTheOpenDialogKeepsTheItemThePageAddedMeanwhile)
{
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    CDialogAddedItems& dialog = Open(32790);
    ASSERT_TRUE(dialog.IsShown());
    // The scenario needs a dialog that leaves the page usable while it is open.
    ASSERT_FALSE(dialog.IsModal());
    dialog.m_Grid.CellSetValue(2, 2, U("甲一"));
    // The end-edit event stands for the user finishing the cell, after which the dialog must count
    // as modified.
    Send(dialog, EVT_VURAVO_CELL_END_EDIT, 2, 2);
    ASSERT_EQ(dialog.m_bModified, 1);

    COrdaline* cad = page->View()->m_wndCad;
    ASSERT_NE(cad, nullptr);
    // Two counted elements, then a name and the rule 个数, give the page an item of its own to add.
    for (int i = 0; i < 2; ++i)
        cad->AddToCurrentMeasurement(cad->NewElement(element_kind::kCount));
    page->SetPropertyText(page->m_propName, U("插座"));
    page->SetPropertyText(page->m_propRule, U("个数"));
    page->View()->RefreshAddPageFormula();
    auto* bar = dynamic_cast<wxToolBar*>(page->FindWindow(CPropertiesWnd::kAddBarId));
    ASSERT_NE(bar, nullptr);
    wxCommandEvent add(wxEVT_TOOL, 33023);   // 添加工程量
    // The command is sent as if from the page's add bar, with that bar as its source.
    add.SetEventObject(bar);
    bar->GetEventHandler()->ProcessEvent(add);
    // Reads the table anew on each call and joins the name with r[2], a text the dialog does not
    // show. 插座 was added without one and reads "插座|".
    const auto names = [this] {
        std::vector<std::string> stored;
        for (const auto& r : ManageFile(Folder().string()).Access_ReadQingdanDingeAdded(Db()))
            stored.push_back(r[0] + "|" + r[2]);
        return stored;
    };
    // The page's add goes behind the five seeded rows, and 甲 is still the old name because the
    // dialog's edit is not saved yet.
    ASSERT_EQ(names(), (std::vector<std::string>{"丙|丙清", "甲|甲清", "戊|戊清", "乙|乙清", "丁|丁清", "插座|"}));

    wxCommandEvent save(wxEVT_TOOL, frame::kTickSave);
    dialog.GetEventHandler()->ProcessEvent(save);
    EXPECT_EQ(dialog.m_bModified, 0);
    // The dialog loaded its rows before 插座 existed. A save that simply replaced the table with
    // those rows would drop it.
    EXPECT_EQ(names(), (std::vector<std::string>{"丙|丙清", "甲一|甲清", "戊|戊清", "乙|乙清", "丁|丁清", "插座|"}));
    EXPECT_TRUE(m_messages.Texts().empty());
    // Saved again, the page's item still stays, once.
    dialog.m_Grid.CellSetValue(1, 2, U("丙二"));
    // No end-edit event this time: SaveRows is called directly and must still store 丙二. A second
    // save must neither lose 插座 nor append it twice.
    ASSERT_TRUE(dialog.SaveRows());
    EXPECT_EQ(names(), (std::vector<std::string>{"丙二|丙清", "甲一|甲清", "戊|戊清", "乙|乙清", "丁|丁清", "插座|"}));
}

TEST_F(AddedItemsTest, RelatedItemsKeepTheirThicknessThroughMovesAndSaves)
{
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    CDialogAddedItems& dialog = Open(33008);
    CVuRaVO& grid = dialog.m_Grid;
    // Column 2 of this dialog shows r[3] of the stored row and column 7 shows r[4], so grid and
    // table positions differ.
    EXPECT_EQ(Column(grid, 2), (std::vector<std::string>{"丙特", "甲特", "戊特", "乙特", "丁特"}));
    EXPECT_EQ(Column(grid, 7), (std::vector<std::string>{"丙增", "甲增", "戊增", "乙增", "丁增"}));
    // Row 1, 丙, is cut and pasted at row 4, 乙, and lands below it: 丙 甲 戊 乙 丁 becomes 甲 戊 乙 丙 丁.
    Select(grid, 1, 2, 1, 3);
    Send(dialog, EVT_VURAVO_KEY_PRESS, 0, 0, 'X', CVuRaVOEvent::kKeyControl);
    Select(grid, 4, 2, 4, 2);
    Send(dialog, EVT_VURAVO_KEY_PRESS, 0, 0, 'V', CVuRaVOEvent::kKeyControl);
    ASSERT_TRUE(dialog.SaveRows());
    std::vector<std::string> stored;
    for (const auto& r : ManageFile(Folder().string()).Access_ReadXiangguanxiangAdded(Db())) {
        // The thickness is not among the texts shown, so it has to travel with its row through the
        // move and the save.
        EXPECT_EQ(r[7], r[0] + "厚");
        EXPECT_EQ(r[3], r[0] + "特");
        EXPECT_EQ(r[4], r[0] + "增");
        EXPECT_EQ(r[5], r[0] + "减");
        stored.push_back(r[0]);
    }
    EXPECT_EQ(stored, (std::vector<std::string>{"甲", "戊", "乙", "丙", "丁"}));

    // Into the selected related row of the page.
    page->RelatedGrid().RowSelect(1);
    // After the move row 2 holds 戊, which is what the page's selected row must receive.
    Send(dialog, EVT_VURAVO_DBLCLICK, 2, 0);
    EXPECT_EQ(page->RelatedGrid().CellGetValue(1, page->FindColumnByHeader(U("项目名称"))), U("戊"));
    EXPECT_EQ(page->RelatedGrid().CellGetValue(1, page->FindColumnByHeader(U("项目位置"))), U("戊位"));
}

TEST_F(AddedItemsTest, PasteAndDeleteOverAWholeRowLeaveTheHiddenCodesAndThickness)
{
    // The row 甲 selected whole, as a click on its number selects it; the
    // clipboard row is as wide as the grid.
    const struct {
        // 32790 is the main-item dialog and 33008 the related-item one; both go through the same
        // steps with paste and with key 46.
        int command;
        long key;
        // Text expected afterwards in column 2 of the row: the pasted one, or nothing after key
        // 46.
        const char* shown;
    } cases[] = {
        {32790, 'V', "新"},
        {32790, 46, ""},
        {33008, 'V', "新"},
        {33008, 46, ""},
    };
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    ManageFile store(Folder().string());
    const auto mainRows = store.Access_ReadQingdanDingeAdded(Db());
    const auto relatedRows = store.Access_ReadXiangguanxiangAdded(Db());
    for (const auto& c : cases) {
        // Each case starts from the rows as they were.
        store.Access_ReplaceQingdanDingeAdded(Db(), mainRows);
        // Both tables are put back before Open, so a case does not depend on what the one before
        // it saved.
        store.Access_ReplaceXiangguanxiangAdded(Db(), relatedRows);
        SCOPED_TRACE(testing::Message() << c.command << " key " << c.key);
        CDialogAddedItems& dialog = Open(c.command);
        CVuRaVO& grid = dialog.m_Grid;
        const long columns = grid.ColumnGetCount();
        wxString line;
        // Fills one clipboard row with 新 in every column, the number column included; for three
        // columns it would be 新, tab, 新, tab, 新. Such a row covers whatever columns the grid has,
        // which is where an overwrite of hidden texts would show.
        for (long col = 0; col < columns; ++col)
            line += (col ? "\t" : "") + U("新");
        testsupport::SetClipboardText(line + "\r\n");
        wxGrid& window = *grid.GetWindow();
        window.SetGridCursor(2, 0);
        window.SelectRow(2);
        // Paste needs the control flag, while key 46 is sent bare.
        Send(dialog, EVT_VURAVO_KEY_PRESS, 0, 0, c.key, c.key == 'V' ? CVuRaVOEvent::kKeyControl : 0);
        EXPECT_EQ(platform::ToUtf8(grid.CellGetValue(2, 2)), c.shown);
        ASSERT_TRUE(dialog.SaveRows());
        if (c.command == 32790) {
            const auto stored = store.Access_ReadQingdanDingeAdded(Db());
            ASSERT_EQ(stored.size(), 5u);
            // Grid row 2 is stored[1], since the grid counts its header. Column 2 maps to r[0]
            // here and to r[3] in the related table below.
            EXPECT_EQ(stored[1][0], c.shown);
            EXPECT_EQ(stored[1][2], "甲清");
            EXPECT_EQ(stored[1][3], "甲定");
        } else {
            const auto stored = store.Access_ReadXiangguanxiangAdded(Db());
            ASSERT_EQ(stored.size(), 5u);
            EXPECT_EQ(stored[1][3], c.shown);
            EXPECT_EQ(stored[1][7], "甲厚");
        }
    }
}

TEST_F(AddedItemsTest, ManagerMovesDraggedRowsAndAsksOnLeaving)
{
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    const auto before = ManageFile(Folder().string()).Access_ReadXiangguanxiangAdded(Db());
    // Besides collecting the names it checks that column 1 is numbered 1, 2, 3 and so on, so each
    // call also tests the renumbering after a move or delete.
    auto names = [](CDialogXiangGuanli& dialog) {
        std::vector<std::string> texts;
        for (int row = 1; row < dialog.m_Grid.GetRowCount(); ++row) {
            EXPECT_EQ(dialog.m_Grid.GetItemText(row, 1), wxString::Format("%d", row));
            texts.push_back(platform::ToUtf8(dialog.m_Grid.GetItemText(row, 2)));
        }
        return texts;
    };
    // A dragged row lands directly below its target: 2 onto 4 puts 甲 under 乙, and 4 onto 1 puts 乙
    // under 丙. 3 onto 2 changes nothing, as 戊 is already there. Target -1 sends the row to the
    // end, as does a drop onto the last row.
    const struct {
        int source, target;
        std::vector<std::string> order;
    } drags[] = {
        {2, 4, {"丙", "戊", "乙", "甲", "丁"}},
        {4, 1, {"丙", "乙", "甲", "戊", "丁"}},
        {3, 2, {"丙", "甲", "戊", "乙", "丁"}},
        {1, -1, {"甲", "戊", "乙", "丁", "丙"}},
        {2, 5, {"丙", "戊", "乙", "丁", "甲"}},
    };
    for (const auto& d : drags) {
        // A new dialog per case loads the stored rows again; no case saves, so each starts from 丙
        // 甲 戊 乙 丁.
        auto* dialog = new CDialogXiangGuanli(page);
        if (auto* tick = dynamic_cast<CGridCellCheck*>(dialog->m_Grid.GetCell(d.source, 0)))
            tick->SetCheck(1);
        wxCommandEvent dragged(EVT_GRID_ROWDRAGGED, CDialogXiangGuanli::IDC_GRID);
        // The event carries the source row as its int and the target row as its extra long.
        dragged.SetInt(d.source);
        dragged.SetExtraLong(d.target);
        dialog->GetEventHandler()->ProcessEvent(dragged);
        EXPECT_EQ(names(*dialog), d.order) << d.source << " onto " << d.target;
        int ticked = 0;
        for (int row = 1; row < dialog->m_Grid.GetRowCount(); ++row)
            if (auto* tick = dynamic_cast<CGridCellCheck*>(dialog->m_Grid.GetCell(row, 0)); tick && tick->GetCheck())
                ++ticked;
        // The tick set on the dragged row must survive the move without being doubled; its place
        // is not checked.
        EXPECT_EQ(ticked, 1);
        dialog->Destroy();
    }

    // Rows deleted, then No: the table stays; Yes rewrites it in grid order.
    auto* dialog = new CDialogXiangGuanli(page);
    dialog->MoveDraggedRow(2, 4);
    // The move gives 丙 戊 乙 甲 丁, so the ticks fall on 丙 and 乙 and deleting leaves 戊 甲 丁.
    for (int row : {1, 3})
        dynamic_cast<CGridCellCheck*>(dialog->m_Grid.GetCell(row, 0))->SetCheck(1);
    wxCommandEvent remove(wxEVT_BUTTON, CDialogXiangGuanli::IDC_DELETE);
    dialog->GetEventHandler()->ProcessEvent(remove);
    EXPECT_EQ(names(*dialog), (std::vector<std::string>{"戊", "甲", "丁"}));
    m_messages.Answer(platform::MessageAnswer::No);
    // True means the dialog may be left, which holds after No as well as after Yes; the tables
    // tell the two apart.
    EXPECT_TRUE(dialog->AskAndSave());
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{U("是否要保存相关项？")}));
    EXPECT_EQ(ManageFile(Folder().string()).Access_ReadXiangguanxiangAdded(Db()), before);
    m_messages.Answer(platform::MessageAnswer::Yes);
    EXPECT_TRUE(dialog->AskAndSave());
    const auto after = ManageFile(Folder().string()).Access_ReadXiangguanxiangAdded(Db());
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[1][0], "甲");
    // 甲 was moved before the save and its thickness must have come along.
    EXPECT_EQ(after[1][7], "甲厚");
    dialog->Destroy();
}

TEST_F(AddedItemsTest, ManagerAddsTickedRowsToThePageAndTheProject)
{
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    auto* dialog = new CDialogXiangGuanli(page);
    for (int row : {2, 4})
        dynamic_cast<CGridCellCheck*>(dialog->m_Grid.GetCell(row, 0))->SetCheck(1);
    // The count includes the header, so it is also the index of the first row to be added: with a
    // count of 3 the new rows are 3 and 4.
    const long rows = page->RelatedGrid().RowGetCount();
    wxCommandEvent add(wxEVT_BUTTON, CDialogXiangGuanli::IDC_TO_PAGE);
    dialog->GetEventHandler()->ProcessEvent(add);
    CVuRaVO& grid = page->RelatedGrid();
    ASSERT_EQ(grid.RowGetCount(), rows + 2);
    EXPECT_EQ(grid.CellGetValue(rows, page->FindColumnByHeader(U("项目名称"))), U("甲"));
    EXPECT_EQ(grid.CellGetValue(rows + 1, page->FindColumnByHeader(U("项目名称"))), U("乙"));
    // Rows added from the manager arrive ticked in column 1.
    EXPECT_EQ(grid.CellGetChecked(rows + 1, 1), 1);
    // The application's list may already hold items, so the test asks for at least two and looks
    // at the last.
    ASSERT_GE(App().m_listXgx.size(), 2u);
    EXPECT_EQ(App().m_listXgx.back()->strName, "乙");
    EXPECT_EQ(App().m_listXgx.back()->strWeizhi, "乙位");
    std::vector<std::string> project;
    // The same command also writes the ticked items to the project's own table, in list order and
    // with their thickness.
    auto query = Db().Prepare("SELECT strName || '|' || strH FROM Xiangguanxiang ORDER BY iID");
    while (query.Step())
        project.push_back(query.GetText(0));
    EXPECT_EQ(project, (std::vector<std::string>{"甲|甲厚", "乙|乙厚"}));
    dialog->Destroy();
}

}  // namespace
}  // namespace managertest
