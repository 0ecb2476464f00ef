// The related-item rows of the data-add page: the commands of toolbar 372,
// the grid's events and the settings table Xiangguanxiang behind them.
#include "support/GridClipboard.h"
#include "drawing/DrawingWindowFixture.h"
#include "app/VeltranoApp.h"
#include "drawing/panes/PropertiesWnd.h"
#include "libraries/records/Xgx.h"
#include "libraries/XiangguanxiangDlg.h"
#include "Ordaline/Records.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/grid.h>
#include <wx/propgrid/propgrid.h>

#include <string>
#include <utility>
#include <vector>

namespace managertest {
namespace {

using TableRow = std::pair<int, std::string>;  // iNum, strName in iShunxu order

// Each test seeds the settings table through OpenWith, which starts the program and sets page,
// then drives the pane with events handed straight to its handler. ProcessEvent runs the handlers
// before it returns, so results can be read on the next line. Rows() reads the grid and checks it
// against the program's list, Table() reads the database, and most tests want both to agree. No
// helper that uses page may run before OpenWith.
class RelatedItemsTest : public DrawingWindowTest {
protected:
    void SetUp() override
    {
        // The program is not started here. OpenWith calls Start itself, because its rows must be
        // in the database before the program reads them.
        ManagerTest::SetUp();
        MakePlan({{"墙", {0, 0}, {1000, 0}}});
    }

    // The settings table before the start, then the program and the plan's window.
    void OpenWith(const std::vector<TableRow>& rows)
    {
        // iShunxu counts from 1 in the order given and has nothing to do with iNum: {3, 甲}, {9,
        // 乙}, {5, 丁} get the orders 1, 2, 3.
        WriteRegister([&](platform::Database& db) {
            int order = 0;
            for (const auto& [number, name] : rows)
                db.Prepare("INSERT INTO Xiangguanxiang (iNum, iShunxu, strName, strGuize) VALUES (?, ?, ?, '长度')")
                    .BindAll(number, ++order, name)
                    .Run();
        });
        // A fatal failure inside Start leaves only Start, so the macro is needed to stop here as
        // well. Tests wrap OpenWith in the same way, since page stays null when it ends early.
        ASSERT_NO_FATAL_FAILURE(Start());
        CChildFrame* frame = OpenPlan();
        ASSERT_NE(frame, nullptr);
        page = frame->m_wndAddPage;
    }

    std::vector<TableRow> Table()
    {
        std::vector<TableRow> rows;
        // Rows with the same iShunxu come in the order of their rowid, so the result is the same
        // on each read.
        auto query = App().m_dbSet->Prepare("SELECT iNum, strName FROM Xiangguanxiang ORDER BY iShunxu, rowid");
        while (query.Step())
            rows.emplace_back(query.GetInt(0), query.GetText(1));
        return rows;
    }

    CVuRaVO& Grid() { return page->RelatedGrid(); }
    // The column is looked up by its header at each call. The result is negative when the settings
    // do not show that column.
    long NameColumn() { return page->FindColumnByHeader(wxString::FromUTF8("项目名称")); }

    // The grid's rows as numbers and names, each checked against the list.
    std::vector<TableRow> Rows()
    {
        std::vector<TableRow> rows;
        const auto& list = App().m_listXgx;
        // Row 0 of the grid is the header, so two records make three rows.
        EXPECT_EQ(list.size(), static_cast<size_t>(Grid().RowGetCount() - 1));
        for (long row = 1; row < Grid().RowGetCount(); ++row) {
            const Xgx* record = page->RelatedRecord(row);
            // The failure is not fatal, so the remaining rows are still looked at; the continue
            // keeps the null record from being read below.
            if (!record) {
                ADD_FAILURE() << "row " << row << " has no record";
                continue;
            }
            // The size check above lets the loop go on after a mismatch, so the index is tested
            // again before the list is read. The addresses are compared, not the contents: a row
            // has to show the list's own record and not an equal copy.
            if (static_cast<size_t>(row - 1) < list.size()) {
                EXPECT_EQ(list[row - 1].get(), record) << "row " << row;
            }
            // The number comes from the record and the name from the cell, so a cell that no
            // longer matches its record shows up in the comparison.
            rows.emplace_back(record->iNum, platform::ToUtf8(Grid().CellGetValue(row, NameColumn())));
        }
        return rows;
    }

