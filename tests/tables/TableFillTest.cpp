// The table fill on a store-made project: quantities, saved orders, review
// comparison, the calculation detail and store failures.
#include "support/BuildPaths.h"
#include "tables/fill/TableFill.h"

#include "calc/Formula.h"
#include "calc/ReviewQuantity.h"

#include "ui/DialogJindu.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct FillRowGiven {
    const char* name;
    const char* formula;
    const char* increment = "";
    const char* deduction = "";
    const char* multiple = "1";
    const char* floor = "1F";
    const char* room = "卫生间";
    const char* location = "";
};

class TableFillTest : public ::testing::Test {
protected:
    TableFillTest() : store(BREVANTA_TEST_PROGRAM_DIR)
    {
        const fs::path folder = temp.Path() / "p";
        fs::create_directories(folder);
        project.strFolder = folder.string();
        project.strProjectType = "装修";
        store.Access_Create(project);
        store.Access_WriteProject(project.Db(), project);
    }

    RowData& Add(const FillRowGiven& given)
    {
        auto row = std::make_unique<RowData>();
        row->iCount = static_cast<int>(project.pTable->listRow.size()) + 1;
        row->strMingcheng = given.name;
        row->strGong = given.formula;
        row->strDinge = given.increment;
        row->strQingdan = given.deduction;
        row->strXishu = given.multiple;
        row->strFenbu = given.floor;
        row->strBuwei = given.room;
        row->strGuige = given.location;
        row->strDrawName = "一层";
        project.pTable->listRow.push_back(std::move(row));
        return *project.pTable->listRow.back();
    }

    FillSnapshot Snapshot(int mode, bool withLocation = false)
    {
        FillSnapshot s;
        s.kind = "工程量汇总表";
        s.mode = mode;
        s.withLocation = withLocation;
        s.confirmed = withLocation;
        s.variables = &project.m_mapVariables;
        for (const auto& row : project.pTable->listRow) {
            s.scopeRows.push_back(row.get());
            s.lists.names.push_back(row->strMingcheng);
            s.lists.floors.push_back(row->strFenbu);
            s.lists.rooms.push_back(row->strBuwei);
        }
        return s;
    }

    FillResult Fill(const FillSnapshot& s)
    {
        OwnJinduState progress;
        return FillTable(s, project.Db(), progress);
    }

    // The text of a row's cell under a title of the layout.
    static std::string Cell(const FillSnapshot& s, const FilledRow& row, const std::string& title)
    {
        const auto columns = s.kind == "工程量计算明细表"
            ? DetailLayout(s.mode)
            : SummaryLayout(s.mode, s.withLocation, s.confirmed, s.review, s.show, SetKuandu{});
        for (size_t col = 0; col < columns.size(); ++col) {
            if (columns[col].title != title)
                continue;
            for (const FilledCell& cell : row.cells)
                if (cell.col == static_cast<int>(col))
                    return cell.text;
            return "";
        }
        return "<no column " + title + ">";
    }

    static std::vector<std::string> Names(const FillSnapshot& s, const FillResult& result)
    {
        std::vector<std::string> names;
        for (const FilledRow& row : result.rows)
            names.push_back(Cell(s, row, "项目名称"));
        return names;
    }

    testsupport::TempDir temp{"tables"};
    ManageFile store;
    Project project;
};

}  // namespace

TEST_F(TableFillTest, QuantitiesAddTheRowsIncrementsAndDeductions)
{
    ManageFile().Access_WriteZJ(project.Db(), std::vector<std::string>{"类"},
                                std::vector<ZJ_Val>{{"类", "扣", "1+0.5", "", 1}, {"类", "增", "2", "", 2}});
    struct Case {
        std::vector<FillRowGiven> rows;
        std::string quantity;
    };
    const Case cases[] = {
        {{{"灯具", "2*3=6"}, {"灯具", "4", "1", "0.5"}}, "10.50"},
        // A deduction is bracketed by what it expands to.
        {{{"灯具", "10", "", "{类&扣}"}}, "8.50"},
        {{{"灯具", "10", "{类&增}", "2*2", "2"}}, "16.00"},
        // A formula that does not evaluate adds nothing.
        {{{"灯具", "2*"}, {"灯具", "1", "", "", "3"}}, "3.00"},
        // Each row counts with its own decimals (2 here), as it shows.
        {{{"灯具", "0.0045"}, {"灯具", "0.0045"}, {"灯具", "0.0045"}}, "0.00"},
        {{{"灯具", "0.005"}, {"灯具", "0.005"}, {"灯具", "0.005"}}, "0.03"},
    };
    for (const Case& c : cases) {
        project.pTable->listRow.clear();
        for (const FillRowGiven& given : c.rows)
            Add(given);
        const FillSnapshot s = Snapshot(1);
        const FillResult result = Fill(s);
        ASSERT_EQ(result.rows.size(), 1u);
        EXPECT_EQ(Cell(s, result.rows[0], "工程量"), c.quantity) << c.rows[0].formula;
        EXPECT_EQ(result.rows[0].entry->listRow.size(), c.rows.size());
    }
}

