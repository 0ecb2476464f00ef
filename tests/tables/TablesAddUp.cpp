// Every number the four quantity tables, their exports and a reconciliation
// against an unchanged copy show for one project adds up: each table in each
// summary mode, with and without the item location, read back from every
// workbook it writes, against quantities chosen by hand for the rows.
#include "tables/WorkbookExportFixture.h"

#include "PrintToPdf.h"

#include "platform/WxText.h"
#include "support/WorkbookDump.h"
#include "tables/DialogGrid.h"
#include "tables/DialogHuizong.h"
#include "tables/TablePanes.h"
#include "tables/fill/SummaryEntries.h"
#include "tables/fill/TableKinds.h"
#include "tables/PricingExport.h"
#include "ui/CommandIds.h"

#include <wx/checkbox.h>
#include <wx/event.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace reconciletest;

namespace {

// One stored row and the quantity it counts in review mode, in thousandths,
// worked out by hand from its formula, increment, deduction and review state.
struct Given {
    const char* name;
    const char* unit;
    const char* formula;
    const char* floor;
    const char* room;
    const char* location;
    const char* bill;
    const char* norm;
    long milli;
    const char* increment = "";
    const char* deduction = "";
    const char* decimals = "";
    int deletedInReview = 0;
    bool related = false;  // a related row of the main row before it
};

// 地砖楼地面 in three locations (67.3 in all, 800*800 alone 53.8); two norm
// codes under 011102003001, two item names under 011105003001; a row
// deleted in review, a row without value, 3-decimal rows whose sums round
// only once (3 × 1.005 = 3.015 → 3.02, 3 × 0.004 = 0.012 → 0.01).
const std::vector<Given> kRows = {
    {"地砖楼地面", "m2", "30", "1F", "客厅", "800*800", "011102003001", "1-1", 30000},
    {"地砖楼地面", "m2", "20+4", "2F", "卧室", "800*800", "011102003001", "1-1", 23800, "1", "1.2"},  // 24 + 1 − 1.2
    {"地砖楼地面", "m2", "8", "1F", "卫生间", "600*600", "011102003001", "1-2", 8000},
    {"地砖楼地面", "m2", "5.5", "2F", "厨房", "300*300", "011102003001", "1-2", 5500},
    {"踢脚线", "m", "12", "1F", "客厅", "", "011105003001", "1-5", 12000},
    {"踢脚线瓷砖", "m", "8.5", "2F", "卧室", "", "011105003001", "1-5", 8500},
    {"灯具", "套", "2", "1F", "客厅", "", "030412001001", "2-1", 2000},
    {"开关", "个", "1", "1F", "客厅", "", "030404034001", "2-9", 1000, "", "", "", 0, true},
    {"灯具", "套", "3", "2F", "卧室", "", "030412001001", "2-2", 3000},
    {"灯具", "套", "4", "2F", "卧室", "", "030412001001", "2-1", 0, "", "", "", 1},  // deleted in review
    {"乳胶漆墙面", "m2", "2*长", "1F", "客厅", "", "", "", 0},                     // 长 has no value
    {"乳胶漆墙面", "m2", "15", "2F", "卧室", "", "", "", 15000},
    {"防水涂料", "m2", "1.005", "1F", "卫生间", "", "010904002001", "1-9", 1005, "", "", "3"},
    {"防水涂料", "m2", "1.005", "2F", "卫生间", "", "010904002001", "1-9", 1005, "", "", "3"},
    {"防水涂料", "m2", "1.005", "3F", "阳台", "", "010904002001", "1-9", 1005, "", "", "3"},
    {"密封胶", "m", "0.004", "1F", "客厅", "", "", "", 4, "", "", "3"},
    {"密封胶", "m", "0.004", "2F", "卧室", "", "", "", 4, "", "", "3"},
    {"密封胶", "m", "0.004", "3F", "阳台", "", "", "", 4, "", "", "3"},
};

// The totals per unit: m2 30 + 23.8 + 8 + 5.5 + 15 + 3.015; m 12 + 8.5 + 0.012.
const std::map<std::string, long> kTotals = {{"m2", 85315}, {"m", 20512}, {"套", 5000}, {"个", 1000}};

using Key = std::vector<std::string>;
using Cells = std::vector<std::vector<std::string>>;

// A table as read: its name (a sheet's) and its rows, the titles first.
struct Table {
    std::string name;
    Cells rows;

