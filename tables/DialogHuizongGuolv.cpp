/*
 * Narrows the rows of a summary table through a modal dialog with one tick list each for drawing,
 * floor, room and system, and holds the command that drops the narrowing. InitDialog gathers the
 * table's row parts and turns their five keys into indexes, over which Cascade and OnPatternChange
 * work out the values still offered at each lower level. The dialog edits its own copy of the key
 * sets, which the caller must fill before ShowModal. OnApplySummaryFilter alone carries the copy,
 * the pattern texts and the matching rows back into the view, then has the panel and the pane
 * rebuilt. The gathered rows are plain pointers into the project, so the project's rows must stay
 * in place while the dialog is open.
 */
#include "tables/DialogHuizongGuolv.h"

#include "Ordaline/Records.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "ui/TickList.h"
#include "tables/DialogHuizong.h"
#include "tables/TableFrame.h"
#include "tables/TablePanes.h"
#include "tables/TableView.h"
#include "tables/fill/SummaryEntries.h"

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using GuolvLevel = CDialogHuizongGuolv::Level;

// Gives a reference into the row, so the row must outlive its use. Any level beyond Systems falls
// to the item name.
const std::string& GuolvField(const RowData& row, int level)
{
    switch (level) {
    case GuolvLevel::Drawings: return row.strDrawName;
    case GuolvLevel::Floors: return row.strFenbu;
    case GuolvLevel::Rooms: return row.strBuwei;
    case GuolvLevel::Systems: return row.strXitong;
    default: return row.strMingcheng;
    }
}

// This and the tables below are indexed by Level, so their order must follow Drawings, Floors,
// Rooms, Systems.
constexpr const char* kGuolvLabels[] = {"图纸过滤项", "楼层过滤项", "房号过滤项", "系统过滤项"};
// The room list is titled as the floor list of the panel is.
constexpr const char* kGuolvHeaders[] = {"图纸过滤选项", "楼层过滤选项", "房号过滤选项", "系统过滤选项"};
constexpr int kGuolvPatternIds[] = {CDialogHuizongGuolv::IDC_DRAWING_PATTERN, CDialogHuizongGuolv::IDC_FLOOR_PATTERN,
                                    CDialogHuizongGuolv::IDC_ROOM_PATTERN, CDialogHuizongGuolv::IDC_SYSTEM_PATTERN};
constexpr int kGuolvGridIds[] = {CDialogHuizongGuolv::IDC_DRAWING_GRID, CDialogHuizongGuolv::IDC_FLOOR_GRID,
                                 CDialogHuizongGuolv::IDC_ROOM_GRID, CDialogHuizongGuolv::IDC_SYSTEM_GRID};
// The second index runs all, invert, none, the order in which the constructor makes the three
// buttons.
constexpr int kGuolvButtonIds[4][3] = {
    {CDialogHuizongGuolv::IDC_DRAWING_ALL, CDialogHuizongGuolv::IDC_DRAWING_INVERT, CDialogHuizongGuolv::IDC_DRAWING_NONE},
    {CDialogHuizongGuolv::IDC_FLOOR_ALL, CDialogHuizongGuolv::IDC_FLOOR_INVERT, CDialogHuizongGuolv::IDC_FLOOR_NONE},
    {CDialogHuizongGuolv::IDC_ROOM_ALL, CDialogHuizongGuolv::IDC_ROOM_INVERT, CDialogHuizongGuolv::IDC_ROOM_NONE},
    {CDialogHuizongGuolv::IDC_SYSTEM_ALL, CDialogHuizongGuolv::IDC_SYSTEM_INVERT, CDialogHuizongGuolv::IDC_SYSTEM_NONE}};

}  // namespace

