// 配置文件管理器 of a real drawing window's data-add pane: the lists in their
// shown orders, what switching, adding, sorting and saving store, the height
// box after a save, the closing question, pasting, and a database that
// refuses writes.
#include "drawing/DrawingWindowFixture.h"
#include "app/MainFrame.h"
#include "app/VeltranoApp.h"
#include "ui/MainToolBar.h"
#include "ui/TickList.h"
#include "ui/ToolBarButtons.h"
#include "ui/XPToolBar.h"
#include "drawing/panes/PropertiesWnd.h"
#include "platform/Clipboard.h"
#include "platform/Message.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVO.h"
#include "settings/DialogPeizhi.h"
#include "TickListGrid.h"

#include <wx/grid.h>
#include <wx/radiobut.h>

namespace managertest {
namespace {

using Values = std::vector<std::string>;
using L = CDialogPeizhi::ConfigList;

// Each test starts with the dialog open on 楼层 over a project whose lists hold known values. The
// helpers send the events a user's action would cause, and the checks compare the grid with what
// the project's database holds.
class PeizhiDialogTest : public DrawingWindowTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        MakePlan({{"墙", {0, 0}, {1000, 0}}});
        ASSERT_NO_FATAL_FAILURE(Start());
        // A fatal assertion inside a helper returns only from that helper. The wrapper makes SetUp
        // return as well, so the lines below never run on a null window or project.
        ASSERT_NO_FATAL_FAILURE(OpenLoadedPlan([](const Project&) { return true; }, window));
        project = FindProject("A");
        ASSERT_NE(project, nullptr);
        ManageFile store;
        // The lists are filled before the dialog is opened because opening reads them. The floors
        // go in as 1F, 2F, 3F, and that record order is what the expected grid orders below are
        // derived from.
        for (const char* floor : {"1F", "2F", "3F"})
            store.Access_WriteFenbu(Db(), floor);
        for (const char* multiple : {"1", "2", "3"})
            store.Access_WriteBeishu(Db(), multiple);
        for (const char* height : {"2.8", "3.0"})
            store.Access_WriteLiguan(Db(), "", height);
        for (const char* text : {"灯", "箱"})
            store.Access_Write_Find(Db(), text);
        ASSERT_NO_FATAL_FAILURE(Open());
    }

    platform::Database& Db() { return project->Db(); }

    // 37422 of the pane, as its toolbar button sends it.
    void Open()
    {
        CPropertiesWnd* page = window.frame->m_wndAddPage;
        ASSERT_NE(page, nullptr);
        // ProcessEvent runs the handler before it returns, so the pane's dialog pointer can be
        // read right afterwards. Calling Open again after the dialog was closed shows it again
        // with the modified flag at 0.
        wxCommandEvent event(wxEVT_TOOL, 37422);
        page->GetEventHandler()->ProcessEvent(event);
        dialog = dynamic_cast<CDialogPeizhi*>(page->m_pDlgPeizhi);
        ASSERT_NE(dialog, nullptr);
    }

    CVuRaVO& Grid() { return dialog->Grid(); }

    // Row 0 is the header and is included in RowGetCount, so a list of three values gives a count
    // of 4 and the loop covers rows 1 to 3.
    Values Shown()
    {
        Values values;
        for (long row = 1; row < Grid().RowGetCount(); ++row)
            values.push_back(platform::ToUtf8(Grid().CellGetValue(row, CDialogPeizhi::kValueColumn)));
        return values;
    }

    // Reads the database directly, in record order and past the dialog, so edits that have not
    // been saved do not appear here.
    Values Stored(ValueList list) { return ManageFile().Access_ReadValues(Db(), list); }

    void Click(L list)
    {
        // Setting a radio button from code sends no event. The button is therefore switched first,
        // as a real click would leave it, and the event is then delivered by hand.
        wxRadioButton* radio = dialog->Radio(list);
        radio->SetValue(true);
        wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
        event.SetEventObject(radio);
        radio->GetEventHandler()->ProcessEvent(event);
    }

    void Tool(int command)
    {
        wxCommandEvent event(wxEVT_TOOL, command);
        dialog->GetEventHandler()->ProcessEvent(event);
    }

    // A value typed into a cell.
    void Type(long row, const char* text)
    {
        // Writing the cell from code does not tell the dialog that an edit took place. The
        // end-of-edit event that follows does, and it names the row and column that changed.
        Grid().CellSetValue(row, CDialogPeizhi::kValueColumn, wxString::FromUTF8(text));
        CVuRaVOEvent event(EVT_VURAVO_CELL_END_EDIT, CDialogPeizhi::IDC_GRID);
        event.nRow = row;
        event.nCol = CDialogPeizhi::kValueColumn;
        event.nType = 1;
        dialog->GetEventHandler()->ProcessEvent(event);
    }

