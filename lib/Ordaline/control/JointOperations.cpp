// The drawing control's tools that read the joints of the measured lines:
// sleeves where the user's wall line crosses added lines, junction boxes on
// added wiring, pipe fittings at the joints of added pipes, and the search
// for measurement elements drawn twice.
//
// Each tool reads the drawing under the lock, works out every point first
// and only then makes its marks and hands them over, so a tool that finds
// nothing (or stops) leaves the drawing as it was.
#include "Ordaline/control/JointTools.h"
#include "Ordaline/control/PointTools.h"
#include "Ordaline/control/Ordaline.h"

#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "platform/Message.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ordaline::joint {

namespace {

constexpr double kJointPi = 3.14159265358979323846;

double JointDistance(CadPoint a, CadPoint b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// A join or repeat distance of 0 (or less) means the points coincide; the
// small margin only absorbs the rounding of stored coordinates.
double JointTolerance(double setting)
{
    return setting > 0 ? setting : 1e-6;
}

// Points bucketed on a square grid of cells twice the search distance: the
// square of that distance about a point touches at most 2 × 2 cells, so a
// query finds every point within the distance after four lookups. Each
// cell's values are chained through one array, newest first, so that a
// large drawing's search allocates no list per cell.
class JointGrid {
public:
    explicit JointGrid(double distance, std::size_t expected = 0)
        : m_distance(distance > 0 ? distance : 1.0), m_cell(2 * m_distance)
    {
        m_heads.reserve(expected);
        m_chain.reserve(expected);
    }
    void Add(CadPoint p, int value)
    {
        const auto [head, added] = m_heads.try_emplace(Key(Cell(p.x), Cell(p.y)), -1);
        m_chain.push_back({value, head->second});
        head->second = static_cast<int>(m_chain.size() - 1);
    }
    // Calls fn with the value of every point within the distance of p (and
    // of some a little farther).
    template <class Fn>
    void Near(CadPoint p, Fn&& fn) const
    {
        const std::int64_t x0 = Cell(p.x - m_distance), x1 = Cell(p.x + m_distance);
        const std::int64_t y0 = Cell(p.y - m_distance), y1 = Cell(p.y + m_distance);
        for (std::int64_t cx = x0; cx <= x1; ++cx)
            for (std::int64_t cy = y0; cy <= y1; ++cy) {
                const auto it = m_heads.find(Key(cx, cy));
                if (it == m_heads.end())
                    continue;
                for (int link = it->second; link >= 0; link = m_chain[static_cast<std::size_t>(link)].next)
                    fn(m_chain[static_cast<std::size_t>(link)].value);
            }
    }

private:
    struct Link {
        int value;
        int next;   // the cell's previous value, or -1
    };
    std::int64_t Cell(double v) const
    {
        const double c = std::floor(v / m_cell);
        // Far-out or broken coordinates share the edge cells rather than overflow.
        return static_cast<std::int64_t>(std::clamp(c, -1e9, 1e9));
    }
    static std::uint64_t Key(std::int64_t x, std::int64_t y)
    {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) |
               static_cast<std::uint32_t>(y);
    }
    double m_distance;
    double m_cell;
    std::unordered_map<std::uint64_t, int> m_heads;
    std::vector<Link> m_chain;
};

bool JointIsMarkKind(int kind)
{
    return kind == element_kind::kRiser || kind == element_kind::kCount || kind == element_kind::kTrayRiser;
}

CadPoint JointBegin(const CCeliangLine& e)
{
    return {e.dbBx, e.dbBy};
}
CadPoint JointEnd(const CCeliangLine& e)
{
    return {e.dbEx, e.dbEy};
}
CadPoint JointPos(const CCeliangLine& e)
{
    return {e.dbPosX, e.dbPosY};
}

bool JointSameOutline(const CCeliangLine& a, const CCeliangLine& b, double tol)
{
    const auto& p = a.listPoints;
    const auto& q = b.listPoints;
    if (p.size() != q.size())
        return false;
    const std::size_t n = p.size();
    bool forward = true, backward = true;
    for (std::size_t i = 0; i < n && (forward || backward); ++i) {
        forward = forward && JointDistance({p[i].x, p[i].y}, {q[i].x, q[i].y}) <= tol;
        backward = backward && JointDistance({p[i].x, p[i].y}, {q[n - 1 - i].x, q[n - 1 - i].y}) <= tol;
    }
    return forward || backward;
}

}  // namespace

