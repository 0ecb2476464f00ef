// 修改勾选行 (fields of the ticked rows changed as one undo step) and the
// batch modify (rows meeting conditions shown or changed as one step), with
// their refusals and a database that stops taking writes.
#include "app/VeltranoApp.h"
#include "drawing/RowsWindowFixture.h"
#include "drawing/panes/DialogXiugaiGouxuan.h"
#include "drawing/panes/PLXiugaiDlg.h"
#include "drawing/ChildFrame.h"
#include "drawing/Chexiao.h"
#include "Ordaline/UndoPayloads.h"
#include "platform/WxText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace managertest {
namespace {

using Dlg = CDialogXiugaiGouxuan;
using Batch = CPLXiugaiDlg;

// Drives the two change commands through their real dialogs, 32995 for the ticked rows and 32997
// for the batch change. A change is then looked for in the places that must agree: the row in
// memory, its stored column, its grid line and the undo list. OpenTable comes first in each test.
// The helpers after it find rows by id, so main rows (10, 11, 12) and related ones (20, 21) are
// handled alike.
class DataTableModifyTest : public UndoReplayWindowTest {
protected:
    // Every column shown; row 10 has an increment and a deduction, row 11
    // no elements and a typed formula.
    void OpenTable()
    {
        ASSERT_NO_FATAL_FAILURE(Open([this](Project& project) {
            project.pTable->listRow[0]->strDinge = "1";
            project.pTable->listRow[0]->strQingdan = "0.5";
            // An element belongs to the row whose id it holds in iRowNum. Moving those of row 11
            // to -1 leaves that row nothing to rebuild a formula from, which the tests of typed
            // formulas rest on.
            for (auto& e : elements)
                if (e->iRowNum == 11)
                    e->iRowNum = -1;
        }));
        // Set after Open, so it is written to the database by its own call. Without that write the
        // stored formula read back after an undo would have nothing to be compared with.
        Row(11)->strGong = "1+1=2";
        ManageFile(view->m_strAppFolderA).Access_UpdataRow(Db(), *Row(11));
        // Cell finds its column by header text, so the columns have to be chosen first and the
        // grid set up from that choice afterwards.
        ShowEveryColumn();
        table->SetupColumns();
    }

    std::string Cell(const RowData* row, const char* header) const
    {
        // Columns are searched from 4 on, and a result below 4 means the header is not in the
        // grid.
        const long column = platform::FindVuRaVOColumn(table->Grid(), wxString::FromUTF8(header), 4);
        EXPECT_GE(column, 4) << header;
        return platform::ToUtf8(table->Grid().CellGetValue(table->LineOfRow(row), column));
    }
    // Puts the tick straight into column 1 of the grid. The line is looked up in the grid as it
    // stands, so tick after the refresh or column setup that places the rows.
    void Tick(std::initializer_list<int> ids)
    {
        for (int id : ids)
            table->Grid().CellSetChecked(table->LineOfRow(AnyRow(id)), 1, 1);
    }

    // No wanted state is passed, so the click flips the box. A second Toggle of the same id takes
    // the tick away again, which the loop over refused batch figures uses to reset the dialog.
    static void Toggle(wxWindow& dialog, int id) { EXPECT_TRUE(testsupport::ClickCheckBox(dialog, id)) << id; }
    // ChangeValue sets the text without a text event, so a dialog sees the new text only when it
    // reads the box. The ASSERT leaves this helper alone, not the test that called it.
    static void Type(wxWindow& dialog, int id, const char* text)
    {
        auto* box = testsupport::FindControl<wxTextCtrl>(&dialog, id);
        ASSERT_NE(box, nullptr) << id;
        box->ChangeValue(wxString::FromUTF8(text));
    }
    static void Press(wxWindow& dialog, int id) { EXPECT_TRUE(testsupport::PressButton(dialog, id)) << id; }

    // 修改勾选行 with `answer` filling the dialog before 修改 is pressed;
    // whether the dialog was still open afterwards (it is then cancelled).
    bool ModifyTicked(const std::function<void(Dlg&)>& answer)
    {
        bool stayed = false;
        // Queued before the command because the command does not return while its modal dialog is
        // open; the dialog's own event loop runs this. It holds references to locals, so use
        // ModifyTicked only where the dialog will open, that is with at least one row ticked.
        wxTheApp->CallAfter([&] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<Dlg*>(w); d && d->IsModal()) {
                    answer(*d);
                    Press(*d, Dlg::IDC_MODIFY);
                    // An accepted change ends the modal loop, a refused one leaves it running. The
                    // refused dialog has to be cancelled here, or the command below would never
                    // come back to the test.
                    stayed = d->IsModal();
                    if (stayed)
                        d->EndModal(wxID_CANCEL);
                }
        });
        TableCommand(32995);
        return stayed;
    }

    // The pointer is empty until command 32997 has opened the dialog once, so call this only after
    // that; a test that may come earlier checks the pointer itself.
    Batch& BatchDialog() const { return *table->m_pBatchModifyDlg; }

    // The batch dialog opened on the row's line, its floor the condition.
    void BatchOnFloorOf(const RowData* row)
    {
        // The selected row fills the condition texts, so it must be selected before the command.
        // Filled texts are not yet conditions: only the ticked floor box counts, and the match is
        // then every row with the same floor text as this one.
        table->Grid().GridSelectRow(table->LineOfRow(row));
        TableCommand(32997);
        ASSERT_TRUE(BatchDialog().IsShown());
        Toggle(BatchDialog(), Batch::IDC_IF_FENBU);
    }

    // Rows on the floors given, stored as they are and shown anew.
    void PutOnFloors(std::initializer_list<std::pair<int, const char*>> floors)
    {
        // Each row is changed in memory and written at once, so a Dump taken afterwards is a sound
        // starting state. The whole row is stored, so other fields a test set on it beforehand go
        // along.
        ManageFile store(view->m_strAppFolderA);
        for (const auto& [id, floor] : floors) {
            AnyRow(id)->strFenbu = floor;
            store.Access_UpdataRow(Db(), *AnyRow(id));
        }
        table->RefreshDataTable();
    }
};

