#include "Ordaline/control/PointTools.h"

#include "Ordaline/Records.h"
#include "Ordaline/control/CadIndex.h"
#include "Ordaline/control/CadSnap.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/NumberFormat.h"
#include "platform/WxText.h"

#include <wx/defs.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>

namespace ordaline {

CadPoint SnappedTo(COrdaline& ctl, const ToolPoint& p, unsigned kinds)
{
    if (p.snapKind & kinds)
        return p.snapped;
    DissectCadFile* d = ctl.Dissect();
    if (!d || !ctl.SnapOn())
        return p.world;
    const SnapResult snap = FindSnap(*d, ctl.BaseIndex(), ctl.Elements(), p.world, ctl.Transform().ToWorld(8), kinds);
    return snap.Found() ? snap.pt : p.world;
}

namespace {

// A point element: its mark, its begin and its end are the point.
void PlaceAt(CCeliangLine& e, CadPoint at)
{
    e.dbPosX = e.dbBx = e.dbEx = at.x;
    e.dbPosY = e.dbBy = e.dbEy = at.y;
}

// A height given in millimetres as metres, without trailing zeros ("3.25").
std::string MetresText(float millimetres)
{
    std::string text = platform::FormatFixed(static_cast<double>(millimetres) / 1000.0, 3);
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    return text;
}

}  // namespace

CCeliangLine* NewMark(COrdaline& ctl, CadPoint at)
{
    CCeliangLine* e = ctl.NewElement(element_kind::kCount);
    if (e)
        PlaceAt(*e, at);
    return e;
}

const RowData* MarkRowAt(COrdaline& ctl, CadPoint at, double tol, const std::function<bool(const RowData&)>& accept)
{
    // A distance of 0 means the points coincide; the margin only absorbs
    // the rounding of stored coordinates.
    tol = tol > 0 ? tol : 1e-6;
    const Project* project = ctl.CurrentProject();
    const TableClass* table = project ? project->pTable.get() : nullptr;
    if (!table)
        return nullptr;
    const RowData* found = nullptr;
    // A hidden mark counts as a shown one: hiding changes only the view.
    ctl.Elements().Query({at.x - tol, at.y - tol, at.x + tol, at.y + tol}, [&](CCeliangLine& e) {
        if (found || e.iFlag != element_kind::kCount || e.iDelFlag == 1 ||
            std::hypot(e.dbPosX - at.x, e.dbPosY - at.y) > tol)
            return;
        // A row taken out for change is still the project's row: its marks,
        // current again, count their points as its own.
        const RowData* row = e.iRowNum != -1      ? table->FindRow(e.iRowNum)
                             : ctl.OfRowInChange(e) ? ctl.RowInChange()
                                                    : nullptr;
        if (row && accept(*row))
            found = row;
    });
    return found;
}

bool MarkedAt(COrdaline& ctl, CadPoint at, double tol, const std::string& item)
{
    return MarkRowAt(ctl, at, tol, [&item](const RowData& row) { return row.strMingcheng == item; }) != nullptr;
}

std::string CountReport(const std::string& tool, const std::string& what, std::size_t found, std::size_t fresh,
                        std::size_t rows)
{
    const std::string head = tool + "：";
    if (found == 0)
        return head + "没有找到" + what;
    const std::string total = head + "找到" + what + std::to_string(found) + "个，";
    if (fresh == 0)
        return total + "都已计数，没有新的" + what;
    return total + "其中新的" + std::to_string(fresh) + "个，生成数据行" + std::to_string(rows) + "行";
}

CCeliangLine* NewRiser(COrdaline& ctl, int kind, CadPoint at)
{
    CCeliangLine* e = ctl.NewElement(kind);
    if (!e)
        return nullptr;
    PlaceAt(*e, at);
    if (ctl.HeightGiven())
        e->strW = MetresText(ctl.HeightValue());
    return e;
}

// ---- every point tool ------------------------------------------------------------

void PointTool::OnRightDown(COrdaline& ctl, const ToolPoint&)
{
    if (!InProgress())
        ctl.SetMouseMode(0);   // this tool is gone now
}

bool PointTool::OnKey(COrdaline& ctl, int keyCode, bool, bool, bool)
{
    if (keyCode != WXK_ESCAPE || InProgress())
        return false;
    ctl.SetMouseMode(0);   // this tool is gone now
    return true;
}

// ---- risers ------------------------------------------------------------------------

void RiserTool::Activate(COrdaline& ctl)
{
    // The toolbar's height goes into the height list before the first riser.
    ctl.Send(205);
}

void RiserTool::OnLeftDown(COrdaline& ctl, const ToolPoint& p)
{
    if (!ctl.Dissect())
        return;
    const CadPoint at = SnappedTo(ctl, p, SNAP_INSERT | SNAP_END);
    // The view answers with the toolbar's height in m_fHeightValue.
    ctl.Send(504);
    const bool heightSet = ctl.m_iHeightSet == 1;
    const float height = ctl.m_fHeightValue;

    CCeliangLine* e = NewRiser(ctl, m_kind, at);
    if (!e)
        return;

    const bool newHeight = heightSet && m_bPlaced && height != m_fLastHeight;
    if (heightSet) {
        m_bPlaced = true;
        m_fLastHeight = height;
    }
    if (newHeight)
        ctl.Send(205);
    ctl.SendNewElements(19, {e});
    ctl.Refresh(false);
}

// ---- count marks -------------------------------------------------------------------

void CountMarkTool::OnLeftDown(COrdaline& ctl, const ToolPoint& p)
{
    CCeliangLine* e = NewMark(ctl, SnappedTo(ctl, p, SNAP_INSERT));
    if (!e)
        return;
    ctl.SendNewElements(20, {e});
    ctl.Refresh(false);
}

// ---- descriptions ------------------------------------------------------------------

DescriptionEntry::DescriptionEntry(wxWindow* parent, const wxPoint& at, const wxSize& size, DescriptionTool* owner)
    : wxTextCtrl(parent, wxID_ANY, wxString(), at, size, wxTE_PROCESS_ENTER), m_owner(owner)
{
    Bind(wxEVT_TEXT_ENTER, &DescriptionEntry::OnEnter, this);
    Bind(wxEVT_KEY_DOWN, &DescriptionEntry::OnKeyDown, this);
    Bind(wxEVT_KILL_FOCUS, &DescriptionEntry::OnFocusLost, this);
}

void DescriptionEntry::OnEnter(wxCommandEvent&)
{
    if (m_owner)
        m_owner->CloseEntry(true);
}

void DescriptionEntry::OnKeyDown(wxKeyEvent& e)
{
    if (m_owner && e.GetKeyCode() == WXK_ESCAPE) {
        m_owner->CloseEntry(false);
        return;
    }
    e.Skip();
}

void DescriptionEntry::OnFocusLost(wxFocusEvent& e)
{
    e.Skip();
    // Leaving the entry keeps what was typed; an empty entry just goes.
    if (m_owner)
        m_owner->CloseEntry(true);
}

DescriptionTool::~DescriptionTool()
{
    // The control deletes its children itself; the entry must only stop
    // calling this tool.
    if (DescriptionEntry* entry = m_entry.get())
        entry->Release();
}

void DescriptionTool::OnLeftDown(COrdaline& ctl, const ToolPoint& p)
{
    CloseEntry(true);
    if (!ctl.Dissect())
        return;
    m_ctl = &ctl;
    m_at = p.snapped;
    const wxSize size(ctl.FromDIP(200), -1);
    const int x = std::clamp(static_cast<int>(std::lround(p.sx)), 0,
                             std::max(0, ctl.GetClientSize().x - size.x));
    auto* entry = new DescriptionEntry(&ctl, wxPoint(x, static_cast<int>(std::lround(p.sy))), size, this);
    m_entry = entry;
    entry->SetFocus();
}

bool DescriptionTool::OnKey(COrdaline& ctl, int keyCode, bool ctrl, bool shift, bool alt)
{
    if (keyCode == WXK_ESCAPE && InProgress()) {
        CloseEntry(false);
        return true;
    }
    return PointTool::OnKey(ctl, keyCode, ctrl, shift, alt);
}

void DescriptionTool::Cancel(COrdaline&)
{
    CloseEntry(false);
}

void DescriptionTool::CloseEntry(bool commit)
{
    DescriptionEntry* entry = m_entry.get();
    if (!entry)
        return;
    m_entry = nullptr;
    entry->Release();
    const wxString text = entry->GetValue();
    COrdaline* ctl = m_ctl;
    entry->Hide();
    // We may be inside one of the entry's own handlers: it goes once the
    // event is over.
    ctl->CallAfter([gone = wxWeakRef<DescriptionEntry>(entry)] {
        if (gone)
            gone->Destroy();
    });
    ctl->SetFocus();

    wxString trimmed = text;
    trimmed.Trim(true).Trim(false);
    if (!commit || trimmed.empty())
        return;
    CCeliangLine* e = ctl->NewElement(element_kind::kDescription);
    if (!e)
        return;
    e->strBeizhu = platform::ToUtf8(text);
    PlaceAt(*e, m_at);
    // The view places the description through its undo step, which stores it
    // and puts it into the drawing; until then it is only in the pool, and
    // stays there, outside the drawing, when no view takes it.
    ctl->Send(511, reinterpret_cast<std::intptr_t>(e));
}

}  // namespace ordaline