bool SameElement(const CCeliangLine& a, const CCeliangLine& b, double tolerance)
{
    if (a.iFlag != b.iFlag)
        return false;
    const double tol = JointTolerance(tolerance);
    if (JointIsMarkKind(a.iFlag))
        return JointDistance(JointPos(a), JointPos(b)) <= tol;
    if (a.iFlag == element_kind::kArea)
        return JointSameOutline(a, b, tol);
    const bool ends = (JointDistance(JointBegin(a), JointBegin(b)) <= tol &&
                       JointDistance(JointEnd(a), JointEnd(b)) <= tol) ||
                      (JointDistance(JointBegin(a), JointEnd(b)) <= tol &&
                       JointDistance(JointEnd(a), JointBegin(b)) <= tol);
    if (!ends)
        return false;
    // Two arcs between the same ends may bow to opposite sides.
    if (a.iFlag == element_kind::kArc)
        return JointDistance(JointPos(a), JointPos(b)) <= tol;
    // A description repeats another only with the same text.
    if (a.iFlag == element_kind::kDescription)
        return a.strBeizhu == b.strBeizhu;
    return true;
}

std::vector<CCeliangLine*> FindDuplicates(std::vector<CCeliangLine*> elements, double tolerance)
{
    elements.erase(std::remove(elements.begin(), elements.end(), nullptr), elements.end());
    // Usually handed over in number order already (from the element map).
    const auto byNumber = [](const CCeliangLine* x, const CCeliangLine* y) { return x->iNum < y->iNum; };
    if (!std::is_sorted(elements.begin(), elements.end(), byNumber))
        std::sort(elements.begin(), elements.end(), byNumber);
    const double tol = JointTolerance(tolerance);
    // A kept element is filed under its position (marks) or its begin
    // point; a later one looks near its begin and its end, which finds a
    // repeat drawn in either direction.
    const auto key = [](const CCeliangLine& e) {
        if (JointIsMarkKind(e.iFlag))
            return JointPos(e);
        if (e.iFlag == element_kind::kArea && !e.listPoints.empty())
            return CadPoint{e.listPoints.front().x, e.listPoints.front().y};
        return JointBegin(e);
    };
    JointGrid kept(tol, elements.size());
    std::vector<CCeliangLine*> repeats;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const CCeliangLine& e = *elements[i];
        bool repeat = false;
        const auto test = [&](int k) {
            if (!repeat && SameElement(*elements[static_cast<std::size_t>(k)], e, tol))
                repeat = true;
        };
        kept.Near(key(e), test);
        if (!repeat && !JointIsMarkKind(e.iFlag)) {
            if (e.iFlag == element_kind::kArea && !e.listPoints.empty())
                kept.Near(CadPoint{e.listPoints.back().x, e.listPoints.back().y}, test);
            else
                kept.Near(JointEnd(e), test);
        }
        if (repeat)
            repeats.push_back(elements[i]);
        else
            kept.Add(key(e), static_cast<int>(i));
    }
    return repeats;
}

}  // namespace ordaline::joint

