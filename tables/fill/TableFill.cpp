#include "tables/fill/TableFill.h"

#include "calc/Formula.h"
#include "calc/ReviewQuantity.h"
#include "libraries/records/LibraryRecords.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "platform/JinduState.h"
#include "platform/NumberFormat.h"
#include "platform/SideBySide.h"
#include "platform/TrimBlanks.h"
#include "tables/fill/CategoryOrder.h"
#include "tables/fill/TableKinds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kAlternate = 0xFFFF96;  // every second row, and group headers
constexpr std::uint32_t kRed = 0x0000FF;
constexpr std::uint32_t kBlue = 0xFF0000;
// An entry with rows counted 0 for want of a value.
constexpr std::uint32_t kUnevaluated = kUnevaluatedBack;
constexpr int kAlignRight = 6;
// The decimals a summary row shows its quantity and confirmed quantity with.
constexpr int kSummaryDecimals = 2;

// Cells written by title, so that the fill and the layout never disagree
// about where a column is.
class RowWriter {
public:
    explicit RowWriter(const std::vector<TableColumn>& columns)
    {
        for (size_t i = 0; i < columns.size(); ++i)
            m_index.emplace(columns[i].title, static_cast<int>(i));
    }
    bool Has(const std::string& title) const { return m_index.count(title) != 0; }
    std::size_t Columns() const { return m_index.size(); }
    FilledCell* Put(FilledRow& row, const std::string& title, std::string text, bool readOnly = true) const
    {
        auto it = m_index.find(title);
        if (it == m_index.end())
            return nullptr;
        FilledCell& cell = row.cells.emplace_back();
        cell.col = it->second;
        cell.text = std::move(text);
        cell.readOnly = readOnly;
        return &cell;
    }

private:
    std::unordered_map<std::string, int> m_index;
};

using TextSet = std::unordered_set<std::string>;

TextSet SetOf(const std::vector<std::string>& values)
{
    return TextSet(values.begin(), values.end());
}

std::string CutFormula(const std::string& stored)
{
    std::string formula = stored;
    CutAtEquals(formula);
    return formula;
}

// The quantities of one fill's rows by their texts: rows copied from one
// another, or drawn from the same measure, share formulas, multiples,
// increments and decimals, and each distinct set is evaluated once. Only for one fill:
// the project's variables do not change while it runs.
class RowQuantities {
public:
    RowQuantities(const CValueMap* variables, const IncrementVariables& increments, bool review)
        : m_variables(variables), m_increments(increments), m_review(review)
    {
    }
    std::optional<double> Quantity(const RowData& row)
    {
        const bool deleted = m_review && row.iDelFlag == 1;
        // A related row mostly repeats its main row's texts, a copied row the
        // row before it: the same texts as the last row's need no key.
        if (m_last && (m_review && m_last->iDelFlag == 1) == deleted && m_last->strDian == row.strDian &&
            m_last->strXishu == row.strXishu &&
            (deleted || (m_last->strGong == row.strGong && m_last->strDinge == row.strDinge &&
                         m_last->strQingdan == row.strQingdan)))
            return m_lastQuantity;
        m_key.assign(deleted ? "1" : "0");
        // A row counts with its own decimals: they are part of the set.
        AppendKeyPart(m_key, row.strDian);
        AppendKeyPart(m_key, row.strXishu);
        if (!deleted) {
            AppendKeyPart(m_key, row.strGong);
            AppendKeyPart(m_key, row.strDinge);
            AppendKeyPart(m_key, row.strQingdan);
        }
        auto [it, added] = m_quantities.try_emplace(m_key);
        if (added)
            it->second = SummaryRowQuantity(row, m_variables, m_increments, m_review);
        m_last = &row;
        m_lastQuantity = it->second;
        return it->second;
    }
    double OldQuantity(const RowData& row)
    {
        const bool added = row.iDelFlag == 2;
        if (m_lastOld && (m_lastOld->iDelFlag == 2) == added && m_lastOld->strDian == row.strDian &&
            (added || (m_lastOld->strOldBeishu == row.strOldBeishu &&
                       m_lastOld->strOldJisuanshi == row.strOldJisuanshi && m_lastOld->strDinge == row.strDinge &&
                       m_lastOld->strQingdan == row.strQingdan)))
            return m_lastOldQuantity;
        m_key.assign(added ? "1" : "0");
        AppendKeyPart(m_key, row.strDian);
        if (!added) {
            AppendKeyPart(m_key, row.strOldBeishu);
            AppendKeyPart(m_key, row.strOldJisuanshi);
            AppendKeyPart(m_key, row.strDinge);
            AppendKeyPart(m_key, row.strQingdan);
        }
        auto [it, fresh] = m_oldQuantities.try_emplace(m_key, 0.0);
        if (fresh)
            it->second = calc::PreReviewQuantity(m_variables, m_increments, row);
        m_lastOld = &row;
        m_lastOldQuantity = it->second;
        return it->second;
    }

private:
    const CValueMap* m_variables;
    const IncrementVariables& m_increments;
    bool m_review;
    std::string m_key;
    std::unordered_map<std::string, std::optional<double>> m_quantities;
    std::unordered_map<std::string, double> m_oldQuantities;
    // The last row each quantity was found for, and that quantity.
    const RowData* m_last = nullptr;
    std::optional<double> m_lastQuantity;
    const RowData* m_lastOld = nullptr;
    double m_lastOldQuantity = 0;
};

// What a fill takes from one scope row.
struct RowPart {
    std::uint32_t group = 0;  // its group in its stretch
    bool marked = false;      // it carries the mark flag
    bool unevaluated = false;  // its quantity has no value and counts 0
    double quantity = 0;
    double oldQuantity = 0;  // in review mode
};

// One stretch of the scope rows grouped by summary key: rows of one key
// share a group, which the filter lists keep or leave out as a whole; the
// rows of a group left out take no quantities.
struct GroupedStretch {
    std::vector<const RowData*> firstRows;  // of each group
    std::vector<char> listed;               // of each group
    std::vector<RowPart> rows;              // in row order
};

using ListedTest = std::function<bool(const RowData&)>;
// The key text of a row's group (its old text replaced): rows of one group,
// and only they, give one key.
using GroupKey = std::function<void(const RowData&, std::string&)>;

// The quantity summary's groups: the mode's levels and the item.
GroupKey SummaryGroupKey(const FillSnapshot& s)
{
    return [&s](const RowData& row, std::string& key) { SummaryMaps::JoinLevels(s.mode, row, s.withLocation, key); };
}

// A thread takes this many rows at least: fewer do not pay for it.
constexpr std::size_t kRowsPerStretchAtLeast = 20000;
// Progress steps are added in batches, so that threads seldom meet on the
// shared counter.
constexpr int kStepRows = 4096;

