// The quick-wiring tools: 电气快速布线, 消防快速布线, 根据系统布线, 消防电布线
// and 整体布线, with the pipe rows their window lists.
#include "Ordaline/CadEntities.h"
#include "Ordaline/Records.h"
#include "Ordaline/control/CadIndex.h"
#include "Ordaline/control/CadSnap.h"
#include "Ordaline/control/ItemPicker.h"
#include "Ordaline/control/Ordaline.h"
#include "Ordaline/control/PointTools.h"
#include "Ordaline/control/WiringRoute.h"
#include "Ordaline/control/WiringTools.h"
#include "Ordaline/control/ToolWindowOf.h"
#include "platform/Message.h"
#include "platform/TrimBlanks.h"
#include "platform/WxText.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace ordaline::wiring {

namespace {

// The undo modes of the tools' windows (522): opened, closed.
constexpr int kPipeRowModeOpen = 21, kPipeRowModeClosed = 20;
constexpr int kSystemModeOpen = 31, kSystemModeClosed = 30;

// These kinds take their circuits from the system and branch texts of the marks, not from clicks:
// ClickAt ignores them, and Commit leaves their texts as they were when the circuit was routed.
bool IsSystem(WiringKind kind)
{
    return kind == WiringKind::System || kind == WiringKind::FireAlarm;
}

// Gives BeginOperation the operation number of a wiring kind; kOpNone is for a value that matches
// no case.
int OperationOf(WiringKind kind)
{
    switch (kind) {
    case WiringKind::Electric: return kOpElectricWiring;
    case WiringKind::Fire: return kOpFireWiring;
    case WiringKind::System: return kOpSystemWiring;
    case WiringKind::FireAlarm: return kOpFireAlarmWiring;
    }
    return kOpNone;
}

wxString CaptionOf(WiringKind kind)
{
    switch (kind) {
    case WiringKind::Electric: return wxString::FromUTF8("电气快速布线");
    case WiringKind::Fire: return wxString::FromUTF8("消防快速布线");
    case WiringKind::System: return wxString::FromUTF8("根据系统布线");
    case WiringKind::FireAlarm: return wxString::FromUTF8("消防电布线");
    }
    return {};
}

// A line count of 0 would be the key the view takes for risers (311):
// a circuit has at least one wire.
int LineCount(COrdaline& ctl)
{
    // The user's choice wins, then the setting, then 1: a choice of 0 with iPeixian 4 gives 4, and
    // with iPeixian 0 it gives 1.
    const int choice = ctl.LineCountChoice();
    return choice > 0 ? choice : std::max(ctl.WiringSettingsNow().iPeixian, 1);
}

// How far from a mark a click still means the mark: 设备距离, or the pick
// aperture when the setting is not positive.
double Reach(COrdaline& ctl)
{
    const double shebei = ctl.WiringSettingsNow().fShebei;
    return shebei > 0 ? shebei : ctl.Aperture();
}

// Null when no mark lies within `reach`, the limit itself included. Of two marks equally far the
// later one is taken. The result points into `marks`, so it is good only while that vector is
// unchanged.
const Mark* NearestMark(const std::vector<Mark>& marks, CadPoint at, double reach)
{
    const Mark* best = nullptr;
    double bestDistance = reach;
    for (const Mark& m : marks) {
        const double d = std::hypot(m.at.x - at.x, m.at.y - at.y);
        if (d <= bestDistance) {
            bestDistance = d;
            best = &m;
        }
    }
    return best;
}

// Skips two characters and reads the number after them, so "DN25" gives 25; a text of two
// characters or fewer gives 0. Commit sorts its rows by this number, which puts 100 after 25 where
// sorting by the text would put it before.
int PipeDiameter(const std::string& size)
{
    return size.size() > 2 ? std::atoi(size.c_str() + 2) : 0;
}

// One boundary that may hold a device: its box, its area (the smallest
// holding boundary is the room) and whether a point lies inside it.
struct Boundary {
    // Only a coarse frame, used to collect candidate texts from the index; `holds` makes the exact
    // decision.
    WorldBox box;
    double area = 0;
    // The test carries its own copy of the geometry (circle, box or ring), so a Boundary stays
    // usable after the function that built it returns.
    std::function<bool(CadPoint)> holds;
};

// The boundary of a kind the settings allow (circles 圆, block references
// 块, closed polylines 闭合多段线) that holds `at`; a block reference
// inserted at the device itself is the device's symbol, not its room.
std::optional<Boundary> BoundaryOf(const CAD_META& meta, CadPoint at, double reach, const WiringSettings& w)
{
    if (meta.iKind == CAD_KIND_CIRCLE && w.iYuan) {
        const auto& c = static_cast<const CAD_CIRCLE&>(*meta.pEntity);
        // Strictly less than the radius: a device exactly on the circle is not inside it.
        auto inside = [c](CadPoint p) { return std::hypot(p.x - c.ptCenter.x, p.y - c.ptCenter.y) < c.dbRadius; };
        if (!inside(at))
            return std::nullopt;
        return Boundary{{c.ptCenter.x - c.dbRadius, c.ptCenter.y - c.dbRadius, c.ptCenter.x + c.dbRadius,
                               c.ptCenter.y + c.dbRadius},
                              M_PI * c.dbRadius * c.dbRadius, inside};
    }
    if (meta.iKind == CAD_KIND_INSERT && w.iKuai) {
        const auto& r = static_cast<const CAD_INSERT&>(*meta.pEntity);
        // A symbol inserted within `reach` of the device would otherwise be the smallest boundary
        // around it and win over the real room.
        if (std::hypot(r.ptInsert.x - at.x, r.ptInsert.y - at.y) <= reach)
            return std::nullopt;
        const WorldBox box{r.x1, r.y1, r.x2, r.y2};
        auto inside = [box](CadPoint p) { return box.x1 < p.x && p.x < box.x2 && box.y1 < p.y && p.y < box.y2; };
        if (!inside(at))
            return std::nullopt;
        // The room of a block reference is its extent box, not the outline drawn in it, so a point
        // in an empty corner of that box still counts as inside.
        return Boundary{box, (box.x2 - box.x1) * (box.y2 - box.y1), inside};
    }
    if (meta.iKind == CAD_KIND_LWPOLYLINE && w.iDuoduanxian) {
        const auto& pl = static_cast<const CAD_LWPOLYLINE&>(*meta.pEntity);
        if (!pl.IsClosed() || pl.listPoints.size() < 3)
            return std::nullopt;
        // Only x and y of the vertices are taken, so the ring has straight sides throughout, and
        // both the area and the inside test follow those sides.
        std::vector<CadPoint> ring;
        double twiceArea = 0;
        // Shoelace sum, with the modulo joining the last vertex to the first. The corners (0,0),
        // (4,0), (4,3), (0,3) add up to 0 + 12 + 12 + 0 = 24, an area of 12; the other direction
        // gives -24, hence the fabs below.
        for (std::size_t i = 0; i < pl.listPoints.size(); ++i) {
            const auto& a = pl.listPoints[i];
            const auto& b = pl.listPoints[(i + 1) % pl.listPoints.size()];
            ring.push_back({a.x, a.y});
            twiceArea += a.x * b.y - b.x * a.y;
        }
        auto inside = [ring](CadPoint p) { return PointInRing(ring, p); };
        if (!inside(at))
            return std::nullopt;
        return Boundary{{pl.x1, pl.y1, pl.x2, pl.y2}, std::fabs(twiceArea) / 2, inside};
    }
    return std::nullopt;
}

// The region the visible lines and open polylines enclose around `at`
// where they cross or meet (线交点).
std::optional<Boundary> CrossingRoom(const DissectCadFile& d, CadPoint at)
{
    // Goes through the whole drawing instead of asking the index at `at`: a wall that bounds the
    // region need not have a box that contains the point, so a point query would miss it.
    std::vector<RouteSegment> segments;
    auto add = [&](CadPoint a, CadPoint b) {
        // A segment whose ends coincide has no direction and bounds nothing, so it is left out.
        if (a.x != b.x || a.y != b.y)
            segments.push_back({a, b});
    };
    for (const CAD_META& meta : d.m_arrEntities) {
        if (!meta.pEntity || !d.IsShown(meta))
            continue;
        if (meta.iKind == CAD_KIND_LINE) {
            const auto& l = static_cast<const CAD_LINE&>(*meta.pEntity);
            add(l.ptBegin, l.ptEnd);
        } else if (meta.iKind == CAD_KIND_LWPOLYLINE) {
            // Closed polylines are rooms of their own setting (闭合多段线).
            const auto& pl = static_cast<const CAD_LWPOLYLINE&>(*meta.pEntity);
            if (pl.IsClosed())
                continue;
            // Stops one vertex before the end, because an open polyline has no closing side.
            // Writing i + 1 on the left also keeps an empty list from wrapping around, as size() -
            // 1 would.
            for (std::size_t i = 0; i + 1 < pl.listPoints.size(); ++i)
                add({pl.listPoints[i].x, pl.listPoints[i].y}, {pl.listPoints[i + 1].x, pl.listPoints[i + 1].y});
        }
    }
    std::vector<CadPoint> ring = EnclosingFace(segments, at);
    // No ring means that the lines do not close around the point, so this setting gives no room.
    if (ring.empty())
        return std::nullopt;
    WorldBox box{ring[0].x, ring[0].y, ring[0].x, ring[0].y};
    double twiceArea = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        box.x1 = std::min(box.x1, ring[i].x), box.y1 = std::min(box.y1, ring[i].y);
        box.x2 = std::max(box.x2, ring[i].x), box.y2 = std::max(box.y2, ring[i].y);
        twiceArea += ring[i].x * ring[(i + 1) % ring.size()].y - ring[(i + 1) % ring.size()].x * ring[i].y;
    }
    return Boundary{box, twiceArea / 2, [ring](CadPoint p) { return PointInRing(ring, p); }};
}

}  // namespace