// Changes a main row with elements, its related row and a main row without elements in one go,
// then compares memory, database and grid. One undo must bring back all three. A second, smaller
// change covers adding to the multiple.
TEST_F(DataTableModifyTest, TickedRowsChangeAsOneStepThatUndoesWhole)
{
    ASSERT_NO_FATAL_FAILURE(OpenTable());
    Row(10)->strXishu = "1+1";
    Row(10)->strFenbu = "B";
    Row(10)->strBuwei = "R";
    Row(11)->strXishu = "1.5";
    AnyRow(20)->strMingcheng = "踢脚";
    ManageFile store(view->m_strAppFolderA);
    for (int id : {10, 11})
        store.Access_UpdataRow(Db(), *Row(id));
    table->RefreshDataTable();
    Tick({10, 20, 11});
    const std::vector<long> ticked = TickedLines();
    const std::string before = Dump();
    const std::string formula20 = AnyRow(20)->strGong;

    // Each field box may carry a mode box. For row 10 the floor "A" put before "B" gives "AB" and
    // the name gets "X" behind it; rows 20 and 11 had no floor and end with plain "A". Three rows
    // in two tables still make one undo step.
    ASSERT_FALSE(ModifyTicked([](Dlg& d) {
        Toggle(d, Dlg::IDC_FENBU);
        Type(d, Dlg::IDC_FENBU_TEXT, "A");
        Toggle(d, Dlg::IDC_FENBU_BEFORE);
        Toggle(d, Dlg::IDC_MINGCHENG);
        Type(d, Dlg::IDC_MINGCHENG_TEXT, "X");
        Toggle(d, Dlg::IDC_MINGCHENG_AFTER);
        Toggle(d, Dlg::IDC_BUWEI);  // ticked empty: empties the field
        Toggle(d, Dlg::IDC_XISHU);
        Type(d, Dlg::IDC_XISHU_TEXT, "2");
        Toggle(d, Dlg::IDC_XISHU_ADD);
        Toggle(d, Dlg::IDC_XISHU_MULTIPLY);  // multiply wins over add
        Toggle(d, Dlg::IDC_GUIZE);
        Type(d, Dlg::IDC_GUIZE_TEXT, "长度*2");
    }));
    EXPECT_TRUE(m_messages.Shown().empty());
    ASSERT_EQ(Undo().size(), 1u);
    EXPECT_EQ(Undo().back()->m_iKind, 3);

    struct Expect {
        int id;
        const char* table;
        const char* floor;
        const char* name;
        const char* multiple;
    };
    // Main rows are stored in Row, related ones in RowChild. The multiples show the joining: "1+1"
    // is put in brackets before "*2", so the sum is multiplied as a whole, while the single
    // numbers "1" and "1.5" need none.
    for (const Expect& e : {Expect{10, "Row", "AB", "墙面X", "(1+1)*2"}, Expect{20, "RowChild", "A", "踢脚X", "1*2"},
                            Expect{11, "Row", "A", "地面X", "1.5*2"}}) {
        SCOPED_TRACE(e.id);
        const RowData* row = AnyRow(e.id);
        EXPECT_EQ(row->strFenbu, e.floor);
        EXPECT_EQ(row->strMingcheng, e.name);
        EXPECT_EQ(row->strXishu, e.multiple);
        EXPECT_EQ(row->strXGongshi, "长度*2");
        for (const auto& [column, value] : {std::pair<const char*, std::string>{"strFenbu", e.floor},
                                            {"strXishu", e.multiple}, {"strXGongshi", "长度*2"},
                                            {"strGong", row->strGong}, {"strBuwei", ""}})
            EXPECT_EQ(StoredText(e.table, column, e.id), value) << column;
        EXPECT_EQ(Cell(row, "倍数"), e.multiple);
        // The grid shows the formula up to its equals sign, so row 11 shows "1+1". With no equals
        // sign find gives npos and substr keeps the whole text.
        EXPECT_EQ(Cell(row, "计算式"), row->strGong.substr(0, row->strGong.find('=')));
    }
    // The related row's new rule rebuilt its formula from its main row's elements.
    EXPECT_NE(AnyRow(20)->strGong, formula20);
    // Ticks stay, and 小计 and 合计 read as a fresh rendering of the rows
    // shows them (with the increment and the deduction).
    EXPECT_EQ(TickedLines(), ticked);
    // Read before the refresh, so these are the lines as the command itself left them. Taken after
    // it, they would be the fresh rendering compared with itself.
    std::vector<std::string> amounts;
    for (int id : {10, 20, 11})
        for (const char* header : {"小计", "合计"})
            amounts.push_back(Cell(AnyRow(id), header));
    table->RefreshDataTable();
    std::vector<std::string> fresh;
    for (int id : {10, 20, 11})
        for (const char* header : {"小计", "合计"})
            fresh.push_back(Cell(AnyRow(id), header));
    EXPECT_EQ(amounts, fresh);

    // One undo brings every ticked row back, the typed formula of the row
    // without elements too.
    UndoCommand();
    // The dump was taken after the setup and before the dialog, so equality covers the fields not
    // named below as well.
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(Row(11)->strGong, "1+1=2");
    EXPECT_EQ(StoredText("Row", "strGong", 11), "1+1=2");
    EXPECT_EQ(Row(10)->strXishu, "1+1");
    EXPECT_EQ(StoredText("Row", "strXishu", 10), "1+1");
    EXPECT_EQ(StoredText("RowChild", "strMingcheng", 20), "踢脚");
    EXPECT_EQ(AnyRow(20)->strXGongshi, "长度");

    // Adding to the multiple.
    table->RefreshDataTable();
    Tick({11});
    // Without the multiply box the new figure is joined by a plus sign: "1.5" and "2" become
    // "1.5+2", kept as an expression and not worked out to 3.5.
    ASSERT_FALSE(ModifyTicked([](Dlg& d) {
        Toggle(d, Dlg::IDC_XISHU);
        Type(d, Dlg::IDC_XISHU_TEXT, "2");
        Toggle(d, Dlg::IDC_XISHU_ADD);
    }));
    EXPECT_EQ(StoredText("Row", "strXishu", 11), "1.5+2");
}