CDialogHuizongGuolv::CDialogHuizongGuolv(CTableFrame* frame)
    : wxDialog(frame, IDD, wxString::FromUTF8("汇总过滤对话框")), m_pTableFrame(frame)
{
    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    // Names gets no column: it has neither a list nor a pattern box, and the arrays end at
    // Systems.
    for (int level = Drawings; level <= Systems; ++level) {
        auto* column = new wxBoxSizer(wxVERTICAL);
        auto* top = new wxBoxSizer(wxHORIZONTAL);
        top->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(kGuolvLabels[level])), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        static constexpr const char* kTexts[] = {"全", "反", "否"};
        for (int i = 0; i < 3; ++i) {
            auto* button = new wxButton(this, kGuolvButtonIds[level][i], wxString::FromUTF8(kTexts[i]),
                                        wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT | wxBORDER_NONE);
            // The button's place becomes the tick SetTicks expects: 0 gives 1 (all), 1 gives -1
            // (invert), 2 gives 0 (none).
            const int tick = i == 0 ? 1 : i == 1 ? -1 : 0;
            button->Bind(wxEVT_BUTTON, [this, level, tick](wxCommandEvent&) { SetTicks(Level(level), tick); });
            top->Add(button, 0, wxRIGHT, 2);
        }
        column->Add(top, 0, wxBOTTOM, 2);
        m_patterns[level] = new wxTextCtrl(this, kGuolvPatternIds[level]);
        m_patterns[level]->Bind(wxEVT_TEXT, [this, level](wxCommandEvent&) { OnPatternChange(Level(level)); });
        column->Add(m_patterns[level], 0, wxEXPAND | wxBOTTOM, 2);
        CVuRaVO& grid = m_grids[level];
        grid.Create(wxRect(0, 0, 230, 400), this, kGuolvGridIds[level]);
        platform::SetUpVuRaVO(grid);
        platform::LayOutVuRaVO(grid, {{L"序号", 50}, {L"选", 22}, {wxString::FromUTF8(kGuolvHeaders[level]), 158}}, 1);
        column->Add(grid.GetWindow(), 1, wxEXPAND);
        lists->Add(column, 1, wxEXPAND | wxALL, 4);
        Bind(
            EVT_VURAVO_CELL_CHECKBOX_CHECKED,
            [this, level](CVuRaVOEvent& event) {
                // Row 0 is the header and column 1 holds the ticks; an event from elsewhere in the
                // list must not rebuild the levels below.
                if (event.nCol == 1 && event.nRow >= 1)
                    Cascade(Level(level));
            },
            kGuolvGridIds[level]);
    }
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* apply = new wxButton(this, IDC_APPLY, wxString::FromUTF8("过滤"));
    auto* cancel = new wxButton(this, IDC_CANCEL, wxString::FromUTF8("取消"));
    buttons->AddStretchSpacer();
    buttons->Add(apply, 0, wxALL, 4);
    buttons->Add(cancel, 0, wxALL, 4);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(lists, 1, wxEXPAND);
    sizer->Add(buttons, 0, wxEXPAND);
    SetSizerAndFit(sizer);
    apply->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnApplySummaryFilter(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); });
    // Escape and the close box are 取消; Enter has no default to press.
    SetEscapeId(IDC_CANCEL);
    SetAffirmativeId(wxID_NONE);
}

CTableView* CDialogHuizongGuolv::View() const
{
    // Null without a frame, and also when the frame's current view is of another kind; callers
    // test for it.
    return m_pTableFrame ? dynamic_cast<CTableView*>(m_pTableFrame->GetView()) : nullptr;
}

KeySet& CDialogHuizongGuolv::Keys(Level level)
{
    switch (level) {
    case Drawings: return m_Keys.drawings;
    case Floors: return m_Keys.floors;
    case Rooms: return m_Keys.rooms;
    case Systems: return m_Keys.systems;
    default: return m_Keys.names;
    }
}

std::string CDialogHuizongGuolv::PatternText(Level level) const
{
    // Names has no box, and the empty text returned for it is a pattern that accepts every value.
    return level <= Systems ? platform::ToUtf8(m_patterns[level]->GetValue()) : std::string();
}

int CDialogHuizongGuolv::ShowModal()
{
    InitDialog();
    return wxDialog::ShowModal();
}

