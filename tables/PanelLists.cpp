// The summary options panel while the user works its lists: pattern boxes
// rebuild the four lists, a tick change rebuilds the lists below, a header
// double click sorts, and the twelve 全选/反选/取消 buttons. Nothing here
// refills the table: the ticks count when the options are applied.
#include "tables/DialogHuizong.h"

#include "tables/fill/TableKinds.h"
#include "Ordaline/Records.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "tables/TableView.h"
#include "ui/TickList.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <unordered_set>

namespace {

// Gives the ticked values a quick membership test while rows are walked.
DistinctValues PanelListSetOf(const std::vector<std::string>& values)
{
    DistinctValues set;
    for (const std::string& value : values)
        set.Add(value);
    return set;
}

void PanelListEmpty(CVuRaVO& list)
{
    // Row 0 is the header and stays; a list holding only that row has nothing to delete.
    if (list.RowGetCount() > 1)
        list.RowDelete(1, list.RowGetCount() - 1);
}

// Index 1 means the room and any other value the system, in step with the places of those two
// lists in m_lists. The reference points into the row.
const std::string& PanelListField(const RowData& row, int index)
{
    return index == 1 ? row.strBuwei : row.strXitong;
}

}  // namespace

wxSizer* CDialogHuizong::MakeListButtons(int index)
{
    // The rows follow the list order floor, room, system, name, the same index that m_lists and
    // the list ids use.
    static constexpr int kIds[4][3] = {{IDC_FLOOR_ALL, IDC_FLOOR_INVERT, IDC_FLOOR_NONE},
                                       {IDC_ROOM_ALL, IDC_ROOM_INVERT, IDC_ROOM_NONE},
                                       {IDC_SYSTEM_ALL, IDC_SYSTEM_INVERT, IDC_SYSTEM_NONE},
                                       {IDC_NAME_ALL, IDC_NAME_INVERT, IDC_NAME_NONE}};
    static constexpr const char* kTexts[3] = {"全选", "反选", "取消"};
    // The dialog is the parent of the buttons and destroys them; the sizer is handed to the
    // caller, who has to place it in a layout.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (int i = 0; i < 3; ++i)
        row->Add(new wxButton(this, kIds[index][i], wxString::FromUTF8(kTexts[i]), wxDefaultPosition, wxDefaultSize,
                              wxBU_EXACTFIT),
                 1);
    return row;
}

void CDialogHuizong::BindListEvents()
{
    for (wxTextCtrl* box : {m_floorPattern, m_roomPattern, m_namePattern})
        box->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnFilterTextChange(); });
    // The four list ids must be consecutive from IDC_FLOOR_LIST, in the order of m_lists, because
    // the id is computed from the index.
    for (int index = 0; index < 4; ++index) {
        Bind(EVT_VURAVO_DBLCLICK, [this, index](CVuRaVOEvent& event) { OnListDblClick(index, event.nRow); },
             IDC_FLOOR_LIST + index);
        // The name list gets no tick handler, as no list depends on it.
        if (index < 3)
            Bind(
                EVT_VURAVO_CELL_CHECKBOX_CHECKED,
                [this, index](CVuRaVOEvent&) {
                    if (index == 0)
                        OnFloorListChanged();
                    else
                        OnSecondListChanged(index);
                },
                IDC_FLOOR_LIST + index);
    }
    const std::pair<int, void (CDialogHuizong::*)()> buttons[] = {
        {IDC_FLOOR_ALL, &CDialogHuizong::OnFloorAll},     {IDC_FLOOR_INVERT, &CDialogHuizong::OnFloorInvert},
        {IDC_FLOOR_NONE, &CDialogHuizong::OnFloorNone},   {IDC_ROOM_ALL, &CDialogHuizong::OnRoomAll},
        {IDC_ROOM_INVERT, &CDialogHuizong::OnRoomInvert}, {IDC_ROOM_NONE, &CDialogHuizong::OnRoomNone},
        {IDC_SYSTEM_ALL, &CDialogHuizong::OnSystemAll},   {IDC_SYSTEM_INVERT, &CDialogHuizong::OnSystemInvert},
        {IDC_SYSTEM_NONE, &CDialogHuizong::OnSystemNone}, {IDC_NAME_ALL, &CDialogHuizong::OnNameAll},
        {IDC_NAME_INVERT, &CDialogHuizong::OnNameInvert}, {IDC_NAME_NONE, &CDialogHuizong::OnNameNone},
    };
    // The handler is copied into the lambda by an init capture: the array is gone once this method
    // returns, and C++17 does not allow a structured binding to be captured by its plain name.
    for (const auto& [id, handler] : buttons)
        Bind(wxEVT_BUTTON, [this, handler = handler](wxCommandEvent&) { (this->*handler)(); }, id);
}