// The room that holds `at`: the smallest visible boundary the settings
// allow, named by the first visible text inside it; "" when none.
std::string RoomOf(COrdaline& ctl, CadPoint at)
{
    DissectCadFile* d = ctl.Dissect();
    const WiringSettings w = ctl.WiringSettingsNow();
    // Without a drawing, or with all four kinds of boundary switched off, there is nothing to look
    // for, and the scan below is spared.
    if (!d || !(w.iYuan || w.iKuai || w.iDuoduanxian || w.iJiaodian))
        return {};
    const double reach = Reach(ctl);
    std::optional<Boundary> room;
    // A query box of zero size finds the entities whose boxes contain the point; BoundaryOf then
    // tests the real shape.
    ctl.BaseIndex().Query({at.x, at.y, at.x, at.y}, [&](CAD_META& meta) {
        if (!d->IsShown(meta))
            return;
        // The smallest area wins, so a room of 20 inside a storey outline of 400 is the one taken.
        // With equal areas the first one found stays.
        if (auto b = BoundaryOf(meta, at, reach, w); b && (!room || b->area < room->area))
            room = std::move(b);
    });
    // The region between lines competes by area with the other boundaries; it does not replace a
    // smaller one already found.
    if (w.iJiaodian)
        if (auto b = CrossingRoom(*d, at); b && (!room || b->area < room->area))
            room = std::move(b);
    if (!room)
        return {};
    // The box may be larger than the room, as with a circle or an L-shaped ring, so each text's
    // insertion point is tested again with `holds`. When several texts lie inside, the first in
    // the order of the index names the room.
    std::vector<CAD_META*> inside;
    ctl.BaseIndex().Collect(room->box, inside);
    for (const CAD_META* meta : inside) {
        if (!d->IsShown(*meta))
            continue;
        if (meta->iKind == CAD_KIND_TEXT) {
            const auto& t = static_cast<const CAD_TEXT&>(*meta->pEntity);
            if (!t.strText.empty() && room->holds(t.ptInsert))
                return t.strText;
        } else if (meta->iKind == CAD_KIND_MTEXT) {
            const auto& t = static_cast<const CAD_MTEXT&>(*meta->pEntity);
            if (!t.strText.empty() && room->holds(t.ptInsert))
                return t.strText;
        }
    }
    return {};
}

// ---- marks -----------------------------------------------------------------------------

std::vector<Mark> CollectMarks(COrdaline& ctl, bool boxes)
{
    // Both kinds of marks pass the same tests; `boxes` only chooses the map. The maps are ordered
    // by element number, so the result is too, and CollectSystemCircuits relies on that order.
    std::vector<Mark> marks;
    DissectCadFile* d = ctl.Dissect();
    if (!d)
        return marks;
    const std::map<int, CCeliangLine*> boxMarks = ctl.BoxMarks();
    const std::map<int, CCeliangLine*> source = boxes ? boxMarks : ctl.CountMarks();
    Project* project = ctl.CurrentProject();
    for (const auto& [number, element] : source) {
        // The maps are the view's answer to 651: only marks that are still
        // stored elements of this drawing, and that the user can see.
        const auto stored = d->m_mapCeliang.find(number);
        // The pointer is compared as well as the number, so a number that now belongs to another
        // element is not mistaken for the mark. The element is read only after this test has
        // passed.
        if (!element || stored == d->m_mapCeliang.end() || stored->second != element)
            continue;
        if (!element->m_bShown || element->iDelFlag == 1 || element->iFlag != element_kind::kCount)
            continue;
        // An element listed in both maps counts as a box only; otherwise a circuit could run from
        // a box to itself.
        if (!boxes && boxMarks.count(number))
            continue;
        Mark mark;
        mark.element = element;
        mark.at = {element->dbPosX, element->dbPosY};
        // The row can be missing, with no project, no table or no match, so whoever uses `row` has
        // to test it first.
        if (project && project->pTable)
            mark.row = project->pTable->FindRow(element->iRowNum);
        marks.push_back(mark);
    }
    return marks;
}