// Two sorts of refusal: bad input, which leaves the dialog open for correction, and a failed
// write, which comes after the dialog has closed. Both must leave the undo list empty and the data
// as it was.
TEST_F(DataTableModifyTest, ModifyRefusesBadInputAndUnwritableDatabase)
{
    ASSERT_NO_FATAL_FAILURE(OpenTable());
    const std::string before = Dump();

    // Sent directly and not through ModifyTicked, because with no row ticked no dialog opens that
    // could be answered.
    TableCommand(32995);
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{wxString::FromUTF8("没有数据行被勾选")}));

    // One main and one related row, so that the trigger set on RowChild further down stops the
    // change halfway, between the two tables.
    Tick({10, 21});
    struct Case {
        const char* name;
        std::function<void(Dlg&)> answer;
        const char* message;
    };
    const Case cases[] = {
        {"nothing ticked", [](Dlg&) {}, "请在要修改项上输入要修改的内容！"},
        {"an empty multiple", [](Dlg& d) { Toggle(d, Dlg::IDC_XISHU); }, "系数项不可以为空!"},
        {"an empty rule", [](Dlg& d) { Toggle(d, Dlg::IDC_GUIZE); }, "规则项不可以为空!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.Clear();
        EXPECT_TRUE(ModifyTicked(c.answer));
        EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{wxString::FromUTF8(c.message)}));
    }
    EXPECT_TRUE(Undo().empty());
    EXPECT_EQ(Dump(), before);

    // The related rows' table stops taking writes after the main row's
    // write went through: one message, rows and database as before.
    Db().Prepare("CREATE TRIGGER refuse BEFORE UPDATE ON RowChild BEGIN SELECT RAISE(ABORT, 'refused'); END").Run();
    m_messages.Clear();
    // False here, unlike the refusals above: the input was good, so the dialog closed before the
    // write failed. Both rows' changes must then be taken back, including the main row's, whose
    // table still accepts writes.
    EXPECT_FALSE(ModifyTicked([](Dlg& d) {
        Toggle(d, Dlg::IDC_FENBU);
        Type(d, Dlg::IDC_FENBU_TEXT, "9层");
        Toggle(d, Dlg::IDC_GUIZE);
        Type(d, Dlg::IDC_GUIZE_TEXT, "长度*3");
    }));
    EXPECT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(Row(10)->strFenbu, "");
    EXPECT_EQ(Row(10)->strXGongshi, "长度");
    EXPECT_EQ(StoredText("Row", "strFenbu", 10), "");
    EXPECT_EQ(Cell(Row(10), "楼层"), "");
    EXPECT_TRUE(Undo().empty());
    EXPECT_EQ(Dump(), before);
}

