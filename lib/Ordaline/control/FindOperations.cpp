// Finding texts on the base drawing: the find window and FindBegin.
#include "Ordaline/control/FindWindow.h"

#include "Ordaline/CadEntities.h"
#include "Ordaline/control/Ordaline.h"
#include "Ordaline/control/SelectionTools.h"
#include "Ordaline/control/ToolWindowOf.h"
#include "platform/WxText.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <mutex>

namespace ordaline {
namespace {

// Finds texts of the base drawing and lets the user act on the hits. Search sets m_hits and
// m_searched together, and the list shows one row per hit in the same order, so a row number is
// also an index into m_hits. The pick and row actions hold no entity pointers between calls: they
// go through HitEntities, which looks the stored ids up again. FindBegin opens the window from the
// control and loads the history before showing it.
enum { kFindSearch = wxID_HIGHEST + 1, kFindPickAll, kFindRows };

}  // namespace

// Texts are compared byte by byte, so case counts, and a search for "DN25" also finds "DN250".
std::vector<FindHit> FindBaseTexts(const DissectCadFile& d, const std::string& what)
{
    std::vector<FindHit> hits;
    // An empty string is found at position 0 of any text, so without this return every shown text
    // would be a hit.
    if (what.empty())
        return hits;
    // No index knows texts: one pass over the entities per search, not per
    // pointer move, is what a search costs.
    for (const CAD_META& meta : d.m_arrEntities) {
        // Stays null for other kinds and for an entry without an entity, which the test below then
        // passes over.
        const std::string* text = nullptr;
        if (meta.iKind == CAD_KIND_TEXT && meta.pEntity)
            text = &static_cast<const CAD_TEXT&>(*meta.pEntity).strText;
        else if (meta.iKind == CAD_KIND_MTEXT && meta.pEntity)
            text = &static_cast<const CAD_MTEXT&>(*meta.pEntity).strText;
        // Visibility is asked last, only for texts that match. The hit copies the text, so the
        // list can be filled later without the entity.
        if (text && text->find(what) != std::string::npos && d.IsShown(meta))
            hits.push_back({meta.pEntity->id, *text});
    }
    return hits;
}

FindWindow::FindWindow(wxWindow* parent, COrdaline& ctl)
    : wxFrame(parent, wxID_ANY, wxString::FromUTF8("查找"), wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxCLOSE_BOX | wxRESIZE_BORDER | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT),
      m_ctl(ctl)
{
    auto* panel = new wxPanel(this);
    m_text = new wxComboBox(panel, wxID_ANY, wxString(), wxDefaultPosition, wxSize(220, -1));
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(m_text, 1, wxEXPAND);
    top->Add(new wxButton(panel, kFindSearch, wxString::FromUTF8("查找")), 0, wxLEFT, 6);
    m_list = new wxListBox(panel, wxID_ANY, wxDefaultPosition, wxSize(-1, 200));
    m_status = new wxStaticText(panel, wxID_ANY, wxString());
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(panel, kFindPickAll, wxString::FromUTF8("全部选中")));
    buttons->Add(new wxButton(panel, kFindRows, wxString::FromUTF8("生成数据行")), 0, wxLEFT, 6);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(top, 0, wxEXPAND | wxALL, 8);
    column->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    column->Add(m_status, 0, wxALL, 8);
    column->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    panel->SetSizer(column);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(outer);
    // Over the drawing's top right corner, where it hides the least.
    const wxRect area = ctl.GetScreenRect();
    Move(area.GetRight() - GetSize().x - 12, area.GetTop() + 12);

    // Button events travel up from the panel to the frame, which tells the buttons apart by id.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Search(); }, kFindSearch);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PickAll(); }, kFindPickAll);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MakeRows(); }, kFindRows);
    m_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) { PickHit(e.GetSelection()); });
    // The window is kept for the next search: closing hides it.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        // A close that can't be refused goes on to the default handling, which destroys the
        // window.
        if (!e.CanVeto()) {
            e.Skip();
            return;
        }
        e.Veto();
        HideWindow();
    });
    // The hook sees a key before the focused child does, so Escape and Enter work from the list as
    // well as from the text box. Other keys must be skipped on, or nothing could be typed.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_ESCAPE)
            HideWindow();
        else if (e.GetKeyCode() == WXK_RETURN || e.GetKeyCode() == WXK_NUMPAD_ENTER)
            Search();
        else
            e.Skip();
    });
}

void FindWindow::HideWindow()
{
    Hide();
    m_ctl.SetFocus();
}