// Joins devices to boxes through the system name of their rows and groups them by system and
// branch. With a box of system "AL1" and devices on its branches "N1", "N1" and "N2", the result
// is two circuits, with two devices and one. The circuits come out sorted by system, then branch.
std::vector<SystemCircuit> CollectSystemCircuits(COrdaline& ctl)
{
    // A system's box is its first marked box (lowest element number).
    std::map<std::string, Mark> boxes;
    // emplace keeps the entry already there, so a second box of the same system changes nothing.
    for (const Mark& box : CollectMarks(ctl, true))
        if (box.row && !box.row->strXitong.empty())
            boxes.emplace(box.row->strXitong, box);
    std::map<std::pair<std::string, std::string>, SystemCircuit> circuits;
    for (const Mark& device : CollectMarks(ctl, false)) {
        if (!device.row)
            continue;
        const auto box = boxes.find(device.row->strXitong);
        // A device whose system has no marked box cannot be wired and is left out. So is a device
        // with an empty system name, since boxes without a name were not entered above.
        if (box == boxes.end())
            continue;
        SystemCircuit& c = circuits[{device.row->strXitong, device.row->strZhilu}];
        c.strSystem = device.row->strXitong;
        c.strBranch = device.row->strZhilu;
        c.box = box->second;
        c.devices.push_back(device);
    }
    std::vector<SystemCircuit> out;
    for (auto& entry : circuits)
        out.push_back(std::move(entry.second));
    return out;
}

// ---- session ----------------------------------------------------------------------------

WiringSession::WiringSession(COrdaline& ctl, WiringKind kind, bool listRows)
    : m_ctl(ctl), m_kind(kind), m_bListRows(listRows)
{
}

// Appends an empty circuit that starts at the session's start point, so each following circuit
// leaves from the same box. Circuit and row are allocated separately: the control lists the row by
// raw pointer, and its address must not move when m_circuits grows.
Circuit& WiringSession::OpenCircuit()
{
    auto circuit = std::make_unique<Circuit>();
    circuit->pRow = std::make_unique<RowData>();
    circuit->pRow->strDanwei = "m";
    circuit->start = circuit->last = m_start;
    m_circuits.push_back(std::move(circuit));
    // A listed row must be taken off again with GeipaishuiDelRow before the session goes; Commit
    // and Rollback both do that.
    if (m_bListRows)
        m_ctl.GeipaishuiAddRow(m_circuits.back()->pRow.get());
    return *m_circuits.back();
}

// Moves the start of the current circuit only while it has no lines, because lines already drawn
// would no longer join it. Otherwise the new point holds from the next circuit on.
void WiringSession::SetStart(CadPoint at)
{
    m_start = at;
    m_bHasStart = true;
    if (!Current())
        OpenCircuit();
    else if (Current()->lines.empty())
        Current()->start = Current()->last = at;
}

// Draws the run from the circuit's last point to `at`, records it as one stop and returns the
// elements made, lines first and then risers. The result is empty, and the circuit gets no stop,
// without a start point, without a drawing or when the route has no segments.
std::vector<CCeliangLine*> WiringSession::AddStop(CadPoint at, bool isHead, const CircuitTexts& texts)
{
    if (!m_bHasStart || !m_ctl.Dissect())
        return {};
    Circuit& c = Current() ? *Current() : OpenCircuit();
    const std::vector<RouteSegment> run = OrthogonalRun(c.last, at, m_ctl.fDianDian);
    if (run.empty())
        return {};
    // Read before the lines are appended; afterwards no run would look like the first one.
    const bool firstRun = c.lines.empty();
    // One stop is recorded for each run, so the number of stops so far is the index of this run.
    // The third stop has index 2, and both legs of a bent run get that 2 in runOfLine, through
    // which Commit finds the heads the line feeds.
    const int runIndex = static_cast<int>(c.stopIsHead.size());
    std::vector<CCeliangLine*> made;
    std::vector<CCeliangLine*> risers;
    for (const RouteSegment& s : run) {
        CCeliangLine* line = m_ctl.NewElement(element_kind::kLine);
        line->dbBx = s.a.x, line->dbBy = s.a.y;
        line->dbEx = s.b.x, line->dbEy = s.b.y;
        line->dbPosX = (s.a.x + s.b.x) / 2;
        line->dbPosY = (s.a.y + s.b.y) / 2;
        line->iLineCount = texts.iLineCount;
        made.push_back(line);
    }
    // The circuit goes on from where the last segment really ends, not from the point asked for,
    // so consecutive runs stay joined.
    const CadPoint end = run.back().b;
    // Risers: where the pipe drops to a sprinkler head, and where a
    // circuit leaves its box, each with the height the settings give.
    auto riserAt = [&](CadPoint p, const std::string& height) {
        // An empty height setting means that no riser is wanted.
        if (height.empty())
            return;
        CCeliangLine* riser = m_ctl.NewElement(element_kind::kRiser);
        // A riser is a point in plan, with begin, end and position the same; its height is carried
        // in strX alone.
        riser->dbBx = riser->dbEx = riser->dbPosX = p.x;
        riser->dbBy = riser->dbEy = riser->dbPosY = p.y;
        riser->strX = height;
        risers.push_back(riser);
    };
    // A fire pipe gets a riser at every stop that is a head; the other kinds get at most one per
    // circuit, at the start, with the first run.
    if (m_kind == WiringKind::Fire && isHead)
        riserAt(end, m_ctl.strLiguanPlt);
    else if (m_kind != WiringKind::Fire && firstRun)
        riserAt(c.start, m_ctl.strLiguanPdx);
    {
        // The row is already in the control's list when rows are listed, so its element numbers
        // change under the data lock. lines and runOfLine grow together and must stay the same
        // length.
        const auto lock = m_ctl.LockData();
        for (CCeliangLine* line : made) {
            c.lines.push_back(line);
            c.runOfLine.push_back(runIndex);
            c.pRow->listCL.push_back(line->iNum);
        }
        for (CCeliangLine* riser : risers) {
            c.risers.push_back(riser);
            c.pRow->listCL.push_back(riser->iNum);
        }
        c.stopIsHead.push_back(isHead);
        // Only the first device is kept: Commit looks up the circuit's room there when none was
        // typed.
        if (isHead && !c.hasDevice) {
            c.firstDevice = end;
            c.hasDevice = true;
        }
        c.last = end;
    }
    made.insert(made.end(), risers.begin(), risers.end());
    m_ctl.SendNewElements(33, made);
    m_ctl.Refresh(false);
    return made;
}

