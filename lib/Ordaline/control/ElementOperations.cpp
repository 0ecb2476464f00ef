// The control's element operations: risers on picked devices and at tray
// risers, breaking lines and trays at a cutting element, taking added
// elements back into the current measurement, and mirroring the selection.
#include "Ordaline/CadModel.h"
#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/CadIndex.h"
#include "Ordaline/control/ElementTools.h"
#include "Ordaline/control/Ordaline.h"
#include "Ordaline/control/PointTools.h"
#include "platform/Message.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

namespace ordaline {

namespace {

constexpr double kElemOpsDeg = 180 / std::numbers::pi;

double ElemOpsNormalDegrees(double degrees)
{
    double a = std::fmod(degrees, 360.0);
    if (a < 0)
        a += 360;
    return a;
}

// Whether two points are one point for a tool: within `tol`, or equal when
// the tolerance is not positive.
bool ElemOpsSamePoint(CadPoint a, CadPoint b, double tol)
{
    return tol > 0 ? std::hypot(a.x - b.x, a.y - b.y) <= tol : (a.x == b.x && a.y == b.y);
}

// The point of a line or arc element nearest to `p` (the segment's or the
// arc's own points, ends included).
CadPoint ElemOpsNearestOn(const CCeliangLine& e, CadPoint p)
{
    CadPoint c;
    double r = 0, a0 = 0, a1 = 0;
    if (e.iFlag == element_kind::kArc && ElementArc(e, c, r, a0, a1)) {
        const CadPoint b{e.dbBx, e.dbBy}, end{e.dbEx, e.dbEy};
        if (p.x == c.x && p.y == c.y)
            return b;
        const double at = std::atan2(p.y - c.y, p.x - c.x) * kElemOpsDeg;
        if (a0 + ElemOpsNormalDegrees(at - a0) <= a1)
            return {c.x + r * std::cos(at / kElemOpsDeg), c.y + r * std::sin(at / kElemOpsDeg)};
        return std::hypot(p.x - b.x, p.y - b.y) <= std::hypot(p.x - end.x, p.y - end.y) ? b : end;
    }
    const double dx = e.dbEx - e.dbBx, dy = e.dbEy - e.dbBy;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((p.x - e.dbBx) * dx + (p.y - e.dbBy) * dy) / len2, 0.0, 1.0) : 0.0;
    return {e.dbBx + t * dx, e.dbBy + t * dy};
}

double ElemOpsDistance(CadPoint a, CadPoint b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The segment parameters (0..1) where segment a–b meets segment c–d.
void ElemOpsSegmentCuts(CadPoint a, CadPoint b, CadPoint c, CadPoint d, std::vector<double>& out)
{
    const double rx = b.x - a.x, ry = b.y - a.y, sx = d.x - c.x, sy = d.y - c.y;
    const double denom = rx * sy - ry * sx;
    const double scale = std::hypot(rx, ry) * std::hypot(sx, sy);
    // Parallel (or a cutter of no length): running along is no crossing.
    if (!(std::fabs(denom) > 1e-12 * scale))
        return;
    const double qx = c.x - a.x, qy = c.y - a.y;
    const double t = (qx * sy - qy * sx) / denom;
    const double u = (qx * ry - qy * rx) / denom;
    constexpr double eps = 1e-12;
    if (u >= -eps && u <= 1 + eps)
        out.push_back(t);
}

// Mirrors the selection about the axis through the middle of its joint
// extent. The flip is handed over unmade (300): each record says where its
// element goes, and the view's undo step moves and stores the elements.
void ElemOpsFlipSelection(COrdaline& ctl, bool aboutVertical)
{
    auto payload = std::make_unique<UndoModifyPayload>();
    payload->iVariant = modify_variant::kGeometry;
    {
        const auto lock = ctl.LockData();
        std::vector<CCeliangLine*> elements;
        WorldBox extent;
        bool any = false;
        for (CCeliangLine* e : ctl.SelectedElements()) {
            const WorldBox box = ElementBox(*e);
            if (!std::isfinite(box.x1) || !std::isfinite(box.y1) || !std::isfinite(box.x2) || !std::isfinite(box.y2))
                continue;
            extent.Unite(box, any);
            elements.push_back(e);
        }
        if (elements.empty())
            return;
        const double axis = aboutVertical ? (extent.x1 + extent.x2) / 2 : (extent.y1 + extent.y2) / 2;
        for (CCeliangLine* e : elements) {
            // A mirror keeps lengths and areas: only the geometry and an
            // area's outline change.
            CCeliangLine mirrored = *e;
            MirrorElement(mirrored, aboutVertical, axis);
            auto record = std::make_unique<CHEXIAO_XIUGAI_WEIZHI>();
            record->TakeBefore(*e);
            record->after = ElementGeometry::Of(mirrored);
            record->outlineAfter = mirrored.listPoints;
            record->pElement = e;
            payload->geometryRecords.push_back(std::move(record));
        }
    }
    ctl.SendHandOver(300, reinterpret_cast<std::intptr_t>(payload.release()), DisposePayload<UndoModifyPayload>);
}

}  // namespace

// ---- geometry ------------------------------------------------------------------------

std::vector<double> SegmentCuts(const CCeliangLine& cutter, CadPoint a, CadPoint b)
{
    std::vector<double> cuts;
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    if (!(len > 0))
        return cuts;
    switch (cutter.iFlag) {
    case element_kind::kLine:
    case element_kind::kTray:
        ElemOpsSegmentCuts(a, b, {cutter.dbBx, cutter.dbBy}, {cutter.dbEx, cutter.dbEy}, cuts);
        break;
    case element_kind::kArea:
        for (std::size_t i = 0; i < cutter.listPoints.size() && cutter.listPoints.size() >= 2; ++i) {
            const CeliangPoint& p = cutter.listPoints[i];
            const CeliangPoint& q = cutter.listPoints[(i + 1) % cutter.listPoints.size()];
            ElemOpsSegmentCuts(a, b, {p.x, p.y}, {q.x, q.y}, cuts);
        }
        break;
    case element_kind::kArc: {
        CadPoint c;
        double r = 0, a0 = 0, a1 = 0;
        if (!ElementArc(cutter, c, r, a0, a1))
            break;
        // |a + t(b − a) − c|² = r²
        const double dx = b.x - a.x, dy = b.y - a.y, fx = a.x - c.x, fy = a.y - c.y;
        const double qa = dx * dx + dy * dy, qb = 2 * (fx * dx + fy * dy), qc = fx * fx + fy * fy - r * r;
        const double disc = qb * qb - 4 * qa * qc;
        if (disc < 0)
            break;
        const double root = std::sqrt(disc);
        for (const double t : {(-qb - root) / (2 * qa), (-qb + root) / (2 * qa)}) {
            const double at = std::atan2(fy + t * dy, fx + t * dx) * kElemOpsDeg;
            // On the arc's sweep, its ends included (a whole circle always).
            const double tolDeg = 1e-9;
            if (a1 - a0 >= 360 || a0 + ElemOpsNormalDegrees(at - a0) <= a1 + tolDeg ||
                ElemOpsNormalDegrees(at - a0) >= 360 - tolDeg)
                cuts.push_back(t);
        }
        break;
    }
    default:
        break;
    }
    // Only crossings strictly inside the segment cut it; a touch at an end
    // leaves it whole.
    constexpr double eps = 1e-12;
    std::erase_if(cuts, [](double t) { return !(t > eps && t < 1 - eps); });
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end(), [](double x, double y) { return y - x <= eps; }), cuts.end());
    return cuts;
}