void FindWindow::LoadHistory()
{
    if (!m_ctl.m_findHistoryRead)
        return;
    // Clearing the box can take the typed text with it, so the text is saved first and put back
    // after the refill.
    const wxString typed = m_text->GetValue();
    m_text->Clear();
    for (const std::string& text : m_ctl.m_findHistoryRead())
        m_text->Append(platform::ToWx(text));
    m_text->SetValue(typed);
}

void FindWindow::Search()
{
    const std::string what = platform::ToUtf8(m_text->GetValue());
    // The old hits go before the test for an empty text, so a search for nothing leaves the
    // buttons nothing to act on.
    m_hits.clear();
    m_list->Clear();
    m_searched = m_ctl.Dissect();
    if (what.empty() || !m_searched) {
        m_status->SetLabel(wxString());
        return;
    }
    // A text the history refused is not offered as if it were kept.
    if (m_text->FindString(platform::ToWx(what), true) == wxNOT_FOUND && m_ctl.RememberFindText(what))
        m_text->Append(platform::ToWx(what));
    {
        // The lock covers only the pass over the entities; the list below is filled from the
        // copied hits.
        const auto lock = m_ctl.LockData();
        m_hits = FindBaseTexts(*m_searched, what);
    }
    for (const FindHit& hit : m_hits)
        m_list->Append(platform::ToWx(hit.text));
    m_status->SetLabel(wxString::Format(wxString::FromUTF8("找到 %zu 个文字"), m_hits.size()));
}

// Keeps the order of the hits but drops those whose entity is gone or has been hidden since the
// search. The result can therefore be shorter than the hits or empty, which the callers test for.
std::vector<CAD_META*> FindWindow::HitEntities(const std::vector<FindHit>& hits)
{
    std::vector<CAD_META*> entities;
    DissectCadFile* d = m_ctl.Dissect();
    // Hits of another drawing (the window outlived a switch) are nothing here.
    if (!d || d != m_searched)
        return entities;
    for (const FindHit& hit : hits) {
        auto it = d->m_mapIndex.find(hit.id);
        if (it != d->m_mapIndex.end() && d->IsShown(*it->second))
            entities.push_back(it->second);
    }
    return entities;
}

void FindWindow::PickHit(int n)
{
    // A list event without a selection carries -1.
    if (n < 0 || static_cast<std::size_t>(n) >= m_hits.size())
        return;
    const std::vector<CAD_META*> entities = HitEntities({m_hits[n]});
    if (entities.empty())
        return;
    const CAD_ENTITY& e = *entities.front()->pEntity;
    const bool changed = m_ctl.PickEntities(entities, COrdaline::SelectHow::Replace);
    // The text in the middle of the window with some of its surroundings.
    const double cx = (e.x1 + e.x2) / 2, cy = (e.y1 + e.y2) / 2;
    // The frame reaches twice the text's larger side each way from its centre: a box from (100,
    // 10) to (140, 20) gives 80 and shows x from 40 to 200, y from -65 to 95. A box of no size
    // leaves the view as it is.
    const double half = std::max(e.x2 - e.x1, e.y2 - e.y1) * 2;
    if (half > 0)
        m_ctl.m_view.FitBox(cx - half, cy - half, cx + half, cy + half);
    m_ctl.Refresh(false);
    ReportPickChange(m_ctl, changed);
}

// Selects the hits in one replacement and, unlike PickHit, leaves the view where it is.
void FindWindow::PickAll()
{
    const std::vector<CAD_META*> entities = HitEntities(m_hits);
    if (entities.empty())
        return;
    const bool changed = m_ctl.PickEntities(entities, COrdaline::SelectHow::Replace);
    m_ctl.Refresh(false);
    ReportPickChange(m_ctl, changed);
}

void FindWindow::MakeRows()
{
    const std::vector<CAD_META*> entities = HitEntities(m_hits);
    if (entities.empty())
        return;
    {
        const auto lock = m_ctl.LockData();
        m_ctl.m_listTexts.clear();
        for (const CAD_META* meta : entities) {
            // FindBaseTexts lets in only TEXT and MTEXT, so a hit that isn't the first is cast to
            // the second.
            if (meta->iKind == CAD_KIND_TEXT)
                m_ctl.m_listTexts.push_back(static_cast<const CAD_TEXT&>(*meta->pEntity).strText);
            else
                m_ctl.m_listTexts.push_back(static_cast<const CAD_MTEXT&>(*meta->pEntity).strText);
        }
    }
    // Sent once the list is complete and the block above has released the lock.
    m_ctl.Send(650, 1);
}


}  // namespace ordaline

void COrdaline::FindBegin()
{
    ordaline::FindWindow& window = ordaline::ToolWindowOf<ordaline::FindWindow>(*this);
    window.LoadHistory();
    ShowToolWindow(window);
    window.TextBox()->SetFocus();
}
