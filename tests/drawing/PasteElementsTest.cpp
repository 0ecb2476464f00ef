// Copy and paste of measurement elements with their rows (301, 302, 320)
// in a drawing window with stored rows, answering 数据设置 through its own
// controls, and the copy of picked texts as a table on the clipboard.
#include "app/VeltranoApp.h"
#include "drawing/RowsWindowFixture.h"
#include "drawing/DialogZhantieSet.h"
#include "drawing/PasteElements.h"
#include "platform/WxText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/dataobj.h>

using namespace managertest;

namespace pasteelementstest {

using D = CDialogZhantieSet;

// ---- the text table ------------------------------------------------------------------

TEST(PasteTextTableTest, RowsColumnsAndEmptyCells)
{
    // A text of width 20 and height 10 at (x, y).
    const auto at = [](double x, double y, const char* text) { return PasteTextCell{x, y, x + 20, y + 10, text}; };
    // Each case gives the texts in the order they are handed over and the table expected: tabs
    // between the cells, and CR LF after each row, the last one included.
    struct Case {
        const char* name;
        std::vector<PasteTextCell> texts;
        std::string table;
    };
    // Rows run from the greatest y down and columns from the smallest x up, whatever the order of
    // the input. In the first case the heights 50, 48 and 52 overlap and form the row A, B, C; D
    // at y 0 stands at x 100 under B, so it has an empty cell on either side. In the third case B
    // covers x 100 to 120 and b 110 to 130: they share a column, and b is left out.
    const Case cases[] = {
        {"three in a row, one below in the second column",
         {at(100, 0, "D"), at(0, 50, "A"), at(200, 52, "C"), at(100, 48, "B")},
         "A\tB\tC\r\n\tD\t\r\n"},
        {"a row without a text in the first column",
         {at(0, 50, "A"), at(100, 50, "B"), at(100, 0, "D")},
         "A\tB\r\n\tD\r\n"},
        {"two texts of a row in one column: the left one is written",
         {at(0, 50, "A"), at(100, 50, "B"), at(110, 50, "b"), at(0, 0, "E"), at(100, 0, "F")},
         "A\tB\r\nE\tF\r\n"},
        {"texts of a little different heights form one row",
         {at(0, 0, "A"), at(100, 5, "B"), at(200, 0, "C")},
         "A\tB\tC\r\n"},
        {"touching extents overlap: one row, one column", {at(0, 0, "A"), at(20, 10, "B")}, "A\r\n"},
        {"no text", {}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PasteTextTable(c.texts), c.table) << c.name;
}

// The number how picks the way of joining: 0 puts the value in place of the old one, 1 puts it in
// front of a text and adds it to a multiple, 2 puts it behind a text and multiplies. An old
// multiple that is a formula gets brackets before it is multiplied, as 1-2 becomes (1-2)*3.
TEST(ResetRowTest, TextsAndMultiplesOfThePasteAndTheSplit)
{
    // multiple and splitMultiple come from the same call with "1" and with "" as the last
    // argument, which stands in for an empty value. With how 2 and an empty value, the old
    // multiple 2 becomes 2*1 in the first and 2* in the second.
    struct Case {
        const char *old, *value;
        int how;
        const char *text, *multiple, *splitMultiple;
    };
    // The paste multiplies an empty multiple by 1, the split by nothing.
    for (const Case& c : {Case{"A", "b", 0, "b", "b", "b"}, Case{"A", "b", 1, "bA", "A+b", "A+b"},
                          Case{"A", "b", 2, "Ab", "A*b", "A*b"}, Case{"1-2", "3", 2, "1-23", "(1-2)*3", "(1-2)*3"},
                          Case{"2", "", 0, "", "1", ""}, Case{"2", "", 2, "2", "2*1", "2*"}})
        EXPECT_EQ((std::vector<std::string>{ResetRowText(c.old, c.value, c.how),
                                            ResetRowMultiple(c.old, c.value, c.how, "1"),
                                            ResetRowMultiple(c.old, c.value, c.how, "")}),
                  (std::vector<std::string>{c.text, c.multiple, c.splitMultiple}))
            << c.old << ' ' << c.value << ' ' << c.how;
}

// Without the brackets 1+1 times 2 would count 3 instead of 4. A plain number such as 1.5 gets
// none, while 4/2 does. With both flags off the value replaces the old multiple, and an empty
// value multiplies by 1.
TEST(PasteResetMultipleTest, AddMultiplyOrReplace)
{
    struct Case {
        const char *old, *value;
        bool add, multiply;
        const char* result;
    };
    for (const Case& c : {Case{"1.5", "2", false, true, "1.5*2"}, Case{"1+1", "2", false, true, "(1+1)*2"},
                          Case{"4/2", "3", false, true, "(4/2)*3"}, Case{"1.5", "2", true, false, "1.5+2"},
                          Case{"1.5", "2", false, false, "2"}, Case{"1.5", "", false, true, "1.5*1"}})
        EXPECT_EQ(PasteResetMultiple(c.old, c.value, c.add, c.multiply), c.result) << c.old << ' ' << c.value;
}

// ---- the window ------------------------------------------------------------------------

class PasteElementsTest : public UndoReplayWindowTest {
protected:
    // The copied rows and elements are held by the application, not by a window, so without the
    // clearing a copy made in one test could be pasted by the next.
    void SetUp() override
    {
        UndoReplayWindowTest::SetUp();
        wxGetApp().m_mapCopyRows.clear();
        wxGetApp().m_mapCopyElements.clear();
    }

    // Row 10 (elements 1, 2) with the multiple "1+1", its related row 20 "1.5".
    void OpenWithMultiples()
    {
        // Floor, multiples and codes are given values that can be found again in the copies: the
        // first row has a floor and a 定额 code, its related row a 清单 code.
        ASSERT_NO_FATAL_FAILURE(Open([](Project& project) {
            project.pTable->listRow[0]->strXishu = "1+1";
            project.pTable->listRow[0]->strFenbu = "一层";
            project.pTable->listRow[0]->listChild[0]->strXishu = "1.5";
            project.pTable->listRow[0]->strDingeCode = "2-4";
            project.pTable->listRow[0]->listChild[0]->strQingdanCode = "030801001";
        }));
        // Element n starts at (100n, 50) and ends at (100n + 40, 80), so the lower left corner of
        // elements 1 and 2 together is (100, 50). The pasted positions expected further down are
        // reckoned from it.
        for (int n = 1; n <= 6; ++n) {
            element[n]->dbBx = 100 * n, element[n]->dbBy = 50;
            element[n]->dbEx = 100 * n + 40, element[n]->dbEy = 80;
            element[n]->dbPosX = 100 * n, element[n]->dbPosY = 60;
        }
    }

    // The elements of the selection copied, as Ctrl+C sends it.
    void Copy(std::vector<CCeliangLine*> list)
    {
        // Command 301 works on what is selected, so the selection has to be made first.
        Select(std::move(list));
        view->OnDrawingEvent(301, 0);
    }

    // A paste at (x, y); `answer` fills 数据设置, which then closes with `button`.
    void Paste(double x, double y, const std::function<void(D&)>& answer, int button = wxID_OK)
    {
        // Counted anew for each paste, so that a test can tell whether this one opened the dialog.
        m_dialogs = 0;
        // Queued before the command is sent, because the command does not return while the modal
        // dialog is open; the dialog's own event loop then runs the call. The answer and the
        // button are captured by value.
        wxTheApp->CallAfter([this, answer, button] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<D*>(w); d && d->IsModal()) {
                    ++m_dialogs;
                    answer(*d);
                    Press(*d, button);
                    // OK leaves the dialog open when an entry is refused. Ending it here lets the
                    // command return, where the test would otherwise hang.
                    if (d->IsModal())
                        d->EndModal(wxID_CANCEL);
                }
        });
        cad->SetPickedPoint({static_cast<float>(x), static_cast<float>(y)});
        view->OnDrawingEvent(302, 0);
        // When no dialog opened, the queued call is still waiting. It runs here, finds no modal
        // dialog and leaves m_dialogs at 0, instead of reaching into a later paste.
        testsupport::RunEventLoopFor(20ms);
    }

