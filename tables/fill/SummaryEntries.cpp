/*
 * Supplies the rules by which rows become summary lines: which of floor, room and system a mode
 * groups by, how group values compare, and which keys tell lines apart. ScopeRowsOf picks the rows
 * whose texts are ticked in the key sets, and SummaryMaps finds or creates the entry a row belongs
 * to. The confirmed-quantity keys are taken from the first row of an entry, so entries need their
 * rows before those keys are asked for. MarkUnitlessConfirmedLines must also run before
 * QuerenliangKeysOf, which reads the mark it leaves.
 */
#include "tables/fill/SummaryEntries.h"

#include "Ordaline/Records.h"
#include "platform/SideBySide.h"
#include "platform/TextOrder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <unordered_map>

namespace {

// Turns modes 1 to 6 into indexes 0 to 5. Some callers drop the result and want just the exception
// for a mode out of range.
std::size_t ModeIndex(int mode)
{
    if (mode < 1 || mode > 6)
        throw std::invalid_argument("summary mode out of range: " + std::to_string(mode));
    return static_cast<std::size_t>(mode - 1);
}

}  // namespace

// The three tests together define the modes: 1 groups by nothing, 2 by room, 3 by system, 4 by
// floor, 5 by floor and room, 6 by floor and system.
bool ModeHasFloor(int mode)
{
    return mode == 4 || mode == 5 || mode == 6;
}
bool ModeHasRoom(int mode)
{
    return mode == 2 || mode == 5;
}
bool ModeHasSystem(int mode)
{
    return mode == 3 || mode == 6;
}

// The floor is asked first, so modes 5 and 6 give the title of their outer group; mode 1 gives
// null.
const char* ModeGroupTitle(int mode)
{
    return ModeHasFloor(mode) ? "楼层" : ModeHasRoom(mode) ? "房号" : ModeHasSystem(mode) ? "系统" : nullptr;
}

std::string ShownGroupValue(const std::string& value)
{
    return value.empty() ? std::string("空") : value;
}

int CompareGroupValues(std::string_view a, std::string_view b)
{
    // The empty value is settled here because it must come last, where a plain text comparison
    // would put it first. Two empty values are equal.
    if (a.empty() || b.empty())
        return a.empty() == b.empty() ? 0 : a.empty() ? 1 : -1;
    return platform::CompareNaturalOrder(a, b);
}

int CompareModeGroups(int mode, const RowData& a, const RowData& b)
{
    // The fields go from the outer group to the inner one, and a field the mode does not group by
    // counts as equal. In mode 5 the room decides only between rows of the same floor.
    for (const auto field : {&RowData::strFenbu, &RowData::strBuwei, &RowData::strXitong}) {
        const bool grouped = field == &RowData::strFenbu   ? ModeHasFloor(mode)
                             : field == &RowData::strBuwei ? ModeHasRoom(mode)
                                                           : ModeHasSystem(mode);
        if (const int order = grouped ? CompareGroupValues(a.*field, b.*field) : 0; order != 0)
            return order;
    }
    return 0;
}

std::vector<TableGroup> GroupTableLines(std::size_t count, const std::function<GroupRole(std::size_t)>& role,
                                  const std::function<std::vector<std::string>(std::size_t)>& values)
{
    std::vector<TableGroup> groups;
    std::map<std::vector<std::string>, std::size_t> index;
    std::vector<std::optional<std::size_t>> headingOf;  // the heading each group last took
    std::optional<std::size_t> heading, current;
    for (std::size_t i = 0; i < count; ++i) {
        const GroupRole kind = role(i);
        if (kind == GroupRole::Heading) {
            heading = i;
            continue;
        }
        // A line of its own ends the reach of the heading above it, for itself and for the lines
        // after it.
        if (kind == GroupRole::Own)
            heading.reset();
        // A following line stays in the group of the line before it without its values being asked
        // for. With no group yet, it opens one by its own values.
        if (kind != GroupRole::Follows || !current) {
            const auto [at, added] = index.try_emplace(values(i), groups.size());
            if (added) {
                groups.push_back({at->first, {}});
                headingOf.emplace_back();
            }
            current = at->second;
        }
        // The heading is added when a group first gets a line from under it; remembering it per
        // group keeps it from being added again when lines alternate between groups.
        if (heading && headingOf[*current] != heading) {
            headingOf[*current] = heading;
            groups[*current].lines.push_back(*heading);
        }
        groups[*current].lines.push_back(i);
    }
    // The indexes in the map and in headingOf stop matching once the groups move, so sorting has
    // to come last. Groups that compare equal stay in the order they were met.
    std::stable_sort(groups.begin(), groups.end(), [](const TableGroup& x, const TableGroup& y) {
        for (std::size_t k = 0; k < x.values.size() && k < y.values.size(); ++k)
            if (const int order = CompareGroupValues(x.values[k], y.values[k]); order != 0)
                return order < 0;
        return x.values.size() < y.values.size();
    });
    return groups;
}

