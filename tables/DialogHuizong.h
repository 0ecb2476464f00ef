// The summary options panel in the filter pane: three switches choose the
// summary mode (or the detail's style) and whether the item location takes
// part in the key; four tick-box lists choose the floors, rooms, systems and
// item names that take part. Nothing changes the table until the options
// are applied (ApplySummaryOptions). The floor and room lists are in the
// order group values are listed everywhere (CompareGroupValues), the rows
// without one last, shown as "空"; the statistics takes its columns from
// them.
#pragma once

#include "platform/vuravo/VuRaVO.h"

#include <wx/panel.h>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class CTableView;
class KeySet;
class wxCheckBox;
class wxSizer;
class wxTextCtrl;

// The value test of the panel's pattern boxes: an empty pattern passes every
// value, a pattern without "*" every value holding it; otherwise the pattern's
// texts must follow one another in the value, each at its first occurrence
// after the one before, "*" standing for any run of characters (a pattern
// ending in a text needs the value to end there).
bool PatternAccepts(std::string_view pattern, std::string_view value);

// The same test with the pattern split once, for tests over many values.
class KeyPattern {
public:
    explicit KeyPattern(std::string_view pattern);
    bool Accepts(std::string_view value) const;

private:
    std::vector<std::string> m_parts;
};

// Distinct values in the order first met.
class DistinctValues {
public:
    void Add(const std::string& value)
    {
        if (m_seen.insert(value).second)
            m_values.push_back(value);
    }
    bool Has(const std::string& value) const { return m_seen.count(value) != 0; }
    // The values the pattern accepts, in order.
    std::vector<std::string> Passing(std::string_view pattern) const
    {
        const KeyPattern test(pattern);
        std::vector<std::string> values;
        for (const std::string& value : m_values)
            if (test.Accepts(value))
                values.push_back(value);
        return values;
    }
    const std::vector<std::string>& All() const { return m_values; }

private:
    std::vector<std::string> m_values;
    std::unordered_set<std::string> m_seen;
};

class CDialogHuizong : public wxPanel {
public:
    enum { IDD = 432 };
    enum ControlId {
        IDC_FLOOR_SWITCH = 1038,
        IDC_ROOM_SWITCH = 1039,
        IDC_LOCATION_SWITCH = 1040,
        IDC_FLOOR_LIST = 1225,
        IDC_ROOM_LIST = 1226,
        IDC_SYSTEM_LIST = 1227,
        IDC_NAME_LIST = 1228,
        IDC_FLOOR_PATTERN = 1277,
        IDC_ROOM_PATTERN = 1278,
        IDC_NAME_PATTERN = 1019,
    };

    explicit CDialogHuizong(wxWindow* parent);

    // The panel kind: "工程量汇总表" for the quantity summary, the detail's
    // kind for every other; captions, exclusiveness and modes follow it.
    void SetTableKind(const std::string& tableKind);

    // The box handlers; the lists are refilled from the current rows with
    // every value ticked.
    void OnFloorSwitch();
    void OnRoomSwitch();
    void OnLocationSwitch();
    // The ticked values into the view's filter lists, the mode from the
    // switches, and the table refilled.
    void ApplySummaryOptions();
    // The lists brought up to date with the view's key sets: values still
    // there keep their ticks and places, new ones come last.
    void UpdateLists();
    // A renamed item in the name list: the old name's row takes the new
    // name and keeps its tick, or goes when the new name is listed already.
    // With `keepOld` the old row stays and the new name comes after it with
    // its tick, unless listed already.
    void RenameName(const std::string& oldName, const std::string& newName, bool keepOld);

    wxCheckBox* FloorSwitch() const { return m_floorBox; }
    wxCheckBox* RoomSwitch() const { return m_roomBox; }
    wxCheckBox* LocationSwitch() const { return m_locationBox; }
    CVuRaVO& FloorList() { return m_lists[0]; }
    CVuRaVO& RoomList() { return m_lists[1]; }
    CVuRaVO& SystemList() { return m_lists[2]; }
    CVuRaVO& NameList() { return m_lists[3]; }

    // A pattern box changed: the four lists rebuilt from the view's rows
    // by the switches, each value passing its pattern, all ticked.
    void OnFilterTextChange();
    // A tick of a list changed: the lists below rebuilt from its ticks.
    void OnFloorListChanged();
    void OnRoomListChanged();
    void OnSystemListChanged();
    // A double click on a list: its header sorts and numbers the list, a
    // value of the floor, room or system list toggles its tick.
    void OnListDblClick(int index, long row);
    // 全选, 反选 and 取消 of the four lists.
    void OnFloorAll();
    void OnFloorInvert();
    void OnFloorNone();
    void OnRoomAll();
    void OnRoomInvert();
    void OnRoomNone();
    void OnSystemAll();
    void OnSystemInvert();
    void OnSystemNone();
    void OnNameAll();
    void OnNameInvert();
    void OnNameNone();
    // The switches run again as the table kind has them (after the rows in
    // scope changed).
    void RunSwitchesForKind(const std::string& tableKind);
    enum ButtonId {
        IDC_FLOOR_ALL = 1220, IDC_FLOOR_INVERT = 1221, IDC_FLOOR_NONE = 1222,
        IDC_ROOM_ALL = 1005, IDC_ROOM_INVERT = 1006, IDC_ROOM_NONE = 1007,
        IDC_SYSTEM_ALL = 1008, IDC_SYSTEM_INVERT = 1009, IDC_SYSTEM_NONE = 1010,
        IDC_NAME_ALL = 1011, IDC_NAME_INVERT = 1012, IDC_NAME_NONE = 1013,
    };

    // The values of a list, and those ticked, in list order ("" for the
    // entry shown as "空").
    static std::vector<std::string> Values(const CVuRaVO& list);
    static std::vector<std::string> TickedValues(const CVuRaVO& list);

private:
    // The three buttons above a list, and the lists' events.
    wxSizer* MakeListButtons(int index);
    void BindListEvents();
    // The room and system lists' change (index 1 or 2).
    void OnSecondListChanged(int index);
    void SecondListTicks(int index, bool invert);
    CTableView* View() const;
    std::string PatternOf(const wxTextCtrl* box) const;
    // Refills a list with the values, each ticked, or ticked as `tickOf`
    // says; in the lists the statistics orders, in that order.
    void FillList(CVuRaVO& list, const std::vector<std::string>& values);
    void FillList(CVuRaVO& list, std::vector<std::string> values,
                  const std::function<int(const std::string&)>& tickOf);
    void ShowList(int index, bool shown);
    bool DetailKind() const;

    std::string m_strTableKind;
    wxCheckBox* m_floorBox = nullptr;
    wxCheckBox* m_roomBox = nullptr;
    wxCheckBox* m_locationBox = nullptr;
    wxTextCtrl* m_floorPattern = nullptr;
    wxTextCtrl* m_roomPattern = nullptr;
    wxTextCtrl* m_namePattern = nullptr;
    CVuRaVO m_lists[4];
};