    // A click turns the box over, so the callers count on its being clear beforehand; a second
    // Toggle of the same box would clear it again.
    static void Toggle(D& dialog, int id) { EXPECT_TRUE(testsupport::ClickCheckBox(dialog, id)) << id; }
    // A missing box ends this function alone: the rest of the answer still runs and Paste still
    // closes the dialog.
    static void Type(D& dialog, int id, const char* text)
    {
        auto* box = testsupport::FindControl<wxComboBox>(&dialog, id);
        ASSERT_NE(box, nullptr) << id;
        box->SetValue(wxString::FromUTF8(text));
    }
    static void Press(D& dialog, int id) { EXPECT_TRUE(testsupport::PressButton(dialog, id)) << id; }
    // Has the form Paste takes for an answer, so it can be passed as it is. The second box makes
    // the 2 multiply the row's own multiple rather than replace it.
    static void MultiplyByTwo(D& d)
    {
        Toggle(d, D::IDC_USE_MULTIPLE);
        Type(d, D::IDC_MULTIPLE, "2");
        Toggle(d, D::IDC_MULTIPLY_MULTIPLE);
    }

    // The main rows after the fixture's three, in table order.
    std::vector<RowData*> PastedRows() const
    {
        // Pasted rows are told by their ids, which differ from the fixture's 10, 11 and 12.
        // Related rows are not listed; they hang in listChild of their main row. The pointers
        // belong to the table, so the list is fetched again after each paste or undo.
        std::vector<RowData*> rows;
        for (const auto& r : view->m_pProject->pTable->listRow)
            if (r->iCount != 10 && r->iCount != 11 && r->iCount != 12)
                rows.push_back(r.get());
        return rows;
    }
    // The first column of the first record, or -1 when the query finds no record.
    int StoredInt(const char* sql) const
    {
        auto q = Db().Prepare(sql);
        return q.Step() ? q.GetInt(0) : -1;
    }