void GroupStretch(const FillSnapshot& s, const ListedTest& listed, const GroupKey& keyOf,
                  const IncrementVariables& increments, std::span<RowData* const> rows, GroupedStretch& out,
                  JinduState& progress)
{
    RowQuantities quantities(s.variables, increments, s.review);
    std::unordered_map<std::string, std::uint32_t> groups;
    std::string key;
    out.rows.reserve(rows.size());
    int unstepped = 0;
    // Rows in order often fall in the group of the row before: the same key
    // needs no lookup.
    std::string lastKey;
    std::uint32_t lastGroup = 0;
    for (const RowData* row : rows) {
        keyOf(*row, key);
        if (out.firstRows.empty() || key != lastKey) {
            const auto [known, added] = groups.try_emplace(key, static_cast<std::uint32_t>(out.firstRows.size()));
            if (added) {
                out.firstRows.push_back(row);
                out.listed.push_back(listed(*row) ? 1 : 0);
            }
            lastGroup = known->second;
            lastKey.swap(key);
        }
        RowPart& part = out.rows.emplace_back();
        part.group = lastGroup;
        if (out.listed[part.group]) {
            part.marked = !row->strFlag.empty();
            if (const std::optional<double> quantity = quantities.Quantity(*row))
                part.quantity = *quantity;
            else
                part.unevaluated = true;
            if (s.review)
                part.oldQuantity = quantities.OldQuantity(*row);
        }
        if (++unstepped == kStepRows) {
            progress.Step(unstepped);
            unstepped = 0;
        }
    }
    progress.Step(unstepped);
}

// The scope rows grouped in consecutive stretches, side by side: a large
// project's rows lie all over memory, and reading their texts, not the
// arithmetic, is what a fill waits for.
std::vector<GroupedStretch> GroupScopeRows(const FillSnapshot& s, const ListedTest& listed, const GroupKey& keyOf,
                                           const IncrementVariables& increments, JinduState& progress)
{
    const std::size_t total = s.scopeRows.size();
    const std::size_t count =
        std::clamp<std::size_t>(total / kRowsPerStretchAtLeast, 1, platform::UsableProcessors());
    std::vector<GroupedStretch> stretches(count);
    platform::RunSideBySide(count, [&](std::size_t index) {
        const std::size_t begin = total * index / count;
        const std::size_t end = total * (index + 1) / count;
        GroupStretch(s, listed, keyOf, increments, std::span<RowData* const>(s.scopeRows).subspan(begin, end - begin),
                     stretches[index], progress);
    });
    return stretches;
}

// The stored confirmed quantities of one mode, read once per fill and found
// by their key texts.
class ConfirmedQuantities {
public:
    ConfirmedQuantities(ManageFile& store, platform::Database& db, int mode)
    {
        for (auto& [key, value] : store.Access_ReadQuerenliang(db, mode))
            m_values.emplace(Joined(key), std::move(value));
    }
    const std::string& Of(const QuerenliangKey& key) const
    {
        static const std::string kNone;
        const auto it = m_values.find(Joined(key));
        return it == m_values.end() ? kNone : it->second;
    }

private:
    // The mode's unused group texts are blank in both, as the store keeps
    // them.
    static std::string Joined(const QuerenliangKey& key)
    {
        std::string joined;
        for (const std::string* text :
             {&key.strFenbu, &key.strBuwei, &key.strXitong, &key.strMing, &key.strGuige, &key.strKey})
            AppendKeyPart(joined, *text);
        return joined;
    }
    std::unordered_map<std::string, std::string> m_values;
};

bool GroupsInMode(int mode)
{
    return mode == 1 || mode == 2 || mode == 4 || mode == 5;
}

// The entries of the mode in the order they are shown: those with a saved
// place in saved order (a second copy of a key, and keys of vanished rows,
// are passed over), then the rest in map order; when the saved order places
// none, all in category order.
std::vector<HUIZONG_VAL*> OrderedEntries(const SummaryMaps& maps, int mode, bool withLocation,
                                         const std::vector<PaixuRecord>& saved)
{
    std::vector<HUIZONG_VAL*> order;
    order.reserve(maps.Of(mode).size());
    // Keys are made only when there is a saved order to meet. A saved
    // place holds no unit: the lines of its name's units stand there
    // together, in map order.
    std::unordered_map<std::string, std::vector<HUIZONG_VAL*>> byKey;
    if (!saved.empty())
        for (const auto& [levels, entry] : maps.Of(mode))
            byKey[SummaryKey(mode, PaixuRecordOf(*entry->listRow.front()), withLocation)].push_back(entry.get());
    std::unordered_set<const HUIZONG_VAL*> placed;
    for (const PaixuRecord& record : saved) {
        auto it = byKey.find(SummaryKey(mode, record, withLocation));
        if (it == byKey.end())
            continue;
        for (HUIZONG_VAL* entry : it->second)
            if (placed.insert(entry).second)
                order.push_back(entry);
    }
    if (order.empty()) {
        for (const auto& [levels, entry] : maps.Of(mode))
            order.push_back(entry.get());
        return OrderInstallationRows(mode, order);
    }
    for (const auto& [levels, entry] : maps.Of(mode))
        if (!placed.count(entry.get()))
            order.push_back(entry.get());
    return order;
}

// The quantity and what compares it: 工程量, 确认量 (when the layout has it
// and `stored` is given) and in review mode the pre-review quantity and the
// change against it.
void PutQuantityCells(const FillSnapshot& s, const RowWriter& w, FilledRow& row, HUIZONG_VAL& entry,
                      const ConfirmedQuantities* stored, PaixuKind kind)
{
    const std::string quantityText = SummaryQuantityText(entry);
    if (FilledCell* cell = w.Put(row, "工程量", quantityText); cell && entry.iUnevaluatedRows > 0)
        cell->colour = kRed;
    std::string confirmed;
    if (stored && w.Has("确认量")) {
        const RowData& first = *entry.listRow.front();
        QuerenliangKey key = QuerenliangKeyOf(s.mode, first, kind);
        for (const QuerenliangKey& held : QuerenliangKeysOf(s.mode, entry, kind))
            if (confirmed = stored->Of(held); !confirmed.empty())
                break;
        // A bill row was once keyed with its rows' item name too: what was
        // confirmed then is found under each name of the row's rows.
        if (confirmed.empty() && kind == PaixuKind::Bill && !first.strQingdanCode.empty())
            for (const RowData* part : entry.listRow) {
                key.strMing = part->strMingcheng;
                confirmed = stored->Of(key);
                if (!confirmed.empty())
                    break;
            }
        entry.strConfirmed = confirmed;
        w.Put(row, "确认量", ConfirmedQuantityText(confirmed), false);
    }
    if (s.review) {
        const std::string oldText = platform::FormatFixed(entry.dbOldQuantity, 2);
        w.Put(row, "(原)工程量", oldText);
        // The quantities themselves, not their two-decimal texts: 10.004
        // against 10 is a change, as the reconciliation says too. A
        // confirmed quantity is no change of the review.
        QuantityChange compared = CompareQuantities(entry.dbQuantity, {}, entry.dbOldQuantity);
        for (auto [title, text] :
             {std::pair{"改动增减量", &compared.change}, std::pair{"改动增减比例", &compared.ratio}}) {
            if (FilledCell* cell = w.Put(row, title, *text)) {
                cell->align = kAlignRight;
                cell->colour = kBlue;
            }
        }
    }
}

