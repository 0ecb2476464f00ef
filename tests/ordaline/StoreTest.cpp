/*
 * Checks that rows, related rows, measured elements, drawings, value lists and backups survive the
 * way into the project database and back. The tests build objects in memory with MakeRow and
 * MakeLine, store them through the fixture's ManageFile, then read them back or count records with
 * SQL. Tables of member pointers drive both the filling and the comparing, so a member added to a
 * table is covered in both. Failure cases expect platform::DbError and then check that the
 * database holds what it held before the call.
 */
#include "StoreFixture.h"
#include "platform/Sanitizers.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

using namespace ordaline_test;

namespace {

// Every text member of RowData, so that a forgotten column shows up.
constexpr std::string RowData::* kRowTexts[] = {
    &RowData::strQingdan, &RowData::strDinge, &RowData::strXitong, &RowData::strZhilu, &RowData::strBuwei,
    &RowData::strNeirong, &RowData::strMingcheng, &RowData::strGuige, &RowData::strXishu, &RowData::strDanwei,
    &RowData::strGong, &RowData::strYuliu1, &RowData::strHoudu, &RowData::strDrawName, &RowData::strYuliu2,
    &RowData::strXGongshi, &RowData::strXR, &RowData::strFenbu, &RowData::strDian, &RowData::strFlag,
    &RowData::strBeizhu, &RowData::strYuliu3, &RowData::strShijian, &RowData::strXiugai,
    &RowData::strOldJisuanshi, &RowData::strOldBeishu, &RowData::strDingeCode, &RowData::strQingdanCode};
// Compared but not filled in a loop: MakeRow gives these members chosen values, because other
// tests rely on the id and the order.
constexpr int RowData::* kRowInts[] = {&RowData::iCount, &RowData::iShunxu, &RowData::iRowColor,
                                       &RowData::iDelFlag};

// Outline points, colour and iID are in none of the three element tables, so a test that cares
// about them has to compare them itself.
constexpr std::string CCeliangLine::* kLineTexts[] = {
    &CCeliangLine::strX, &CCeliangLine::strL, &CCeliangLine::strW, &CCeliangLine::strR,
    &CCeliangLine::strC, &CCeliangLine::strS, &CCeliangLine::strV, &CCeliangLine::strDrawName,
    &CCeliangLine::strBeizhu, &CCeliangLine::strY, &CCeliangLine::strXiugaiFlag};
constexpr double CCeliangLine::* kLineReals[] = {
    &CCeliangLine::dbAngle, &CCeliangLine::dbBeginAngle, &CCeliangLine::dbBx, &CCeliangLine::dbBy,
    &CCeliangLine::dbEx, &CCeliangLine::dbEy, &CCeliangLine::dbPosX, &CCeliangLine::dbPosY,
    &CCeliangLine::dbRadii, &CCeliangLine::dbBBx, &CCeliangLine::dbBBy, &CCeliangLine::dbBEx,
    &CCeliangLine::dbBEy};
constexpr int CCeliangLine::* kLineInts[] = {&CCeliangLine::iDelFlag, &CCeliangLine::iFlag,
                                             &CCeliangLine::iLineCount, &CCeliangLine::iNum,
                                             &CCeliangLine::iRowNum, &CCeliangLine::iPointFlag};

// The single quotes would end an SQL literal early, so a statement that pasted this name in
// instead of binding it would fail or match nothing.
const std::string kDrawing = "一层平面 'A'";

// Counts the time the calling thread spends on a processor, so waiting is left out. Only the
// difference between two calls on the same thread has a meaning.
std::chrono::nanoseconds ThreadCpuTime()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// A row whose every text is different, holds Chinese and single quotes.
std::unique_ptr<RowData> MakeRow(int id, const std::string& tag)
{
    auto row = std::make_unique<RowData>();
    int n = 0;
    // The counter makes each member's text different, so two swapped columns show up as well as a
    // missing one. With the tag 主 the first member, strQingdan, gets 主值'1'' and the second,
    // strDinge, 主值'2''.
    for (auto member : kRowTexts)
        (*row).*member = tag + "值'" + std::to_string(++n) + "''";
    // Has to follow the loop, which has just put a generated text here. Records are found by
    // drawing and id together, so rows share this drawing unless a test changes it.
    row->strDrawName = kDrawing;
    row->iCount = id;
    // Rows load in the order of iShunxu, so by default they come back by ascending id; a test that
    // wants another order overwrites this after the call.
    row->iShunxu = id * 10;
    row->iRowColor = 0x00FF8040;
    row->iDelFlag = 2;
    return row;
}

// Compares the row's own columns only. Related rows, the parent pointer and the linked element
// numbers are left to the caller.
void ExpectSameRow(const RowData& expected, const RowData& actual)
{
    for (auto member : kRowTexts)
        EXPECT_EQ(expected.*member, actual.*member);
    for (auto member : kRowInts)
        EXPECT_EQ(expected.*member, actual.*member);
}

std::unique_ptr<CCeliangLine> MakeLine(int num, int rowId, int flag)
{
    auto line = std::make_unique<CCeliangLine>();
    int n = 0;
    // Number and position both go into the text: element 3 gets 图元'3-1 in strX and 图元'3-2 in strL,
    // so neither mixed-up elements nor mixed-up columns can match.
    for (auto member : kLineTexts)
        (*line).*member = "图元'" + std::to_string(num) + "-" + std::to_string(++n);
    double v = num;
    // Steps of 1.25 from the element number: element 3 gets 4.25, 5.5, 6.75 and so on up to 19.25.
    // These are multiples of a quarter, which a double holds exactly, so storing them has no
    // rounding to excuse.
    for (auto member : kLineReals)
        (*line).*member = (v += 1.25);
    line->iDelFlag = 1;
    line->iFlag = flag;
    line->iLineCount = 3;
    line->iNum = num;
    line->iRowNum = rowId;
    line->iPointFlag = 2;
    line->color = {10, 20, 30};
    // Replaces the generated text, as in MakeRow. The drawing passed to the store with the element
    // decides where it is filed.
    line->strDrawName = kDrawing;
    // Only elements with this flag get outline points here; for others the list stays empty, and
    // the tests expect no points back.
    if (flag == 30)
        line->listPoints = {{0, 0}, {4.5, 0}, {4.5, 3.25}};
    return line;
}

}  // namespace