// Rebuilds all four lists from the rows in scope by the patterns alone; ticks set earlier are not
// consulted. Each level narrows the next, so if the floor pattern accepts only 1F, a room or name
// found only on 2F disappears even when its own pattern would accept it.
void CDialogHuizong::OnFilterTextChange()
{
    CTableView* view = View();
    if (!view)
        return;
    for (CVuRaVO& list : m_lists)
        PanelListEmpty(list);
    const KeyPattern floorPattern(PatternOf(m_floorPattern));
    const KeyPattern roomPattern(PatternOf(m_roomPattern));
    const KeyPattern namePattern(PatternOf(m_namePattern));
    const KeyPattern systemPattern({});  // the panel shows no system pattern box
    const bool floor = m_floorBox->IsChecked();
    const bool room = m_roomBox->IsChecked();
    const bool third = m_locationBox->IsChecked();
    const std::vector<RowData*>& rows = view->m_ScopeRows;
    DistinctValues floors, rooms, systems, names;
    // With the floor box off the floor list stays empty, and the tests below let rows of every
    // floor through.
    if (floor)
        for (const RowData* row : rows)
            if (floorPattern.Accepts(row->strFenbu))
                floors.Add(row->strFenbu);
    // The second level: rooms, else systems, of the rows on those floors.
    DistinctValues* second = room ? &rooms : third ? &systems : nullptr;
    // Rooms win when both the room and the location box are ticked; the system list then stays
    // empty. With neither ticked, second is null and the pattern and index chosen here go unused.
    const KeyPattern& secondPattern = room ? roomPattern : systemPattern;
    const int secondIndex = room ? 1 : 2;
    if (second)
        for (const RowData* row : rows)
            if ((!floor || floors.Has(row->strFenbu)) && secondPattern.Accepts(PanelListField(*row, secondIndex)))
                second->Add(PanelListField(*row, secondIndex));
    // A level whose box is off sets no condition, so with all three boxes off only the name
    // pattern decides.
    for (const RowData* row : rows)
        if ((!floor || floors.Has(row->strFenbu)) && (!second || second->Has(PanelListField(*row, secondIndex))) &&
            namePattern.Accepts(row->strMingcheng))
            names.Add(row->strMingcheng);
    FillList(FloorList(), floors.All());
    FillList(RoomList(), rooms.All());
    FillList(SystemList(), systems.All());
    FillList(NameList(), names.All());
}

void CDialogHuizong::OnFloorListChanged()
{
    CTableView* view = View();
    if (!view)
        return;
    // Stays empty when the floor box is off, and the name list is then emptied at the end.
    DistinctValues names;
    if (m_floorBox->IsChecked()) {
        // Ticks count here, not the floor pattern: only rows on ticked floors can supply rooms,
        // systems and names.
        const DistinctValues floors = PanelListSetOf(TickedValues(FloorList()));
        PanelListEmpty(RoomList());
        PanelListEmpty(SystemList());
        const bool room = m_roomBox->IsChecked();
        // At most one of the two second lists is filled again, rooms before systems; the other
        // stays empty.
        const bool third = !room && m_locationBox->IsChecked();
        const KeyPattern pattern(room ? PatternOf(m_roomPattern) : std::string());
        const int index = room ? 1 : 2;
        DistinctValues second;
        for (const RowData* row : view->m_ScopeRows) {
            if (!floors.Has(row->strFenbu))
                continue;
            if (room || third) {
                // A row refused by the pattern gives no name either, so the names match the second
                // list as rebuilt. Ticks of that list play no part, since its former content has
                // just been removed.
                if (!pattern.Accepts(PanelListField(*row, index)))
                    continue;
                second.Add(PanelListField(*row, index));
            }
            names.Add(row->strMingcheng);
        }
        if (room || third)
            FillList(m_lists[index], second.All());
    }
    Layout();
    FillList(NameList(), names.Passing(PatternOf(m_namePattern)));
}

