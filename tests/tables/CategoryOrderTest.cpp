// The default order of the quantity summary, the size splitter, the GBK
// text order that the category order and the table's sorts share, and the
// natural order of floors and rooms.
#include "tables/fill/CategoryOrder.h"

#include "Ordaline/Records.h"
#include "platform/Sqlite.h"
#include "platform/TextOrder.h"
#include "tables/fill/SummaryEntries.h"
#include "tables/fill/ScratchOrder.h"
#include "tables/fill/SpecNumber.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Summary entries of one row each, as the fill makes them.
class CategoryEntries {
public:
    HUIZONG_VAL* Add(const std::string& name, const std::string& size = "", const std::string& floor = "",
                     const std::string& room = "")
    {
        auto row = std::make_unique<RowData>();
        row->strMingcheng = name;
        row->strGuige = size;
        row->strFenbu = floor;
        row->strBuwei = room;
        auto entry = std::make_unique<HUIZONG_VAL>();
        entry->listRow.push_back(row.get());
        m_rows.push_back(std::move(row));
        m_entries.push_back(std::move(entry));
        m_order.push_back(m_entries.back().get());
        return m_order.back();
    }
    const std::vector<HUIZONG_VAL*>& All() const { return m_order; }

    // "name size" of each entry, in the given order.
    static std::vector<std::string> Texts(const std::vector<HUIZONG_VAL*>& entries)
    {
        std::vector<std::string> texts;
        for (const HUIZONG_VAL* entry : entries) {
            const RowData& row = *entry->listRow.front();
            texts.push_back(row.strGuige.empty() ? row.strMingcheng : row.strMingcheng + " " + row.strGuige);
        }
        return texts;
    }

private:
    std::vector<std::unique_ptr<RowData>> m_rows;
    std::vector<std::unique_ptr<HUIZONG_VAL>> m_entries;
    std::vector<HUIZONG_VAL*> m_order;
};

}  // namespace

TEST(CategoryOrderTest, NamesFallIntoTheirCategoryWithTheDeviceWordFirst)
{
    struct Case {
        const char* name;
        const char* size;
        int bucket;
        const char* key;
    };
    const Case cases[] = {
        {"配电箱", "", 1, "配电箱"},
        {"灯具开关", "", 2, "开关灯具"},          // the light test comes first
        {"双控开关插座", "", 3, "插座双控开关"},  // 插座 is tried before 开关
        {"CT200桥架", "", 4, "CT200桥架"},
        {"ct200", "", 8, "ct200"},  // CT in capitals only
        {"镀锌钢管", "DN25", 5, "镀锌钢管"},
        {"钢套管", "", 8, "套管钢"},  // a sleeve is no conduit
        {"穿管", "PC20", 5, "穿管"},
        {"管内穿线", "", 6, "管内穿线"},  // 线 in the name: no conduit
        {"接线盒", "", 8, "接线盒"},      // 线 of 接线 is no wire
        {"配线", "BV-2.5", 6, "配线"},
        {"电力电缆", "YJV-4x25", 7, "电力电缆"},
        {"风机", "", 8, "风机"},
        {"吸顶灯吸顶灯", "", 2, "吸顶灯"},  // every occurrence moves, once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InstallationBucketOf(c.name, c.size), c.bucket);
        EXPECT_EQ(InstallationNameKey(c.name), c.key);
    }
}

