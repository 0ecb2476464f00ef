/*
 * Drives the filter panel of a table window: check boxes choose how the table is grouped, and tick
 * lists choose which floors, rooms, systems and item names take part. The floor and room switches
 * refill the lists from the view's key sets and rows, narrowed by the typed patterns; UpdateLists
 * brings the lists up to date with changed key sets while keeping the user's ticks.
 * ApplySummaryOptions then hands the ticked values and a mode number to the view and refreshes its
 * table, so the lists must be filled before it runs. Each list has its header in row 0, ticks in
 * column 1 and values in column 2.
 */
#include "tables/DialogHuizong.h"

#include "tables/fill/TableKinds.h"
#include "Ordaline/Records.h"
#include "platform/Wildcard.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "ui/TickList.h"
#include "tables/TableFrame.h"
#include "tables/TableView.h"
#include "tables/fill/SummaryEntries.h"
#include "ui/PaneFrame.h"

#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// ---- the pattern test ---------------------------------------------------------------

KeyPattern::KeyPattern(std::string_view pattern) : m_parts(platform::SplitWildcard(pattern)) {}

// A pattern without a wildcard passes by containment: "10" accepts "210", where the match starts
// at index 1. A lone "*" is one part as well and is kept out of this test, or it would be searched
// for as a literal star.
bool KeyPattern::Accepts(std::string_view value) const
{
    // A plain text is looked for anywhere in the value.
    if (m_parts.size() == 1 && m_parts[0] != "*")
        return value.find(m_parts[0]) != std::string_view::npos;
    return platform::MatchWildcard(m_parts, value);
}

bool PatternAccepts(std::string_view pattern, std::string_view value)
{
    return KeyPattern(pattern).Accepts(value);
}

// ---- the panel ----------------------------------------------------------------------------

namespace {

// The order is shared by the header texts, the ids, m_lists and the index given to ShowList: 0
// floors, 1 rooms, 2 systems, 3 names (ShowList takes the first three only).
const char* const kListHeaders[] = {"楼层过滤选项", "房号过滤选项", "系统过滤选项", "项目名称过滤项"};
const int kListIds[] = {CDialogHuizong::IDC_FLOOR_LIST, CDialogHuizong::IDC_ROOM_LIST,
                        CDialogHuizong::IDC_SYSTEM_LIST, CDialogHuizong::IDC_NAME_LIST};

// Item data of the value cell of the entry that stands for the rows without
// a value: its text is a name for them, its value the empty text (a floor
// may well be called "空").
constexpr CVuRaVO::ItemData kEmptyValueMark = 1;

// Values, TickedValues and UpdateLists read through here, so the name shown for rows without a
// value goes back to the empty text before it is compared with row data.
std::string PanelListValue(const CVuRaVO& list, long row)
{
    return list.CellGetItemData(row, 2) == kEmptyValueMark ? std::string()
                                                            : platform::ToUtf8(list.CellGetValue(row, 2));
}

}  // namespace