TEST_F(StoreTest, RowWithRelatedRowsAndElementsRoundTrips)
{
    // Stored one by one, and in batches as a paste stores them, alike.
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch" : "one by one");
        // The second pass stores the same ids again, so the tables must be empty. Mianji holds the
        // outline points and is cleared along with the elements.
        for (const char* table : {"Row", "RowChild", "celiangbiao", "Mianji"})
            Db().Execute(std::string("DELETE FROM ") + table);
        auto row = MakeRow(7, "主");
        // Related rows are not stored by a call of their own: both ways of adding take them along
        // with the main row.
        row->AddChild(MakeRow(8, "甲"));
        row->AddChild(MakeRow(9, "乙"));
        if (batch)
            store.Access_AddRows(Db(), {row.get()});
        else
            store.Access_AddRow(Db(), *row);

        std::vector<std::unique_ptr<CCeliangLine>> lines;
        // The numbers are out of order on purpose: the row's link list should come back as 3, 1,
        // while the elements themselves come back as 1, 2, 3. One list for both checks would not
        // tell the two orders apart.
        lines.push_back(MakeLine(3, 7, 0));
        lines.push_back(MakeLine(1, 7, 30));
        lines.push_back(MakeLine(2, -1, 3));  // not linked
        if (batch)
            store.Access_AddCLs(Db(), {lines[0].get(), lines[1].get(), lines[2].get()}, kDrawing);
        else
            for (const auto& line : lines)
                store.Access_AddCL(Db(), *line, kDrawing);

        TableClass table;
        store.Access_ReadRows(Db(), table);
        // An ASSERT rather than an EXPECT, since the lines below index into the list and must not
        // run when it is shorter.
        ASSERT_EQ(table.listRow.size(), 1u);
        const RowData& read = *table.listRow[0];
        ExpectSameRow(*row, read);
        EXPECT_EQ(read.pParent, nullptr);
        // Element 2 carries the row id -1 and so appears in no row's list, yet it is still among
        // the elements read for the drawing.
        EXPECT_EQ(read.listCL, (std::vector<int>{3, 1}));  // link order = stored order
        ASSERT_EQ(read.listChild.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            ExpectSameRow(*row->listChild[i], *read.listChild[i]);
            // The parent must be the row object inside the table that was just read, not the one
            // the test stored, hence the comparison of addresses.
            EXPECT_EQ(read.listChild[i]->pParent, &read);
        }

        auto readLines = store.Access_ReadCL(Db(), kDrawing);
        ASSERT_EQ(readLines.size(), lines.size());
        // Elements come back in number order.
        std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a->iNum < b->iNum; });
        for (size_t i = 0; i < lines.size(); ++i) {
            for (auto member : kLineTexts)
                EXPECT_EQ((*lines[i]).*member, (*readLines[i]).*member);
            for (auto member : kLineReals)
                EXPECT_DOUBLE_EQ((*lines[i]).*member, (*readLines[i]).*member);
            for (auto member : kLineInts)
                EXPECT_EQ((*lines[i]).*member, (*readLines[i]).*member);
            EXPECT_EQ(readLines[i]->color.red, 10);
            EXPECT_EQ(readLines[i]->color.green, 20);
            EXPECT_EQ(readLines[i]->color.blue, 30);
            // Element 1 has three outline points and the others none, so this covers both the
            // points coming back and none being invented. It also guards the indexing below.
            ASSERT_EQ(readLines[i]->listPoints.size(), lines[i]->listPoints.size());
            for (size_t p = 0; p < lines[i]->listPoints.size(); ++p) {
                EXPECT_DOUBLE_EQ(readLines[i]->listPoints[p].x, lines[i]->listPoints[p].x);
                EXPECT_DOUBLE_EQ(readLines[i]->listPoints[p].y, lines[i]->listPoints[p].y);
            }
        }
    }
}

TEST_F(StoreTest, UpdatedRowAndRelatedRowsReadBackAsStored)
{
    auto row = MakeRow(1, "主");
    row->AddChild(MakeRow(2, "子"));
    store.Access_AddRow(Db(), *row);

    // The same ids and drawing as the stored rows, with all generated texts different: the update
    // finds its records by these keys and has to replace the values of the main row and of the
    // related row.
    auto changed = MakeRow(1, "改");
    changed->AddChild(MakeRow(2, "改子"));
    store.Access_UpdataRowAndChildren(Db(), *changed);

    TableClass table;
    store.Access_ReadRows(Db(), table);
    ASSERT_EQ(table.listRow.size(), 1u);
    ExpectSameRow(*changed, *table.listRow[0]);
    ASSERT_EQ(table.listRow[0]->listChild.size(), 1u);
    ExpectSameRow(*changed->listChild[0], *table.listRow[0]->listChild[0]);

    // A row that was never stored is a failure, not a silent no-op.
    auto stranger = MakeRow(99, "无");
    EXPECT_THROW(store.Access_UpdataRow(Db(), *stranger), platform::DbError);
}