const char* SubmittedGroupTitle(int mode)
{
    return mode == 2 ? "(送审)楼层" : mode == 3 ? "(送审)系统" : mode == 4 ? "(送审)分部" : nullptr;
}

// ---- summary maps ---------------------------------------------------------------

SummaryMaps::Levels SummaryMaps::LevelsOf(int mode, const RowData& row, bool withLocation)
{
    // Called for its range check: the tests below would treat an unknown mode as one without
    // groups.
    ModeIndex(mode);
    Levels levels;
    levels.reserve(5);
    if (ModeHasFloor(mode))
        levels.push_back(row.strFenbu);
    if (ModeHasRoom(mode))
        levels.push_back(row.strBuwei);
    if (ModeHasSystem(mode))
        levels.push_back(row.strXitong);
    levels.push_back(row.strMingcheng);
    // Without location the level stays, but empty, so all keys of a mode have the same depth and
    // sizes fall together into one entry.
    levels.push_back(withLocation ? row.strGuige : std::string());
    levels.push_back(row.strDanwei);
    return levels;
}

// The length in front keeps neighbouring texts apart: "ab" then "c" and "a" then "bc" would
// otherwise join to the same key.
void AppendKeyPart(std::string& key, const std::string& text)
{
    // The length as its bytes: keys are never shown or stored.
    const auto size = static_cast<std::uint32_t>(text.size());
    key.append(reinterpret_cast<const char*>(&size), sizeof size);
    key += text;
}

void SummaryMaps::JoinLevels(int mode, const RowData& row, bool withLocation, std::string& key)
{
    JoinLevelTexts(mode, {row.strFenbu, row.strBuwei, row.strXitong, row.strMingcheng, row.strGuige, row.strDanwei},
                   withLocation, key);
}

// The parts and their order must match LevelsOf: two rows that differ in a level but shared a
// joined key would get the same entry.
void SummaryMaps::JoinLevelTexts(int mode, const LevelTexts& texts, bool withLocation, std::string& key)
{
    key.clear();
    if (ModeHasFloor(mode))
        AppendKeyPart(key, texts.fenbu);
    if (ModeHasRoom(mode))
        AppendKeyPart(key, texts.buwei);
    if (ModeHasSystem(mode))
        AppendKeyPart(key, texts.xitong);
    AppendKeyPart(key, texts.name);
    static const std::string kNoLocation;
    AppendKeyPart(key, withLocation ? texts.location : kNoLocation);
    AppendKeyPart(key, texts.unit);
}

// Looks the row up by its joined key first and builds the levels for the ordered map only when
// that key is new. The joined key is built in a member, so calls on one object must not overlap.
HUIZONG_VAL& SummaryMaps::EntryFor(int mode, const RowData& row, bool withLocation)
{
    const std::size_t index = ModeIndex(mode);
    JoinLevels(mode, row, withLocation, m_key);
    auto [known, added] = m_index[index].try_emplace(m_key, nullptr);
    if (added) {
        // The entry may already exist although the joined key is new, because EntryAt adds to the
        // map without touching the index.
        std::unique_ptr<HUIZONG_VAL>& entry = m_maps[index][LevelsOf(mode, row, withLocation)];
        if (!entry)
            entry = std::make_unique<HUIZONG_VAL>();
        known->second = entry.get();
    }
    return *known->second;
}

// Finds or creates an entry by ready-made levels. To meet the entries of EntryFor, they must be
// laid out as LevelsOf lays them out for the mode.
HUIZONG_VAL& SummaryMaps::EntryAt(int mode, const Levels& levels)
{
    std::unique_ptr<HUIZONG_VAL>& entry = m_maps[ModeIndex(mode)][levels];
    if (!entry)
        entry = std::make_unique<HUIZONG_VAL>();
    return *entry;
}

