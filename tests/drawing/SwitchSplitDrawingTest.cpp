// The drawing box of the main toolbar switching a drawing window to another
// drawing of its project (and what the switch refuses or asks first), and
// 图纸另存为 making a drawing of the picked base entities: its file, record,
// tree node and box entry, or nothing at all when it cannot be stored.
#include "drawing/DrawingWindowFixture.h"
#include "ui/CommandIds.h"
#include "ui/MainToolBar.h"
#include "ui/VeltranoDoc.h"
#include "drawing/Chexiao.h"
#include "drawing/DialogCeng.h"
#include "drawing/DialogChaifentuzhi.h"
#include "platform/vuravo/VuRaVO.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/panes/PropertiesWnd.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace managertest;

namespace {

// Each test starts with project A open on 一层, which holds two lines, while 二层 holds one. The
// entity count therefore tells which plan the control has really loaded, whatever the titles and
// names say. The helpers act as the user would, through the toolbar box and the dialog, and read
// results back from the window, the project in memory and the database.
class SwitchSplitDrawingTest : public DrawingWindowTest {
protected:
    void SetUp() override
    {
        // ManagerTest's SetUp is called by name, so any SetUp of DrawingWindowTest is passed over.
        // This fixture needs its own two plan files and project record in place before Start()
        // runs and the window opens.
        ManagerTest::SetUp();
        a = MakeProject("A", {"一层", "二层"});
        WriteRegister([&](platform::Database& db) { AddRoot(db, a); });
        WritePlan("YZN1", {{{0, 0}, {1000, 0}}, {{0, 500}, {1000, 500}}});
        WritePlan("YZN2", {{{0, 0}, {0, 2000}}});
        Start();
        frame = OpenPlan();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // frame, view, cad and project without checking them again.
        ASSERT_NE(frame, nullptr);
        view = dynamic_cast<CVeltranoView*>(frame->GetView());
        ASSERT_NE(view, nullptr);
        cad = frame->GetCadControl();
        ASSERT_NE(cad, nullptr);
        ASSERT_NE(cad->Dissect(), nullptr);
        project = view->m_pProject;
        ASSERT_NE(project, nullptr);
        // New drawings are numbered from here, so the first split becomes YZN7. Only the field in
        // memory is set: the counter in the database keeps its own value until something stores
        // it.
        project->iFileCount = 7;
    }

    // A base drawing of lines on layer "墙".
    void WritePlan(const char* file, std::initializer_list<std::pair<CadPoint, CadPoint>> lines)
    {
        // The plan is built in memory and written in one go. Each entity is filled in before it is
        // moved into the list, and the index and extents are worked out only once the list is
        // complete.
        DissectCadFile plan;
        CAD_LAYER layer;
        layer.strName = "墙";
        plan.m_mapLayers["墙"] = layer;
        for (const auto& [from, to] : lines) {
            auto e = std::make_unique<CAD_LINE>();
            e->id = plan.NewId();
            e->strLayer = "墙";
            e->ptBegin = from;
            e->ptEnd = to;
            plan.m_arrEntities.push_back(CAD_META{CAD_KIND_LINE, std::move(e)});
        }
        plan.RebuildIndex();
        plan.ComputeExtents();
        ManageFile(Folder().string()).WriteDrawingFile(fs::path(a) / file, plan);
    }

    // The box belongs to the main frame, not to a drawing window, so with several windows open it
    // speaks for the active one.
    wxComboBox* Box() const { return m_mainFrame->GetMainToolBar().GetDrawingCombo(); }
    std::vector<std::string> BoxEntries() const
    {
        std::vector<std::string> entries;
        for (const wxString& entry : Box()->GetStrings())
            entries.push_back(platform::ToUtf8(entry));
        return entries;
    }