    int m_dialogs = 0;
};

TEST_F(PasteElementsTest, CopiedRowPastesAsNewRowsWithNewIdsAfterTheHighestOrder)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithMultiples());
    // Both counters are read before the paste moves them on, and they count differently: iRowCount
    // is the last row id given, so the new row gets ids + 1, while m_iCeliangNum is the next free
    // number, so the first new element gets next itself.
    const int ids = view->m_pProject->pTable->iRowCount;
    const int next = Plan().m_iCeliangNum;
    Copy({element[1], element[2]});
    EXPECT_TRUE(cad->SelectedElements().empty());
    // The value is 1 although two elements were copied, so it is no count of them.
    EXPECT_EQ(CVeltranoApp::m_iElementsCopied, 1);

    // Re-set: 倍数 2 在原倍数上乘, 楼层 "二层" before the old floor.
    Paste(1000, 2000, [](D& d) {
        MultiplyByTwo(d);
        Toggle(d, D::IDC_USE_FLOOR);
        Type(d, D::IDC_FLOOR, "二层");
        Toggle(d, D::IDC_BEFORE_FLOOR);
    });
    EXPECT_EQ(m_dialogs, 1);
    EXPECT_TRUE(m_messages.Shown().empty());
    std::vector<RowData*> rows = PastedRows();
    ASSERT_EQ(rows.size(), 1u);
    RowData& first = *rows[0];
    // The row and its related row draw from one counter: the main row takes ids + 1, the related
    // one ids + 2.
    EXPECT_EQ(first.iCount, ids + 1);
    // The three rows of the fixture hold the places before it.
    EXPECT_EQ(first.iShunxu, 4);
    EXPECT_EQ(first.strMingcheng, "墙面");
    EXPECT_EQ(first.strXishu, "(1+1)*2");
    EXPECT_EQ(first.strFenbu, "二层一层");
    ASSERT_EQ(first.listChild.size(), 1u);
    EXPECT_EQ(first.listChild[0]->iCount, ids + 2);
    EXPECT_EQ(first.listChild[0]->strXishu, "1.5*2");
    EXPECT_EQ(first.listCL, (std::vector<int>{next, next + 1}));
    EXPECT_FALSE(first.strGong.empty());
    // Main and related rows are stored in different tables, so memory and both tables are checked
    // for the multiplied values.
    EXPECT_EQ(StoredText("Row", "strXishu", ids + 1), "(1+1)*2");
    EXPECT_EQ(StoredText("RowChild", "strXishu", ids + 2), "1.5*2");
    // Library codes go along with the copies.
    EXPECT_EQ(StoredText("Row", "strDingeCode", ids + 1), "2-4");
    EXPECT_EQ(StoredText("RowChild", "strQingdanCode", ids + 2), "030801001");
    EXPECT_EQ(StoredText("Row", "strGong", ids + 1), first.strGong);
    EXPECT_EQ(StoredLinks(ids + 1), (std::set<int>{next, next + 1}));
    // The stored counter has to take in the related row's id too; a project read again with a
    // lower one would give out ids already in use.
    EXPECT_EQ(StoredInt("SELECT MAX(iRowCount) FROM Project"), ids + 2);
    // The copies land with their lower left corner on the pick point, picked.
    CCeliangLine* pasted = Plan().m_mapCeliang.at(next);
    EXPECT_DOUBLE_EQ(pasted->dbBx, 1000);
    EXPECT_DOUBLE_EQ(pasted->dbBy, 2000);
    // Element 2 ended at x 240. The paste moves the corner from x 100 to 1000, so its copy ends at
    // 240 + 900 = 1140.
    EXPECT_DOUBLE_EQ(Plan().m_mapCeliang.at(next + 1)->dbEx, 1140);
    EXPECT_EQ(Selected(), (std::vector<CCeliangLine*>{pasted, Plan().m_mapCeliang.at(next + 1)}));
    EXPECT_EQ(Lines().back(), "4.1 踢脚");
    ASSERT_FALSE(Undo().empty());
    EXPECT_EQ(Undo().front()->m_iKind, 8);

    // The same copy again, kept as it was: further rows, ids and numbers.
    // Its 数据设置 opens with nothing of the first one's answers.
    Paste(0, 0, [](D& d) {
        for (int id : {D::IDC_USE_FLOOR, D::IDC_BEFORE_FLOOR, D::IDC_USE_MULTIPLE, D::IDC_MULTIPLY_MULTIPLE})
            EXPECT_FALSE(testsupport::FindControl<wxCheckBox>(&d, id)->GetValue()) << id;
        EXPECT_TRUE(testsupport::FindControl<wxComboBox>(&d, D::IDC_FLOOR)->GetValue().empty());
        // The answers are filled in and then cancelled. Cancel does not stop the paste, it drops
        // the answers: the new row keeps 1+1 and 一层.
        MultiplyByTwo(d);
    }, wxID_CANCEL);
    rows = PastedRows();
    ASSERT_EQ(rows.size(), 2u);
    // The first paste used up ids + 1 and ids + 2.
    EXPECT_EQ(rows[1]->iCount, ids + 3);
    EXPECT_EQ(rows[1]->iShunxu, 5);
    EXPECT_EQ(rows[1]->strXishu, "1+1");
    EXPECT_EQ(rows[1]->strFenbu, "一层");
    EXPECT_EQ(rows[1]->listCL, (std::vector<int>{next + 2, next + 3}));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 墙面", "1.1 踢脚", "2 地面", "3 顶棚", "3.1 清理", "3.2 找平",
                                                 "4 墙面", "4.1 踢脚", "5 墙面", "5.1 踢脚"}));

    // Undone, the second paste leaves memory, store and grid.
    UndoCommand();
    // One undo takes back one paste, so the first pasted row stays.
    EXPECT_EQ(PastedRows().size(), 1u);
    EXPECT_EQ(StoredRows().count(ids + 3), 0u);
    EXPECT_EQ(Plan().m_mapCeliang.count(next + 2), 0u);
    // Ten lines less the undone row and its related row.
    EXPECT_EQ(Lines().size(), 8u);
}