    void Tool(int id)
    {
        wxCommandEvent event(wxEVT_TOOL, id);
        page->GetEventHandler()->ProcessEvent(event);
    }

    // Only the event is sent; the grid's cells stay as they are. A caller that plays an edit sets
    // the cell first, as Type does.
    void GridEvent(wxEventType type, long row, long column, long nType = 1)
    {
        CVuRaVOEvent event(type, CPropertiesWnd::kRelatedGridId);
        event.nRow = row;
        event.nCol = column;
        event.nType = nType;
        page->GetEventHandler()->ProcessEvent(event);
    }

    // The event goes to the page under the grid's id, so the grid needs no keyboard focus. Control
    // is the only modifier that can be given.
    void Key(long key, bool ctrl)
    {
        CVuRaVOEvent event(EVT_VURAVO_KEY_PRESS, CPropertiesWnd::kRelatedGridId);
        event.nChar = key;
        event.nFlags = ctrl ? CVuRaVOEvent::kKeyControl : 0;
        page->GetEventHandler()->ProcessEvent(event);
    }

    // Types a text into a cell as an edit that ends does.
    void Type(long row, long column, const char* text)
    {
        // The event carries a row and a column but no text, so the cell must hold the new text
        // before the event is sent.
        Grid().CellSetValue(row, column, wxString::FromUTF8(text));
        GridEvent(EVT_VURAVO_CELL_END_EDIT, row, column);
    }

    void Select(long top, long left, long bottom, long right)
    {
        // Both corners belong to the block: a single cell is passed twice, and rows 1 to 2 of
        // column 2 are (1, 2, 2, 2).
        testsupport::SelectGridBlock(*Grid().GetWindow(), top, left, bottom, right);
    }

    // Makes the settings database refuse what `sql` (a trigger) forbids.
    void Refuse(const char* trigger)
    {
        // A TEMP trigger exists only for the connection that made it, so it has to be created on
        // the program's own connection to act on the program's writes.
        App().m_dbSet->Execute(trigger);
    }

    // Set by OpenWith. The test with two windows points it at one or the other, and all helpers
    // then act on that window.
    CPropertiesWnd* page = nullptr;
};

// The new number is one above the highest iNum in the table, not in the list: the list knows 3 and
// 9, which would give 10, but the table also holds 12, so the row gets 13.
TEST_F(RelatedItemsTest, AddingARowInsertsItAfterTheSelectionAndNumbersItAfterTheTable)
{
    const struct {
        const char* what;
        long selectedRow;  // -1: nothing selected
        std::vector<TableRow> after;
    } cases[] = {
        {"no selection: at the end", -1, {{3, "甲"}, {9, "乙"}, {13, ""}}},
        {"the header: first", 0, {{13, ""}, {3, "甲"}, {9, "乙"}}},
        {"a row: below it", 1, {{3, "甲"}, {13, ""}, {9, "乙"}}},
    };
    ASSERT_NO_FATAL_FAILURE(OpenWith({{3, "甲"}, {9, "乙"}}));
    // Another window's row the list of this run does not know.
    App().m_dbSet->Execute("INSERT INTO Xiangguanxiang (iNum, iShunxu, strName) VALUES (12, 0, '丙')");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.selectedRow < 0) {
            Grid().GetWindow()->ClearSelection();
            // The cursor is put on the header cell, yet the row is expected at the end: a cursor
            // without a selection does not count as a selected row.
            Grid().GetWindow()->SetGridCursor(0, 0);
        } else {
            Select(c.selectedRow, 2, c.selectedRow, 2);
        }
        Tool(33020);
        EXPECT_EQ(Rows(), c.after);
        // The grid's order is the table's; the other window's row was not renumbered.
        std::vector<TableRow> table = Table();
        // Two seeded rows, the other window's row and the new one. The count must hold before
        // front() and erase are used.
        ASSERT_EQ(table.size(), 4u);
        EXPECT_EQ(table.front(), TableRow(12, "丙"));
        table.erase(table.begin());
        EXPECT_EQ(table, c.after);
        EXPECT_EQ(Grid().CellGetChecked(1, 1), 0);
        // Unticked rows are striped: odd rows white, even rows 0xFFFF96. Row 2 has the stripe in
        // all three cases, whichever record landed there, so the colours follow the position after
        // an insert.
        EXPECT_EQ(Grid().RowGetBackColor(2), 0xFFFF96);
        // Back to the two rows for the next case.
        for (long row = 1; row < Grid().RowGetCount(); ++row)
            if (page->RelatedRecord(row)->iNum == 13)
                page->DeleteRelatedRow(row);
        // With 13 deleted the highest number in the table is 12 again, which is why each case can
        // expect 13.
        ASSERT_EQ(Rows(), (std::vector<TableRow>{{3, "甲"}, {9, "乙"}}));
    }
}

