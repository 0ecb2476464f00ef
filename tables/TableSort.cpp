// Sorting the quantity summary in place: by a column's title, by the default
// columns of the 排序设置 page, and the command that forgets the saved order.
#include "tables/TableView.h"

#include "settings/store/ProgramState.h"
#include "tables/fill/TableKinds.h"
#include "Ordaline/ManageFile.h"
#include "platform/Message.h"
#include "platform/WxText.h"
#include "tables/fill/ScratchOrder.h"
#include "tables/fill/TableFill.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace {

// The columns a summary sorts by: the title and its scratch-table column.
struct SortColumn {
    std::string_view title;
    std::string_view scratch;
};
// The bill summary's code, feature and unit go to the scratch columns of
// the bill code, feature and unit.
constexpr std::array<SortColumn, 8> kSortColumns = {{
    {"楼层", "strFenbu"},
    {"房号", "strBuwei"},
    {"项目编码", "strQingdan"},
    {"项目名称", "strMingcheng"},
    {"项目特征描述", "strTezheng"},
    {"项目位置", "strGuige"},
    {"单位", "strDanwei"},
    {"计量单位", "strDanwei"},
}};

const SortColumn* SortColumnTitled(std::string_view title)
{
    const auto it = std::find_if(kSortColumns.begin(), kSortColumns.end(),
                                 [&](const SortColumn& c) { return c.title == title; });
    return it == kSortColumns.end() ? nullptr : &*it;
}

constexpr unsigned kSortedMarkColour = 0x0000FF;
constexpr unsigned kSortedNumberColour = 0x000000;

}  // namespace

void CTableView::SortByColumnTitle(int col)
{
    if (col < 1 || col >= m_Grid.ColumnGetCount())
        return;
    if (const SortColumn* column = SortColumnTitled(platform::ToUtf8(m_Grid.CellGetValue(0, col))))
        SortSummaryRows({std::string(column->scratch)});
}

void CTableView::SortByDefaultOrder()
{
    std::vector<std::string> shown;
    for (long col = 1; col < m_Grid.ColumnGetCount(); ++col)
        shown.push_back(platform::ToUtf8(m_Grid.CellGetValue(0, col)));
    std::vector<std::string> keys;
    for (const std::string& name : Program().AppSettings.m_listPaixu) {
        const SortColumn* column = SortColumnTitled(name);
        if (!column || std::find(shown.begin(), shown.end(), name) == shown.end())
            continue;
        if (std::find(keys.begin(), keys.end(), column->scratch) == keys.end())
            keys.emplace_back(column->scratch);
    }
    if (keys.empty())
        keys = {"strMingcheng", "strGuige"};
    SortSummaryRows(keys);
}