const SummaryMaps::Map& SummaryMaps::Of(int mode) const
{
    return m_maps[ModeIndex(mode)];
}

// The index holds bare pointers to entries the maps own, so both are emptied together. References
// handed out by EntryFor and EntryAt end here too.
void SummaryMaps::Clear()
{
    for (Map& map : m_maps)
        map.clear();
    for (auto& index : m_index)
        index.clear();
}

bool SummaryMaps::Empty() const
{
    for (const Map& map : m_maps)
        if (!map.empty())
            return false;
    return true;
}

// Lists the distinct non-empty texts of one field in the order they are met: "A", "", "B", "A"
// gives "A、B". The texts are remembered by pointer, which holds because the rows are not changed
// meanwhile.
std::string JoinedRowTexts(const HUIZONG_VAL& entry, std::string RowData::*field)
{
    std::vector<const std::string*> met;
    std::string joined;
    for (const RowData* row : entry.listRow) {
        const std::string& text = row->*field;
        if (text.empty() ||
            std::any_of(met.begin(), met.end(), [&](const std::string* known) { return *known == text; }))
            continue;
        if (!met.empty())
            joined += "、";
        joined += text;
        met.push_back(&text);
    }
    return joined;
}

// ---- key sets ---------------------------------------------------------------------

void KeySet::Add(const std::string& value, int tick)
{
    // try_emplace copies the value only when it is new: a window's key sets
    // meet each value of a large project thousands of times.
    if (m_ticks.try_emplace(value, tick).second)
        m_values.push_back(value);
}

// Unlike Add, this overwrites the tick of a known value; its place in the order stays.
void KeySet::SetTick(const std::string& value, int tick)
{
    auto [it, added] = m_ticks.try_emplace(value, tick);
    if (added)
        m_values.push_back(value);
    else
        it->second = tick;
}

// An unknown value gives -1, which callers can tell from a known one that is unticked (0).
int KeySet::Tick(const std::string& value) const
{
    auto it = m_ticks.find(value);
    return it == m_ticks.end() ? -1 : it->second;
}

std::vector<std::string> KeySet::Ticked() const
{
    std::vector<std::string> ticked;
    for (const std::string& value : m_values)
        if (Tick(value) == 1)
            ticked.push_back(value);
    return ticked;
}

// Moves the tick to the new name and keeps the place in the list. If the new name is already
// there, that one keeps its own tick and place and the old name just disappears, so the list and
// the ticks go on holding the same values.
void KeySet::Rename(const std::string& from, const std::string& to)
{
    auto it = m_ticks.find(from);
    if (it == m_ticks.end() || from == to)
        return;
    const int tick = it->second;
    m_ticks.erase(it);
    auto place = std::find(m_values.begin(), m_values.end(), from);
    if (m_ticks.emplace(to, tick).second) {
        *place = to;
    } else {
        m_values.erase(place);
    }
}

void KeySet::Clear()
{
    m_values.clear();
    m_ticks.clear();
}

// ---- rows that take part ---------------------------------------------------------------

namespace {

// Whether rows take part by their drawing, floor, room, system and name. Rows
// in order mostly repeat the texts of the row before (a related row its main
// row's, a drawing's rows their floor and room): a text equal to the last one
// a set was asked about takes the last answer without a lookup.
class PartTest {
public:
    explicit PartTest(const KeySets& keys)
        : m_drawings{keys.drawings}, m_floors{keys.floors}, m_rooms{keys.rooms}, m_systems{keys.systems},
          m_names{keys.names}
    {
    }
    bool TakesPart(const RowData& row)
    {
        // A drawing is left out only when it is explicitly unticked: one the set does not know
        // gives -1 and passes. The other four must be known and ticked.
        return m_drawings.Tick(row.strDrawName) != 0 && m_floors.Tick(row.strFenbu) == 1 &&
               m_rooms.Tick(row.strBuwei) == 1 && m_systems.Tick(row.strXitong) == 1 &&
               m_names.Tick(row.strMingcheng) == 1;
    }

private:
    struct Last {
        const KeySet& set;
        const std::string* value = nullptr;
        int tick = 0;
        int Tick(const std::string& text)
        {
            // The last text is held by pointer, so rows and key sets must stay unchanged while the
            // test is in use.
            if (!value || *value != text) {
                tick = set.Tick(text);
                value = &text;
            }
            return tick;
        }
    };
    Last m_drawings, m_floors, m_rooms, m_systems, m_names;
};

}  // namespace