void MirrorElement(CCeliangLine& e, bool aboutVertical, double axis)
{
    const auto flip = [&](double& x, double& y) {
        if (aboutVertical)
            x = 2 * axis - x;
        else
            y = 2 * axis - y;
    };
    flip(e.dbBx, e.dbBy);
    flip(e.dbEx, e.dbEy);
    flip(e.dbPosX, e.dbPosY);
    if (e.iPointFlag & 1)
        flip(e.dbBBx, e.dbBBy);
    if (e.iPointFlag & 2)
        flip(e.dbBEx, e.dbBEy);
    for (CeliangPoint& p : e.listPoints)
        flip(p.x, p.y);
    if (e.iFlag != element_kind::kArc)
        return;
    // A mirror turns the sweep round. Stored counter-clockwise again, the
    // arc starts at the mirrored end.
    const auto mirrorAngle = [&](double degrees) {
        return ElemOpsNormalDegrees(aboutVertical ? 180 - degrees : -degrees);
    };
    if (e.dbAngle > 0) {
        e.dbBeginAngle = mirrorAngle(e.dbBeginAngle + e.dbAngle);
        std::swap(e.dbBx, e.dbEx);
        std::swap(e.dbBy, e.dbEy);
        std::swap(e.dbBBx, e.dbBEx);
        std::swap(e.dbBBy, e.dbBEy);
        e.iPointFlag = ((e.iPointFlag & 1) << 1) | ((e.iPointFlag & 2) >> 1) | (e.iPointFlag & ~3);
    } else {
        e.dbBeginAngle = mirrorAngle(e.dbBeginAngle);
        e.dbAngle = -e.dbAngle;
    }
}