void CTableView::SortSummaryRows(const std::vector<std::string>& keys)
{
    const TableClass* table = GetTable();
    const bool bill = TableKind() == kBillSummaryTable;
    if (!table || (TableKind() != kSummaryTable && !bill) || m_Grid.RowGetCount() < 3)
        return;
    // Each scratch column once, read from the grid column of its title (a
    // later column of the same title stands for it, as the grid shows it).
    std::vector<std::string> columns;
    std::vector<long> columnOf;
    for (const SortColumn& column : kSortColumns) {
        const auto known = std::find(columns.begin(), columns.end(), column.scratch);
        const std::size_t at = static_cast<std::size_t>(known - columns.begin());
        if (known == columns.end()) {
            columns.emplace_back(column.scratch);
            columnOf.push_back(-1);
        }
        for (long col = 1; col < m_Grid.ColumnGetCount(); ++col)
            if (platform::ToUtf8(m_Grid.CellGetValue(0, col)) == column.title)
                columnOf[at] = col;
    }
    // The bill summary sorts its bill rows, each with the norm lines under
    // it, and apart from them the unbilled rows under their heading.
    struct Part {
        std::vector<ScratchItem> items;
        std::map<long, std::vector<long>> following;  // a bill row's norm lines
    };
    Part billed;
    Part unbilled;
    std::optional<long> heading;
    Part* part = &billed;
    long head = 0;
    for (long line = 1; line < m_Grid.RowGetCount(); ++line) {
        const auto* entry = bill ? m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1) : nullptr;
        if (bill && !entry) {
            heading = line;
            part = &unbilled;
            continue;
        }
        if (entry && entry->bNormLine) {
            part->following[head].push_back(line);
            continue;
        }
        head = line;
        ScratchItem& item = part->items.emplace_back();
        item.id = static_cast<int>(line);
        for (long col : columnOf)
            item.values.emplace_back(col < 0 ? std::string() : platform::ToUtf8(m_Grid.CellGetValue(line, col)));
    }
    // Every text column sorts as floors and rooms are listed everywhere:
    // 2层 before 10层, 房间2 before 房间10, the empty cells last.
    std::vector<long> order;
    try {
        ProgramState& app = Program();
        if (!app.m_dbSet)
            throw std::runtime_error("无法打开设置数据库。");
        for (Part* sorted : {&billed, &unbilled}) {
            if (sorted == &unbilled && heading)
                order.push_back(*heading);
            for (const int id : OrderThroughScratchTable(*app.m_dbSet, columns, sorted->items, keys,
                                                              ScratchTextOrder::GroupValues)) {
                order.push_back(id);
                const std::vector<long>& lines = sorted->following[id];
                order.insert(order.end(), lines.begin(), lines.end());
            }
        }
    } catch (const std::exception& e) {
        platform::ShowFailure(GetFrame(), wxString::FromUTF8("表格没有排序。"), e);
        return;
    }
    ShowRowsInOrder(order);
}

void CTableView::ShowRowsInOrder(const std::vector<long>& order)
{
    const long count = m_Grid.RowGetCount();
    const bool bill = TableKind() == kBillSummaryTable;
    std::vector<long> backs;
    for (long line = 1; line < count; ++line)
        backs.push_back(m_Grid.RowGetBackColor(line));
    m_Grid.GridSetAllowDraw(0);
    if (m_Grid.RowSetOrder(order)) {
        long number = 0;
        for (long line = 1; line < count; ++line) {
            // The bill summary's norm lines and heading keep their own
            // colours and go unnumbered; the stripes of the others stay in
            // place.
            // A row counted 0 for want of a value stays pink wherever it
            // goes, and leaves no pink behind.
            const auto* entry = m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1);
            const bool unevaluated = m_Grid.CellGetItemData(line, 0) == kUnevaluatedRowMark;
            long back = backs[static_cast<std::size_t>(line - 1)];
            if (bill && static_cast<std::size_t>(line - 1) < order.size())
                back = backs[static_cast<std::size_t>(order[static_cast<std::size_t>(line - 1)] - 1)];
            else if (back == static_cast<long>(kUnevaluatedBack))
                back = static_cast<long>(SummaryStripe(line));
            m_Grid.RowSetBackColor(line, unevaluated ? static_cast<long>(kUnevaluatedBack) : back);
            if (bill && (!entry || entry->bNormLine))
                continue;
            ++number;
            const bool marked = entry && entry->bAllMarked;
            m_Grid.CellSetTextColor(line, 0, marked ? kSortedMarkColour : kSortedNumberColour);
            m_Grid.CellSetText(line, 0, marked ? std::string("√") : std::to_string(number));
        }
    }
    m_Grid.GridSetAllowDraw(1);
    m_Grid.GridRefresh();
}

void CTableView::OnRestoreDefaultOrder()
{
    const TableClass* table = GetTable();
    if (!table)
        return;
    PaixuKind kind;
    if (TableKind() == kSummaryTable)
        kind = PaixuKind::Quantity;
    else if (TableKind() == kBillSummaryTable)
        kind = PaixuKind::Bill;
    else
        return;
    if (m_iSummaryMode >= 1 && m_iSummaryMode <= 6) {
        try {
            if (!m_Database)
                throw std::runtime_error("无法打开工程数据库。");
            ManageFile().Access_DelPaixu(*m_Database, kind, m_iSummaryMode);
        } catch (const std::exception& e) {
            platform::ShowFailure(GetFrame(), wxString::FromUTF8("保存的排列顺序没有删除。"), e);
            return;
        }
    }
    RefreshTableGrid();
}