std::vector<RowData*> ScopeRowsOf(const TableClass& table, const KeySets& keys)
{
    // A large table's main rows are tested in stretches side by side, each
    // stretch's rows then joined in order.
    constexpr std::size_t kMainRowsPerStretchAtLeast = 20000;
    // Up to 39,999 main rows make one stretch; 50,000 make two, if two processors are usable.
    const std::size_t mainRows = table.listRow.size();
    const std::size_t count =
        std::clamp<std::size_t>(mainRows / kMainRowsPerStretchAtLeast, 1, platform::UsableProcessors());
    std::vector<std::vector<RowData*>> stretches(count);
    platform::RunSideBySide(count, [&](std::size_t index) {
        // A stretch ends at the index where the next begins, so no row is missed or taken twice:
        // 50,000 rows in two stretches split at 25,000.
        const std::size_t end = mainRows * (index + 1) / count;
        std::vector<RowData*>& rows = stretches[index];
        // Each stretch has its own test, since the remembered answers change with every row.
        PartTest test(keys);
        for (std::size_t i = mainRows * index / count; i < end; ++i)
            ForEachRowPart(*table.listRow[i], [&](RowData& part) {
                // Each part is judged by its own texts, so one part of a main row can be in scope
                // while another is not.
                if (test.TakesPart(part))
                    rows.push_back(&part);
            });
    });
    if (count == 1)
        return std::move(stretches.front());
    std::size_t total = 0;
    for (const auto& rows : stretches)
        total += rows.size();
    std::vector<RowData*> rows;
    rows.reserve(total);
    for (const auto& stretch : stretches)
        rows.insert(rows.end(), stretch.begin(), stretch.end());
    return rows;
}

// ---- keys -----------------------------------------------------------------------------

PaixuRecord PaixuRecordOf(const RowData& row, PaixuKind kind)
{
    // A bill record carries the name only when it has no bill code, so lines with a code are not
    // told apart by name.
    if (kind == PaixuKind::Bill)
        return {row.strFenbu, row.strBuwei, row.strXitong, {},
                row.strQingdanCode.empty() ? row.strMingcheng : std::string(), {}, row.strQingdanCode,
                row.strNeirong};
    return {row.strFenbu, row.strBuwei, row.strXitong, row.strDinge, row.strMingcheng, row.strGuige,
            row.strQingdan, row.strNeirong};
}

std::string SummaryKey(int mode, const PaixuRecord& texts, bool withLocation)
{
    ModeIndex(mode);
    static const std::string kSeparator = "￥";
    std::string key;
    // Puts the separator after a group value; the location brings its own in front, so the key
    // never ends in an added one. Mode 5 with location gives floor￥room￥name￥size.
    auto part = [&](const std::string& text) {
        key += text;
        key += kSeparator;
    };
    if (ModeHasFloor(mode))
        part(texts.strFenbu);
    if (ModeHasRoom(mode))
        part(texts.strBuwei);
    if (ModeHasSystem(mode))
        part(texts.strXitong);
    key += texts.strMing;
    if (withLocation) {
        key += kSeparator;
        key += texts.strGuige;
    }
    return key;
}

QuerenliangKey QuerenliangKeyOf(int mode, const RowData& first, PaixuKind kind)
{
    ModeIndex(mode);
    QuerenliangKey key;
    key.iMode = mode;
    if (ModeHasFloor(mode))
        key.strFenbu = first.strFenbu;
    if (ModeHasRoom(mode))
        key.strBuwei = first.strBuwei;
    if (ModeHasSystem(mode))
        key.strXitong = first.strXitong;
    // A bill line with a code is recognised by the code, so its name stays out of the key.
    if (kind != PaixuKind::Bill || first.strQingdanCode.empty())
        key.strMing = first.strMingcheng;
    if (kind == PaixuKind::Bill) {
        // Both blanks are written even when a part is empty: code A1, unit m2 and no content give
        // "A1 m2 ".
        key.strKey = first.strQingdanCode + " " + first.strDanwei + " " + first.strNeirong;
    } else {
        key.strGuige = first.strGuige;
        key.strKey = first.strDinge;
        // The mark is added only with a unit, so the key of a line without one equals the unitless
        // key that other lines may claim.
        if (!first.strDanwei.empty())
            key.strKey += kQuantityUnitMark + first.strDanwei;
    }
    return key;
}

