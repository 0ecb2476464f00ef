/*
 * Puts summary entries into a fixed trade order without changing them: the results are new lists
 * of the caller's own pointers. OrderInstallationRows picks a grouping from the mode, and
 * OrderInPasses does the work for each of them. It derives a place for every entry from the
 * entry's first row, then sorts by pass, bucket, name group and spec. The bucket, name key and
 * spec key come from the public helpers, so a change in one of them shifts the order in all six
 * modes.
 */
#include "tableview/CategoryOrder.h"

#include "Ordaline/Records.h"
#include "platform/TextOrder.h"
#include "tables/SummaryEntries.h"
#include "tableview/SpecNumber.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <numeric>
#include <unordered_map>

namespace {

// An exact, case-sensitive search: "pvc" does not count as "PVC".
bool NameHas(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// Which group value an entry's pass is, from its first row. Pairs are kept
// as pairs: floor 1 with room 2层 is not floor 12 with room 层.
enum class PassKey { None, Buwei, Xitong, Fenbu, FenbuBuwei, FenbuXitong };

std::string PassKeyOf(PassKey kind, const RowData& row)
{
    // The length in front keeps pairs apart: "1" with "2层" gives "1:12层" and "12" with "层" gives
    // "2:12层", where plain joining would give 12层 for both.
    auto pair = [](const std::string& a, const std::string& b) {
        return std::to_string(a.size()) + ':' + a + b;
    };
    switch (kind) {
    // One empty key for every row puts the whole list into a single pass.
    case PassKey::None:
        return {};
    case PassKey::Buwei:
        return row.strBuwei;
    case PassKey::Xitong:
        return row.strXitong;
    case PassKey::Fenbu:
        return row.strFenbu;
    case PassKey::FenbuBuwei:
        return pair(row.strFenbu, row.strBuwei);
    case PassKey::FenbuXitong:
        return pair(row.strFenbu, row.strXitong);
    }
    return {};
}

// The sort keys of one entry, compared in the order of the fields.
struct CategoryPlace {
    size_t pass = 0;
    int bucket = 0;
    size_t group = 0;  // the name group, numbered as created
    SpecSortKey spec;
};

std::vector<HUIZONG_VAL*> OrderInPasses(std::span<HUIZONG_VAL* const> entries, PassKey kind)
{
    std::vector<CategoryPlace> places(entries.size());
    std::unordered_map<std::string, size_t> passes;
    // A name group per pass, bucket and name; its sort key made once.
    std::unordered_map<std::string, size_t> groupIndex;
    std::vector<std::string> groupKeys;
    static const RowData kNoRow;
    for (size_t i = 0; i < entries.size(); ++i) {
        // An entry without rows is placed by the texts of a default record, since front() of an
        // empty list must not be read.
        const RowData& first = entries[i]->listRow.empty() ? kNoRow : *entries[i]->listRow.front();
        CategoryPlace& place = places[i];
        // The size is taken before the insertion, so a new key gets the next number and a known
        // one keeps its own: 2层, 1层, 2层 become 0, 1, 0. Passes therefore follow first appearance,
        // not the sorted value.
        place.pass = passes.try_emplace(PassKeyOf(kind, first), passes.size()).first->second;
        place.bucket = InstallationBucketOf(first.strMingcheng, first.strGuige);
        // The bucket is part of the key because the spec can change it: 支架 with PC20 falls into 5,
        // with L40 into 8, and these must be separate groups.
        std::string group = std::to_string(place.pass) + ':' + std::to_string(place.bucket) + ':' + first.strMingcheng;
        const auto [it, added] = groupIndex.try_emplace(std::move(group), groupKeys.size());
        // A new group's number equals the current size of groupKeys, so its key has to be appended
        // exactly once, here.
        if (added)
            groupKeys.push_back(platform::GbkSortKey(InstallationNameKey(first.strMingcheng)));
        place.group = it->second;
        place.spec = SpecSortKeyOf(first.strGuige);
    }
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Indices are sorted, not entries, so the places stay where they are. Stability keeps entries
    // with equal places in their input order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const CategoryPlace& x = places[a];
        const CategoryPlace& y = places[b];
        if (x.pass != y.pass)
            return x.pass < y.pass;
        if (x.bucket != y.bucket)
            return x.bucket < y.bucket;
        // Different names can share a key: 单联开关 and 开关单联 both become 开关单联. Comparing the group
        // number next stops their specs from mixing.
        if (x.group != y.group) {
            // Groups of one name key keep the order they were made in.
            const int byKey = groupKeys[x.group].compare(groupKeys[y.group]);
            return byKey != 0 ? byKey < 0 : x.group < y.group;
        }
        return x.spec < y.spec;
    });
    std::vector<HUIZONG_VAL*> ordered;
    ordered.reserve(entries.size());
    for (size_t i : order)
        ordered.push_back(entries[i]);
    return ordered;
}

}  // namespace

