// The table view's state without windows: which rows take part, how entries
// group, and the keys under which they meet saved places and confirmed
// quantities.
#include "tables/fill/SummaryEntries.h"

#include "Ordaline/Records.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct RowTexts {
    const char* drawing;
    const char* floor;
    const char* room;
    const char* name;
    const char* location = "";
    const char* system = "";
};

std::unique_ptr<RowData> MakeRow(int id, const RowTexts& t)
{
    auto row = std::make_unique<RowData>();
    row->iCount = id;
    row->strDrawName = t.drawing;
    row->strFenbu = t.floor;
    row->strBuwei = t.room;
    row->strMingcheng = t.name;
    row->strGuige = t.location;
    row->strXitong = t.system;
    return row;
}

std::vector<int> Ids(const std::vector<RowData*>& rows)
{
    std::vector<int> ids;
    for (const RowData* row : rows)
        ids.push_back(row->iCount);
    return ids;
}

}  // namespace

TEST(TableScopeRowsTest, RowsTakePartByTheirTickedValues)
{
    TableClass table;
    table.listRow.push_back(MakeRow(1, {"一层", "1F", "卫生间", "灯具"}));
    table.listRow.push_back(MakeRow(2, {"一层", "2F", "卫生间", "灯具"}));  // floor not ticked
    table.listRow.push_back(MakeRow(3, {"一层", "3F", "卫生间", "灯具"}));  // floor not in its set
    table.listRow.push_back(MakeRow(4, {"新图", "1F", "卫生间", "灯具"}));  // drawing not met yet
    table.listRow.push_back(MakeRow(5, {"旧图", "1F", "卫生间", "灯具"}));  // drawing not ticked
    table.listRow.push_back(MakeRow(9, {"一层", "1F", "卫生间", "灯具", "", "弱电"}));  // system not ticked
    // A main row left out keeps a related row that passes, and a related row
    // is tested on its own values.
    table.listRow[1]->AddChild(MakeRow(6, {"一层", "1F", "卫生间", "开关"}));
    table.listRow[0]->AddChild(MakeRow(7, {"一层", "1F", "厨房", "开关"}));  // room not ticked
    table.listRow[0]->AddChild(MakeRow(8, {"一层", "1F", "卫生间", "开关"}));

    KeySets keys;
    keys.drawings.Add("一层");
    keys.drawings.Add("旧图", 0);
    keys.floors.Add("1F");
    keys.floors.Add("2F", 0);
    keys.rooms.Add("卫生间");
    keys.rooms.Add("厨房", 0);
    keys.names.Add("灯具");
    keys.names.Add("开关");
    keys.systems.Add("");
    keys.systems.Add("弱电", 0);
    EXPECT_EQ(Ids(ScopeRowsOf(table, keys)), (std::vector<int>{1, 8, 6, 4}));

    keys.names.SetTick("灯具", 0);
    EXPECT_EQ(Ids(ScopeRowsOf(table, keys)), (std::vector<int>{8, 6}));
}

// A large table is tested in stretches side by side: the rows still come
// in table order, a main row's related rows after it.
TEST(TableScopeRowsTest, ALargeTableKeepsItsRowOrder)
{
    constexpr int kGroups = 12000;  // five main rows each
    TableClass table;
    std::vector<int> expected;
    for (int group = 0; group < kGroups; ++group) {
        const int id = group * 10;
        table.listRow.push_back(MakeRow(id + 1, {"一层", "1F", "卫生间", "灯具"}));
        table.listRow.back()->AddChild(MakeRow(id + 7, {"一层", "1F", "厨房", "开关"}));  // room not ticked
        table.listRow.back()->AddChild(MakeRow(id + 8, {"一层", "1F", "卫生间", "开关"}));
        table.listRow.push_back(MakeRow(id + 2, {"一层", "2F", "卫生间", "灯具"}));  // floor not ticked
        table.listRow.back()->AddChild(MakeRow(id + 6, {"一层", "1F", "卫生间", "开关"}));
        for (int other : {3, 4, 5})
            table.listRow.push_back(MakeRow(id + other, {"一层", "1F", "卫生间", "灯具"}));
        expected.insert(expected.end(), {id + 1, id + 8, id + 6, id + 3, id + 4, id + 5});
    }
    KeySets keys;
    keys.drawings.Add("一层");
    keys.floors.Add("1F");
    keys.floors.Add("2F", 0);
    keys.rooms.Add("卫生间");
    keys.rooms.Add("厨房", 0);
    keys.names.Add("灯具");
    keys.names.Add("开关");
    keys.systems.Add("");
    EXPECT_EQ(Ids(ScopeRowsOf(table, keys)), expected);
}

TEST(TableKeySetTest, ValuesKeepTheirFirstPlaceAndRenamesKeepTheirTick)
{
    KeySet set;
    for (const char* value : {"灯具", "开关", "插座", "开关"})
        set.Add(value);
    set.SetTick("开关", 0);
    set.Add("开关", 1);  // known: keeps its tick
    EXPECT_EQ(set.Values(), (std::vector<std::string>{"灯具", "开关", "插座"}));
    EXPECT_EQ(set.Tick("开关"), 0);
    EXPECT_EQ(set.Tick("风机"), -1);

    // A renamed value keeps its place and its tick ...
    set.Rename("开关", "开关 '双联'");
    EXPECT_EQ(set.Values(), (std::vector<std::string>{"灯具", "开关 '双联'", "插座"}));
    EXPECT_EQ(set.Tick("开关 '双联'"), 0);
    EXPECT_EQ(set.Tick("开关"), -1);
    // ... and one renamed onto a value the set has merges into it.
    set.Rename("插座", "灯具");
    EXPECT_EQ(set.Values(), (std::vector<std::string>{"灯具", "开关 '双联'"}));
    EXPECT_EQ(set.Tick("灯具"), 1);
}