TEST_F(PasteElementsTest, WhatChangesWhileTheDialogIsOpenIsWhatThePasteFollows)
{
    // The rows and elements are made while 数据设置 is open: a pick point or
    // counter that changes before the answer must still be the one they
    // follow.
    ASSERT_NO_FATAL_FAILURE(OpenWithMultiples());
    const int ids = view->m_pProject->pTable->iRowCount;
    const int next = Plan().m_iCeliangNum;
    Copy({element[1], element[2]});
    Paste(1000, 2000, [this](D&) {
        // Paste set the point (1000, 2000) before the command. This one replaces it while the
        // dialog is open, and the copies are expected at (300, 400).
        cad->SetPickedPoint({300, 400});
        view->m_pProject->pTable->iRowCount += 10;
        Plan().m_iCeliangNum += 5;
    });
    EXPECT_EQ(m_dialogs, 1);
    const std::vector<RowData*> rows = PastedRows();
    ASSERT_EQ(rows.size(), 1u);
    // The counter grew by 10 during the dialog, so the next row id is ids + 11. The element
    // numbers grew by 5 and start at next + 5.
    EXPECT_EQ(rows[0]->iCount, ids + 11);
    ASSERT_EQ(rows[0]->listChild.size(), 1u);
    EXPECT_EQ(rows[0]->listChild[0]->iCount, ids + 12);
    EXPECT_EQ(rows[0]->listCL, (std::vector<int>{next + 5, next + 6}));
    EXPECT_EQ(StoredLinks(ids + 11), (std::set<int>{next + 5, next + 6}));
    EXPECT_EQ(StoredInt("SELECT MAX(iRowCount) FROM Project"), ids + 12);
    ASSERT_EQ(Plan().m_mapCeliang.count(next + 5), 1u);
    EXPECT_DOUBLE_EQ(Plan().m_mapCeliang.at(next + 5)->dbBx, 300);
    EXPECT_DOUBLE_EQ(Plan().m_mapCeliang.at(next + 5)->dbBy, 400);
    EXPECT_EQ(Plan().m_mapCeliang.at(next + 5)->iRowNum, ids + 11);
}