namespace {

using ordaline::joint::JointDistance;
using ordaline::joint::JointGrid;
using ordaline::joint::JointTolerance;

bool JointUsable(const CCeliangLine* e)
{
    return e && e->m_bShown && e->iDelFlag != 1;
}

// One straight piece or arc of a measured line.
struct JointPiece {
    bool arc = false;
    CadPoint a, b;                     // a segment's ends
    CadPoint center;                   // an arc's circle and its angles,
    double radius = 0, start = 0, end = 0;   // counter-clockwise, degrees
};

// The pieces a line, arc or tray is measured along: its extensions too.
void JointPieces(const CCeliangLine& e, std::vector<JointPiece>& out)
{
    const CadPoint b{e.dbBx, e.dbBy}, en{e.dbEx, e.dbEy};
    if (e.iFlag == element_kind::kArc) {
        JointPiece p;
        p.arc = true;
        if (ordaline::ElementArc(e, p.center, p.radius, p.start, p.end))
            out.push_back(p);
    } else {
        out.push_back({false, b, en, {}, 0, 0, 0});
    }
    if (e.iPointFlag & 1)
        out.push_back({false, {e.dbBBx, e.dbBBy}, b, {}, 0, 0, 0});
    if (e.iPointFlag & 2)
        out.push_back({false, en, {e.dbBEx, e.dbBEy}, {}, 0, 0, 0});
}

bool JointAngleOnArc(const JointPiece& arc, CadPoint p)
{
    double a = std::atan2(p.y - arc.center.y, p.x - arc.center.x) * 180 / ordaline::joint::kJointPi;
    const auto norm = [](double v) {
        v = std::fmod(v, 360.0);
        return v < 0 ? v + 360 : v;
    };
    const double sweep = norm(arc.end - arc.start);
    const double eps = 1e-7;
    return norm(a - arc.start) <= (sweep == 0 ? 360 : sweep) + eps || norm(a - arc.start) >= 360 - eps;
}

void JointCrossSegments(const JointPiece& p, const JointPiece& q, std::vector<CadPoint>& out)
{
    const double rx = p.b.x - p.a.x, ry = p.b.y - p.a.y, sx = q.b.x - q.a.x, sy = q.b.y - q.a.y;
    const double den = rx * sy - ry * sx;
    const double scale = std::hypot(rx, ry) * std::hypot(sx, sy);
    if (!(std::fabs(den) > 1e-12 * scale))
        return;  // parallel or a piece of no length
    const double qx = q.a.x - p.a.x, qy = q.a.y - p.a.y;
    const double t = (qx * sy - qy * sx) / den, u = (qx * ry - qy * rx) / den;
    const double eps = 1e-9;
    if (t < -eps || t > 1 + eps || u < -eps || u > 1 + eps)
        return;
    out.push_back({p.a.x + t * rx, p.a.y + t * ry});
}

void JointCrossSegmentArc(const JointPiece& s, const JointPiece& k, std::vector<CadPoint>& out)
{
    const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
    const double fx = s.a.x - k.center.x, fy = s.a.y - k.center.y;
    const double a = dx * dx + dy * dy, b = 2 * (fx * dx + fy * dy), c = fx * fx + fy * fy - k.radius * k.radius;
    if (!(a > 0))
        return;
    const double disc = b * b - 4 * a * c;
    if (disc < 0)
        return;
    const double root = std::sqrt(disc);
    const double ts[2] = {(-b - root) / (2 * a), (-b + root) / (2 * a)};
    // A line touching the circle meets it once.
    for (int i = 0; i < (root > 0 ? 2 : 1); ++i) {
        const double t = ts[i];
        if (t < -1e-9 || t > 1 + 1e-9)
            continue;
        const CadPoint x{s.a.x + t * dx, s.a.y + t * dy};
        if (JointAngleOnArc(k, x))
            out.push_back(x);
    }
}

void JointCrossArcs(const JointPiece& p, const JointPiece& q, std::vector<CadPoint>& out)
{
    const double d = JointDistance(p.center, q.center);
    if (!(d > 0) || d > p.radius + q.radius || d < std::fabs(p.radius - q.radius))
        return;
    const double a = (p.radius * p.radius - q.radius * q.radius + d * d) / (2 * d);
    const double h = std::sqrt(std::max(0.0, p.radius * p.radius - a * a));
    const double ux = (q.center.x - p.center.x) / d, uy = (q.center.y - p.center.y) / d;
    const CadPoint m{p.center.x + a * ux, p.center.y + a * uy};
    for (double sign : {1.0, -1.0}) {
        const CadPoint x{m.x - sign * h * uy, m.y + sign * h * ux};
        if (JointAngleOnArc(p, x) && JointAngleOnArc(q, x))
            out.push_back(x);
        if (h == 0)
            break;
    }
}

void JointCross(const JointPiece& p, const JointPiece& q, std::vector<CadPoint>& out)
{
    if (!p.arc && !q.arc)
        JointCrossSegments(p, q, out);
    else if (!p.arc)
        JointCrossSegmentArc(p, q, out);
    else if (!q.arc)
        JointCrossSegmentArc(q, p, out);
    else
        JointCrossArcs(p, q, out);
}

double JointDistanceToPiece(const JointPiece& p, CadPoint at)
{
    if (p.arc) {
        const double d = JointDistance(at, p.center);
        if (d > 0 && JointAngleOnArc(p, at))
            return std::fabs(d - p.radius);
        const double s = p.start * ordaline::joint::kJointPi / 180, e = p.end * ordaline::joint::kJointPi / 180;
        return std::min(JointDistance(at, {p.center.x + p.radius * std::cos(s), p.center.y + p.radius * std::sin(s)}),
                        JointDistance(at, {p.center.x + p.radius * std::cos(e), p.center.y + p.radius * std::sin(e)}));
    }
    const double vx = p.b.x - p.a.x, vy = p.b.y - p.a.y, len2 = vx * vx + vy * vy;
    double t = len2 > 0 ? ((at.x - p.a.x) * vx + (at.y - p.a.y) * vy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return JointDistance(at, {p.a.x + t * vx, p.a.y + t * vy});
}

// The row an added element is linked to, when the project has it.
RowData* JointRowOf(COrdaline& ctl, const CCeliangLine& e)
{
    Project* project = ctl.CurrentProject();
    if (!project || !project->pTable || e.iRowNum == -1)
        return nullptr;
    return project->pTable->FindRow(e.iRowNum);
}

// ---- joints of added lines ---------------------------------------------------------

// One end of a line at a joint: the line, and the way it leaves the joint.
struct JointEndRef {
    CCeliangLine* element = nullptr;
    CadPoint at;
    CadPoint dir;     // unit vector from the joint along the line
    bool begin = true;
};

// Ends of the lines that meet within the join distance, and the lines that
// pass through the joint (each leaves it both ways).
struct Joint {
    CadPoint at;
    std::vector<JointEndRef> ends;
    std::vector<CCeliangLine*> through;
    std::size_t Branches() const { return ends.size() + 2 * through.size(); }
};

CadPoint JointUnit(double x, double y)
{
    const double n = std::hypot(x, y);
    return n > 0 ? CadPoint{x / n, y / n} : CadPoint{0, 0};
}

// The outer ends of a line (its extensions included) and the directions in
// which it leaves them; an arc leaves along its tangent.
void JointEndsOf(CCeliangLine& e, std::vector<JointEndRef>& out)
{
    CadPoint b{e.dbBx, e.dbBy}, en{e.dbEx, e.dbEy};
    CadPoint ob = (e.iPointFlag & 1) ? CadPoint{e.dbBBx, e.dbBBy} : b;
    CadPoint oe = (e.iPointFlag & 2) ? CadPoint{e.dbBEx, e.dbBEy} : en;
    CadPoint db = JointUnit(en.x - b.x, en.y - b.y), de = JointUnit(b.x - en.x, b.y - en.y);
    if (e.iFlag == element_kind::kArc) {
        CadPoint c;
        double r = 0, s = 0, t = 0;
        if (ordaline::ElementArc(e, c, r, s, t)) {
            const double sr = s * ordaline::joint::kJointPi / 180, tr = t * ordaline::joint::kJointPi / 180;
            // Along the circle from its start angle, back from its end angle;
            // an arc swept clockwise begins at its end angle.
            const CadPoint fromStart{-std::sin(sr), std::cos(sr)}, fromEnd{std::sin(tr), -std::cos(tr)};
            db = e.dbAngle < 0 ? fromEnd : fromStart;
            de = e.dbAngle < 0 ? fromStart : fromEnd;
        }
    }
    if (e.iPointFlag & 1)
        db = JointUnit(b.x - ob.x, b.y - ob.y);
    if (e.iPointFlag & 2)
        de = JointUnit(en.x - oe.x, en.y - oe.y);
    out.push_back({&e, ob, db, true});
    out.push_back({&e, oe, de, false});
}

// The joints among `lines`: ends within `tol` of each other form one joint
// (chains of near ends join up), and a line whose course passes within
// `tol` of a joint without ending there runs through it. `index` holds
// the lines.
std::vector<Joint> JointFind(const std::vector<CCeliangLine*>& lines, double tol, const ordaline::ElementIndex& index)
{
    std::vector<JointEndRef> ends;
    for (CCeliangLine* e : lines)
        JointEndsOf(*e, ends);
    std::vector<int> parent(ends.size());
    std::iota(parent.begin(), parent.end(), 0);
    const auto find = [&](int i) {
        while (parent[static_cast<std::size_t>(i)] != i)
            i = parent[static_cast<std::size_t>(i)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])];
        return i;
    };
    JointGrid grid(tol, ends.size());
    for (std::size_t i = 0; i < ends.size(); ++i) {
        grid.Near(ends[i].at, [&](int j) {
            if (JointDistance(ends[i].at, ends[static_cast<std::size_t>(j)].at) <= tol)
                parent[static_cast<std::size_t>(find(j))] = find(static_cast<int>(i));
        });
        grid.Add(ends[i].at, static_cast<int>(i));
    }
    std::map<int, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < ends.size(); ++i)
        groups[find(static_cast<int>(i))].push_back(i);

    std::vector<Joint> joints;
    for (const auto& [root, members] : groups) {
        Joint j;
        std::set<CCeliangLine*> owners;
        for (std::size_t i : members) {
            j.ends.push_back(ends[i]);
            j.at.x += ends[i].at.x;
            j.at.y += ends[i].at.y;
            owners.insert(ends[i].element);
        }
        j.at.x /= static_cast<double>(members.size());
        j.at.y /= static_cast<double>(members.size());
        // A line that ends here twice has no length worth a joint.
        if (owners.size() < j.ends.size())
            continue;
        joints.push_back(std::move(j));
    }

    // Lines passing through a joint: those of the set the element index
    // finds about it.
    const std::set<const CCeliangLine*> ours(lines.begin(), lines.end());
    std::vector<JointPiece> pieces;
    for (Joint& j : joints)
        index.Query({j.at.x - tol, j.at.y - tol, j.at.x + tol, j.at.y + tol}, [&](CCeliangLine& e) {
            if (!ours.count(&e) || std::any_of(j.ends.begin(), j.ends.end(),
                                               [&](const JointEndRef& r) { return r.element == &e; }))
                return;
            pieces.clear();
            JointPieces(e, pieces);
            if (std::any_of(pieces.begin(), pieces.end(),
                            [&](const JointPiece& p) { return JointDistanceToPiece(p, j.at) <= tol; }))
                j.through.push_back(&e);
        });
    return joints;
}