// A summary row's first cells: its number (the red "√" when every row
// behind it is marked) and the mode's groups.
FilledRow EntryRowStart(const FillSnapshot& s, const RowWriter& w, HUIZONG_VAL& entry, int r)
{
    const RowData& first = *entry.listRow.front();
    FilledRow row;
    // Each row's cells in one block: a table of thousands of rows would
    // otherwise regrow every row's cells several times.
    row.cells.reserve(w.Columns());
    row.entry = &entry;
    row.unevaluated = entry.iUnevaluatedRows > 0;
    row.back = row.unevaluated ? kUnevaluated : SummaryStripe(r);
    if (entry.bAllMarked) {
        row.cells.push_back({0, "√", kRed});
    } else {
        row.cells.push_back({0, std::to_string(r), std::nullopt});
    }
    if (ModeHasFloor(s.mode))
        w.Put(row, "楼层", first.strFenbu);
    if (ModeHasRoom(s.mode))
        w.Put(row, "房号", first.strBuwei);
    return row;
}

FilledRow SummaryRow(const FillSnapshot& s, const RowWriter& w, HUIZONG_VAL& entry, int r,
                     const ConfirmedQuantities* stored)
{
    const RowData& first = *entry.listRow.front();
    FilledRow row = EntryRowStart(s, w, entry, r);
    w.Put(row, "项目名称", first.strMingcheng, !s.editable);
    w.Put(row, "项目位置", first.strGuige, !s.editable);
    w.Put(row, "单位", first.strDanwei, !s.editable);
    PutQuantityCells(s, w, row, entry, stored, PaixuKind::Quantity);
    return row;
}

void AddRowPart(HUIZONG_VAL& entry, const RowPart& part, RowData* row, bool review)
{
    entry.listRow.push_back(row);
    if (!part.marked)
        entry.bAllMarked = false;
    if (part.unevaluated)
        ++entry.iUnevaluatedRows;
    else
        entry.dbQuantity = calc::AddQuantity(entry.dbQuantity, part.quantity);
    if (review)
        entry.dbOldQuantity = calc::AddQuantity(entry.dbOldQuantity, part.oldQuantity);
}

// ---- the bill summary ---------------------------------------------------------
//
// Rows with a bill code are summed per bill code, mode groups, feature and
// unit (a bill row, named by its bill item: a code is one item of the bill
// whatever the rows behind it are called), and under it per norm code (its
// norm lines, named by their rows' item names); rows without one are summed
// as the quantity summary sums them and come last. The map levels make the order: "1" before "2", and a bill row's
// levels are the start of its norm lines', so each bill row comes just
// before its own norm lines.

constexpr const char* kBilled = "1";
constexpr const char* kUnbilled = "2";
constexpr std::uint32_t kNormLineText = 0x006400;  // dark green
constexpr std::uint32_t kNormLineBack = 0xF4F4F4;

SummaryMaps::Levels BillLevels(int mode, const RowData& row, bool withLocation, bool normLine)
{
    SummaryMaps::Levels levels;
    if (row.strQingdanCode.empty()) {
        levels = SummaryMaps::LevelsOf(mode, row, withLocation);
        levels.insert(levels.begin(), kUnbilled);
        return levels;
    }
    // The mode's groups, without item name, location and unit.
    SummaryMaps::Levels groups = SummaryMaps::LevelsOf(mode, row, false);
    levels.reserve(groups.size() + 3);
    levels.push_back(kBilled);
    levels.push_back(row.strQingdanCode);
    levels.insert(levels.end(), groups.begin(), groups.end() - 3);
    levels.push_back(row.strNeirong);
    levels.push_back(row.strDanwei);
    if (normLine)
        levels.push_back(row.strDingeCode);
    return levels;
}

// The key of a row's group in the bill summary: its bill row and norm line
// together, and its item name, which the filter lists test.
void JoinBillGroup(int mode, const RowData& row, bool withLocation, std::string& key)
{
    const bool billed = !row.strQingdanCode.empty();
    SummaryMaps::JoinLevels(mode, row, withLocation && !billed, key);
    key += billed ? *kBilled : *kUnbilled;
    if (!billed)
        return;
    for (const std::string* text : {&row.strQingdanCode, &row.strNeirong, &row.strDanwei, &row.strDingeCode})
        AppendKeyPart(key, *text);
}

// The bill row's place in a saved order: the mode's groups, the bill code
// and the feature. A record of a bill code matches whatever item name it
// holds (orders saved while bill rows were split by item name too).
std::string BillOrderKey(int mode, const PaixuRecord& record)
{
    PaixuRecord texts = record;
    if (!texts.strQingdan.empty())
        texts.strMing.clear();
    return SummaryKey(mode, texts, false) + "￥" + record.strQingdan + "￥" + record.strTezheng;
}

// A bill row's name: its bill item's from the library; without one, the
// item names of its rows, so that the row still says what it counts.
std::string BillRowName(const HUIZONG_VAL& entry, const BillItemNames& library)
{
    if (const std::string* name = library.Find(entry.listRow.front()->strQingdanCode))
        return *name;
    return JoinedRowTexts(entry, &RowData::strMingcheng);
}

FilledRow BillRow(const FillSnapshot& s, const RowWriter& w, HUIZONG_VAL& entry, int r,
                  const ConfirmedQuantities* stored)
{
    const RowData& first = *entry.listRow.front();
    FilledRow row = EntryRowStart(s, w, entry, r);
    // The code and the feature are picked from the bill library too.
    if (FilledCell* code = w.Put(row, "项目编码", first.strQingdanCode, !s.editable))
        code->dropDown = true;
    if (FilledCell* feature = w.Put(row, "项目特征描述", first.strNeirong, !s.editable))
        feature->dropDown = true;
    // A bill row's name is its item's, no row's to edit.
    w.Put(row, "项目名称", entry.strName.empty() ? first.strMingcheng : entry.strName,
          !s.editable || !entry.strName.empty());
    w.Put(row, "计量单位", first.strDanwei, !s.editable);
    PutQuantityCells(s, w, row, entry, stored, PaixuKind::Bill);
    return row;
}