    // The column under a title (a leading "'" of a sheet's title left out), -1 when none.
    long Col(const std::string& title) const
    {
        if (rows.empty())
            return -1;
        for (std::size_t c = 0; c < rows[0].size(); ++c) {
            std::string text = rows[0][c];
            if (!text.empty() && text[0] == '\'')
                text.erase(0, 1);
            if (text == title)
                return static_cast<long>(c);
        }
        return -1;
    }
    std::string At(std::size_t row, long col) const
    {
        return col >= 0 && row < rows.size() && static_cast<std::size_t>(col) < rows[row].size() ? rows[row][col]
                                                                                                  : std::string();
    }
};

Table FromGrid(const CVuRaVO& grid)
{
    Table table{"grid", {}};
    for (long r = 0; r < grid.RowGetCount(); ++r) {
        auto& row = table.rows.emplace_back();
        for (long c = 0; c < grid.ColumnGetCount(); ++c)
            row.push_back(platform::ToUtf8(grid.CellGetValue(r, c)));
    }
    return table;
}

std::vector<Table> ReadBack(const fs::path& workbook)
{
    std::vector<Table> tables;
    for (const testsupport::DumpedSheet& sheet : testsupport::DumpWorkbook(workbook)) {
        Table& table = tables.emplace_back(Table{sheet.name, {}});
        for (const auto& [at, cell] : sheet.cells) {
            std::size_t col = 0, i = 0;
            for (; i < at.size() && at[i] >= 'A' && at[i] <= 'Z'; ++i)
                col = col * 26 + static_cast<std::size_t>(at[i] - 'A' + 1);
            const std::size_t row = std::stoul(at.substr(i));
            table.rows.resize(std::max(table.rows.size(), row));
            table.rows[row - 1].resize(std::max(table.rows[row - 1].size(), col));
            table.rows[row - 1][col - 1] = cell.value;
        }
    }
    return tables;
}

using testsupport::IsNumberText;
// A number in thousandths.
long Milli(const std::string& text)
{
    return IsNumberText(text) ? std::lround(std::strtod(text.c_str(), nullptr) * 1000) : 0;
}
int DecimalsOf(const std::string& text)
{
    const auto dot = text.find('.');
    return dot == std::string::npos ? 0 : static_cast<int>(text.size() - dot - 1);
}
// Thousandths rounded half away from zero to `decimals` places.
long Rounded(long milli, int decimals)
{
    if (decimals >= 3)
        return milli;
    long factor = 1;
    for (int i = decimals; i < 3; ++i)
        factor *= 10;
    const long away = (std::labs(milli) + factor / 2) / factor * factor;
    return milli < 0 ? -away : away;
}
// A shown quantity against the exact one: the exact one rounded to the
// places shown, at least 2 (a workbook drops trailing zeros).
::testing::AssertionResult ShowsQuantity(const std::string& text, long exact)
{
    if (!IsNumberText(text))
        return ::testing::AssertionFailure() << "\"" << text << "\" is no number; expected " << exact / 1000.0;
    const long want = Rounded(exact, std::max(2, DecimalsOf(text)));
    if (Milli(text) == want)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "shows " << text << ", the rows give " << exact / 1000.0 << " (" << want / 1000.0
                                         << " rounded)";
}

std::string Joined(const Key& key)
{
    std::string text;
    for (const std::string& part : key)
        text += (text.empty() ? "" : "|") + part;
    return text;
}

// Expected quantities by key, with the number of rows behind each.
struct Expected {
    std::map<Key, long> milli;
    std::map<Key, int> rows;
    void Add(const Key& key, long value)
    {
        milli[key] += value;
        ++rows[key];
    }
};

// The group texts of a summary mode for a row.
Key GroupsOf(int mode, const Given& row)
{
    Key key;
    if (ModeHasFloor(mode))
        key.push_back(row.floor);
    if (ModeHasRoom(mode))
        key.push_back(row.room);
    return key;
}

Expected SummaryLinesOf(int mode, bool withLocation)
{
    Expected expected;
    for (const Given& row : kRows) {
        Key key = GroupsOf(mode, row);
        key.insert(key.end(), {row.name, withLocation ? row.location : "", row.unit});
        expected.Add(key, row.milli);
    }
    return expected;
}

// The bill summary: bill rows by groups, code and unit; their norm lines by
// the same and the norm code; rows without a bill code by groups, name and unit.
struct BillExpected {
    Expected bills, norms, unbilled;
};
BillExpected BillLinesOf(int mode)
{
    BillExpected expected;
    for (const Given& row : kRows) {
        Key key = GroupsOf(mode, row);
        if (std::string(row.bill).empty()) {
            key.insert(key.end(), {row.name, row.unit});
            expected.unbilled.Add(key, row.milli);
            continue;
        }
        key.insert(key.end(), {row.bill, row.unit});
        expected.bills.Add(key, row.milli);
        key.push_back(row.norm);
        expected.norms.Add(key, row.milli);
    }
    return expected;
}

// Texts of the group columns, carried down from the row that shows them.
class GroupTexts {
public:
    GroupTexts(const Table& table, int mode)
    {
        if (ModeHasFloor(mode))
            m_cols.push_back(table.Col("楼层"));
        if (ModeHasRoom(mode))
            m_cols.push_back(table.Col("房号"));
        m_last.resize(m_cols.size());
    }
    Key Of(const Table& table, std::size_t row)
    {
        for (std::size_t i = 0; i < m_cols.size(); ++i)
            if (const std::string text = table.At(row, m_cols[i]); !text.empty())
                m_last[i] = text;
        return m_last;
    }

private:
    std::vector<long> m_cols;
    Key m_last;
};

// Checks the quantity summary's lines of a table (the grid, a workbook, a
// sheet of one) against the rows; counts the keys met in `seen`.
void CheckSummaryLines(const Table& table, int mode, bool withLocation, const Expected& expected,
                       std::map<Key, int>& seen)
{
    SCOPED_TRACE("table " + table.name);
    const long name = table.Col("项目名称"), location = table.Col("项目位置"), unit = table.Col("单位"),
               quantity = table.Col("工程量");
    ASSERT_GE(name, 0);
    ASSERT_GE(quantity, 0);
    ASSERT_GE(unit, 0);
    ASSERT_EQ(location >= 0, withLocation);
    GroupTexts groups(table, mode);
    for (std::size_t r = 1; r < table.rows.size(); ++r) {
        Key key = groups.Of(table, r);
        if (table.At(r, name).empty())
            continue;
        key.insert(key.end(), {table.At(r, name), table.At(r, location), table.At(r, unit)});
        const auto found = expected.milli.find(key);
        if (found == expected.milli.end()) {
            ADD_FAILURE() << "line " << r << " " << Joined(key) << " belongs to no rows";
            continue;
        }
        ++seen[key];
        EXPECT_TRUE(ShowsQuantity(table.At(r, quantity), found->second)) << "line " << r << " " << Joined(key);
    }
}
void ExpectEachSeenOnce(const std::map<Key, long>& expected, const std::map<Key, int>& seen)
{
    for (const auto& [key, milli] : expected) {
        const auto found = seen.find(key);
        EXPECT_EQ(found == seen.end() ? 0 : found->second, 1) << Joined(key) << " " << milli / 1000.0;
    }
}

// Checks the bill summary's lines of a table: each bill row once with its
// quantity, its norm lines right under it adding up to it, the rows without
// bill code after the heading 未套清单项目. `codeTitle` is the code column's title.
void CheckBillLines(const Table& table, int mode, const BillExpected& expected, std::map<Key, int>& seen,
                    const char* codeTitle = "项目编码", const char* unitTitle = "计量单位")
{
    SCOPED_TRACE("table " + table.name);
    const long code = table.Col(codeTitle), name = table.Col("项目名称"), unit = table.Col(unitTitle),
               quantity = table.Col("工程量");
    ASSERT_GE(code, 0);
    ASSERT_GE(unit, 0);
    ASSERT_GE(quantity, 0);
    GroupTexts groups(table, mode);
    bool unbilled = false;
    std::optional<Key> bill;
    long normSum = 0;
    const auto closeBill = [&] {
        if (bill) {
            EXPECT_EQ(normSum, expected.bills.milli.at(*bill))
                << "the norm lines under " << Joined(*bill) << " add up to " << normSum / 1000.0;
        }
        bill.reset();
    };
    for (std::size_t r = 1; r < table.rows.size(); ++r) {
        Key key = groups.Of(table, r);
        const std::string text = table.At(r, code);
        if (text == "未套清单项目" || table.At(r, name) == "未套清单项目") {
            closeBill();
            unbilled = true;
            continue;
        }
        if (table.At(r, quantity).empty()) {
            // A group line: its bill rows come first again.
            closeBill();
            unbilled = false;
            continue;
        }
        if (!unbilled && text.size() == 12) {
            closeBill();
            key.insert(key.end(), {text, table.At(r, unit)});
            const auto found = expected.bills.milli.find(key);
            if (found == expected.bills.milli.end()) {
                ADD_FAILURE() << "line " << r << " " << Joined(key) << " belongs to no bill rows";
                continue;
            }
            ++seen[key];
            bill = key;
            normSum = 0;
            EXPECT_TRUE(ShowsQuantity(table.At(r, quantity), found->second)) << "line " << r << " " << Joined(key);
        } else if (!unbilled && !text.empty()) {
            if (!bill) {
                ADD_FAILURE() << "line " << r << " norm " << text << " stands without its bill row";
                continue;
            }
            Key normKey = *bill;
            normKey.push_back(text);
            const auto found = expected.norms.milli.find(normKey);
            if (found == expected.norms.milli.end()) {
                ADD_FAILURE() << "line " << r << " " << Joined(normKey) << " belongs to no rows";
                continue;
            }
            ++seen[normKey];
            normSum += found->second;
            EXPECT_TRUE(ShowsQuantity(table.At(r, quantity), found->second)) << "line " << r << " " << Joined(normKey);
        } else {
            closeBill();
            key.insert(key.end(), {table.At(r, name), table.At(r, unit)});
            const auto found = expected.unbilled.milli.find(key);
            if (found == expected.unbilled.milli.end()) {
                ADD_FAILURE() << "line " << r << " " << Joined(key) << " belongs to no unbilled rows";
                continue;
            }
            ++seen[key];
            EXPECT_TRUE(ShowsQuantity(table.At(r, quantity), found->second)) << "line " << r << " " << Joined(key);
        }
    }
    closeBill();
}
void ExpectEachBillLineOnce(const BillExpected& expected, const std::map<Key, int>& seen)
{
    ExpectEachSeenOnce(expected.bills.milli, seen);
    ExpectEachSeenOnce(expected.norms.milli, seen);
    ExpectEachSeenOnce(expected.unbilled.milli, seen);
}

// The groups of a mode the rows make, each once.
std::set<Key> GroupsOfRows(int mode)
{
    std::set<Key> groups;
    for (const Given& row : kRows)
        groups.insert(GroupsOf(mode, row));
    return groups;
}
// Groups as an export opened them: none twice, all the rows' groups.
void ExpectEachGroupOnce(const std::vector<Key>& opened, int mode, const std::string& what)
{
    if (mode == 1)
        return;
    std::map<Key, int> count;
    for (const Key& key : opened)
        ++count[key];
    for (const auto& [key, times] : count)
        EXPECT_EQ(times, 1) << what << " opens group " << Joined(key) << " " << times << " times";
    std::set<Key> met;
    for (const auto& [key, times] : count)
        met.insert(key);
    EXPECT_EQ(met, GroupsOfRows(mode)) << what;
}

// A 计价格式导出 sheet with its group lines read into 楼层 and 房号 columns
// (a group line keeps only them), so the summary's checks read it as they
// read the grid; the groups it opened, in order, in `opened`. The joined
// locations of a line leave the key unless `withLocation`.
Table PricingWithGroups(const Table& pricing, int mode, bool withLocation, std::vector<Key>& opened)
{
    Table table = pricing;
    const long number = table.Col("序号"), code = table.Col("编号"), name = table.Col("项目名称"),
               quantity = table.Col("工程量");
    EXPECT_GE(name, 0);
    if (table.rows.empty() || name < 0)
        return table;
    if (!withLocation)
        if (const long location = table.Col("项目位置"); location >= 0)
            table.rows[0][location] = "(项目位置)";
    const std::size_t floorCol = table.rows[0].size(), roomCol = floorCol + 1;
    table.rows[0].push_back("楼层");
    table.rows[0].push_back("房号");
    const auto isGroupLine = [&](std::size_t r) {
        return r < table.rows.size() && table.At(r, number).empty() && table.At(r, code).empty() &&
            table.At(r, quantity).empty() && table.At(r, name) != "未套清单项目";
    };
    std::string floor, room;
    for (std::size_t r = 1; r < table.rows.size(); ++r) {
        table.rows[r].resize(roomCol + 1);
        if (isGroupLine(r)) {
            const std::string text = table.At(r, name);
            // Mode 5 opens a floor with its first room on the next line.
            if (mode == 4 || (mode == 5 && isGroupLine(r + 1)))
                floor = text;
            else
                room = text;
            if (mode != 5 || !isGroupLine(r + 1))
                opened.push_back(mode == 5 ? Key{floor, room} : Key{text});
            table.rows[r][static_cast<std::size_t>(name)].clear();
        }
        table.rows[r][floorCol] = floor;
        table.rows[r][roomCol] = room;
    }
    return table;
}

// The groups a 带明细导出 sheet opens, in order: group lines hold their mark
// ("", or "*" a floor and "**" a room in mode 5) and the group's name.
std::vector<Key> DetailSheetGroups(const Table& sheet, int mode)
{
    std::vector<Key> opened;
    if (mode == 1)
        return opened;
    std::string floor;
    for (std::size_t r = 1; r < sheet.rows.size(); ++r) {
        const std::string mark = sheet.At(r, 0), text = sheet.At(r, 1);
        if (text.empty() || text == "未套清单项目" || (mark != "" && mark != "*" && mark != "**"))
            continue;
        if (mark == "*")
            floor = text;
        else
            opened.push_back(mark == "**" ? Key{floor, text} : Key{text});
    }
    return opened;
}

// A workbook written as shown holds the grid's cells, numbers as numbers.
void ExpectAsShown(const Table& grid, const std::vector<Table>& book)
{
    ASSERT_EQ(book.size(), 1u);
    const Table& sheet = book[0];
    ASSERT_EQ(sheet.rows.size(), grid.rows.size());
    for (std::size_t r = 0; r < grid.rows.size(); ++r)
        for (std::size_t c = 0; c < grid.rows[r].size(); ++c) {
            const std::string& shown = grid.rows[r][c];
            const std::string read = sheet.At(r, static_cast<long>(c));
            if (r > 0 && IsNumberText(shown) && IsNumberText(read))
                EXPECT_EQ(Milli(read), Milli(shown)) << r << "," << c;
            else
                EXPECT_EQ(read, shown) << r << "," << c;
        }
}

// The lines of a 带明细导出 sheet: each summary line (the one whose 明细合计
// column reads 合计) with the detail lines under it.
struct DetailGroup {
    std::size_t line;
    std::string number, quantity;
    std::vector<std::string> totals;  // 明细合计 of each detail line
};
std::vector<DetailGroup> DetailGroupsOf(const Table& sheet)
{
    std::vector<DetailGroup> groups;
    const long total = sheet.Col("明细合计"), formula = sheet.Col("计算式"), quantity = sheet.Col("工程量");
    EXPECT_GE(total, 0);
    EXPECT_GE(quantity, 0);
    for (std::size_t r = 1; r < sheet.rows.size(); ++r) {
        if (sheet.At(r, total) == "合计")
            groups.push_back({r, sheet.At(r, 0), sheet.At(r, quantity), {}});
        else if (!sheet.At(r, formula).empty() || !sheet.At(r, total).empty()) {
            if (groups.empty())
                ADD_FAILURE() << "detail line " << r << " under no summary line";
            else
                groups.back().totals.push_back(sheet.At(r, total));
        } else if (!groups.empty() && groups.back().totals.empty() && Milli(groups.back().quantity) != 0) {
            ADD_FAILURE() << "line " << r << " ends summary line " << groups.back().line << " ("
                          << groups.back().quantity << ") before any detail line";
        }
    }
    return groups;
}
// Each summary line with detail lines is their sum.
void ExpectDetailsAddUp(const std::vector<DetailGroup>& groups)
{
    for (const DetailGroup& group : groups) {
        long sum = 0;
        for (const std::string& text : group.totals)
            sum += Milli(text);
        if (!group.totals.empty()) {
            EXPECT_TRUE(ShowsQuantity(group.quantity, sum))
                << "summary line " << group.line << " (序号 " << group.number << ") over " << group.totals.size()
                << " detail lines adding up to " << sum / 1000.0;
        }
    }
}

// Against the grid and the hand sums: each numbered line of a 带明细导出
// sheet shows the quantity of the grid's line of that number, and the
// sheet's detail lines add up to the rows' hand total. (A workbook whose
// lines and details were all doubled adds up to itself, to neither of these.)
void ExpectDetailsAsGrid(const std::vector<DetailGroup>& groups, const Table& grid)
{
    const long quantity = grid.Col("工程量");
    ASSERT_GE(quantity, 0);
    std::map<std::string, std::string> shown;
    for (std::size_t r = 1; r < grid.rows.size(); ++r)
        if (!grid.At(r, 0).empty())
            shown[grid.At(r, 0)] = grid.At(r, quantity);
    long details = 0, hand = 0;
    for (const DetailGroup& group : groups) {
        for (const std::string& text : group.totals)
            details += Milli(text);
        const auto line = shown.find(group.number);
        if (line == shown.end()) {
            ADD_FAILURE() << "带明细导出 line " << group.line << " (序号 " << group.number << ") is no grid line";
            continue;
        }
        EXPECT_EQ(Milli(group.quantity), Milli(line->second))
            << "带明细导出 line " << group.line << " (序号 " << group.number << ") against the grid's";
    }
    for (const Given& row : kRows)
        hand += row.milli;
    EXPECT_EQ(details, hand) << "带明细导出's detail lines against the rows' hand sum";
}

// 计价格式导出 numbers its lines as the grid does: the same numbers in the
// same order, each on the grid line's code and quantity.
void ExpectPricingNumberedAsGrid(const Table& pricing, const Table& grid)
{
    const long code = grid.Col("项目编码"), quantity = grid.Col("工程量");
    const long pricedCode = pricing.Col("编号"), pricedQuantity = pricing.Col("工程量");
    ASSERT_GE(code, 0);
    ASSERT_GE(pricedCode, 0);
    std::vector<std::string> shown, priced;
    for (std::size_t r = 1; r < grid.rows.size(); ++r)
        if (!grid.At(r, 0).empty())
            shown.push_back(grid.At(r, 0) + "|" + grid.At(r, code) + "|" + std::to_string(Milli(grid.At(r, quantity))));
    for (std::size_t r = 1; r < pricing.rows.size(); ++r)
        if (!pricing.At(r, 0).empty())
            priced.push_back(pricing.At(r, 0) + "|" + pricing.At(r, pricedCode) + "|" +
                             std::to_string(Milli(pricing.At(r, pricedQuantity))));
    EXPECT_EQ(priced, shown);
}

class TablesAddUp : public WorkbookExportTest {
protected:
    void SetUp() override
    {
        WorkbookExportTest::SetUp();
        StoreProject(folder);
        ProjectCommandChoosers choosers;
        choosers.saveFile = [this](wxWindow*, const wxString&, const wxString&) { return chosen; };
        choosers.chooseFolder = [this](wxWindow*, const wxString&) { return chosenFolder; };
        SetProjectCommandChoosers(choosers);
    }

