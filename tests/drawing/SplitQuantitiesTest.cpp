// Splitting quantities (event 600, command 37364) in a drawing window whose
// project stores rows with linked elements: the elements move into new
// rows in memory and in the store, the one undo step takes it back and
// makes it again; refused in review; a failed backup or write changes
// nothing.
#include "drawing/RowsWindowFixture.h"
#include "project/ProjectFolders.h"
#include "app/shell/AppHelpers.h"
#include "drawing/ChildFrame.h"
#include "drawing/DialogZhantieSet.h"
#include "drawing/panes/PropertiesWnd.h"
#include "platform/WxText.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/ProjectDatabase.h"
#include "Ordaline/Records.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/timer.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace managertest;
using namespace std::chrono_literals;

namespace {

class SplitQuantitiesTest : public UndoReplayWindowTest {
protected:
    void TearDown() override
    {
        m_answer.Stop();
        UndoReplayWindowTest::TearDown();
    }

    // Opens the window without the backup its load wrote, so the split's
    // backup of this second is its own.
    void OpenForSplit(const std::function<void(Project&)>& adjust = {})
    {
        ASSERT_NO_FATAL_FAILURE(Open(adjust));
        RemoveBackups();
    }
    // The backups made so far, so that a split of this second makes its own.
    void RemoveBackups()
    {
        const fs::path folder(a);
        for (const std::string& name : ListBackupFiles(folder)) {
            std::error_code ec;
            EXPECT_TRUE(RemoveBackup(folder, name, ec)) << name;
        }
    }

    // Every "数据设置" that comes up gets `act` and then a press on
    // `button`; the dialogs are counted. A later call replaces the answer.
    void AnswerDialog(std::function<void(CDialogZhantieSet&)> act, int button)
    {
        m_act = std::move(act);
        m_button = button;
        if (!m_answerBound)
            m_answer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
                for (wxWindow* window : wxTopLevelWindows) {
                    auto* dialog = dynamic_cast<CDialogZhantieSet*>(window);
                    if (!dialog || !dialog->IsModal())
                        continue;
                    ++m_asked;
                    if (m_act)
                        m_act(*dialog);
                    wxCommandEvent press(wxEVT_BUTTON, m_button);
                    auto* control = testsupport::FindControl<wxButton>(dialog, m_button);
                    press.SetEventObject(control);
                    control->GetEventHandler()->ProcessEvent(press);
                    if (dialog->IsModal())
                        dialog->EndModal(wxID_CANCEL);
                }
            });
        m_answerBound = true;
        m_answer.Start(20);
    }

    // 拆分工程量 over the selection, "数据设置" answered once by `act` and 确定.
    void SplitAnswering(std::function<void(CDialogZhantieSet&)> act)
    {
        AnswerDialog(std::move(act), wxID_OK);
        Command(frame, 37364);
        m_answer.Stop();
        ASSERT_EQ(m_asked, 1);
    }

    static void Tick(CDialogZhantieSet& dialog, int id) { EXPECT_TRUE(testsupport::ClickCheckBox(dialog, id)) << id; }
    static void Type(CDialogZhantieSet& dialog, int id, const char* text)
    {
        auto* box = testsupport::FindControl<wxComboBox>(&dialog, id);
        ASSERT_NE(box, nullptr) << id;
        box->SetValue(wxString::FromUTF8(text));
    }

    // The rows the split made: main rows of the table that the fixture did not store.
    std::vector<RowData*> MadeRows() const
    {
        std::vector<RowData*> made;
        for (const auto& r : view->m_pProject->pTable->listRow)
            if (r->iCount != 10 && r->iCount != 11 && r->iCount != 12)
                made.push_back(r.get());
        return made;
    }
    std::set<int> Links(const RowData& row) const { return {row.listCL.begin(), row.listCL.end()}; }
    std::size_t Backups() const { return ListBackupFiles(fs::path(a)).size(); }

    wxTimer m_answer;
    bool m_answerBound = false;
    std::function<void(CDialogZhantieSet&)> m_act;
    int m_button = wxID_CANCEL;
    int m_asked = 0;
};

