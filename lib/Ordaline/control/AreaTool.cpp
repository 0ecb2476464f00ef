// Mode 30: an area outline clicked vertex by vertex, drawn filled while it
// grows.
#include "Ordaline/Records.h"
#include "Ordaline/control/ArcAreaTools.h"
#include "Ordaline/control/Ordaline.h"

#include <wx/defs.h>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

namespace ordaline {

namespace {

bool SamePoint(CadPoint a, CadPoint b)
{
    const double scale = 1 + std::fabs(a.x) + std::fabs(a.y);
    return std::fabs(a.x - b.x) <= 1e-9 * scale && std::fabs(a.y - b.y) <= 1e-9 * scale;
}

// The point a new vertex goes to: with Shift the edge from the last vertex
// is horizontal or vertical, whichever is nearer.
CadPoint VertexAt(COrdaline& ctl, const ToolPoint& p)
{
    const std::list<CadPoint*>& points = gesture::Points(ctl);
    if (p.shift && !points.empty())
        return gesture::Orthogonal(*points.back(), p.snapped);
    return p.snapped;
}

// Twice the signed area and the centroid of a closed outline, taken about
// its first vertex so that far-off coordinates keep their precision.
double DoubleArea(const std::vector<CadPoint>& ring, CadPoint& centroid)
{
    const CadPoint o = ring.front();
    double twice = 0, cx = 0, cy = 0;
    for (std::size_t i = 1; i + 1 < ring.size(); ++i) {
        const double ax = ring[i].x - o.x, ay = ring[i].y - o.y;
        const double bx = ring[i + 1].x - o.x, by = ring[i + 1].y - o.y;
        const double c = ax * by - bx * ay;
        twice += c;
        cx += (ax + bx) * c;
        cy += (ay + by) * c;
    }
    if (twice != 0)
        centroid = {o.x + cx / (3 * twice), o.y + cy / (3 * twice)};
    return twice;
}

}  // namespace

std::string AreaTool::Prompt() const
{
    // The vertex's number changes with every click, so each click shows
    // the next step.
    const std::size_t vertices = m_ctl ? m_ctl->m_listTempPoints.size() : 0;
    if (vertices == 0)
        return "测量面积：请单击面积轮廓的第1个顶点";
    const std::string next = "测量面积：请单击第" + std::to_string(vertices + 1) + "个顶点";
    if (vertices < 3)
        return next + "；Backspace退回上一个顶点；右键取消";
    return next + "；双击、右键、回车或单击第1个顶点闭合轮廓";
}

void AreaTool::OnLeftDown(COrdaline& ctl, const ToolPoint& p)
{
    bool closes = false;
    {
        const auto lock = ctl.LockData();
        const CadPoint at = VertexAt(ctl, p);
        if (!ctl.m_listTempPoints.empty()) {
            // A second click on the last vertex (a double click's press)
            // adds nothing; one on the first vertex closes the outline.
            if (SamePoint(at, *ctl.m_listTempPoints.back()))
                return;
            const CadPoint first = *ctl.m_listTempPoints.front();
            closes = ctl.m_listTempPoints.size() >= 2
                     && std::hypot(p.snapped.x - first.x, p.snapped.y - first.y) <= ctl.Aperture();
        }
        if (!closes) {
            ctl.m_listTempPoints.push_back(new CadPoint(at));
            ctl.m_iTempState = 1;
        }
    }
    if (closes)
        Finish(ctl);
}

void AreaTool::OnLeftDouble(COrdaline& ctl, const ToolPoint&)
{
    if (!ctl.m_listTempPoints.empty())
        Finish(ctl);
}

void AreaTool::OnRightDown(COrdaline& ctl, const ToolPoint&)
{
    if (ctl.m_listTempPoints.empty()) {
        ctl.SetMouseMode(0);   // this tool is gone from here on
        return;
    }
    Finish(ctl);
}

void AreaTool::OnMove(COrdaline& ctl, const ToolPoint& p, bool)
{
    CadPoint last, at;
    {
        const auto lock = ctl.LockData();
        if (ctl.m_listTempPoints.empty())
            return;
        last = *ctl.m_listTempPoints.back();
        at = VertexAt(ctl, p);
        CCeliangLine* preview = gesture::NewPreview(ctl);
        preview->iFlag = element_kind::kArea;
        for (const CadPoint* point : ctl.m_listTempPoints)
            preview->listPoints.push_back({point->x, point->y});
        preview->listPoints.push_back({at.x, at.y});
        gesture::SetPreview(ctl, preview);
    }
    ctl.SendLength(at.x - last.x, at.y - last.y);
}

bool AreaTool::OnKey(COrdaline& ctl, int keyCode, bool, bool, bool)
{
    switch (keyCode) {
    case WXK_ESCAPE:
        if (ctl.m_listTempPoints.empty()) {
            ctl.SetMouseMode(0);   // this tool is gone from here on
            return true;
        }
        gesture::Clear(ctl);
        return true;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        if (ctl.m_listTempPoints.empty())
            return false;
        Finish(ctl);
        return true;
    case WXK_BACK: {
        const auto lock = ctl.LockData();
        if (ctl.m_listTempPoints.empty())
            return false;
        delete ctl.m_listTempPoints.back();
        ctl.m_listTempPoints.pop_back();
        if (ctl.m_listTempPoints.empty()) {
            gesture::Clear(ctl);
        } else if (ctl.m_pTempObject && ctl.m_pTempObject->listPoints.size() >= 2) {
            // The rubber vertex stays where the pointer is.
            auto& outline = ctl.m_pTempObject->listPoints;
            outline.erase(outline.end() - 2);
        }
        return true;
    }
    default:
        return false;
    }
}

void AreaTool::Finish(COrdaline& ctl)
{
    std::vector<CadPoint> ring;
    {
        const auto lock = ctl.LockData();
        for (const CadPoint* point : ctl.m_listTempPoints)
            if (ring.empty() || !SamePoint(*point, ring.back()))
                ring.push_back(*point);
    }
    gesture::Clear(ctl);
    // The outline closes on its own: a last vertex on the first is dropped.
    while (ring.size() > 1 && SamePoint(ring.back(), ring.front()))
        ring.pop_back();
    if (ring.size() < 3)
        return;
    CadPoint centroid;
    // Vertices all in one line enclose nothing and have no centroid.
    if (DoubleArea(ring, centroid) == 0)
        return;
    CCeliangLine* element = ctl.NewElement(element_kind::kArea);
    if (!element)
        return;
    for (const CadPoint& point : ring)
        element->listPoints.push_back({point.x, point.y});
    element->dbBx = ring.front().x;
    element->dbBy = ring.front().y;
    element->dbEx = ring.back().x;
    element->dbEy = ring.back().y;
    element->dbPosX = centroid.x;
    element->dbPosY = centroid.y;
    ctl.SendNewElements(20, {element});
}

void AreaTool::PaintOverlay(COrdaline& ctl, cairo_t* cr)
{
    gesture::PaintPreview(ctl, cr);
}

void AreaTool::Cancel(COrdaline& ctl)
{
    gesture::Clear(ctl);
}

}  // namespace ordaline