// A norm line: its norm code in the code column, the item name and unit of
// its first row, its quantity; no number, no confirmed quantity, nothing to
// edit.
FilledRow NormLine(const FillSnapshot& s, const RowWriter& w, HUIZONG_VAL& entry)
{
    const RowData& first = *entry.listRow.front();
    FilledRow row;
    row.cells.reserve(w.Columns());
    row.entry = &entry;
    row.unevaluated = entry.iUnevaluatedRows > 0;
    row.back = row.unevaluated ? kUnevaluated : kNormLineBack;
    // Its code is picked from the project's norm library, never typed.
    if (FilledCell* code = w.Put(row, "项目编码", first.strDingeCode))
        code->dropDown = true;
    w.Put(row, "项目名称", entry.strName);
    w.Put(row, "计量单位", first.strDanwei);
    PutQuantityCells(s, w, row, entry, nullptr, PaixuKind::Bill);
    for (FilledCell& cell : row.cells)
        if (!cell.colour || cell.colour == kBlue)
            cell.colour = kNormLineText;
    return row;
}

std::vector<FilledRow> BillSummaryRows(const FillSnapshot& s, const RowWriter& w, const SummaryMaps& maps,
                                       const std::vector<PaixuRecord>& saved, const ConfirmedQuantities* stored)
{
    struct Block {
        HUIZONG_VAL* bill = nullptr;
        std::vector<HUIZONG_VAL*> norms;
    };
    const BillItemNames library = s.billLibrary ? BillItemNames(*s.billLibrary) : BillItemNames();
    std::vector<Block> blocks;
    std::vector<HUIZONG_VAL*> unbilled;
    for (const auto& [levels, entry] : maps.Of(s.mode)) {
        if (levels.front() == kUnbilled) {
            unbilled.push_back(entry.get());
        } else if (entry->bNormLine && !blocks.empty()) {
            entry->strName = JoinedRowTexts(*entry, &RowData::strMingcheng);
            blocks.back().norms.push_back(entry.get());
        } else {
            entry->strName = BillRowName(*entry, library);
            blocks.push_back({entry.get(), {}});
        }
    }
    // Within a bill code its groups come in the order group values are
    // listed everywhere, not by their bytes.
    std::stable_sort(blocks.begin(), blocks.end(), [mode = s.mode](const Block& x, const Block& y) {
        const RowData& a = *x.bill->listRow.front();
        const RowData& b = *y.bill->listRow.front();
        if (a.strQingdanCode != b.strQingdanCode)
            return a.strQingdanCode < b.strQingdanCode;
        return CompareModeGroups(mode, a, b) < 0;
    });
    // The saved places first, in saved order (a second copy of a key and
    // keys of vanished rows are passed over); the rest in code order.
    std::vector<const Block*> order;
    order.reserve(blocks.size());
    std::unordered_set<const Block*> placed;
    if (!saved.empty()) {
        std::unordered_map<std::string, const Block*> byKey;
        for (const Block& block : blocks)
            byKey.emplace(BillOrderKey(s.mode, PaixuRecordOf(*block.bill->listRow.front(), PaixuKind::Bill)), &block);
        for (const PaixuRecord& record : saved)
            if (auto it = byKey.find(BillOrderKey(s.mode, record)); it != byKey.end() && placed.insert(it->second).second)
                order.push_back(it->second);
    }
    for (const Block& block : blocks)
        if (!placed.count(&block))
            order.push_back(&block);

    // In a grouped mode the table comes group by group, as the quantity
    // summary does and as the grouped exports write it: a group's bill rows
    // (saved order, then code order), then its rows without a bill code
    // under a 未套清单项目 heading of its own. Grid and exports so number
    // every row alike.
    const auto groupLess = [mode = s.mode](const RowData* a, const RowData* b) {
        return CompareModeGroups(mode, *a, *b) < 0;
    };
    std::stable_sort(order.begin(), order.end(), [&](const Block* x, const Block* y) {
        return groupLess(x->bill->listRow.front(), y->bill->listRow.front());
    });
    std::vector<HUIZONG_VAL*> unbilledOrder = OrderInstallationRows(s.mode, unbilled);
    std::stable_sort(unbilledOrder.begin(), unbilledOrder.end(), [&](const HUIZONG_VAL* x, const HUIZONG_VAL* y) {
        return groupLess(x->listRow.front(), y->listRow.front());
    });

    std::vector<FilledRow> rows;
    int r = 0;
    auto nextBill = order.begin();
    auto nextUnbilled = unbilledOrder.begin();
    while (nextBill != order.end() || nextUnbilled != unbilledOrder.end()) {
        // The group that comes next, and whatever of it each list holds.
        const RowData* group = nextBill == order.end()               ? (*nextUnbilled)->listRow.front()
                               : nextUnbilled == unbilledOrder.end() ? (*nextBill)->bill->listRow.front()
                               : groupLess((*nextUnbilled)->listRow.front(), (*nextBill)->bill->listRow.front())
                                   ? (*nextUnbilled)->listRow.front()
                                   : (*nextBill)->bill->listRow.front();
        for (; nextBill != order.end() && !groupLess(group, (*nextBill)->bill->listRow.front()); ++nextBill) {
            rows.push_back(BillRow(s, w, *(*nextBill)->bill, ++r, stored));
            for (HUIZONG_VAL* norm : (*nextBill)->norms)
                rows.push_back(NormLine(s, w, *norm));
        }
        if (nextUnbilled == unbilledOrder.end() || groupLess(group, (*nextUnbilled)->listRow.front()))
            continue;
        FilledRow& heading = rows.emplace_back();
        heading.back = kAlternate;
        heading.mergeTo = static_cast<int>(w.Columns()) - 1;
        heading.cells.push_back({1, "未套清单项目", kRed});
        for (; nextUnbilled != unbilledOrder.end() && !groupLess(group, (*nextUnbilled)->listRow.front());
             ++nextUnbilled)
            rows.push_back(BillRow(s, w, **nextUnbilled, ++r, stored));
    }
    return rows;
}