TEST_F(SplitQuantitiesTest, TheElementsMoveIntoNewRowsAndTheStepTakesItBackAndMakesItAgain)
{
    ASSERT_NO_FATAL_FAILURE(OpenForSplit());
    // Element 2 leaves row 10 (which keeps element 1); both elements of
    // row 11 leave it, which empties it.
    Select({element[2], element[3], element[4]});
    const std::string before = Dump();
    AnswerDialog({}, wxID_CANCEL);
    cad->Send(600);
    m_answer.Stop();

    EXPECT_EQ(m_asked, 1);
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Backups(), 1u) << "the split backs the project up first";
    const std::vector<RowData*> made = MadeRows();
    ASSERT_EQ(made.size(), 2u);
    RowData& wallPart = *made[0];
    RowData& floorPart = *made[1];
    EXPECT_EQ(Links(*Row(10)), (std::set<int>{1}));
    EXPECT_EQ(Row(11), nullptr);
    EXPECT_EQ(Links(wallPart), (std::set<int>{2}));
    EXPECT_EQ(Links(floorPart), (std::set<int>{3, 4}));
    EXPECT_EQ(wallPart.strMingcheng, "墙面");
    EXPECT_EQ(floorPart.strMingcheng, "地面");
    ASSERT_EQ(wallPart.listChild.size(), 1u);
    EXPECT_EQ(wallPart.listChild[0]->strMingcheng, "踢脚");
    EXPECT_EQ(element[2]->iRowNum, wallPart.iCount);
    EXPECT_EQ(element[3]->iRowNum, floorPart.iCount);
    // The new rows come last, above every existing order number.
    EXPECT_GT(wallPart.iShunxu, 3);
    EXPECT_GT(floorPart.iShunxu, 3);
    EXPECT_EQ(StoredLinks(wallPart.iCount), (std::set<int>{2}));
    EXPECT_EQ(StoredLinks(floorPart.iCount), (std::set<int>{3, 4}));
    EXPECT_EQ(StoredRows(), (std::set<int>{10, 12, wallPart.iCount, floorPart.iCount}));
    EXPECT_EQ(StoredChildren(), (std::set<int>{20, 21, 22, wallPart.listChild[0]->iCount}));
    EXPECT_EQ(view->m_pProject->pTable->iRowCount, std::max(wallPart.listChild[0]->iCount, floorPart.iCount));
    EXPECT_TRUE(!cad->HasSelection());
    ASSERT_EQ(Undo().size(), 1u);
    EXPECT_EQ(Undo().front()->m_iKind, 6);
    const std::string split = Dump();

    UndoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Dump(), before);
    RedoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Dump(), split);
}

