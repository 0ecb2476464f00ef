/*
 * Checks that one column of a stored row or element line can be set by its name, with the right
 * type and in the right table. The fixture stores a main row, its child and one line; the store's
 * setters change them, and Stored reads the column back through plain SQL. The functions that set
 * the same columns on records in memory are tried beside them. Where calls must fail, a snapshot
 * of three tables before and after shows that nothing was written.
 */
#include "StoreFixture.h"

#include "Ordaline/ColumnSetters.h"

#include <stdexcept>
#include <string>

using namespace ordaline_test;

namespace {

// The quotes would break a statement that pasted this name into its text instead of binding it.
const std::string kColumnSetterDrawing = "二层 'B'";

// Every record of the three tables the setters write, as one text.
std::string ColumnSetterSnapshot(platform::Database& db)
{
    std::string all;
    for (const char* table : {"Row", "RowChild", "celiangbiao"}) {
        // A table name cannot be bound, so it is joined into the text. The fixed order makes two
        // snapshots comparable.
        auto q = db.Prepare(std::string("SELECT * FROM ") + table + " ORDER BY rowid");
        while (q.Step())
            for (int c = 0; c < q.ColumnCount(); ++c)
                all += q.GetText(c) + "|";
        all += "\n";
    }
    return all;
}

class ColumnSetterTest : public StoreTest {
protected:
    ColumnSetterTest()
    {
        main.iCount = 7;
        main.iShunxu = 70;
        main.strDrawName = kColumnSetterDrawing;
        auto child = std::make_unique<RowData>();
        child->iCount = 8;
        child->iShunxu = 80;
        child->strDrawName = kColumnSetterDrawing;
        main.AddChild(std::move(child));
        // Storing the main row stores its child too: the tests find record 8 in RowChild without
        // another call.
        store.Access_AddRow(Db(), main);
        line.iNum = 5;
        line.iRowNum = 7;
        line.iLineCount = 1;
        line.strDrawName = kColumnSetterDrawing;
        store.Access_AddCL(Db(), line, kColumnSetterDrawing);
    }

    RowData& Child() { return *main.listChild.front(); }

    // typeof and text of one stored column of one record.
    std::string Stored(const std::string& table, const std::string& column, const char* key, int id)
    {
        // typeof tells the number 3 ("integer:3") from the text 3 ("text:3"), which the text alone
        // would show alike. The names go into the SQL as they are, so callers must pass plain
        // identifiers.
        auto q = Db().Prepare("SELECT typeof(" + column + ") || ':' || " + column + " FROM " + table + " WHERE " +
                              key + "=? AND strDrawName=?");
        q.BindAll(id, kColumnSetterDrawing);
        return q.Step() ? q.GetText(0) : "<none>";
    }