// ---- the break's cutting element ---------------------------------------------------------

void BreakTool::Activate(COrdaline& ctl)
{
    const auto lock = ctl.LockData();
    for (CCeliangLine* e : m_targets)
        e->m_bHighlight = 1;
}

void BreakTool::OnLeftDown(COrdaline& ctl, const ToolPoint& p)
{
    CCeliangLine* cutter = PickElement(ctl.Elements(), p.world, ctl.Aperture(), [](const CCeliangLine& e) {
        return e.iFlag == element_kind::kLine || e.iFlag == element_kind::kArc ||
               e.iFlag == element_kind::kTray || e.iFlag == element_kind::kArea;
    });
    if (!cutter)
        return;   // still waiting for the cutting element
    ctl.m_pCurrentElement = cutter;
    // The view offers each highlighted line and tray to DaduanWidthNowCeliang
    // and makes the break one step; a cutting line drawn for it (one of the
    // current measurement) leaves the measurement in that step.
    const auto current = [&ctl, cutter] {
        const auto lock = ctl.LockData();
        return ctl.InCurrentMeasurement(*cutter);
    };
    const bool wasCurrent = current();
    ctl.Send(510);
    {
        const auto lock = ctl.LockData();
        ctl.m_listBreakPieces.clear();
    }
    ctl.ElementsChanged();
    if (wasCurrent && !current())
        ctl.Send(603);   // the data-add page shows the measurement without it
    ctl.EndOperation();   // this tool is gone now: Cancel clears the highlights
    ctl.Refresh(false);
    ctl.Send(318);
}

void BreakTool::OnRightDown(COrdaline& ctl, const ToolPoint&)
{
    ctl.EndOperation();   // this tool is gone now
    ctl.Refresh(false);
}

void BreakTool::Cancel(COrdaline& ctl)
{
    const auto lock = ctl.LockData();
    for (CCeliangLine* e : m_targets)
        e->m_bHighlight = 0;
    m_targets.clear();
}

}  // namespace ordaline

// ---- risers -----------------------------------------------------------------------------

void COrdaline::BuzhiLiguan()
{
    DissectCadFile* d = Dissect();
    if (!d)
        return;
    // One riser per place: two picks of one device, or two devices at one
    // insertion point, get one (within the join distance; exactly one point
    // when it is not set).
    std::vector<CadPoint> places;
    {
        std::lock_guard lock(m_csData);
        for (const CAD_META* meta : m_listPicked) {
            if (meta->iKind != CAD_KIND_INSERT || !d->IsShown(*meta))
                continue;
            const CadPoint at = static_cast<const CAD_INSERT&>(*meta->pEntity).ptInsert;
            if (std::none_of(places.begin(), places.end(),
                             [&](CadPoint q) { return ordaline::ElemOpsSamePoint(at, q, fDianDian); }))
                places.push_back(at);
        }
    }
    if (places.empty()) {
        platform::Inform(wxString::FromUTF8("选中的底图图元中没有可见的设备图块，没有布置立管。"), this);
        return;
    }
    Send(504);
    std::vector<CCeliangLine*> risers;
    for (const CadPoint at : places)
        if (CCeliangLine* e = ordaline::NewRiser(*this, 2, at))
            risers.push_back(e);
    SendNewElements(19, risers);
    // The view refuses risers it cannot give a height, and says why.
    std::size_t placed = 0;
    {
        std::lock_guard lock(m_csData);
        for (const CCeliangLine* e : risers)
            placed += InCurrentMeasurement(*e) ? 1 : 0;
    }
    if (placed > 0)
        ShowReport("快速布置立管：已布置立管" + std::to_string(placed) + "个");
    Refresh(false);
}

void COrdaline::BuzhiLiguanWithCeliangLinOne()
{
    if (!Dissect())
        return;
    CadPoint device, at;
    bool placed = false;
    {
        std::lock_guard lock(m_csData);
        const CAD_META* first = m_listPicked.empty() ? nullptr : m_listPicked.front();
        if (first && first->iKind == CAD_KIND_INSERT && first->pEntity && m_pCurrentMap) {
            device = static_cast<const CAD_INSERT&>(*first->pEntity).ptInsert;
            double best = std::numeric_limits<double>::max();
            for (const auto& [num, e] : *m_pCurrentMap) {
                if (e->iFlag != element_kind::kLine && e->iFlag != element_kind::kArc)
                    continue;
                const CadPoint foot = ordaline::ElemOpsNearestOn(*e, device);
                const double dist = ordaline::ElemOpsDistance(foot, device);
                if (dist < best) {
                    best = dist;
                    at = foot;
                    placed = true;
                }
            }
        }
    }
    if (!placed) {
        platform::Inform(wxString::FromUTF8("请在有当前测量线的状态下选中设备布置立管！"), this);
        return;
    }
    Send(504);
    if (CCeliangLine* e = ordaline::NewRiser(*this, 2, at))
        SendNewElements(19, {e});
    Refresh(false);
}