// Whether two directions leaving a joint continue each other (a straight
// run) within `degrees`.
bool JointStraight(CadPoint u, CadPoint v, double degrees)
{
    const double cosine = std::clamp(-(u.x * v.x + u.y * v.y), -1.0, 1.0);
    const double angle = std::acos(cosine) * 180 / ordaline::joint::kJointPi;
    return angle <= std::max(0.0, degrees) + 1e-6;
}

// The added lines of the drawing of the given kinds, shown and live.
std::vector<CCeliangLine*> JointAddedLines(COrdaline& ctl, std::initializer_list<int> kinds)
{
    std::vector<CCeliangLine*> lines;
    DissectCadFile* d = ctl.Dissect();
    if (!d)
        return lines;
    for (const auto& [num, e] : d->m_mapCeliang)
        if (JointUsable(e) && e->iRowNum != -1 && std::find(kinds.begin(), kinds.end(), e->iFlag) != kinds.end())
            lines.push_back(e);
    return lines;
}

// Whether a shown count mark (stored, current, or one about to be made)
// lies within `tol` of `at`.
bool JointMarkNear(COrdaline& ctl, CadPoint at, double tol, const std::vector<CadPoint>& planned)
{
    for (const CadPoint& p : planned)
        if (JointDistance(p, at) <= tol)
            return true;
    bool found = false;
    ctl.Elements().Query({at.x - tol, at.y - tol, at.x + tol, at.y + tol}, [&](CCeliangLine& e) {
        if (!found && e.iFlag == element_kind::kCount && JointUsable(&e) &&
            JointDistance({e.dbPosX, e.dbPosY}, at) <= tol)
            found = true;
    });
    return found;
}