    // The rows as the data table stores them, the project in review mode;
    // `rows` numbered after `firstId`.
    void StoreProject(const std::string& in, const std::vector<Given>& rows = kRows, int firstId = 0)
    {
        Project project;
        project.strFolder = in;
        ManageFile store(Folder().string());
        store.Access_Open(project);
        store.Access_UpdataShenji(project.Db(), 1);
        std::vector<std::unique_ptr<RowData>> mains;
        int id = firstId;
        for (const Given& given : rows) {
            auto row = std::make_unique<RowData>();
            row->iCount = ++id;
            row->iShunxu = id;
            row->strMingcheng = given.name;
            row->strDanwei = given.unit;
            row->strGong = given.formula;
            row->strOldJisuanshi = given.formula;
            row->strXishu = "1";
            row->strOldBeishu = "1";
            row->strDinge = given.increment;
            row->strQingdan = given.deduction;
            row->strFenbu = given.floor;
            row->strBuwei = given.room;
            row->strGuige = given.location;
            row->strQingdanCode = given.bill;
            row->strDingeCode = given.norm;
            row->strDian = given.decimals;
            row->strDrawName = "一层";
            row->iDelFlag = given.deletedInReview;
            if (given.related)
                mains.back()->AddChild(std::move(row));
            else
                mains.push_back(std::move(row));
        }
        for (const auto& row : mains)
            store.Access_AddRow(project.Db(), *row);
        store.Access_Close(project);
    }

