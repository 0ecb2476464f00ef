// The quantity table's view state that holds no window: summary entries and
// their maps, the key sets and filter lists the panes set, the rows that take
// part in a fill, and the key texts under which entries meet their saved
// place and their confirmed quantity. Every reader builds its keys here.
#pragma once

#include "Ordaline/ManageFile.h"

#include <wx/treebase.h>

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class RowData;
class TableClass;
struct DUILIANG_TREE_NAME;

// One summary row: the calculation rows behind it (not owned) and its
// quantities.
struct HUIZONG_VAL {
    std::vector<RowData*> listRow;  // in the order the fill met them
    // The sum of the rows' quantities, each rounded to 3 decimals first, in
    // row order: what the rows' quantity texts joined into one sum give.
    double dbQuantity = 0;
    bool bAllMarked = true;      // every row carries the mark flag
    double dbOldQuantity = 0;    // review mode: the sum of the pre-review quantities
    // Rows whose quantity could not be evaluated (a formula, increment,
    // deduction or multiple without value); each counts 0 in dbQuantity.
    int iUnevaluatedRows = 0;
    // A norm line of the bill summary: the rows of one norm code under a
    // bill row, shown for reading; its cells edit nothing.
    bool bNormLine = false;
    // What the row's 项目名称 shows when no one row's name stands for it: a
    // bill row's bill item, a norm line's item names. Empty: its first row's.
    std::string strName;
    // The row's confirmed quantity as stored (as typed), while the table
    // shows 确认量; its cell shows it with the line's decimals.
    std::string strConfirmed;
    // A quantity summary line with a unit that a confirmed quantity stored
    // without one belongs to (MarkUnitlessConfirmedLines).
    bool bUnitlessConfirmed = false;
};

// The distinct texts of a field among an entry's rows, in the order met,
// joined with "、"; rows with an empty text add nothing. What a line that
// spans rows of several item names or locations names.
std::string JoinedRowTexts(const HUIZONG_VAL& entry, std::string RowData::*field);

// One submitted row of a reconciliation: its stored fields (DL_Row, with the
// own row it is linked to), the submitted project's rows behind it (not
// owned).
struct DUILIANG_ROW : ReconcileRowRecord {
    std::vector<RowData*> listRow;
    // The match tree's name node the row was sorted under by its last build
    // (read only in summary mode 1 while a tree exists), and the row's own
    // size item there (unset when it has none).
    DUILIANG_TREE_NAME* pTreeName = nullptr;
    wxTreeItemId hTreeItem;
};

// The entries of the last fill, one map per summary mode; the view owns the
// entries. A map's key is the mode's levels (room, system or floor groups,
// then item name, item location and unit), so iteration visits the entries in
// the order of the nested levels.
class SummaryMaps {
public:
    using Levels = std::vector<std::string>;
    using Map = std::map<Levels, std::unique_ptr<HUIZONG_VAL>>;

    // The entry of the row in `mode` (1-6), made when missing. The location
    // level is the row's strGuige only `withLocation`, else "".
    HUIZONG_VAL& EntryFor(int mode, const RowData& row, bool withLocation);
    // The entry under levels of the caller's own making (the bill summary
    // keys its rows by code first), made when missing.
    HUIZONG_VAL& EntryAt(int mode, const Levels& levels);
    const Map& Of(int mode) const;
    // Deletes every entry: pointers kept elsewhere must be dropped first.
    void Clear();
    bool Empty() const;