// Whether a row's lines are pipes: its item names a pipe (给水管, 镀锌钢管,
// 配管 …) or its size is a pipe's nominal size (DN25, De32, dn50). Wires,
// cables, skirtings and walls are measured with lines as well.
bool JointIsPipeRow(const RowData* row)
{
    if (!row)
        return false;
    if (row->strMingcheng.find("管") != std::string::npos)
        return true;
    const std::string& size = row->strGuige;
    return size.size() > 2 && (size[0] == 'D' || size[0] == 'd') && (size[1] == 'N' || size[1] == 'n' || size[1] == 'e') &&
           size[2] >= '0' && size[2] <= '9';
}

// The number of a size text for ordering sizes ("DN100" after "DN50").
double JointSizeValue(const std::string& size)
{
    const auto digit = std::find_if(size.begin(), size.end(), [](char c) { return c >= '0' && c <= '9'; });
    return digit == size.end() ? 0 : std::strtod(&*digit, nullptr);
}

}  // namespace

// ---- sleeves -----------------------------------------------------------------------

void COrdaline::ReadTaoguan()
{
    DissectCadFile* d = Dissect();
    if (!d)
        return;
    const double tol = JointTolerance(fDianDian);
    // Row id → the crossing points on that row's lines.
    std::map<int, std::vector<CadPoint>> crossings;
    bool anyWall = false;
    {
        std::lock_guard lock(m_csData);
        m_mapCountGroups.clear();
        const ordaline::ElementIndex& index = Elements();
        std::vector<JointPiece> wallPieces, linePieces;
        std::vector<CadPoint> found;
        for (const auto& [num, wall] : *m_pCurrentMap) {
            if (!JointUsable(wall) ||
                (wall->iFlag != element_kind::kLine && wall->iFlag != element_kind::kArc &&
                 wall->iFlag != element_kind::kTray))
                continue;
            anyWall = true;
            wallPieces.clear();
            JointPieces(*wall, wallPieces);
            index.Query(ordaline::ElementBox(*wall), [&, wall = wall](CCeliangLine& line) {
                if (&line == wall || line.iRowNum == -1 || !JointUsable(&line) ||
                    (line.iFlag != element_kind::kLine && line.iFlag != element_kind::kArc &&
                     line.iFlag != element_kind::kTray))
                    return;
                linePieces.clear();
                JointPieces(line, linePieces);
                found.clear();
                for (const JointPiece& w : wallPieces)
                    for (const JointPiece& l : linePieces)
                        JointCross(w, l, found);
                std::vector<CadPoint>& points = crossings[line.iRowNum];
                // A crossing on the joint of two lines of one row is one sleeve.
                for (const CadPoint& p : found)
                    if (std::none_of(points.begin(), points.end(),
                                     [&](const CadPoint& q) { return JointDistance(p, q) <= tol; }))
                        points.push_back(p);
            });
        }
    }
    std::erase_if(crossings, [](const auto& entry) { return entry.second.empty(); });
    if (!anyWall) {
        platform::Inform(wxString::FromUTF8("请先画出与已添加测量线相交的当前测量线！"), this);
        return;
    }
    if (crossings.empty()) {
        platform::Inform(wxString::FromUTF8("当前测量线没有与已添加测量线相交。"), this);
        return;
    }
    {
        std::lock_guard lock(m_csData);
        for (const auto& [rowId, points] : crossings) {
            CountGroup group;
            group.strItemName = "套管";
            group.strUnit = "个";
            group.strMultiple = "1";
            if (m_pCurrentProject && m_pCurrentProject->pTable)
                if (const RowData* row = m_pCurrentProject->pTable->FindRow(rowId)) {
                    group.strFloor = row->strFenbu;
                    group.strRoom = row->strBuwei;
                    group.strSystem = row->strXitong;
                    group.strBranch = row->strZhilu;
                    group.strUse = row->strBeizhu;
                    if (!row->strXishu.empty())
                        group.strMultiple = row->strXishu;
                }
            for (const CadPoint& p : points) {
                CCeliangLine* mark = ordaline::NewMark(*this, p);
                group.listElements.push_back(mark);
            }
            m_mapCountGroups[rowId] = std::move(group);
        }
    }
    ElementsChanged();
    Send(507);
    {
        std::lock_guard lock(m_csData);
        m_mapCountGroups.clear();
    }
    Refresh(false);
    Send(318);
}

