/*
 * Builds every tree, list, the calendar and the settings panel once, hidden, and later shows one
 * of them over a rectangle given by the caller. PopUp and PopUpSettingsPanel record an owner kind
 * and a control code; the kind decides which slot a list pick goes to, the code which focus losses
 * close the window. Picks leave through the std::function slots, and for lists and dates the
 * slot's answer can keep the pop-up open. A control has to be filled before it is popped up, since
 * showing it loads nothing. While the window is shown, an application-wide event filter watches
 * for presses outside it.
 */
#include "ui/ProGridButton.h"

#include "platform/vuravo/VuRaVOSetup.h"
#include "platform/WxText.h"

#include <wx/button.h>
#include <wx/calctrl.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <map>
#include <vector>

CProGridButton::CProGridButton(wxWindow* parent)
    : wxDialog(parent, IDD, wxString(), wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxFRAME_NO_TASKBAR)
{
    SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "MS Shell Dlg"));
    for (int id : {IDC_TREE_RELATED, IDC_TREE_MAIN, IDC_TREE_INCREMENT, IDC_TREE_DEDUCTION, IDC_TREE_MATCH}) {
        auto* tree = new wxTreeCtrl(this, id, wxPoint(1, 1), wxSize(200, 200),
                                    wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE);
        tree->Hide();
        m_trees[id] = tree;
        // A click acts on the node under the mouse, selected or not.
        tree->Bind(wxEVT_LEFT_DOWN, [this, id](wxMouseEvent& event) {
            event.Skip();
            ClickTreeAt(id, event.GetPosition());
        });
        tree->Bind(wxEVT_LEFT_DCLICK, [this, id](wxMouseEvent& event) {
            event.Skip();
            ClickTreeAt(id, event.GetPosition(), true);
        });
        tree->Bind(wxEVT_KILL_FOCUS, &CProGridButton::OnControlLostFocus, this);
    }
    for (int id : {IDC_LIST_RELATED_LOCATION, IDC_LIST_RELATED_RULE, IDC_LIST_UNIT, IDC_LIST_MAIN_RULE,
                   IDC_LIST_MAIN_LOCATION, IDC_LIST_FEATURE, IDC_LIST_UNUSED, IDC_LIST_FLOOR, IDC_LIST_ROOM,
                   IDC_LIST_SYSTEM, IDC_LIST_BRANCH, IDC_LIST_USE, IDC_LIST_DECIMALS, IDC_LIST_MULTIPLE,
                   IDC_LIST_COLUMN}) {
        auto* list = new wxListBox(this, id, wxPoint(1, 1), wxSize(200, 200), 0, nullptr, wxLB_SINGLE);
        list->Hide();
        m_lists[id] = list;
        list->Bind(wxEVT_LISTBOX, [this, id](wxCommandEvent& event) { PickListItem(id, event.GetInt()); });
        list->Bind(wxEVT_KILL_FOCUS, &CProGridButton::OnControlLostFocus, this);
    }
    m_calendar = new wxCalendarCtrl(this, IDC_CALENDAR, wxDefaultDateTime, wxDefaultPosition, wxDefaultSize,
                                    wxCAL_SHOW_SURROUNDING_WEEKS | wxCAL_MONDAY_FIRST);
    m_calendar->Hide();
    // Turning the month selects a day too; only a day chosen within the
    // month shown is a pick.
    m_calendar->Bind(wxEVT_CALENDAR_SEL_CHANGED, [this](wxCalendarEvent& event) {
        const wxDateTime date = event.GetDate();
        const bool sameMonth = m_shownMonth.IsValid() && date.GetYear() == m_shownMonth.GetYear() &&
                               date.GetMonth() == m_shownMonth.GetMonth();
        // Recorded on each change, so the next one is compared with the month now shown. With
        // March recorded, turning to April only records April; a day then clicked in April finds
        // the same month and is a pick.
        m_shownMonth = date;
        if (sameMonth)
            PickDate();
    });
    m_calendar->Bind(wxEVT_KILL_FOCUS, &CProGridButton::OnControlLostFocus, this);

    // The widths fill each grid: 20 + 20 + 258 = 298 here, 20 + 20 + 137 + 122 = 299 below.
    // BuildSettingsText reads the columns by position (ticks in 1, texts in 2, values in 3), so a
    // change of order must be made there too.
    SetUpTickGrid(m_gridContent, IDC_GRID_CONTENT, wxRect(1, 1, 298, 220), {{L"序", 20}, {L"选", 20}, {L"内容", 258}});
    SetUpTickGrid(m_gridFeature, IDC_GRID_FEATURE, wxRect(301, 1, 299, 220),
                  {{L"序", 20}, {L"选", 20}, {L"特征", 137}, {L"值", 122}});
    m_checkContent = new wxCheckBox(this, IDC_CHECK_CONTENT, platform::ToWx("添加内容"));
    m_checkFeature = new wxCheckBox(this, IDC_CHECK_FEATURE, platform::ToWx("添加特征"));
    m_checkContent->SetValue(true);
    m_checkFeature->SetValue(true);
    m_btnSet = new wxButton(this, IDC_BUTTON_SET, platform::ToWx("设置"));
    m_btnClose = new wxButton(this, IDC_BUTTON_CLOSE, platform::ToWx("关闭"));
    m_btnSet->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ApplySettingsText(); });
    m_btnClose->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { HideAllControls(); });
    for (wxWindow* w : SettingsPanel())
        w->Hide();
    FillFixedLists();
    // Bound last, because OnSize uses the calendar, grids, check boxes and buttons without testing
    // that they exist.
    Bind(wxEVT_SIZE, &CProGridButton::OnSize, this);
}

