#include "tables/TablePanes.h"

#include "ui/DialogJindu.h"
#include "Ordaline/Records.h"
#include "tables/DialogHuizong.h"
#include "tables/TableFrame.h"
#include "tables/TableView.h"
#include "ui/CommandIds.h"
#include "ui/PaneFrame.h"
#include "ui/WrappedText.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <string>
#include <vector>

// ---- filter pane ---------------------------------------------------------------------

CTableGuolv::CTableGuolv(wxWindow* parent) : wxPanel(parent, IDD)
{
    m_Panel = new CDialogHuizong(this);
    // Window ids stop below 32767: the button is known by its command's
    // number as its name.
    auto* reset = new wxButton(this, wxID_ANY, wxString::FromUTF8("∑ 重新汇总"));
    reset->SetName(wxString::Format("%d", static_cast<int>(cmd::ID_RESUMMARIZE)));
    reset->SetToolTip(wxString::FromUTF8("重新汇总"));
    // Once the filter dialog has closed, nothing else tells that the table
    // counts only part of the project's rows.
    // The pane is narrower than the notice's line: it wraps.
    m_filterNotice = new CWrappedText(this, wxString::FromUTF8("已过滤：表中只汇总数据过滤所选的行（所有数据汇总可取消）"));
    m_filterNotice->SetForegroundColour(*wxRED);
    m_filterNotice->Hide();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_filterNotice, 0, wxEXPAND | wxALL, 2);
    sizer->Add(m_Panel, 1, wxEXPAND);
    sizer->Add(reset, 0, wxEXPAND);
    SetSizer(sizer);
    reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (!IsJinduRunning())
            OnResetFilter();
    });
}

CTableView* CTableGuolv::View() const
{
    auto* frame = ui::OwningFrame<CTableFrame>(this);
    return frame ? dynamic_cast<CTableView*>(frame->GetView()) : nullptr;
}

void CTableGuolv::RebuildFilterKeySets()
{
    CTableView* view = View();
    if (!view)
        return;
    KeySets& keys = view->m_KeySets;
    keys.floors.Clear();
    keys.rooms.Clear();
    keys.systems.Clear();
    keys.names.Clear();
    view->CollectKeySets();
    // The lists need the rows in scope to follow the floors. The sets, made
    // afresh from every row, tick every value: only an unticked drawing
    // (kept from before) leaves rows out.
    std::vector<RowData*>& scope = view->m_ScopeRows;
    scope.clear();
    const std::string* lastDrawing = nullptr;
    bool drawingTakesPart = true;
    for (const auto& row : view->GetTable()->listRow)
        ForEachRowPart(*row, [&](RowData& part) {
            if (!lastDrawing || *lastDrawing != part.strDrawName) {
                lastDrawing = &part.strDrawName;
                drawingTakesPart = keys.drawings.Tick(part.strDrawName) != 0;
            }
            if (drawingTakesPart)
                scope.push_back(&part);
        });
    m_Panel->OnFloorSwitch();
}

void CTableGuolv::FillFilterGrids()
{
    CTableView* view = View();
    const TableClass* table = view ? view->GetTable() : nullptr;
    if (!table)
        return;
    KeySets& keys = view->m_KeySets;
    KeySets fresh;
    fresh.drawings = keys.drawings;
    auto keep = [](KeySet& to, const KeySet& from, const std::string& value) {
        const int tick = from.Tick(value);
        to.Add(value, tick < 0 ? 1 : tick);
    };
    auto collect = [&](const RowData& row) {
        keep(fresh.floors, keys.floors, row.strFenbu);
        keep(fresh.rooms, keys.rooms, row.strBuwei);
        keep(fresh.systems, keys.systems, row.strXitong);
        keep(fresh.names, keys.names, row.strMingcheng);
    };
    for (const auto& row : table->listRow) {
        // A drawing added since the window opened takes part, ticked.
        fresh.drawings.Add(row->strDrawName);
        if (fresh.drawings.Tick(row->strDrawName) != 1)
            continue;
        ForEachRowPart(*row, collect);
    }
    keys = std::move(fresh);
    m_Panel->UpdateLists();
}

void CTableGuolv::OnResetFilter()
{
    CTableView* view = View();
    auto* frame = ui::OwningFrame<CTableFrame>(this);
    if (!view || !frame)
        return;
    // The tree and the detail rows point at entries the refill replaces.
    frame->ClearEntryPanes();
    m_Panel->ApplySummaryOptions();
    const bool filtered = view->m_iFiltered == 1;
    if (m_filterNotice->IsShown() != filtered) {
        m_filterNotice->Show(filtered);
        Layout();
    }
}

void CTableGuolv::RenameFilterKey(const std::string& oldName, const std::string& newName)
{
    if (oldName == newName)
        return;
    CTableView* view = View();
    const TableClass* table = view ? view->GetTable() : nullptr;
    // Rows of other summary rows may still carry the old name: it then stays
    // beside the new one, or those rows would drop out of the next fill.
    bool oldCarried = false;
    if (table)
        for (const auto& row : table->listRow) {
            oldCarried = row->strMingcheng == oldName ||
                         std::any_of(row->listChild.begin(), row->listChild.end(),
                                     [&](const auto& child) { return child->strMingcheng == oldName; });
            if (oldCarried)
                break;
        }
    const std::vector<std::string> listed = CDialogHuizong::Values(m_Panel->NameList());
    const bool newListed = std::find(listed.begin(), listed.end(), newName) != listed.end();
    m_Panel->RenameName(oldName, newName, oldCarried);
    if (!view)
        return;
    if (oldCarried)
        view->m_KeySets.names.Add(newName, view->m_KeySets.names.Tick(oldName) == 0 ? 0 : 1);
    else
        view->m_KeySets.names.Rename(oldName, newName);
    // The names the next fill keeps follow too, as the panel would apply
    // them: a refill before the panel is applied again keeps the renamed rows.
    std::vector<std::string>& names = view->m_FilterLists.names;
    const auto old = std::find(names.begin(), names.end(), oldName);
    if (old == names.end())
        return;
    if (oldCarried) {
        if (std::find(names.begin(), names.end(), newName) == names.end())
            names.insert(old + 1, newName);
    } else if (newListed) {
        names.erase(old);
    } else {
        *old = newName;
    }
}