TEST(CategoryOrderTest, SizesSplitIntoTextAndNumber)
{
    struct Case {
        const char* size;
        const char* text;
        const char* number;
    };
    const Case cases[] = {
        {"DN25", "DN", "25"},   {"BV-2.5", "BV-", "2.5"}, {"YJV-4x25", "YJV-", "4"}, {"3x2.5", "x", "32.5"},
        {"25mm", "mm", "25"},   {"1.2.3", ".", "1.23"},    {".5", "", "5"},          {"  DN32 \t", "DN", "32"},
        {"", "", ""},           {"无规格", "无规格", ""},  {"电线管20", "电线管", "20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::string text;
        std::string number;
        SplitSpecNumber(c.size, text, number);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(number, c.number);
    }
}

TEST(CategoryOrderTest, TextsOrderByTheirGbkBytesInMemoryAndOnAConnection)
{
    // ASCII order, digits as texts, common characters in pinyin order, a
    // character GBK lacks after all of them.
    const std::vector<std::string> sorted = {"10", "2-10", "2-9", "9", "A", "a", "层", "厨房", "客厅", "卫生间", "😀"};
    for (size_t i = 0; i + 1 < sorted.size(); ++i) {
        EXPECT_LT(platform::CompareGbkOrder(sorted[i], sorted[i + 1]), 0) << sorted[i] << " " << sorted[i + 1];
        EXPECT_GT(platform::CompareGbkOrder(sorted[i + 1], sorted[i]), 0);
    }
    EXPECT_EQ(platform::CompareGbkOrder("客厅", "客厅"), 0);

    auto db = platform::Database::Open(":memory:", platform::OpenMode::ReadWriteCreate);
    db.Execute("CREATE TABLE Linshi_Paixu (iCount INTEGER DEFAULT 0, strFenbu TEXT DEFAULT '', "
               "strBuwei TEXT DEFAULT '', strGuige TEXT DEFAULT '', fFudian REAL DEFAULT 0)");
    std::vector<ScratchItem> items;
    for (size_t i = sorted.size(); i-- > 0;)
        items.push_back({static_cast<int>(i), {sorted[i], std::string("it's")}});
    const std::vector<std::string> columns = {"strBuwei", "strGuige"};
    const std::vector<std::string> byRoom = {"strBuwei"};
    std::vector<int> expected(sorted.size());
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = static_cast<int>(i);
    EXPECT_EQ(OrderThroughScratchTable(db, columns, items, byRoom), expected);

    // Equal keys keep their given order; no key keeps the order as given;
    // text then number orders sizes of one kind by size.
    std::vector<ScratchItem> sizes = {
        {7, {std::string("DN"), 100.0}}, {3, {std::string("DN"), 25.0}}, {5, {std::string("DN"), 25.0}},
        {1, {std::string("BV"), 2.5}}};
    const std::vector<std::string> sizeColumns = {"strGuige", "fFudian"};
    EXPECT_EQ(OrderThroughScratchTable(db, sizeColumns, sizes, sizeColumns), (std::vector<int>{1, 3, 5, 7}));
    EXPECT_EQ(OrderThroughScratchTable(db, sizeColumns, sizes, {}), (std::vector<int>{7, 3, 5, 1}));
    const std::vector<std::string> unknown = {"strGuige; DROP TABLE Linshi_Paixu"};
    EXPECT_THROW(OrderThroughScratchTable(db, unknown, {}, {}), std::invalid_argument);
}

// Floors and rooms named by numbers, in digits or in Chinese numerals, order
// by those numbers; names that tie on their parts by their texts.
TEST(CategoryOrderTest, NamesThatNumberOrderByTheirNumbers)
{
    const std::vector<std::string> sorted = {"", "1F", "一层", "02F", "2F", "二层", "３层", "10F", "10层", "十层",
                                             "十一层", "二十层", "一百零五层", "B1", "B2", "B10", "屋面"};
    for (size_t i = 0; i < sorted.size(); ++i)
        for (size_t j = 0; j < sorted.size(); ++j) {
            const int order = platform::CompareNaturalOrder(sorted[i], sorted[j]);
            EXPECT_EQ(order < 0, i < j) << sorted[i] << " " << sorted[j];
            EXPECT_EQ(order == 0, i == j) << sorted[i] << " " << sorted[j];
        }
}

TEST(CategoryOrderTest, TheSummaryListsCategoriesInTheirOrderWithSizesInOrder)
{
    CategoryEntries entries;
    entries.Add("风机");
    entries.Add("电力电缆", "YJV-4x25");
    entries.Add("配线", "BV-2.5");
    entries.Add("镀锌钢管", "DN100");
    entries.Add("镀锌钢管", "DN25");
    entries.Add("镀锌钢管", "DN32");
    entries.Add("镀锌钢管", "无");
    entries.Add("线槽");
    entries.Add("单控开关");
    entries.Add("双控开关插座");
    entries.Add("筒灯");
    entries.Add("配电箱");
    const std::vector<std::string> expected = {
        "配电箱", "筒灯", "双控开关插座", "单控开关", "线槽", "镀锌钢管 DN25", "镀锌钢管 DN32", "镀锌钢管 DN100",
        "镀锌钢管 无", "配线 BV-2.5", "电力电缆 YJV-4x25", "风机"};
    EXPECT_EQ(CategoryEntries::Texts(OrderInstallationRows(1, entries.All())), expected);
    // A mode without a builder keeps the order it was given.
    EXPECT_EQ(OrderInstallationRows(7, entries.All()), entries.All());
}

TEST(CategoryOrderTest, GroupedModesOrderEachGroupValueOnItsOwn)
{
    CategoryEntries entries;
    // Floor 1 with room 2层 and floor 12 with room 层 are two places.
    entries.Add("风机", "", "1", "2层");
    entries.Add("配电箱", "", "12", "层");
    entries.Add("灯", "", "1", "2层");
    entries.Add("开关", "", "12", "层");
    entries.Add("插座", "", "1", "客厅");
    struct Case {
        int mode;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        // Floor 1's rooms by their numbers: 2层 before 客厅.
        {5, {"灯", "风机", "插座", "配电箱", "开关"}},
        {4, {"灯", "插座", "风机", "配电箱", "开关"}},
        {2, {"灯", "风机", "配电箱", "开关", "插座"}},
        {1, {"配电箱", "灯", "插座", "开关", "风机"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(CategoryEntries::Texts(OrderInstallationRows(c.mode, entries.All())), c.names);
    }
}

// The groups come as every list gives them, whatever order the rows come in:
// floors and rooms by their numbers, the rows without one last.
TEST(CategoryOrderTest, GroupsComeByTheirNumbersWithTheRowsWithoutOneLast)
{
    CategoryEntries entries;
    entries.Add("a", "", "10层", "房间10");
    entries.Add("b", "", "", "房间2");
    entries.Add("c", "", "3层", "");
    entries.Add("d", "", "2层", "房间10");
    entries.Add("e", "", "10层", "房间2");
    entries.Add("f", "", "1层", "房间2");
    const struct {
        int mode;
        std::vector<std::string> names;
    } cases[] = {
        {4, {"f", "d", "c", "a", "e", "b"}},
        {2, {"b", "e", "f", "a", "d", "c"}},
        {5, {"f", "d", "c", "e", "a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(CategoryEntries::Texts(OrderInstallationRows(c.mode, entries.All())), c.names);
    }
    for (const auto& [a, b, order] : {std::tuple{"2层", "10层", -1}, std::tuple{"", "10层", 1},
                                      std::tuple{"房间10", "", -1}, std::tuple{"", "", 0}}) {
        const int compared = CompareGroupValues(a, b);
        EXPECT_EQ((compared > 0) - (compared < 0), order) << a << " " << b;
    }
}