// A multiple the pasted rows could not be counted by is refused in 数据设置
// with the data-add page's message, the dialog stays open and nothing is
// pasted until a multiple that counts is given.
TEST_F(PasteElementsTest, AMultipleTheRowsCouldNotBeCountedByIsRefusedInTheDialog)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithMultiples());
    Copy({element[1], element[2]});
    // One entry for each ground of refusal: a name without a value, a number beyond the range of a
    // double, a division by zero, and a formula that breaks off.
    const std::vector<std::pair<const char*, const char*>> refused = {
        {"abc", "倍数“abc”中有没有值的名称！"},
        {"1e400", "倍数“1e400”的数值太大！"},
        {"1/0", "倍数“1/0”中的除数为0！"},
        {"2*", "倍数“2*”不是数字或算式！"},
    };
    std::vector<std::string> told;
    // Capturing by reference is possible because the answer runs before Paste returns.
    Paste(1000, 2000, [&](D& d) {
        // The boxes are ticked once, ahead of the loop, since clicking them again for each entry
        // would clear them.
        Toggle(d, D::IDC_USE_MULTIPLE);
        Toggle(d, D::IDC_MULTIPLY_MULTIPLE);
        for (const auto& [typed, message] : refused) {
            // Cleared in every round, so that the texts collected below belong to this entry.
            m_messages.Clear();
            Type(d, D::IDC_MULTIPLE, typed);
            Press(d, wxID_OK);
            EXPECT_TRUE(d.IsModal()) << typed;
            EXPECT_TRUE(PastedRows().empty()) << typed;
            for (const wxString& text : m_messages.Texts())
                told.push_back(platform::ToUtf8(text));
        }
        m_messages.Clear();
        // Left in the box for the OK that Paste presses after the answer; this press closes the
        // dialog and pastes.
        Type(d, D::IDC_MULTIPLE, "3");
    });
    std::vector<std::string> expected;
    for (const auto& [typed, message] : refused)
        expected.push_back(message);
    // Comparing the whole lists also shows that each refused entry gave exactly one message.
    EXPECT_EQ(told, expected);
    EXPECT_EQ(m_dialogs, 1);
    EXPECT_TRUE(m_messages.Shown().empty());
    const std::vector<RowData*> rows = PastedRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(StoredText("Row", "strXishu", rows[0]->iCount), "(1+1)*3");
    ASSERT_EQ(rows[0]->listChild.size(), 1u);
    EXPECT_EQ(StoredText("RowChild", "strXishu", rows[0]->listChild[0]->iCount), "1.5*3");
}