TEST(TableSummaryKeyTest, KeysJoinTheModesTextsWithTheSeparator)
{
    const PaixuRecord texts{"一层", "卫生间 'A'", "照明", "2*3", "灯具", "客厅", "", ""};
    struct Case {
        int mode;
        bool withLocation;
        std::string key;
    };
    const Case cases[] = {
        {1, false, "灯具"},
        {1, true, "灯具￥客厅"},
        {2, false, "卫生间 'A'￥灯具"},
        {4, true, "一层￥灯具￥客厅"},
        {5, false, "一层￥卫生间 'A'￥灯具"},
        {5, true, "一层￥卫生间 'A'￥灯具￥客厅"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SummaryKey(c.mode, texts, c.withLocation), c.key) << c.mode << " " << c.withLocation;

    // An entry and its saved record meet under one key, quotes and all.
    RowData row;
    row.strFenbu = "一层";
    row.strBuwei = "卫生间 'A'";
    row.strMingcheng = "灯具";
    row.strGuige = "客厅";
    EXPECT_EQ(SummaryKey(5, PaixuRecordOf(row), true), "一层￥卫生间 'A'￥灯具￥客厅");
    EXPECT_THROW(SummaryKey(7, texts, false), std::invalid_argument);
}

TEST(TableSummaryMapsTest, EntriesGroupByTheModesLevels)
{
    std::vector<std::unique_ptr<RowData>> rows;
    rows.push_back(MakeRow(1, {"图", "2F", "卫生间", "灯具", "北"}));
    rows.push_back(MakeRow(2, {"图", "1F", "卫生间", "灯具", "南"}));
    rows.push_back(MakeRow(3, {"图", "1F", "厨房", "灯具", "北"}));
    rows.push_back(MakeRow(4, {"图", "1F", "卫生间", "开关", "北"}));

    struct Case {
        int mode;
        bool withLocation;
        std::vector<std::vector<int>> entries;  // row ids per entry, in map order
    };
    const Case cases[] = {
        // Texts sort by their UTF-8 bytes: "开关" before "灯具", "卫生间"
        // before "厨房", "北" before "南".
        {1, false, {{4}, {1, 2, 3}}},
        {1, true, {{4}, {1, 3}, {2}}},
        {2, false, {{4}, {1, 2}, {3}}},
        {4, false, {{4}, {2, 3}, {1}}},
        {5, false, {{4}, {2}, {3}, {1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " location " << c.withLocation);
        SummaryMaps maps;
        for (const auto& row : rows) {
            HUIZONG_VAL& entry = maps.EntryFor(c.mode, *row, c.withLocation);
            entry.listRow.push_back(row.get());
        }
        std::vector<std::vector<int>> got;
        for (const auto& [levels, entry] : maps.Of(c.mode))
            got.push_back(Ids(entry->listRow));
        EXPECT_EQ(got, c.entries);
        maps.Clear();
        EXPECT_TRUE(maps.Empty());
    }
}

TEST(TableQuerenliangKeyTest, TheKeyOfARowReachesTheModesRecord)
{
    RowData row;
    row.strFenbu = "一层";
    row.strBuwei = "卫生间";
    row.strXitong = "照明";
    row.strMingcheng = "灯具";
    row.strGuige = "客厅";
    row.strDinge = "030412001";
    row.strQingdan = "0304";
    row.strNeirong = "吸顶灯";
    row.strDanwei = "套";
    row.strQingdanCode = "030412001001";

    // The quantity summary keys by the unit too (lines of a name's units are
    // lines of their own); what was stored without it is read after, by the
    // one line it belongs to.
    const QuerenliangKey quantity = QuerenliangKeyOf(5, row, PaixuKind::Quantity);
    EXPECT_EQ(quantity, (QuerenliangKey{5, "一层", "卫生间", "", "灯具", "客厅", "030412001\x1f套"}));
    HUIZONG_VAL line;
    line.listRow = {&row};
    EXPECT_EQ(QuerenliangKeysOf(5, line, PaixuKind::Quantity), (std::vector<QuerenliangKey>{quantity}));
    line.bUnitlessConfirmed = true;
    EXPECT_EQ(QuerenliangKeysOf(5, line, PaixuKind::Quantity),
              (std::vector<QuerenliangKey>{quantity, {5, "一层", "卫生间", "", "灯具", "客厅", "030412001"}}));
    const QuerenliangKey bill = QuerenliangKeyOf(2, row, PaixuKind::Bill);
    // The bill summary keys by bill code, unit and feature; the location and
    // the increment and deduction are no part of it, nor the item name, as
    // a bill row spans item names. A row without bill code keeps its name,
    // as it keeps it in its saved place.
    EXPECT_EQ(bill, (QuerenliangKey{2, "", "卫生间", "", "", "", "030412001001 套 吸顶灯"}));
    EXPECT_EQ(PaixuRecordOf(row, PaixuKind::Bill).strMing, "");
    row.strQingdanCode.clear();
    EXPECT_EQ(QuerenliangKeyOf(2, row, PaixuKind::Bill), (QuerenliangKey{2, "", "卫生间", "", "灯具", "", " 套 吸顶灯"}));
    EXPECT_EQ(PaixuRecordOf(row, PaixuKind::Bill).strMing, "灯具");
}