void COrdaline::BuzhiliguanWithQiaojiaLiguan()
{
    DissectCadFile* d = Dissect();
    if (!d || !m_pCurrentProject || !m_pCurrentProject->pTable)
        return;
    // A tray meets a tray riser within the join distance (the picking
    // aperture when the distance is not set).
    const double tol = fDianDian > 0 ? fDianDian : Aperture();
    struct Made {
        const CCeliangLine* trayRiser;
        const CCeliangLine* tray;   // the row's tray there: the riser takes its colour
        RowData* row;
        CCeliangLine* riser = nullptr;
    };
    std::vector<Made> made;
    {
        std::lock_guard lock(m_csData);
        const ordaline::ElementIndex& index = Elements();
        for (const CCeliangLine* trayRiser : m_listSelected) {
            if (trayRiser->iFlag != element_kind::kTrayRiser || !trayRiser->m_bShown)
                continue;
            const CadPoint at{trayRiser->dbPosX, trayRiser->dbPosY};
            const ordaline::WorldBox near{at.x - tol, at.y - tol, at.x + tol, at.y + tol};
            // The trays touching it, and the risers already linked here.
            std::vector<const CCeliangLine*> trays;
            std::vector<int> rowsWithRiser;
            index.Query(near, [&](CCeliangLine& e) {
                if (!e.m_bShown || e.iRowNum == -1)
                    return;
                if (e.iFlag == element_kind::kTray &&
                    ordaline::ElemOpsDistance(ordaline::ElemOpsNearestOn(e, at), at) <= tol)
                    trays.push_back(&e);
                else if (e.iFlag == element_kind::kRiser &&
                         ordaline::ElemOpsDistance({e.dbPosX, e.dbPosY}, at) <= tol)
                    rowsWithRiser.push_back(e.iRowNum);
            });
            std::sort(trays.begin(), trays.end(), [](auto* x, auto* y) { return x->iNum < y->iNum; });
            for (const CCeliangLine* tray : trays) {
                RowData* row = m_pCurrentProject->pTable->FindRow(tray->iRowNum);
                if (!row || std::find(rowsWithRiser.begin(), rowsWithRiser.end(), row->iCount) != rowsWithRiser.end())
                    continue;
                rowsWithRiser.push_back(row->iCount);
                made.push_back({trayRiser, tray, row});
            }
        }
    }
    if (made.empty())
        return;
    // Every riser is made before any is handed over.
    for (Made& m : made) {
        CCeliangLine* e = ordaline::NewRiser(*this, 2, {m.trayRiser->dbPosX, m.trayRiser->dbPosY});
        if (!e)
            return;
        // The cable rises as high as the tray riser does: its height (X,
        // what the row counts) and the height it was placed at.
        e->strX = m.trayRiser->strX;
        e->strW = m.trayRiser->strW;
        e->color = m.tray->color;
        // A riser at a tray riser is described as the settings describe
        // tray risers (桥架立管描述), whatever its row is called.
        e->strBeizhu = m_arrTuyuanMoren[13];
        e->iRowNum = m.row->iCount;
        m.riser = e;
    }
    // The view makes the whole run as one step: the risers stored and
    // linked, their rows recomputed, in one transaction, or nothing at all
    // (the risers then stay outside the element map and the rows).
    auto payload = std::make_unique<UndoAddPayload>();
    payload->iVariant = add_variant::kRisers;
    std::vector<RowData*> rows;
    for (const Made& m : made) {
        auto at = std::find(rows.begin(), rows.end(), m.row);
        if (at == rows.end()) {
            rows.push_back(m.row);
            payload->riserRecords.push_back(std::make_unique<CHEXIAO_ADD_LIGUAN>());
            payload->riserRecords.back()->pRow = m.row;
            at = rows.end() - 1;
        }
        payload->riserRecords[static_cast<std::size_t>(at - rows.begin())]->elements.push_back(m.riser);
    }
    SendHandOver(514, reinterpret_cast<std::intptr_t>(payload.release()), DisposePayload<UndoAddPayload>);
    Refresh(false);
}

// ---- breaking ------------------------------------------------------------------------------