    CTableView* Open(const char* kind)
    {
        if (!m_started) {
            App().AppSettings.m_setHuizong = SetHuizong{};
            Start();
        }
        return OpenTableOfKind(kind);
    }

    // The panel's boxes set as the mode asks (modes 2, 4, 5 by room and
    // floor; in the quantity summary the location box adds the location to
    // the key, in the other kinds it is 普通, mode 3), then 重新汇总.
    static void Refill(CTableView* view, int mode, bool withLocation)
    {
        CDialogHuizong& panel = *FrameOf(view)->GetFilterPane()->GetPanel();
        const bool summary = view->TableKind() == kSummaryTable;
        const bool floor = ModeHasFloor(mode), room = ModeHasRoom(mode);
        const bool location = summary ? withLocation : mode == 3;
        // Unticked first: in the statistics a ticked box unticks the others.
        for (const bool ticking : {false, true})
            for (const auto& [box, want] : {std::pair{panel.FloorSwitch(), floor}, std::pair{panel.RoomSwitch(), room},
                                            std::pair{panel.LocationSwitch(), location}})
                if (box->GetValue() != want && want == ticking) {
                    ASSERT_TRUE(testsupport::ClickCheckBox(panel, box->GetId(), want));
                }
        PressResummarize(view);
        ASSERT_EQ(view->m_iLastFillMode, mode);
    }

    // Whether the window offers a command (its menu item enabled).
    static bool Offered(CTableView* view, int id)
    {
        wxUpdateUIEvent event(id);
        event.SetEventObject(FrameOf(view));
        FrameOf(view)->ProcessWindowEvent(event);
        return !event.GetSetEnabled() || event.GetEnabled();
    }

    // Runs an export command into a workbook of its own and reads it back;
    // `paged` answers the output question where it is asked.
    std::vector<Table> Export(CTableView* view, int id, bool paged = false)
    {
        const fs::path book = ExportWorkbook(view, id, paged);
        return book.empty() ? std::vector<Table>{} : ReadBack(book);
    }

    // 打印 to the toolkit's file printer: the PDF's text.
    std::string Printed(CTableView* view)
    {
        const fs::path pdf = out.Path() / ("printed" + std::to_string(++m_books) + ".pdf");
        int presses = 0;
        EXPECT_TRUE(printtest::ChooseFilePrinter(pdf, presses));
        Command(view, 33084);
        EXPECT_EQ(presses, 1);
        EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return printtest::PdfPages(pdf) > 0; }, std::chrono::seconds(20)));
        platform::SharedGridPrinterSetup() = platform::GridPrinterSetup();
        return printtest::PdfText(pdf);
    }

    // 计价格式导出, written from the grid dialog.
    std::vector<Table> PricingExport(CTableView* view)
    {
        Command(view, cmd::ID_PRICING_EXPORT);
        chosen = out.Path() / ("pricing" + std::to_string(++m_books) + ".xlsx");
        wxCommandEvent command(wxEVT_MENU, cmd::ID_GRID_EXPORT);
        view->m_pGridDialog->GetEventHandler()->ProcessEvent(command);
        EXPECT_TRUE(fs::exists(chosen));
        return fs::exists(chosen) ? ReadBack(chosen) : std::vector<Table>{};
    }

    fs::path chosenFolder;
};

struct Mode {
    int mode;
    bool withLocation;
};
const Mode kSummaryModes[] = {{1, false}, {1, true}, {2, false}, {2, true}, {4, false}, {4, true}, {5, false}, {5, true}};

std::string Described(const Mode& m)
{
    return "mode " + std::to_string(m.mode) + (m.withLocation ? " with location" : " without location");
}

}  // namespace