    // The mode's levels for a row, outermost first: the groups, the item name,
    // the location (only `withLocation`) and the unit, so that rows of
    // different units never add up on one line.
    static Levels LevelsOf(int mode, const RowData& row, bool withLocation);
    // The same levels joined into `key` (its old text replaced): rows of one
    // entry, and only they, give one key.
    static void JoinLevels(int mode, const RowData& row, bool withLocation, std::string& key);
    // The same from the texts of a row that is no calculation row (a
    // submitted row, or the own row a submitted one is linked to), so that
    // both sides of a comparison meet under the summary's key.
    struct LevelTexts {
        const std::string& fenbu;
        const std::string& buwei;
        const std::string& xitong;
        const std::string& name;
        const std::string& location;
        const std::string& unit;
    };
    static void JoinLevelTexts(int mode, const LevelTexts& texts, bool withLocation, std::string& key);

private:
    std::array<Map, 6> m_maps;
    // The entries of each map by their levels joined into one text: a fill
    // meets each entry many times, and a lookup here costs one text.
    std::array<std::unordered_map<std::string, HUIZONG_VAL*>, 6> m_index;
    std::string m_key;  // the last joined levels, kept for its storage
};

// Appends a text to a key made of several texts, such that no two lists of
// texts give one key: its length, then the text.
void AppendKeyPart(std::string& key, const std::string& text);

// The values of one column among the project's rows, each ticked (1) or not
// (0), in the order they were first met.
class KeySet {
public:
    // Adds a value with its tick unless the set has it already.
    void Add(const std::string& value, int tick = 1);
    // Sets a value's tick, adding the value when missing.
    void SetTick(const std::string& value, int tick);
    // 1 ticked, 0 not ticked, -1 not in the set.
    int Tick(const std::string& value) const;
    // Renames a value keeping its tick and place; a new name the set has
    // already keeps its own tick and the old one goes.
    void Rename(const std::string& from, const std::string& to);
    const std::vector<std::string>& Values() const { return m_values; }
    // The ticked values, in order.
    std::vector<std::string> Ticked() const;
    void Clear();

private:
    std::vector<std::string> m_values;
    std::unordered_map<std::string, int> m_ticks;
};

// The key sets the filter pane and the summary filter dialog set.
struct KeySets {
    KeySet drawings;
    KeySet floors;
    KeySet rooms;
    KeySet systems;
    KeySet names;
};

// The values ticked in the summary panel's four lists, in list order.
struct FilterLists {
    std::vector<std::string> floors;
    std::vector<std::string> rooms;
    std::vector<std::string> systems;
    std::vector<std::string> names;
};

// The rows that take part in a fill, in the row table's order: a main row
// whose drawing, floor, room, system and item name are ticked, each followed
// by those of its related rows that pass the same test (also when the main
// row does not). A drawing the sets have not met yet counts as ticked, so
// rows of a drawing added after the window opened show; other values not in
// their set count as not ticked.
std::vector<RowData*> ScopeRowsOf(const TableClass& table, const KeySets& keys);

// The texts of a row as a saved order of `kind` records them: the bill
// summary records the bill code (strQingdanCode) as strQingdan and no
// increment, location or unit, which are no part of its rows' keys; nor,
// for a row with a bill code, its item name: a bill row spans item names.
PaixuRecord PaixuRecordOf(const RowData& row, PaixuKind kind = PaixuKind::Quantity);

// The levels a summary mode groups by before the item: 1 none, 2 the room
// (房号, strBuwei), 3 the system (系统, strXitong), 4 the floor (楼层,
// strFenbu), 5 the floor and the room, 6 the floor and the system. Whatever
// groups, shows, picks or exports by a mode asks here.
bool ModeHasFloor(int mode);
bool ModeHasRoom(int mode);
bool ModeHasSystem(int mode);
// The title of the column the mode's groups begin with (the floor before the
// room or system): "楼层", "房号" or "系统"; null in mode 1 or out of range.
const char* ModeGroupTitle(int mode);
// What a list, a column or a group tree shows for a group value (floor,
// room, system): the value, or "空" for the rows without one.
std::string ShownGroupValue(const std::string& value);
// The one order of group values wherever they are listed (tables, panels,
// exports, prints): names that number what they name by their numbers
// (platform::CompareNaturalOrder: 2层 before 10层, 房间2 before 房间10),
// the value of the rows without one ("空") last. <0, 0 or >0.
int CompareGroupValues(std::string_view a, std::string_view b);
// Two rows by the groups of `mode` (floor, room, system as the mode has
// them), each level by CompareGroupValues: <0, 0 or >0.
int CompareModeGroups(int mode, const RowData& a, const RowData& b);
// The same as the order of a map or a sort.
struct GroupValueLess {
    bool operator()(std::string_view a, std::string_view b) const { return CompareGroupValues(a, b) < 0; }
};