// An increment or deduction is added once per row, so a split that copied
// it would change the total: it stays with the source row that keeps
// elements (its related rows' too), and goes to the new row only when the
// source row leaves the table.
// A split backs the project up first; a second split within the same
// second backs up the state the first left, under that second's name
// numbered, and both backups restore.
TEST_F(SplitQuantitiesTest, TwoSplitsWithinOneSecondEachKeepABackupThatRestores)
{
    ASSERT_NO_FATAL_FAILURE(OpenForSplit());
    App().AppSettings.m_setBeifen.strVal = "不限";
    const fs::path folder(a);
    const auto rowsOf = [&](const std::string& backup) {
        platform::Database copy = ordaline::OpenProjectDatabase(folder / backup);
        TableClass rows;
        ManageFile().Access_ReadRows(copy, rows);
        std::set<int> ids;
        for (const auto& row : rows.listRow)
            ids.insert(row->iCount);
        return ids;
    };
    AnswerDialog({}, wxID_CANCEL);
    Select({element[2], element[3], element[4]});
    cad->Send(600);
    const std::vector<std::string> first = ListBackupFiles(folder);
    ASSERT_EQ(first.size(), 1u);
    // However long the first split took, the second falls in a second
    // whose backup name is taken, as it is within the first's second.
    const std::time_t now = std::time(nullptr);
    for (std::time_t t = now; t <= now + 10; ++t) {
        std::tm local{};
        localtime_r(&t, &local);
        const fs::path name = folder / BackupFileName(local);
        if (!fs::exists(name)) {
            fs::copy_file(folder / first[0], name);
            fs::copy(BackupDrawingsFolder(folder / first[0]), BackupDrawingsFolder(name));
        }
    }
    std::set<int> afterFirst;
    for (const auto& row : view->m_pProject->pTable->listRow)
        afterFirst.insert(row->iCount);
    Select({element[3]});
    cad->Send(600);
    m_answer.Stop();

    EXPECT_TRUE(m_messages.Shown().empty()) << m_messages.Shown()[0].text;
    EXPECT_EQ(m_asked, 2);
    EXPECT_EQ(MadeRows().size(), 3u);
    std::vector<std::string> numbered;
    for (const std::string& name : ListBackupFiles(folder))
        if (name.ends_with(" (2).bf"))
            numbered.push_back(name);
    ASSERT_EQ(numbered.size(), 1u);
    EXPECT_EQ(rowsOf(first[0]), (std::set<int>{10, 11, 12}));
    EXPECT_EQ(rowsOf(numbered[0]), afterFirst);
    for (const std::string& backup : {first[0], numbered[0]}) {
        const BackupRestore restore = PrepareBackupRestore(folder, backup);
        EXPECT_TRUE(fs::exists(restore.database)) << backup;
        DiscardBackupRestore(restore);
    }
}

TEST_F(SplitQuantitiesTest, TheIncrementAndDeductionStayWithOneRow)
{
    ASSERT_NO_FATAL_FAILURE(OpenForSplit([](Project& project) {
        RowData& wall = *project.pTable->listRow[0];
        wall.strDinge = "2.4";
        wall.strQingdan = "0.5";
        wall.listChild[0]->strDinge = "0.3";
        RowData& floor = *project.pTable->listRow[1];
        floor.strDinge = "1.2";
        floor.strQingdan = "0.2";
    }));
    Select({element[2], element[3], element[4]});
    const std::string before = Dump();
    AnswerDialog({}, wxID_CANCEL);
    Command(frame, 37364);
    m_answer.Stop();

    EXPECT_TRUE(m_messages.Shown().empty());
    const std::vector<RowData*> made = MadeRows();
    ASSERT_EQ(made.size(), 2u);
    const RowData& wallPart = *made[0];
    const RowData& floorPart = *made[1];
    ASSERT_EQ(Links(floorPart), (std::set<int>{3, 4}));
    ASSERT_EQ(wallPart.listChild.size(), 1u);
    struct Case {
        const char* table;
        const RowData* row;
        const char* increment;
        const char* deduction;
    } const cases[] = {
        {"Row", Row(10), "2.4", "0.5"},
        {"RowChild", Row(10)->listChild[0].get(), "0.3", ""},
        {"Row", &wallPart, "", ""},
        {"RowChild", wallPart.listChild[0].get(), "", ""},
        {"Row", &floorPart, "1.2", "0.2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row->strMingcheng + " " + std::to_string(c.row->iCount));
        EXPECT_EQ(c.row->strDinge, c.increment);
        EXPECT_EQ(c.row->strQingdan, c.deduction);
        EXPECT_EQ(StoredText(c.table, "strDinge", c.row->iCount), c.increment);
        EXPECT_EQ(StoredText(c.table, "strQingdan", c.row->iCount), c.deduction);
    }

    UndoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Dump(), before);
}

