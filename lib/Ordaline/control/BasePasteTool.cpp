// Mode 50: placing copied base entities at a picked point.
#include "Ordaline/control/BasePasteTool.h"

#include "Ordaline/control/Ordaline.h"

#include <algorithm>
#include <cmath>

namespace ordaline {

namespace {

// Back to the mode the placing began in (never to the placing itself).
void LeaveBasePaste(COrdaline& ctl)
{
    // A saved mode of 50 would start the placing again, so it becomes 0; a saved 31 comes back as
    // 31.
    const int saved = ctl.SavedMouseMode();
    ctl.SetMouseMode(saved == 50 ? 0 : saved);
}

}  // namespace

void BasePasteTool::OnLeftDown(COrdaline& ctl, const ToolPoint& p)
{
    // The fields are set before 321 goes out, so its receiver finds this click's point and not an
    // earlier one.
    ctl.m_fPickX = static_cast<float>(p.world.x);
    ctl.m_fPickY = static_cast<float>(p.world.y);
    ctl.Send(321);
    LeaveBasePaste(ctl);   // this tool is gone now
}

void BasePasteTool::OnRightDown(COrdaline& ctl, const ToolPoint&)
{
    LeaveBasePaste(ctl);
}

void BasePasteTool::OnMove(COrdaline&, const ToolPoint& p, bool)
{
    // Until the first move m_pointer holds no pointer position, and PaintOverlay draws nothing.
    m_bPointer = true;
    m_pointer = p.world;
}

bool BasePasteTool::OnKey(COrdaline& ctl, int keyCode, bool, bool, bool)
{
    if (keyCode != WXK_ESCAPE)
        return false;
    LeaveBasePaste(ctl);
    return true;
}

void BasePasteTool::PaintOverlay(COrdaline& ctl, cairo_t* cr)
{
    if (!m_bPointer)
        return;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ctl.m_view.WorldToScreen(m_pointer.x, m_pointer.y, x1, y1);
    // The opposite corner is the pointer plus the copy's size: an extent from (10, 20) to (40, 60)
    // with the pointer at (100, 100) gives (130, 140).
    ctl.m_view.WorldToScreen(m_pointer.x + (ctl.m_fPasteMaxX - ctl.m_fPasteMinX),
                             m_pointer.y + (ctl.m_fPasteMaxY - ctl.m_fPasteMinY), x2, y2);
    cairo_save(cr);
    const double dash[] = {4, 4};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 1, 1, 1);
    // Either corner may be the smaller one on screen, hence min and abs; the half pixel centres
    // the one-unit line on a pixel.
    cairo_rectangle(cr, std::min(x1, x2) + 0.5, std::min(y1, y2) + 0.5, std::abs(x2 - x1), std::abs(y2 - y1));
    cairo_stroke(cr);
    cairo_restore(cr);
}

}  // namespace ordaline