// The lines of a grouped table gathered one group per value, as a grouped
// export writes them: groups in CompareGroupValues order level by level,
// the lines of a group in their given order. `values(i)` gives line i's
// group values (floor before room; none: one group). A line `follows`
// belongs to the group of the line before it (a norm line under its bill
// row); a heading line (未套清单项目) belongs to no group: it is repeated
// in each group before the first of the `Headed` lines (rows without a bill
// code) that come after it, up to the next `Own` line (a bill row, never
// under the heading), so a table that heads each group's unbilled rows and
// one that heads them all once at its end are grouped alike.
struct TableGroup {
    std::vector<std::string> values;
    std::vector<std::size_t> lines;
};
enum class GroupRole { Own, Follows, Heading, Headed };
std::vector<TableGroup> GroupTableLines(std::size_t count, const std::function<GroupRole(std::size_t)>& role,
                                  const std::function<std::vector<std::string>(std::size_t)>& values);
// The title of a reconciliation's column of the submitted group in modes 2
// to 4: "(送审)楼层", "(送审)系统", "(送审)分部"; null in the other modes.
const char* SubmittedGroupTitle(int mode);
// The field of the one level of modes 2 to 4 (strBuwei, strXitong,
// strFenbu) in any row that has the three (calculation, submitted and
// sheet rows); null in the other modes.
template <class Row>
auto ModeGroupField(Row& row, int mode) -> decltype(&row.strFenbu)
{
    return mode == 2 ? &row.strBuwei : mode == 3 ? &row.strXitong : mode == 4 ? &row.strFenbu : nullptr;
}

// The summary key of an entry, from the texts of its first row (or of a saved
// record): the mode's groups (floor before room), the item name, then the
// location when it takes part, joined with "￥". Modes 3 and 6 group by
// system.
std::string SummaryKey(int mode, const PaixuRecord& texts, bool withLocation);

// The key of an entry's confirmed quantity from its first row: the mode's
// groups, name, location, and strDinge followed by kQuantityUnitMark and the
// unit when the row has one (quantity summary: a name's lines of two units
// are two lines, each with its own); or the mode's
// groups, no location, and the bill key text strQingdanCode, strDanwei and
// strNeirong joined with blanks (bill summary), with the name only for a
// row without a bill code (a bill row spans item names).
QuerenliangKey QuerenliangKeyOf(int mode, const RowData& first, PaixuKind kind);
inline constexpr const char* kQuantityUnitMark = "\x1f";
// The keys the entry's confirmed quantity may be stored under, its own
// (QuerenliangKeyOf of its first row) first: a quantity summary line with a
// unit was keyed without it while one line added every unit of its name,
// and the line that quantity belongs to (bUnitlessConfirmed) reads that key
// too. A reader takes the first that holds a quantity; a writer clears them
// all.
std::vector<QuerenliangKey> QuerenliangKeysOf(int mode, const HUIZONG_VAL& entry, PaixuKind kind);
// A confirmed quantity stored without a unit was typed while one line added
// every unit of its name and location; now that their units stand apart it
// belongs to one of their lines, or it would show on each: to the line
// without a unit when there is one (its own key), else to the line of the
// unit of the first of their rows in `rows` (the rows' order, which no sort
// of the table changes). Marks that line of the quantity summary's entries
// of `mode`.
void MarkUnitlessConfirmedLines(SummaryMaps& maps, int mode, const std::vector<RowData*>& rows);

// The row field behind a grouping column ("楼层" strFenbu, "房号" strBuwei,
// "系统" strXitong) when `mode` (1-6) groups by that column, else null.
std::string RowData::*GroupingField(int mode, std::string_view title);