// ---- junction boxes ----------------------------------------------------------------

namespace {

// Straight runs: lines joined end to end in line (within `straightDegrees`),
// two at a joint and nothing else there; each run in order from the end
// drawn first.
std::vector<std::vector<CCeliangLine*>> JointStraightRuns(const std::vector<CCeliangLine*>& lines,
                                                         const std::vector<Joint>& joints, double straightDegrees)
{
    std::map<CCeliangLine*, std::vector<CCeliangLine*>> next;   // straight neighbours
    for (const Joint& j : joints)
        if (j.ends.size() == 2 && j.through.empty() && j.ends[0].element->iFlag == element_kind::kLine &&
            j.ends[1].element->iFlag == element_kind::kLine &&
            JointStraight(j.ends[0].dir, j.ends[1].dir, straightDegrees)) {
            next[j.ends[0].element].push_back(j.ends[1].element);
            next[j.ends[1].element].push_back(j.ends[0].element);
        }
    std::set<CCeliangLine*> done;
    std::vector<std::vector<CCeliangLine*>> runs;
    for (CCeliangLine* first : lines) {
        if (first->iFlag != element_kind::kLine || done.count(first))
            continue;
        // Walk to one end of the run, then along it.
        CCeliangLine* from = first;
        CCeliangLine* prev = nullptr;
        std::set<CCeliangLine*> seen{first};
        for (;;) {
            CCeliangLine* step = nullptr;
            for (CCeliangLine* n : next[from])
                if (n != prev && !seen.count(n))
                    step = n;
            if (!step)
                break;
            seen.insert(step);
            prev = from;
            from = step;
        }
        std::vector<CCeliangLine*> run{from};
        done.insert(from);
        for (CCeliangLine* at = from;;) {
            CCeliangLine* step = nullptr;
            for (CCeliangLine* n : next[at])
                if (!done.count(n))
                    step = n;
            if (!step)
                break;
            done.insert(step);
            run.push_back(step);
            at = step;
        }
        // Boxes are counted from the end of the run drawn first.
        if (run.back()->iNum < run.front()->iNum)
            std::reverse(run.begin(), run.end());
        runs.push_back(std::move(run));
    }
    return runs;
}

// The run's points in order: each line's outer ends, turned to follow the one before.
std::vector<CadPoint> JointRunPath(const std::vector<CCeliangLine*>& run)
{
    std::vector<CadPoint> path;
    const auto outerEnds = [](CCeliangLine* e) {
        std::vector<JointEndRef> ends;
        JointEndsOf(*e, ends);
        return std::make_pair(ends[0].at, ends[1].at);
    };
    for (CCeliangLine* e : run) {
        auto [a, b] = outerEnds(e);
        // The first line leaves the run's free end towards the second.
        const auto gap = [&](CadPoint p) {
            const auto [c1, c2] = outerEnds(run[1]);
            return std::min(JointDistance(p, c1), JointDistance(p, c2));
        };
        if (path.empty() ? run.size() > 1 && gap(a) < gap(b)
                         : JointDistance(path.back(), b) < JointDistance(path.back(), a))
            std::swap(a, b);
        if (path.empty())
            path.push_back(a);
        path.push_back(b);
    }
    return path;
}

// The points every `step` along `path`, short of its end by more than `tol`.
std::vector<CadPoint> JointPointsAlong(const std::vector<CadPoint>& path, double step, double tol)
{
    std::vector<CadPoint> points;
    double length = 0;
    for (std::size_t i = 1; i < path.size(); ++i)
        length += JointDistance(path[i - 1], path[i]);
    double walked = 0;
    std::size_t seg = 1;
    for (double at = step; at < length - tol; at += step) {
        while (seg + 1 < path.size() && walked + JointDistance(path[seg - 1], path[seg]) < at) {
            walked += JointDistance(path[seg - 1], path[seg]);
            ++seg;
        }
        const double segLen = JointDistance(path[seg - 1], path[seg]);
        const double t = segLen > 0 ? (at - walked) / segLen : 0;
        points.push_back({path[seg - 1].x + t * (path[seg].x - path[seg - 1].x),
                          path[seg - 1].y + t * (path[seg].y - path[seg - 1].y)});
    }
    return points;
}

}  // namespace