TEST_F(PasteElementsTest, ACopyPastesIntoAnotherDrawingWindow)
{
    // The project has a second drawing "二层" on the same plan.
    ASSERT_NO_FATAL_FAILURE(Open([this](Project& project) {
        project.pTable->listRow[0]->strXishu = "1+1";
        Drawing second;
        second.strName = "二层";
        second.strFileName = "YZN2";
        // The second drawing is entered in the project's store and its file is a copy of the first
        // one's, so its window has a plan to paste into.
        ManageFile(Folder().string()).Access_AddDraw(project.Db(), second);
        fs::copy_file(fs::path(a) / "YZN1", fs::path(a) / "YZN2");
    }));
    // Row ids are counted for the whole project, so the count read in the first window goes on in
    // the second.
    const int ids = view->m_pProject->pTable->iRowCount;
    Copy({element[1], element[2]});
    DoubleClick(Find({"A", "二层"}));
    testsupport::RunEventLoopFor(100ms);
    CVeltranoView* other = nullptr;
    for (wxMDIChildFrame* child : m_mainFrame->ChildFrames())
        if (auto* f = dynamic_cast<CChildFrame*>(child))
            if (auto* v = dynamic_cast<CVeltranoView*>(f->GetView()); v && v != view)
                other = v;
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other->m_wndCad->Dissect(), nullptr);
    DissectCadFile& plan = *other->m_wndCad->Dissect();
    // Element numbers are counted by each plan, so the number comes from the plan that is pasted
    // into.
    const int next = plan.m_iCeliangNum;
    // The helpers work through view and cad, so from here on Paste and PastedRows act on the
    // second window.
    view = other;
    cad = other->m_wndCad;
    Paste(0, 0, MultiplyByTwo);
    EXPECT_EQ(m_dialogs, 1);
    std::vector<RowData*> rows = PastedRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->iCount, ids + 1);
    EXPECT_EQ(rows[0]->iShunxu, 4);
    EXPECT_EQ(rows[0]->strDrawName, "二层");
    EXPECT_EQ(rows[0]->strXishu, "(1+1)*2");
    EXPECT_EQ(rows[0]->listCL, (std::vector<int>{next, next + 1}));
    EXPECT_EQ(plan.m_mapCeliang.count(next), 1u);
    EXPECT_EQ(StoredInt("SELECT count(*) FROM celiangbiao WHERE strDrawName='二层' AND iRowNum<>-1"), 2);
    EXPECT_EQ(StoredText("Row", "strDrawName", ids + 1), "二层");
}

TEST_F(PasteElementsTest, AFailedWriteChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithMultiples());
    // Two elements of a row with a related row, and the unlinked description 5, so that both ways
    // of storing a copy are part of the failing paste.
    Copy({element[1], element[2], element[5]});
    const std::string before = Dump();
    const int ids = view->m_pProject->pTable->iRowCount;
    const int next = Plan().m_iCeliangNum;
    const std::size_t steps = Undo().size();
    // Inserts into RowChild alone are refused; the other tables still accept theirs. ABORT takes
    // back just the failing statement, so whatever the paste wrote before it must be rolled back
    // by the paste for the dumps to agree.
    Db().Prepare("CREATE TRIGGER refuse BEFORE INSERT ON RowChild BEGIN SELECT RAISE(ABORT, 'refused'); END").Run();
    Paste(0, 0, MultiplyByTwo);
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_TRUE(m_messages.Shown()[0].text.StartsWith(wxString::FromUTF8("图元未能粘贴，图纸和数据没有改变。")))
        << m_messages.Shown()[0].text;
    EXPECT_EQ(Dump(), before);
    // The counters in memory must stand where they were as well, or the next paste would skip
    // numbers.
    EXPECT_EQ(view->m_pProject->pTable->iRowCount, ids);
    EXPECT_EQ(Plan().m_iCeliangNum, next);
    EXPECT_EQ(Undo().size(), steps);
}