    // The user choosing a drawing in the box.
    void Choose(const char* name)
    {
        // Selecting in code raises no event in wxWidgets, hence the event sent by hand below. The
        // selection fails when the name is not among the entries. The assertion then leaves only
        // this helper, and the calling test goes on.
        ASSERT_TRUE(Box()->SetStringSelection(wxString::FromUTF8(name))) << name;
        wxCommandEvent event(wxEVT_COMBOBOX, Box()->GetId());
        event.SetEventObject(Box());
        event.SetString(wxString::FromUTF8(name));
        event.SetInt(Box()->GetSelection());
        // The handler runs inside this call. The short spell of the event loop afterwards lets
        // work it has put off, such as queued calls, finish before the test looks at the result.
        Box()->GetEventHandler()->ProcessEvent(event);
        testsupport::RunEventLoopFor(50ms);
    }

    // Something for the switch to throw away: an undo step, a redo step,
    // a pick and a paste in progress.
    void LeaveWork()
    {
        // Two steps are planted because MoveNewest carries the newer one over to the redo side.
        // That leaves one step to undo and one to redo.
        PlantUndoStep(*view)->m_iKind = 4;
        PlantUndoStep(*view);
        view->m_pChexiao->MoveNewest(0, true);
        frame->m_iRedoEnabled = 1;
        // The pick is the address of an element in the entity list, so it holds only as long as
        // this plan stays loaded and the list is not reallocated.
        cad->PickEntities({&cad->Dissect()->m_arrEntities[0]}, COrdaline::SelectHow::Replace);
        cad->SetPasteState(2);
    }

    std::string Shown() const { return view->m_pDrawing ? view->m_pDrawing->strName : "(none)"; }

    // Reads the database rather than the objects in memory, so a test can tell a change that was
    // saved from one that was only made. It gives the first column of the first row as text, so a
    // count comes back as "1". A query without rows gives "(none)", which keeps a missing record
    // apart from an empty value.
    std::string Stored(const std::string& sql) const
    {
        auto query = project->Db().Prepare(sql);
        return query.Step() ? query.GetText(0) : std::string("(none)");
    }

    // 图纸另存为 with the dialog answered: each name typed in turn and OK
    // pressed after it (a refused name keeps the dialog open); `hide` the
    // check box's state.
    void SaveAs(std::vector<const char*> names, bool hide)
    {
        // Queued before the command is sent, because the command does not return while the modal
        // dialog is open. The dialog's own event loop then runs this function. Names and flag are
        // captured by value, and the name pointers refer to string literals, so they outlive the
        // call.
        wxTheApp->CallAfter([names, hide] {
            auto* dialog = dynamic_cast<CDialogChaifentuzhi*>(wxWindow::FindWindowById(CDialogChaifentuzhi::IDD));
            ASSERT_NE(dialog, nullptr);
            auto* box = testsupport::FindControl<wxCheckBox>(dialog, CDialogChaifentuzhi::IDC_HIDE);
            ASSERT_NE(box, nullptr);
            // The box has to be ticked when the dialog opens; only then is the state the test
            // wants set.
            EXPECT_TRUE(box->GetValue());
            box->SetValue(hide);
            for (const char* name : names) {
                testsupport::FindControl<wxTextCtrl>(dialog, CDialogChaifentuzhi::IDC_NAME)
                    ->SetValue(wxString::FromUTF8(name));
                wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                ok.SetEventObject(testsupport::FindControl<wxButton>(dialog, wxID_OK));
                // OK is handled within this call, so a refusal has already been recorded as a
                // message when the next name goes into the same dialog.
                dialog->GetEventHandler()->ProcessEvent(ok);
            }
            // If the last name was refused too, the dialog would still be open and the command
            // would never return. Cancelling turns a hang into failed expectations.
            if (dialog->IsModal())
                dialog->EndModal(wxID_CANCEL);
        });
        Command(frame, 37238);
    }

    // One mark per entity in list order: {0, 1} means that the second line is hidden and the first
    // is not.
    std::vector<int> HiddenMarks() const
    {
        std::vector<int> marks;
        for (const CAD_META& meta : cad->Dissect()->m_arrEntities)
            marks.push_back(meta.pEntity->m_bHidden);
        return marks;
    }

