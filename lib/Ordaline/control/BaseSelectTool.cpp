// Mode 8, picking base-drawing entities. A click picks, a click in empty
// space opens a box that the next click closes, and a drag in empty space
// pans: both the box and the pan start in empty space, so the box is
// click-click and the drag is free for moving around the drawing.
#include "Ordaline/control/Ordaline.h"
#include "Ordaline/control/PasteTools.h"
#include "Ordaline/control/SelectionTools.h"

#include <wx/defs.h>

namespace ordaline {

void ReportPickChange(COrdaline& ctl, bool changed)
{
    if (!changed)
        return;
    ctl.Send(318);
    ctl.Send(525);
}

void BaseSelectTool::OnLeftDown(COrdaline& ctl, const ToolPoint& p)
{
    if (m_state == State::Boxing) {
        // The second click closes the box; its release is part of it.
        m_box.to = p;
        m_box.active = false;
        m_state = State::ClosingBox;
        DissectCadFile* d = ctl.Dissect();
        if (!d)
            return;
        const std::vector<CAD_META*> found = BoxPickEntities(*d, ctl.BaseIndex(), m_box.World(), m_box.Crossing());
        const auto lock = ctl.LockData();
        ReportPickChange(ctl, ctl.PickEntities(found, p.ctrl ? COrdaline::SelectHow::Toggle : COrdaline::SelectHow::Add));
        return;
    }
    m_state = State::Pressed;
    m_down = m_last = p;
    DissectCadFile* d = ctl.Dissect();
    m_bOnEntity = d && PickEntity(*d, ctl.BaseIndex(), p.world, ctl.Aperture());
}

void BaseSelectTool::OnMove(COrdaline& ctl, const ToolPoint& p, bool leftDown)
{
    if (m_state == State::Boxing) {
        m_box.to = p;
        return;
    }
    if (!leftDown)
        return;
    if (m_state == State::Pressed && !m_bOnEntity && MovedBeyondClick(m_down, p))
        m_state = State::Panning;
    if (m_state == State::Panning) {
        ctl.PanBy(p.sx - m_last.sx, p.sy - m_last.sy);
        m_last = p;
    }
}

void BaseSelectTool::OnLeftUp(COrdaline& ctl, const ToolPoint& p)
{
    const State state = m_state;
    m_state = state == State::Boxing ? State::Boxing : State::Idle;
    if (state == State::Panning) {
        ctl.EndPan();
        return;
    }
    if (state != State::Pressed)
        return;
    DissectCadFile* d = ctl.Dissect();
    CAD_META* hit = d ? PickEntity(*d, ctl.BaseIndex(), m_down.world, ctl.Aperture()) : nullptr;
    if (!hit) {
        m_box.Start(m_down);
        m_box.to = p;
        m_state = State::Boxing;
        return;
    }
    const auto lock = ctl.LockData();
    ReportPickChange(ctl, ctl.PickEntities({hit}, p.ctrl ? COrdaline::SelectHow::Toggle : COrdaline::SelectHow::Add));
}

void BaseSelectTool::OnRightDown(COrdaline& ctl, const ToolPoint& p)
{
    if (m_state != State::Idle) {
        Cancel(ctl);
        ctl.Refresh(false);
        return;
    }
    ShowContextMenu(ctl, p);
}

bool BaseSelectTool::OnKey(COrdaline& ctl, int keyCode, bool, bool, bool)
{
    if (keyCode != WXK_ESCAPE || m_state == State::Idle)
        return false;
    Cancel(ctl);
    return true;
}

void BaseSelectTool::PaintOverlay(COrdaline&, cairo_t* cr)
{
    m_box.Paint(cr);
}

void BaseSelectTool::Cancel(COrdaline& ctl)
{
    if (m_state == State::Panning)
        ctl.EndPan();
    m_state = State::Idle;
    m_box.active = false;
}

}  // namespace ordaline