// Rebuilds only the name list, after a tick change in the room list (1) or the system list (2).
void CDialogHuizong::OnSecondListChanged(int index)
{
    CTableView* view = View();
    const TableClass* table = view ? view->GetTable() : nullptr;
    const bool gate = index == 1 ? m_roomBox->IsChecked() : m_locationBox->IsChecked();
    // Without a table, or with the box of this list off, its ticks mean nothing and the names stay
    // as they are.
    if (!table || !gate) {
        Layout();
        return;
    }
    DistinctValues names;
    if (m_floorBox->IsChecked()) {
        const DistinctValues floors = PanelListSetOf(TickedValues(FloorList()));
        const DistinctValues ticked = PanelListSetOf(TickedValues(m_lists[index]));
        // A part has to meet both conditions itself: a room ticked here adds no name from a floor
        // that is not ticked.
        auto test = [&](const RowData& row) {
            if (floors.Has(row.strFenbu) && ticked.Has(PanelListField(row, index)))
                names.Add(row.strMingcheng);
        };
        // Every row of the project, each related row judged on its own.
        for (const auto& row : table->listRow)
            ForEachRowPart(*row, test);
    } else {
        // Without floors the names come from the ticked keys of the table window, not from this
        // list's ticks; SecondListTicks therefore handles an inversion itself in that case.
        names = PanelListSetOf(view->m_KeySets.names.Ticked());
    }
    FillList(NameList(), names.Passing(PatternOf(m_namePattern)));
    Layout();
}

void CDialogHuizong::OnRoomListChanged()
{
    OnSecondListChanged(1);
}

void CDialogHuizong::OnSystemListChanged()
{
    OnSecondListChanged(2);
}

void CDialogHuizong::OnListDblClick(int index, long row)
{
    if (index < 0 || index > 3)
        return;
    CVuRaVO& list = m_lists[index];
    // A double click on the header row sorts by the value column. The numbers in column 0 travel
    // with their rows, so they are written anew from 1 to keep counting downwards.
    if (row < 1) {
        list.GridSortColumn(2, 1);
        for (long line = 1; line < list.RowGetCount(); ++line)
            list.CellSetText(line, 0, std::to_string(line));
        list.GridRefresh();
        return;
    }
    // On a name row a double click does nothing; in the other lists it flips the tick in column 1
    // and rebuilds what lies below.
    if (index == 3 || row >= list.RowGetCount())
        return;
    list.CellSetChecked(row, 1, list.CellGetChecked(row, 1) == 1 ? 0 : 1);
    if (index == 0)
        OnFloorListChanged();
    else
        OnSecondListChanged(index);
}

void CDialogHuizong::OnFloorAll()
{
    // With the floor box off the ticks stay unchanged, yet the call below still runs and empties
    // the name list.
    if (m_floorBox->IsChecked())
        frame::ChangeTicks(FloorList(), 1, frame::TickChange::TickAll);
    OnFloorListChanged();
}

void CDialogHuizong::OnFloorInvert()
{
    if (m_floorBox->IsChecked())
        frame::ChangeTicks(FloorList(), 1, frame::TickChange::Invert);
    OnFloorListChanged();
}

void CDialogHuizong::OnFloorNone()
{
    // With no floor ticked nothing can remain in the lower lists, so they are emptied at once
    // without walking the rows.
    frame::ChangeTicks(FloorList(), 1, frame::TickChange::ClearAll);
    PanelListEmpty(RoomList());
    PanelListEmpty(SystemList());
    PanelListEmpty(NameList());
}