    // Plain pointers that own nothing. A switch reuses the same window, view and control, so they
    // stay good across it. The loaded plan does change, which is why the tests ask cad->Dissect()
    // anew each time.
    CChildFrame* frame = nullptr;
    CVeltranoView* view = nullptr;
    COrdaline* cad = nullptr;
    Project* project = nullptr;
};

// The window is loaded with unfinished work first, so that the empty histories, cleared picks and
// ended paste afterwards can be put down to the switch.
TEST_F(SwitchSplitDrawingTest, TheDrawingBoxSwitchesTheWindowAndDropsEverythingOfTheFormerDrawing)
{
    EXPECT_EQ(BoxEntries(), (std::vector<std::string>{"一层", "二层"}));
    EXPECT_EQ(platform::ToUtf8(Box()->GetValue()), "一层");
    LeaveWork();
    // With no row in change and no measurement pending there is nothing to ask about. Undo steps,
    // picks and a paste are dropped without a question, as the empty message list below shows.
    frame->m_wndAddPage->m_pRowBeingModified = nullptr;

    Choose("二层");

    EXPECT_TRUE(m_messages.Texts().empty());
    EXPECT_EQ(Shown(), "二层");
    // View, control and document each hold a pointer to the drawing, and all three have to move
    // together. If one stayed behind, parts of the window would work on different drawings.
    EXPECT_EQ(cad->ShownDrawing(), view->m_pDrawing);
    EXPECT_EQ(dynamic_cast<CVeltranoDoc*>(view->GetDocument())->m_pDrawing, view->m_pDrawing);
    EXPECT_EQ(frame->GetTitle(), wxString::FromUTF8("二层 - A"));
    ASSERT_NE(cad->Dissect(), nullptr);
    // One line is the content of YZN2, so the plan itself was replaced and not just the name.
    EXPECT_EQ(cad->Dissect()->m_arrEntities.size(), 1u);
    for (CChexiao* history : {view->m_pChexiao.get(), view->m_pChexiao2.get(), view->m_pChexiao3.get(),
                              view->m_pChexiao4.get()})
        for (int mode = 0; mode < 4; ++mode) {
            EXPECT_TRUE(history->UndoList(mode).empty());
            EXPECT_TRUE(history->RedoList(mode).empty());
        }
    EXPECT_EQ(frame->m_iUndoEnabled, 0);
    EXPECT_EQ(frame->m_iRedoEnabled, 0);
    EXPECT_EQ(cad->PasteState(), 0);
    EXPECT_TRUE(cad->PickedEntities().empty());
    EXPECT_EQ(platform::ToUtf8(Box()->GetValue()), "二层");

    // And back: the first drawing shows again, read as it was stored.
    Choose("一层");
    EXPECT_EQ(Shown(), "一层");
    EXPECT_EQ(cad->Dissect()->m_arrEntities.size(), 2u);
}

// Each case sets up some of the three obstacles and expects the switch to be given up with
// everything left in place. The cases share one window, so each sets the state of the tool window,
// the measurement and the row again instead of relying on the case before.
TEST_F(SwitchSplitDrawingTest, TheDrawingStaysWhileAToolWindowIsShownOrWhenTheUserSaysNo)
{
    const wxString pendingQuestion =
        wxString::FromUTF8("图形区还存在当前测量图元没有添加到工程，是否继续切换图纸？");
    const wxString rowQuestion =
        wxString::FromUTF8("数据行“墙”（8.00）正在修改，没有添加到工程。工程中此行保持修改前的样子，"
                           "所作修改不保留。是否继续切换图纸？");
    // A row that stands in no table. Its name and formula text are what the question quotes:
    // “墙”（8.00）.
    RowData takenOut;
    takenOut.strMingcheng = "墙";
    takenOut.strGong = "8.00";
    auto* toolWindow = new wxDialog(frame, wxID_ANY, "tool");
    cad->AddToolWindow(toolWindow);
    struct Case {
        const char* what;
        bool toolShown, pending, rowTakenOut;
        std::vector<wxString> questions;
    };
    // The cases also fix the order of the checks. A visible tool window stops the switch silently
    // even with both other obstacles present. With row and measurement both open, only the row
    // question appears, because No ends the switch before the second one is reached.
    const Case cases[] = {
        {"a tool window", true, true, true, {}},
        {"a pending measurement", false, true, false, {pendingQuestion}},
        {"a row taken out for change", false, false, true, {rowQuestion}},
        {"both: the row is asked about first", false, true, true, {rowQuestion}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_messages.Clear();
        toolWindow->Show(c.toolShown);
        cad->ClearCurrentMeasurement();
        CCeliangLine* current = nullptr;
        if (c.pending) {
            current = cad->NewElement(0);
            cad->AddToCurrentMeasurement(current);
        }
        frame->m_wndAddPage->m_pRowBeingModified = c.rowTakenOut ? &takenOut : nullptr;
        LeaveWork();
        // An answer is lined up only where a question is expected.
        if (!c.questions.empty())
            m_messages.Answer(platform::MessageAnswer::No);

        Choose("二层");

        EXPECT_EQ(m_messages.Texts(), c.questions);
        EXPECT_EQ(Shown(), "一层");
        // Choose has already set the box to 二层, so finding 一层 here means that the refused switch
        // put the box back.
        EXPECT_EQ(platform::ToUtf8(Box()->GetValue()), "一层");
        EXPECT_FALSE(view->m_pChexiao->UndoList(0).empty());
        EXPECT_EQ(frame->m_wndAddPage->m_pRowBeingModified, c.rowTakenOut ? &takenOut : nullptr);
        // A pending element must still be found under its number as the same object. Without one,
        // the lookup of -1 must give null.
        EXPECT_EQ(cad->CurrentElement(current ? current->iNum : -1), current);
    }

    // Yes goes on. (A row of the table ends its change first, which the
    // tests of rows in change walk; this one is in no table.)
    toolWindow->Hide();
    // The last case left both a row and a measurement open. Clearing the measurement leaves just
    // the row question, so a single Yes is enough.
    cad->ClearCurrentMeasurement();
    m_messages.Clear();
    m_messages.Answer(platform::MessageAnswer::Yes);
    Choose("二层");
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{rowQuestion}));
    EXPECT_EQ(Shown(), "二层");
    EXPECT_EQ(frame->m_wndAddPage->m_pRowBeingModified, nullptr);
    EXPECT_TRUE(view->m_pChexiao->UndoList(0).empty());
}