TEST_F(SplitQuantitiesTest, ReSetValuesGoToTheNewRowsWhichFollowTheirSourcesRenumbered)
{
    ASSERT_NO_FATAL_FAILURE(OpenForSplit([](Project& project) {
        RowData& wall = *project.pTable->listRow[0];
        wall.strXishu = "1+1";
        wall.strFenbu = "一层";
        wall.strShijian = "2026年1月1日";
        wall.strDingeCode = "2-4";
        wall.listChild[0]->strQingdanCode = "030801001";
    }));
    Select({element[2]});
    ASSERT_NO_FATAL_FAILURE(SplitAnswering([](CDialogZhantieSet& dialog) {
        // 楼层 re-set to nothing, the multiple multiplied by 2, a date,
        // and the new rows after their sources.
        Tick(dialog, CDialogZhantieSet::IDC_USE_FLOOR);
        Tick(dialog, CDialogZhantieSet::IDC_USE_MULTIPLE);
        Type(dialog, CDialogZhantieSet::IDC_MULTIPLE, "2");
        Tick(dialog, CDialogZhantieSet::IDC_MULTIPLY_MULTIPLE);
        Tick(dialog, CDialogZhantieSet::IDC_USE_NAME);
        Type(dialog, CDialogZhantieSet::IDC_NAME, "二");
        Tick(dialog, CDialogZhantieSet::IDC_APPEND_AFTER);
    }));
    EXPECT_TRUE(m_messages.Shown().empty());
    const std::vector<RowData*> made = MadeRows();
    ASSERT_EQ(made.size(), 1u);
    const RowData& part = *made[0];
    EXPECT_EQ(part.strXishu, "(1+1)*2");
    EXPECT_EQ(part.strFenbu, "");
    EXPECT_EQ(part.strMingcheng, "墙面二");
    EXPECT_EQ(part.strShijian, "2026年1月1日");
    ASSERT_EQ(part.listChild.size(), 1u);
    EXPECT_EQ(part.listChild[0]->strMingcheng, "踢脚二");
    EXPECT_EQ(part.listChild[0]->strShijian, "");
    EXPECT_EQ(StoredText("Row", "strXishu", part.iCount), "(1+1)*2");
    // Library codes go along with the new rows.
    EXPECT_EQ(StoredText("Row", "strDingeCode", part.iCount), "2-4");
    EXPECT_EQ(StoredText("RowChild", "strQingdanCode", part.listChild[0]->iCount), "030801001");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 墙面", "1.1 踢脚", "2 墙面二", "2.1 踢脚二", "3 地面", "4 顶棚",
                                                 "4.1 清理", "4.2 找平"}));
    // Every row of the project numbered anew from 1, in memory and store.
    std::vector<std::string> orders;
    for (const auto& r : view->m_pProject->pTable->listRow)
        orders.push_back(std::to_string(r->iShunxu) + "/" + StoredText("Row", "iShunxu", r->iCount));
    EXPECT_EQ(orders, (std::vector<std::string>{"1/1", "2/2", "3/3", "4/4"}));
}

// 墙面 taken out by 修改选中行 and added back, then split in place: the
// other rows keep their places, the new row follows 墙面; 撤销 gives the
// old numbers back.
TEST_F(SplitQuantitiesTest, InPlaceAfterARowWasModifiedTheOthersKeepTheirPlaces)
{
    ASSERT_NO_FATAL_FAILURE(OpenForSplit());
    table->Grid().GridSelectRow(table->LineOfRow(Row(10)));
    TableCommand(cmd::ID_TABLE_MODIFY_SELECTED);
    ASSERT_EQ(frame->m_wndAddPage->m_pRowBeingModified, Row(10));
    Command(frame, cmd::ID_ADD_DATA);
    ASSERT_EQ(frame->m_wndAddPage->m_pRowBeingModified, nullptr);
    const std::vector<std::string> before = Lines();
    ASSERT_EQ(before, (std::vector<std::string>{"1 墙面", "1.1 踢脚", "2 地面", "3 顶棚", "3.1 清理", "3.2 找平"}));

    Select({element[2]});
    ASSERT_NO_FATAL_FAILURE(SplitAnswering([](CDialogZhantieSet& dialog) {
        Tick(dialog, CDialogZhantieSet::IDC_USE_NAME);
        Type(dialog, CDialogZhantieSet::IDC_NAME, "二");
        Tick(dialog, CDialogZhantieSet::IDC_APPEND_AFTER);
    }));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 墙面", "1.1 踢脚", "2 墙面二", "2.1 踢脚二", "3 地面", "4 顶棚",
                                                 "4.1 清理", "4.2 找平"}));
    std::map<int, std::string> stored;
    for (const int id : {10, 11, 12})
        stored[id] = StoredText("Row", "iShunxu", id);
    EXPECT_EQ(stored, (std::map<int, std::string>{{10, "1"}, {11, "3"}, {12, "4"}}));
    UndoCommand();
    EXPECT_EQ(Lines(), before);
}