// Rows 1 and 3 are ticked, which are the numbers 3 and 5. Position and number differ on purpose:
// taking one for the other would delete the wrong row.
TEST_F(RelatedItemsTest, DeletingTickedRowsIsOneWriteAndAFailureChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenWith({{3, "甲"}, {9, "乙"}, {5, "丁"}}));
    Grid().CellSetChecked(1, 1, 1);
    Grid().CellSetChecked(3, 1, 1);
    {
        // The second delete fails: the first must not stay done.
        Refuse("CREATE TEMP TRIGGER refuse BEFORE DELETE ON Xiangguanxiang WHEN old.iNum = 3 "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        // Each run of the command has its own recorder, so the message of the refused run is not
        // counted in the second one.
        platform::MessageRecorder messages;
        Tool(33013);
        // One message for the command, not one for each ticked row.
        EXPECT_EQ(messages.Shown().size(), 1u);
        EXPECT_EQ(Rows(), (std::vector<TableRow>{{3, "甲"}, {9, "乙"}, {5, "丁"}}));
        // The trigger refuses only number 3. If each row were deleted in a write of its own,
        // number 5 could be gone here.
        EXPECT_EQ(Table(), (std::vector<TableRow>{{3, "甲"}, {9, "乙"}, {5, "丁"}}));
        App().m_dbSet->Execute("DROP TRIGGER refuse");
    }
    platform::MessageRecorder messages;
    // The boxes are not ticked again. The command finds the same two rows because the refused run
    // left their ticks in place.
    Tool(33013);
    EXPECT_TRUE(messages.Shown().empty());
    EXPECT_EQ(Rows(), (std::vector<TableRow>{{9, "乙"}}));
    EXPECT_EQ(Table(), (std::vector<TableRow>{{9, "乙"}}));
    // 乙 moved up from row 2 to row 1, so it loses the stripe of an even row and becomes white.
    EXPECT_EQ(Grid().RowGetBackColor(1), 0xFFFFFF);
}