// Writes the texts twice: into the circuit, from which Commit builds the stored group, and into
// the listed row, which the window shows. Setting only one would let the list and the stored
// result differ.
void WiringSession::ApplyTexts(Circuit& c, const CircuitTexts& texts)
{
    c.texts = texts;
    c.pRow->strBuwei = texts.strRoom;
    c.pRow->strMingcheng = texts.strItemName;
    c.pRow->strGuige = texts.strLocation;
}

// Does nothing while the current circuit has no lines, so repeated right clicks do not pile up
// empty circuits. The texts are fixed first, because OpenCircuit makes another circuit the current
// one.
bool WiringSession::NextCircuit(const CircuitTexts& texts)
{
    Circuit* c = Current();
    if (!c || c->lines.empty())
        return false;
    ApplyTexts(*c, texts);
    OpenCircuit();
    return true;
}

// Wires one whole circuit from the box through its devices. An open circuit without lines is
// reused, so no empty one is left in the list. The start is set first, since OpenCircuit copies it
// and AddStop refuses to work without it.
void WiringSession::RouteCircuit(CadPoint box, const std::vector<CadPoint>& devices, const CircuitTexts& texts,
                                 const std::string& system, const std::string& branch)
{
    m_start = box;
    m_bHasStart = true;
    Circuit* c = Current();
    if (!c || !c->lines.empty())
        c = &OpenCircuit();
    c->start = c->last = box;
    c->strSystem = system;
    c->strBranch = branch;
    ApplyTexts(*c, texts);
    // The order holds indices into `devices`. With the box at 0 and devices at 30, 10 and 20 along
    // a line, the stops are made at 10, 20 and 30, that is, at indices 1, 2, 0.
    for (std::size_t i : NearestNeighbourOrder(box, devices))
        AddStop(devices[i], true, texts);
}

// An opened circuit without lines does not count: SetStart alone already creates one.
bool WiringSession::HasRuns() const
{
    return std::any_of(m_circuits.begin(), m_circuits.end(), [](const auto& c) { return !c->lines.empty(); });
}

// False once an element has left the current measurement. The element is dereferenced, so the
// object itself must still exist; the circuits keep their pointers either way.
bool WiringSession::IsLive(const CCeliangLine* element) const
{
    return m_ctl.InCurrentMeasurement(*element);
}

// Turns the drawn circuits into stored rows: for fire pipes one row per pipe size across all
// circuits, for the other kinds one group per circuit. Elements no longer in the measurement are
// passed over, and the listed working rows are taken off in both cases, even when nothing was left
// to store.
void WiringSession::Commit(const CircuitTexts& texts, const std::string& pipeItemName)
{
    // Earlier circuits took their texts in NextCircuit. Circuits of a system kind took theirs in
    // RouteCircuit, and the window may have changed since, so they are left alone.
    if (Circuit* c = Current(); c && !IsSystem(m_kind))
        ApplyTexts(*c, texts);
    bool committed = false;
    if (m_kind == WiringKind::Fire) {
        // One row per pipe size; a run's size follows the heads it feeds,
        // a head's riser is the drop to that one head.
        std::map<int, RowData*> rows;
        std::vector<CCeliangLine*> all;
        auto rowOf = [&](const std::string& size) {
            // The reference is to the slot in the map: the first use of a size finds null there
            // and fills it in place, later ones get the same row. A row is made only for an
            // element about to join it, so none ends up empty.
            RowData*& row = rows[PipeDiameter(size)];
            if (!row) {
                row = new RowData;
                row->strMingcheng = pipeItemName;
                row->strBuwei = texts.strRoom;
                row->strGuige = size;
                row->strDanwei = "m";
                row->strXGongshi = "长度";
                row->strXishu = "1";
                row->strDian = "2";
            }
            return row;
        };
        for (const auto& c : m_circuits) {
            // One count per run, looked up through runOfLine. With three heads in line the first
            // run feeds 3, the second 2 and the last 1, so the pipe can get thinner towards the
            // end.
            const std::vector<int> heads = HeadsDownstream(c->stopIsHead);
            for (std::size_t i = 0; i < c->lines.size(); ++i)
                if (IsLive(c->lines[i])) {
                    rowOf(SprinklerPipeSize(heads[c->runOfLine[i]]))->listCL.push_back(c->lines[i]->iNum);
                    all.push_back(c->lines[i]);
                }
            for (CCeliangLine* riser : c->risers)
                if (IsLive(riser)) {
                    // A riser's length is its height: its term is strL × strX.
                    riser->strL = "1";
                    rowOf(SprinklerPipeSize(1))->listCL.push_back(riser->iNum);
                    all.push_back(riser);
                }
        }
        // Rows are queued under the lock, which is released before they are sent. With no live
        // element left there is nothing to queue or send.
        if (!rows.empty()) {
            {
                const auto lock = m_ctl.LockData();
                for (const auto& [diameter, row] : rows)
                    m_ctl.m_listPendingRows.push_back(row);
            }
            m_ctl.SendPendingRows(all);
            committed = true;
        }
    } else {
        // Every circuit of the run goes in one 311: the view stores them
        // all in one transaction and one undo step, or none.
        LineGroups circuits;
        for (const auto& c : m_circuits) {
            LineGroup group;
            // A room typed in the window wins; else the room of the
            // circuit's first device, where the drawing shows one.
            group.strRoom = c->texts.strRoom;
            // The drawing is searched only for a circuit that reached a device; one made of free
            // clicks alone keeps an empty room.
            if (group.strRoom.empty() && c->hasDevice)
                group.strRoom = RoomOf(m_ctl, c->firstDevice);
            group.strItemName = c->texts.strItemName;
            group.strLocation = c->texts.strLocation;
            // The wire count the window shows when the circuit closes is
            // the circuit's: every run of it carries that many wires, and
            // the view's row multiplies the length by it.
            const int wires = std::max(c->texts.iLineCount, 1);
            for (CCeliangLine* line : c->lines)
                if (IsLive(line)) {
                    line->iLineCount = wires;
                    group.listElements.push_back(line);
                }
            // A circuit whose lines are all gone is dropped as a whole, its riser included.
            if (group.listElements.empty())
                continue;
            // The keys are wire counts, and 0 stands for the risers: a circuit of three wires with
            // a riser gets the keys 3 and 0. This is why `wires` is kept at 1 or more.
            group.mapLines[wires] = 0;
            for (CCeliangLine* riser : c->risers)
                if (IsLive(riser)) {
                    // A riser's length is its height: its term is strL × strX.
                    riser->strL = "1";
                    group.mapLines[0] = 0;
                    group.listElements.push_back(riser);
                }
            circuits.groups.push_back(std::move(group));
        }
        if (!circuits.groups.empty()) {
            // The groups are passed by address and live only in this function, so the pointer
            // holds no longer than this call.
            m_ctl.Send(311, reinterpret_cast<std::intptr_t>(&circuits));
            m_ctl.ElementsChanged();
            committed = true;
        }
    }
    // The control's list holds raw pointers to rows the circuits own, so they come off before the
    // session can be destroyed.
    for (const auto& c : m_circuits)
        m_ctl.GeipaishuiDelRow(c->pRow.get());
    if (committed)
        m_ctl.Send(603);
    m_ctl.Refresh(false);
}