CDialogHuizong::CDialogHuizong(wxWindow* parent) : wxPanel(parent, IDD)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto makeList = [&](int index) {
        CVuRaVO& list = m_lists[index];
        list.Create(wxRect(0, 0, 200, 120), this, kListIds[index]);
        platform::SetUpVuRaVO(list);
        platform::LayOutVuRaVO(list, {{L"序号", 25}, {L"选", 22}, {platform::ToWx(kListHeaders[index]), 150}}, 1);
        list.GridSetColumnSortType(2, 0);
        return list.GetWindow();
    };
    m_floorBox = new wxCheckBox(this, IDC_FLOOR_SWITCH, wxString::FromUTF8("楼层"));
    m_floorPattern = new wxTextCtrl(this, IDC_FLOOR_PATTERN);
    m_roomBox = new wxCheckBox(this, IDC_ROOM_SWITCH, wxString::FromUTF8("房号"));
    m_roomPattern = new wxTextCtrl(this, IDC_ROOM_PATTERN);
    m_locationBox = new wxCheckBox(this, IDC_LOCATION_SWITCH, wxString::FromUTF8("项目位置参与汇总"));
    m_namePattern = new wxTextCtrl(this, IDC_NAME_PATTERN);
    sizer->Add(m_floorBox, 0, wxALL, 3);
    sizer->Add(MakeListButtons(0), 0, wxEXPAND);
    sizer->Add(m_floorPattern, 0, wxEXPAND);
    sizer->Add(makeList(0), 1, wxEXPAND);
    sizer->Add(m_roomBox, 0, wxALL, 3);
    sizer->Add(MakeListButtons(1), 0, wxEXPAND);
    sizer->Add(m_roomPattern, 0, wxEXPAND);
    sizer->Add(makeList(1), 1, wxEXPAND);
    sizer->Add(m_locationBox, 0, wxALL, 3);
    sizer->Add(MakeListButtons(2), 0, wxEXPAND);
    sizer->Add(makeList(2), 0);  // the system list is never shown
    sizer->Add(new wxStaticLine(this, 1224), 0, wxEXPAND | wxTOP | wxBOTTOM, 3);
    sizer->Add(MakeListButtons(3), 0, wxEXPAND);
    sizer->Add(m_namePattern, 0, wxEXPAND);
    sizer->Add(makeList(3), 1, wxEXPAND);
    SetSizer(sizer);
    for (int index = 0; index < 3; ++index)
        ShowList(index, false);

    // SetValue on a wxCheckBox sends no event, so the handlers can change each other's boxes
    // without calling one another.
    m_floorBox->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnFloorSwitch(); });
    m_roomBox->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnRoomSwitch(); });
    m_locationBox->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnLocationSwitch(); });
    BindListEvents();
}

CTableView* CDialogHuizong::View() const
{
    // The panel sits in the filter pane's panel area, inside the frame.
    auto* frame = ui::OwningFrame<CTableFrame>(this);
    return frame ? dynamic_cast<CTableView*>(frame->GetView()) : nullptr;
}

// Asks the view for the exact kind. m_strTableKind would not do, as SetTableKind stores
// kDetailTable for the statistics as well.
bool CDialogHuizong::DetailKind() const
{
    const CTableView* view = View();
    return view && view->TableKind() == kDetailTable;
}

std::string CDialogHuizong::PatternOf(const wxTextCtrl* box) const
{
    return platform::ToUtf8(box->GetValue());
}

void CDialogHuizong::SetTableKind(const std::string& tableKind)
{
    // The bill summary groups by the same switches as the quantity summary.
    const bool summary = tableKind == kSummaryTable || tableKind == kBillSummaryTable;
    m_strTableKind = summary ? kSummaryTable : kDetailTable;
    m_floorBox->SetLabel(wxString::FromUTF8(summary ? "楼层" : "家装"));
    m_roomBox->SetLabel(wxString::FromUTF8(summary ? "房号" : "工装"));
    m_locationBox->SetLabel(wxString::FromUTF8(summary ? "项目位置参与汇总" : "普通"));
}

// The index runs from 0 to 2, the rows of kButtons; for 2 both list and buttons stay hidden
// whatever is asked. Hiding does not empty a list: its ticks remain readable.
void CDialogHuizong::ShowList(int index, bool shown)
{
    m_lists[index].GetWindow()->Show(shown && index != 2);
    static constexpr int kButtons[3][3] = {{IDC_FLOOR_ALL, IDC_FLOOR_INVERT, IDC_FLOOR_NONE},
                                           {IDC_ROOM_ALL, IDC_ROOM_INVERT, IDC_ROOM_NONE},
                                           {IDC_SYSTEM_ALL, IDC_SYSTEM_INVERT, IDC_SYSTEM_NONE}};
    for (const int id : kButtons[index])
        if (wxWindow* button = FindWindow(id))
            button->Show(shown && index != 2);
    if (index == 0)
        m_floorPattern->Show(shown);
    else if (index == 1)
        m_roomPattern->Show(shown);
    Layout();
}

// Row 0 is the header, so values[i] belongs to row i + 1; RenameName relies on this.
std::vector<std::string> CDialogHuizong::Values(const CVuRaVO& list)
{
    std::vector<std::string> values;
    for (long row = 1; row < list.RowGetCount(); ++row)
        values.push_back(PanelListValue(list, row));
    return values;
}