// A row added on 一层 and taken into the page for change (修改选中行), then
// 二层 chosen in the box: the question names the row, which stays in 一层's
// table and store as it was, its line among the drawing's again before the
// switch.
TEST_F(SwitchSplitDrawingTest, ARowInChangeGoesBackIntoItsTableBeforeTheSwitch)
{
    CPropertiesWnd& page = *frame->m_wndAddPage;
    CCeliangLine* line = cad->NewElement(0);
    ASSERT_NE(line, nullptr);
    // The coordinates span 1000 units, but the quantity comes from strL: with the rule 长度 and two
    // decimals, "3" gives the formula "3.00=3.00" checked below.
    line->dbBx = 0, line->dbBy = 0, line->dbEx = 1000, line->dbEy = 0;
    line->strL = "3";
    line->strX = "1";
    cad->AddToCurrentMeasurement(line);
    page.SetPropertyText(page.m_propName, wxString::FromUTF8("墙"));
    page.SetPropertyText(page.m_propRule, wxString::FromUTF8("长度"));
    page.SetPropertyText(page.m_propDecimals, "2");
    view->RefreshAddPageFormula();
    Command(frame, cmd::ID_ADD_DATA);
    // Adding the row should raise no message. If one does appear, its text goes into the test
    // output, which tells why the row count below is wrong.
    for (const wxString& text : m_messages.Texts())
        ADD_FAILURE() << platform::ToUtf8(text);
    ASSERT_EQ(project->pTable->listRow.size(), 1u) << platform::ToUtf8(page.FormulaText()->GetValue());
    const RowData* wall = project->pTable->listRow.front().get();
    // Formula and number are copied because the row object belongs to the table, and the checks
    // after the switch must not depend on that object still being there.
    const std::string formula = wall->strGong;
    const int id = wall->iCount;
    ASSERT_EQ(formula, "3.00=3.00");

    COutputWnd& table = *frame->m_wndOutput;
    table.Grid().GridSelectRow(table.LineOfRow(wall));
    wxCommandEvent take(wxEVT_MENU, cmd::ID_TABLE_MODIFY_SELECTED);
    table.GetEventHandler()->ProcessEvent(take);
    ASSERT_NE(page.m_pRowBeingModified, nullptr);
    // Taking a row into the page leaves it in the table, and its record and measurement line in
    // the database. That is what lets the change be dropped later without losing the row.
    ASSERT_EQ(project->pTable->listRow.size(), 1u);
    ASSERT_EQ(Stored("SELECT COUNT(*) FROM Row"), "1");
    ASSERT_EQ(Stored("SELECT COUNT(*) FROM celiangbiao WHERE iRowNum=" + std::to_string(id)), "1");

    m_messages.Clear();
    m_messages.Answer(platform::MessageAnswer::Yes);
    Choose("二层");
    EXPECT_EQ(m_messages.Texts(),
              std::vector<wxString>{wxString::FromUTF8(
                  "数据行“墙”（3.00=3.00）正在修改，没有添加到工程。工程中此行保持修改前的样子，"
                  "所作修改不保留。是否继续切换图纸？")});
    EXPECT_EQ(Shown(), "二层");
    EXPECT_EQ(page.m_pRowBeingModified, nullptr);
    EXPECT_EQ(Stored("SELECT strGong FROM Row WHERE iCount=" + std::to_string(id)), formula);
    EXPECT_EQ(Stored("SELECT COUNT(*) FROM celiangbiao WHERE iRowNum=" + std::to_string(id)), "1");

    // Coming back must show the row exactly once, with its old formula, its measured element and a
    // line in the grid. A row put back twice would show up in the count.
    Choose("一层");
    ASSERT_EQ(project->pTable->listRow.size(), 1u);
    EXPECT_EQ(project->pTable->listRow.front()->strGong, formula);
    EXPECT_EQ(project->pTable->listRow.front()->listCL, std::vector<int>{line->iNum});
    EXPECT_GE(table.LineOfRow(project->pTable->listRow.front().get()), 1);
}