// The scope rows in the detail's order: main rows (with the related rows
// that follow them) stably sorted by the style's columns; a related row
// whose main row is left out keeps its main row's place.
std::vector<RowData*> DetailOrder(const std::vector<RowData*>& scope, int style)
{
    // Floors and rooms in the order they are listed everywhere, the other
    // columns by their bytes.
    using Field = std::string RowData::*;
    using Key = std::array<Field, 4>;
    const Key key = style == 2 ? Key{&RowData::strMingcheng, &RowData::strFenbu, &RowData::strBuwei, &RowData::strGuige}
                               : Key{&RowData::strFenbu, &RowData::strBuwei, &RowData::strMingcheng, &RowData::strGuige};
    const auto before = [&key](const RowData& x, const RowData& y) {
        for (const Field field : key) {
            const bool group = field == &RowData::strFenbu || field == &RowData::strBuwei;
            const int order = group ? CompareGroupValues(x.*field, y.*field) : (x.*field).compare(y.*field);
            if (order != 0)
                return order < 0;
        }
        return false;
    };
    std::vector<std::vector<RowData*>> units;
    const RowData* lastMain = nullptr;
    for (RowData* row : scope) {
        const RowData* main = &row->MainRow();
        if (main != lastMain || units.empty())
            units.emplace_back();
        units.back().push_back(row);
        lastMain = main;
    }
    if (style == 2 || style == 3 || style == 4) {
        std::stable_sort(units.begin(), units.end(), [&](const auto& x, const auto& y) {
            return before(x.front()->MainRow(), y.front()->MainRow());
        });
    }
    std::vector<RowData*> ordered;
    ordered.reserve(scope.size());
    for (const auto& unit : units)
        ordered.insert(ordered.end(), unit.begin(), unit.end());
    return ordered;
}

// One item of the statistics: its first row, its quantities by column and
// how many of its rows had no value.
struct StatisticsItem {
    RowData* first = nullptr;
    std::vector<double> sums;  // by column, in the order columns were met
    std::vector<char> present;
    int unevaluated = 0;
    // Every figure of the item's line shows with the most decimals of its
    // rows (calc::CountedDecimals, at least 2): each row counts with its
    // own, so the line shows every digit it counted and no other (3-decimal
    // rows of 0.004 on three floors show 0.004 0.004 0.004 and 0.012, never
    // 0.00 0.00 0.00 beside a 合计 of 0.01; a 4-decimal row of 6.5625 shows
    // 6.5625).
    int decimals = 2;
};

// The items of the statistics and the group values, both in the order met.
struct StatisticsTally {
    std::vector<StatisticsItem> items;
    std::vector<std::string> columns;  // the group values, in the order met
};

// Adds up the listed rows' quantities by item and by group value
// (`listOrder` null: one column); counts the rows without a value in `result`.
StatisticsTally StatisticsAddUp(const FillSnapshot& s, const ListedTest& listed, const IncrementVariables& increments,
                                JinduState& progress, const std::vector<std::string>* listOrder, FillResult& result)
{
    using Item = StatisticsItem;
    StatisticsTally tally;
    std::vector<Item>& items = tally.items;
    std::unordered_map<std::string, std::size_t> itemOf;
    std::vector<std::string>& columns = tally.columns;
    std::unordered_map<std::string, std::size_t> columnOf;
    std::string key;
    std::size_t first = 0;
    for (const GroupedStretch& stretch : GroupScopeRows(s, listed, SummaryGroupKey(s), increments, progress)) {
        // The rows of a group share its floor or room: its column is found once.
        std::vector<std::size_t> groupColumn(stretch.firstRows.size(), 0);
        for (std::size_t group = 0; group < groupColumn.size(); ++group) {
            if (!stretch.listed[group] || !listOrder)
                continue;
            const RowData& row = *stretch.firstRows[group];
            const std::string& value = *ModeGroupField(row, s.mode);
            const auto [it, added] = columnOf.try_emplace(value, columns.size());
            if (added)
                columns.push_back(value);
            groupColumn[group] = it->second;
        }
        for (std::size_t i = 0; i < stretch.rows.size(); ++i) {
            const RowPart& part = stretch.rows[i];
            if (!stretch.listed[part.group])
                continue;
            RowData& row = *s.scopeRows[first + i];
            key.clear();
            AppendKeyPart(key, row.strMingcheng);
            AppendKeyPart(key, row.strGuige);
            AppendKeyPart(key, row.strDanwei);
            const auto [it, added] = itemOf.try_emplace(key, items.size());
            if (added)
                items.emplace_back().first = &row;
            Item& item = items[it->second];
            const std::size_t col = groupColumn[part.group];
            if (item.sums.size() <= col) {
                item.sums.resize(col + 1, 0.0);
                item.present.resize(col + 1, 0);
            }
            item.sums[col] = calc::AddQuantity(item.sums[col], part.quantity);
            item.present[col] = 1;
            item.decimals = std::max(item.decimals, calc::CountedDecimals(row.strDian));
            if (part.unevaluated) {
                ++item.unevaluated;
                ++result.unevaluatedRows;
            }
        }
        first += stretch.rows.size();
    }

    return tally;
}

// The columns' places in the order of the panel's list (`listOrder`), a
// value not in it after the others.
std::vector<std::size_t> StatisticsColumnOrder(const std::vector<std::string>& columns,
                                               const std::vector<std::string>* listOrder)
{
    std::vector<std::size_t> shownColumns(columns.size());
    for (std::size_t c = 0; c < shownColumns.size(); ++c)
        shownColumns[c] = c;
    if (listOrder) {
        std::unordered_map<std::string, std::size_t> place;
        for (std::size_t p = 0; p < listOrder->size(); ++p)
            place.try_emplace((*listOrder)[p], p);
        auto placeOf = [&](std::size_t c) {
            const auto it = place.find(columns[c]);
            return it == place.end() ? listOrder->size() : it->second;
        };
        std::stable_sort(shownColumns.begin(), shownColumns.end(),
                         [&](std::size_t x, std::size_t y) { return placeOf(x) < placeOf(y); });
    }
    return shownColumns;
}