// Lists what the session drew, circuit by circuit, including elements that have since left the
// measurement; Rollback sorts those out itself.
std::vector<CCeliangLine*> WiringSession::MadeElements() const
{
    std::vector<CCeliangLine*> all;
    for (const auto& c : m_circuits) {
        all.insert(all.end(), c->lines.begin(), c->lines.end());
        all.insert(all.end(), c->risers.begin(), c->risers.end());
    }
    return all;
}

// Takes back what the session drew, without a trace in the measurement, the selection or the row
// list. It must run while the elements and m_pCurrentMap are still valid, which is why Abort and
// Cancel call it before Close.
void WiringSession::Rollback()
{
    bool removed = false;
    {
        const auto lock = m_ctl.LockData();
        for (CCeliangLine* e : MadeElements()) {
            if (IsLive(e)) {
                m_ctl.m_pCurrentMap->erase(e->iNum);
                removed = true;
            }
            // Done for elements no longer live as well, so the selection keeps no pointer to one
            // that was taken out.
            if (e->m_bSelected) {
                e->m_bSelected = 0;
                m_ctl.m_listSelected.remove(e);
            }
        }
    }
    for (const auto& c : m_circuits)
        m_ctl.GeipaishuiDelRow(c->pRow.get());
    m_ctl.ElementsChanged();
    if (removed)
        m_ctl.Send(603);
    m_ctl.Refresh(false);
}

// ---- tool ---------------------------------------------------------------------------------

WiringTool::WiringTool(COrdaline& ctl, WiringKind kind, CWiringDlg* window)
    : m_boxes(CollectMarks(ctl, true)), m_marks(CollectMarks(ctl, false)), m_ctl(ctl),
      m_session(ctl, kind, true), m_window(window)
{
}

// The window stays registered with the control and outlives the tool, so its pointer is cleared
// here. The comparison keeps a tool attached in the meantime from being detached by the old one.
WiringTool::~WiringTool()
{
    if (m_window && m_window->Tool() == this)
        m_window->Attach(nullptr);
}

// Without a window the defaults are the ones Reset puts into its fields, so the result is the same
// as from an untouched window.
CircuitTexts WiringTool::Texts() const
{
    if (m_window)
        return m_window->Texts();
    CircuitTexts texts;
    texts.strItemName = m_session.Kind() == WiringKind::Fire ? "镀锌钢管" : "配线";
    texts.iLineCount = LineCount(m_ctl);
    return texts;
}

bool WiringTool::NameGiven(const std::string& name) const
{
    // A circuit's row is an item like any the data-add page adds: without
    // its name it is refused as the page refuses it, and nothing is stored.
    if (!platform::IsBlank(name))
        return true;
    wxWindow* parent = m_window ? static_cast<wxWindow*>(m_window.get()) : wxGetTopLevelParent(&m_ctl);
    platform::Inform(wxString::FromUTF8("项目名称、工程量项不能为空！"), parent);
    return false;
}

// The first click sets the start, taken to a box mark within reach if there is one. Later clicks
// look for a device first, then a box, then take the bare point. Only a device counts as a head:
// with a reach of 500, a click 400 from a device ends the run on it, while a click 600 away just
// adds a bend.
void WiringTool::ClickAt(CadPoint at)
{
    if (m_bClosed || IsSystem(m_session.Kind()))
        return;
    const double reach = Reach(m_ctl);
    if (!m_session.HasStart()) {
        const Mark* box = NearestMark(m_boxes, at, reach);
        m_session.SetStart(box ? box->at : at);
    } else if (const Mark* device = NearestMark(m_marks, at, reach)) {
        m_session.AddStop(device->at, true, Texts());
    } else if (const Mark* box = NearestMark(m_boxes, at, reach)) {
        m_session.AddStop(box->at, false, Texts());
    } else {
        m_session.AddStop(at, false, Texts());
    }
    if (m_window)
        m_window->RefreshCircuits();
}

void WiringTool::NextCircuit()
{
    if (m_bClosed)
        return;
    const CircuitTexts texts = Texts();
    // The circuit closed now takes the window's texts for good.
    const Circuit* c = m_session.Current();
    // The name is demanded only when there is something to close; a right click on an empty
    // circuit stays silent.
    if (c && !c->lines.empty() && !NameGiven(texts.strItemName))
        return;
    m_session.NextCircuit(texts);
    if (m_window)
        m_window->RefreshCircuits();
}

// Each circuit can be routed once per tool, as a second pass would measure its wires twice. The
// label is recorded only after the name check, so a circuit refused for its missing name can be
// tried again.
void WiringTool::RouteSystemCircuit(const SystemCircuit& circuit)
{
    if (m_bClosed || m_routed.count(circuit.Label()))
        return;
    const CircuitTexts texts = Texts();
    if (!NameGiven(texts.strItemName))
        return;
    m_routed.insert(circuit.Label());
    std::vector<CadPoint> devices;
    for (const Mark& m : circuit.devices)
        devices.push_back(m.at);
    m_session.RouteCircuit(circuit.box.at, devices, texts, circuit.strSystem, circuit.strBranch);
    if (m_window)
        m_window->RefreshCircuits();
}

std::string WiringTool::Prompt() const
{
    switch (m_session.Kind()) {
    case WiringKind::Electric:
        return m_session.HasStart()
                   ? "电气快速布线：请依次单击回路的设备；右键开始下一回路；布完单击窗口中的“完成”"
                   : "电气快速布线：请单击配电箱（回路的起点）";
    case WiringKind::Fire:
        return m_session.HasStart()
                   ? "消防快速布线：请依次单击喷头；右键开始下一支管；布完单击窗口中的“完成”"
                   : "消防快速布线：请单击喷淋管的起点";
    case WiringKind::System:
    case WiringKind::FireAlarm:
        return "请在窗口中选中系统/回路并单击“布线”；布完单击“完成”";
    }
    return {};
}

std::string WiringTool::CircuitText()
{
    const Circuit* c = m_session.Current();
    return c && !c->lines.empty() ? c->strSystem + "/" + c->strBranch : std::string();
}