std::vector<std::string> CDialogHuizong::TickedValues(const CVuRaVO& list)
{
    std::vector<std::string> values;
    for (long row = 1; row < list.RowGetCount(); ++row)
        if (list.CellGetChecked(row, 1) == 1)
            values.push_back(PanelListValue(list, row));
    return values;
}

void CDialogHuizong::FillList(CVuRaVO& list, const std::vector<std::string>& values)
{
    FillList(list, values, [](const std::string&) { return 1; });
}

void CDialogHuizong::FillList(CVuRaVO& list, std::vector<std::string> values,
                              const std::function<int(const std::string&)>& tickOf)
{
    // The lists are told apart by address, so the caller has to pass the member itself and not a
    // copy. Names and systems are handed to FillTickList in the order given.
    const bool ordered = &list == &FloorList() || &list == &RoomList();
    if (!ordered) {
        frame::FillTickList(list, 1, 2, values, tickOf);
        return;
    }
    std::stable_sort(values.begin(), values.end(),
                     [](const std::string& a, const std::string& b) { return CompareGroupValues(a, b) < 0; });
    frame::FillTickList(list, 1, 2, values, tickOf);
    // Done after filling, so that sorting and tickOf work with the empty value and not with the
    // name shown for it.
    for (long row = 1; row < list.RowGetCount(); ++row)
        if (list.CellGetValue(row, 2).empty()) {
            list.CellSetText(row, 2, ShownGroupValue(std::string()));
            list.CellSetItemData(row, 2, kEmptyValueMark);
        }
}

namespace {

using ValueSet = DistinctValues;

// The ticked keys passing the pattern: a key the summary filter left
// unticked is not listed.
ValueSet SetOfKeys(const KeySet& keys, const std::string& pattern)
{
    ValueSet set;
    for (const std::string& value : keys.Ticked())
        if (PatternAccepts(pattern, value))
            set.Add(value);
    return set;
}

}  // namespace

// Starts the lists over, so ticks the user took away come back: FillList without a tick function
// ticks each value. With the floor box on, the names come from the rows on accepted floors; with
// only the room box on, from the rows in accepted rooms; with neither, from the key set.
void CDialogHuizong::OnFloorSwitch()
{
    CTableView* view = View();
    if (!view)
        return;
    const bool detail = DetailKind();
    // In the detail table the three boxes are one choice, so the clicked box ends ticked even if
    // the click had unticked it.
    if (detail) {
        m_locationBox->SetValue(false);
        m_roomBox->SetValue(false);
        m_floorBox->SetValue(true);
    }
    const KeySets& keys = view->m_KeySets;
    ValueSet names;
    for (CVuRaVO& list : m_lists)
        list.RowSetCount(1);
    // The statistics splits its quantities by floors or by rooms, never both.
    if (view->TableKind() == kStatisticsTable && m_floorBox->IsChecked()) {
        m_roomBox->SetValue(false);
        m_locationBox->SetValue(false);
        ShowList(1, false);
    }
    if (m_floorBox->IsChecked()) {
        // For the detail the list stays hidden but is filled all the same, as ApplySummaryOptions
        // reads its ticks.
        ShowList(0, !detail);
        const ValueSet floors = SetOfKeys(keys.floors, PatternOf(m_floorPattern));
        FillList(FloorList(), floors.Passing({}));
        ValueSet rooms;
        for (const RowData* row : view->m_ScopeRows) {
            // A row counts only if its floor was accepted and, with the room box on, its room fits
            // the pattern. With floor 1F accepted and the pattern "10", a row of 1F in room 101
            // gives its room and its name, while one of 1F in room 205 gives neither.
            if (!floors.Has(row->strFenbu))
                continue;
            if (m_roomBox->IsChecked()) {
                if (!PatternAccepts(PatternOf(m_roomPattern), row->strBuwei))
                    continue;
                rooms.Add(row->strBuwei);
            }
            names.Add(row->strMingcheng);
        }
        if (m_roomBox->IsChecked())
            FillList(RoomList(), rooms.Passing({}));
    } else {
        ShowList(0, false);
        const ValueSet rooms = SetOfKeys(keys.rooms, PatternOf(m_roomPattern));
        if (m_roomBox->IsChecked()) {
            FillList(RoomList(), rooms.Passing({}));
            for (const RowData* row : view->m_ScopeRows)
                if (rooms.Has(row->strBuwei))
                    names.Add(row->strMingcheng);
        }
        if (!m_roomBox->IsChecked())
            names = SetOfKeys(keys.names, {});
    }
    if (detail)
        for (int index = 0; index < 3; ++index)
            ShowList(index, false);
    FillList(NameList(), names.Passing(PatternOf(m_namePattern)));
}

