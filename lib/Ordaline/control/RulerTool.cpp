// The ruler and the cable tray. The gesture lives in the control's members,
// which a mode or drawing switch drops behind the tool's back: the last
// clicked point is the back of m_listTempPoints, m_iTempState is 1 while a
// segment is open, and m_pTempObject is the rubber band (a plain element,
// never one of the drawing's pool).
#include "Ordaline/control/RulerTool.h"

#include "Ordaline/Records.h"
#include "Ordaline/control/Ordaline.h"

#include <wx/defs.h>

#include <cmath>
#include <mutex>
#include <string>

namespace ordaline {

namespace {

bool SegmentOpen(COrdaline& ctl)
{
    return gesture::Step(ctl) != 0 && !gesture::Points(ctl).empty();
}

// The point a click or a move stands for: the snap point, kept on the
// horizontal or the vertical through the last point while Shift is down
// (the larger of the two offsets wins).
CadPoint PointOf(COrdaline& ctl, const ToolPoint& p)
{
    if (p.shift && SegmentOpen(ctl))
        return gesture::Orthogonal(*gesture::Points(ctl).back(), p.snapped);
    return p.snapped;
}

void SetRulerSegment(CCeliangLine& e, CadPoint from, CadPoint to)
{
    e.dbBx = from.x;
    e.dbBy = from.y;
    e.dbEx = to.x;
    e.dbEy = to.y;
    e.dbPosX = (from.x + to.x) / 2;
    e.dbPosY = (from.y + to.y) / 2;
}


}  // namespace

std::string RulerTool::Prompt() const
{
    if (m_iKind != element_kind::kTray)
        return {};
    if (m_ctl && m_ctl->m_iTempState != 0 && !m_ctl->m_listTempPoints.empty())
        return "桥架线槽：请单击桥架的下一点；右键、回车或Esc结束";
    // The run's count stays in view with the next step after it.
    return m_strReport.empty() ? std::string("桥架线槽：请单击桥架的起点") : m_strReport + "；请单击桥架的起点";
}

void RulerTool::OnLeftDown(COrdaline& ctl, const ToolPoint& p)
{
    CCeliangLine* finished = nullptr;
    {
        const auto lock = ctl.LockData();
        const CadPoint at = PointOf(ctl, p);
        if (!SegmentOpen(ctl)) {
            // The first point: the segment opens with its rubber band.
            gesture::Clear(ctl);
            ctl.m_listTempPoints.push_back(new CadPoint(at));
            ctl.m_iTempState = 1;
            CCeliangLine* band = gesture::NewPreview(ctl);
            band->iFlag = m_iKind;
            SetRulerSegment(*band, at, at);
            ctl.m_pTempObject = band;
            m_iMade = 0;
            m_strReport.clear();
            return;
        }
        const CadPoint from = *ctl.m_listTempPoints.back();
        // A point clicked twice measures nothing and leaves the segment open.
        if (at.x == from.x && at.y == from.y)
            return;
        finished = ctl.NewElement(m_iKind);
        if (finished) {
            finished->iPointFlag = 0;
            SetRulerSegment(*finished, from, at);
        }
        if (m_bFollowSegmented && ctl.m_iSegmented == 1) {
            gesture::Clear(ctl);
        } else {
            // Continuous: the end of this segment starts the next one.
            ctl.m_listTempPoints.push_back(new CadPoint(at));
            if (ctl.m_pTempObject)
                SetRulerSegment(*ctl.m_pTempObject, at, at);
        }
    }
    if (finished) {
        ++m_iMade;
        ctl.SendNewElements(m_iCode, {finished});
    }
}

void RulerTool::EndGesture(COrdaline& ctl)
{
    gesture::Clear(ctl);
    // Shown by the prompt that follows the key or click that ended the run.
    if (m_iKind == element_kind::kTray)
        m_strReport = m_iMade > 0 ? "桥架线槽：已画桥架" + std::to_string(m_iMade) + "段"
                                  : std::string("桥架线槽：没有画出桥架（至少要单击两个点）");
    m_iMade = 0;
}

void RulerTool::OnRightDown(COrdaline& ctl, const ToolPoint&)
{
    bool open = false;
    {
        const auto lock = ctl.LockData();
        open = SegmentOpen(ctl);
    }
    if (open)
        EndGesture(ctl);
    else
        ctl.SetMouseMode(0);   // this tool is gone afterwards
}

void RulerTool::OnMove(COrdaline& ctl, const ToolPoint& p, bool)
{
    double dx = 0, dy = 0;
    {
        const auto lock = ctl.LockData();
        if (!SegmentOpen(ctl))
            return;
        const CadPoint from = *ctl.m_listTempPoints.back();
        const CadPoint at = PointOf(ctl, p);
        if (ctl.m_pTempObject)
            SetRulerSegment(*ctl.m_pTempObject, from, at);
        dx = at.x - from.x;
        dy = at.y - from.y;
    }
    ctl.SendLength(dx, dy);
}

bool RulerTool::OnKey(COrdaline& ctl, int keyCode, bool, bool, bool)
{
    const bool escape = keyCode == WXK_ESCAPE;
    if (!escape && keyCode != WXK_RETURN && keyCode != WXK_NUMPAD_ENTER)
        return false;
    bool open = false;
    {
        const auto lock = ctl.LockData();
        open = SegmentOpen(ctl);
    }
    // Enter finishes and Esc cancels: either way the open segment makes
    // nothing, as every finished one was handed over already.
    if (open) {
        EndGesture(ctl);
        return true;
    }
    if (!escape)
        return false;
    ctl.SetMouseMode(0);   // this tool is gone afterwards
    return true;
}

void RulerTool::PaintOverlay(COrdaline& ctl, cairo_t* cr)
{
    if (SegmentOpen(ctl))
        gesture::PaintPreview(ctl, cr);
}

void RulerTool::Cancel(COrdaline& ctl)
{
    gesture::Clear(ctl);
}

}  // namespace ordaline