// A split in place numbers the rows of every drawing anew. A row of the
// second drawing, deleted in that drawing's own window after the split,
// is that window's: 撤销 of the split passes over it, whether the window
// still holds it for its own 撤销 or closed and let it go for good, and
// gives the first drawing's rows their numbers back.
class SplitBesideAnotherWindowTest : public SplitQuantitiesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SplitBesideAnotherWindowTest, UndoInPlacePassesOverARowTheOtherWindowDeleted)
{
    const bool closeTheOther = GetParam();
    WriteToPlan([this](ManageFile& store, platform::Database& db) {
        Drawing second;
        second.strName = "二层";
        second.strFileName = "YZN2";
        second.strDanwei = "mm";
        second.iShunxu = 2;
        store.Access_AddDraw(db, second);
        fs::copy(fs::path(a) / "YZN1", fs::path(a) / "YZN2");
    });
    ASSERT_NO_FATAL_FAILURE(OpenForSplit([](Project& project) {
        auto slab = NewRow(13, 4, "楼板");
        slab->strDrawName = "二层";
        slab->strGong = "0=0";
        project.pTable->listRow.push_back(std::move(slab));
    }));
    CChildFrame* const first = frame;
    COutputWnd* const firstTable = table;
    const std::vector<std::string> before = Lines();
    Select({element[2]});
    ASSERT_NO_FATAL_FAILURE(SplitAnswering([](CDialogZhantieSet& dialog) {
        Tick(dialog, CDialogZhantieSet::IDC_USE_NAME);
        Type(dialog, CDialogZhantieSet::IDC_NAME, "二");
        Tick(dialog, CDialogZhantieSet::IDC_APPEND_AFTER);
    }));
    ASSERT_EQ(Row(13)->iShunxu, 5);

    // 二层 in a window of its own, 楼板 deleted there.
    DoubleClick(Find({"A", "二层"}));
    CChildFrame* second = nullptr;
    testsupport::RunEventLoopUntil(
        [&] {
            for (wxMDIChildFrame* child : m_mainFrame->ChildFrames())
                if (auto* f = dynamic_cast<CChildFrame*>(child); f && f != first)
                    second = f;
            return second != nullptr;
        },
        10s);
    ASSERT_NE(second, nullptr);
    table = second->m_wndOutput;
    ASSERT_EQ(Lines(), (std::vector<std::string>{"1 楼板"}));
    table->Grid().GridSelectRow(table->LineOfRow(Row(13)));
    m_messages.Answer(platform::MessageAnswer::Yes);
    TableCommand(cmd::ID_TABLE_DELETE_SELECTED);
    ASSERT_EQ(Row(13), nullptr);
    if (closeTheOther) {
        platform::MessageRecorder answers(platform::MessageAnswer::Yes);
        wxWeakRef<CChildFrame> alive(second);
        second->Close();
        testsupport::RunEventLoopUntil([&] { return !alive; }, 5s);
        ASSERT_FALSE(alive);
    }

