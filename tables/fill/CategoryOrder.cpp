/*
 * Sorts summary entries into passes by a group value and, within a pass, by category bucket, name
 * and size, judging each entry by its first row. The public functions differ only in the PassKey
 * they hand to OrderInPasses. That function numbers each entry's pass, name and size, then
 * replaces the numbers by sort ranks, so that keys are made once per distinct text and the final
 * sort compares only integers. Its maps hold views into the rows, which must not change during a
 * call. Only the pointers are reordered; the entries stay as they are.
 */
#include "tables/fill/CategoryOrder.h"

#include "Ordaline/Records.h"
#include "platform/TextOrder.h"
#include "tables/fill/SummaryEntries.h"
#include "tables/fill/SpecNumber.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <numeric>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace {

bool NameHas(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// Which group values make an entry's pass, from its first row. Pairs are
// kept as pairs: floor 1 with room 2层 is not floor 12 with room 层.
enum class PassKey { None, Buwei, Xitong, Fenbu, FenbuBuwei, FenbuXitong };

using TextPair = std::pair<std::string_view, std::string_view>;

// The second hash is mixed with a shifted copy of the first. A plain XOR would give 0 for every
// pair of equal texts and the same value for a pair and its reverse.
struct TextPairHash {
    size_t operator()(const TextPair& p) const noexcept
    {
        const size_t a = std::hash<std::string_view>()(p.first);
        return a ^ (std::hash<std::string_view>()(p.second) + 0x9E3779B97F4A7C15ull + (a << 6) + (a >> 2));
    }
};

// The outer group comes first in the pair, because passes are sorted by the first text and then by
// the second. None gives every row the same empty pair, which puts all entries into one pass.
TextPair PassKeyOf(PassKey kind, const RowData& row)
{
    switch (kind) {
    case PassKey::None:
        return {};
    case PassKey::Buwei:
        return {row.strBuwei, {}};
    case PassKey::Xitong:
        return {row.strXitong, {}};
    case PassKey::Fenbu:
        return {row.strFenbu, {}};
    case PassKey::FenbuBuwei:
        return {row.strFenbu, row.strBuwei};
    case PassKey::FenbuXitong:
        return {row.strFenbu, row.strXitong};
    }
    return {};
}

// Numbers each distinct text by the sort order of a key made from it, equal
// keys sharing a number; every key is made once however often its text
// comes.
template <class Key>
class TextRanks {
public:
    template <class MakeKey>
    size_t Add(std::string_view text, MakeKey makeKey)
    {
        // Returns the text's number by first appearance, not its rank, which is known only once
        // all texts are in. Only the view is stored, so the text must outlive this object.
        const auto [it, added] = m_index.try_emplace(text, m_keys.size());
        if (added)
            m_keys.push_back(makeKey(text));
        return it->second;
    }
    // The rank of every index given by Add.
    std::vector<size_t> Ranks() const
    {
        std::vector<size_t> order(m_keys.size());
        std::iota(order.begin(), order.end(), size_t{0});
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return m_keys[a] < m_keys[b]; });
        std::vector<size_t> ranks(m_keys.size());
        size_t rank = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            // Equal keys are neighbours after the sort, so the rank rises only where the key
            // really grows: the keys b, a, b get the ranks 1, 0, 1. That is also why an unstable
            // sort is enough here.
            if (i > 0 && m_keys[order[i - 1]] < m_keys[order[i]])
                ++rank;
            ranks[order[i]] = rank;
        }
        return ranks;
    }

private:
    std::unordered_map<std::string_view, size_t> m_index;
    std::vector<Key> m_keys;
};

// pass, nameKey and size first hold numbers by appearance and are turned into ranks before the
// sort; bucket and group are final when set.
struct CategoryPlace {
    size_t pass = 0;
    int bucket = 0;
    size_t nameKey = 0;  // rank of the name key
    size_t group = 0;    // the name group, numbered as created
    size_t size = 0;     // rank of the size
};