// Rows that share some of their texts each count by all of their own: a
// formula met again with another multiple, increment, deduction, deletion or
// pre-review text; a confirmed quantity shows on its own key and mode only.
TEST_F(TableFillTest, RowsSharingTextsCountEachByTheirOwn)
{
    struct Given {
        FillRowGiven row;
        int deleted;
        const char* old;
        const char* oldMultiple;
    };
    const Given given[] = {
        {{"灯具", "2*3", "", "", "2"}, 0, "5", "2"},
        {{"灯具", "2*3", "", "", "3"}, 0, "5", "1"},
        {{"开关", "2*3", "1"}, 0, "", "1"},
        {{"开关", "2*3"}, 1, "", "1"},
        {{"开关", "2*3"}, 0, "", "1"},
        {{"开关", "2*3", "", "1"}, 0, "", "1"},
    };
    for (const Given& g : given) {
        RowData& row = Add(g.row);
        row.iDelFlag = g.deleted;
        row.strOldJisuanshi = g.old;
        row.strOldBeishu = g.oldMultiple;
    }
    const RowData& lamp = *project.pTable->listRow.front();
    const RowData& lightSwitch = *project.pTable->listRow.back();
    store.Access_Add_Querenliang(project.Db(), QuerenliangKeyOf(5, lamp, PaixuKind::Quantity), "8");
    store.Access_Add_Querenliang(project.Db(), QuerenliangKeyOf(4, lightSwitch, PaixuKind::Quantity), "9");

    FillSnapshot s = Snapshot(5, true);
    s.review = true;
    const FillResult result = Fill(s);
    ASSERT_EQ(result.rows.size(), 2u);
    std::vector<std::vector<std::string>> shown;
    for (const FilledRow& row : result.rows)
        shown.push_back({Cell(s, row, "项目名称"), Cell(s, row, "工程量"), Cell(s, row, "(原)工程量"),
                         Cell(s, row, "确认量")});
    // Without a saved order lights come before switches.
    EXPECT_EQ(shown, (std::vector<std::vector<std::string>>{{"灯具", "30.00", "15.00", "8.00"},
                                                            {"开关", "18.00", "0.00", ""}}));
}