TEST_F(TablesAddUp, TheQuantitySummaryAndEachOfItsExportsGiveTheRowsQuantities)
{
    CTableView* view = Open(kSummaryTable);
    ASSERT_NE(view, nullptr);
    for (const Mode& m : kSummaryModes) {
        SCOPED_TRACE(Described(m));
        Refill(view, m.mode, m.withLocation);
        const Expected expected = SummaryLinesOf(m.mode, m.withLocation);
        const Table grid = FromGrid(view->m_Grid);
        std::map<Key, int> seen;
        CheckSummaryLines(grid, m.mode, m.withLocation, expected, seen);
        ExpectEachSeenOnce(expected.milli, seen);

        // As shown; 所有数据分页输出 where the mode groups: its sheets hold
        // every line once.
        ExpectAsShown(grid, Export(view, 37121));
        if (m.mode != 1) {
            std::map<Key, int> paged;
            for (const Table& sheet : Export(view, 37121, true))
                CheckSummaryLines(sheet, m.mode, m.withLocation, expected, paged);
            ExpectEachSeenOnce(expected.milli, paged);
        }

        // 打印: each line of the table on a printed line with its quantity.
        if (m.mode == 1 && !m.withLocation) {
            const std::string printed = Printed(view);
            const long name = grid.Col("项目名称"), quantity = grid.Col("工程量");
            for (std::size_t r = 1; r < grid.rows.size(); ++r) {
                bool found = false;
                for (std::size_t at = printed.find(grid.At(r, name)); !found && at != std::string::npos;
                     at = printed.find(grid.At(r, name), at + 1)) {
                    const std::size_t end = printed.find('\n', at);
                    found = printed.substr(at, end == std::string::npos ? end : end - at).find(" " + grid.At(r, quantity)) !=
                            std::string::npos;
                }
                EXPECT_TRUE(found) << grid.At(r, name) << " " << grid.At(r, quantity) << " not printed:\n" << printed;
            }
        }

        // 带明细导出: a detail line per row behind each line, adding up to it.
        const std::vector<Table> details = Export(view, 37432);
        ASSERT_EQ(details.size(), 1u);
        const std::vector<DetailGroup> groups = DetailGroupsOf(details[0]);
        ExpectDetailsAddUp(groups);
        std::size_t lines = 0, rows = 0;
        for (const DetailGroup& group : groups)
            rows += group.totals.size(), ++lines;
        EXPECT_EQ(lines, expected.milli.size());
        EXPECT_EQ(rows, kRows.size());
        ExpectDetailsAsGrid(groups, grid);
        ExpectEachGroupOnce(DetailSheetGroups(details[0], m.mode), m.mode, "带明细导出");

        // 计价格式导出: the summary's lines, each named as much as its
        // quantity covers: the location only where its rows have that one.
        const std::vector<Table> pricing = PricingExport(view);
        ASSERT_EQ(pricing.size(), 1u);
        const Table& lines_ = pricing[0];
        const long name = lines_.Col("项目名称"), location = lines_.Col("项目位置"), unit = lines_.Col("单位"),
                   quantity = lines_.Col("工程量");
        std::map<Key, int> priced;
        for (std::size_t r = 1; r < lines_.rows.size(); ++r) {
            if (lines_.At(r, quantity).empty())
                continue;  // a group line
            const std::string where = lines_.At(r, location);
            std::set<std::string> locations;
            for (const Given& row : kRows)
                if (lines_.At(r, name) == row.name)
                    locations.insert(row.location);
            std::set<std::string> named;
            for (std::size_t at = 0; !where.empty() && at != std::string::npos;) {
                const std::size_t next = where.find("、", at);
                named.insert(where.substr(at, next == std::string::npos ? next : next - at));
                at = next == std::string::npos ? next : next + std::string("、").size();
            }
            // A whole item (mode 1) names all its locations; a group's line those in the group.
            if (!m.withLocation && !where.empty() && m.mode == 1) {
                EXPECT_EQ(named, locations) << "pricing line " << r << " names " << lines_.At(r, name) << " " << where
                                            << " for " << lines_.At(r, quantity);
            }
            ++priced[{lines_.At(r, name), m.withLocation ? where : "", lines_.At(r, unit)}];
        }
        // Every summary line once (groups left aside: the pricing lines
        // name them on lines of their own).
        std::map<Key, int> shownLines;
        for (const auto& [key, milli] : expected.milli)
            ++shownLines[Key(key.end() - 3, key.end())];
        EXPECT_EQ(priced, shownLines);
        // Each line in its group with its quantity; each group once.
        std::vector<Key> opened;
        std::map<Key, int> pricedInGroups;
        CheckSummaryLines(PricingWithGroups(lines_, m.mode, m.withLocation, opened), m.mode, m.withLocation, expected,
                          pricedInGroups);
        ExpectEachSeenOnce(expected.milli, pricedInGroups);
        ExpectEachGroupOnce(opened, m.mode, "计价格式导出");
    }
}

TEST_F(TablesAddUp, TheBillSummaryItsExportsAndItsPricingLinesGiveTheRowsQuantities)
{
    CTableView* view = Open(kBillSummaryTable);
    ASSERT_NE(view, nullptr);
    // The panel offers the bill summary by item (as it opens), by floor and by room.
    for (const Mode& m : {Mode{1, false}, Mode{4, false}, Mode{2, false}}) {
        SCOPED_TRACE(Described(m));
        if (m.mode != 1)
            Refill(view, m.mode, false);
        const BillExpected expected = BillLinesOf(m.mode);
        const Table grid = FromGrid(view->m_Grid);
        std::map<Key, int> seen;
        CheckBillLines(grid, m.mode, expected, seen);
        ExpectEachBillLineOnce(expected, seen);

        ExpectAsShown(grid, Export(view, 37121));
        if (m.mode != 1) {
            std::map<Key, int> paged;
            for (const Table& sheet : Export(view, 37121, true))
                CheckBillLines(sheet, m.mode, expected, paged);
            ExpectEachBillLineOnce(expected, paged);
        }

        // 带明细导出: numbered as the grid numbers its bill rows; each line
        // with details adds them up; the bill rows' details are all the rows.
        const std::vector<Table> details = Export(view, 37432);
        ASSERT_EQ(details.size(), 1u);
        const std::vector<DetailGroup> groups = DetailGroupsOf(details[0]);
        ExpectDetailsAddUp(groups);
        std::vector<std::string> numbers, gridNumbers;
        std::size_t rows = 0;
        for (const DetailGroup& group : groups)
            if (!group.totals.empty())
                numbers.push_back(group.number), rows += group.totals.size();
        for (std::size_t r = 1; r < grid.rows.size(); ++r)
            if (!grid.At(r, 0).empty())
                gridNumbers.push_back(grid.At(r, 0));
        // The grid comes group by group as the export writes it: the
        // numbers are the grid's, in the grid's order.
        EXPECT_EQ(numbers, gridNumbers);
        EXPECT_EQ(rows, kRows.size());
        ExpectDetailsAsGrid(groups, grid);
        ExpectEachGroupOnce(DetailSheetGroups(details[0], m.mode), m.mode, "带明细导出");

        // 计价格式导出: each bill row once with its quantity, its norm lines
        // under it with theirs, in its group; each group once.
        const std::vector<Table> pricing = PricingExport(view);
        ASSERT_EQ(pricing.size(), 1u);
        std::vector<Key> opened;
        std::map<Key, int> priced;
        CheckBillLines(PricingWithGroups(pricing[0], m.mode, true, opened), m.mode, expected, priced, "编号", "单位");
        ExpectEachBillLineOnce(expected, priced);
        ExpectPricingNumberedAsGrid(pricing[0], grid);
        ExpectEachGroupOnce(opened, m.mode, "计价格式导出");
    }
}