// A multiple the quantities cannot be counted by is refused in the dialog,
// which stays open, whichever way it would join the old multiple; a
// countable one, a project variable too, is stored.
TEST_F(DataTableModifyTest, ModifyRefusesAMultipleTheRowsCouldNotBeCountedBy)
{
    ASSERT_NO_FATAL_FAILURE(OpenTable());
    // Gives the name K a value, which makes it countable; "abc" in the cases below has none and is
    // refused for that.
    view->m_pProject->m_mapVariables["K"] = CValue(3);
    Tick({10, 11});
    const std::string before = Dump();
    // Each text fails for a reason of its own: a name without a value, a division by zero, a
    // number beyond the range of a double (about 1.8e308), and an operator with nothing behind it.
    // The modes vary because the check must hold for replacing, adding and multiplying.
    const struct {
        const char* multiple;
        int mode;  // 0 replace, else the add or multiply box ticked
        const char* message;
    } cases[] = {
        {"abc", 0, "倍数“abc”中有没有值的名称！"},
        {"1/0", Dlg::IDC_XISHU_ADD, "倍数“1/0”中的除数为0！"},
        {"1e400", Dlg::IDC_XISHU_MULTIPLY, "倍数“1e400”的数值太大！"},
        {"2*", Dlg::IDC_XISHU_MULTIPLY, "倍数“2*”不是数字或算式！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.multiple);
        m_messages.Clear();
        // The floor change is valid in itself. It is ticked along to show that one bad multiple
        // holds back the whole change, not just its own field.
        EXPECT_TRUE(ModifyTicked([&c](Dlg& d) {
            Toggle(d, Dlg::IDC_FENBU);
            Type(d, Dlg::IDC_FENBU_TEXT, "5层");
            Toggle(d, Dlg::IDC_XISHU);
            Type(d, Dlg::IDC_XISHU_TEXT, c.multiple);
            if (c.mode)
                Toggle(d, c.mode);
        }));
        EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{wxString::FromUTF8(c.message)}));
        EXPECT_EQ(StoredText("Row", "strFenbu", 10), "");
        EXPECT_TRUE(Undo().empty());
        EXPECT_EQ(Dump(), before);
    }

    m_messages.Clear();
    EXPECT_FALSE(ModifyTicked([](Dlg& d) {
        Toggle(d, Dlg::IDC_XISHU);
        Type(d, Dlg::IDC_XISHU_TEXT, "K");
        Toggle(d, Dlg::IDC_XISHU_MULTIPLY);
    }));
    EXPECT_TRUE(m_messages.Shown().empty());
    // The name is stored, not its value 3, so the multiple stays tied to the variable.
    EXPECT_EQ(StoredText("Row", "strXishu", 10), "1*K");
    EXPECT_EQ(StoredText("Row", "strXishu", 11), "1*K");
    EXPECT_EQ(Undo().size(), 1u);
}

// With iShenji at 1 a changed field is flagged in the row's strXiugai. Row 11, with iDelFlag 2,
// takes the new floor like row 10 but gets no flags.
TEST_F(DataTableModifyTest, ReviewModeFlagsChangedFieldsOfLiveRows)
{
    ASSERT_NO_FATAL_FAILURE(OpenTable());
    Row(11)->iDelFlag = 2;
    view->m_pProject->iShenji = 1;
    table->SetupColumns();
    Tick({10, 11});
    ASSERT_FALSE(ModifyTicked([](Dlg& d) {
        Toggle(d, Dlg::IDC_FENBU);
        Type(d, Dlg::IDC_FENBU_TEXT, "3层");
        Toggle(d, Dlg::IDC_XISHU);
        Type(d, Dlg::IDC_XISHU_TEXT, "1");  // the same multiple: no flag
    }));
    // One digit for each of sixteen places, and only the floor's is raised. The multiple was
    // ticked too, but "1" replaced by "1" is no change and its digit stays 0.
    EXPECT_EQ(StoredText("Row", "strXiugai", 10), "0100000000000000");
    EXPECT_EQ(StoredText("Row", "strFenbu", 11), "3层");
    EXPECT_EQ(StoredText("Row", "strXiugai", 11), "");
}