TEST_F(RelatedItemsTest, AReadOnlySettingsDatabaseGivesOneMessageAndChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenWith({{3, "甲"}, {9, "乙"}}));
    // The path is copied before the reset, because the database object it comes from is gone
    // afterwards.
    const fs::path file = App().m_dbSet->Path();
    // The argument of emplace is evaluated before the old value is replaced, so without this reset
    // the writable connection would still be open while the read-only one is opened.
    App().m_dbSet.reset();
    App().m_dbSet.emplace(platform::Database::Open(file, platform::OpenMode::ReadOnly));
    const std::vector<TableRow> before{{3, "甲"}, {9, "乙"}};
    const struct {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"33013", [&] { Grid().CellSetChecked(1, 1, 1); Tool(33013); }},
        {"33020", [&] { Tool(33020); }},
        {"a name typed", [&] { Type(2, NameColumn(), "新名"); }},
        {"a row deleted", [&] { page->DeleteRelatedRow(1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::MessageRecorder messages;
        c.act();
        EXPECT_EQ(messages.Shown().size(), 1u);
        // Rows() takes names from the cells, so after the typed name this also demands that the
        // cell shows 乙 again.
        EXPECT_EQ(Rows(), before);
        EXPECT_EQ(Table(), before);
        // The record's own name is checked apart from the cell, since Rows() would not notice a
        // record that kept 新名.
        EXPECT_EQ(App().m_listXgx[1]->strName, "乙");
    }
}

// The texts contain quote characters because an apostrophe ends a string in SQL: a statement
// pasted together from 5'管 would fail or store something else.
TEST_F(RelatedItemsTest, AnEditedCellGoesIntoItsRecordAndOnlyTheFourStoredOnesIntoTheTable)
{
    ASSERT_NO_FATAL_FAILURE(OpenWith({{3, "甲"}}));
    // The pointer to member names the record's field behind each header. Field and column names
    // need not match: strWeizhi is stored in strLeibie. A null column marks a value that is kept
    // in memory only.
    const struct {
        const char* header;
        const char* text;
        std::string Xgx::*field;
        const char* column;  // in the table, or null
    } cases[] = {
        {"项目名称", "5'管", &Xgx::strName, "strName"},
        {"项目位置", "吊顶\"内", &Xgx::strWeizhi, "strLeibie"},
        {"计算规则", "长度'", &Xgx::strGuize, "strGuize"},
        {"单位", "m", &Xgx::strDanwei, "strDanwei"},
        {"增量", "1.5", &Xgx::strZengjia, nullptr},
        {"倍数", "2", &Xgx::strBeishu, nullptr},
        {"描述", "说明", &Xgx::strMiaoshu, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        const long column = page->FindColumnByHeader(wxString::FromUTF8(c.header));
        if (column < 0)
            continue;  // not shown by the settings
        Type(1, column, c.text);
        EXPECT_EQ(page->RelatedRecord(1)->*c.field, c.text);
        // The dialog of the related item has to follow the edit too; its cells are found by the
        // same headers.
        EXPECT_EQ(page->m_pRelatedItemDlg->Cell(wxString::FromUTF8(c.header))->GetValueAsString(),
                  wxString::FromUTF8(c.text));
        if (c.column) {
            // A column name cannot be bound as a parameter, so it is joined into the statement. It
            // comes from the constants above.
            auto query = App().m_dbSet->Prepare(std::string("SELECT ") + c.column +
                                                " FROM Xiangguanxiang WHERE iNum = 3");
            ASSERT_TRUE(query.Step());
            EXPECT_EQ(query.GetText(0), c.text);
        }
    }
    // Still one row with number 3: the edits changed the row in place and added none.
    EXPECT_EQ(Table(), (std::vector<TableRow>{{3, "5'管"}}));
}

TEST_F(RelatedItemsTest, ARowDeletedOrAddedInOneWindowIsDeletedOrAddedInTheOther)
{
    const std::string b = MakeProject("B", {"一层", "二层"});
    // Project B is registered before OpenWith, because OpenWith starts the program.
    WriteRegister([&](platform::Database& db) { AddRoot(db, b); });
    ASSERT_NO_FATAL_FAILURE(OpenWith({{3, "甲"}, {9, "乙"}}));
    CPropertiesWnd* first = page;
    DoubleClick(Find({"B", "二层"}));
    testsupport::RunEventLoopFor(100ms);
    CPropertiesWnd* second = nullptr;
    // Any drawing window whose page is not the first one is taken as the second, so the test
    // relies on just two being open.
    for (wxMDIChildFrame* child : m_mainFrame->ChildFrames())
        if (auto* f = dynamic_cast<CChildFrame*>(child); f && f->m_wndAddPage != first)
            second = f->m_wndAddPage;
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->RelatedGrid().RowGetCount(), 3);
    // A description typed in the second window belongs to its row there.
    page = second;
    // Row 2 is 乙. A description is not stored in the table, so a window that refilled its rows
    // from the table would lose it.
    Type(2, page->FindColumnByHeader(wxString::FromUTF8("描述")), "只在这里");

    first->DeleteRelatedRow(1);
    EXPECT_EQ(Table(), (std::vector<TableRow>{{9, "乙"}}));
    // The delete was made in the first window, but page is the second: the row has to be gone
    // there without any action in it.
    EXPECT_EQ(Rows(), (std::vector<TableRow>{{9, "乙"}}));
    // 乙 is now row 1, and its description has to move up with it.
    EXPECT_EQ(Grid().CellGetValue(1, page->FindColumnByHeader(wxString::FromUTF8("描述"))),
              wxString::FromUTF8("只在这里"));

    // A row the second window adds reaches the first, and the list holds
    // each record once, in both windows' order.
    Tool(33020);
    // The highest number left is 9, so the new row gets 10.
    EXPECT_EQ(Table(), (std::vector<TableRow>{{9, "乙"}, {10, ""}}));
    EXPECT_EQ(Rows(), (std::vector<TableRow>{{9, "乙"}, {10, ""}}));
    page = first;
    // Rows() also compares the record addresses with the program's list, so both windows are shown
    // to refer to the same records.
    EXPECT_EQ(Rows(), (std::vector<TableRow>{{9, "乙"}, {10, ""}}));
    // A row the first adds after it keeps the second's.
    Tool(33020);
    EXPECT_EQ(Rows(), (std::vector<TableRow>{{9, "乙"}, {10, ""}, {11, ""}}));
    page = second;
    EXPECT_EQ(Rows(), (std::vector<TableRow>{{9, "乙"}, {10, ""}, {11, ""}}));
}

TEST_F(RelatedItemsTest, CutRowsPastedBelowAnotherRowMoveWithTheirRecordsAndKeepTheirOrder)
{
    ASSERT_NO_FATAL_FAILURE(OpenWith({{1, "甲"}, {2, "乙"}, {3, "丙"}, {4, "丁"}}));
    // This text exists only in memory. It can arrive at the new place only if the row moves as it
    // is, not if it is read again from the table.
    Type(1, page->FindColumnByHeader(wxString::FromUTF8("描述")), "只在内存");
    Grid().CellSetChecked(2, 1, 1);
    Select(1, 2, 2, 2);
    Key('X', true);
    // A cut only greys the rows; they stay in place until the paste. Row 3 lies outside the
    // selection and keeps its white.
    EXPECT_EQ(Grid().RowGetBackColor(1), 0xC8C8C8);
    EXPECT_EQ(Grid().RowGetBackColor(3), 0xFFFFFF);
    Select(4, 2, 4, 2);
    Key('V', true);
    // The order 1, 2, 3, 4 becomes 3, 4, 1, 2: the block lands below the selected row 4 and 甲
    // stays ahead of 乙.
    EXPECT_EQ(Rows(), (std::vector<TableRow>{{3, "丙"}, {4, "丁"}, {1, "甲"}, {2, "乙"}}));
    EXPECT_EQ(Table(), (std::vector<TableRow>{{3, "丙"}, {4, "丁"}, {1, "甲"}, {2, "乙"}}));
    EXPECT_EQ(Grid().CellGetValue(3, page->FindColumnByHeader(wxString::FromUTF8("描述"))),
              wxString::FromUTF8("只在内存"));
    // Row 4 is now 乙, which was ticked before the cut. The move drops the tick, and the grey gives
    // way to the stripe of an even row.
    EXPECT_EQ(Grid().CellGetChecked(4, 1), 0);
    EXPECT_EQ(Grid().RowGetBackColor(4), 0xFFFF96);

    // A restart reads the moved order.
    Stop();
    ASSERT_NO_FATAL_FAILURE(Start());
    std::vector<std::string> names;
    // page belongs to the window of the stopped run, so the order is read from the new run's list
    // and not through Rows().
    for (const auto& record : App().m_listXgx)
        names.push_back(record->strName);
    EXPECT_EQ(names, (std::vector<std::string>{"丙", "丁", "甲", "乙"}));
}

TEST_F(RelatedItemsTest, CopiedCellsPasteBackWithTheirLineBreaksAndNeverIntoTheTickOrHeader)
{
    ASSERT_NO_FATAL_FAILURE(OpenWith({{1, "甲"}, {2, "乙"}, {3, "丙"}}));
    const long name = NameColumn();
    // The value is set without an edit event, so it stays in the cell. The line break inside it
    // must not be taken for the end of a row when the cell is copied.
    Grid().CellSetValue(1, name, wxString::FromUTF8("两\n行"));
    Select(1, name, 1, name + 1);
    Key('C', true);
    // The target is a single cell, yet two were copied: the block spreads to the right from the
    // selected cell.
    Select(3, name, 3, name);
    Key('V', true);
    EXPECT_EQ(Grid().CellGetValue(3, name), wxString::FromUTF8("两\n行"));
    EXPECT_EQ(Grid().CellGetValue(3, name + 1), Grid().CellGetValue(1, name + 1));

    const struct {
        const char* what;
        const char* clipboard;
        long top, left;
        std::vector<std::pair<long, const char*>> names;  // rows 1..3 of the name column afterwards
    } cases[] = {
        {"a last line without CR LF", "A\r\nB", 1, name, {{1, "A"}, {2, "B"}, {3, "两\n行"}}},
        {"lines of a lone LF", "C\nD\n", 2, name, {{1, "A"}, {2, "C"}, {3, "D"}}},
        {"more lines than rows", "E\r\nF\r\nG\r\n", 2, name, {{1, "A"}, {2, "E"}, {3, "F"}}},
        {"from the tick column on", "1\tH\r\n", 1, 1, {{1, "H"}, {2, "E"}, {3, "F"}}},
        {"from the header on", "X\r\nI\r\n", 0, name, {{1, "I"}, {2, "E"}, {3, "F"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(wxTheClipboard->Open());
        // The clipboard takes ownership of the data object, so it is not deleted here. The
        // clipboard is closed before the key is sent, so that the paste can open it.
        wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(c.clipboard)));
        wxTheClipboard->Close();
        Select(c.top, c.left, c.top, c.left);
        Key('V', true);
        for (const auto& [row, text] : c.names)
            EXPECT_EQ(Grid().CellGetValue(row, name), wxString::FromUTF8(text)) << row;
        EXPECT_EQ(Grid().CellGetValue(0, name), wxString::FromUTF8("项目名称"));
    }
    // The tick column took no text, and nothing pasted was stored.
    EXPECT_EQ(Grid().CellGetChecked(1, 1), 0);
    EXPECT_EQ(Table(), (std::vector<TableRow>{{1, "甲"}, {2, "乙"}, {3, "丙"}}));

    // Delete empties the text cells and keeps record and tick.
    Grid().CellSetChecked(1, 1, 1);
    // The block runs over column 0 and the tick column as well, to show that only text is emptied.
    Select(1, 0, 1, name);
    Key(0x2E, false);
    EXPECT_EQ(Grid().CellGetValue(1, name), wxString());
    EXPECT_EQ(Grid().CellGetChecked(1, 1), 1);
    EXPECT_EQ(page->RelatedRecord(1)->iNum, 1);
}

TEST_F(RelatedItemsTest, ARightClickPutsThePickedDrawingTextIntoATextCellOnly)
{
    ASSERT_NO_FATAL_FAILURE(OpenWith({{1, "甲"}}));
    COrdaline* cad = FindFrame()->GetCadControl();
    ASSERT_NE(cad, nullptr);
    CAD_META older{CAD_KIND_TEXT, std::make_unique<CAD_TEXT>()};
    CAD_META picked{CAD_KIND_TEXT, std::make_unique<CAD_TEXT>()};
    static_cast<CAD_TEXT&>(*older.pEntity).strText = "旧";
    static_cast<CAD_TEXT&>(*picked.pEntity).strText = "DN25";
    // The control is given the addresses of two locals, which must outlive the selection; the
    // empty pick further down ends it before they go. With two texts picked, the expected one is
    // the last, DN25 and not 旧.
    cad->PickEntities({&older, &picked}, COrdaline::SelectHow::Replace);
    const long name = NameColumn();
    const struct {
        long row, column;
        // The header, the tick column and column 0 refuse the text; only the name cell of a
        // record's row takes it.
        bool written;
    } cases[] = {{0, name, false}, {1, 1, false}, {1, 0, false}, {1, name, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        const wxString before = Grid().CellGetValue(c.row, c.column);
        GridEvent(EVT_VURAVO_RCLICK_UP, c.row, c.column);
        EXPECT_EQ(Grid().CellGetValue(c.row, c.column), c.written ? wxString("DN25") : before);
    }
    cad->PickEntities({}, COrdaline::SelectHow::Replace);
    // Nothing picked: the cell keeps its text; the table is never written.
    GridEvent(EVT_VURAVO_RCLICK_UP, 1, name);
    EXPECT_EQ(Grid().CellGetValue(1, name), "DN25");
    EXPECT_EQ(Table(), (std::vector<TableRow>{{1, "甲"}}));
}

TEST_F(RelatedItemsTest, TickCommandsColourTheRows)
{
    ASSERT_NO_FATAL_FAILURE(OpenWith({{1, "甲"}, {2, "乙"}, {3, "丙"}}));
    // Red is in the lowest byte, so 0x00FFFF is yellow. Y marks a ticked row, W and S are the
    // white and the stripe of unticked ones.
    constexpr long Y = 0x00FFFF, W = 0xFFFFFF, S = 0xFFFF96;
    // 33012 ticks all rows, 33021 unticks all, 33015 inverts, so {1, 0, 0} becomes {0, 1, 1}, and
    // 37474 unticks all. 33021 brings the stripe back on row 2, while 37474 leaves every row
    // white.
    const struct {
        int command;
        std::vector<short> ticksBefore;
        std::vector<short> ticks;
        std::vector<long> colours;
    } cases[] = {
        {33012, {0, 1, 0}, {1, 1, 1}, {Y, Y, Y}},
        {33021, {1, 0, 1}, {0, 0, 0}, {W, S, W}},
        {33015, {1, 0, 0}, {0, 1, 1}, {W, Y, Y}},
        {37474, {1, 0, 1}, {0, 0, 0}, {W, W, W}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        for (long row = 1; row <= 3; ++row) {
            Grid().CellSetChecked(row, 1, c.ticksBefore[row - 1]);
            // A colour none of the commands sets, so a row that a command skips is noticed.
            Grid().RowSetBackColor(row, 0x123456);
        }
        Tool(c.command);
        for (long row = 1; row <= 3; ++row) {
            EXPECT_EQ(Grid().CellGetChecked(row, 1), c.ticks[row - 1]) << row;
            EXPECT_EQ(Grid().RowGetBackColor(row), c.colours[row - 1]) << row;
        }
    }
    // 37474 also puts the cells back to their first values; the date stays.
    page->SetPropertyText(page->m_propName, wxString::FromUTF8("踢脚"));
    page->SetPropertyText(page->m_propRule, wxString::FromUTF8("长度"));
    page->SetPropertyText(page->m_propDecimals, "3");
    page->SetPropertyText(page->m_propDate, "2024-05-01");
    Tool(37474);
    EXPECT_EQ(page->PropertyText(page->m_propName), "");
    EXPECT_EQ(page->PropertyText(page->m_propRule), "面积");
    EXPECT_EQ(page->PropertyText(page->m_propDecimals), "2");
    EXPECT_EQ(page->PropertyText(page->m_propDate), "2024-05-01");
    // The header and the three records: the reset clears values and ticks but removes no row.
    EXPECT_EQ(Grid().RowGetCount(), 4);
    // A tick by hand: yellow, its removal white.
    Grid().CellSetChecked(2, 1, 1);
    CVuRaVOEvent tick(EVT_VURAVO_CELL_CHECKBOX_CHECKED, CPropertiesWnd::kRelatedGridId);
    tick.nRow = 2;
    tick.nCol = 1;
    tick.iChecked = 1;
    page->GetEventHandler()->ProcessEvent(tick);
    EXPECT_EQ(Grid().RowGetBackColor(2), Y);
    // Only the event changes; the cell's own tick is still set. The colour thus follows iChecked
    // of the event, and row 2 turns white, not to its stripe.
    tick.iChecked = 0;
    page->GetEventHandler()->ProcessEvent(tick);
    EXPECT_EQ(Grid().RowGetBackColor(2), W);
}

// A related row takes the item's texts and codes and the main row's floor,
// room, system and branch on both paths; location, the multiple the item
// lacks, decimals and use are what each path chooses.
TEST(RelatedRow, TakesEachFieldFromTheItemTheMainRowOrThePathsChoice)
{
    // The multiple is left empty at first, so the path's choice has to fill it. The item, the main
    // row and the choices hold different texts, which lets a field filled from the wrong source
    // show up.
    RelatedItemInput item;
    item.name = "踢脚";
    item.location = "item-location";
    item.rule = "(X+Y)*I";
    item.feature = "item-feature";
    item.increment = "0.1";
    item.deduction = "0.2";
    item.unit = "m";
    item.thickness = "0.01";
    item.normCode = "N1";
    item.billCode = "B1";
    RowData parent;
    parent.strFenbu = "一层";
    parent.strBuwei = "101";
    parent.strXitong = "WL";
    parent.strZhilu = "WL1";
    parent.strGuige = "parent-location";
    parent.strXishu = "2";
    parent.strDian = "3";
    parent.strBeizhu = "parent-use";
    parent.strGong = "9";
    parent.iCount = 5;
    const RelatedRowChoices choices{"chosen-location", "4", "1", "chosen-use"};

    // Turning the row into a list lets one comparison report all fields; the expected texts below
    // must keep this order.
    auto fields = [](const RowData& r) {
        return std::vector<std::string>{r.strMingcheng, r.strGuige,  r.strXGongshi, r.strNeirong,   r.strDinge,
                                        r.strQingdan,   r.strDingeCode, r.strQingdanCode, r.strDanwei, r.strHoudu,
                                        r.strXishu,     r.strFenbu,  r.strBuwei,    r.strXitong,    r.strZhilu,
                                        r.strDian,      r.strBeizhu, r.strGong,     r.strDrawName};
    };
    const auto row = MakeRelatedRow(item, parent, choices);
    // The increment goes to strDinge, the deduction to strQingdan and the feature to strNeirong.
    // The last two texts are empty: strGong is not taken over, although the main row has 9 there.
    EXPECT_EQ(fields(*row), (std::vector<std::string>{"踢脚", "chosen-location", "(X+Y)*I", "item-feature", "0.1",
                                                      "0.2", "N1", "B1", "m", "0.01", "4", "一层", "101", "WL", "WL1",
                                                      "1", "chosen-use", "", ""}));
    // The main row's number 5 is not copied and no link to it is set.
    EXPECT_EQ(row->iCount, 0);
    EXPECT_EQ(row->pParent, nullptr);

    // The item's own multiple wins over the path's.
    item.multiple = "6";
    EXPECT_EQ(MakeRelatedRow(item, parent, choices)->strXishu, "6");
}

}  // namespace
}  // namespace managertest