// Unlike OnFloorSwitch this keeps the floor list with its ticks and builds on them, except where
// the statistics clears it. It reads the table's own rows through ForEachRowPart instead of
// m_ScopeRows, which is why it needs a table.
void CDialogHuizong::OnRoomSwitch()
{
    CTableView* view = View();
    const TableClass* table = view ? view->GetTable() : nullptr;
    if (!table)
        return;
    const bool detail = DetailKind();
    if (detail) {
        m_locationBox->SetValue(false);
        m_roomBox->SetValue(true);
        m_floorBox->SetValue(false);
    }
    if (view->TableKind() == kStatisticsTable && m_roomBox->IsChecked()) {
        m_floorBox->SetValue(false);
        m_locationBox->SetValue(false);
        FloorList().RowSetCount(1);
        ShowList(0, false);
    }
    RoomList().RowSetCount(1);
    ShowList(1, m_roomBox->IsChecked() && !detail);
    const KeySets& keys = view->m_KeySets;
    ValueSet floors;
    for (const std::string& floor : TickedValues(FloorList()))
        floors.Add(floor);
    auto eachRow = [&](const auto& visit) {
        for (const auto& row : table->listRow)
            ForEachRowPart(*row, visit);
    };
    ValueSet names;
    if (m_roomBox->IsChecked() && m_floorBox->IsChecked()) {
        ValueSet rooms;
        eachRow([&](const RowData& row) {
            if (floors.Has(row.strFenbu))
                rooms.Add(row.strBuwei);
        });
        FillList(RoomList(), rooms.Passing(PatternOf(m_roomPattern)));
        ValueSet ticked;
        for (const std::string& room : TickedValues(RoomList()))
            ticked.Add(room);
        // Both tests are needed, since a room number can occur on several floors: with 1F ticked
        // and room 101 listed, a row of 2F in room 101 is left out.
        eachRow([&](const RowData& row) {
            if (floors.Has(row.strFenbu) && ticked.Has(row.strBuwei))
                names.Add(row.strMingcheng);
        });
    } else if (m_floorBox->IsChecked()) {
        eachRow([&](const RowData& row) {
            if (floors.Has(row.strFenbu))
                names.Add(row.strMingcheng);
        });
    } else {
        if (m_roomBox->IsChecked())
            FillList(RoomList(), SetOfKeys(keys.rooms, PatternOf(m_roomPattern)).Passing({}));
        names = SetOfKeys(keys.names, {});
    }
    if (detail)
        for (int index = 0; index < 3; ++index)
            ShowList(index, false);
    FillList(NameList(), names.Passing(PatternOf(m_namePattern)));
}

// Stores the flag in the view at once but leaves the mode and the refill of the table to
// ApplySummaryOptions. The name list is not refilled, as its content does not depend on this box.
void CDialogHuizong::OnLocationSwitch()
{
    CTableView* view = View();
    if (!view)
        return;
    view->m_iNameWithLocation = m_locationBox->IsChecked() ? 1 : 0;
    if (DetailKind()) {
        m_locationBox->SetValue(true);
        m_roomBox->SetValue(false);
        m_floorBox->SetValue(false);
        for (int index = 0; index < 3; ++index)
            ShowList(index, false);
    }
    // The statistics splits by floors, by rooms or not at all: 普通 takes
    // the place of the other two.
    if (view->TableKind() == kStatisticsTable && m_locationBox->IsChecked()) {
        m_floorBox->SetValue(false);
        m_roomBox->SetValue(false);
        FloorList().RowSetCount(1);
        RoomList().RowSetCount(1);
        ShowList(0, false);
        ShowList(1, false);
    }
}

