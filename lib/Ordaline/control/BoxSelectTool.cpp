// Mode 31, region selection of measurement elements, and the box gesture
// that mode 0 shares: press, drag, release.
#include "Ordaline/Records.h"
#include "Ordaline/control/Ordaline.h"
#include "Ordaline/control/SelectionTools.h"

#include <wx/defs.h>

namespace ordaline {

void BoxSelectTool::OnLeftDown(COrdaline&, const ToolPoint& p)
{
    // A press alone changes no selection; whether it is a click or a box is settled by the moves
    // that follow.
    m_bPressed = true;
    m_down = p;
    m_box.active = false;
}

void BoxSelectTool::OnMove(COrdaline&, const ToolPoint& p, bool leftDown)
{
    if (!m_bPressed || !leftDown)
        return;
    // The box starts at the press point, so the travel that proved the drag lies inside it. Once
    // active it stays a box, even if the pointer returns to where it began.
    if (!m_box.active && MovedBeyondClick(m_down, p))
        m_box.Start(m_down);
    if (m_box.active)
        m_box.to = p;
}

void BoxSelectTool::OnLeftUp(COrdaline& ctl, const ToolPoint& p)
{
    // After Cancel the button may still be down; its release ends here and selects nothing.
    if (!m_bPressed)
        return;
    m_bPressed = false;
    if (!m_box.active) {
        OnClick(ctl, p);
        return;
    }
    m_box.to = p;
    m_box.active = false;
    auto accept = [&ctl](const CCeliangLine& e) { return ctl.AcceptsElement(e); };
    const std::vector<CCeliangLine*> found = BoxPickElements(ctl.Elements(), m_box.World(), m_box.Crossing(), accept);
    // Ctrl is read at the release and goes before iSelect: with both, the box toggles.
    COrdaline::SelectHow how = COrdaline::SelectHow::Replace;
    if (p.ctrl)
        how = COrdaline::SelectHow::Toggle;
    else if (ctl.iSelect == 1)
        how = COrdaline::SelectHow::Add;
    // Held until the method returns, so AfterBox and the messages it sends run under the lock too.
    const auto lock = ctl.LockData();
    const bool changed = ctl.SelectElements(found, how);
    AfterBox(ctl, found, changed);
}

void BoxSelectTool::AfterBox(COrdaline& ctl, const std::vector<CCeliangLine*>& found, bool changed)
{
    // The elements the box selected are marked as selected on the drawing;
    // the view asks for them (505) when added ones are among them.
    bool added = false;
    // A toggling box can leave found elements unselected, so m_bSelected is checked for each.
    // Those with iRowNum -1 are marked but do not call for 505.
    for (CCeliangLine* e : found)
        if (e->m_bSelected) {
            e->m_bDrawSelected = 1;
            added = added || e->iRowNum != -1;
        }
    // Sent after every box, even one that found nothing, while 318 needs a changed selection.
    ctl.Send(150);
    if (changed)
        ctl.Send(318);
    if (added)
        ctl.Send(505);
}

bool BoxSelectTool::OnKey(COrdaline& ctl, int keyCode, bool, bool, bool)
{
    if (keyCode != WXK_ESCAPE || !(m_bPressed || m_box.active))
        return false;
    Cancel(ctl);
    return true;
}

void BoxSelectTool::PaintOverlay(COrdaline&, cairo_t* cr)
{
    m_box.Paint(cr);
}

void BoxSelectTool::Cancel(COrdaline&)
{
    m_bPressed = false;
    m_box.active = false;
}

}  // namespace ordaline