// Ends the window's part of the work, not the operation: Finish and Abort call EndOperation
// themselves afterwards. The flag is set first, so a call that comes back in through the messages
// below finds the tool closed and returns. The release matches OwnCurrentMeasurement in
// StartWiring.
void WiringTool::Close()
{
    m_bClosed = true;
    m_ctl.Send(522, IsSystem(m_session.Kind()) ? kSystemModeClosed : kPipeRowModeClosed);
    m_ctl.ReleaseCurrentMeasurement();
    if (m_window) {
        m_window->Attach(nullptr);
        m_window->Hide();
    }
}

void WiringTool::Finish()
{
    if (m_bClosed)
        return;
    // Everything the commit needs from the window is read now, before Close detaches and hides it.
    const CircuitTexts texts = Texts();
    const std::string pipeItemName = m_window ? m_window->PipeItemName() : std::string("镀锌钢管");
    // The sprinkler rows are named by the pipe's item; the circuit being
    // wired takes the window's name now (the circuits before it took it at
    // 下一回路, a system circuit when it was routed).
    const bool fire = m_session.Kind() == WiringKind::Fire;
    const Circuit* current = m_session.Current();
    // Fire rows all share the pipe name, so any run calls for it. For the electric kind only the
    // open circuit still needs a name, and the system kinds need none here.
    const bool namedNow =
        fire ? m_session.HasRuns() : !IsSystem(m_session.Kind()) && current && !current->lines.empty();
    if (namedNow && !NameGiven(fire ? pipeItemName : texts.strItemName))
        return;
    // The window's undo mode ends before the hand-over, so the step the
    // view records for the run is one of the drawing's own history and
    // survives the window; and the data-add page follows the measurement
    // again once the sprinkler window is shut.
    Close();
    m_session.Commit(texts, pipeItemName);
    // The control owns the tool since StartWiring handed it over, so nothing of the tool is used
    // after this call.
    m_ctl.EndOperation();
}

void WiringTool::Abort()
{
    if (m_bClosed)
        return;
    // The reverse of the order in Finish: the elements are removed while the tool still holds the
    // measurement and the window's undo mode.
    m_session.Rollback();
    Close();
    m_ctl.EndOperation();
}

void WiringTool::Cancel(COrdaline&)
{
    // A mode or drawing switch ends the operation: nothing half made stays.
    if (m_bClosed)
        return;
    m_session.Rollback();
    Close();
}

// Copies the texts of an existing element's row into the window, so that the next circuit can be
// given the same item. True means an element was hit, even if its row could not be read; the click
// is then used up and adds no stop.
bool WiringTool::TakeRowAt(CadPoint at)
{
    if (m_bClosed)
        return false;
    CCeliangLine* hit = nullptr;
    {
        const auto lock = m_ctl.LockData();
        // Elements with row number -1 have no row to copy, and count marks are devices or boxes,
        // not wires.
        hit = PickElement(m_ctl.Elements(), at, m_ctl.Aperture(), [this](const CCeliangLine& e) {
            return e.iRowNum != -1 && e.iFlag != element_kind::kCount && m_ctl.AcceptsElement(e);
        });
    }
    if (!hit)
        return false;
    m_ctl.Send(601, reinterpret_cast<std::intptr_t>(hit));
    const RowData* row = m_ctl.m_pCurrentRow;
    // The view is expected to have made the hit's row current in answer to 601. The comparison
    // keeps the texts of some other row from being taken when it did not.
    if (row && row->iCount == hit->iRowNum && m_window)
        m_window->TakeRow(*row, hit->iLineCount);
    return true;
}

void WiringTool::OnLeftDown(COrdaline& ctl, const ToolPoint& p)
{
    // A Ctrl click that hits no element falls through and is treated as an ordinary click.
    if (p.ctrl && TakeRowAt(p.world))
        return;
    // A run ends on the device, not beside it: a click near a block
    // reference or a mark is taken at its insertion point, as a count mark
    // is placed. A sprinkler pipe is drawn along the pipe of the base
    // drawing: a click near one of its vertices is taken there, so that the
    // runs measure the pipe and not the hand.
    const unsigned kinds = m_session.Kind() == WiringKind::Fire ? SNAP_INSERT | SNAP_END : SNAP_INSERT;
    ClickAt(SnappedTo(ctl, p, kinds));
}

void WiringTool::OnRightDown(COrdaline&, const ToolPoint&)
{
    NextCircuit();
}

void WiringTool::OnMove(COrdaline& ctl, const ToolPoint& p, bool)
{
    m_pointer = p.world;
    m_bPointer = true;
    ctl.Refresh(false);
}

bool WiringTool::OnKey(COrdaline&, int keyCode, bool, bool, bool)
{
    if (keyCode != WXK_ESCAPE)
        return false;
    Abort();
    return true;
}

// Previews the run a click would add, calculated like the one in AddStop from the circuit's last
// point. The pointer is used unsnapped, so a click near a mark can end a little beside the line
// shown.
void WiringTool::PaintOverlay(COrdaline& ctl, cairo_t* cr)
{
    const Circuit* c = m_session.Current();
    if (!m_bPointer || !m_session.HasStart() || !c)
        return;
    const std::vector<RouteSegment> run = OrthogonalRun(c->last, m_pointer, ctl.fDianDian);
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0, 1, 0);
    cairo_set_line_width(cr, 1);
    for (const RouteSegment& s : run) {
        double ax = 0, ay = 0, bx = 0, by = 0;
        ctl.m_view.WorldToScreen(s.a.x, s.a.y, ax, ay);
        ctl.m_view.WorldToScreen(s.b.x, s.b.y, bx, by);
        cairo_move_to(cr, ax, ay);
        cairo_line_to(cr, bx, by);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
}

// ---- window ------------------------------------------------------------------------------