std::vector<HUIZONG_VAL*> OrderInPasses(std::span<HUIZONG_VAL* const> entries, PassKey kind)
{
    std::vector<CategoryPlace> places(entries.size());
    std::unordered_map<TextPair, size_t, TextPairHash> passes;
    std::unordered_map<TextPair, int, TextPairHash> buckets;  // by name and size
    struct GroupKey {
        size_t pass;
        int bucket;
        std::string_view name;
        bool operator==(const GroupKey&) const = default;
    };
    struct GroupKeyHash {
        size_t operator()(const GroupKey& g) const noexcept
        {
            return std::hash<std::string_view>()(g.name) ^ (g.pass * 0x9E3779B97F4A7C15ull) ^
                static_cast<size_t>(g.bucket);
        }
    };
    std::unordered_map<GroupKey, size_t, GroupKeyHash> groups;
    TextRanks<std::string> names;
    TextRanks<SizeSortKey> sizes;
    static const RowData kNoRow;
    for (size_t i = 0; i < entries.size(); ++i) {
        // An entry without rows is placed as a default row would be. The row is static, so views
        // into it stay valid. The entry pointers themselves must not be null.
        const RowData& first = entries[i]->listRow.empty() ? kNoRow : *entries[i]->listRow.front();
        CategoryPlace& place = places[i];
        place.pass = passes.try_emplace(PassKeyOf(kind, first), passes.size()).first->second;
        const auto bucket = buckets.try_emplace(TextPair(first.strMingcheng, first.strGuige), 0).first;
        // 0 marks a bucket not worked out yet, since InstallationBucketOf returns 1 to 8.
        if (bucket->second == 0)
            bucket->second = InstallationBucketOf(first.strMingcheng, first.strGuige);
        place.bucket = bucket->second;
        // Different names can share a name key: "暗插座" and "插座暗" both give "插座暗". The group number,
        // made from the exact name, keeps them apart.
        place.group = groups.try_emplace(GroupKey{place.pass, place.bucket, first.strMingcheng}, groups.size())
                          .first->second;
        place.nameKey = names.Add(first.strMingcheng, [](std::string_view name) {
            return platform::GbkSortKey(InstallationNameKey(name));
        });
        place.size = sizes.Add(first.strGuige, SizeSortKeyOf);
    }
    // Groups come in the order their values are listed everywhere: the
    // floor first, then the room or system within it.
    std::vector<std::pair<TextPair, size_t>> passOrder(passes.begin(), passes.end());
    std::sort(passOrder.begin(), passOrder.end(), [](const auto& x, const auto& y) {
        if (const int first = CompareGroupValues(x.first.first, y.first.first); first != 0)
            return first < 0;
        if (const int second = CompareGroupValues(x.first.second, y.first.second); second != 0)
            return second < 0;
        // Different texts may compare as equal, and the map lists them in no fixed order, so first
        // appearance settles the tie and keeps the result repeatable.
        return x.second < y.second;
    });
    std::vector<size_t> passRanks(passOrder.size());
    // Inverts the sorted list, from place to old number into old number to place: if pass 1 sorts
    // before pass 0, passRanks becomes {1, 0}.
    for (size_t rank = 0; rank < passOrder.size(); ++rank)
        passRanks[passOrder[rank].second] = rank;
    const std::vector<size_t> nameRanks = names.Ranks();
    const std::vector<size_t> sizeRanks = sizes.Ranks();
    for (CategoryPlace& place : places) {
        place.pass = passRanks[place.pass];
        place.nameKey = nameRanks[place.nameKey];
        place.size = sizeRanks[place.size];
    }
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Groups of one name key keep the order they were made in; entries of
    // equal sizes keep theirs.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const CategoryPlace& x = places[a];
        const CategoryPlace& y = places[b];
        // group stands before size so that names sharing a key do not mix: sizes 10 and 20 of one
        // name stay together, and size 15 of the other does not fall between them.
        return std::tie(x.pass, x.bucket, x.nameKey, x.group, x.size) <
            std::tie(y.pass, y.bucket, y.nameKey, y.group, y.size);
    });
    std::vector<HUIZONG_VAL*> ordered;
    ordered.reserve(entries.size());
    for (size_t i : order)
        ordered.push_back(entries[i]);
    return ordered;
}

}  // namespace