TEST_F(StoreTest, LibraryCodesOfRowsComeBackAfterReopeningApartFromIncrements)
{
    // Increments such as 0.3 and library codes such as 2-3 have similar member names. Each row
    // leaves one increment empty, and the related row one code too, so a value falling back from
    // one column to the other would show.
    auto row = MakeRow(4, "主");
    row->strDinge = "0.3";
    row->strQingdan = "";
    row->strDingeCode = "2-3";
    row->strQingdanCode = "030411001";
    auto child = MakeRow(5, "子");
    child->strDinge = "";
    child->strQingdan = "0.1";
    child->strDingeCode = "2-118";
    child->strQingdanCode = "";
    row->AddChild(std::move(child));
    store.Access_AddRow(Db(), *row);

    // A second connection to the same file, opened while the fixture's own is still open: it sees
    // only what has really been committed.
    auto reopened = ordaline::OpenProjectDatabase(folder / std::filesystem::path(ordaline::kProjectDatabaseName));
    TableClass table;
    store.Access_ReadRows(reopened, table);
    ASSERT_EQ(table.listRow.size(), 1u);
    const RowData& read = *table.listRow[0];
    EXPECT_EQ(read.strDinge, "0.3");
    EXPECT_EQ(read.strQingdan, "");
    EXPECT_EQ(read.strDingeCode, "2-3");
    EXPECT_EQ(read.strQingdanCode, "030411001");
    ASSERT_EQ(read.listChild.size(), 1u);
    EXPECT_EQ(read.listChild[0]->strDinge, "");
    EXPECT_EQ(read.listChild[0]->strQingdan, "0.1");
    EXPECT_EQ(read.listChild[0]->strDingeCode, "2-118");
    EXPECT_EQ(read.listChild[0]->strQingdanCode, "");
}

TEST_F(StoreTest, CodesOfManyRowsAreStoredTogetherOrNotAtAll)
{
    // A main and a related row share id 1, two drawings share id 3: each
    // code lands on its own record, and only in the code columns.
    auto first = MakeRow(1, "甲");
    // Main and related rows live in tables of their own, so the same id may occur once in each.
    first->AddChild(MakeRow(1, "甲子"));
    auto other = MakeRow(3, "乙");
    // Changed after MakeRow and before storing; the drawing name is then the only part of the key
    // in which this row differs from the next.
    other->strDrawName = "二层平面";
    auto same = MakeRow(3, "丙");
    for (RowData* row : {first.get(), other.get(), same.get()})
        store.Access_AddRow(Db(), *row);
    // Flattens the tables into one entry per row, a main row followed by its first related row:
    // drawing and id, the two codes, and the two increments joined. The increments are there to
    // show that a write of codes leaves them alone.
    auto stored = [&] {
        TableClass table;
        store.Access_ReadRows(Db(), table);
        std::vector<std::array<std::string, 4>> codes;
        for (const auto& row : table.listRow)
            for (const RowData* r : {row.get(), row->listChild.empty() ? nullptr : row->listChild[0].get()})
                if (r)
                    codes.push_back({r->strDrawName + "#" + std::to_string(r->iCount), r->strDingeCode,
                                     r->strQingdanCode, r->strDinge + "|" + r->strQingdan});
        return codes;
    };
    const std::string firstIncrements = first->strDinge + "|" + first->strQingdan;

    // Given out of key order, and the related row twice: its later codes hold.
    const RowCodes codes[] = {{same.get(), "3-1", "0303"},          {first->listChild[0].get(), "old", "old"},
                              {other.get(), "3-2", "0304"},         {first.get(), "1-1", "0301"},
                              {first->listChild[0].get(), "1-2", "0302"}};
    store.Access_UpdataRowsCodes(Db(), codes);
    const auto after = stored();
    ASSERT_EQ(after.size(), 4u);
    // The row with id 1 has order 10 and the two with id 3 have order 30, so it comes first and
    // its related row second. Only the last two entries can change places.
    EXPECT_EQ(after[0], (std::array<std::string, 4>{kDrawing + "#1", "1-1", "0301", firstIncrements}));
    EXPECT_EQ(after[1][0], kDrawing + "#1");
    EXPECT_EQ((std::array{after[1][1], after[1][2]}), (std::array<std::string, 2>{"1-2", "0302"}));
    // Rows of the same order come back in either order.
    std::vector<std::array<std::string, 3>> drawingThree;
    for (const auto& row : after)
        if (row[0].ends_with("#3"))
            drawingThree.push_back({row[0], row[1], row[2]});
    // Sorted by drawing name, so the comparison does not depend on which of the two rows was read
    // first.
    std::sort(drawingThree.begin(), drawingThree.end());
    EXPECT_EQ(drawingThree, (std::vector<std::array<std::string, 3>>{{kDrawing + "#3", "3-1", "0303"},
                                                                      {"二层平面#3", "3-2", "0304"}}));

    // A row that was never stored fails the whole write.
    auto stranger = MakeRow(99, "无");
    // The first entry names a stored row and could be written. Comparing with the earlier state
    // afterwards shows that its code X did not stay.
    const RowCodes withStranger[] = {{first.get(), "X", "X"}, {stranger.get(), "X", "X"}};
    EXPECT_THROW(store.Access_UpdataRowsCodes(Db(), withStranger), platform::DbError);
    EXPECT_EQ(stored(), after);
}