TEST_F(PasteElementsTest, InReviewPastedRowsAndElementsAreMarkedAdded)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithMultiples());
    // This flag puts the project in review, where the new row and both elements are expected with
    // iDelFlag 2, in memory for the row and in the store for all three.
    view->m_pProject->iShenji = 1;
    const int ids = view->m_pProject->pTable->iRowCount;
    const int next = Plan().m_iCeliangNum;
    // Element 3 of row 11 and the unlinked description 5.
    Copy({element[3], element[5]});
    Paste(0, 0, [](D&) {}, wxID_CANCEL);
    ASSERT_EQ(PastedRows().size(), 1u);
    EXPECT_EQ(PastedRows()[0]->iDelFlag, 2);
    EXPECT_EQ(StoredText("Row", "iDelFlag", ids + 1), "2");
    EXPECT_EQ(StoredText("celiangbiao", "iDelFlag", next), "2");
    // The description is stored at once, unlinked, with the next number.
    EXPECT_EQ(Plan().m_mapCeliang.at(next + 1)->iFlag, 9);
    // -1 stands for an element that belongs to no row.
    EXPECT_EQ(StoredText("celiangbiao", "iRowNum", next + 1), "-1");
    EXPECT_EQ(StoredText("celiangbiao", "iDelFlag", next + 1), "2");
}

TEST_F(PasteElementsTest, OnlyUnlinkedElementsPasteWithoutDialogIntoTheCurrentMeasurement)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithMultiples());
    // An element without a row, unlike the description 5: its copy goes into the current
    // measurement and not into the plan's map.
    CCeliangLine* loose = Loose();
    loose->dbBx = 10, loose->dbBy = 10, loose->dbEx = 30, loose->dbEy = 10;
    const int next = Plan().m_iCeliangNum;
    Copy({loose});
    Paste(500, 500, [](D&) {});
    // No copied element has a row, so there are no row values to ask for.
    EXPECT_EQ(m_dialogs, 0);
    EXPECT_TRUE(PastedRows().empty());
    ASSERT_NE(cad->CurrentElement(next), nullptr);
    EXPECT_EQ(Plan().m_mapCeliang.count(next), 0u);
    // The element starts at (10, 10) and is pasted at (500, 500), a move of 490, so its end goes
    // from x 30 to 520.
    EXPECT_DOUBLE_EQ(cad->CurrentElement(next)->dbEx, 520);
    ASSERT_FALSE(Undo().empty());
    EXPECT_EQ(Undo().front()->m_iKind, 8);
    UndoCommand();
    EXPECT_EQ(cad->CurrentElement(next), nullptr);
}

TEST_F(PasteElementsTest, APastedDescriptionLeavesWithTheUndoAndComesBackWithTheRedo)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithMultiples());
    Copy({element[5]});
    // Called ahead of both dumps, so that the selection makes no difference between them.
    cad->QuXiaoXuanZe();
    const int next = Plan().m_iCeliangNum;
    const std::string before = Dump();
    Paste(0, 0, [](D&) {});
    ASSERT_EQ(Plan().m_mapCeliang.count(next), 1u);
    ASSERT_EQ(Undo().size(), 1u);
    cad->QuXiaoXuanZe();
    const std::string pasted = Dump();
    // Without a difference here, the comparisons after the undo and the redo would hold even if
    // neither did anything.
    ASSERT_NE(pasted, before);

    UndoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Dump(), before);
    // The element's record is gone from the store, not merely marked; the redo brings it back
    // under the same number.
    EXPECT_EQ(StoredText("celiangbiao", "iFlag", next), "(none)");
    RedoCommand();
    EXPECT_EQ(Dump(), pasted);
    EXPECT_EQ(StoredText("celiangbiao", "iFlag", next), "9");
}