CProGridButton::~CProGridButton()
{
    // The framework keeps only a pointer to the filter, which is a member of this window, so it
    // must be unregistered before the member goes.
    if (m_bFiltering)
        wxEvtHandler::RemoveFilter(&m_outsideClickFilter);
    // A control shown with the focus loses it as the window goes, after
    // this part of the window is gone: it must not call back.
    for (wxWindow* child : GetChildren())
        child->Unbind(wxEVT_KILL_FOCUS, &CProGridButton::OnControlLostFocus, this);
}

bool CProGridButton::Show(bool show)
{
    // Hide also comes through here. The flag keeps registration paired: PopUp hides everything
    // first, often when nothing is shown, and that must not remove a filter that was never added.
    if (show != m_bFiltering) {
        if (show)
            wxEvtHandler::AddFilter(&m_outsideClickFilter);
        else
            wxEvtHandler::RemoveFilter(&m_outsideClickFilter);
        m_bFiltering = show;
    }
    return wxDialog::Show(show);
}

int CProGridButton::OutsideClickFilter::FilterEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_ACTIVATE_APP) {
        // Put off until the activation event has been handled, so no window is hidden in the
        // middle of it.
        if (!static_cast<wxActivateEvent&>(event).GetActive())
            m_popup.CallAfter([popup = &m_popup] { popup->HideAllControls(); });
        return Event_Skip;
    }
    if (type != wxEVT_LEFT_DOWN && type != wxEVT_RIGHT_DOWN && type != wxEVT_MIDDLE_DOWN)
        return Event_Skip;
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    // A press in a tree or button names that control as its source, so the parents are walked up
    // to find the pop-up. A source that is no window skips the loop and counts as outside.
    for (wxWindow* w = window; w; w = w->GetParent())
        if (w == &m_popup)
            return Event_Skip;
    // The press goes on to its window, which may open the pop-up again.
    m_popup.HideAllControls();
    return Event_Skip;
}

void CProGridButton::SetUpTickGrid(CVuRaVO& grid, int id, const wxRect& rect,
                                   const std::initializer_list<std::pair<const wchar_t*, int>>& columns)
{
    grid.Create(rect, this, id);
    platform::SetUpVuRaVO(grid);
    std::vector<platform::VuRaVOColumn> layout;
    for (const auto& [header, width] : columns)
        layout.push_back({header, width});
    platform::LayOutVuRaVO(grid, layout, 1);
    grid.GridSetAllowDragRow(0);
    grid.GridSetSelColor(0xFFDB90);
    grid.GetWindow()->Hide();
}

wxTreeCtrl* CProGridButton::Tree(int id) const
{
    auto it = m_trees.find(id);
    return it == m_trees.end() ? nullptr : it->second;
}

wxListBox* CProGridButton::List(int id) const
{
    auto it = m_lists.find(id);
    return it == m_lists.end() ? nullptr : it->second;
}

void CProGridButton::OnSize(wxSizeEvent& event)
{
    event.Skip();
    const wxSize client = GetClientSize();
    const wxRect inner(1, 1, std::max(client.x - 2, 1), std::max(client.y - 2, 1));
    for (auto& [id, tree] : m_trees)
        tree->SetSize(inner);
    for (auto& [id, list] : m_lists)
        list->SetSize(inner);
    m_calendar->SetSize(inner);
    // The settings panel does not stretch: its parts keep these places at any window size, the
    // right grid ending at 301 + 299 = 600.
    m_gridContent.GetWindow()->SetSize(1, 1, 298, 220);
    m_gridFeature.GetWindow()->SetSize(301, 1, 299, 220);
    m_checkContent->SetSize(215, 230, 100, 25);
    m_checkFeature->SetSize(320, 230, 100, 25);
    m_btnSet->SetSize(430, 228, 80, 25);
    m_btnClose->SetSize(515, 228, 80, 25);
}

