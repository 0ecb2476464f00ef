// 汇总过滤对话框 (448): narrows by drawing, floor, room and system the rows a
// quantity table is built from. Each list's ticks rebuild every list below
// it (drawing, floor, room, system, then the item names, which have no list);
// 过滤 writes the choices into the view and refills the table, 取消 and
// Escape change nothing.
#pragma once

#include "platform/vuravo/VuRaVO.h"
#include "tables/fill/SummaryEntries.h"

#include <wx/dialog.h>

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

class CTableFrame;
class CTableView;
class RowData;
class wxTextCtrl;

class CDialogHuizongGuolv : public wxDialog {
public:
    enum { IDD = 448 };
    enum ControlId {
        IDC_DRAWING_PATTERN = 1266, IDC_FLOOR_PATTERN = 1277, IDC_ROOM_PATTERN = 1278, IDC_SYSTEM_PATTERN = 1279,
        IDC_FLOOR_GRID = 1288, IDC_ROOM_GRID = 1289, IDC_SYSTEM_GRID = 1291, IDC_DRAWING_GRID = 1292,
        IDC_FLOOR_ALL = 1285, IDC_FLOOR_INVERT = 1286, IDC_FLOOR_NONE = 1005,
        IDC_ROOM_ALL = 1006, IDC_ROOM_INVERT = 1007, IDC_ROOM_NONE = 1008,
        IDC_SYSTEM_ALL = 1009, IDC_SYSTEM_INVERT = 1010, IDC_SYSTEM_NONE = 1011,
        IDC_DRAWING_ALL = 1012, IDC_DRAWING_INVERT = 1013, IDC_DRAWING_NONE = 1014,
        IDC_APPLY = 1106, IDC_CANCEL = 1280,
    };
    // The levels, top down.
    enum Level { Drawings, Floors, Rooms, Systems, Names };

    explicit CDialogHuizongGuolv(CTableFrame* frame);

    // Shows the view's pattern texts, lists the key sets as handed in and
    // takes the project's rows; ShowModal runs it first.
    void InitDialog() override;
    int ShowModal() override;

    // A list's ticks changed: its keys are read back and the levels below
    // relisted from its ticked keys, all ticked.
    void Cascade(Level level);
    // 全 (1), 反 (-1), 否 (0) on a list, then its cascade.
    void SetTicks(Level level, int tick);
    // A pattern box changed: its level relisted from the rows whose upper
    // levels are ticked, all ticked, then its cascade.
    void OnPatternChange(Level level);
    // 过滤: the choices into the view, the panel's lists rebuilt, the table
    // refilled.
    void OnApplySummaryFilter();

    // The lists and pattern boxes of the levels that have them (not
    // Names): std::out_of_range for another.
    CVuRaVO& Grid(Level level) { return m_grids.at(level); }
    wxTextCtrl* PatternBox(Level level) const { return m_patterns.at(level); }

    CTableFrame* m_pTableFrame = nullptr;
    // The key sets edited: drawing names, floors, rooms, systems, item names.
    KeySets m_Keys;

private:
    KeySet& Keys(Level level);
    std::string PatternText(Level level) const;
    void ListKeys(Level level);
    CTableView* View() const;

    // Every row's key at each level as an index into that level's values:
    // a cascade then tests ticks by index, one pass over the rows per level.
    struct LevelValues {
        std::vector<std::string> values;
        std::unordered_map<std::string, int> index;
        int Intern(const std::string& value);
    };
    // Per value of a level: its tick in the level's key set, -1 when absent.
    std::vector<signed char> Ticks(Level level);

    std::array<CVuRaVO, Names> m_grids;
    std::array<wxTextCtrl*, Names> m_patterns = {};
    std::vector<RowData*> m_AllRows;
    LevelValues m_Values[5];
    std::vector<std::array<int, 5>> m_RowIds;
    int m_bLoading = 0;
};