namespace {

// The key a confirmed quantity of the line of `first` had before units
// stood apart: its own, less the unit.
QuerenliangKey UnitlessConfirmedKey(int mode, const RowData& first)
{
    QuerenliangKey key = QuerenliangKeyOf(mode, first, PaixuKind::Quantity);
    key.strKey = first.strDinge;
    return key;
}

}  // namespace

std::vector<QuerenliangKey> QuerenliangKeysOf(int mode, const HUIZONG_VAL& entry, PaixuKind kind)
{
    // The entry must have at least one row.
    const RowData& first = *entry.listRow.front();
    std::vector<QuerenliangKey> keys{QuerenliangKeyOf(mode, first, kind)};
    // The line's own key stays first. For a line without a unit the second would be the same key
    // again, so it is left out.
    if (kind == PaixuKind::Quantity && !first.strDanwei.empty() && entry.bUnitlessConfirmed)
        keys.push_back(UnitlessConfirmedKey(mode, first));
    return keys;
}

// Decides which line may also use the key without a unit, so that a quantity stored under it
// counts for one line at most. A line that has no unit keeps the key for itself; otherwise it goes
// to the line whose first row comes earliest in the given rows.
void MarkUnitlessConfirmedLines(SummaryMaps& maps, int mode, const std::vector<RowData*>& rows)
{
    // The rows' places are wanted only where two lines of units share a key
    // without one, which few tables have: they are indexed on the first such
    // meeting, not on every fill.
    std::unordered_map<const RowData*, std::size_t> place;
    const auto placeOf = [&place, &rows](const HUIZONG_VAL& entry) {
        if (place.empty()) {
            place.reserve(rows.size());
            for (std::size_t i = 0; i < rows.size(); ++i)
                place.emplace(rows[i], i);
        }
        const auto found = place.find(entry.listRow.front());
        // A line whose first row is not among the given rows ranks behind those that are.
        return found == place.end() ? SIZE_MAX : found->second;
    };
    // Per key without a unit: the line it belongs to so far, none once a
    // line without a unit holds it as its own.
    struct Claim {
        HUIZONG_VAL* line = nullptr;
        bool unitless = false;
    };
    std::unordered_map<std::string, Claim> claims;
    for (const auto& [levels, entry] : maps.Of(mode)) {
        // Entries without rows have no first row to take a key from.
        if (entry->bNormLine || entry->listRow.empty())
            continue;
        // Clears the mark of an earlier run, as the claims may fall differently now.
        entry->bUnitlessConfirmed = false;
        const RowData& first = *entry->listRow.front();
        const QuerenliangKey key = UnitlessConfirmedKey(mode, first);
        std::string joined;
        for (const std::string* text : {&key.strFenbu, &key.strBuwei, &key.strXitong, &key.strMing, &key.strGuige,
                                        &key.strKey})
            AppendKeyPart(joined, *text);
        Claim& claim = claims[joined];
        if (claim.unitless)
            continue;
        // A line without a unit drops the claimant so far and closes the key to later ones. Among
        // lines with units, one in kg starting at row 3 wins over one in m starting at row 7,
        // whichever the map lists first.
        if (first.strDanwei.empty())
            claim = {nullptr, true};
        else if (!claim.line || placeOf(*entry) < placeOf(*claim.line))
            claim.line = entry.get();
    }
    // Marks are set after the whole walk, because a line without a unit can still take the key
    // away at its end.
    for (const auto& [joined, claim] : claims)
        if (claim.line && !claim.unitless)
            claim.line->bUnitlessConfirmed = true;
}

// Maps a column title to the row field behind it, or null when the mode does not group by it: 房号
// gives strBuwei in modes 2 and 5 and null in mode 4. The titles must stay the same texts as in
// ModeGroupTitle.
std::string RowData::*GroupingField(int mode, std::string_view title)
{
    if (title == "楼层" && ModeHasFloor(mode))
        return &RowData::strFenbu;
    if (title == "房号" && ModeHasRoom(mode))
        return &RowData::strBuwei;
    if (title == "系统" && ModeHasSystem(mode))
        return &RowData::strXitong;
    return nullptr;
}