// A drawing already open elsewhere is not loaded a second time. The other window is activated
// instead, and this one keeps its drawing and its undo steps.
TEST_F(SwitchSplitDrawingTest, ADrawingShownInAnotherWindowComesToTheTopInstead)
{
    DoubleClick(Find({"A", "二层"}));
    testsupport::RunEventLoopFor(100ms);
    CChildFrame* other = nullptr;
    for (wxMDIChildFrame* child : m_mainFrame->ChildFrames())
        if (auto* f = dynamic_cast<CChildFrame*>(child); f && f != frame)
            other = f;
    ASSERT_NE(other, nullptr);
    // Opening the second window may have made it the active one. The first has to be active again
    // so that the choice in the shared box is made on its behalf.
    frame->Activate();
    testsupport::RunEventLoopFor(100ms);
    LeaveWork();

    Choose("二层");

    EXPECT_TRUE(m_messages.Texts().empty());
    EXPECT_EQ(Shown(), "一层");
    EXPECT_FALSE(view->m_pChexiao->UndoList(0).empty());
    // Activation can arrive some time after the choice, so the test waits for it, up to five
    // seconds. Afterwards the box names the drawing of the window now in front, while the first
    // window still shows 一层.
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return m_mainFrame->GetActiveChild() == other; }, 5s));
    EXPECT_EQ(platform::ToUtf8(Box()->GetValue()), "二层");
}