void CProGridButton::HideAllControls()
{
    Hide();
    for (auto& [id, tree] : m_trees)
        tree->Hide();
    for (auto& [id, list] : m_lists)
        list->Hide();
    m_calendar->Hide();
    for (wxWindow* w : SettingsPanel())
        w->Hide();
}

std::vector<wxWindow*> CProGridButton::SettingsPanel() const
{
    return {m_gridContent.GetWindow(), m_gridFeature.GetWindow(), m_checkContent, m_checkFeature, m_btnSet,
            m_btnClose};
}

void CProGridButton::FillFixedLists()
{
    wxListBox* units = List(IDC_LIST_UNIT);
    units->Clear();
    for (const char* unit : {"m", "m2", "m3", "个", "套", "台", "件", "只", "组", "kg"})
        units->Append(platform::ToWx(unit));
    wxListBox* decimals = List(IDC_LIST_DECIMALS);
    decimals->Clear();
    for (const char* digit : {"0", "1", "2", "3", "4", "5"})
        decimals->Append(digit);
}

void CProGridButton::PopUp(int ownerKind, int shownControl, wxWindow* control, const wxRect& cellRect)
{
    // A cell squeezed to nothing still gets a pop-up one can pick in.
    wxRect screenRect = cellRect;
    screenRect.width = std::max(screenRect.width, kMinWidth);
    // Runs before the two codes below are set, so a focus loss sent while the old control is being
    // hidden is still judged under the old control's code.
    HideAllControls();
    m_iOwnerKind = ownerKind;
    m_iShownControl = shownControl;
    SetSize(screenRect);
    // A list that gets the focus selects its first line by itself; that is
    // no pick, and the list opens with nothing selected.
    m_bOpening = true;
    control->Show();
    Show();
    SetSize(screenRect);
    control->SetFocus();
    if (auto* list = dynamic_cast<wxListBox*>(control))
        list->SetSelection(wxNOT_FOUND);
    m_bOpening = false;
}

void CProGridButton::PopUpSettingsPanel(int ownerKind, const wxRect& screenRect)
{
    HideAllControls();
    m_iOwnerKind = ownerKind;
    // No control in OnControlLostFocus's table has code 19, so a late focus loss from one of those
    // leaves the panel open. The panel's own controls are not bound to that handler here, so the
    // focus can move among them; the close button, a press outside or leaving the program hides
    // the panel.
    m_iShownControl = 19;
    SetSize(screenRect);
    for (wxWindow* w : SettingsPanel())
        w->Show();
    Show();
    SetSize(screenRect);
}

int CProGridButton::ListHeight(const wxListBox* list, int emptyHeight) const
{
    const int count = static_cast<int>(list->GetCount());
    if (count == 0)
        return emptyHeight;
    // The character height plus 6 is taken as one line: at a height of 14, 3 items need 20 * 3 + 2
    // = 62, while 10 would need 202 and are held at 200.
    const int itemHeight = list->GetCharHeight() + 6;
    return std::min(itemHeight * count + 2, 200);
}

void CProGridButton::OnControlLostFocus(wxFocusEvent& event)
{
    event.Skip();
    // The pick trees and lists an owner shows by code hide only while shown
    // under that code; the others whenever they lose the focus.
    static const std::map<int, int> kCodeOf{{IDC_TREE_RELATED, 0},  {IDC_LIST_RELATED_LOCATION, 1},
                                            {IDC_LIST_RELATED_RULE, 2}, {IDC_LIST_UNIT, 3},
                                            {IDC_TREE_MAIN, 4},      {IDC_LIST_MAIN_RULE, 5},
                                            {IDC_LIST_MAIN_LOCATION, 6}, {IDC_TREE_INCREMENT, 17},
                                            {IDC_TREE_DEDUCTION, 18}};
    const auto* lost = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!lost)
        return;
    // When the unit list (3) replaces tree 1302 (0), the tree's focus loss may arrive after the
    // list is up; 0 differs from 3, so the list stays. Controls missing from the table, such as
    // the calendar, skip this test.
    if (auto it = kCodeOf.find(lost->GetId()); it != kCodeOf.end() && it->second != m_iShownControl)
        return;
    HideAllControls();
}