// Walks one dialog through its life: refused opening, missing conditions, preview, change, undo,
// refusal in review, failed write and cancel. The dialog keeps its ticks and texts throughout, so
// each later press repeats the same change and the order of the blocks matters.
TEST_F(DataTableModifyTest, BatchShowsAndChangesMatchingRowsAsOneStep)
{
    ASSERT_NO_FATAL_FAILURE(OpenTable());
    // Row 21 is a related row of 12. Its main row gets the near miss "3层A", so a match by part of
    // the text, or one that pulled in the main row, would show up.
    PutOnFloors({{11, "3层"}, {21, "3层"}, {12, "3层A"}});

    // Refused without a selected row and in review; else the selected row
    // fills the conditions.
    TableCommand(32997);
    // A row is selected now, so the refusal that follows can only come from the review state.
    view->m_pProject->iShenji = 1;
    table->Grid().GridSelectRow(table->LineOfRow(AnyRow(21)));
    TableCommand(32997);
    EXPECT_EQ(m_messages.Texts(),
              (std::vector<wxString>{wxString::FromUTF8("请选中一行要修改的数据，用作初始化，这样可以减少您的输入工作！"),
                                     wxString::FromUTF8("审核状态下不允许使用此功能！")}));
    // The dialog may not have been made yet, so the pointer is tested before it is asked whether
    // it is shown.
    EXPECT_TRUE(!table->m_pBatchModifyDlg || !BatchDialog().IsShown());
    view->m_pProject->iShenji = 0;
    m_messages.Clear();
    TableCommand(32997);
    ASSERT_TRUE(BatchDialog().IsShown());
    EXPECT_EQ(testsupport::FindControl<wxTextCtrl>(&BatchDialog(), Batch::IDC_IF_FENBU_TEXT)->GetValue(),
              wxString::FromUTF8("3层"));
    EXPECT_EQ(testsupport::FindControl<wxTextCtrl>(&BatchDialog(), Batch::IDC_IF_MINGCHENG_TEXT)->GetValue(),
              wxString::FromUTF8("清理"));

    // The condition texts are already filled from row 21 but no box is ticked, so preview and
    // change are both refused. With the floor ticked, the third press gets past the conditions and
    // fails for want of anything to set.
    Press(BatchDialog(), Batch::IDC_PREVIEW);
    Press(BatchDialog(), Batch::IDC_MODIFY);
    Toggle(BatchDialog(), Batch::IDC_IF_FENBU);
    Press(BatchDialog(), Batch::IDC_MODIFY);
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{wxString::FromUTF8("请设置修改条件！"),
                                                         wxString::FromUTF8("请设置修改条件！"),
                                                         wxString::FromUTF8("请设置要修改的数据！")}));

    // Whole texts compared: 3层A is no match; a related row matches alone.
    const std::string before = Dump();
    Press(BatchDialog(), Batch::IDC_PREVIEW);
    // 清理 stands without its main row 顶棚, whose floor does not fit.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 地面", "2 清理"}));
    EXPECT_EQ(table->m_iShowAll, 0);

    // The tested field itself changes: every matching row once.
    Toggle(BatchDialog(), Batch::IDC_SET_FENBU);
    Type(BatchDialog(), Batch::IDC_SET_FENBU_TEXT, "4层");
    Toggle(BatchDialog(), Batch::IDC_SET_XISHU);
    Type(BatchDialog(), Batch::IDC_SET_XISHU_TEXT, "2");
    Toggle(BatchDialog(), Batch::IDC_SET_GUIZE);
    // Stored as "长度*2": the spaces around it go, and the full-width sign and digit become plain
    // ones.
    Type(BatchDialog(), Batch::IDC_SET_GUIZE_TEXT, " 长度×２ ");
    Toggle(BatchDialog(), Batch::IDC_SET_BEIZHU);  // ticked empty: empties the field
    // Gives the emptied field an old text, so that the change has something to remove and the undo
    // something to bring back.
    AnyRow(21)->strBeizhu = "旧";
    m_messages.Clear();
    Press(BatchDialog(), Batch::IDC_MODIFY);
    EXPECT_TRUE(m_messages.Shown().empty());
    ASSERT_EQ(Undo().size(), 1u);
    for (const auto& [id, stored] : {std::pair<int, const char*>{11, "Row"}, {21, "RowChild"}}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(StoredText(stored, "strFenbu", id), "4层");
        EXPECT_EQ(StoredText(stored, "strXishu", id), "2");
        EXPECT_EQ(StoredText(stored, "strXGongshi", id), "长度*2");
        EXPECT_EQ(AnyRow(id)->strBeizhu, "");
    }
    EXPECT_EQ(StoredText("Row", "strFenbu", 12), "3层A");
    EXPECT_EQ(StoredText("Row", "strXishu", 12), "1");
    // Both rows stay listed although their floor is now "4层" and no longer meets the condition
    // "3层".
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 地面", "2 清理"}));

    // One undo brings both rows back.
    UndoCommand();
    for (const auto& [id, stored] : {std::pair<int, const char*>{11, "Row"}, {21, "RowChild"}}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(StoredText(stored, "strFenbu", id), "3层");
        EXPECT_EQ(StoredText(stored, "strXGongshi", id), "长度");
    }
    EXPECT_EQ(AnyRow(21)->strBeizhu, "旧");
    table->RefreshDataTable();
    EXPECT_EQ(Dump(), before);

    // Review begun while the dialog stayed open refuses the change.
    view->m_pProject->iShenji = 1;
    // The state is checked again at the press, not only when the dialog opens.
    m_messages.Clear();
    Press(BatchDialog(), Batch::IDC_MODIFY);
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{wxString::FromUTF8("审核状态下不允许使用此功能！")}));
    EXPECT_EQ(Undo().size(), 0u);
    EXPECT_EQ(StoredText("Row", "strFenbu", 11), "3层");

    // A database that refuses the write: one message, nothing changed.
    view->m_pProject->iShenji = 0;
    // The trigger refuses related rows only. Row 11 is in the other table, where its own write is
    // allowed, so finding "3层" there afterwards shows that the change holds for both rows or for
    // neither.
    Db().Prepare("CREATE TRIGGER refuse BEFORE UPDATE ON RowChild BEGIN SELECT RAISE(ABORT, 'refused'); END").Run();
    m_messages.Clear();
    Press(BatchDialog(), Batch::IDC_MODIFY);
    EXPECT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(Row(11)->strFenbu, "3层");
    EXPECT_EQ(StoredText("Row", "strFenbu", 11), "3层");
    EXPECT_EQ(Undo().size(), 0u);
    table->RefreshDataTable();
    EXPECT_EQ(Dump(), before);

    // Cancel hides the dialog.
    Press(BatchDialog(), Batch::IDC_CANCEL);
    EXPECT_FALSE(BatchDialog().IsShown());
}