// The quantity statistics: one row per item (name, location and unit), its
// quantities split by the group value of the mode (floor in mode 4, room in
// mode 2; none in another mode), a row total and foot rows of column
// totals per unit. A row adds the quantity the summary adds for it, and
// every figure, cell or total, is the sum of its rows' quantities rounded
// once when shown, as the summary's are: so the statistics, by floor or by
// room, and the summary agree. A line's figures show with its rows' decimals
// (StatisticsItem::decimals), a foot's with the most of its items', so the
// cells beside a 合计 add up to it on their face.
void FillStatistics(const FillSnapshot& s, const ListedTest& listed, const IncrementVariables& increments,
                    JinduState& progress, FillResult& result)
{
    const std::vector<std::string>* listOrder = s.mode == 4 ? &s.lists.floors : s.mode == 2 ? &s.lists.rooms : nullptr;
    using Item = StatisticsItem;
    StatisticsTally tally = StatisticsAddUp(s, listed, increments, progress, listOrder, result);
    const std::vector<Item>& items = tally.items;
    const std::vector<std::string>& columns = tally.columns;

    // Columns in the order of the panel's list; rows in the summary's
    // category order of item names and sizes. The rows without a floor or
    // room get a column titled as the panel lists them.
    const std::vector<std::size_t> shownColumns = StatisticsColumnOrder(columns, listOrder);
    std::vector<std::string> titles;
    for (const std::size_t c : shownColumns)
        titles.push_back(ShownGroupValue(columns[c]));
    result.columns = StatisticsLayout(titles, s.widths);

    std::vector<HUIZONG_VAL> entries(items.size());
    std::vector<HUIZONG_VAL*> byEntry;
    byEntry.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        entries[i].listRow.push_back(items[i].first);
        byEntry.push_back(&entries[i]);
    }
    const std::vector<HUIZONG_VAL*> order = OrderInstallationRows(1, byEntry);

    const int firstGroup = 4;
    const int totalCol = firstGroup + static_cast<int>(titles.size());
    // The foot's totals of one unit: 个, m and m2 make no sum.
    struct UnitTotals {
        std::string unit;
        std::vector<double> columns;  // by shown column
        std::vector<char> present;
        double total = 0;
        int decimals = 2;  // the most of its items'
    };
    std::vector<UnitTotals> feet;
    auto footOf = [&](const std::string& unit) -> UnitTotals& {
        for (UnitTotals& foot : feet)
            if (foot.unit == unit)
                return foot;
        UnitTotals& foot = feet.emplace_back();
        foot.unit = unit;
        foot.columns.assign(titles.size(), 0.0);
        foot.present.assign(titles.size(), 0);
        return foot;
    };
    auto number = [](FilledRow& row, int col, double value, int decimals) {
        row.cells.push_back({col, platform::FormatFixed(value, decimals), std::nullopt, true, kAlignRight});
    };
    result.rows.reserve(order.size() + 1);
    int r = 0;
    for (const HUIZONG_VAL* entry : order) {
        const Item& item = items[static_cast<std::size_t>(entry - entries.data())];
        const RowData& firstRow = *item.first;
        FilledRow& row = result.rows.emplace_back();
        ++r;
        row.unevaluated = item.unevaluated > 0;
        row.back = row.unevaluated ? kUnevaluated : r % 2 ? kWhite : kAlternate;
        row.cells.push_back({0, std::to_string(r), std::nullopt});
        row.cells.push_back({1, firstRow.strMingcheng, std::nullopt});
        row.cells.push_back({2, firstRow.strGuige, std::nullopt});
        row.cells.push_back({3, firstRow.strDanwei, std::nullopt});
        UnitTotals& foot = footOf(firstRow.strDanwei);
        foot.decimals = std::max(foot.decimals, item.decimals);
        double total = 0;
        if (listOrder) {
            for (std::size_t k = 0; k < shownColumns.size(); ++k) {
                const std::size_t c = shownColumns[k];
                if (c >= item.present.size() || !item.present[c])
                    continue;
                number(row, firstGroup + static_cast<int>(k), item.sums[c], item.decimals);
                foot.columns[k] = calc::AddQuantity(foot.columns[k], item.sums[c]);
                foot.present[k] = 1;
                total = calc::AddQuantity(total, item.sums[c]);
            }
        } else if (!item.sums.empty()) {
            total = item.sums.front();
        }
        number(row, totalCol, total, item.decimals);
        foot.total = calc::AddQuantity(foot.total, total);
    }
    if (feet.empty())
        footOf(std::string());
    for (const UnitTotals& totals : feet) {
        FilledRow& foot = result.rows.emplace_back();
        foot.back = kAlternate;
        foot.cells.push_back({1, "合计", std::nullopt});
        foot.cells.push_back({3, totals.unit, std::nullopt});
        for (std::size_t k = 0; k < totals.columns.size(); ++k)
            if (totals.present[k])
                number(foot, firstGroup + static_cast<int>(k), totals.columns[k], totals.decimals);
        number(foot, totalCol, totals.total, totals.decimals);
    }
}

}  // namespace

std::vector<TableColumn> SummaryLayout(int mode, bool withLocation, bool confirmed, bool review,
                                       const SetHuizong& show, const SetKuandu& widths)
{
    if (!GroupsInMode(mode))
        return {};
    std::vector<TableColumn> columns{{"序号", 50, true}};
    if (ModeHasFloor(mode) && show.iFenbu == 1)
        columns.push_back({"楼层", widths.iFenbu});
    if (ModeHasRoom(mode) && show.iBuwei == 1)
        columns.push_back({"房号", widths.iBuwei});
    columns.push_back({"项目名称", widths.iMing, false, true});
    if (withLocation)
        columns.push_back({"项目位置", widths.iGuige, false, true});
    if (show.iDanwei == 1)
        columns.push_back({"单位", widths.iDanwei});
    columns.push_back({"工程量", widths.iGong});
    if (confirmed)
        columns.push_back({"确认量", widths.iQueren});
    if (review)
        for (const char* title : {"(原)工程量", "改动增减量", "改动增减比例"})
            columns.push_back({title, widths.iGong});
    return columns;
}

std::vector<TableColumn> BillSummaryLayout(int mode, bool confirmed, bool review, const SetHuizong& show,
                                           const SetKuandu& widths)
{
    if (!GroupsInMode(mode))
        return {};
    // 序号 goes into a workbook as the number it is.
    std::vector<TableColumn> columns{{"序号", 50}};
    if (ModeHasFloor(mode) && show.iFenbu == 1)
        columns.push_back({"楼层", widths.iFenbu});
    if (ModeHasRoom(mode) && show.iBuwei == 1)
        columns.push_back({"房号", widths.iBuwei});
    // Codes are texts: "030412001001" keeps its leading zero in a workbook.
    columns.insert(columns.end(), {{"项目编码", 110, true},
                                   {"项目名称", widths.iMing, false, true},
                                   {"项目特征描述", 160, false, true},
                                   {"计量单位", widths.iDanwei},
                                   {"工程量", widths.iGong}});
    if (confirmed)
        columns.push_back({"确认量", widths.iQueren});
    if (review)
        for (const char* title : {"(原)工程量", "改动增减量", "改动增减比例"})
            columns.push_back({title, widths.iGong});
    return columns;
}

std::vector<TableColumn> StatisticsLayout(const std::vector<std::string>& groups, const SetKuandu& widths)
{
    // Widths never set take the summary's usual ones.
    auto width = [](int set, int usual) { return set > 0 ? set : usual; };
    std::vector<TableColumn> columns{{"序号", 50, true},
                                     {"项目名称", width(widths.iMing, 130), false, true},
                                     {"项目位置", width(widths.iGuige, 80), false, true},
                                     {"单位", width(widths.iDanwei, 40)}};
    for (const std::string& group : groups)
        columns.push_back({group, width(widths.iGong, 90)});
    columns.push_back({"合计", width(widths.iGong, 90)});
    return columns;
}