TEST_F(PasteElementsTest, PasteIntoRowsAddsToTheRowsOfTheSameDrawingOnly)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithMultiples());
    const int next = Plan().m_iCeliangNum;
    // One element each of two rows, to see that every copy joins the row of its own original.
    Copy({element[1], element[3]});
    cad->SetPickedPoint({0, 0});
    view->OnDrawingEvent(320, 0);
    EXPECT_TRUE(PastedRows().empty());
    EXPECT_EQ(Row(10)->listCL, (std::vector<int>{1, 2, next}));
    EXPECT_EQ(Row(11)->listCL, (std::vector<int>{3, 4, next + 1}));
    EXPECT_EQ(StoredLinks(10), (std::set<int>{1, 2, next}));
    // The drawing's stored counter is the next free number after the two copies.
    EXPECT_EQ(StoredInt("SELECT iCLJNum FROM Drawing WHERE strName='一层'"), next + 2);

    // A copy made in another drawing pastes nothing here.
    for (auto& [id, row] : wxGetApp().m_mapCopyRows)
        row->strDrawName = "二层";
    // The copied rows now name another drawing, so neither the links nor the counter may move.
    view->OnDrawingEvent(320, 0);
    EXPECT_EQ(Row(10)->listCL.size(), 3u);
    EXPECT_EQ(Plan().m_iCeliangNum, next + 2);
}

// ---- the clipboard ----------------------------------------------------------------------

TEST_F(PasteElementsTest, PickedTextsCopyAsATable)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const auto text = [this](double x, double y, const char* content) {
        auto t = std::make_unique<CAD_TEXT>();
        t->id = Plan().NewId();
        t->strLayer = "墙";
        t->ptInsert = {x, y};
        t->dbHeight = 10;
        t->strText = content;
        // The array can move its entries as it grows, so the pointers to the texts are taken after
        // the last one is added.
        Plan().m_arrEntities.push_back(CAD_META{CAD_KIND_TEXT, std::move(t)});
    };
    // Where the added texts begin; the entities before it are the plan's own and are not picked.
    const std::size_t first = Plan().m_arrEntities.size();
    text(1000, 0, "D");
    text(0, 100, "A");
    text(1000, 100, "B");
    text(2000, 100, "C");
    Plan().RebuildIndex();
    std::vector<CAD_META*> picked;
    for (std::size_t i = first; i < Plan().m_arrEntities.size(); ++i)
        picked.push_back(&Plan().m_arrEntities[i]);

    // Gives (none) when the clipboard cannot be opened or holds no text. The locker closes it
    // again on return, so the command can open it afterwards.
    const auto clipboard = [] {
        wxTextDataObject data;
        wxClipboardLocker open;
        if (!open || !wxTheClipboard->GetData(data))
            return std::string("(none)");
        return platform::ToUtf8(data.GetText());
    };
    {
        // The block ends before the command is sent, which closes the clipboard again; the
        // clipboard takes over the data object given to it.
        wxClipboardLocker open;
        ASSERT_TRUE(!!open);
        wxTheClipboard->SetData(new wxTextDataObject("before"));
    }
    // Nothing picked: the clipboard keeps what it held.
    view->OnDrawingEvent(301, 0);
    EXPECT_EQ(clipboard(), "before");

    cad->PickEntities(picked, COrdaline::SelectHow::Replace);
    view->OnDrawingEvent(301, 0);
    // D stands at x 1000 under B, so the second row has its text in the middle column and empty
    // cells beside it.
    EXPECT_EQ(clipboard(), "A\tB\tC\r\n\tD\t\r\n");
    EXPECT_TRUE(cad->PickedEntities().empty());
    // Picked texts go to the system clipboard alone and leave nothing for a later paste of
    // elements.
    EXPECT_TRUE(wxGetApp().m_mapCopyElements.empty());
}

}  // namespace pasteelementstest