// Floors and rooms that number what they name, and rows without a floor:
// every table, panel and export lists 2F before 10F and 房间2 before 房间10,
// the rows without a floor last under "空", each group once.
TEST_F(TablesAddUp, FloorsAndRoomsComeInOneOrderInEveryTablePanelAndExport)
{
    StoreProject(folder,
                 {{"踢脚线", "m", "2", "10F", "房间10", "", "011105003001", "1-5", 2000},
                  {"灯具", "套", "1", "", "房间2", "", "030412001001", "2-1", 1000},
                  {"乳胶漆墙面", "m2", "1", "", "房间2", "", "", "", 1000}},
                 100);
    const std::vector<std::string> floors = {"1F", "2F", "3F", "10F", "空"};
    const std::vector<std::string> rooms = {"厨房", "房间2", "房间10", "客厅", "卫生间", "卧室", "阳台"};
    // The distinct values of a column in the order the lines show them.
    const auto shown = [](const Table& table, const char* title) {
        std::vector<std::string> values;
        const long col = table.Col(title);
        for (std::size_t r = 1; r < table.rows.size(); ++r)
            if (const std::string text = table.At(r, col); values.empty() || values.back() != text)
                values.push_back(text);
        return values;
    };
    const auto names = [](const std::vector<Key>& keys) {
        std::vector<std::string> texts;
        for (const Key& key : keys)
            texts.push_back(key.back());
        return texts;
    };
    for (const char* kind : {kSummaryTable, kBillSummaryTable}) {
        SCOPED_TRACE(kind);
        CTableView* view = Open(kind);
        ASSERT_NE(view, nullptr);
        for (const int mode : {4, 2}) {
            SCOPED_TRACE(mode);
            const std::vector<std::string>& values = mode == 4 ? floors : rooms;
            Refill(view, mode, false);
            CDialogHuizong& panel = *FrameOf(view)->GetFilterPane()->GetPanel();
            std::vector<std::string> listed;
            CVuRaVO& list = mode == 4 ? panel.FloorList() : panel.RoomList();
            for (long r = 1; r < list.RowGetCount(); ++r)
                listed.push_back(platform::ToUtf8(list.CellGetValue(r, 2)));
            EXPECT_EQ(listed, values);

            const Table grid = FromGrid(view->m_Grid);
            const char* column = mode == 4 ? "楼层" : "房号";
            if (kind == std::string(kSummaryTable)) {
                std::vector<std::string> expected = values;
                if (mode == 4)
                    expected.back() = "";  // the grid's cell of the rows without a floor
                EXPECT_EQ(shown(grid, column), expected);
                // Sorted by a click on another column's title, then on the
                // group column's: back in the one order, the blank last.
                for (const char* title : {"项目名称", column})
                    Send(view->m_Grid, EVT_VURAVO_LCLICK_UP, 0, grid.Col(title));
                EXPECT_EQ(shown(FromGrid(view->m_Grid), column), expected) << "sorted by " << column;
            } else {
                // Bill rows by code, the floors of one code in the list's order.
                const long code = grid.Col("项目编码"), group = grid.Col(column);
                std::map<std::string, std::vector<std::string>> byCode;
                for (std::size_t r = 1; r < grid.rows.size() && grid.At(r, code) != "未套清单项目"; ++r)
                    if (grid.At(r, code).size() == 12)
                        byCode[grid.At(r, code)].push_back(grid.At(r, group).empty() ? "空" : grid.At(r, group));
                EXPECT_EQ(byCode["030412001001"], mode == 4 ? (std::vector<std::string>{"1F", "2F", "空"})
                                                            : (std::vector<std::string>{"房间2", "客厅", "卧室"}));
            }

            std::vector<std::string> sheets;
            for (const Table& sheet : Export(view, 37121, true))
                sheets.push_back(sheet.name);
            EXPECT_EQ(sheets, values);
            EXPECT_EQ(names(DetailSheetGroups(Export(view, 37432).at(0), mode)), values);
            const std::vector<Table> pricing = PricingExport(view);
            ASSERT_EQ(pricing.size(), 1u);
            std::vector<Key> opened;
            PricingWithGroups(pricing[0], mode, true, opened);
            EXPECT_EQ(names(opened), values);
        }
        Close(view);
    }

    // The calculation detail heads the rows of each floor and room with
    // them in the same order, a blank one named "空", in its grid and in
    // the workbook of the grid as shown.
    CTableView* detail = Open(kDetailTable);
    ASSERT_NE(detail, nullptr);
    Refill(detail, 4, false);
    const std::string head = "楼层->房号：";
    const auto headings = [&head](const Table& table) {
        std::vector<std::string> texts;
        for (const auto& row : table.rows)
            for (const std::string& cell : row)
                if (cell.starts_with(head))
                    texts.push_back(cell.substr(head.size()));
        return texts;
    };
    const auto floorsOf = [](const std::vector<std::string>& texts) {
        std::vector<std::string> seen;
        for (const std::string& text : texts)
            if (const std::string floor = text.substr(0, text.find("->")); seen.empty() || seen.back() != floor)
                seen.push_back(floor);
        return seen;
    };
    const std::vector<std::string> shownHeadings = headings(FromGrid(detail->m_Grid));
    EXPECT_EQ(floorsOf(shownHeadings), floors);
    EXPECT_EQ(std::count(shownHeadings.begin(), shownHeadings.end(), "空->房间2"), 1);
    const std::vector<Table> asShown = Export(detail, 37121);
    ASSERT_EQ(asShown.size(), 1u);
    EXPECT_EQ(headings(asShown[0]), shownHeadings);
    Close(detail);
}

TEST_F(TablesAddUp, TheStatisticsByFloorByRoomAndPlainAddUpOnceToTheRowsQuantities)
{
    CTableView* view = Open(kStatisticsTable);
    ASSERT_NE(view, nullptr);
    for (const Mode& m : {Mode{4, false}, Mode{2, false}, Mode{3, false}}) {
        SCOPED_TRACE(Described(m));
        Refill(view, m.mode, m.withLocation);
        // Item → group (floor, room or none) → thousandths.
        std::map<Key, std::map<std::string, long>> cells;
        std::map<Key, long> items;
        for (const Given& row : kRows) {
            const Key item{row.name, row.location, row.unit};
            cells[item][m.mode == 4 ? row.floor : m.mode == 2 ? row.room : ""] += row.milli;
            items[item] += row.milli;
        }
        const Table grid = FromGrid(view->m_Grid);
        const long name = grid.Col("项目名称"), location = grid.Col("项目位置"), unit = grid.Col("单位"),
                   total = grid.Col("合计");
        ASSERT_GT(total, unit);
        std::map<Key, int> seen;
        for (std::size_t r = 1; r < grid.rows.size(); ++r) {
            if (grid.At(r, name) == "合计") {
                // The foot: a total per unit, or none; never units added together.
                const std::string footUnit = grid.At(r, unit);
                if (footUnit.empty()) {
                    for (long c = unit + 1; c <= total; ++c)
                        EXPECT_EQ(grid.At(r, c), "") << "the foot adds " << kTotals.size() << " units into one number";
                } else {
                    ASSERT_TRUE(kTotals.count(footUnit)) << footUnit;
                    EXPECT_TRUE(ShowsQuantity(grid.At(r, total), kTotals.at(footUnit))) << "foot " << footUnit;
                }
                continue;
            }
            const Key item{grid.At(r, name), grid.At(r, location), grid.At(r, unit)};
            const auto found = items.find(item);
            if (found == items.end()) {
                ADD_FAILURE() << "line " << r << " " << Joined(item) << " belongs to no rows";
                continue;
            }
            ++seen[item];
            EXPECT_TRUE(ShowsQuantity(grid.At(r, total), found->second)) << "合计 of " << Joined(item);
            for (long c = unit + 1; c < total; ++c) {
                const std::string group = grid.At(0, c);
                const auto cell = cells[item].find(group);
                if (cell == cells[item].end())
                    EXPECT_EQ(grid.At(r, c), "") << Joined(item) << " in " << group;
                else
                    EXPECT_TRUE(ShowsQuantity(grid.At(r, c), cell->second)) << Joined(item) << " in " << group;
            }
        }
        ExpectEachSeenOnce(items, seen);

        ExpectAsShown(grid, Export(view, 37121));
        // 带明细导出, where offered, writes the statistics' numbers.
        if (Offered(view, 37432)) {
            std::multiset<long> numbers;
            for (const Table& sheet : Export(view, 37432))
                for (const auto& row : sheet.rows)
                    for (const std::string& text : row)
                        if (IsNumberText(text))
                            numbers.insert(Milli(text));
            for (const auto& [item, milli] : items)
                EXPECT_TRUE(numbers.count(Rounded(milli, 2)) || numbers.count(milli))
                    << "带明细导出 of the statistics writes no quantity " << milli / 1000.0 << " for " << Joined(item);
        }
        EXPECT_FALSE(Offered(view, cmd::ID_PRICING_EXPORT));
    }
}