std::vector<TableColumn> DetailLayout(int style)
{
    std::vector<TableColumn> columns{{"序号", 50, true}};
    switch (style) {
    case 4:
        columns.insert(columns.end(), {{"项目名称", 130}, {"项目位置", 80}});
        break;
    case 2:
        columns.insert(columns.end(), {{"楼层", 80}, {"房号", 80}, {"项目位置", 80}});
        break;
    case 3:
        columns.insert(columns.end(), {{"楼层", 80}, {"房号", 80}, {"项目名称", 130}, {"项目位置", 80}});
        break;
    default:
        return {};
    }
    columns.insert(columns.end(), {{"备注", 80}, {"单位", 40}, {"计算式", 200}, {"扣减", 80, true},
                                   {"增量", 80, true}, {"小计", 90}, {"倍数", 40}, {"合计", 90}});
    return columns;
}

std::string SummaryRowFormula(const RowData& row, const IncrementVariables& increments, bool review)
{
    return review && row.iDelFlag == 1
        ? std::string("0")
        : FormulaWithIncrements(increments, CutFormula(row.strGong), row.strDinge, row.strQingdan);
}

std::optional<double> SummaryRowQuantity(const RowData& row, const CValueMap* variables,
                                         const IncrementVariables& increments, bool review)
{
    const std::string formula = SummaryRowFormula(row, increments, review);
    double value = 0;
    if (EvaluateValue(variables, formula, 1.0, value) != kEvalOk)
        return std::nullopt;
    const std::optional<double> multiple = calc::RowMultiple(variables, row.strXishu);
    if (!multiple)
        return std::nullopt;
    return calc::CountedQuantity(value, *multiple, row.strDian);
}

std::string ListedFormula(std::string formula, bool deletedInReview)
{
    return deletedInReview ? "（已删除）" + formula : formula;
}

DetailAmounts DetailRowAmounts(const RowData& row, const CValueMap* variables, const IncrementVariables& increments,
                               bool review)
{
    DetailAmounts amounts;
    amounts.unevaluated = !SummaryRowQuantity(row, variables, increments, review);
    const bool deleted = review && row.iDelFlag == 1;
    if (std::string errors = deleted ? std::string() : IncrementErrors(increments, row.strDinge, row.strQingdan);
        !errors.empty()) {
        amounts.subtotal = std::move(errors);
        return amounts;
    }
    const calc::RowAmounts shown =
        calc::ShownRowAmounts(variables, SummaryRowFormula(row, increments, review), row.strXishu, row.strDian);
    amounts.subtotal = shown.subtotal;
    amounts.total = shown.total;
    return amounts;
}

// The detail rows of one entry: in 家装 (4) under "楼层->房号：" headers, in
// 工装 (2) under "项目名称：" headers, in 普通 (3) without headers and with
// alternating backgrounds.
std::vector<FilledRow> FillDetailRowsByRoom(int style, const std::vector<RowData*>& rows, int& counter,
                                            const CValueMap* variables, const IncrementVariables& increments,
                                            bool review)
{
    std::vector<FilledRow> out;
    const RowWriter w(DetailLayout(style));
    std::optional<std::string> group;
    for (RowData* data : rows) {
        const RowData& r = *data;
        if (style == 4 || style == 2) {
            std::string text = style == 4
                ? "楼层->房号：" + ShownGroupValue(r.strFenbu) + "->" + ShownGroupValue(r.strBuwei)
                : "项目名称：" + r.strMingcheng;
            if (!group || *group != text) {
                FilledRow& header = out.emplace_back();
                ++counter;
                header.back = kAlternate;
                header.mergeTo = style == 4 ? 10 : 11;
                header.cells.push_back({1, text, std::nullopt});
                group = std::move(text);
            }
        }
        FilledRow& row = out.emplace_back();
        const int number = ++counter;
        row.row = data;
        if (style == 3)
            row.back = number % 2 ? kWhite : kAlternate;
        w.Put(row, "楼层", r.strFenbu);
        w.Put(row, "房号", r.strBuwei);
        w.Put(row, "项目名称", r.strMingcheng);
        w.Put(row, "项目位置", r.strGuige);
        w.Put(row, "备注", r.strBeizhu);
        w.Put(row, "单位", r.strDanwei);
        const std::string formula = CutFormula(r.strGong);
        const std::string increment = r.strDinge.empty() ? std::string() : ExpandBraceVariables(increments, r.strDinge);
        const std::string deduction =
            r.strQingdan.empty() ? std::string() : ExpandBraceVariables(increments, r.strQingdan);
        w.Put(row, "计算式", ListedFormula(formula, review && r.iDelFlag == 1));
        w.Put(row, "扣减", deduction);
        w.Put(row, "增量", increment);
        // With the row's own decimals, as the data table and the detail
        // panes show the row.
        const DetailAmounts amounts = DetailRowAmounts(r, variables, increments, review);
        if (amounts.unevaluated) {
            row.unevaluated = true;
            row.back = kUnevaluated;
        }
        w.Put(row, "小计", amounts.subtotal);
        w.Put(row, "倍数", r.strXishu);
        w.Put(row, "合计", amounts.total);
    }
    return out;
}