// Many rows, whose keys share the lookup's hash slots: each row gets its own
// codes, a row given twice its later ones; a stranger given last still fails
// the whole write.
TEST_F(StoreTest, CodesOfRowsBeyondOneStatementLandOnTheirOwnRows)
{
    constexpr int kRows = 150;
    std::vector<std::unique_ptr<RowData>> rows;
    {
        // One transaction around the loop saves a commit for each row. It also means that
        // Access_AddRow has to work inside a transaction of its caller.
        platform::Transaction tx(Db());
        for (int id = 1; id <= kRows; ++id) {
            rows.push_back(MakeRow(id, "行"));
            // Related ids run from 1001 to 1150, apart from the main ids 1 to 150, so the expected
            // texts below tell both kinds of row apart.
            rows.back()->AddChild(MakeRow(1000 + id, "子"));
            store.Access_AddRow(Db(), *rows.back());
        }
        tx.Commit();
    }
    // The codes' texts outlive the write: RowCodes only views them.
    std::vector<std::string> texts, bills;
    for (int id = 1; id <= kRows; ++id) {
        texts.push_back(std::to_string(id));
        bills.push_back("主" + texts.back());
    }
    // Filled only after texts and bills are complete: another push_back there could move the
    // strings and leave the views in these entries dangling.
    std::vector<RowCodes> codes;
    // Highest id first, so the entries arrive against the key order. The related rows get a
    // placeholder now and their real codes in the loop after this one, 450 entries for 300 rows.
    for (int i = kRows - 1; i >= 0; --i) {
        codes.push_back({rows[i].get(), texts[i], bills[i]});
        codes.push_back({rows[i]->listChild[0].get(), "旧", "旧"});
    }
    static const std::string kChild = "子";
    for (int i = 0; i < kRows; ++i)
        codes.push_back({rows[i]->listChild[0].get(), texts[i], kChild});
    store.Access_UpdataRowsCodes(Db(), codes);

    const auto stored = [&] {
        TableClass table;
        store.Access_ReadRows(Db(), table);
        std::vector<std::string> read;
        // at(0) throws if a related row is missing, which fails the test instead of reading past
        // the end.
        for (const auto& row : table.listRow)
            for (const RowData* r : {row.get(), row->listChild.at(0).get()})
                read.push_back(std::to_string(r->iCount) + ":" + r->strDingeCode + "/" + r->strQingdanCode);
        return read;
    };
    std::vector<std::string> expected;
    for (int id = 1; id <= kRows; ++id) {
        // For id 7 this gives 7:7/主7 for the main row and 1007:7/子 for its related row, in the
        // order in which the table is read.
        expected.push_back(std::to_string(id) + ":" + texts[id - 1] + "/主" + texts[id - 1]);
        expected.push_back(std::to_string(1000 + id) + ":" + texts[id - 1] + "/子");
    }
    const std::vector<std::string> after = stored();
    EXPECT_EQ(after, expected);

    auto stranger = MakeRow(5000, "无");
    codes.push_back({stranger.get(), "X", "X"});
    // The first entry belongs to row 150, which is stored. Its changed code would show in the last
    // comparison if part of the write had been kept.
    codes.front().normCode = "X";
    EXPECT_THROW(store.Access_UpdataRowsCodes(Db(), codes), platform::DbError);
    EXPECT_EQ(stored(), after);
}