CWiringDlg::CWiringDlg(wxWindow* parent, COrdaline& ctl, WiringKind kind)
    : wxFrame(parent, wxID_ANY, CaptionOf(kind), wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxCLOSE_BOX | wxRESIZE_BORDER | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT),
      m_ctl(ctl), m_kind(kind)
{
    auto* panel = new wxPanel(this);
    auto* top = new wxBoxSizer(wxVERTICAL);
    if (IsSystem(kind)) {
        top->Add(new wxStaticText(panel, wxID_ANY, wxString::FromUTF8("系统/回路：")), 0, wxLEFT | wxTOP, 6);
        m_systemList = new wxListBox(panel, IDC_SYSTEMS, wxDefaultPosition, wxSize(-1, 120));
        // A selection alone routes nothing (GTK selects the first entry when
        // the list takes the focus): a double click or 布线 does.
        m_systemList->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnSystemPicked(); });
        top->Add(m_systemList, 0, wxEXPAND | wxALL, 6);
        auto* route = new wxButton(panel, IDC_ROUTE, wxString::FromUTF8("布线"));
        route->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSystemPicked(); });
        top->Add(route, 0, wxALIGN_RIGHT | wxRIGHT, 6);
    }
    m_circuits = new wxListCtrl(panel, IDC_CIRCUITS, wxDefaultPosition, wxSize(420, 140), wxLC_REPORT | wxLC_SINGLE_SEL);
    // RefreshCircuits fills these columns by number, so a change of order here has to be made
    // there too.
    const char* columns[] = {"回路", "房号", "项目名称", "项目位置", "图元"};
    for (int i = 0; i < 5; ++i)
        m_circuits->AppendColumn(wxString::FromUTF8(columns[i]), wxLIST_FORMAT_LEFT, i == 0 || i == 4 ? 50 : 100);
    top->Add(m_circuits, 1, wxEXPAND | wxALL, 6);

    auto* fields = new wxFlexGridSizer(2, 4, 6);
    fields->AddGrowableCol(1);
    auto addField = [&](const char* label, wxWindow* field) {
        fields->Add(new wxStaticText(panel, wxID_ANY, wxString::FromUTF8(label)), 0, wxALIGN_CENTER_VERTICAL);
        fields->Add(field, 1, wxEXPAND);
    };
    // The fields exist before the picker, which is given references to them and fills them in
    // Reset.
    m_room = new wxComboBox(panel, IDC_ROOM);
    m_item = new wxComboBox(panel, IDC_ITEM);
    m_location = new wxComboBox(panel, IDC_LOCATION);
    m_picker = std::make_unique<ItemPicker>(ctl, *m_item, *m_location, m_room, nullptr);
    addField("房号：", m_room);
    addField("项目名称：", m_item);
    // A sprinkler row's location is its pipe size.
    if (kind != WiringKind::Fire)
        addField("项目位置：", m_location);
    else
        m_location->Hide();
    // A fire pipe has no wire count. Its window goes without this field, which is why the other
    // methods test m_lineCount before using it.
    if (kind != WiringKind::Fire) {
        m_lineCount = new wxSpinCtrl(panel, IDC_LINECOUNT, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                     wxSP_ARROW_KEYS, 1, 99, 1);
        addField("配线根数：", m_lineCount);
    }
    top->Add(fields, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    if (!IsSystem(kind)) {
        auto* next = new wxButton(panel, IDC_NEXT, wxString::FromUTF8("下一回路"));
        next->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            // The window can stay open or come back without a tool, since Close clears the
            // pointer; the button then does nothing.
            if (m_pTool)
                m_pTool->NextCircuit();
        });
        buttons->Add(next, 0, wxRIGHT, 6);
    }
    auto* finish = new wxButton(panel, IDC_FINISH, wxString::FromUTF8("完成"));
    finish->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (m_pTool)
            m_pTool->Finish();
    });
    auto* cancel = new wxButton(panel, IDC_CANCEL, wxString::FromUTF8("取消"));
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (m_pTool)
            m_pTool->Abort();
    });
    buttons->Add(finish, 0, wxRIGHT, 6);
    buttons->Add(cancel);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 6);
    panel->SetSizer(top);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(frameSizer);

    // Esc in the window is Esc on the drawing.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_ESCAPE && m_pTool)
            m_pTool->Abort();
        else
            e.Skip();
    });
    // The close box is 取消: the window never goes while a tool uses it.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        // When the close cannot be refused, the default handling must destroy the window.
        // Otherwise it is only hidden, through Abort and Close or directly, and is used again next
        // time.
        if (!e.CanVeto()) {
            e.Skip();
            return;
        }
        e.Veto();
        if (m_pTool)
            m_pTool->Abort();
        else
            Hide();
    });
}

CWiringDlg::~CWiringDlg() = default;

CWiringDlg* CWiringDlg::Find(COrdaline& ctl, WiringKind kind)
{
    return FindToolWindow<CWiringDlg>(ctl, [kind](const CWiringDlg& w) { return w.Kind() == kind; });
}

// One window per kind, because the constructor builds different fields for each. ToolWindowOf
// matches by class alone and would return the window of another kind.
CWiringDlg* CWiringDlg::Of(COrdaline& ctl, WiringKind kind)
{
    if (CWiringDlg* window = Find(ctl, kind))
        return window;
    auto* window = new CWiringDlg(wxGetTopLevelParent(&ctl), ctl, kind);
    ctl.AddToolWindow(window);
    return window;
}

// Prepares a reused window for a new tool. ChangeValue is used because, unlike SetValue, it sends
// no text event, so filling the fields does not pass for typing by the user.
void CWiringDlg::Reset(const std::vector<SystemCircuit>& systems)
{
    m_picker->Fill(501);
    m_room->ChangeValue(wxString());
    m_item->ChangeValue(wxString::FromUTF8(m_kind == WiringKind::Fire ? "镀锌钢管" : "配线"));
    m_location->ChangeValue(wxString());
    if (m_lineCount)
        m_lineCount->SetValue(LineCount(m_ctl));
    // The list is filled in the same order and not sorted, so a position in it is the index into
    // m_systems that OnSystemPicked uses.
    m_systems = systems;
    if (m_systemList) {
        m_systemList->Clear();
        for (const SystemCircuit& c : m_systems)
            m_systemList->Append(platform::ToWx(c.Label()));
        m_systemList->SetSelection(wxNOT_FOUND);
    }
    RefreshCircuits();
}

void CWiringDlg::TakeRow(const RowData& row, int lineCount)
{
    m_room->ChangeValue(platform::ToWx(row.strBuwei));
    m_item->ChangeValue(platform::ToWx(row.strMingcheng));
    m_location->ChangeValue(platform::ToWx(row.strGuige));
    // A count of 0 or less, as an element without wires may carry, leaves the field as it is.
    if (m_lineCount && lineCount > 0)
        m_lineCount->SetValue(lineCount);
}

// Rebuilds the list from the control's rows rather than following single changes. The last column
// is the number of elements drawn so far, risers included.
void CWiringDlg::RefreshCircuits()
{
    m_circuits->DeleteAllItems();
    long n = 0;
    for (const RowData* row : m_ctl.m_listPipeRows) {
        const long at = m_circuits->InsertItem(n, wxString::Format("%ld", n + 1));
        m_circuits->SetItem(at, 1, platform::ToWx(row->strBuwei));
        m_circuits->SetItem(at, 2, platform::ToWx(row->strMingcheng));
        m_circuits->SetItem(at, 3, platform::ToWx(row->strGuige));
        m_circuits->SetItem(at, 4, wxString::Format("%zu", row->listCL.size()));
        ++n;
    }
}

void CWiringDlg::ShowLineCount(int count)
{
    if (m_lineCount)
        m_lineCount->SetValue(count);
}

CircuitTexts CWiringDlg::Texts() const
{
    CircuitTexts texts;
    texts.strRoom = platform::ToUtf8(m_room->GetValue());
    texts.strItemName = platform::ToUtf8(m_item->GetValue());
    texts.strLocation = platform::ToUtf8(m_location->GetValue());
    texts.iLineCount = m_lineCount ? std::max(m_lineCount->GetValue(), 1) : 1;
    return texts;
}