void CProGridButton::ClickTreeAt(int treeId, const wxPoint& point, bool doubleClick)
{
    wxTreeCtrl* tree = Tree(treeId);
    if (!tree || !IsShown() || !tree->IsShown())
        return;
    int flags = 0;
    const wxTreeItemId item = tree->HitTest(point, flags);
    // The flag covers a node's icon and label, so a press on the expand button or the indent picks
    // nothing.
    if (!item.IsOk() || !(flags & wxTREE_HITTEST_ONITEM))
        return;
    if (treeId == IDC_TREE_MATCH) {
        // The reconciliation's own node records, whatever the owner kind.
        wxTreeItemData* data = tree->GetItemData(item);
        if (!data)
            return;
        if (m_onMatchPick)
            m_onMatchPick(*data);
        HideAllControls();
        return;
    }
    const auto* node = dynamic_cast<const PickerNode*>(tree->GetItemData(item));
    if (!node || !node->pRecord)
        return;
    // Unlike a pick in tree 1311, this does not hide the pop-up; closing it is left to the slot.
    if (m_onTreePick)
        m_onTreePick(treeId, *node, doubleClick);
}

void CProGridButton::PickListItem(int listId, int index)
{
    wxListBox* list = List(listId);
    if (m_bOpening || !list || index < 0 || index >= static_cast<int>(list->GetCount()))
        return;
    const wxString picked = list->GetString(index);
    // Kinds 3 and 5 answer through m_onOwnerPick, except for the column list, which goes to
    // m_onPick under every kind. Under kind 5 a line of list 1029 is passed on, while one of list
    // 1304 is ignored and the pop-up stays open.
    if (listId != IDC_LIST_COLUMN && (m_iOwnerKind == 5 || m_iOwnerKind == 3)) {
        // The rule settings page takes a main rule, the item-template editor
        // a rule, unit or decimals, each into the cell that opened the pop-up.
        const bool served = m_iOwnerKind == 5 ? listId == IDC_LIST_MAIN_RULE
                                              : listId == IDC_LIST_RELATED_RULE || listId == IDC_LIST_UNIT ||
                                                    listId == IDC_LIST_MAIN_RULE || listId == IDC_LIST_DECIMALS;
        if (!served)
            return;
        if (m_onOwnerPick)
            m_onOwnerPick(picked);
        HideAllControls();
        return;
    }
    if (m_onPick && m_onPick(listId, picked))
        HideAllControls();
}

void CProGridButton::PickDate()
{
    const wxDateTime date = m_calendar->GetDate();
    // wxDateTime numbers months from 0, hence the 1 added: month 2 is written as 3月, without a
    // leading zero.
    const wxString text = wxString::Format(platform::ToWx("%d年%d月%d日"), date.GetYear(),
                                           static_cast<int>(date.GetMonth()) + 1, date.GetDay());
    if (m_onPick && m_onPick(IDC_CALENDAR, text))
        HideAllControls();
}

wxString CProGridButton::BuildSettingsText() const
{
    wxString text;
    const bool content = m_checkContent->GetValue();
    const bool feature = m_checkFeature->GetValue();
    if (content) {
        text += platform::ToWx("[工程内容]\n");
        const long last = m_gridContent.RowGetCount() - 1;
        int n = 1;
        // Row 0 is the header, so a grid holding nothing else gives last = 0 and no lines. The
        // number counts ticked rows only: with rows 1 and 3 of 3 ticked, the lines read 1. and 2.
        for (long row = 1; row <= last; ++row) {
            if (!m_gridContent.CellGetChecked(row, 1))
                continue;
            text += wxString::Format("%d.", n++) + m_gridContent.CellGetValue(row, 2);
            // When the feature part follows, each line needs its break so that the next heading
            // starts on a line of its own; otherwise the last row adds none.
            if (feature || row != last)
                text += "\n";
        }
    }
    if (feature) {
        text += platform::ToWx("[项目特征]\n");
        const long last = m_gridFeature.RowGetCount() - 1;
        int n = 1;
        for (long row = 1; row <= last; ++row) {
            if (!m_gridFeature.CellGetChecked(row, 1))
                continue;
            text += wxString::Format("%d.", n++) + m_gridFeature.CellGetValue(row, 2) + platform::ToWx("：") +
                    m_gridFeature.CellGetValue(row, 3);
            if (row != last)
                text += "\n";
        }
    }
    return text;
}

void CProGridButton::ApplySettingsText()
{
    if (m_onSettingsText)
        m_onSettingsText(BuildSettingsText());
}