// The first matching test wins, so their order is part of the rule: 开关箱 is 1 and not 3, 电缆桥架 is 4
// and not 7. What matches nothing gets 8.
int InstallationBucketOf(std::string_view name, std::string_view spec)
{
    std::string text(name);
    text += spec;
    if (NameHas(name, "箱") || NameHas(name, "配电柜"))
        return 1;
    if (NameHas(name, "灯"))
        return 2;
    if (NameHas(name, "开关") || NameHas(name, "插座"))
        return 3;
    if (NameHas(name, "CT") || NameHas(name, "桥架") || NameHas(name, "线槽"))
        return 4;
    // Looked up in name and spec together, so a sleeve named only in the spec also keeps the PC
    // and PVC tests from matching.
    const bool sleeve = NameHas(text, "套管");
    // 电线管 fails the first test because it contains 线, and is caught by the last one; without that
    // it would go on to the wires in 6.
    if ((NameHas(name, "管") && !NameHas(name, "套管") && !NameHas(name, "线") && !NameHas(name, "电缆")) ||
        (NameHas(text, "PC") && !sleeve) || (NameHas(name, "PVC") && !sleeve) || NameHas(text, "电线管"))
        return 5;
    // 接线 is excluded so that 接线盒 does not count as a wire; with no BV in its spec it ends in 8.
    if ((NameHas(name, "线") && !NameHas(name, "接线")) || NameHas(text, "BV"))
        return 6;
    if (NameHas(name, "缆"))
        return 7;
    return 8;
}

// Moves a device word to the front so that items of one kind sort together: 单联开关 becomes 开关单联. The
// list's order decides when several occur, so 开关插座 becomes 插座开关.
std::string InstallationNameKey(std::string_view name)
{
    static constexpr std::array<std::string_view, 9> kDeviceWords = {
        "插座", "开关", "按钮", "接线盒", "套管", "荧光灯", "指示灯", "吸顶灯", "筒灯"};
    std::string key(name);
    for (std::string_view word : kDeviceWords) {
        if (!NameHas(key, word))
            continue;
        // The search resumes at the place of the erasure, which also catches a word repeated
        // directly after itself.
        for (size_t at = key.find(word); at != std::string::npos; at = key.find(word, at))
            key.erase(at, word.size());
        return std::string(word) + key;
    }
    return key;
}

// Numbers count only between equal texts and compare by value, so 20 comes before 100, which a
// text comparison would reverse.
bool SpecSortKey::operator<(const SpecSortKey& other) const
{
    const int byText = text.compare(other.text);
    return byText != 0 ? byText < 0 : number < other.number;
}

SpecSortKey SpecSortKeyOf(std::string_view spec)
{
    std::string text;
    std::string number;
    SplitSpecNumber(spec, text, number);
    SpecSortKey key;
    // A lone "?" stands for a character the spec's code page lacked: it sorts
    // as "$" does.
    key.text = platform::GbkSortKey(text == "?" ? std::string("$") : text);
    // If from_chars cannot read the digits it leaves key.number as it was, so such a spec sorts
    // with the key's initial number.
    if (!number.empty())
        std::from_chars(number.data(), number.data() + number.size(), key.number);
    return key;
}

std::vector<HUIZONG_VAL*> OrderInstallationRowsByName(std::span<HUIZONG_VAL* const> entries)
{
    return OrderInPasses(entries, PassKey::None);
}

std::vector<HUIZONG_VAL*> OrderInstallationRowsByBuwei(std::span<HUIZONG_VAL* const> entries)
{
    return OrderInPasses(entries, PassKey::Buwei);
}

std::vector<HUIZONG_VAL*> OrderInstallationRowsByXitong(std::span<HUIZONG_VAL* const> entries)
{
    return OrderInPasses(entries, PassKey::Xitong);
}

std::vector<HUIZONG_VAL*> OrderInstallationRowsByFenbu(std::span<HUIZONG_VAL* const> entries)
{
    return OrderInPasses(entries, PassKey::Fenbu);
}

// Passes are numbered by pair as they first appear: (A,1), (B,1), (A,2) stay in that order, so A's
// passes are adjacent only if the input has them so.
std::vector<HUIZONG_VAL*> OrderInstallationRowsByFenbuBuwei(std::span<HUIZONG_VAL* const> entries)
{
    return OrderInPasses(entries, PassKey::FenbuBuwei);
}

std::vector<HUIZONG_VAL*> OrderInstallationRowsByFenbuXitong(std::span<HUIZONG_VAL* const> entries)
{
    return OrderInPasses(entries, PassKey::FenbuXitong);
}

// Modes 1 to 6 choose the grouping; any other mode returns the entries in their given order.
std::vector<HUIZONG_VAL*> OrderInstallationRows(int mode, std::span<HUIZONG_VAL* const> entries)
{
    switch (mode) {
    case 1:
        return OrderInstallationRowsByName(entries);
    case 2:
        return OrderInstallationRowsByBuwei(entries);
    case 3:
        return OrderInstallationRowsByXitong(entries);
    case 4:
        return OrderInstallationRowsByFenbu(entries);
    case 5:
        return OrderInstallationRowsByFenbuBuwei(entries);
    case 6:
        return OrderInstallationRowsByFenbuXitong(entries);
    default:
        return {entries.begin(), entries.end()};
    }
}