TEST_F(StoreTest, FailedAddRowLeavesNothingBehind)
{
    auto row = MakeRow(5, "主");
    row->AddChild(MakeRow(6, "甲"));
    row->AddChild(MakeRow(6, "乙"));  // same id twice: the third insert fails
    EXPECT_THROW(store.Access_AddRow(Db(), *row), platform::DbError);
    // By the time the duplicate id is refused, the main row and one related row have gone in; zero
    // in both tables shows that these were taken back too.
    EXPECT_EQ(Count("SELECT count(*) FROM Row"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM RowChild"), 0);
}

TEST_F(StoreTest, LoaderOrdersRowsAndDeletingARowUnlinksItsElements)
{
    for (int id : {1, 2, 3}) {
        auto row = MakeRow(id, "行");
        // Ids 1, 2, 3 get the orders 9, 8, 7, so the rows must load as 3, 2, 1. Loading by id or
        // in the order of insertion would fail.
        row->iShunxu = 10 - id;  // stored order reversed
        if (id == 2)
            row->AddChild(MakeRow(20, "子"));
        store.Access_AddRow(Db(), *row);
        store.Access_AddCL(Db(), *MakeLine(id * 10, id, 0), kDrawing);
        store.Access_AddCL(Db(), *MakeLine(id * 10 + 1, id, 1), kDrawing);
    }
    TableClass table;
    store.Access_ReadRows(Db(), table);
    ASSERT_EQ(table.listRow.size(), 3u);
    EXPECT_EQ(table.listRow[0]->iCount, 3);
    EXPECT_EQ(table.listRow[1]->iCount, 2);
    EXPECT_EQ(table.listRow[2]->iCount, 1);
    EXPECT_EQ(table.listRow[1]->listCL, (std::vector<int>{20, 21}));
    EXPECT_EQ(table.listRow[1]->listChild.size(), 1u);

    // Position 1 is the row with id 2, which owns the related row 20 and the elements 20 and 21.
    store.Access_DelRow(Db(), *table.listRow[1], kDrawing);
    EXPECT_EQ(Count("SELECT count(*) FROM Row WHERE iCount=2"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM RowChild"), 0);
    // The elements outlive their row: 20 and 21 stay with the row number -1, which marks an
    // element without a row, and the total is still six.
    EXPECT_EQ(Count("SELECT count(*) FROM celiangbiao WHERE iRowNum=-1"), 2);
    EXPECT_EQ(Count("SELECT count(*) FROM celiangbiao"), 6);
}

TEST_F(StoreTest, ProjectRecordAndDrawingsComeBackWithTheProject)
{
    Drawing first;
    first.strName = "一层'平面";
    first.strFileName = "YZN1";
    first.strBilichi = "1:100";
    first.iCLJNum = 12;
    Drawing second;
    second.strName = "二层";
    store.Access_AddDraw(Db(), first);
    store.Access_AddDraw(Db(), second);
    // The reverse of the order in which the drawings were added, so that insertion order cannot
    // pass for the stored one.
    const std::vector<std::string> order{"二层", "一层'平面"};
    store.Access_UpdataDrawOrder(Db(), order);
    store.Access_UpdataProjieRowCount(Db(), 42);
    store.Access_UpdataProjieFileCount(Db(), 3);
    store.Access_UpdataShenji(Db(), 1);
    store.Access_UpdataSHMima(Db(), "密'码");
    // Closed first, so that what follows comes from the file and not from the open project object.
    store.Access_Close(project);

    auto read = store.ReadProjectFromFile(project.strFolder);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->strName, "一号楼");
    EXPECT_EQ(read->strProjectType, "电气设备安装工程");
    // The row count is written to the project record, but comes back in the project's table
    // object.
    EXPECT_EQ(read->pTable->iRowCount, 42);
    EXPECT_EQ(read->iFileCount, 3);
    EXPECT_EQ(read->iShenji, 1);
    EXPECT_EQ(read->strSHMima, "密'码");
    // Reading closes its own connection again: the project comes back with its data but without an
    // open database.
    EXPECT_FALSE(read->database.has_value());
    ASSERT_EQ(read->listDrawing.size(), 2u);
    EXPECT_EQ(read->listDrawing[0]->strName, "二层");
    EXPECT_EQ(read->listDrawing[1]->strName, "一层'平面");
    EXPECT_EQ(read->listDrawing[1]->strBilichi, "1:100");
    EXPECT_EQ(read->listDrawing[1]->iCLJNum, 12);
    EXPECT_EQ(read->listDrawing[1]->pProject, read.get());

    // A folder without a project gives a null pointer, not an exception, so callers have to test
    // the result.
    EXPECT_EQ(store.ReadProjectFromFile(Utf8(temp.Path() / "nothing-here")), nullptr);
}

TEST_F(StoreTest, ValueListsKeepEachValueOnceAndAsTyped)
{
    const std::string floor = "一层 'B' \"区\"";
    store.Access_WriteFenbu(Db(), floor);
    store.Access_WriteFenbu(Db(), floor);
    store.Access_WriteFenbu(Db(), "二层");
    EXPECT_EQ(store.Access_ReadValues(Db(), ValueList::Fenbu), (std::vector<std::string>{floor, "二层"}));
    // The value was written twice and is found once. Both kinds of quotation mark have to come
    // back exactly as typed.
    EXPECT_EQ(store.Access_FindValue(Db(), ValueList::Fenbu, floor), 1);
    EXPECT_EQ(store.Access_FindBeishu(Db(), "2"), 0);
    store.Access_WriteQingdanDingeAdded(Db(), "灯'具", "吸顶", "0304", "2-1", "套");
    EXPECT_EQ(store.Access_FindQingdanDingeAdded(Db(), "灯'具", "吸顶", "0304", "2-1", "套"), 1);
}

TEST_F(StoreTest, ReplacingAListWritesItWholeOrLeavesItAsItWas)
{
    struct Case {
        ValueList list;
        std::vector<std::string> before, given, after;
    };
    // Empty and repeated values are given as they stand; each is kept once.
    const Case cases[] = {
        {ValueList::Fenbu, {"1F", "2F"}, {"3F", "", "1F", "3F"}, {"3F", "", "1F"}},
        {ValueList::Find, {"灯"}, {"插座", "开关", "插座", "'引'"}, {"插座", "开关", "'引'"}},
        {ValueList::Beishu, {"2"}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.list));
        for (const std::string& value : c.before)
            store.Access_WriteValue(Db(), c.list, value);
        store.Access_ReplaceValues(Db(), c.list, c.given);
        EXPECT_EQ(store.Access_ReadValues(Db(), c.list), c.after);

        // A database that refuses writes keeps the whole list.
        Db().Execute("PRAGMA query_only=1");
        EXPECT_THROW(store.Access_ReplaceValues(Db(), c.list, {"x"}), platform::DbError);
        Db().Execute("PRAGMA query_only=0");
        EXPECT_EQ(store.Access_ReadValues(Db(), c.list), c.after);
    }

    store.Access_WriteLiguan(Db(), "", "3.0");
    store.Access_ReplaceLiguan(Db(), {"2.8", "3.2", "2.8"});
    EXPECT_EQ(store.Access_ReadLiguan(Db()), (std::vector<std::string>{"2.8", "3.2"}));
    // Builds on the list that the loop left for Find. The value is already in it, so adding it
    // again must neither repeat nor move it.
    store.Access_Write_Find(Db(), "开关");
    EXPECT_EQ(store.Access_Read_Find(Db()), (std::vector<std::string>{"插座", "开关", "'引'"}));
}

TEST_F(StoreTest, DeletingADrawingTakesEverythingOfItAlong)
{
    Drawing d;
    d.strName = kDrawing;
    store.Access_AddDraw(Db(), d);
    auto row = MakeRow(1, "主");
    row->AddChild(MakeRow(2, "子"));
    store.Access_AddRow(Db(), *row);
    // The flag 30 gives the element outline points; without them the Mianji count would be zero
    // even if deleting forgot that table.
    store.Access_AddCL(Db(), *MakeLine(1, 1, 30), kDrawing);
    store.Access_DelDraw(Db(), kDrawing);
    for (const char* sql : {"SELECT count(*) FROM Drawing", "SELECT count(*) FROM Row", "SELECT count(*) FROM RowChild",
                            "SELECT count(*) FROM celiangbiao", "SELECT count(*) FROM Mianji"})
        EXPECT_EQ(Count(sql), 0) << sql;
}

TEST_F(StoreTest, RecalculationBatchStoresEverythingOrNothing)
{
    constexpr int kRows = 2000;
    std::vector<std::unique_ptr<RowData>> rows;
    std::vector<std::unique_ptr<CCeliangLine>> lines;
    {
        platform::Transaction tx(Db());
        for (int id = 1; id <= kRows; ++id) {
            auto row = MakeRow(id, "行");
            // Related ids run from 2001 to 4000, clear of the main ids 1 to 2000.
            row->AddChild(MakeRow(kRows + id, "子"));
            store.Access_AddRow(Db(), *row);
            for (int k = 0; k < 3; ++k) {
                // Three numbers for each row without overlap: row 1 gets 3 to 5, row 2 gets 6 to
                // 8, up to 6002 for the last.
                lines.push_back(MakeLine(id * 3 + k, id, 0));
                store.Access_AddCL(Db(), *lines.back(), kDrawing);
            }
            rows.push_back(std::move(row));
        }
        tx.Commit();
    }
    std::vector<const RowData*> changedRows;
    for (auto& row : rows) {
        row->strGong = "1+2='3'";
        // Holds the id of the main row, so the SQL check below can compare it with iRowNum and
        // notice a result that landed on another related row.
        row->listChild[0]->strGong = "子=" + std::to_string(row->iCount);
        changedRows.push_back(row.get());
        changedRows.push_back(row->listChild[0].get());
    }
    std::vector<const CCeliangLine*> changedLines;
    for (auto& line : lines) {
        line->strX = "2.5";
        line->strS = "面积";  // not a value the recalculation changes: stays as stored
        changedLines.push_back(line.get());
    }
    store.Access_UpdataRecalc(Db(), changedRows, changedLines);
    // Quotes are doubled only because this check is an SQL literal; the stored text is 1+2='3'.
    EXPECT_EQ(Count("SELECT count(*) FROM Row WHERE strGong='1+2=''3'''"), kRows);
    EXPECT_EQ(Count("SELECT count(*) FROM RowChild WHERE strGong = '子=' || iRowNum"), kRows);
    EXPECT_EQ(Count("SELECT count(*) FROM celiangbiao WHERE strX='2.5' AND strS<>'面积'"), kRows * 3);

    // One element that is not stored makes the whole batch fail and roll back.
    for (auto& row : rows)
        row->strGong = "新";
    CCeliangLine missing;
    missing.iNum = 999999;
    missing.strDrawName = kDrawing;
    // Placed after the 6000 stored elements, and the changed rows are given in the same call, so
    // there is plenty of valid work that must not remain.
    changedLines.push_back(&missing);
    EXPECT_THROW(store.Access_UpdataRecalc(Db(), changedRows, changedLines), platform::DbError);
    EXPECT_EQ(Count("SELECT count(*) FROM Row WHERE strGong='新'"), 0);
}

TEST_F(StoreTest, ElementReadsInNumberOrderWithTheirOutlines)
{
    std::vector<std::unique_ptr<CCeliangLine>> lines;
    for (const int num : {5, 2, 9})
        lines.push_back(MakeLine(num, 7, num == 5 ? 1 : 30));
    for (const auto& line : lines)
        store.Access_AddCL(Db(), *line, kDrawing);
    // MakeLine wrote kDrawing into the element, but the name given to the call files it elsewhere.
    // It must not turn up among the three elements read below.
    store.Access_AddCL(Db(), *MakeLine(4, 7, 30), "另一张");
    // Outline points left behind by elements that are gone belong to nobody.
    for (const int orphan : {1, 7, 99})
        Db().Prepare("INSERT INTO Mianji(iNum, fX, fY, strDrawName, iShunxu) VALUES(?, 1, 1, ?, 0)")
            .BindAll(orphan, kDrawing)
            .Run();

    auto full = store.Access_ReadCL(Db(), kDrawing);
    ASSERT_EQ(full.size(), 3u);
    for (size_t i = 0; i < full.size(); ++i) {
        EXPECT_EQ(full[i]->iNum, (std::vector<int>{2, 5, 9})[i]);
        EXPECT_EQ(full[i]->listPoints.size(), full[i]->iFlag == 30 ? 3u : 0u) << full[i]->iNum;
        if (full[i]->iFlag == 30) {
            EXPECT_DOUBLE_EQ(full[i]->listPoints[2].y, 3.25);
        }
    }

    // The recalculation's read: its columns only. Whatever the vector held
    // before is replaced, members the read does not take included.
    std::vector<CCeliangLine> read(4);
    read[0].strBeizhu = "stale";
    read[0].listPoints = {{1, 1}};
    store.Access_ReadCLForRecalc(Db(), kDrawing, read);
    ASSERT_EQ(read.size(), 3u);
    for (size_t i = 0; i < read.size(); ++i) {
        const CCeliangLine& lean = read[i];
        const CCeliangLine& stored = *full[i];
        EXPECT_EQ(lean.iNum, (std::vector<int>{2, 5, 9})[i]);
        EXPECT_EQ(lean.iID, stored.iID);
        // The test never sets iID. It must be a positive value and the same in both reads, which
        // makes it usable as a reference to the stored element.
        EXPECT_GT(lean.iID, 0);
        for (auto member : {&CCeliangLine::strX, &CCeliangLine::strY, &CCeliangLine::strL, &CCeliangLine::strW,
                            &CCeliangLine::strR, &CCeliangLine::strC, &CCeliangLine::strS, &CCeliangLine::strV,
                            &CCeliangLine::strDrawName})
            EXPECT_EQ(lean.*member, stored.*member);
        for (auto member : {&CCeliangLine::dbBx, &CCeliangLine::dbBy, &CCeliangLine::dbEx, &CCeliangLine::dbEy,
                            &CCeliangLine::dbBBx, &CCeliangLine::dbBBy, &CCeliangLine::dbBEx, &CCeliangLine::dbBEy,
                            &CCeliangLine::dbRadii, &CCeliangLine::dbAngle})
            EXPECT_DOUBLE_EQ(lean.*member, stored.*member);
        for (auto member : {&CCeliangLine::iNum, &CCeliangLine::iFlag, &CCeliangLine::iDelFlag,
                            &CCeliangLine::iPointFlag, &CCeliangLine::iLineCount})
            EXPECT_EQ(lean.*member, stored.*member);
        // Not taken: left as a new element has them.
        EXPECT_EQ(lean.strBeizhu, "");
        // The stored values were row 7 and red 10, so these defaults show that the columns were
        // not read.
        EXPECT_EQ(lean.iRowNum, -1);
        EXPECT_EQ(lean.color.red, 255);
        EXPECT_TRUE(lean.listPoints.empty());
    }

    // The vector still holds three elements from the read before; a drawing without elements has
    // to empty it.
    store.Access_ReadCLForRecalc(Db(), "没有这张图", read);
    EXPECT_TRUE(read.empty());
}

TEST_F(StoreTest, GeneralSetterRefusesUnknownNamesAndBindsValues)
{
    auto row = MakeRow(4, "主");
    store.Access_AddRow(Db(), *row);
    // The number after the real value selects what is written, 0 the text and 2 the integer. The
    // one after the integer key selects the key in the same way, 1 for the integer and 0 for the
    // text.
    EXPECT_EQ(store.Access_Xiugai(Db(), "Row", "strXiugai", "1'0", 0, 0.0, 0, "iCount", "", 4, 1, kDrawing), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM Row WHERE strXiugai='1''0'"), 1);
    EXPECT_EQ(store.Access_Xiugai(Db(), "Project", "iShenji", "", 1, 0.0, 2, "strProjectType", "电气设备安装工程", 0,
                                  0, ""),
              1);
    // SQL cannot bind table or column names as parameters, so they have to be checked before they
    // become part of a statement. An unknown column is refused in the same way below.
    EXPECT_THROW(store.Access_Xiugai(Db(), "Row; DROP TABLE Row", "strXiugai", "", 0, 0.0, 0, "iCount", "", 4, 1, ""),
                 platform::DbError);
    EXPECT_THROW(store.Access_Xiugai(Db(), "Row", "nosuch", "", 0, 0.0, 0, "iCount", "", 4, 1, ""), platform::DbError);
}

// Files of older versions number rows and elements per drawing: a write
// keyed by an id reaches only the drawing it names, and one that names no
// drawing is refused before anything is written.
TEST_F(StoreTest, GeneralSetterWritesOnlyTheDrawingItNames)
{
    const std::string other = "二层平面";
    auto row = MakeRow(4, "主");
    auto sameId = MakeRow(4, "次");
    sameId->strDrawName = other;
    store.Access_AddRow(Db(), *row);
    store.Access_AddRow(Db(), *sameId);
    CCeliangLine line;
    line.iNum = 3;
    // One object stored twice: the drawing in the call, not a member of the element, separates the
    // two records, which share the number 3.
    store.Access_AddCL(Db(), line, kDrawing);
    store.Access_AddCL(Db(), line, other);

    // MakeRow starts the flag at 2, so 1 is a visible change here, and the row of the other
    // drawing must still show 2.
    EXPECT_EQ(store.Access_Xiugai(Db(), "Row", "iDelFlag", "", 1, 0.0, 2, "iCount", "", 4, 1, kDrawing), 1);
    EXPECT_EQ(store.Access_Xiugai(Db(), "celiangbiao", "iDelFlag", "", 1, 0.0, 2, "iNum", "", 3, 1, other), 1);
    struct Key {
        const char *table, *column;
        int id;
    };
    // The ids of Row and celiangbiao exist, so a missing drawing name is what makes the calls
    // fail. RowChild is empty, yet is refused too rather than reporting that nothing matched.
    for (const Key& key : {Key{"Row", "iCount", 4}, Key{"RowChild", "iCount", 4}, Key{"celiangbiao", "iNum", 3}})
        EXPECT_THROW(store.Access_Xiugai(Db(), key.table, "iDelFlag", "", 1, 0.0, 2, key.column, "", key.id, 1, ""),
                     platform::DbError)
            << key.table;
    const auto flags = [this](const char* sql) {
        std::vector<std::string> out;
        auto q = Db().Prepare(sql);
        while (q.Step())
            out.push_back(q.GetText(0) + ":" + q.GetText(1));
        return out;
    };
    // One row of each pair is changed and the other as stored. The elements below began with 0, so
    // there the changed one shows 1 and belongs to the other drawing.
    EXPECT_EQ(flags("SELECT strDrawName, iDelFlag FROM Row ORDER BY strDrawName"),
              (std::vector<std::string>{kDrawing + ":1", other + ":2"}));
    EXPECT_EQ(flags("SELECT strDrawName, iDelFlag FROM celiangbiao ORDER BY strDrawName"),
              (std::vector<std::string>{kDrawing + ":0", other + ":1"}));
}

// The recalculation of a large project stores its results in one go: 100,000
// rows (half of them related rows) and 300,000 elements well within 2 s.
TEST_F(StoreTest, RecalculationBatchOfALargeProjectIsQuick)
{
    constexpr int kMain = 50000;
    constexpr int kLines = 300000;
    {
        // Filled in bulk: the loading is not what is measured here.
        platform::Transaction tx(Db());
        Db().Prepare("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                     "INSERT INTO Row(iCount, strDrawName, iShunxu) SELECT i, ?, i FROM n")
            .BindAll(kMain, kDrawing)
            .Run();
        // Main ids run from 1 to 50000 and related ids from 50001 to 100000, one related row for
        // each main row.
        Db().Prepare("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                     "INSERT INTO RowChild(iRowNum, iCount, strDrawName) SELECT i, ? + i, ? FROM n")
            .BindAll(kMain, kMain, kDrawing)
            .Run();
        // Integer division gives six consecutive elements to each row: 1 to 6 belong to row 1, 7
        // to 12 to row 2, and 300000 to row 50000.
        Db().Prepare("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                     "INSERT INTO celiangbiao(iNum, iRowNum, strDrawName) SELECT i, (i + 5) / 6, ? FROM n")
            .BindAll(kLines, kDrawing)
            .Run();
        tx.Commit();
    }
    TableClass table;
    store.Access_ReadRows(Db(), table);
    ASSERT_EQ(table.listRow.size(), static_cast<size_t>(kMain));
    std::vector<const RowData*> rows;
    for (auto& row : table.listRow) {
        row->strGong = "1.5*2=3.00";
        rows.push_back(row.get());
        for (auto& child : row->listChild) {
            child->strGong = "3.00*2=6.00";
            rows.push_back(child.get());
        }
    }
    ASSERT_EQ(rows.size(), 2u * kMain);
    // Keeps ownership of the elements until the end of the test; the list handed to the store
    // holds plain pointers into it.
    std::vector<std::unique_ptr<CCeliangLine>> lines = store.Access_ReadCL(Db(), kDrawing);
    ASSERT_EQ(lines.size(), static_cast<size_t>(kLines));
    std::vector<const CCeliangLine*> changed;
    for (auto& line : lines) {
        line->strX = "1.250000";
        changed.push_back(line.get());
    }

    // Processor time of this thread: other work on a busy machine must not
    // decide the outcome. The wall time is printed beside it.
    const auto startWall = std::chrono::steady_clock::now();
    const auto startCpu = ThreadCpuTime();
    store.Access_UpdataRecalc(Db(), rows, changed);
    const auto elapsed = ThreadCpuTime() - startCpu;
    const auto wall = std::chrono::steady_clock::now() - startWall;

    EXPECT_EQ(Count("SELECT count(*) FROM RowChild WHERE strGong='3.00*2=6.00'"), kMain);
    EXPECT_EQ(Count("SELECT count(*) FROM celiangbiao WHERE strX='1.250000'"), kLines);
    std::printf("recalculation store: %lld ms processor, %lld ms wall\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(wall).count()));
#if !BREVANTA_ASAN && defined(NDEBUG)
    // The limit holds only for builds with NDEBUG and without the sanitizer, whose checks would
    // slow the work. Other builds still run the store, check its results and print the times.
    EXPECT_LT(elapsed, std::chrono::seconds(2));
#endif
}

TEST_F(StoreTest, ABackupIsACheckedCopyOfTheDatabaseInOrOutOfATransaction)
{
    // Outside a transaction the copy is the file's bytes; inside one (a
    // caller reading in a transaction of its own) it is copied page by page.
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "inside a transaction" : "outside a transaction");
        // The second pass stores ids 1, 2 and 11 again. Related rows are deleted together with the
        // main rows, since they sit in a table of their own.
        Db().Execute("DELETE FROM RowChild; DELETE FROM Row");
        auto first = MakeRow(1, "甲");
        first->AddChild(MakeRow(11, "子"));
        store.Access_AddRow(Db(), *first);
        store.Access_AddRow(Db(), *MakeRow(2, "乙"));
        // Two names, because a backup refuses a target that exists and both passes share one
        // folder.
        const std::filesystem::path copy = folder / (inTransaction ? "inside.bf" : "outside.bf");
        if (inTransaction) {
            Db().Execute("BEGIN");
            // In SQLite a plain BEGIN takes no lock yet; this read is what really starts the
            // transaction, so the backup meets a connection that is in the middle of reading.
            EXPECT_EQ(Count("SELECT count(*) FROM Row"), 2);
        }
        store.Access_Backup(Db(), copy);
        // A backup is never written over.
        EXPECT_THROW(store.Access_Backup(Db(), copy), platform::DbError);
        // The transaction belongs to the test. That COMMIT still succeeds shows that neither the
        // backup nor the refused second one ended it.
        if (inTransaction)
            Db().Execute("COMMIT");
        else
            EXPECT_EQ(ReadBytes(copy), ReadBytes(Db().Path()));

        // Opened read-only and read with the same store calls as a project, so the copy has to be
        // a complete database by itself.
        platform::Database read = platform::Database::Open(copy, platform::OpenMode::ReadOnly);
        TableClass table;
        store.Access_ReadRows(read, table);
        ASSERT_EQ(table.listRow.size(), 2u);
        ExpectSameRow(*first, *table.listRow[0]);
        ASSERT_EQ(table.listRow[0]->listChild.size(), 1u);
        ExpectSameRow(*first->listChild[0], *table.listRow[0]->listChild[0]);
    }
    // The connection works on as before: no transaction is left open.
    store.Access_AddRow(Db(), *MakeRow(4, "丁"));
    // Two rows from the second pass and the new one; the rows of the first pass were deleted.
    EXPECT_EQ(Count("SELECT count(*) FROM Row"), 3);
}