void COrdaline::ReadJiexianhe()
{
    DissectCadFile* d = Dissect();
    if (!d)
        return;
    const double tol = JointTolerance(fDianDian);
    // System → the boxes' points.
    std::map<std::string, std::vector<CadPoint>> boxes;
    {
        std::lock_guard lock(m_csData);
        m_mapNamedGroups.clear();
        const std::vector<CCeliangLine*> lines =
            JointAddedLines(*this, {element_kind::kLine, element_kind::kArc});
        const std::vector<Joint> joints = JointFind(lines, tol, Elements());
        std::vector<CadPoint> planned;
        const auto systemOf = [&](const CCeliangLine& e) {
            const RowData* row = JointRowOf(*this, e);
            return row ? row->strXitong : std::string();
        };
        const auto place = [&](CadPoint at, const CCeliangLine& on) {
            if (JointMarkNear(*this, at, tol, planned))
                return;
            planned.push_back(at);
            boxes[systemOf(on)].push_back(at);
        };
        // Where three or more wires branch.
        for (const Joint& j : joints)
            if (j.Branches() >= 3)
                place(j.at, *j.ends.front().element);

        // Straight runs: lines joined end to end in line, two at a joint
        // and nothing else there. A box every fDuanxian along a longer run;
        // no length set means no boxes along runs.
        if (fDuanxian > 0) {
            for (const std::vector<CCeliangLine*>& run : JointStraightRuns(lines, joints, fDuanxianDu))
                for (const CadPoint& at : JointPointsAlong(JointRunPath(run), fDuanxian, tol))
                    place(at, *run.front());
        }
    }
    if (boxes.empty()) {
        platform::Inform(wxString::FromUTF8("已添加的测量线上没有需要接线盒的位置。"), this);
        return;
    }
    {
        std::lock_guard lock(m_csData);
        for (const auto& [system, points] : boxes) {
            NamedGroup group;
            group.strItemName = "接线盒";
            group.strLocation = system;
            group.strUnit = "个";
            for (const CadPoint& p : points) {
                CCeliangLine* mark = ordaline::NewMark(*this, p);
                group.listElements.push_back(mark);
            }
            m_mapNamedGroups[system] = std::move(group);
        }
    }
    ElementsChanged();
    Send(508);
    {
        std::lock_guard lock(m_csData);
        m_mapNamedGroups.clear();
    }
    Refresh(false);
    Send(318);
}

// ---- pipe fittings -----------------------------------------------------------------