    void Select(long row, long col) { SelectGridCells(Grid(), row, col, row, col); }
    void Key(long key, bool ctrl) { PressGridKey(*dialog, CDialogPeizhi::IDC_GRID, key, ctrl); }

    PlanWindow window;
    Project* project = nullptr;
    // Not owned here: the pane holds the dialog, and Open fetches the pointer from it each time.
    CDialogPeizhi* dialog = nullptr;
};

TEST_F(PeizhiDialogTest, ShowsEachListInItsOrderUnderItsHeader)
{
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_TRUE(dialog->HasFlag(wxSTAY_ON_TOP));
    EXPECT_EQ(dialog->GetParent(), window.frame->m_wndAddPage);
    // As high as the pane, whose height it takes when 37422 places it.
    EXPECT_EQ(dialog->GetSize().y, window.frame->m_wndAddPage->GetSize().y);
    EXPECT_TRUE(dialog->Radio(L::Fenbu)->GetValue());
    // 楼层 and 高度 are shown from the last record to the first, while 倍数 and 查找 are shown in record
    // order. The lists that SetUp never fills show the header row alone.
    const struct {
        L list;
        const char* header;
        Values values;
    } cases[] = {
        {L::Fenbu, "楼层", {"3F", "2F", "1F"}},   {L::Beishu, "倍数", {"1", "2", "3"}},
        {L::Liguan, "高度", {"3.0", "2.8"}},      {L::Find, "查找", {"灯", "箱"}},
        {L::Buwei, "房号", {}},                   {L::Miaoshu, "描述", {}},
        {L::Yongtu, "用途", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        // Moving to another list saves the one being left. A list shown upside down has to be
        // turned back when it is saved, otherwise merely clicking through the buttons would flip
        // the floors to 3F, 2F, 1F in the database.
        Click(c.list);
        EXPECT_EQ(dialog->ShownList(), c.list);
        EXPECT_EQ(platform::ToUtf8(Grid().CellGetValue(0, CDialogPeizhi::kValueColumn)), c.header);
        EXPECT_EQ(Shown(), c.values);
        // The button of the chosen list is on and the other six are off, so the buttons and
        // ShownList cannot drift apart unnoticed.
        for (L other : {L::Fenbu, L::Buwei, L::Yongtu, L::Liguan, L::Beishu, L::Miaoshu, L::Find})
            EXPECT_EQ(dialog->Radio(other)->GetValue(), other == c.list);
    }
    // Switching without an edit stores every list as it was read.
    EXPECT_EQ(Stored(ValueList::Fenbu), (Values{"1F", "2F", "3F"}));
    EXPECT_EQ(Stored(ValueList::Beishu), (Values{"1", "2", "3"}));
    EXPECT_EQ(ManageFile().Access_ReadLiguan(Db()), (Values{"2.8", "3.0"}));
    EXPECT_EQ(ManageFile().Access_Read_Find(Db()), (Values{"灯", "箱"}));
}

TEST_F(PeizhiDialogTest, ARowAddedAtTheBottomIsStoredFirstAndShownAtTheBottomAgain)
{
    // Row 3 is the last of the three values. The new row goes in below the selection, which raises
    // the count from 4 to 5, header included, and makes it row 4.
    Select(3, CDialogPeizhi::kValueColumn);
    Tool(frame::kTickAdd);
    // Adding the row already marks the list as modified, before any text has been typed into it.
    EXPECT_EQ(dialog->m_bModified, 1);
    ASSERT_EQ(Grid().RowGetCount(), 5);
    EXPECT_FALSE(Grid().CellGetChecked(4, CDialogPeizhi::kTickColumn));
    Type(4, "B1");

    // No save command is sent here; leaving the list is what stores it. The grid is written from
    // the bottom up, so the B1 in the last row becomes the first record.
    Click(L::Buwei);
    EXPECT_EQ(Stored(ValueList::Fenbu), (Values{"B1", "1F", "2F", "3F"}));
    Click(L::Fenbu);
    EXPECT_EQ(Shown(), (Values{"3F", "2F", "1F", "B1"}));

    // The shown list's own button, like 刷新, drops unsaved edits.
    for (int how : {0, 1}) {
        Type(1, "X");
        if (how == 0)
            Click(L::Fenbu);
        else
            Tool(frame::kTickRefresh);
        EXPECT_EQ(Shown(), (Values{"3F", "2F", "1F", "B1"}));
    }
    // Dropping the edits also clears the modified flag, so closing now would have nothing to ask
    // about.
    EXPECT_EQ(dialog->m_bModified, 0);
}

TEST_F(PeizhiDialogTest, AHeaderDoubleClickSortsAndSaveStoresThatOrder)
{
    // Row 1 showed 3F, so the grid now holds 10F, 2F, 1F. The sort compares texts: 10F comes
    // before 1F because the character 0 precedes F, where an order by number would put 1F first.
    Type(1, "10F");
    CVuRaVOEvent event(EVT_VURAVO_DBLCLICK, CDialogPeizhi::IDC_GRID);
    // Row 0 stands for the header; the column says which values to sort by.
    event.nRow = 0;
    event.nCol = CDialogPeizhi::kValueColumn;
    dialog->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(Shown(), (Values{"10F", "1F", "2F"}));
    // Sorting also fills the number column with 1, 2, 3 in the new order.
    for (long row = 1; row < Grid().RowGetCount(); ++row)
        EXPECT_EQ(Grid().CellGetValue(row, CDialogPeizhi::kNumberColumn), wxString::Format("%ld", row));

    Tool(frame::kTickSave);
    // The sorted grid is stored bottom up, giving 2F, 1F, 10F. Reading it back turns it over
    // again, so the order seen after the refresh is the one that was saved.
    EXPECT_EQ(Stored(ValueList::Fenbu), (Values{"2F", "1F", "10F"}));
    Tool(frame::kTickRefresh);
    EXPECT_EQ(Shown(), (Values{"10F", "1F", "2F"}));

    // 倍数 keeps record order both ways.
    Click(L::Beishu);
    // Grid row 2 is record 2 in this list, so 5 replaces the middle value and the neighbours keep
    // their places.
    Type(2, "5");
    Tool(frame::kTickSave);
    EXPECT_EQ(Stored(ValueList::Beishu), (Values{"1", "5", "3"}));
}

TEST_F(PeizhiDialogTest, SavingHeightsRefillsTheToolbarHeightBoxInRecordOrder)
{
    // The height box belongs to the main frame's toolbar, not to the dialog or the drawing window,
    // so saving has to reach out to it.
    CMFCToolBarLiguan* combo = App().GetMainFrame()->GetMainToolBar().GetHeightCombo();
    ASSERT_NE(combo, nullptr);
    Click(L::Liguan);
    // The heights are shown as 3.0, 2.8, so row 1 is the second record. Saving 3.3 there leaves
    // 2.8, 3.3 stored.
    Type(1, "3.3");
    Tool(frame::kTickSave);
    EXPECT_EQ(ManageFile().Access_ReadLiguan(Db()), (Values{"2.8", "3.3"}));
    Values items;
    // The box lists the heights in record order, 2.8 first, although the dialog shows 3.3 at the
    // top.
    for (unsigned i = 0; i < combo->GetCount(); ++i)
        items.push_back(platform::ToUtf8(combo->GetString(i)));
    EXPECT_EQ(items, (Values{"2.8", "3.3"}));
}

TEST_F(PeizhiDialogTest, ClosingAfterAnEditAsksEvenAfterASave)
{
    // The recorder answers message boxes in place of the user and keeps what was shown. With No as
    // the answer, the first close must not store anything further.
    platform::MessageRecorder messages(platform::MessageAnswer::No);
    Type(1, "4F");
    Tool(frame::kTickSave);
    dialog->Close();
    // The edit was already stored by the save command, yet closing still asks, because saving
    // leaves the dialog's record of an edit in place. Answering No then takes nothing back: 4F
    // stays stored.
    ASSERT_EQ(messages.Texts(), std::vector<wxString>{wxString::FromUTF8(CDialogPeizhi::kCloseQuestion)});
    EXPECT_EQ(messages.Shown()[0].buttons, platform::MessageButtons::YesNo);
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(Stored(ValueList::Fenbu), (Values{"1F", "2F", "4F"}));

    // Yes saves what the grid holds; an unedited close asks nothing.
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(dialog->m_bModified, 0);
    // Row 2 is 2F in either direction. The apostrophe has to reach the database as part of the
    // text and not end an SQL string.
    Type(2, "2F'");
    messages.Answer(platform::MessageAnswer::Yes);
    dialog->Close();
    EXPECT_EQ(Stored(ValueList::Fenbu), (Values{"1F", "2F'", "4F"}));
    // The recorder still holds the questions of both earlier closes, so it is emptied before
    // checking that an unedited close shows none.
    messages.Clear();
    ASSERT_NO_FATAL_FAILURE(Open());
    dialog->Close();
    EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(PeizhiDialogTest, PasteWritesTheValueColumnOnlyAndMarksTheListModified)
{
    // The two texts differ only in their line ends: CRLF with one after the last line, and LF
    // without. Both must give two pasted rows and no empty third one.
    for (const char* text : {"a\tb\tc1\r\nd\te\tc2\r\n", "a\tb\tc1\nd\te\tc2"}) {
        SCOPED_TRACE(text);
        Tool(frame::kTickRefresh);
        ASSERT_TRUE(platform::WriteClipboardText(text));
        // Pasting starts in the number column, so a and b fall on the number and tick columns and
        // are dropped. Only the third field of each line reaches the value column, and row 3 keeps
        // 1F because the text has two lines.
        Select(1, CDialogPeizhi::kNumberColumn);
        Key('V', true);
        EXPECT_EQ(Shown(), (Values{"c1", "c2", "1F"}));
        // The number cell is still empty, which shows that the field a was skipped and not written
        // there.
        EXPECT_EQ(Grid().CellGetValue(1, CDialogPeizhi::kNumberColumn), wxString());
        EXPECT_EQ(dialog->m_bModified, 1);
    }
    // Copying and ticking change nothing stored.
    Tool(frame::kTickRefresh);
    Select(1, CDialogPeizhi::kValueColumn);
    Key('C', true);
    Tool(frame::kTickAll);
    EXPECT_EQ(dialog->m_bModified, 0);
    // The key empties the selected cell only. All rows are ticked at this point, yet none is
    // removed and the other two values stay.
    Key(46, false);
    EXPECT_EQ(dialog->m_bModified, 1);
    EXPECT_EQ(Shown(), (Values{"", "2F", "1F"}));
}

TEST_F(PeizhiDialogTest, ADatabaseThatRefusesWritesShowsOneMessageAndKeepsEverything)
{
    // Yes is set from the start so that the close further down chooses to save and runs into the
    // refusal.
    platform::MessageRecorder messages(platform::MessageAnswer::Yes);
    CMFCToolBarLiguan* combo = App().GetMainFrame()->GetMainToolBar().GetHeightCombo();
    ASSERT_NE(combo, nullptr);
    Click(L::Liguan);
    Type(1, "9.9");
    // Counted before the failing save, so that a refill of the toolbar box despite the failure
    // would be noticed.
    const unsigned comboItems = combo->GetCount();
    Db().Execute("PRAGMA query_only=1");

    Tool(frame::kTickSave);
    EXPECT_EQ(messages.Shown().size(), 1u);
    // Switching away keeps the list shown with the user's rows.
    Click(L::Fenbu);
    // The count runs on from the save above: one message for that, one for the failed switch.
    // Because leaving a list saves it, a refused save also stops the switch.
    EXPECT_EQ(messages.Shown().size(), 2u);
    EXPECT_EQ(dialog->ShownList(), L::Liguan);
    // The click had already turned on the button of 楼层. After the failure the buttons are set
    // back, so they match the list that is still in the grid.
    EXPECT_TRUE(dialog->Radio(L::Liguan)->GetValue());
    EXPECT_FALSE(dialog->Radio(L::Fenbu)->GetValue());
    EXPECT_EQ(Shown(), (Values{"9.9", "2.8"}));
    // Closing with Yes: the question, the failure, and the window stays.
    messages.Clear();
    dialog->Close();
    // One message is the closing question, the other reports the save that Yes asked for. The
    // dialog stays open and modified, so 9.9 is not lost and the user can try again.
    EXPECT_EQ(messages.Shown().size(), 2u);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(dialog->m_bModified, 1);

    // Writes are accepted again from here on. The checks that follow show that none of the three
    // refused saves left anything behind: the heights, the toolbar box and the floors are as they
    // were.
    Db().Execute("PRAGMA query_only=0");
    EXPECT_EQ(ManageFile().Access_ReadLiguan(Db()), (Values{"2.8", "3.0"}));
    EXPECT_EQ(combo->GetCount(), comboItems);
    EXPECT_EQ(Stored(ValueList::Fenbu), (Values{"1F", "2F", "3F"}));
}

TEST_F(PeizhiDialogTest, WithoutADrawingOfAProjectTheGridIsEmptyAndNothingIsSaved)
{
    // Built without a parent, so there is no drawing window to take a project from. The fixture's
    // project is still open, and its floors serve to show that this dialog does not write to it.
    auto* alone = new CDialogPeizhi(nullptr);
    alone->Grid().RowSetCount(2);
    alone->Grid().CellSetValue(1, CDialogPeizhi::kValueColumn, "x");
    // Having nowhere to save to counts as success, so a caller that acts on the result is not held
    // back.
    EXPECT_TRUE(alone->SaveConfigLists());
    // Loading removes the row holding x and leaves only the header, since there is no list to fill
    // the grid from.
    alone->LoadFenbu();
    EXPECT_EQ(alone->Grid().RowGetCount(), 1);
    EXPECT_FALSE(alone->ToolBar()->IsEnabled());
    EXPECT_FALSE(alone->Radio(L::Buwei)->IsEnabled());
    EXPECT_EQ(Stored(ValueList::Fenbu), (Values{"1F", "2F", "3F"}));
    // A top-level window created with new is removed through Destroy, which lets wxWidgets delete
    // it once its pending events are done.
    alone->Destroy();
}

}  // namespace
}  // namespace managertest