std::string CWiringDlg::PipeItemName() const
{
    return platform::ToUtf8(m_item->GetValue());
}

void CWiringDlg::OnSystemPicked()
{
    const int at = m_systemList->GetSelection();
    if (m_pTool && at != wxNOT_FOUND && static_cast<std::size_t>(at) < m_systems.size())
        m_pTool->RouteSystemCircuit(m_systems[at]);
}

// Opens a wiring tool: the marks collected, the window shown, the tool
// taking the clicks, the window's undo mode opened.
void StartWiring(COrdaline& ctl, WiringKind kind)
{
    if (!ctl.Dissect())
        return;
    // The view refills both maps; box marks deleted since the last time
    // must not stay.
    ctl.SetCountMarks({}, {});
    ctl.Send(651);
    std::vector<SystemCircuit> systems;
    // Checked before a window is opened or an operation begun, so a refusal leaves the tool now
    // running undisturbed.
    if (IsSystem(kind)) {
        systems = CollectSystemCircuits(ctl);
        if (systems.empty()) {
            platform::Inform(wxString::FromUTF8("没有可以布线的配电箱和设备！"), wxGetTopLevelParent(&ctl));
            return;
        }
    }
    CWiringDlg* window = CWiringDlg::Of(ctl, kind);
    // The tool collects its marks while it is constructed, so this must come after 651 has
    // refilled the maps. The raw pointer is kept because the move below empties `tool`.
    auto tool = std::make_unique<WiringTool>(ctl, kind, window);
    WiringTool* raw = tool.get();
    // Ends whatever ran before (another wiring tool closes its window).
    ctl.BeginOperation(OperationOf(kind), std::move(tool));
    // Must follow BeginOperation: a wiring tool ended there releases the measurement in its Close,
    // and would give up the one taken here.
    ctl.OwnCurrentMeasurement(kind == WiringKind::Fire);
    // Also after BeginOperation: an earlier tool of the same kind uses this very window, and its
    // Close detaches and hides it. Attached sooner, the new tool would be cut off from its window.
    window->Attach(raw);
    window->Reset(systems);
    ctl.ShowToolWindow(*window);
    ctl.Send(522, IsSystem(kind) ? kSystemModeOpen : kPipeRowModeOpen);
}

}  // namespace ordaline::wiring

using ordaline::wiring::WiringKind;

// Remembers the count for tools started later and shows it in the windows that already exist; none
// is created. The fire window is left out, as it has no such field. A count of 0 or less is
// ignored.
void COrdaline::ChooseLineCount(int count)
{
    if (count <= 0)
        return;
    m_iLineCountChoice = count;
    for (WiringKind kind : {WiringKind::Electric, WiringKind::System, WiringKind::FireAlarm})
        if (ordaline::wiring::CWiringDlg* window = ordaline::wiring::CWiringDlg::Find(*this, kind))
            window->ShowLineCount(count);
}

void COrdaline::DianqiBuxian()
{
    ordaline::wiring::StartWiring(*this, WiringKind::Electric);
}

void COrdaline::XiaofangBuxian()
{
    ordaline::wiring::StartWiring(*this, WiringKind::Fire);
}

void COrdaline::DianqiBuxianPeidianxiang()
{
    ordaline::wiring::StartWiring(*this, WiringKind::System);
}

void COrdaline::DianqiBuxianXiaofangdian()
{
    ordaline::wiring::StartWiring(*this, WiringKind::FireAlarm);
}

// Wires every system circuit of the drawing in one go, without tool or window. A single session
// collects them all, so the commit sends them together. The two maps are emptied first, so only
// marks from the new answer to 651 are wired.
void COrdaline::AllTuzhiBuxian()
{
    using namespace ordaline::wiring;
    if (!Dissect())
        return;
    m_mapBoxMarks.clear();
    m_mapCountMarks.clear();
    Send(651);
    const std::vector<SystemCircuit> circuits = CollectSystemCircuits(*this);
    if (circuits.empty()) {
        platform::Inform(wxString::FromUTF8("没有可以布线的配电箱和设备！"), wxGetTopLevelParent(this));
        return;
    }
    // The false keeps the rows out of the pipe list, as no window follows this run. The system
    // kind makes Commit leave the texts given to each circuit as they are.
    WiringSession session(*this, WiringKind::System, false);
    CircuitTexts texts;
    texts.strItemName = "配线";
    texts.iLineCount = LineCount(*this);
    for (const SystemCircuit& c : circuits) {
        std::vector<CadPoint> devices;
        for (const Mark& m : c.devices)
            devices.push_back(m.at);
        session.RouteCircuit(c.box.at, devices, texts, c.strSystem, c.strBranch);
    }
    // Each circuit's row is stored with the row counter (311); the commit
    // shows the table again once the rows took their wires.
    session.Commit(texts, {});
}

// Null and a row already listed are ignored, so a row appears once and one removal is enough. The
// control only refers to the row; the caller still owns it.
void COrdaline::GeipaishuiAddRow(RowData* row)
{
    if (!row)
        return;
    {
        std::lock_guard lock(m_csData);
        if (std::find(m_listPipeRows.begin(), m_listPipeRows.end(), row) != m_listPipeRows.end())
            return;
        m_listPipeRows.push_back(row);
    }
    // The windows read the same list, so each one that exists is refreshed, after the lock has
    // been released.
    for (WiringKind kind : {WiringKind::Electric, WiringKind::Fire, WiringKind::System, WiringKind::FireAlarm})
        if (auto* window = ordaline::wiring::CWiringDlg::Find(*this, kind))
            window->RefreshCircuits();
}

// Takes the row off the list without deleting it. A row that is not listed is passed over, which
// lets Commit and Rollback call this for sessions that list no rows.
void COrdaline::GeipaishuiDelRow(RowData* row)
{
    {
        std::lock_guard lock(m_csData);
        const auto at = std::find(m_listPipeRows.begin(), m_listPipeRows.end(), row);
        if (at == m_listPipeRows.end())
            return;
        m_listPipeRows.erase(at);
    }
    for (WiringKind kind : {WiringKind::Electric, WiringKind::Fire, WiringKind::System, WiringKind::FireAlarm})
        if (auto* window = ordaline::wiring::CWiringDlg::Find(*this, kind))
            window->RefreshCircuits();
}

// Returns "system/branch" of the circuit last routed in the first by-system window that has a
// tool, for example "AL1/N2". It is empty when no such tool runs or nothing has been routed yet.
std::string COrdaline::GetXitongEndText()
{
    for (WiringKind kind : {WiringKind::System, WiringKind::FireAlarm})
        if (auto* window = ordaline::wiring::CWiringDlg::Find(*this, kind); window && window->Tool())
            return window->Tool()->CircuitText();
    return {};
}