// Whatever is filled here is emptied first, so running it again does not double the rows.
void CDialogHuizongGuolv::InitDialog()
{
    CTableView* view = View();
    const TableClass* table = view ? view->GetTable() : nullptr;
    if (!view || !table)
        return;
    // SetValue raises wxEVT_TEXT just as typing does. Without the flag OnPatternChange could
    // replace the key sets handed in, and with them the ticks made earlier.
    m_bLoading = 1;
    m_patterns[Floors]->SetValue(platform::ToWx(view->m_strFloorPattern));
    m_patterns[Rooms]->SetValue(platform::ToWx(view->m_strRoomPattern));
    m_patterns[Systems]->SetValue(platform::ToWx(view->m_strSystemPattern));
    m_patterns[Drawings]->SetValue(platform::ToWx(view->m_strDrawingPattern));
    m_bLoading = 0;
    for (int level = Floors; level <= Systems; ++level)
        ListKeys(Level(level));
    ListKeys(Drawings);
    m_AllRows.clear();
    for (const auto& row : table->listRow) {
        if (!row || row->pParent)
            continue;
        ForEachRowPart(*row, [this](RowData& part) { m_AllRows.push_back(&part); });
    }
    // The ids are positions in m_Values, so both are emptied together; ids kept from an earlier
    // fill would point at other values.
    m_RowIds.clear();
    for (LevelValues& values : m_Values)
        values = LevelValues();
    m_RowIds.reserve(m_AllRows.size());
    for (const RowData* row : m_AllRows) {
        std::array<int, 5> ids{};
        // Equal texts share an id within a level: rows on floors 1F, 2F and 1F get the floor ids
        // 0, 1 and 0. The same number at another level means something else.
        for (int level = Drawings; level <= Names; ++level)
            ids[level] = m_Values[level].Intern(GuolvField(*row, level));
        m_RowIds.push_back(ids);
    }
}

void CDialogHuizongGuolv::ListKeys(Level level)
{
    CVuRaVO& grid = Grid(level);
    const KeySet& keys = Keys(level);
    std::vector<std::string> values = keys.Values();
    // Floors and rooms as every list gives them; the others as met.
    if (level == Floors || level == Rooms)
        std::stable_sort(values.begin(), values.end(), GroupValueLess());
    // Ticks go to column 1 and texts to column 2, the columns from which Cascade reads them back.
    frame::FillTickList(grid, 1, 2, values, [&keys](const std::string& key) { return keys.Tick(key); });
}

int CDialogHuizongGuolv::LevelValues::Intern(const std::string& value)
{
    // The size before the insertion is the place the new value is about to take: with two values
    // held, a third gets 2 and is pushed to place 2. For a known value emplace changes nothing and
    // the older index is returned.
    const auto [it, added] = index.emplace(value, static_cast<int>(values.size()));
    if (added)
        values.push_back(value);
    return it->second;
}