void COrdaline::DaduanXuanzhong()
{
    std::vector<CCeliangLine*> targets;
    {
        std::lock_guard lock(m_csData);
        for (CCeliangLine* e : m_listSelected)
            if ((e->iFlag == element_kind::kLine || e->iFlag == element_kind::kTray) && e->m_bShown)
                targets.push_back(e);
    }
    if (targets.empty())
        return;
    BeginOperation(kOpBreak, std::make_unique<ordaline::BreakTool>(std::move(targets)));
}

int COrdaline::DaduanWidthNowCeliang(CCeliangLine* element)
{
    if (!element || !m_pCurrentElement || element == m_pCurrentElement ||
        (element->iFlag != element_kind::kLine && element->iFlag != element_kind::kTray))
        return 0;
    const CadPoint b{element->dbBx, element->dbBy}, e{element->dbEx, element->dbEy};
    const double len = std::hypot(e.x - b.x, e.y - b.y);
    const std::vector<double> cuts = ordaline::SegmentCuts(*m_pCurrentElement, b, e);
    if (cuts.empty())
        return 0;
    std::vector<double> bounds{0.0};
    bounds.insert(bounds.end(), cuts.begin(), cuts.end());
    bounds.push_back(1.0);
    // Pieces shorter than the join distance are left out.
    std::vector<std::pair<double, double>> spans;
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        const double piece = (bounds[i + 1] - bounds[i]) * len;
        if (piece > 0 && !(piece < fDianDian))
            spans.emplace_back(bounds[i], bounds[i + 1]);
    }
    if (spans.empty())
        return 0;
    std::vector<CCeliangLine*> pieces;
    for (const auto& [t0, t1] : spans) {
        CCeliangLine* piece = NewElement(element->iFlag);
        if (!piece)
            return 0;
        const int num = piece->iNum;
        *piece = *element;   // row, colour, texts, line count
        piece->iNum = num;
        piece->iID = 0;
        piece->m_bSelected = piece->m_bHighlight = piece->m_bDrawSelected = 0;
        piece->m_bShown = 1;
        piece->dbBx = b.x + t0 * (e.x - b.x), piece->dbBy = b.y + t0 * (e.y - b.y);
        piece->dbEx = b.x + t1 * (e.x - b.x), piece->dbEy = b.y + t1 * (e.y - b.y);
        if (t0 == 0.0)
            piece->dbBx = b.x, piece->dbBy = b.y;
        if (t1 == 1.0)
            piece->dbEx = e.x, piece->dbEy = e.y;
        piece->dbPosX = (piece->dbBx + piece->dbEx) / 2;
        piece->dbPosY = (piece->dbBy + piece->dbEy) / 2;
        // The extension points stay with the element's own ends.
        piece->iPointFlag = element->iPointFlag & ((t0 == 0.0 ? 1 : 0) | (t1 == 1.0 ? 2 : 0));
        if (!(piece->iPointFlag & 1))
            piece->dbBBx = piece->dbBBy = 0;
        if (!(piece->iPointFlag & 2))
            piece->dbBEx = piece->dbBEy = 0;
        pieces.push_back(piece);
    }
    std::lock_guard lock(m_csData);
    m_listBreakPieces.insert(m_listBreakPieces.end(), pieces.begin(), pieces.end());
    return 1;
}

// ---- changing and mirroring ----------------------------------------------------------------

void COrdaline::Biangeng()
{
    // While a tool owns the current measurement nothing may be put into it.
    if (m_iAddBlocked)
        return;
    int dropCurrent = 0;
    {
        std::lock_guard lock(m_csData);
        const bool anyAdded = std::any_of(m_listSelected.begin(), m_listSelected.end(),
                                          [](const CCeliangLine* e) { return e->iRowNum != -1; });
        if (!anyAdded)
            return;
        // The current measurement keeps one family: count marks, or the rest.
        if (m_pCurrentMap && !m_pCurrentMap->empty()) {
            const bool selectedCounts = m_listSelected.front()->iFlag == element_kind::kCount;
            const bool currentCounts =
                std::any_of(m_pCurrentMap->begin(), m_pCurrentMap->end(),
                            [](const auto& entry) { return entry.second->iFlag == element_kind::kCount; });
            dropCurrent = selectedCounts != currentCounts ? 1 : 0;
        }
    }
    Send(182, dropCurrent);
    ElementsChanged();
    Refresh(false);
}

void COrdaline::CeliangTuyuanFanzhuan_X()
{
    ordaline::ElemOpsFlipSelection(*this, false);
}

void COrdaline::CeliangTuyuanFanzhuan_Y()
{
    ordaline::ElemOpsFlipSelection(*this, true);
}
