// Mode 20: moving and stretching measurement elements.
#include "Ordaline/control/MoveTool.h"

#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/CadIndex.h"
#include "Ordaline/control/Ordaline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace ordaline {

namespace {

// Kinds whose two ends are grips.
bool HasEndGrips(const CCeliangLine& e)
{
    return e.iFlag == element_kind::kLine || e.iFlag == element_kind::kArc || e.iFlag == element_kind::kTray;
}

// Kinds whose label sits at the middle of the segment.
bool IsStraightSegment(const CCeliangLine& e)
{
    return e.iFlag == element_kind::kLine || e.iFlag == element_kind::kTray;
}

void TranslateElement(CCeliangLine& e, double dx, double dy)
{
    e.dbBx += dx, e.dbBy += dy;
    e.dbEx += dx, e.dbEy += dy;
    e.dbPosX += dx, e.dbPosY += dy;
    e.dbBBx += dx, e.dbBBy += dy;
    e.dbBEx += dx, e.dbBEy += dy;
    for (CeliangPoint& p : e.listPoints)
        p.x += dx, p.y += dy;
}

bool SameDraggedGeometry(const CCeliangLine& a, const CCeliangLine& b)
{
    if (a.listPoints.size() != b.listPoints.size())
        return false;
    for (std::size_t i = 0; i < a.listPoints.size(); ++i)
        if (a.listPoints[i].x != b.listPoints[i].x || a.listPoints[i].y != b.listPoints[i].y)
            return false;
    return a.dbBx == b.dbBx && a.dbBy == b.dbBy && a.dbEx == b.dbEx && a.dbEy == b.dbEy &&
           a.dbPosX == b.dbPosX && a.dbPosY == b.dbPosY && a.dbBBx == b.dbBBx && a.dbBBy == b.dbBBy &&
           a.dbBEx == b.dbBEx && a.dbBEy == b.dbBEy && a.iPointFlag == b.iPointFlag;
}

// Shift keeps a drag on the axis it mostly goes along.
CadPoint DragConstrained(CadPoint from, CadPoint to, bool shift)
{
    return shift ? gesture::Orthogonal(from, to) : to;
}

}  // namespace

// ---- mode 20 ------------------------------------------------------------------------

void MoveTool::OnLeftDown(COrdaline& ctl, const ToolPoint& p)
{
    Cancel(ctl);
    const auto lock = ctl.LockData();
    const auto accept = [&ctl](const CCeliangLine& e) { return ctl.AcceptsElement(e); };

    // An end grip within the aperture wins over the element under the
    // pointer: the nearest end of an accepted line, tray or arc.
    const double aperture = ctl.Aperture();
    CCeliangLine* grip = nullptr;
    bool gripBegin = false;
    double best = std::numeric_limits<double>::max();
    ctl.Elements().Query({p.world.x - aperture, p.world.y - aperture, p.world.x + aperture, p.world.y + aperture},
                         [&](CCeliangLine& e) {
                             if (!HasEndGrips(e) || !accept(e))
                                 return;
                             const double db = std::hypot(e.dbBx - p.world.x, e.dbBy - p.world.y);
                             const double de = std::hypot(e.dbEx - p.world.x, e.dbEy - p.world.y);
                             const double d = std::min(db, de);
                             if (d <= aperture && d < best) {
                                 best = d;
                                 grip = &e;
                                 gripBegin = db <= de;
                             }
                         });
    // Stretching an arc would need the arc drawn again through its ends;
    // a plain drag on an arc's grip moves the arc.
    if (grip && (p.ctrl || IsStraightSegment(*grip))) {
        m_drag = p.ctrl ? Drag::Extension : Drag::Stretch;
        m_bBeginGrip = gripBegin;
        m_from = gripBegin ? CadPoint{grip->dbBx, grip->dbBy} : CadPoint{grip->dbEx, grip->dbEy};
        m_work.emplace_back(grip, *grip);
        return;
    }

    CCeliangLine* hit = grip ? grip : PickElement(ctl.Elements(), p.world, aperture, accept);
    if (!hit)
        return;
    m_drag = Drag::Move;
    m_from = p.world;
    if (std::find(ctl.m_listSelected.begin(), ctl.m_listSelected.end(), hit) != ctl.m_listSelected.end()) {
        for (CCeliangLine* e : ctl.m_listSelected)
            if (accept(*e))
                m_work.emplace_back(e, *e);
    } else {
        m_work.emplace_back(hit, *hit);
    }
}