// The first test that fits decides, so their order is part of the rule: "开关箱" gives 1 and not 3,
// and "电缆桥架" gives 4 and not 7.
int InstallationBucketOf(std::string_view name, std::string_view size)
{
    std::string text(name);
    text += size;
    if (NameHas(name, "箱") || NameHas(name, "配电柜"))
        return 1;
    if (NameHas(name, "灯"))
        return 2;
    if (NameHas(name, "开关") || NameHas(name, "插座"))
        return 3;
    if (NameHas(name, "CT") || NameHas(name, "桥架") || NameHas(name, "线槽"))
        return 4;
    const bool sleeve = NameHas(text, "套管");
    // Names with "线" are left to the next test, but "电线管" is let back in by the last part. "套管" is
    // kept out, so "PVC套管" with an empty size ends in 8.
    if ((NameHas(name, "管") && !NameHas(name, "套管") && !NameHas(name, "线") && !NameHas(name, "电缆")) ||
        (NameHas(text, "PC") && !sleeve) || (NameHas(name, "PVC") && !sleeve) || NameHas(text, "电线管"))
        return 5;
    // "接线盒" contains "线" but is held back by "接线" and, with an empty size, goes to 8. A "BV" in
    // the size is enough for 6 if no earlier test fits.
    if ((NameHas(name, "线") && !NameHas(name, "接线")) || NameHas(text, "BV"))
        return 6;
    if (NameHas(name, "缆"))
        return 7;
    return 8;
}

std::string InstallationNameKey(std::string_view name)
{
    static constexpr std::array<std::string_view, 9> kDeviceWords = {
        "插座", "开关", "按钮", "接线盒", "套管", "荧光灯", "指示灯", "吸顶灯", "筒灯"};
    std::string key(name);
    // Moves the device word to the front so that names of one device sort together: "暗装开关" becomes
    // "开关暗装". Only the first listed word that occurs is moved, so "开关插座" becomes "插座开关".
    for (std::string_view word : kDeviceWords) {
        if (!NameHas(key, word))
            continue;
        for (size_t at = key.find(word); at != std::string::npos; at = key.find(word, at))
            key.erase(at, word.size());
        return std::string(word) + key;
    }
    return key;
}

bool SizeSortKey::operator<(const SizeSortKey& other) const
{
    // The number counts only between equal texts and is compared by value: after the same text, 25
    // comes before 100, though as characters "100" would come first.
    const int byText = text.compare(other.text);
    return byText != 0 ? byText < 0 : number < other.number;
}

SizeSortKey SizeSortKeyOf(std::string_view size)
{
    std::string text;
    std::string number;
    SplitSpecNumber(size, text, number);
    SizeSortKey key;
    // A lone "?" stands for a character the size's code page lacked: it sorts
    // as "$" does.
    key.text = platform::GbkSortKey(text == "?" ? std::string("$") : text);
    // from_chars leaves its target alone when it cannot read a number, so such a size keeps the
    // key's initial one.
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

std::vector<HUIZONG_VAL*> OrderInstallationRowsByFenbuBuwei(std::span<HUIZONG_VAL* const> entries)
{
    // Buwei is compared only between entries whose Fenbu compare as equal, so each Fenbu runs
    // through its own Buwei values.
    return OrderInPasses(entries, PassKey::FenbuBuwei);
}

std::vector<HUIZONG_VAL*> OrderInstallationRowsByFenbuXitong(std::span<HUIZONG_VAL* const> entries)
{
    return OrderInPasses(entries, PassKey::FenbuXitong);
}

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
    // Any mode outside 1 to 6 returns the entries in the order given.
    default:
        return {entries.begin(), entries.end()};
    }
}