    table = firstTable;
    first->Activate();
    m_messages.Clear();
    UndoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Lines(), before);
    std::map<int, std::string> stored;
    for (const int id : {10, 11, 12})
        stored[id] = StoredText("Row", "iShunxu", id);
    EXPECT_EQ(stored, (std::map<int, std::string>{{10, "1"}, {11, "2"}, {12, "3"}}));
    RedoCommand();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 墙面", "1.1 踢脚", "2 墙面二", "2.1 踢脚二", "3 地面", "4 顶棚",
                                                 "4.1 清理", "4.2 找平"}));
}

INSTANTIATE_TEST_SUITE_P(OtherWindow, SplitBesideAnotherWindowTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Closed" : "Open";
                         });

// 倍数 ticked with its box left empty re-sets nothing: the new rows keep
// their sources' multiples, whether it was to replace, add or multiply.
TEST_F(SplitQuantitiesTest, AMultipleLeftEmptyKeepsTheSourcesMultiple)
{
    ASSERT_NO_FATAL_FAILURE(OpenForSplit([](Project& project) {
        project.pTable->listRow[0]->strXishu = "1+1";
        project.pTable->listRow[0]->listChild[0]->strXishu = "3";
        project.pTable->listRow[1]->strXishu = "2";
    }));
    const struct {
        const char* how;
        int element;
        int mode;   // 0: neither, else the check box
        const char* multiple;
    } cases[] = {
        {"replaced", 2, 0, "1+1"},
        {"multiplied", 3, CDialogZhantieSet::IDC_MULTIPLY_MULTIPLE, "2"},
        {"added to", 4, CDialogZhantieSet::IDC_ADD_MULTIPLE, "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const std::vector<RowData*> before = MadeRows();
        RemoveBackups();
        Select({element[c.element]});
        AnswerDialog(
            [mode = c.mode](CDialogZhantieSet& dialog) {
                Tick(dialog, CDialogZhantieSet::IDC_USE_MULTIPLE);
                if (mode != 0)
                    Tick(dialog, mode);
            },
            wxID_OK);
        Command(frame, 37364);
        m_answer.Stop();
        ASSERT_TRUE(m_messages.Shown().empty());
        const std::vector<RowData*> made = MadeRows();
        ASSERT_EQ(made.size(), before.size() + 1);
        const RowData& part = *made.back();
        EXPECT_EQ(part.strXishu, c.multiple);
        EXPECT_EQ(StoredText("Row", "strXishu", part.iCount), c.multiple);
        for (const auto& child : part.listChild)
            EXPECT_EQ(child->strXishu, "3");
    }
}

// A multiple the new rows could not be counted by is refused in 数据设置 with
// the data-add page's message; the dialog stays open, nothing is split
// meanwhile, and the multiple that counts is the one the new row gets.
TEST_F(SplitQuantitiesTest, AMultipleTheNewRowsCouldNotBeCountedByIsRefusedInTheDialog)
{
    ASSERT_NO_FATAL_FAILURE(OpenForSplit());
    const std::vector<std::pair<const char*, const char*>> refused = {
        {"abc", "倍数“abc”中有没有值的名称！"},
        {"1e400", "倍数“1e400”的数值太大！"},
        {"1/0", "倍数“1/0”中的除数为0！"},
    };
    std::vector<std::string> told;
    bool stayed = true;
    bool unsplit = true;
    Select({element[2]});
    AnswerDialog(
        [&](CDialogZhantieSet& dialog) {
            Tick(dialog, CDialogZhantieSet::IDC_USE_MULTIPLE);
            for (const auto& [typed, message] : refused) {
                m_messages.Clear();
                Type(dialog, CDialogZhantieSet::IDC_MULTIPLE, typed);
                EXPECT_TRUE(testsupport::PressButton(dialog, wxID_OK));
                stayed = stayed && dialog.IsModal();
                unsplit = unsplit && MadeRows().empty();
                for (const wxString& text : m_messages.Texts())
                    told.push_back(platform::ToUtf8(text));
            }
            m_messages.Clear();
            Type(dialog, CDialogZhantieSet::IDC_MULTIPLE, "2*1.5");
        },
        wxID_OK);
    Command(frame, 37364);
    m_answer.Stop();
    EXPECT_EQ(m_asked, 1);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(unsplit);
    std::vector<std::string> expected;
    for (const auto& [typed, message] : refused)
        expected.push_back(message);
    EXPECT_EQ(told, expected);
    EXPECT_TRUE(m_messages.Shown().empty());
    const std::vector<RowData*> made = MadeRows();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(StoredText("Row", "strXishu", made[0]->iCount), "2*1.5");
}

TEST_F(SplitQuantitiesTest, AKeptLocatorIsCopiedAndALoneOneGoesAlong)
{
    // Row 10 gets a locator riser (7); row 11 a locator (8) as well.
    ASSERT_NO_FATAL_FAILURE(OpenForSplit([this](Project& project) {
        for (int n : {7, 8}) {
            auto locator = std::make_unique<CCeliangLine>();
            locator->iNum = n;
            locator->iFlag = 2;
            locator->strX = "0";
            locator->strBeizhu = "定位用";
            locator->iRowNum = n == 7 ? 10 : 11;
            locator->dbPosX = locator->dbBx = locator->dbEx = 100;
            locator->dbPosY = locator->dbBy = locator->dbEy = 50;
            locator->strDrawName = "一层";
            project.pTable->listRow[n == 7 ? 0 : 1]->listCL.push_back(n);
            elements.push_back(std::move(locator));
        }
    }));
    CCeliangLine* wallLocator = Plan().m_mapCeliang.at(7);
    CCeliangLine* floorLocator = Plan().m_mapCeliang.at(8);
    // Sizes s1..s6 of 1..6: the copy moves by a quarter of s3.
    frame->m_wndAddPage->WriteElementSizes(1, 2, 3, 4, 5, 6);
    Select({element[2], element[3], element[4]});
    const std::string before = Dump();
    AnswerDialog({}, wxID_CANCEL);
    Command(frame, 37364);
    m_answer.Stop();

    ASSERT_TRUE(m_messages.Shown().empty());
    const std::vector<RowData*> made = MadeRows();
    ASSERT_EQ(made.size(), 2u);
    // Row 10 keeps element 1 and its locator; its new row gets a copy.
    EXPECT_EQ(Links(*Row(10)), (std::set<int>{1, 7}));
    ASSERT_EQ(made[0]->listCL.size(), 2u);
    EXPECT_EQ(made[0]->listCL[0], 2);
    const int counter = made[0]->listCL[1];
    EXPECT_EQ(Keys(Plan().m_mapCeliang), (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, counter}));
    ASSERT_EQ(Plan().m_mapCeliang.count(counter), 1u);
    const CCeliangLine& copy = *Plan().m_mapCeliang.at(counter);
    EXPECT_EQ(copy.iRowNum, made[0]->iCount);
    EXPECT_EQ(copy.iFlag, 2);
    EXPECT_EQ(copy.strBeizhu, "定位用");
    EXPECT_DOUBLE_EQ(copy.dbPosX, wallLocator->dbPosX + 0.75);
    EXPECT_DOUBLE_EQ(copy.dbPosY, wallLocator->dbPosY);
    EXPECT_EQ(StoredLinks(made[0]->iCount), (std::set<int>{2, counter}));
    EXPECT_EQ(Plan().m_iCeliangNum, counter + 1);
    EXPECT_EQ(StoredText("celiangbiao", "strBeizhu", counter), "定位用");
    // Row 11 had nothing left but its locator, which goes along.
    EXPECT_EQ(Row(11), nullptr);
    EXPECT_EQ(Links(*made[1]), (std::set<int>{3, 4, 8}));
    EXPECT_EQ(floorLocator->iRowNum, made[1]->iCount);
    EXPECT_EQ(StoredLinks(made[1]->iCount), (std::set<int>{3, 4, 8}));
    EXPECT_EQ(StoredRows().count(11), 0u);

    // The copy leaves the drawing with the undo: row 10 keeps one locator.
    const std::string split = Dump();
    UndoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(Links(*Row(10)), (std::set<int>{1, 2, 7}));
    EXPECT_EQ(Plan().m_mapCeliang.count(counter), 0u);
    EXPECT_EQ(StoredText("celiangbiao", "strBeizhu", counter), "(none)");
    RedoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Dump(), split);
}