TEST_F(SwitchSplitDrawingTest, SaveAsMakesADrawingOfThePicksWithItsNodeAndBoxEntryEachUnderTheNextFileNumber)
{
    struct Case {
        std::vector<const char*> typed;   // the last one is taken
        bool hide;
        const char* file;
        std::vector<wxString> messages;
    };
    // Only accepted names use up a number. The first case types three names and gets YZN7, and the
    // last types five and gets YZN12. Each refused name adds one message, in the order typed.
    const Case cases[] = {
        {{"", "二层", "拆分一"},
         true,
         "YZN7",
         {wxString::FromUTF8("请输入图纸名称！"), wxString::FromUTF8("图纸名称已存在，请重新输入一个图纸名称！")}},
        {{"拆分二"}, false, "YZN8", {}},
        // Names are kept as typed: a case apart is another name, a blank is a name.
        {{"Plan"}, true, "YZN9", {}},
        {{"plan"}, true, "YZN10", {}},
        {{" "}, true, "YZN11", {}},
        // Names no drawing may have keep the dialog open with the reason.
        {{"..", "a/b", "a\tb", "层\xF0\x9F\x98\x80", "拆分三"},
         true,
         "YZN12",
         {wxString::FromUTF8("图纸名称不能是“.”或“..”！"), wxString::FromUTF8("图纸名称中不能包含“/”或“\\”！"),
          wxString::FromUTF8("图纸名称中不能包含控制字符！"),
          wxString::FromUTF8("图纸名称中有无法保存的字符，或者名称太长！")}},
    };
    // Both lists carry over from case to case and grow by one name each time, so every new drawing
    // must appear once, at the end, in the tree and in the box.
    std::vector<std::string> nodes = Labels(Find({"A"}));
    std::vector<std::string> entries = BoxEntries();
    for (const Case& c : cases) {
        const std::string name = c.typed.back();
        SCOPED_TRACE(name);
        m_messages.Clear();
        cad->PickEntities({&cad->Dissect()->m_arrEntities[1]}, COrdaline::SelectHow::Replace);

        SaveAs(c.typed, c.hide);

        EXPECT_EQ(m_messages.Texts(), c.messages);
        const Drawing* made = project->FindDrawing(name);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->strFileName, c.file);
        // Unit and scale are taken over from the drawing the picks came from, while strBilichiZ
        // starts empty.
        EXPECT_EQ(made->strDanwei, view->m_pDrawing->strDanwei);
        EXPECT_EQ(made->strBilichi, view->m_pDrawing->strBilichi);
        EXPECT_EQ(made->strBilichiZ, "");
        EXPECT_TRUE(fs::exists(fs::path(a) / c.file));
        EXPECT_EQ(Stored("SELECT strFileName FROM Drawing WHERE strName='" + name + "'"), c.file);
        nodes.push_back(name);
        entries.push_back(name);
        EXPECT_EQ(Labels(Find({"A"})), nodes);
        EXPECT_EQ(BoxEntries(), entries);
        EXPECT_EQ(HiddenMarks(), (std::vector<int>{0, c.hide ? 1 : 0}));
        EXPECT_TRUE(cad->PickedEntities().empty());
        // The window keeps the same plan loaded throughout, so the mark is cleared by hand.
        // Otherwise the case with hiding switched off would find the line still hidden from the
        // one before.
        cad->Dissect()->m_arrEntities[1].pEntity->m_bHidden = 0;
    }
    // Six drawings from 7 on take the numbers 7 to 12 and leave 13 as the next, in memory and in
    // the database alike.
    EXPECT_EQ(project->iFileCount, 13);
    EXPECT_EQ(Stored("SELECT iFileCount FROM Project"), "13");
    EXPECT_EQ(Shown(), "一层");
}