// Two rows in a row that differ in one text each count by their own texts,
// now and before the review, whatever the row before them counted.
TEST_F(TableFillTest, ARowCountsByItsOwnTextsBesideARowThatDiffersInOne)
{
    struct Case {
        const char* what;
        void (*change)(RowData&);
    };
    const Case cases[] = {
        {"decimals", [](RowData& r) { r.strDian = "3"; }},
        {"no decimals", [](RowData& r) { r.strDian = "0"; }},
        {"multiple", [](RowData& r) { r.strXishu = "3"; }},
        {"formula", [](RowData& r) { r.strGong = "2*4.0045"; }},
        {"increment", [](RowData& r) { r.strDinge = "1"; }},
        {"deduction", [](RowData& r) { r.strQingdan = "1"; }},
        {"deleted in review", [](RowData& r) { r.iDelFlag = 1; }},
        {"added in review", [](RowData& r) { r.iDelFlag = 2; }},
        {"formula before review", [](RowData& r) { r.strOldJisuanshi = "6.0045"; }},
        {"multiple before review", [](RowData& r) { r.strOldBeishu = "1"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        project.pTable->listRow.clear();
        for (int i = 0; i < 3; ++i) {
            RowData& row = Add({"灯具", "2*3.0045", "", "", "2"});
            row.strOldJisuanshi = "5.0045";
            row.strOldBeishu = "2";
            // The same texts before and after the changed row.
            if (i == 1)
                c.change(row);
        }
        FillSnapshot s = Snapshot(1);
        s.review = true;
        const FillResult result = Fill(s);
        ASSERT_EQ(result.rows.size(), 1u);
        double quantity = 0;
        double before = 0;
        for (const auto& row : project.pTable->listRow) {
            quantity = calc::AddQuantity(
                quantity, SummaryRowQuantity(*row, &project.m_mapVariables, IncrementVariables(), true).value_or(0));
            before = calc::AddQuantity(before,
                                       calc::PreReviewQuantity(&project.m_mapVariables, IncrementVariables(), *row));
        }
        EXPECT_EQ(result.rows[0].entry->dbQuantity, quantity);
        EXPECT_EQ(result.rows[0].entry->dbOldQuantity, before);
    }
}

// A large scope is grouped in stretches side by side: every entry still
// lists its rows, and adds their quantities, in row order, and the filter
// lists leave out the same rows.
TEST_F(TableFillTest, ALargeScopeGivesEveryEntryItsRowsInRowOrder)
{
    constexpr int kRows = 90000;
    for (int i = 0; i < kRows; ++i) {
        RowData& row = Add({"", ""});
        row.strMingcheng = "项目" + std::to_string(i % 50);
        row.strFenbu = std::to_string(i % 4) + "F";
        row.strGong = std::to_string(i % 7) + ".0015*" + std::to_string(i % 3 + 1);
        row.strXishu = std::to_string(i % 5 + 1);
        // Only the rows of 项目0 carry the mark.
        row.strFlag = i % 50 == 0 ? "1" : "";
    }
    FillSnapshot s = Snapshot(4);
    s.lists.floors = {"0F", "1F", "2F"};
    const FillResult result = Fill(s);

    struct Expected {
        std::vector<RowData*> rows;
        double quantity = 0;
    };
    std::map<std::pair<std::string, std::string>, Expected> expected;
    for (const auto& row : project.pTable->listRow) {
        if (row->strFenbu == "3F")
            continue;
        Expected& entry = expected[{row->strFenbu, row->strMingcheng}];
        entry.rows.push_back(row.get());
        entry.quantity = calc::AddQuantity(
            entry.quantity,
            SummaryRowQuantity(*row, &project.m_mapVariables, IncrementVariables(), false).value_or(0.0));
    }
    ASSERT_EQ(result.maps.Of(4).size(), expected.size());
    for (const auto& [levels, entry] : result.maps.Of(4)) {
        const Expected& want = expected.at({levels.at(0), levels.at(1)});
        EXPECT_EQ(entry->listRow, want.rows) << levels[0] << levels[1];
        EXPECT_EQ(entry->dbQuantity, want.quantity) << levels[0] << levels[1];
        EXPECT_EQ(entry->bAllMarked, levels[1] == "项目0") << levels[0] << levels[1];
    }
    EXPECT_EQ(result.rows.size(), expected.size());
}

TEST_F(TableFillTest, SavedOrderPlacesItsEntriesFirstQuotesAsTyped)
{
    for (const char* name : {"A灯", "B开关", "C 'D'", "E插座"})
        Add({name, "1"});
    std::vector<PaixuRecord> saved;
    for (const char* name : {"E插座", "gone", "C 'D'", "E插座"})
        saved.push_back({"", "", "", "", name, "", "", ""});
    store.Access_WritePaixu(project.Db(), PaixuKind::Quantity, 1, saved);

    FillSnapshot s = Snapshot(1);
    EXPECT_EQ(Names(s, Fill(s)), (std::vector<std::string>{"E插座", "C 'D'", "A灯", "B开关"}));
    // Another mode has its own (empty) order: category order.
    s = Snapshot(4);
    EXPECT_EQ(Names(s, Fill(s)), (std::vector<std::string>{"A灯", "E插座", "B开关", "C 'D'"}));
}

TEST_F(TableFillTest, ReviewComparesTheShownQuantityWithTheOneBeforeTheReview)
{
    struct Case {
        const char* confirmed;
        const char* shown;  // with the decimals of the 工程量 beside it
        const char* change;
        const char* ratio;
    };
    // 改动增减量 compares what the 工程量 column shows with what the row
    // counted before the review, whatever quantity was confirmed.
    const Case cases[] = {
        {"8", "8.00", "2.00", "20.00%"},
        {"", "", "2.00", "20.00%"},
        {"0", "0.00", "2.00", "20.00%"},
        {"-3", "-3.00", "2.00", "20.00%"},
        {"abc", "abc", "2.00", "20.00%"},
        {"10.002", "10.00", "2.00", "20.00%"},
        {"1.005", "1.01", "2.00", "20.00%"},
    };
    RowData& kept = Add({"灯具", "12", "", "", "1", "1F", "卫生间", "客厅"});
    kept.strOldJisuanshi = "10";
    kept.strOldBeishu = "1";
    RowData& deleted = Add({"灯具", "5", "", "", "1", "1F", "卫生间", "客厅"});
    deleted.iDelFlag = 1;
    deleted.strOldJisuanshi = "";  // counts 0 before the review
    for (const Case& c : cases) {
        SCOPED_TRACE(c.confirmed);
        store.Access_Add_Querenliang(project.Db(), QuerenliangKeyOf(5, kept, PaixuKind::Quantity), c.confirmed);
        FillSnapshot s = Snapshot(5, true);
        s.review = true;
        const FillResult result = Fill(s);
        ASSERT_EQ(result.rows.size(), 1u);
        const FilledRow& row = result.rows[0];
        EXPECT_EQ(Cell(s, row, "工程量"), "12.00");  // the deleted row adds nothing
        EXPECT_EQ(Cell(s, row, "(原)工程量"), "10.00");
        EXPECT_EQ(Cell(s, row, "确认量"), c.shown);
        // The entry keeps what was typed for the comparisons.
        ASSERT_NE(row.entry, nullptr);
        EXPECT_EQ(row.entry->strConfirmed, c.confirmed);
        EXPECT_EQ(Cell(s, row, "改动增减量"), c.change);
        EXPECT_EQ(Cell(s, row, "改动增减比例"), c.ratio);
    }

    // Nothing before the review: the change is new.
    kept.strOldJisuanshi = "0";
    FillSnapshot s = Snapshot(5, true);
    s.review = true;
    store.Access_Del_Querenliang(project.Db(), QuerenliangKeyOf(5, kept, PaixuKind::Quantity));
    EXPECT_EQ(Cell(s, Fill(s).rows.at(0), "改动增减比例"), "新增");
}

TEST_F(TableFillTest, FilterListsAndModesChooseTheRows)
{
    Add({"灯具", "1", "", "", "1", "1F", "卫生间"});
    Add({"灯具", "2", "", "", "1", "2F", "卫生间"});
    Add({"开关", "4", "", "", "1", "2F", "厨房"});
    struct Case {
        int mode;
        std::vector<std::string> floors;
        std::vector<std::string> quantities;
    };
    const Case cases[] = {
        {1, {"1F", "2F"}, {"3.00", "4.00"}},
        {4, {"2F"}, {"2.00", "4.00"}},  // 1F's row is filtered out
        {5, {"1F", "2F"}, {"1.00", "4.00", "2.00"}},  // 2F: 厨房 before 卫生间
        {3, {"1F", "2F"}, {}},  // not grouped
    };
    for (const Case& c : cases) {
        FillSnapshot s = Snapshot(c.mode);
        s.lists.floors = c.floors;
        std::vector<std::string> quantities;
        for (const FilledRow& row : Fill(s).rows)
            quantities.push_back(Cell(s, row, "工程量"));
        EXPECT_EQ(quantities, c.quantities) << "mode " << c.mode;
    }
    FillSnapshot bill = Snapshot(4);
    bill.kind = "工程量清单汇总表";
    // Rows without a bill code, floor by floor: each floor's under a heading
    // of its own, summed per floor and name as above.
    const FillResult result = Fill(bill);
    ASSERT_EQ(result.rows.size(), 5u);
    EXPECT_EQ(result.rows[0].entry, nullptr);
    EXPECT_NE(result.rows[1].entry, nullptr);
    EXPECT_EQ(result.rows[2].entry, nullptr);
    EXPECT_EQ(result.maps.Of(4).size(), 3u);
}

TEST_F(TableFillTest, TheDetailListsRowsUnderTheirGroups)
{
    Add({"灯具", "2*3", "1", "a+b", "2", "2F", "卫生间"});
    Add({"开关", "1", "", "", "1", "1F", "厨房"});
    Add({"插座", "1", "", "", "1", "2F", "卫生间"});
    FillSnapshot s = Snapshot(4);
    s.kind = "工程量计算明细表";
    const FillResult result = Fill(s);
    std::vector<std::string> firstCells;
    for (const FilledRow& row : result.rows)
        firstCells.push_back(row.cells.empty() ? "" : row.cells[0].text);
    // 家装: sorted by floor, room and name, one header per floor and room.
    EXPECT_EQ(firstCells, (std::vector<std::string>{"楼层->房号：1F->厨房", "开关", "楼层->房号：2F->卫生间", "插座", "灯具"}));
    EXPECT_EQ(result.rows[0].mergeTo, 10);
    const FilledRow& lamp = result.rows[4];
    EXPECT_EQ(lamp.row->strMingcheng, "灯具");
    EXPECT_EQ(Cell(s, lamp, "扣减"), "a+b");
    EXPECT_EQ(Cell(s, lamp, "小计"), "");  // a+b has no value
    s.mode = 3;
    const FillResult plain = Fill(s);
    ASSERT_EQ(plain.rows.size(), 3u);
    EXPECT_EQ(plain.rows[1].back, 0xFFFF96u);
}

TEST_F(TableFillTest, AStoreFailureEndsTheFill)
{
    Add({"灯具", "1"});
    project.Db().Execute("DROP TABLE Paixu_Ming");
    const FillSnapshot s = Snapshot(1);
    OwnJinduState progress;
    EXPECT_THROW(FillTable(s, project.Db(), progress), std::exception);
}