    RowData main;
    CCeliangLine line;
};

TEST_F(ColumnSetterTest, ElementColumnsStoreTextAsTypedAndIntegersAsNumbers)
{
    struct Case {
        const char* column;
        std::string value;
        std::string stored;   // typeof:value as read back
        std::string memory;   // the member after SetElementColumnValue, "" when none
    };
    // Integers skip leading blanks, take a sign and end at the first character that is no digit: "
    // -7x" is stored as -7, "abc" as 0, and 99999999999 stops at 2147483647. Text goes in
    // unchanged, quotes and SQL included.
    const Case cases[] = {
        {"strX", "2'5", "text:2'5", "2'5"},
        {"strL", "x''; DROP TABLE Row; --", "text:x''; DROP TABLE Row; --", "x''; DROP TABLE Row; --"},
        {"strBeizhu", "描述'一", "text:描述'一", "描述'一"},
        {"strY", "", "text:", ""},
        {"iLineCount", "3", "integer:3", "3"},
        {"iLineCount", " -7x", "integer:-7", "-7"},
        {"iLineCount", "+12", "integer:12", "12"},
        {"iLineCount", "abc", "integer:0", "0"},
        {"iLineCount", "99999999999", "integer:2147483647", "2147483647"},
        {"iRowNum", " 8", "integer:8", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " <- [" + c.value + "]");
        store.Access_SetElementColumn(Db(), c.column, c.value, line.iNum, kColumnSetterDrawing);
        EXPECT_EQ(Stored("celiangbiao", c.column, "iNum", line.iNum), c.stored);

        CCeliangLine copy;
        // iRowNum is accepted by name but leaves the member alone: the last case stores 8 in the
        // table while the copy keeps this 3.
        copy.iRowNum = 3;
        ASSERT_TRUE(SetElementColumnValue(copy, c.column, c.value));
        const std::string column = c.column;
        if (column == "iLineCount")
            EXPECT_EQ(std::to_string(copy.iLineCount), c.memory);
        else if (column == "iRowNum")
            EXPECT_EQ(copy.iRowNum, 3);
        else
            EXPECT_EQ(copy.strX + copy.strL + copy.strBeizhu + copy.strY, c.memory);
    }
    // The DROP TABLE text was stored as data, so the table is still there with its one record.
    EXPECT_EQ(Count("SELECT count(*) FROM Row"), 1);
}

TEST_F(ColumnSetterTest, RowColumnsGoToTheRowsOwnTable)
{
    store.Access_SetRowColumn(Db(), "strGong", "1'2*3", main);
    store.Access_SetRowColumn(Db(), "iShunxu", " 42", main);
    store.Access_SetRowColumn(Db(), "iShunxu", "-5z", Child());
    store.Access_SetRowColumn(Db(), "strDian", "2", Child());

    EXPECT_EQ(Stored("Row", "strGong", "iCount", 7), "text:1'2*3");
    EXPECT_EQ(Stored("Row", "iShunxu", "iCount", 7), "integer:42");
    EXPECT_EQ(Stored("RowChild", "iShunxu", "iCount", 8), "integer:-5");
    store.Access_SetRowColumn(Db(), "iRowColor", "2588671", main);
    EXPECT_EQ(Stored("Row", "iRowColor", "iCount", 7), "integer:2588671");
    EXPECT_EQ(Stored("RowChild", "strDian", "iCount", 8), "text:2");
    // Each setter must leave the other table alone: strDian was set on the child and strGong on
    // the main row.
    EXPECT_EQ(Stored("Row", "strDian", "iCount", 7), "text:");
    EXPECT_EQ(Stored("RowChild", "strGong", "iCount", 8), "text:");

    RowData row;
    // Walking the list of settable columns makes this fail for a column added there that
    // SetRowColumnValue does not accept.
    for (const auto& c : kSettableRowColumns)
        ASSERT_TRUE(SetRowColumnValue(row, c.name, c.name == "iShunxu" ? " 42" : "值'" + std::string(c.name)));
    EXPECT_EQ(row.iShunxu, 42);
    EXPECT_EQ(row.strXGongshi, "值'strXGongshi");
    EXPECT_EQ(row.strDinge, "值'strDinge");
    EXPECT_EQ(row.strOldBeishu, "");
}

TEST_F(ColumnSetterTest, UnknownColumnsAreRefusedBeforeAnythingRuns)
{
    const std::string before = ColumnSetterSnapshot(Db());
    // Besides made-up names, the list holds real columns that identify a record, such as iCount
    // and strDrawName, and a name in the wrong case.
    for (const char* column : {"strGong; DROP TABLE Row", "iID", "iCount", "strDrawName", "strgong", "", "red"}) {
        SCOPED_TRACE(column);
        EXPECT_THROW(store.Access_SetRowColumn(Db(), column, "1", main), std::invalid_argument);
        EXPECT_THROW(store.Access_SetRowColumn(Db(), column, "1", Child()), std::invalid_argument);
        EXPECT_THROW(store.Access_SetElementColumn(Db(), column, "1", line.iNum, kColumnSetterDrawing),
                     std::invalid_argument);
        RowData row;
        CCeliangLine element;
        EXPECT_FALSE(SetRowColumnValue(row, column, "1"));
        EXPECT_FALSE(SetElementColumnValue(element, column, "1"));
        EXPECT_EQ(row.iCount, 0);
        EXPECT_EQ(element.iNum, 0);
    }
    // A row column is no element column and the other way round.
    EXPECT_THROW(store.Access_SetElementColumn(Db(), "strGong", "1", line.iNum, kColumnSetterDrawing),
                 std::invalid_argument);
    EXPECT_THROW(store.Access_SetRowColumn(Db(), "iLineCount", "1", main), std::invalid_argument);
    EXPECT_EQ(ColumnSetterSnapshot(Db()), before);
}

// To SQLite an UPDATE that finds no record is a success, so the setters have to report it
// themselves.
TEST_F(ColumnSetterTest, ASetterThatMatchesNoRecordFails)
{
    const std::string before = ColumnSetterSnapshot(Db());
    RowData unstored;
    unstored.iCount = 99;
    unstored.strDrawName = kColumnSetterDrawing;
    RowData otherDrawing;
    // This is the id of the stored main row under another drawing; a record has to match in both.
    otherDrawing.iCount = 7;
    otherDrawing.strDrawName = "一层";
    RowData childOfMainId;  // a related row under the id of the main row: RowChild has no record 7
    childOfMainId.iCount = 7;
    childOfMainId.strDrawName = kColumnSetterDrawing;
    // The parent sends this row to RowChild. A setter that went by the id alone would change
    // main's own record 7 in Row.
    childOfMainId.pParent = &main;

    EXPECT_THROW(store.Access_SetRowColumn(Db(), "strGong", "1", unstored), platform::DbError);
    EXPECT_THROW(store.Access_SetRowColumn(Db(), "strGong", "1", otherDrawing), platform::DbError);
    EXPECT_THROW(store.Access_SetRowColumn(Db(), "iShunxu", "1", childOfMainId), platform::DbError);
    EXPECT_THROW(store.Access_SetElementColumn(Db(), "strX", "1", 6, kColumnSetterDrawing), platform::DbError);
    EXPECT_THROW(store.Access_SetElementColumn(Db(), "strX", "1", line.iNum, "一层"), platform::DbError);
    EXPECT_EQ(ColumnSetterSnapshot(Db()), before);
}

}  // namespace