TEST_F(SwitchSplitDrawingTest, SaveAsPassesNumbersWhoseFileOrPictureIsLeftInTheFolder)
{
    // Number 7 is blocked by a file of that very name, and number 8 only by a picture beside it.
    // The split must therefore take 9 and leave the counter at 10. Each stream closes at the end
    // of its statement, so both files are on disk before the dialog opens.
    std::ofstream(fs::path(a) / "YZN7") << "someone else's";
    std::ofstream(fs::path(a) / "YZN8.jpg") << "someone else's picture";
    cad->PickEntities({&cad->Dissect()->m_arrEntities[1]}, COrdaline::SelectHow::Replace);

    SaveAs({"拆分一"}, true);

    EXPECT_TRUE(m_messages.Texts().empty());
    const Drawing* made = project->FindDrawing("拆分一");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->strFileName, "YZN9");
    EXPECT_TRUE(fs::exists(fs::path(a) / "YZN9"));
    EXPECT_EQ(Stored("SELECT strFileName FROM Drawing WHERE strName='拆分一'"), "YZN9");
    EXPECT_EQ(project->iFileCount, 10);
    EXPECT_EQ(Stored("SELECT iFileCount FROM Project"), "10");
    std::ifstream stray(fs::path(a) / "YZN7");
    // The stray file must keep its content, as passing over a number means never writing to it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stray), {}), "someone else's");
}

TEST_F(SwitchSplitDrawingTest, ASplitThatCannotBeStoredLeavesTheProjectAsItWas)
{
    // The store refuses the new drawing's record after its file is written.
    project->Db().Execute(
        "CREATE TEMP TRIGGER RefuseDrawing BEFORE INSERT ON Drawing BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    const std::vector<std::string> nodes = Labels(Find({"A"}));
    const std::vector<std::string> entries = BoxEntries();
    // Read beforehand instead of being expected as 7, since SetUp changed only the counter in
    // memory.
    const std::string counter = Stored("SELECT iFileCount FROM Project");
    cad->PickEntities({&cad->Dissect()->m_arrEntities[1]}, COrdaline::SelectHow::Replace);

    SaveAs({"拆分一"}, true);

    EXPECT_EQ(m_messages.Texts().size(), 1u);
    EXPECT_EQ(project->FindDrawing("拆分一"), nullptr);
    EXPECT_EQ(project->listDrawing.size(), 2u);
    EXPECT_EQ(project->iFileCount, 7);
    EXPECT_EQ(Stored("SELECT iFileCount FROM Project"), counter);
    EXPECT_EQ(Stored("SELECT count(*) FROM Drawing WHERE strName='拆分一'"), "0");
    EXPECT_EQ(Labels(Find({"A"})), nodes);
    EXPECT_EQ(BoxEntries(), entries);
    EXPECT_EQ(HiddenMarks(), (std::vector<int>{0, 0}));
    EXPECT_FALSE(fs::exists(fs::path(a) / "YZN7")) << "the written file is removed again";
    // The pick survives a failed split, whereas a successful one clears it, so the user can try
    // again without picking anew.
    EXPECT_EQ(cad->PickCount(), 1u);
}

// The request comes in as a drawing event from the control, not as a menu command, and the view
// answers it by opening the frame's layer window.
TEST_F(SwitchSplitDrawingTest, TheControlsLayerRequestShowsTheLayerWindowWithThePicksLayerMarked)
{
    cad->PickEntities({&cad->Dissect()->m_arrEntities[0]}, COrdaline::SelectHow::Replace);

    EXPECT_TRUE(view->OnDrawingEvent(652, 0));

    CDialogCeng* layers = frame->LayerDialog();
    ASSERT_NE(layers, nullptr);
    EXPECT_TRUE(layers->IsShown());
    CVuRaVO& grid = layers->Grid();
    // The plan has the single layer 墙, listed in row 1 of the two. Its total of 2 counts both
    // lines, although only one of them is picked.
    ASSERT_EQ(grid.RowGetCount(), 2);
    EXPECT_EQ(grid.CellGetValue(1, CDialogCeng::kTotalColumn), "2");
    // Opening recounts: no tick, and the hand pick shows as light blue.
    EXPECT_FALSE(grid.CellGetChecked(1, CDialogCeng::kTickColumn));
    EXPECT_EQ(grid.RowGetBackColor(1), long(CDialogCeng::kHandPickedColour));
}

}  // namespace