void CDialogHuizong::SecondListTicks(int index, bool invert)
{
    const bool gate = index == 1 ? m_roomBox->IsChecked() : m_locationBox->IsChecked();
    if (!gate) {
        Layout();
        return;
    }
    frame::ChangeTicks(m_lists[index], 1, invert ? frame::TickChange::Invert : frame::TickChange::TickAll);
    CTableView* view = View();
    // Ticking all, or any change while floors are in use, can go through OnSecondListChanged. An
    // inversion without floors cannot, because that method would then ignore the list's ticks.
    // With room A ticked and B not, inverting leaves B, and the names must come from rows in B.
    if (!invert || m_floorBox->IsChecked() || !view) {
        OnSecondListChanged(index);
        return;
    }
    // Without floors an inversion lists the names of the rows in scope
    // whose value is ticked now.
    const DistinctValues ticked = PanelListSetOf(TickedValues(m_lists[index]));
    DistinctValues names;
    for (const RowData* row : view->m_ScopeRows)
        if (ticked.Has(PanelListField(*row, index)))
            names.Add(row->strMingcheng);
    FillList(NameList(), names.Passing(PatternOf(m_namePattern)));
    Layout();
}

void CDialogHuizong::OnRoomAll()
{
    SecondListTicks(1, false);
}

void CDialogHuizong::OnRoomInvert()
{
    SecondListTicks(1, true);
}

void CDialogHuizong::OnRoomNone()
{
    frame::ChangeTicks(RoomList(), 1, frame::TickChange::ClearAll);
    // Only the names depend on the rooms; the floor list above keeps its ticks.
    PanelListEmpty(NameList());
}

void CDialogHuizong::OnSystemAll()
{
    SecondListTicks(2, false);
}

void CDialogHuizong::OnSystemInvert()
{
    SecondListTicks(2, true);
}

void CDialogHuizong::OnSystemNone()
{
    frame::ChangeTicks(SystemList(), 1, frame::TickChange::ClearAll);
    PanelListEmpty(NameList());
}

void CDialogHuizong::OnNameAll()
{
    // Nothing lies below the names, so changing their ticks rebuilds no list.
    frame::ChangeTicks(NameList(), 1, frame::TickChange::TickAll);
}

void CDialogHuizong::OnNameInvert()
{
    frame::ChangeTicks(NameList(), 1, frame::TickChange::Invert);
}

void CDialogHuizong::OnNameNone()
{
    frame::ChangeTicks(NameList(), 1, frame::TickChange::ClearAll);
}

void CDialogHuizong::RunSwitchesForKind(const std::string& tableKind)
{
    // For both summary kinds the floor switch alone is run, whatever the boxes say.
    if (tableKind == kSummaryTable || tableKind == kBillSummaryTable) {
        OnFloorSwitch();
        return;
    }
    if (tableKind != kDetailTable && tableKind != kStatisticsTable)
        return;
    // All three states are read before the first switch runs, so the later tests go by the boxes
    // as they were on entry.
    const bool floor = m_floorBox->IsChecked();
    const bool room = m_roomBox->IsChecked();
    const bool third = m_locationBox->IsChecked();
    // The switches run from the upper level to the lower, since the lists below depend on those
    // above.
    if (floor)
        OnFloorSwitch();
    if (room)
        OnRoomSwitch();
    if (third)
        OnLocationSwitch();
    // With no box ticked the floor switch still runs, so some switch handles every case.
    if (!floor && !room && !third)
        OnFloorSwitch();
    // The third box alone lists no floors or rooms and leaves the names as
    // they were; the names come from the keys as the other boxes give them,
    // or a name unticked here would stay out after 所有数据汇总.
    const CTableView* view = View();
    if (third && !floor && !room && view)
        FillList(NameList(), PanelListSetOf(view->m_KeySets.names.Ticked()).Passing(PatternOf(m_namePattern)));
}