TEST_F(SplitQuantitiesTest, RefusedInReviewAndWithNothingLinkedSelected)
{
    ASSERT_NO_FATAL_FAILURE(OpenForSplit());
    const wxString refused = wxString::FromUTF8("审核状态下不允许使用此功能！");
    Select({element[2]});
    const std::string before = Dump();
    AnswerDialog({}, wxID_CANCEL);
    view->m_pProject->iShenji = 1;
    cad->Send(600);
    Command(frame, 37364);
    view->m_pProject->iShenji = 0;
    ASSERT_EQ(m_messages.Shown().size(), 2u);
    EXPECT_EQ(m_messages.Shown()[0].text, refused);
    EXPECT_EQ(m_messages.Shown()[1].text, refused);

    // Only the unlinked description selected: nothing to split (the backup
    // was made by then).
    m_messages.Clear();
    Select({element[5]});
    cad->Send(600);
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(m_messages.Shown()[0].text, wxString::FromUTF8("请选中要拆分的已添加测量图元！"));
    Select({element[2]});
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(m_asked, 0);
    EXPECT_TRUE(Undo().empty());
}

TEST_F(SplitQuantitiesTest, AFailedBackupOrARefusedWriteChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenForSplit());
    Select({element[2], element[3], element[4]});
    const std::string before = Dump();
    const int rowCounter = view->m_pProject->pTable->iRowCount;
    const int elementCounter = Plan().m_iCeliangNum;
    AnswerDialog({}, wxID_CANCEL);

    // The backup of none of the next seconds can be written (a folder
    // stands where its copy is written first): the split stops before it
    // asks anything.
    std::vector<fs::path> blocked;
    const std::time_t now = std::time(nullptr);
    for (std::time_t t = now; t <= now + 10; ++t) {
        std::tm local{};
        localtime_r(&t, &local);
        blocked.push_back(fs::path(a) / (BackupFileName(local) + ".part"));
        fs::create_directory(blocked.back());
        std::ofstream(blocked.back() / "x") << "x";
    }
    Command(frame, 37364);
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_TRUE(m_messages.Shown()[0].text.StartsWith(wxString::FromUTF8("本工程未能备份")))
        << m_messages.Shown()[0].text;
    EXPECT_EQ(m_asked, 0);
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(Backups(), 0u);
    for (const fs::path& folder : blocked)
        fs::remove_all(folder);

    // The new rows cannot be stored: one message, nothing changed.
    m_messages.Clear();
    Db().Prepare("CREATE TRIGGER refuse BEFORE INSERT ON Row BEGIN SELECT RAISE(ABORT, 'refused'); END").Run();
    Command(frame, 37364);
    m_answer.Stop();
    EXPECT_EQ(m_asked, 1);
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_TRUE(m_messages.Shown()[0].text.StartsWith(wxString::FromUTF8("工程量未能拆分"))) << m_messages.Shown()[0].text;
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(Links(*Row(11)), (std::set<int>{3, 4}));
    EXPECT_EQ(view->m_pProject->pTable->iRowCount, rowCounter);
    EXPECT_EQ(Plan().m_iCeliangNum, elementCounter);
    EXPECT_TRUE(Undo().empty());
    Db().Prepare("DROP TRIGGER refuse").Run();
}

}  // namespace