// A multiple, increment or deduction the rows could not be counted by is
// refused with the dialog still open and nothing stored; countable ones are
// stored for every matching row.
TEST_F(DataTableModifyTest, BatchRefusesFiguresTheRowsCouldNotBeCountedBy)
{
    ASSERT_NO_FATAL_FAILURE(OpenTable());
    PutOnFloors({{10, "3层"}, {11, "3层"}});
    ASSERT_NO_FATAL_FAILURE(BatchOnFloorOf(Row(11)));
    const std::string before = Dump();
    // Each case names the box to tick and the text box beside it. Besides the faults known from
    // the other dialog there are an empty multiple and a variable in braces that has no value; the
    // message names the figure at fault.
    const struct {
        int use, text;
        const char* value;
        const char* message;
    } cases[] = {
        {Batch::IDC_SET_XISHU, Batch::IDC_SET_XISHU_TEXT, "abc", "倍数“abc”中有没有值的名称！"},
        {Batch::IDC_SET_XISHU, Batch::IDC_SET_XISHU_TEXT, "", "倍数不能为空！"},
        {Batch::IDC_SET_DINGE, Batch::IDC_SET_DINGE_TEXT, "{没有的变量}", "增量中的变量“没有的变量”没有值！"},
        {Batch::IDC_SET_DINGE, Batch::IDC_SET_DINGE_TEXT, "1/0", "增量“1/0”中的除数为0！"},
        {Batch::IDC_SET_QINGDAN, Batch::IDC_SET_QINGDAN_TEXT, "2*", "扣减“2*”不是数字或算式！"},
        {Batch::IDC_SET_QINGDAN, Batch::IDC_SET_QINGDAN_TEXT, "1e400", "扣减“1e400”的数值太大！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Beside a change that would be stored: nothing of it is.
        Toggle(BatchDialog(), Batch::IDC_SET_MINGCHENG);
        Type(BatchDialog(), Batch::IDC_SET_MINGCHENG_TEXT, "改名");
        Toggle(BatchDialog(), c.use);
        Type(BatchDialog(), c.text, c.value);
        m_messages.Clear();
        Press(BatchDialog(), Batch::IDC_MODIFY);
        EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{wxString::FromUTF8(c.message)}));
        EXPECT_TRUE(BatchDialog().IsShown());
        EXPECT_TRUE(Undo().empty());
        EXPECT_EQ(Dump(), before);
        // Flips both boxes back, leaving the floor condition alone ticked. Otherwise the next
        // round's Toggle would untick the name, and the bad figure of this round would still be
        // asked for.
        Toggle(BatchDialog(), c.use);
        Toggle(BatchDialog(), Batch::IDC_SET_MINGCHENG);
    }

    // The first entry is written out as a tuple so that the list has an element type; the braced
    // entries after it are converted to that type.
    for (const auto& [use, text, value] : {std::tuple{Batch::IDC_SET_XISHU, Batch::IDC_SET_XISHU_TEXT, "2"},
                                           {Batch::IDC_SET_DINGE, Batch::IDC_SET_DINGE_TEXT, "0.5"},
                                           {Batch::IDC_SET_QINGDAN, Batch::IDC_SET_QINGDAN_TEXT, "1+1"}}) {
        Toggle(BatchDialog(), use);
        Type(BatchDialog(), text, value);
    }
    m_messages.Clear();
    Press(BatchDialog(), Batch::IDC_MODIFY);
    EXPECT_TRUE(m_messages.Shown().empty());
    ASSERT_EQ(Undo().size(), 1u);
    for (int id : {10, 11}) {
        SCOPED_TRACE(id);
        // The figures are stored as typed: "1+1" remains an expression and does not become 2.
        EXPECT_EQ(StoredText("Row", "strXishu", id), "2");
        EXPECT_EQ(StoredText("Row", "strDinge", id), "0.5");
        EXPECT_EQ(StoredText("Row", "strQingdan", id), "1+1");
    }
}

// Without a new rule there is no formula to rebuild: each field is
// compared with the row itself, one already holding the new text is no
// change, and each field changed is one record. The grid's lines follow the
// change, its undo and its redo.
TEST_F(DataTableModifyTest, BatchWithoutARuleRecordsOnlyTheFieldsItChanges)
{
    ASSERT_NO_FATAL_FAILURE(OpenTable());
    // Set before PutOnFloors, which stores the whole row, so memory and database both hold "2"
    // when the batch asks for "2".
    Row(11)->strXishu = "2";
    PutOnFloors({{11, "3层"}, {21, "3层"}});
    ASSERT_NO_FATAL_FAILURE(BatchOnFloorOf(Row(11)));
    Toggle(BatchDialog(), Batch::IDC_SET_FENBU);
    Type(BatchDialog(), Batch::IDC_SET_FENBU_TEXT, "4层");
    Toggle(BatchDialog(), Batch::IDC_SET_XISHU);
    Type(BatchDialog(), Batch::IDC_SET_XISHU_TEXT, "2");
    m_messages.Clear();
    Press(BatchDialog(), Batch::IDC_MODIFY);
    EXPECT_TRUE(m_messages.Shown().empty());
    ASSERT_EQ(Undo().size(), 1u);
    // Two rows and two fields could give four records. Row 11 already has the multiple "2", so
    // three are left, each with the row's id, the column, the old and the new text.
    std::vector<std::string> records;
    for (const auto& r : Undo().front()->Payload<UndoModifyPayload>()->rowRecords)
        records.push_back(std::to_string(r->pRow->iCount) + ' ' + r->strColumn + ' ' + r->strOld + '>' + r->strNew);
    EXPECT_EQ(records, (std::vector<std::string>{"11 strFenbu 3层>4层", "21 strFenbu 3层>4层", "21 strXishu 1>2"}));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 地面", "2 清理"}));

    // Compares memory, database and grid for both rows. There is no refresh between the calls, so
    // the grid lines must have been updated by the change, the undo and the redo themselves. Row
    // 11 reads "2" each time, since its multiple was never part of the step.
    const auto shows = [&](const char* floor, const char* multiple) {
        for (int id : {11, 21}) {
            SCOPED_TRACE(id);
            EXPECT_EQ(AnyRow(id)->strFenbu, floor);
            EXPECT_EQ(StoredText(id == 11 ? "Row" : "RowChild", "strFenbu", id), floor);
            EXPECT_EQ(Cell(AnyRow(id), "楼层"), floor);
        }
        EXPECT_EQ(AnyRow(21)->strXishu, multiple);
        EXPECT_EQ(StoredText("RowChild", "strXishu", 21), multiple);
        EXPECT_EQ(StoredText("Row", "strXishu", 11), "2");
    };
    shows("4层", "2");
    UndoCommand();
    shows("3层", "1");
    RedoCommand();
    shows("4层", "2");
    EXPECT_TRUE(m_messages.Shown().empty());
}