void COrdaline::ReadGuanjianBegin()
{
    DissectCadFile* d = Dissect();
    if (!d)
        return;
    const double tol = JointTolerance(fDianDian);
    struct Fitting {
        std::string name, size;
        CadPoint at;
    };
    std::vector<Fitting> fittings;
    std::size_t counted = 0;
    {
        std::lock_guard lock(m_csData);
        std::vector<CCeliangLine*> pipes = JointAddedLines(*this, {element_kind::kLine, element_kind::kTray});
        // Only pipe routes have pipe fittings: wires, cables, skirtings and
        // walls bend too, and their corners are no elbows.
        pipes.erase(std::remove_if(pipes.begin(), pipes.end(),
                                   [&](const CCeliangLine* e) { return !JointIsPipeRow(JointRowOf(*this, *e)); }),
                    pipes.end());
        const auto sizeOf = [&](const CCeliangLine& e) {
            const RowData* row = JointRowOf(*this, e);
            return row ? row->strGuige : std::string();
        };
        for (const Joint& j : JointFind(pipes, tol, Elements())) {
            // The sizes meeting here, largest first.
            std::vector<std::string> sizes;
            const auto addSize = [&](const CCeliangLine& e) {
                const std::string s = sizeOf(e);
                if (std::find(sizes.begin(), sizes.end(), s) == sizes.end())
                    sizes.push_back(s);
            };
            for (const JointEndRef& r : j.ends)
                addSize(*r.element);
            for (const CCeliangLine* e : j.through)
                addSize(*e);
            std::stable_sort(sizes.begin(), sizes.end(), [](const std::string& a, const std::string& b) {
                return JointSizeValue(a) > JointSizeValue(b);
            });
            std::string size;
            for (const std::string& s : sizes)
                if (!s.empty())
                    size += (size.empty() ? "" : "×") + s;

            std::string name;
            switch (j.Branches()) {
            case 2:
                if (!JointStraight(j.ends[0].dir, j.ends[1].dir, fDuanxianDu))
                    name = "弯头";
                else if (sizes.size() > 1)
                    name = "异径";
                break;
            case 3:
                name = "三通";
                break;
            case 4:
                name = "四通";
                break;
            default:
                break;
            }
            if (name.empty())
                continue;
            // A fitting a run before counted already keeps its mark and row.
            if (ordaline::MarkedAt(*this, j.at, tol, name))
                ++counted;
            else
                fittings.push_back({name, size, j.at});
        }
    }
    if (fittings.empty()) {
        if (counted > 0)
            ShowReport(ordaline::CountReport("读取管件", "管件", counted, 0, 0));
        else
            platform::Inform(wxString::FromUTF8("已添加的管道上没有找到管件。"), this);
        return;
    }

    std::vector<CCeliangLine*> marks;
    std::list<RowData*> rows;
    std::size_t rowCount = 0;
    {
        std::lock_guard lock(m_csData);
        std::map<std::pair<std::string, std::string>, RowData*> byKind;
        for (const Fitting& f : fittings) {
            RowData*& row = byKind[{f.name, f.size}];
            if (!row) {
                row = new RowData;
                row->strMingcheng = f.name;
                row->strGuige = f.size;
                row->strDanwei = "个";
                row->strXGongshi = "个数";
                row->strXishu = "1";
                row->strDian = "0";
                rows.push_back(row);
            }
            CCeliangLine* mark = ordaline::NewMark(*this, f.at);
            row->listCL.push_back(mark->iNum);
            marks.push_back(mark);
        }
        rowCount = rows.size();
        m_listPendingRows = std::move(rows);
    }
    // The view links a pending row's numbers to the current measurement:
    // the marks join it first.
    SendNewElements(33, marks);
    SendPendingRows(marks);
    ShowReport(ordaline::CountReport("读取管件", "管件", marks.size() + counted, marks.size(), rowCount));
    Refresh(false);
    Send(318);
}

// ---- duplicates ----------------------------------------------------------------------

void COrdaline::FindChongfu(int mode, CAD_COLOR* colour)
{
    DissectCadFile* d = Dissect();
    if (!d || (mode == 1 && !colour))
        return;
    std::vector<CCeliangLine*> repeats;
    {
        std::lock_guard lock(m_csData);
        std::vector<CCeliangLine*> all;
        all.reserve(d->m_mapCeliang.size() + m_pCurrentMap->size());
        for (const auto& [num, e] : d->m_mapCeliang)
            if (JointUsable(e))
                all.push_back(e);
        for (const auto& [num, e] : *m_pCurrentMap)
            if (JointUsable(e) && d->m_mapCeliang.count(num) == 0)
                all.push_back(e);
        repeats = ordaline::joint::FindDuplicates(std::move(all), fChongfu);
    }
    if (repeats.empty()) {
        platform::Inform(wxString::FromUTF8("没有找到重复的测量图元。"), this);
        return;
    }
    if (mode == 0) {
        SelectElements(repeats, SelectHow::Replace);
        Refresh(false);
        Send(150);
        Send(318);
        return;
    }

    // The new colours are only recorded: the view makes them as its step, in
    // memory and for the stored elements in the project, all of them or none.
    auto payload = std::make_unique<UndoModifyPayload>();
    payload->iVariant = modify_variant::kColours;
    {
        std::lock_guard lock(m_csData);
        for (CCeliangLine* e : repeats) {
            auto record = std::make_unique<CHEXIAO_XIUGAI_YANSE>();
            record->oldRed = e->color.red, record->oldGreen = e->color.green, record->oldBlue = e->color.blue;
            record->newRed = colour->red, record->newGreen = colour->green, record->newBlue = colour->blue;
            record->pElement = e;
            payload->colourRecords.push_back(std::move(record));
        }
    }
    SendHandOver(519, reinterpret_cast<std::intptr_t>(payload.release()), DisposePayload<UndoModifyPayload>);
}