// 风管规格统计 counts each duct row as the summary does: with its increment
// and deduction, a row deleted in review 0, at the row's own decimals.
TEST_F(TablesAddUp, TheDuctStatisticsCountEachDuctRowAsTheSummaryDoes)
{
    StoreProject(folder,
                 {{"矩形风管", "m2", "10", "1F", "客厅", "500×320", "", "", 0, "1", "0.5"},
                  {"矩形风管", "m2", "4.25", "2F", "卧室", "600*400", "", "", 0},
                  {"圆形风管", "m2", "3", "1F", "客厅", "D400", "", "", 0, "", "", "", 1},
                  {"圆形风管", "m2", "1.5", "2F", "卧室", "D400", "", "", 0, "0.25"},
                  {"圆形风管", "m2", "2.005", "1F", "客厅", "D300", "", "", 0, "", "", "3"}},
                 100);
    // 10 + 1 − 0.5 + 4.25; 1.5 + 0.25 (the deleted row 0); 2.005.
    const std::map<Key, long> classes = {{{"矩形风管", "450 < D(b) <= 630"}, 14750},
                                         {{"圆形风管", "320 < D(b) <= 450"}, 1750},
                                         {{"圆形风管", "D(b) <= 320"}, 2005}};
    CTableView* view = Open(kSummaryTable);
    ASSERT_NE(view, nullptr);
    Command(view, cmd::ID_DUCT_STATISTICS);
    ASSERT_NE(view->m_pGridDialog, nullptr);
    const Table lines = FromGrid(view->m_pGridDialog->m_wndGrid);
    const long name = lines.Col("项目名称"), location = lines.Col("项目位置"), quantity = lines.Col("工程量");
    std::map<Key, int> seen;
    std::map<std::string, long> byKind;
    for (std::size_t r = 1; r < lines.rows.size(); ++r) {
        const Key key{lines.At(r, name), lines.At(r, location)};
        const auto found = classes.find(key);
        if (found == classes.end()) {
            ADD_FAILURE() << "line " << r << " " << Joined(key) << " belongs to no duct rows";
            continue;
        }
        ++seen[key];
        byKind[key[0]] += Milli(lines.At(r, quantity));
        EXPECT_TRUE(ShowsQuantity(lines.At(r, quantity), found->second)) << Joined(key) << " " << lines.At(r, quantity);
    }
    ExpectEachSeenOnce(classes, seen);

    // The summary's line of each duct kind shows what its classes add up to.
    const Table summary = FromGrid(view->m_Grid);
    for (const auto& entry : byKind) {
        const std::string& kind = entry.first;
        const long milli = entry.second;
        const int line = [&] {
            for (std::size_t r = 1; r < summary.rows.size(); ++r)
                if (summary.At(r, summary.Col("项目名称")) == kind)
                    return static_cast<int>(r);
            return 0;
        }();
        ASSERT_GT(line, 0) << kind;
        EXPECT_TRUE(ShowsQuantity(summary.At(line, summary.Col("工程量")), milli)) << kind;
    }

    chosen = out.Path() / "ducts.xlsx";
    wxCommandEvent command(wxEVT_MENU, cmd::ID_GRID_EXPORT);
    view->m_pGridDialog->GetEventHandler()->ProcessEvent(command);
    ASSERT_TRUE(fs::exists(chosen));
    // The workbook leaves out the grid's fixed first column.
    Table shown = lines;
    for (auto& row : shown.rows)
        row.erase(row.begin());
    ExpectAsShown(shown, ReadBack(chosen));
}

TEST_F(TablesAddUp, TheCalculationDetailShowsEachRowsQuantityInEveryStyleAndExport)
{
    CTableView* view = Open(kDetailTable);
    ASSERT_NE(view, nullptr);
    // The lines of calculation rows (those with a formula) by unit; each
    // 3-decimal row shows its 3 places.
    const auto expectRows = [](const std::vector<Table>& tables) {
        std::map<std::string, long> sums;
        std::size_t lines = 0;
        for (const Table& table : tables) {
            SCOPED_TRACE("table " + table.name);
            const long unit = table.Col("单位"), formula = table.Col("计算式"), subtotal = table.Col("小计"),
                       total = table.Col("合计");
            ASSERT_GE(unit, 0);
            ASSERT_GE(total, 0);
            for (std::size_t r = 1; r < table.rows.size(); ++r) {
                if (table.At(r, formula).empty() || table.At(r, unit).empty())
                    continue;
                ++lines;
                sums[table.At(r, unit)] += Milli(table.At(r, total));
                const std::string f = table.At(r, formula);
                if (f == "1.005" || f == "0.004") {
                    for (const long c : {subtotal, total})
                        EXPECT_EQ(table.At(r, c), f) << "line " << r << " of a 3-decimal row";
                }
            }
        }
        EXPECT_EQ(lines, kRows.size());
        for (const auto& [unitText, milli] : kTotals)
            EXPECT_EQ(sums[unitText], milli) << "the lines in " << unitText << " add up to " << sums[unitText] / 1000.0;
    };
    for (const int style : {4, 2, 3}) {
        SCOPED_TRACE("style " + std::to_string(style));
        Refill(view, style, false);
        const Table grid = FromGrid(view->m_Grid);
        expectRows({grid});
        ExpectAsShown(grid, Export(view, 37121));
        // 所有数据分页输出: a sheet per drawing (一层 holds the rows), every
        // row with its quantity.
        expectRows(Export(view, 37121, true));
    }
}

TEST_F(TablesAddUp, ReconcilingAgainstAnUnchangedCopyFromItsFolderOrItsWorkbookShowsNoDifference)
{
    const fs::path copy = Folder() / "copy";
    fs::copy(folder, copy, fs::copy_options::recursive);
    CTableView* view = Open(kSummaryTable);
    ASSERT_NE(view, nullptr);
    // Every line's submitted quantity is its own, with no change shown.
    const auto expectNoDifference = [&](const std::string& what) {
        SCOPED_TRACE(what);
        const Table grid = FromGrid(view->m_Grid);
        const long name = grid.Col("项目名称"), quantity = grid.Col("工程量"), submittedQuantity = grid.Col("(送审)工程量"),
                   change = grid.Col("审核增减量"), ratio = grid.Col("审核增减比例");
        ASSERT_GE(submittedQuantity, 0);
        ASSERT_GE(change, 0);
        int lines = 0;
        for (std::size_t r = 1; r < grid.rows.size(); ++r) {
            if (grid.At(r, name).empty())
                continue;
            ++lines;
            EXPECT_TRUE(ShowsQuantity(grid.At(r, quantity), Milli(grid.At(r, submittedQuantity))))
                << grid.At(r, name) << " " << grid.At(r, submittedQuantity) << " against " << grid.At(r, quantity);
            EXPECT_EQ(grid.At(r, change), "") << grid.At(r, name) << " " << grid.At(r, ratio);
        }
        EXPECT_GT(lines, 0);
    };

    // 37504: the copy's folder; the submitted side follows the mode and the location.
    chosenFolder = copy;
    Command(view, 37504);
    ASSERT_NE(view->m_pReviewedProject, nullptr);
    // Reconciliation shows in modes 1, 2 and 4.
    for (const Mode& m : kSummaryModes) {
        if (m.mode == 5)
            continue;
        Refill(view, m.mode, m.withLocation);
        expectNoDifference("folder, " + Described(m));
    }
    Command(view, 37525);

    // 37502: the summary as exported, imported back.
    for (const bool withLocation : {false, true}) {
        Refill(view, 1, withLocation);
        const std::vector<Table> book = Export(view, 37121);
        ImportWorkbook(view, chosen);
        expectNoDifference(std::string("workbook, mode 1") + (withLocation ? " with location" : " without location"));
        Command(view, 37525);
    }
}