// A snapshot in the order of the level's ids, so ticks[id] answers for a row without a string
// lookup. It does not follow later changes of the key set and must be taken after them.
std::vector<signed char> CDialogHuizongGuolv::Ticks(Level level)
{
    const KeySet& keys = Keys(level);
    const std::vector<std::string>& values = m_Values[level].values;
    std::vector<signed char> ticks(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        ticks[i] = static_cast<signed char>(keys.Tick(values[i]));
    return ticks;
}

// Works down one level per call: the list's ticks become this level's keys, the rows behind ticked
// keys supply the next level's values, and the call repeats there. It ends once Systems has filled
// the item names.
void CDialogHuizongGuolv::Cascade(Level level)
{
    if (level > Systems)
        return;
    // The patterns are read afresh: the boxes may have changed since.
    const KeyPattern nextPattern(level < Systems ? PatternText(Level(level + 1)) : std::string());
    // This level's keys go too, since the list on screen is the source they are read from just
    // below.
    for (int below = level; below <= Names; ++below)
        Keys(Level(below)).Clear();
    KeySet& keys = Keys(level);
    CVuRaVO& grid = Grid(level);
    // Unticked values are kept with 0 rather than left out, because Tick tells an unticked value
    // from an absent one.
    for (long line = 1; line < grid.RowGetCount(); ++line)
        keys.Add(platform::ToUtf8(grid.CellGetValue(line, 2)), grid.CellGetChecked(line, 1) == 1 ? 1 : 0);
    const std::vector<signed char> ticked = Ticks(level);
    // These stay empty at the levels whose tests below do not read them.
    const std::vector<signed char> drawings = level >= Rooms ? Ticks(Drawings) : std::vector<signed char>();
    const std::vector<signed char> floors = level >= Rooms ? Ticks(Floors) : std::vector<signed char>();
    const std::vector<signed char> rooms = level >= Systems ? Ticks(Rooms) : std::vector<signed char>();
    const LevelValues& nextValues = m_Values[level + 1];
    // Per value of the next level: 0 not yet judged, 1 added, 2 refused.
    std::vector<char> judged(nextValues.values.size(), 0);
    KeySet& next = Keys(Level(level + 1));
    for (const std::array<int, 5>& ids : m_RowIds) {
        if (ticked[ids[level]] != 1)
            continue;
        if (level == Rooms && (floors[ids[Floors]] != 1 || drawings[ids[Drawings]] < 0))
            continue;
        if (level == Systems &&
            (floors[ids[Floors]] != 1 || rooms[ids[Rooms]] != 1 || drawings[ids[Drawings]] != 1))
            continue;
        const int value = ids[level + 1];
        // A value is judged only by a row that got past the tick tests, so a room first met on an
        // unticked floor can still be added by a later row on a ticked one. Once judged, it is
        // neither matched nor added again.
        if (judged[value] != 0)
            continue;
        const bool passes = level == Systems || nextPattern.Accepts(nextValues.values[value]);
        judged[value] = passes ? 1 : 2;
        if (passes)
            next.Add(nextValues.values[value], 1);
    }
    if (level == Systems)
        return;
    // The list must be refilled before the next call, which clears that level's keys and reads
    // them back from the list; otherwise the old values would return.
    ListKeys(Level(level + 1));
    Cascade(Level(level + 1));
}

void CDialogHuizongGuolv::SetTicks(Level level, int tick)
{
    if (level > Systems)
        return;
    frame::ChangeTicks(m_grids[level], 1, tick > 0 ? frame::TickChange::TickAll
                                      : tick < 0 ? frame::TickChange::Invert
                                                 : frame::TickChange::ClearAll);
    // Cascade reads the list, so it has to follow the change of the ticks.
    Cascade(level);
}

void CDialogHuizongGuolv::OnPatternChange(Level level)
{
    // Leaves the keys alone while InitDialog sets the boxes, and when no rows were gathered to
    // relist from.
    if (m_bLoading || level > Systems || m_RowIds.empty())
        return;
    const KeyPattern pattern(PatternText(level));
    // Only levels above the changed one are consulted: a room pattern looks at drawings and
    // floors, a drawing pattern at none of them.
    const std::vector<signed char> drawings = Ticks(Drawings);
    const std::vector<signed char> floors = Ticks(Floors);
    const std::vector<signed char> rooms = Ticks(Rooms);
    KeySet& keys = Keys(level);
    keys.Clear();
    const LevelValues& values = m_Values[level];
    std::vector<char> judged(values.values.size(), 0);
    for (const std::array<int, 5>& ids : m_RowIds) {
        // The row's upper levels are ticked.
        if ((level >= Floors && drawings[ids[Drawings]] != 1) || (level >= Rooms && floors[ids[Floors]] != 1) ||
            (level >= Systems && rooms[ids[Rooms]] != 1))
            continue;
        const int value = ids[level];
        if (judged[value] != 0)
            continue;
        const bool passes = pattern.Accepts(values.values[value]);
        judged[value] = passes ? 1 : 2;
        if (passes)
            keys.Add(values.values[value], 1);
    }
    // The order matters here as well: Cascade takes this level's keys from the list just filled.
    ListKeys(level);
    Cascade(level);
}

void CDialogHuizongGuolv::OnApplySummaryFilter()
{
    CTableView* view = View();
    CTableGuolv* pane = m_pTableFrame ? m_pTableFrame->GetFilterPane() : nullptr;
    const TableClass* table = view ? view->GetTable() : nullptr;
    if (!view || !pane || !table) {
        // With no view, table or pane to write to, the dialog closes as if cancelled.
        EndModal(wxID_CANCEL);
        return;
    }
    view->m_strFloorPattern = PatternText(Floors);
    view->m_strRoomPattern = PatternText(Rooms);
    view->m_strSystemPattern = PatternText(Systems);
    view->m_strDrawingPattern = PatternText(Drawings);
    // Must come before the loop below, which tests the rows against the view's sets.
    view->m_KeySets = m_Keys;
    // The rows the panel's lists are rebuilt from; the refill takes its own.
    // A row of an unticked drawing is left out as the refill leaves it out,
    // so that the table counts as filtered and shows no confirmed quantity
    // beside a part of its quantity.
    view->m_ScopeRows.clear();
    view->m_iFiltered = 0;
    const KeySets& keys = view->m_KeySets;
    for (RowData* row : m_AllRows) {
        // A drawing shuts a row out only with tick 0, while the other four levels need a tick of
        // 1. One row left out is enough to mark the table as filtered.
        if (keys.drawings.Tick(row->strDrawName) != 0 && keys.floors.Tick(row->strFenbu) == 1 &&
            keys.rooms.Tick(row->strBuwei) == 1 && keys.systems.Tick(row->strXitong) == 1 &&
            keys.names.Tick(row->strMingcheng) == 1)
            view->m_ScopeRows.push_back(row);
        else
            view->m_iFiltered = 1;
    }
    CDialogHuizong& panel = *pane->GetPanel();
    // Only the header row stays in the panel's floor list before the switches run over the new
    // scope rows.
    panel.FloorList().RowSetCount(1);
    panel.RunSwitchesForKind(view->TableKind());
    pane->OnResetFilter();
    EndModal(wxID_OK);
}

void CTableView::OnFilterData()
{
    CTableFrame* frame = GetTableFrame();
    if (!frame)
        return;
    CDialogHuizongGuolv dialog(frame);
    // The copy must be in place before ShowModal lists it. On cancel it goes with the dialog and
    // the view keeps its own sets.
    dialog.m_Keys = m_KeySets;
    dialog.ShowModal();
}

// Empties the patterns and takes every row part into scope with its keys ticked. The panel's
// switches and the refill come last, when the new scope is complete.
void CTableView::OnSummarizeAll()
{
    CTableFrame* frame = GetTableFrame();
    TableClass* table = GetTable();
    CTableGuolv* pane = frame ? frame->GetFilterPane() : nullptr;
    if (!table || !pane)
        return;
    m_iFiltered = 0;
    m_strFloorPattern.clear();
    m_strRoomPattern.clear();
    m_strSystemPattern.clear();
    m_strDrawingPattern.clear();
    m_ScopeRows.clear();
    m_KeySets.floors.Clear();
    m_KeySets.rooms.Clear();
    m_KeySets.systems.Clear();
    m_KeySets.names.Clear();
    auto take = [this](RowData& row) {
        m_ScopeRows.push_back(&row);
        m_KeySets.drawings.SetTick(row.strDrawName, 1);
        m_KeySets.floors.SetTick(row.strFenbu, 1);
        m_KeySets.rooms.SetTick(row.strBuwei, 1);
        m_KeySets.systems.SetTick(row.strXitong, 1);
        m_KeySets.names.SetTick(row.strMingcheng, 1);
    };
    for (const auto& row : table->listRow)
        ForEachRowPart(*row, take);
    pane->GetPanel()->RunSwitchesForKind(TableKind());
    pane->OnResetFilter();
}