void CDialogHuizong::UpdateLists()
{
    CTableView* view = View();
    if (!view)
        return;
    const KeySets& keys = view->m_KeySets;
    // Merges in two passes: listed values that the key set still knows keep their tick, then
    // ticked keys not yet listed join. Take A unticked and B ticked in the list, and a key set
    // with A and C at 1, D at 0 and no B: the result is A unticked and C ticked, while B and D are
    // left out.
    auto update = [this](CVuRaVO& list, const KeySet& present) {
        std::vector<std::string> values;
        std::unordered_map<std::string, int> ticks;
        for (long row = 1; row < list.RowGetCount(); ++row) {
            std::string value = PanelListValue(list, row);
            // A negative tick means the key set does not know the value. The emplace drops
            // duplicates and copies the value into ticks before it is moved on.
            if (present.Tick(value) >= 0 && ticks.emplace(value, list.CellGetChecked(row, 1)).second)
                values.push_back(std::move(value));
        }
        // New values come ticked: rows of a drawing added since the last
        // visit take part at once.
        for (const std::string& value : present.Values())
            if (present.Tick(value) == 1 && ticks.emplace(value, 1).second)
                values.push_back(value);
        FillList(list, values, [&ticks](const std::string& value) { return ticks.at(value); });
    };
    if (m_floorBox->IsChecked())
        update(FloorList(), keys.floors);
    if (m_roomBox->IsChecked())
        update(RoomList(), keys.rooms);
    if (m_locationBox->IsChecked() && m_strTableKind == kSummaryTable)
        update(SystemList(), keys.systems);
    update(NameList(), keys.names);
}

// Carries a renamed item over to the name list. With keepOld the new name joins the old one,
// otherwise it takes its place; an old name that is not listed changes nothing. The two names have
// to differ, because a new name that is already listed leads to the deletion of the old row.
void CDialogHuizong::RenameName(const std::string& oldName, const std::string& newName, bool keepOld)
{
    CVuRaVO& list = NameList();
    const std::vector<std::string> values = Values(list);
    const bool listed = std::find(values.begin(), values.end(), newName) != values.end();
    const auto old = std::find(values.begin(), values.end(), oldName);
    if (old == values.end())
        return;
    const long row = static_cast<long>(old - values.begin()) + 1;
    if (keepOld) {
        if (!listed) {
            list.RowInsert(row, 1, 1);
            // The new row comes after the old one, hence row + 1, and takes over its tick.
            frame::SetTickListRow(list, row + 1, 1, 2, newName, list.CellGetChecked(row, 1));
        }
    } else if (listed) {
        list.RowDelete(row, 1);
    } else {
        list.CellSetText(row, 2, newName);
    }
}

void CDialogHuizong::ApplySummaryOptions()
{
    CTableView* view = View();
    if (!view)
        return;
    FilterLists lists;
    lists.names = TickedValues(NameList());
    if (m_floorBox->IsChecked())
        lists.floors = TickedValues(FloorList());
    if (m_roomBox->IsChecked())
        lists.rooms = TickedValues(RoomList());
    if (m_locationBox->IsChecked())
        lists.systems = TickedValues(SystemList());
    view->m_FilterLists = std::move(lists);
    if (m_strTableKind == kSummaryTable) {
        const bool floor = m_floorBox->IsChecked();
        const bool room = m_roomBox->IsChecked();
        // Floor and room give 5, floor alone 4, room alone 2, neither 1. The location box does not
        // change the number here.
        view->m_iSummaryMode = floor && room ? 5 : floor ? 4 : room ? 2 : 1;
        view->RefreshTableGrid();
        return;
    }
    // The detail's style (and the other kinds' mode): the last ticked box
    // decides; one refill is enough. With no box ticked the table is
    // ungrouped (the statistics and the detail plain, the bill summary by
    // code alone), and still refills: rows changed elsewhere and 重新汇总
    // reach it all the same, and a window opened afresh shows the same.
    view->m_iSummaryMode = m_strTableKind == kBillSummaryTable ? 1 : 3;
    // Later tests overwrite earlier ones: with the floor and room boxes both ticked the mode goes
    // to 4 and then to 2, and a ticked location box makes it 3.
    if (m_floorBox->IsChecked())
        view->m_iSummaryMode = 4;
    if (m_roomBox->IsChecked())
        view->m_iSummaryMode = 2;
    if (m_locationBox->IsChecked())
        view->m_iSummaryMode = 3;
    view->RefreshTableGrid();
}