namespace {

// The first line (from 1) whose 项目名称 reads `name` and, when given, whose
// 项目位置 reads `location`; 0 when none.
std::size_t LineNamed(const Table& table, const std::string& name, const char* location = nullptr)
{
    const long nameCol = table.Col("项目名称"), locationCol = table.Col("项目位置");
    for (std::size_t r = 1; r < table.rows.size(); ++r)
        if (table.At(r, nameCol) == name && (!location || table.At(r, locationCol) == location))
            return r;
    return 0;
}
// A shown or written number against the exact figure, to the fifth decimal.
::testing::AssertionResult Reads(const std::string& text, double figure)
{
    if (IsNumberText(text) && std::fabs(std::strtod(text.c_str(), nullptr) - figure) < 5e-6)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "reads \"" << text << "\", the rows show " << figure;
}

}  // namespace

// Every table counts a row with its own decimals, the figure the data table
// and the calculation detail show for it: the 4-decimal row 2.5*2.5*1.05 is
// 6.5625 wherever it is counted (never 6.563: 1F 6.5625 beside 2F 5.5000 is
// 12.0625), and rows kept with 2 decimals holding 0.004 are 0.00 each, so
// three of them make 0.00, never 0.01, in every table, export and print;
// rows kept without decimals count their whole numbers cut toward zero
// (2.6 and 1.9 panels are 2 and 1, 3 in all).
TEST_F(TablesAddUp, EveryTableAndExportCountsARowWithItsOwnDecimals)
{
    StoreProject(folder,
                 {{"地砖楼地面", "m2", "2.5*2.5*1.05", "1F", "卫生间", "300*300", "011102003001", "1-2", 0, "", "",
                   "4"},
                  {"胶条", "m", "0.004", "1F", "客厅", "", "", "", 0},
                  {"胶条", "m", "0.004", "2F", "卧室", "", "", "", 0},
                  {"胶条", "m", "0.004", "3F", "阳台", "", "", "", 0},
                  {"面板", "块", "2.6", "1F", "客厅", "", "", "", 0, "", "", "0"},
                  {"面板", "块", "1.9", "2F", "卧室", "", "", "", 0, "", "", "0"}},
                 100);
    // m2: 85.315 + 6.5625; m: 20.512 + 0.
    const double tiles = 6.5625, tileLine = 6.5625 + 5.5, m2 = 85.315 + 6.5625, m = 20.512;

    CTableView* detail = Open(kDetailTable);
    ASSERT_NE(detail, nullptr);
    {
        const Table grid = FromGrid(detail->m_Grid);
        const long formula = grid.Col("计算式"), subtotal = grid.Col("小计"), total = grid.Col("合计");
        int strips = 0;
        for (std::size_t r = 1; r < grid.rows.size(); ++r) {
            if (grid.At(r, formula) == "2.5*2.5*1.05") {
                EXPECT_EQ(grid.At(r, subtotal), "6.5625");
                EXPECT_EQ(grid.At(r, total), "6.5625");
            } else if (grid.At(r, formula) == "2.6" || grid.At(r, formula) == "1.9") {
                EXPECT_EQ(grid.At(r, total), grid.At(r, formula).substr(0, 1));
            } else if (grid.At(r, formula) == "0.004" && grid.At(r, grid.Col("项目名称")) == "胶条") {
                ++strips;
                EXPECT_EQ(grid.At(r, total), "0.00");
            }
        }
        EXPECT_EQ(strips, 3);
    }
    Close(detail);

    CTableView* statistics = Open(kStatisticsTable);
    ASSERT_NE(statistics, nullptr);
    Refill(statistics, 4, false);
    {
        const Table grid = FromGrid(statistics->m_Grid);
        const std::vector<Table> book = Export(statistics, 37121);
        ASSERT_EQ(book.size(), 1u);
        for (const Table* table : {&grid, &book[0]}) {
            SCOPED_TRACE(table->name);
            const std::size_t line = LineNamed(*table, "地砖楼地面", "300*300"), strip = LineNamed(*table, "胶条");
            ASSERT_GT(line, 0u);
            ASSERT_GT(strip, 0u);
            EXPECT_TRUE(Reads(table->At(line, table->Col("1F")), tiles));
            EXPECT_TRUE(Reads(table->At(line, table->Col("合计")), tileLine));
            for (const char* title : {"1F", "2F", "3F", "合计"})
                EXPECT_TRUE(Reads(table->At(strip, table->Col(title)), 0)) << "胶条 " << title;
            const std::size_t panels = LineNamed(*table, "面板");
            ASSERT_GT(panels, 0u);
            EXPECT_TRUE(Reads(table->At(panels, table->Col("1F")), 2));
            EXPECT_TRUE(Reads(table->At(panels, table->Col("2F")), 1));
            EXPECT_TRUE(Reads(table->At(panels, table->Col("合计")), 3));
            std::map<std::string, double> feet;
            for (std::size_t r = 1; r < table->rows.size(); ++r)
                if (table->At(r, table->Col("项目名称")) == "合计")
                    feet[table->At(r, table->Col("单位"))] = std::strtod(table->At(r, table->Col("合计")).c_str(), nullptr);
            EXPECT_NEAR(feet["m2"], m2, 5e-6);
            EXPECT_NEAR(feet["m"], m, 5e-6);
        }
        // As shown, with every decimal the rows hold and no other.
        const std::size_t line = LineNamed(grid, "地砖楼地面", "300*300");
        EXPECT_EQ(grid.At(line, grid.Col("1F")), "6.5625");
        EXPECT_EQ(grid.At(line, grid.Col("2F")), "5.5000");
        EXPECT_EQ(grid.At(line, grid.Col("合计")), "12.0625");
        EXPECT_EQ(grid.At(LineNamed(grid, "胶条"), grid.Col("合计")), "0.00");
    }
    Close(statistics);

    // The summaries, their exports and the print: 胶条 is 0.00 wherever
    // its line goes, and the tiles' detail lines carry 6.5625.
    for (const char* kind : {kSummaryTable, kBillSummaryTable}) {
        SCOPED_TRACE(kind);
        CTableView* view = Open(kind);
        ASSERT_NE(view, nullptr);
        Refill(view, 1, false);
        const Table grid = FromGrid(view->m_Grid);
        const std::size_t strip = LineNamed(grid, "胶条");
        ASSERT_GT(strip, 0u);
        EXPECT_EQ(grid.At(strip, grid.Col("工程量")), "0.00");
        EXPECT_EQ(grid.At(LineNamed(grid, "面板"), grid.Col("工程量")), "3.00");
        const std::vector<Table> details = Export(view, 37432);
        ASSERT_EQ(details.size(), 1u);
        const long formula = details[0].Col("计算式"), total = details[0].Col("明细合计");
        int tileLines = 0, stripLines = 0;
        for (std::size_t r = 1; r < details[0].rows.size(); ++r) {
            if (details[0].At(r, formula) == "2.5*2.5*1.05") {
                ++tileLines;
                EXPECT_TRUE(Reads(details[0].At(r, total), tiles)) << "带明细导出 line " << r;
            }
            if (details[0].At(r, formula) == "0.004" && details[0].At(r, total) != "0.004") {
                ++stripLines;
                EXPECT_TRUE(Reads(details[0].At(r, total), 0)) << "带明细导出 line " << r;
            }
        }
        EXPECT_EQ(tileLines, 1);
        EXPECT_EQ(stripLines, 3);
        const std::vector<Table> pricing = PricingExport(view);
        ASSERT_EQ(pricing.size(), 1u);
        const std::size_t priced = LineNamed(pricing[0], "胶条");
        ASSERT_GT(priced, 0u);
        EXPECT_TRUE(Reads(pricing[0].At(priced, pricing[0].Col("工程量")), 0));
        if (kind == std::string(kSummaryTable)) {
            const std::string printed = Printed(view);
            const std::size_t at = printed.find("胶条");
            ASSERT_NE(at, std::string::npos);
            EXPECT_NE(printed.substr(at, printed.find('\n', at) - at).find(" 0.00"), std::string::npos) << printed;
        }
        Close(view);
    }
}
