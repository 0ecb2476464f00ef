// Mode 12: an arc through three clicked points (start, a point on the arc,
// end), drawn as a rubber band while the pointer moves.
#include "Ordaline/Records.h"
#include "Ordaline/control/ArcAreaTools.h"
#include "Ordaline/control/Ordaline.h"

#include <wx/defs.h>

#include <cmath>
#include <mutex>
#include <numbers>
#include <string>

namespace ordaline {

namespace {

constexpr double kDeg = 180 / std::numbers::pi;

// The arc through b, m and e into `arc` (kind, ends, radius, angles,
// midpoint); false when the points are collinear or two of them coincide.
bool ArcThrough(CadPoint b, CadPoint m, CadPoint e, CCeliangLine& arc)
{
    const double ux = m.x - b.x, uy = m.y - b.y, vx = e.x - b.x, vy = e.y - b.y;
    const double cross = ux * vy - uy * vx;
    const double uu = ux * ux + uy * uy, vv = vx * vx + vy * vy;
    // Relative to the sides, so that the test does not depend on the units.
    if (!(std::fabs(cross) > 1e-9 * std::sqrt(uu * vv)))
        return false;
    // The circumcentre relative to b.
    const double cx = (vy * uu - uy * vv) / (2 * cross), cy = (ux * vv - vx * uu) / (2 * cross);
    const CadPoint centre{b.x + cx, b.y + cy};
    const double r = std::hypot(cx, cy);
    if (!std::isfinite(r) || r <= 0)
        return false;
    // Stored counter-clockwise: points turning clockwise run from e to b.
    const CadPoint from = cross > 0 ? b : e, to = cross > 0 ? e : b;
    const double a0 = std::atan2(from.y - centre.y, from.x - centre.x) * kDeg;
    double sweep = std::atan2(to.y - centre.y, to.x - centre.x) * kDeg - a0;
    while (sweep <= 0)
        sweep += 360;
    while (sweep > 360)
        sweep -= 360;
    const double mid = (a0 + sweep / 2) / kDeg;
    arc.iFlag = element_kind::kArc;
    arc.dbBx = from.x;
    arc.dbBy = from.y;
    arc.dbEx = to.x;
    arc.dbEy = to.y;
    arc.dbRadii = r;
    arc.dbBeginAngle = a0;
    arc.dbAngle = sweep;
    arc.dbPosX = centre.x + r * std::cos(mid);
    arc.dbPosY = centre.y + r * std::sin(mid);
    return true;
}

}  // namespace

std::string ArcTool::Prompt() const
{
    switch (m_ctl ? m_ctl->m_listTempPoints.size() : 0) {
    case 0:
        return "画圆弧：请单击圆弧的起点";
    case 1:
        return "画圆弧：请单击圆弧经过的一点；右键取消";
    default:
        return "画圆弧：请单击圆弧的终点；右键取消";
    }
}

void ArcTool::OnLeftDown(COrdaline& ctl, const ToolPoint& p)
{
    CadPoint points[3];
    {
        const auto lock = ctl.LockData();
        ctl.m_listTempPoints.push_back(new CadPoint(p.snapped));
        ctl.m_iTempState = static_cast<int>(ctl.m_listTempPoints.size());
        if (ctl.m_iTempState < 3)
            return;
        int i = 0;
        for (const CadPoint* point : ctl.m_listTempPoints)
            points[i++] = *point;
    }
    gesture::Clear(ctl);
    CCeliangLine arc;
    // Three collinear points give no arc: the gesture just starts again.
    if (!ArcThrough(points[0], points[1], points[2], arc))
        return;
    CCeliangLine* element = ctl.NewElement(element_kind::kArc);
    if (!element)
        return;
    ArcThrough(points[0], points[1], points[2], *element);
    ctl.SendNewElements(18, {element});
}

void ArcTool::OnMove(COrdaline& ctl, const ToolPoint& p, bool)
{
    const CadPoint at = p.snapped;
    CadPoint b;
    {
        const auto lock = ctl.LockData();
        if (ctl.m_listTempPoints.empty())
            return;
        b = *ctl.m_listTempPoints.front();
        CCeliangLine* preview = gesture::NewPreview(ctl);
        if (ctl.m_listTempPoints.size() < 2 || !ArcThrough(b, *ctl.m_listTempPoints.back(), at, *preview)) {
            // The chord alone (two points, or three in a line).
            preview->iFlag = element_kind::kLine;
            preview->dbBx = b.x;
            preview->dbBy = b.y;
            preview->dbEx = at.x;
            preview->dbEy = at.y;
        }
        gesture::SetPreview(ctl, preview);
    }
    ctl.SendLength(at.x - b.x, at.y - b.y);
}

void ArcTool::OnRightDown(COrdaline& ctl, const ToolPoint&)
{
    // An arc is finished by its third click: a right click drops the
    // unfinished one, and with nothing in progress leaves the mode.
    if (ctl.m_listTempPoints.empty()) {
        ctl.SetMouseMode(0);   // this tool is gone from here on
        return;
    }
    gesture::Clear(ctl);
}

bool ArcTool::OnKey(COrdaline& ctl, int keyCode, bool, bool, bool)
{
    if (keyCode == WXK_ESCAPE && ctl.m_listTempPoints.empty()) {
        ctl.SetMouseMode(0);   // this tool is gone from here on
        return true;
    }
    if (ctl.m_listTempPoints.empty()
        || (keyCode != WXK_ESCAPE && keyCode != WXK_RETURN && keyCode != WXK_NUMPAD_ENTER))
        return false;
    gesture::Clear(ctl);
    return true;
}

void ArcTool::PaintOverlay(COrdaline& ctl, cairo_t* cr)
{
    gesture::PaintPreview(ctl, cr);
}

void ArcTool::Cancel(COrdaline& ctl)
{
    gesture::Clear(ctl);
}

}  // namespace ordaline