void MoveTool::Follow(COrdaline& ctl, const ToolPoint& p)
{
    if (m_drag == Drag::Move) {
        const CadPoint to = DragConstrained(m_from, p.world, p.shift);
        const double dx = to.x - m_from.x, dy = to.y - m_from.y;
        for (auto& [element, preview] : m_work) {
            preview = *element;
            TranslateElement(preview, dx, dy);
        }
        return;
    }
    CCeliangLine* element = m_work.front().first;
    CCeliangLine& preview = m_work.front().second;
    preview = *element;
    if (m_drag == Drag::Extension) {
        const CadPoint to = DragConstrained(m_from, p.snapped, p.shift);
        if (m_bBeginGrip)
            preview.dbBBx = to.x, preview.dbBBy = to.y, preview.iPointFlag |= 1;
        else
            preview.dbBEx = to.x, preview.dbBEy = to.y, preview.iPointFlag |= 2;
        return;
    }
    // Stretch: the other end stays, the label goes to the new middle.
    const CadPoint fixed = m_bBeginGrip ? CadPoint{element->dbEx, element->dbEy} : CadPoint{element->dbBx, element->dbBy};
    const CadPoint to = DragConstrained(fixed, p.snapped, p.shift);
    if (m_bBeginGrip)
        preview.dbBx = to.x, preview.dbBy = to.y;
    else
        preview.dbEx = to.x, preview.dbEy = to.y;
    preview.dbPosX = (preview.dbBx + preview.dbEx) / 2;
    preview.dbPosY = (preview.dbBy + preview.dbEy) / 2;
    ctl.SendLength(to.x - fixed.x, to.y - fixed.y);
}

void MoveTool::OnMove(COrdaline& ctl, const ToolPoint& p, bool leftDown)
{
    if (m_drag == Drag::None)
        return;
    // The button went up where the control did not see it (capture lost):
    // the drag is dropped rather than finished at a guessed place.
    if (!leftDown)
        Cancel(ctl);
    else
        Follow(ctl, p);
}

void MoveTool::OnLeftUp(COrdaline& ctl, const ToolPoint& p)
{
    if (m_drag == Drag::None)
        return;
    Follow(ctl, p);
    // The drag is handed over unmade: each changed element's geometry
    // before and after. The view measures the elements again and makes the
    // move by its undo step; until then, and when no view takes it, the
    // elements stay where they were.
    auto payload = std::make_unique<UndoModifyPayload>();
    payload->iVariant = modify_variant::kGeometry;
    {
        const auto lock = ctl.LockData();
        for (const auto& [element, preview] : m_work) {
            if (SameDraggedGeometry(*element, preview))
                continue;
            auto record = std::make_unique<CHEXIAO_XIUGAI_WEIZHI>();
            record->TakeBefore(*element);
            record->TakeAfter(preview);
            record->pElement = element;
            payload->geometryRecords.push_back(std::move(record));
        }
        m_work.clear();
        m_drag = Drag::None;
    }
    ctl.Refresh(false);
    if (!payload->geometryRecords.empty())
        ctl.SendHandOver(513, reinterpret_cast<std::intptr_t>(payload.release()), DisposePayload<UndoModifyPayload>);
}

void MoveTool::OnRightDown(COrdaline& ctl, const ToolPoint&)
{
    if (m_drag != Drag::None) {
        Cancel(ctl);
        return;
    }
    ctl.SetMouseMode(0);   // this tool is gone now
}

bool MoveTool::OnKey(COrdaline& ctl, int keyCode, bool, bool, bool)
{
    if (keyCode != WXK_ESCAPE)
        return false;
    if (m_drag != Drag::None) {
        Cancel(ctl);
        return true;
    }
    ctl.SetMouseMode(0);   // this tool is gone now
    return true;
}

void MoveTool::PaintOverlay(COrdaline& ctl, cairo_t* cr)
{
    const ElementStyle style = ctl.ElementStyleNow();
    for (const auto& [element, preview] : m_work)
        ctl.Renderer().DrawElement(cr, preview, ctl.m_view, style, ElementRole::Preview);
}

void MoveTool::Cancel(COrdaline&)
{
    // Nothing was changed yet: dropping the previews puts everything back.
    m_work.clear();
    m_drag = Drag::None;
}

}  // namespace ordaline