namespace {

// The detail table: the listed names' rows in the detail order under one entry.
void FillDetail(const FillSnapshot& s, const TextSet& names, const IncrementVariables& increments,
                JinduState& progress, FillResult& result)
{
    HUIZONG_VAL& entry = result.maps.EntryFor(1, RowData(), false);
    for (RowData* row : DetailOrder(s.scopeRows, s.mode)) {
        progress.Step();
        if (!names.count(row->strMingcheng))
            continue;
        entry.listRow.push_back(row);
        if (row->strFlag.empty())
            entry.bAllMarked = false;
    }
    int counter = 0;
    result.rows = FillDetailRowsByRoom(s.mode, entry.listRow, counter, s.variables, increments, s.review);
    result.unevaluatedRows = static_cast<int>(
        std::count_if(result.rows.begin(), result.rows.end(), [](const FilledRow& row) { return row.unevaluated; }));
    progress.Step(3);
}

// The summaries' entries: each listed row's quantity added to the entry of
// its group (in the bill summary also to the norm line under its bill row).
void AddUpSummaryEntries(const FillSnapshot& s, const ListedTest& listed, const IncrementVariables& increments,
                         bool billSummary, JinduState& progress, FillResult& result)
{
    const GroupKey keyOf = billSummary ? GroupKey([&](const RowData& row, std::string& key) {
        JoinBillGroup(s.mode, row, s.withLocation, key);
    })
                                       : SummaryGroupKey(s);
    // The stretches in row order, so every entry lists and adds its rows
    // in row order.
    std::size_t first = 0;
    // The bill summary's entries of each group key, found once: every
    // stretch meets most groups again.
    std::unordered_map<std::string, std::array<HUIZONG_VAL*, 2>> billEntries;
    std::string key;
    for (const GroupedStretch& stretch : GroupScopeRows(s, listed, keyOf, increments, progress)) {
        // A row of the bill summary counts in its bill row and in the
        // norm line under it.
        std::vector<std::array<HUIZONG_VAL*, 2>> entries(stretch.firstRows.size(), {nullptr, nullptr});
        for (std::size_t group = 0; group < entries.size(); ++group) {
            if (!stretch.listed[group])
                continue;
            const RowData& row = *stretch.firstRows[group];
            if (!billSummary) {
                entries[group][0] = &result.maps.EntryFor(s.mode, row, s.withLocation);
                continue;
            }
            keyOf(row, key);
            auto [known, added] = billEntries.try_emplace(key, std::array<HUIZONG_VAL*, 2>{nullptr, nullptr});
            if (added) {
                known->second[0] = &result.maps.EntryAt(s.mode, BillLevels(s.mode, row, s.withLocation, false));
                if (!row.strQingdanCode.empty() && !row.strDingeCode.empty()) {
                    HUIZONG_VAL& line = result.maps.EntryAt(s.mode, BillLevels(s.mode, row, s.withLocation, true));
                    line.bNormLine = true;
                    known->second[1] = &line;
                }
            }
            entries[group] = known->second;
        }
        for (std::size_t i = 0; i < stretch.rows.size(); ++i) {
            const RowPart& part = stretch.rows[i];
            if (!entries[part.group][0])
                continue;
            for (HUIZONG_VAL* entry : entries[part.group])
                if (entry)
                    AddRowPart(*entry, part, s.scopeRows[first + i], s.review);
            if (part.unevaluated)
                ++result.unevaluatedRows;
        }
        first += stretch.rows.size();
    }
}

}  // namespace

FillResult FillTable(const FillSnapshot& s, platform::Database& db, JinduState& progress)
{
    progress.SetTotal(static_cast<int>(s.scopeRows.size()) + 4);
    ManageFile store;
    IncrementVariables increments;
    LoadIncrementVariables(increments, db);

    const bool quantitySummary = s.kind == kSummaryTable;
    std::vector<PaixuRecord> saved;
    if (quantitySummary && GroupsInMode(s.mode))
        saved = store.Access_ReadPaixu(db, PaixuKind::Quantity, s.mode);
    else if (s.kind == kBillSummaryTable && GroupsInMode(s.mode))
        saved = store.Access_ReadPaixu(db, PaixuKind::Bill, s.mode);
    progress.Step();

    FillResult result;
    const TextSet names = SetOf(s.lists.names);
    if (s.kind == kDetailTable) {
        FillDetail(s, names, increments, progress, result);
        return result;
    }

    const TextSet floors = SetOf(s.lists.floors);
    const TextSet rooms = SetOf(s.lists.rooms);
    // The lists test texts of the mode's key only: the rows of an entry
    // pass or fail together.
    const ListedTest listed = [&](const RowData& row) {
        if (!names.count(row.strMingcheng))
            return false;
        if ((s.mode == 2 || s.mode == 5) && !rooms.count(row.strBuwei))
            return false;
        return !((s.mode == 4 || s.mode == 5) && !floors.count(row.strFenbu));
    };
    if (s.kind == kStatisticsTable) {
        FillStatistics(s, listed, increments, progress, result);
        progress.Step(3);
        return result;
    }
    const bool billSummary = s.kind == kBillSummaryTable;
    if (GroupsInMode(s.mode)) {
        AddUpSummaryEntries(s, listed, increments, billSummary, progress, result);
    } else {
        progress.Step(static_cast<int>(s.scopeRows.size()));
    }
    progress.Step();

    if ((quantitySummary || billSummary) && GroupsInMode(s.mode)) {
        const RowWriter w(billSummary ? BillSummaryLayout(s.mode, s.confirmed, s.review, s.show, SetKuandu{})
                                      : SummaryLayout(s.mode, s.withLocation, s.confirmed, s.review, s.show,
                                                      SetKuandu{}));
        std::optional<ConfirmedQuantities> stored;
        if (w.Has("确认量")) {
            stored.emplace(store, db, s.mode);
            if (quantitySummary)
                MarkUnitlessConfirmedLines(result.maps, s.mode, s.scopeRows);
        }
        if (billSummary) {
            result.rows = BillSummaryRows(s, w, result.maps, saved, stored ? &*stored : nullptr);
        } else {
            const std::vector<HUIZONG_VAL*> order = OrderedEntries(result.maps, s.mode, s.withLocation, saved);
            result.rows.reserve(order.size());
            int r = 0;
            for (HUIZONG_VAL* entry : order)
                result.rows.push_back(SummaryRow(s, w, *entry, ++r, stored ? &*stored : nullptr));
        }
    }
    progress.Step(2);
    return result;
}

std::string SummaryLineKey(bool bill, int mode, const RowData& row, bool withLocation)
{
    std::string key;
    if (!bill) {
        SummaryMaps::JoinLevels(mode, row, withLocation, key);
        return key;
    }
    for (const std::string& level : BillLevels(mode, row, withLocation, false))
        AppendKeyPart(key, level);
    return key;
}

std::string SummaryQuantityText(const HUIZONG_VAL& entry)
{
    return SummaryQuantityFigure(entry.dbQuantity);
}

std::string SummaryQuantityFigure(double quantity)
{
    return platform::FormatFixed(quantity, kSummaryDecimals);
}

std::string ConfirmedQuantityText(const std::string& stored)
{
    const std::string text = platform::TrimBlanks(stored);
    if (text.empty())
        return stored;
    // A sign, digits with at most one point among or around them, nothing else.
    std::string_view digits = text;
    if (digits.front() == '+' || digits.front() == '-')
        digits.remove_prefix(1);
    const std::size_t point = digits.find('.');
    const bool number = digits.find_first_not_of("0123456789.") == std::string_view::npos &&
                        digits.find_first_of("0123456789") != std::string_view::npos &&
                        (point == std::string_view::npos || digits.find('.', point + 1) == std::string_view::npos);
    return number ? platform::FormatFixed(calc::ReadNumber(text), kSummaryDecimals) : stored;
}

QuantityChange CompareQuantities(double computed, const std::string& confirmedText, double base)
{
    // A confirmed quantity above 0 replaces the computed one; one of 0 or
    // less replaces it by 0 only when its text begins with "0" (a text that
    // is no number leaves it).
    const std::string text = platform::TrimBlanks(confirmedText);
    double compared = computed;
    if (!text.empty()) {
        const double confirmed = calc::ReadNumber(text);
        if (confirmed > 0)
            compared = confirmed;
        else if (text.front() == '0')
            compared = 0.0;
    }
    return calc::CompareQuantity(compared, base);
}