// A rule changed by either command does to a formula what typing the rule
// does: a row with elements is rebuilt from them, a row without keeps the
// expression typed into it (its value worked out again). Undo brings the
// rules and formulas back.
TEST_F(DataTableModifyTest, RuleChangesKeepTypedFormulasOfRowsWithoutElements)
{
    // Runs the same rule change through both commands from the same starting state, with the same
    // results expected. The undo at the end of each round restores that state, so the second case
    // depends on the first having been undone whole.
    ASSERT_NO_FATAL_FAILURE(OpenTable());
    ManageFile store(view->m_strAppFolderA);
    for (int id : {10, 11}) {
        Row(id)->strFenbu = "3层";
        store.Access_UpdataRow(Db(), *Row(id));
    }
    table->RefreshDataTable();
    const std::string before = Dump();
    // Row 11's total comes from its typed "1+1", and it has to read the same before, during and
    // after the rule change.
    const std::string total11 = Cell(Row(11), "合计");
    EXPECT_EQ(total11, "2.00");

    struct Case {
        const char* name;
        std::function<void()> change;  // the rule of rows 10 and 11 set to 长度*2
    };
    const Case cases[] = {
        {"修改勾选行",
         [&] {
             Tick({10, 11});
             EXPECT_FALSE(ModifyTicked([](Dlg& d) {
                 Toggle(d, Dlg::IDC_GUIZE);
                 Type(d, Dlg::IDC_GUIZE_TEXT, "长度*2");
             }));
         }},
        {"批量修改",
         [&] {
             ASSERT_NO_FATAL_FAILURE(BatchOnFloorOf(Row(11)));
             Toggle(BatchDialog(), Batch::IDC_SET_GUIZE);
             Type(BatchDialog(), Batch::IDC_SET_GUIZE_TEXT, "长度*2");
             Press(BatchDialog(), Batch::IDC_MODIFY);
             Press(BatchDialog(), Batch::IDC_CANCEL);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted before the change, so the check is for exactly one more step whatever the list
        // already holds.
        const std::size_t steps = Undo().size();
        c.change();
        EXPECT_TRUE(m_messages.Shown().empty());
        ASSERT_EQ(Undo().size(), steps + 1);
        table->RefreshDataTable();
        struct Expect {
            int id;
            const char* formula;
            const char* total;
        };
        // Row 10 keeps no decimals: its lengths are written with the rows' default 2.
        for (const Expect& e : {Expect{10, "(2.00+3.00)*2", "10.50"}, Expect{11, "1+1=2.00", "2.00"}}) {
            SCOPED_TRACE(e.id);
            EXPECT_EQ(Row(e.id)->strXGongshi, "长度*2");
            EXPECT_EQ(StoredText("Row", "strXGongshi", e.id), "长度*2");
            EXPECT_EQ(Row(e.id)->strGong, e.formula);
            EXPECT_EQ(StoredText("Row", "strGong", e.id), e.formula);
            // Row 10: (2.00+3.00)*2 is 10, plus the increment 1, less the deduction 0.5, gives
            // 10.50. Row 11 has no elements, so the new rule is stored but does not double
            // anything: 1+1 stays 2.00, only its written result gaining two decimals.
            EXPECT_EQ(Cell(Row(e.id), "合计"), e.total);
        }

        UndoCommand();
        table->RefreshDataTable();
        EXPECT_EQ(Dump(), before);
        EXPECT_EQ(StoredText("Row", "strXGongshi", 11), "长度");
        EXPECT_EQ(Cell(Row(11), "合计"), total11);
        m_messages.Clear();
    }
}

// Builds a small norm library in memory, checks the tree made from it, then activates nodes and
// reads the four fields they fill. The tree has the levels type, volume, chapter, item and size.
TEST_F(DataTableModifyTest, NormTreeIsFilledOnceAndFillsTheItemFields)
{
    ASSERT_NO_FATAL_FAILURE(OpenTable());
    // Makes a volume with a single chapter. Each item gets its name plus "-码" as its code, and
    // each size comes paired with a code of its own, so the fields filled later show which level a
    // code was taken from.
    const auto volume = [](std::vector<std::pair<const char*, std::vector<std::pair<const char*, const char*>>>> items) {
        auto v = std::make_unique<FENLEI>();
        auto chapter = std::make_unique<LEIBIE>();
        chapter->strName = "第一章";
        for (const auto& [name, sizes] : items) {
            auto item = std::make_unique<MINGCHENG>();
            item->strName = name;
            item->strNum = std::string(name) + "-码";
            for (const auto& [size, code] : sizes) {
                auto g = std::make_unique<GUIGE>();
                g->strGuige = size;
                g->strZengjia = code;
                item->listGuige.push_back(std::move(g));
            }
            chapter->listMingcheng.push_back(std::move(item));
        }
        v->listLeibie.push_back(std::move(chapter));
        return v;
    };
    frame->m_mapNormLibrary = std::make_unique<LibraryMap>();
    LibraryMap& library = *frame->m_mapNormLibrary;
    // The text in the brackets becomes the tree's first level and the rest the volume below it, so
    // the two 装修 keys share one parent. 地面 also has an empty size, which must not become a node.
    library["【装修】乙册"] = volume({{"墙面", {{"300", "Z1"}}}, {"地面", {{"", "Z0"}, {"600", "Z2"}, {"800", "Z3"}}}});
    library["【装修】甲册"] = volume({});
    library["【电】丙册"] = volume({});

    table->Grid().GridSelectRow(table->LineOfRow(Row(10)));
    TableCommand(32997);
    // Added between two openings of the dialog. The tree was filled at the first one and is kept,
    // so 水 must be absent from it below.
    library["【水】丁册"] = volume({});
    TableCommand(32997);
    auto* treeControl = testsupport::FindControl<wxTreeCtrl>(&BatchDialog(), Batch::IDC_TREE);
    ASSERT_NE(treeControl, nullptr);
    wxTreeCtrl& tree = *treeControl;
    const auto children = [&](wxTreeItemId parent) {
        std::vector<std::string> texts;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree.GetFirstChild(parent, cookie); c.IsOk(); c = tree.GetNextChild(parent, cookie))
            texts.push_back(platform::ToUtf8(tree.GetItemText(c)));
        return texts;
    };
    // Finds a direct child by its exact text. If there is none, the failure is recorded and an
    // invalid item is returned.
    const auto child = [&](wxTreeItemId parent, const char* text) {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree.GetFirstChild(parent, cookie); c.IsOk(); c = tree.GetNextChild(parent, cookie))
            if (tree.GetItemText(c) == wxString::FromUTF8(text))
                return c;
        ADD_FAILURE() << text;
        return wxTreeItemId();
    };
    const wxTreeItemId root = tree.GetRootItem();
    EXPECT_EQ(platform::ToUtf8(tree.GetItemText(root)), "定额数据");
    // Sorted as the toolkit sorts, without the volume loaded later.
    std::vector<std::string> types{"装修", "电"};
    std::sort(types.begin(), types.end());
    EXPECT_EQ(children(root), types);
    const wxTreeItemId decoration = child(root, "装修");
    EXPECT_EQ(children(decoration), (std::vector<std::string>{"乙册", "甲册"}));
    const wxTreeItemId chapter = child(child(decoration, "乙册"), "第一章");
    // Two nodes for three sizes: the one with the empty text is left out.
    EXPECT_EQ(children(child(chapter, "地面")), (std::vector<std::string>{"600", "800"}));

    struct Case {
        const char* name;
        wxTreeItemId node;
        const char* item;
        const char* size;
        const char* itemCode;
        const char* sizeCode;
    };
    // An item with one size brings that size and its code along. With several the choice is open,
    // so both stay empty, even though 地面 has the code "Z0" for its empty size. A size node also
    // fills in the item it belongs to.
    const Case cases[] = {
        {"an item with one size", child(chapter, "墙面"), "墙面", "300", "墙面-码", "Z1"},
        {"an item with several", child(chapter, "地面"), "地面", "", "地面-码", ""},
        {"a size", child(child(chapter, "地面"), "800"), "地面", "800", "地面-码", "Z3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stands in for the user's double click or Enter on the node; the event goes straight to
        // the tree's handler.
        wxTreeEvent event(wxEVT_TREE_ITEM_ACTIVATED, &tree, c.node);
        tree.GetEventHandler()->ProcessEvent(event);
        const auto text = [&](int id) {
            return platform::ToUtf8(testsupport::FindControl<wxTextCtrl>(&BatchDialog(), id)->GetValue());
        };
        // The item's code goes to the deduction box and the size's code to the increment box. The
        // cases run on one dialog, so the second also proves that "300" and "Z1" from the first
        // are cleared and not left standing.
        EXPECT_EQ((std::vector<std::string>{text(Batch::IDC_SET_MINGCHENG_TEXT), text(Batch::IDC_SET_GUIGE_TEXT),
                                            text(Batch::IDC_SET_QINGDAN_TEXT), text(Batch::IDC_SET_DINGE_TEXT)}),
                  (std::vector<std::string>{c.item, c.size, c.itemCode, c.sizeCode}));
    }
}

}  // namespace
}  // namespace managertest
