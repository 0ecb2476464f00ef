/*
 * Finds the snap point nearest the cursor among base entities and measurement elements. FindSnap
 * queries both indexes with a square around the cursor and hands what it meets to SnapPart and
 * SnapElement, which turn it into points, segments and arcs in drawing coordinates. A Collector
 * receives these: it ranks the offered points as they arrive and remembers the segments and arcs
 * within the aperture. Finish has to come last, since intersections and perpendicular feet are
 * worked out from the remembered pieces, and the plain nearest point is used when no point snap
 * was found.
 */
#include "Ordaline/control/CadSnap.h"

#include "Ordaline/CadGeometry.h"
#include "Ordaline/Records.h"
#include "Ordaline/control/CadParts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace ordaline {
// Helpers in a namespace of their own (the target is compiled in batches).
namespace snap_detail {
using cadparts::ForEachPart;
using cadparts::SegmentDistance;
using cadparts::IsFinitePoint;


constexpr double kPi = 3.14159265358979323846;
// Intersections are sought among at most this many pieces near the cursor
// (the nearest ones): the pairs grow with its square.
constexpr std::size_t kMaxPieces = 256;

double Radians(double deg) { return deg * kPi / 180; }
double Degrees(double rad) { return rad * 180 / kPi; }
double Dist(CadPoint a, CadPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }
// The cross product's z part: zero for parallel directions, positive when b lies counter-clockwise
// of a.
double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// A circular arc counter-clockwise from a0 through `sweep` degrees (360 a
// whole circle).
struct Circ {
    // Angles are in degrees. MakeCirc gives a radius that is not negative and a sweep above 0 and
    // up to 360; a0 may lie outside 0 to 360, because Covers reduces it.
    CadPoint c;
    double r = 0, a0 = 0, sweep = 360;
    bool Whole() const { return sweep >= 360 - 1e-9; }
    CadPoint At(double deg) const { return {c.x + r * std::cos(Radians(deg)), c.y + r * std::sin(Radians(deg))}; }
    // Measures the angle as an offset from a0, brought into 0 to 360, so arcs across zero need no
    // special case. With a0 350 and sweep 20, the angle 5 gives −345, then 15, which is covered.
    bool Covers(double deg) const {
        if (Whole()) return true;
        double d = std::fmod(deg - a0, 360.0);
        if (d < 0) d += 360;
        const double eps = 1e-7;
        // The second test catches an angle a rounding error before the start, whose offset comes
        // out just under 360.
        return d <= sweep + eps || d >= 360 - eps;
    }
};

// Turns start and end angles into a counter-clockwise sweep: 350 to 10 gives −340, then 20. Equal
// angles, or angles a full turn apart, give a whole circle, not an empty arc.
Circ MakeCirc(CadPoint c, double r, double startDeg, double endDeg) {
    double sweep = std::fmod(endDeg - startDeg, 360.0);
    if (sweep < 0) sweep += 360;
    if (sweep <= 1e-12) sweep = 360;
    return {c, std::fabs(r), std::fmod(startDeg, 360.0), sweep};
}

// Whether xf keeps circles circles (rotation, uniform scale, mirror, shift);
// then the arc under it.
bool MapCirc(const Affine2& xf, const Circ& in, Circ& out) {
    // The two axis vectors must have equal length and stand at right angles, both to a relative
    // 1e-9, so the test does not depend on the scale. A zero or NaN length is refused as well.
    const double s1 = std::hypot(xf.a, xf.b), s2 = std::hypot(xf.c, xf.d);
    if (!(s1 > 0) || std::fabs(s1 - s2) > 1e-9 * s1 || std::fabs(xf.a * xf.c + xf.b * xf.d) > 1e-9 * s1 * s1) return false;
    const double rot = Degrees(std::atan2(xf.b, xf.a));
    out.c = xf.Apply(in.c);
    out.r = in.r * s1;
    // The sweep stays positive under a mirror because the old end becomes the new start: with rot
    // 0, an arc from 30 with sweep 60 then starts at −90 and runs to −30.
    out.sweep = in.sweep;
    // A mirror takes the angle φ to rot − φ and reverses the direction.
    out.a0 = xf.Mirrored() ? rot - in.a0 - in.sweep : rot + in.a0;
    return true;
}

// If the direction from the centre to p lies on the arc, the closest point is on that ray;
// otherwise it is the nearer end. At the centre itself there is no direction, so the ends are
// used, and for a whole circle that still gives the radius as distance.
double CircDistance(const Circ& k, CadPoint p, CadPoint& closest) {
    const double dx = p.x - k.c.x, dy = p.y - k.c.y;
    const double d = std::hypot(dx, dy);
    if (d > 0) {
        const double phi = Degrees(std::atan2(dy, dx));
        if (k.Covers(phi)) {
            closest = {k.c.x + k.r * dx / d, k.c.y + k.r * dy / d};
            return std::fabs(d - k.r);
        }
    }
    const CadPoint s = k.At(k.a0), e = k.At(k.a0 + k.sweep);
    closest = Dist(p, s) <= Dist(p, e) ? s : e;
    return Dist(p, closest);
}

struct Seg {
    CadPoint a, b;
};

// Holds the search for one cursor position. Offers may come in any order except on ties, where the
// first one wins; Finish turns them into the result.
class Collector {
public:
    // `from` is kept as a pointer and read in Finish, so the point must live until then; null
    // switches perpendicular snaps off.
    Collector(CadPoint cursor, double aperture, unsigned kinds, const CadPoint* from)
        : m_cursor(cursor), m_aperture(aperture), m_kinds(kinds), m_from(from) {}

    void Point(unsigned kind, CadPoint p) {
        if (!(m_kinds & kind) || !IsFinitePoint(p)) return;
        const double d = Dist(p, m_cursor);
        // A point exactly at the aperture still counts. The strict comparison is what keeps the
        // earlier offer on a tie.
        if (d <= m_aperture && d < m_bestDistance) {
            m_best = {kind, p};
            m_bestDistance = d;
        }
    }

    // A straight segment of the drawing (its ends and middle are offered by
    // the caller: a chord of a flattened curve has none).
    void Segment(CadPoint a, CadPoint b) {
        if (!IsFinitePoint(a) || !IsFinitePoint(b)) return;
        CadPoint foot;
        const double d = SegmentDistance(m_cursor, a, b, &foot);
        // Dropping far pieces loses no result: a crossing or perpendicular foot lies on its piece,
        // so if the piece is beyond the aperture the point is too.
        if (d > m_aperture) return;
        m_segs.push_back({{a, b}, d});
        // Recorded whatever kinds were asked for; Finish decides whether it may be used.
        Nearest(foot, d);
    }
    // Fewer than two points add nothing.
    void Run(const std::vector<CadPoint>& pts) {
        for (std::size_t i = 1; i < pts.size(); ++i) Segment(pts[i - 1], pts[i]);
    }
    // Ends are offered before the middle, so a line of zero length snaps as an end.
    void Line(CadPoint a, CadPoint b) {
        Point(SNAP_END, a);
        Point(SNAP_END, b);
        Point(SNAP_MID, {(a.x + b.x) / 2, (a.y + b.y) / 2});
        Segment(a, b);
    }
    // An arc with its special points.
    void Arc(const Circ& k, bool ends) {
        if (!IsFinitePoint(k.c) || !std::isfinite(k.r) || !std::isfinite(k.a0)) return;
        // On a tie the point offered first stays: an end before a quadrant
        // that falls on it.
        if (!k.Whole()) {
            // Callers pass false when they have already offered the ends from stored points, such
            // as a polyline's vertices.
            if (ends) {
                Point(SNAP_END, k.At(k.a0));
                Point(SNAP_END, k.At(k.a0 + k.sweep));
            }
            Point(SNAP_MID, k.At(k.a0 + k.sweep / 2));
        }
        // The centre competes by its own distance to the cursor, like any other point: being near
        // the rim is not enough.
        Point(SNAP_CENTER, k.c);
        // The quadrants are those of the drawing's axes, as the arc has already been transformed.
        for (int q = 0; q < 4; ++q)
            if (k.Covers(q * 90.0)) Point(SNAP_QUADRANT, k.At(q * 90.0));
        CadPoint closest;
        const double d = CircDistance(k, m_cursor, closest);
        if (d > m_aperture) return;
        m_arcs.push_back({k, d});
        Nearest(closest, d);
    }

    // Intersections and perpendicular feet go through Point and so compete by distance with the
    // points offered earlier. Without a remembered piece the nearest distance is still infinite
    // and the result is empty.
    SnapResult Finish() {
        if (m_kinds & SNAP_INTERSECTION) Intersections();
        if ((m_kinds & SNAP_PERPENDICULAR) && m_from && IsFinitePoint(*m_from)) Perpendiculars();
        if (m_best.Found()) return m_best;
        if ((m_kinds & SNAP_NEAREST) && m_nearestDistance <= m_aperture) return {SNAP_NEAREST, m_nearest};
        return {};
    }

private:
    void Nearest(CadPoint p, double d) {
        if (d < m_nearestDistance) {
            m_nearest = p;
            m_nearestDistance = d;
        }
    }

    // Trims both lists to the nearest kMaxPieces, then tests each pair once. With 256 segments and
    // 256 arcs that is 32,640 segment pairs, as many arc pairs and 65,536 mixed ones.
    // Perpendiculars runs afterwards and sees the trimmed lists.
    void Intersections() {
        const auto byDistance = [](const auto& x, const auto& y) { return x.second < y.second; };
        if (m_segs.size() > kMaxPieces) {
            std::partial_sort(m_segs.begin(), m_segs.begin() + kMaxPieces, m_segs.end(), byDistance);
            m_segs.resize(kMaxPieces);
        }
        if (m_arcs.size() > kMaxPieces) {
            std::partial_sort(m_arcs.begin(), m_arcs.begin() + kMaxPieces, m_arcs.end(), byDistance);
            m_arcs.resize(kMaxPieces);
        }
        for (std::size_t i = 0; i < m_segs.size(); ++i) {
            for (std::size_t j = i + 1; j < m_segs.size(); ++j) SegSeg(m_segs[i].first, m_segs[j].first);
            for (const auto& [arc, d] : m_arcs) SegArc(m_segs[i].first, arc);
        }
        for (std::size_t i = 0; i < m_arcs.size(); ++i)
            for (std::size_t j = i + 1; j < m_arcs.size(); ++j) ArcArc(m_arcs[i].first, m_arcs[j].first);
    }

    // Solves p.a + t·r = q.a + u·s. For (0,0)–(4,0) and (2,−1)–(2,3), den is 16, t is 8/16 = 0.5
    // and u is 4/16 = 0.25, which gives (2,0).
    void SegSeg(const Seg& p, const Seg& q) {
        const double rx = p.b.x - p.a.x, ry = p.b.y - p.a.y, sx = q.b.x - q.a.x, sy = q.b.y - q.a.y;
        const double den = Cross(rx, ry, sx, sy);
        const double scale = std::hypot(rx, ry) * std::hypot(sx, sy);
        // Dividing out both lengths makes this a limit on the sine of the angle between them. A
        // piece of zero length fails it too, so den is not zero below.
        if (!(std::fabs(den) > 1e-12 * scale)) return;  // parallel
        const double qx = q.a.x - p.a.x, qy = q.a.y - p.a.y;
        const double t = Cross(qx, qy, sx, sy) / den, u = Cross(qx, qy, rx, ry) / den;
        // The slack lets a piece that just touches the other with its end count as crossing it.
        const double eps = 1e-9;
        if (t < -eps || t > 1 + eps || u < -eps || u > 1 + eps) return;
        // Pieces that only share an end (a polyline's own vertices, a
        // flattened curve's chords) are ends, not crossings.
        const CadPoint x{p.a.x + t * rx, p.a.y + t * ry};
        if (SharedEnd(p, q, x)) return;
        Point(SNAP_INTERSECTION, x);
    }

    // Puts the segment into the circle's equation and solves for t. For (−2,0)–(2,0) and a unit
    // circle at the origin, a, b, c are 16, −16, 3, the root is 8 and t is 0.25 and 0.75: the
    // points (−1,0) and (1,0). A tangent yields the same point twice, which Point ignores.
    void SegArc(const Seg& s, const Circ& k) {
        const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
        const double fx = s.a.x - k.c.x, fy = s.a.y - k.c.y;
        const double a = dx * dx + dy * dy, b = 2 * (fx * dx + fy * dy), c = fx * fx + fy * fy - k.r * k.r;
        if (!(a > 0)) return;
        const double disc = b * b - 4 * a * c;
        if (disc < 0) return;
        const double root = std::sqrt(disc);
        for (double t : {(-b - root) / (2 * a), (-b + root) / (2 * a)}) {
            if (t < -1e-9 || t > 1 + 1e-9) continue;
            const CadPoint x{s.a.x + t * dx, s.a.y + t * dy};
            // The root lies on the full circle, so the arc's own range still has to be checked.
            if (k.Covers(Degrees(std::atan2(x.y - k.c.y, x.x - k.c.x)))) Point(SNAP_INTERSECTION, x);
        }
    }

    // `a` is the way from p's centre along the line of centres to the chord, h half the chord. Two
    // radii of 5 with centres 6 apart give a = 3 and h = 4.
    void ArcArc(const Circ& p, const Circ& q) {
        const double dx = q.c.x - p.c.x, dy = q.c.y - p.c.y, d = std::hypot(dx, dy);
        // Concentric circles, circles too far apart and one inside the other have no crossing to
        // offer.
        if (!(d > 0) || d > p.r + q.r || d < std::fabs(p.r - q.r)) return;
        const double a = (p.r * p.r - q.r * q.r + d * d) / (2 * d);
        // Rounding can push the difference just below zero when the circles touch; the clamp keeps
        // sqrt from giving NaN.
        const double h = std::sqrt(std::max(0.0, p.r * p.r - a * a));
        const CadPoint m{p.c.x + a * dx / d, p.c.y + a * dy / d};
        for (double sign : {1.0, -1.0}) {
            const CadPoint x{m.x - sign * h * dy / d, m.y + sign * h * dx / d};
            if (p.Covers(Degrees(std::atan2(x.y - p.c.y, x.x - p.c.x))) &&
                q.Covers(Degrees(std::atan2(x.y - q.c.y, x.x - q.c.x))))
                Point(SNAP_INTERSECTION, x);
        }
    }

    // True when the pieces have an end in common and x is that kind of point. An end touching the
    // middle of another piece is still an intersection.
    static bool SharedEnd(const Seg& p, const Seg& q, CadPoint x) {
        // The tolerance grows with the coordinates, as their rounding does: at (1000000, 1000000)
        // it is about 0.002.
        const double tol = 1e-9 * (std::fabs(x.x) + std::fabs(x.y) + 1);
        const auto same = [&](CadPoint a, CadPoint b) { return Dist(a, b) <= tol; };
        return (same(p.a, q.a) || same(p.a, q.b) || same(p.b, q.a) || same(p.b, q.b)) &&
               (same(x, p.a) || same(x, p.b));
    }

    void Perpendiculars() {
        const CadPoint f = *m_from;
        for (const auto& [s, d] : m_segs) {
            const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y, len2 = dx * dx + dy * dy;
            if (!(len2 > 0)) continue;
            const double t = ((f.x - s.a.x) * dx + (f.y - s.a.y) * dy) / len2;
            // A foot beyond the segment's ends is not offered.
            if (t < 0 || t > 1) continue;
            Point(SNAP_PERPENDICULAR, {s.a.x + t * dx, s.a.y + t * dy});
        }
        for (const auto& [k, d] : m_arcs) {
            const double dx = f.x - k.c.x, dy = f.y - k.c.y, len = std::hypot(dx, dy);
            // From the centre every direction is perpendicular, so no point stands out.
            if (!(len > 0)) continue;
            // The line through the centre meets the circle on the near and on the far side; both
            // are offered where the arc covers them.
            for (double sign : {1.0, -1.0}) {
                const CadPoint x{k.c.x + sign * k.r * dx / len, k.c.y + sign * k.r * dy / len};
                if (k.Covers(Degrees(std::atan2(x.y - k.c.y, x.x - k.c.x)))) Point(SNAP_PERPENDICULAR, x);
            }
        }
    }

    CadPoint m_cursor;
    double m_aperture;
    unsigned m_kinds;
    const CadPoint* m_from;
    SnapResult m_best;
    double m_bestDistance = std::numeric_limits<double>::infinity();
    CadPoint m_nearest;
    double m_nearestDistance = std::numeric_limits<double>::infinity();
    std::vector<std::pair<Seg, double>> m_segs;   // near pieces with their distance to the cursor
    std::vector<std::pair<Circ, double>> m_arcs;
};

// An arc of a part: a true arc when the transform keeps circles, else its
// flattened chords with the centre and ends.
void PartArc(Collector& k, const Circ& local, const Affine2& xf, bool ends, double tol) {
    Circ world;
    if (MapCirc(xf, local, world)) {
        k.Arc(world, ends);
        return;
    }
    std::vector<CadPoint> pts;
    // The curve is flattened before it is transformed, so `tol` is in the part's own units.
    AppendArc(pts, local.c, local.r, local.a0, local.a0 + (local.Whole() ? 360 : local.sweep), tol);
    for (auto& p : pts) p = xf.Apply(p);
    // An affine transform turns the circle into an ellipse but carries its centre along, so the
    // mapped centre remains right. Middle and quadrants are not offered on this path.
    k.Point(SNAP_CENTER, xf.Apply(local.c));
    if (ends && !local.Whole() && !pts.empty()) {
        k.Point(SNAP_END, pts.front());
        k.Point(SNAP_END, pts.back());
    }
    k.Run(pts);
}

// Offers one part's points and pieces, mapped by xf. `kind` must match the entity's real type,
// because the casts below are unchecked.
void SnapPart(Collector& k, const CAD_ENTITY& e, int kind, const Affine2& xf, double tol) {
    const double scale = xf.ScaleFactor();
    // Divides by the scale so that chords are equally fine after the transform: tolerance 0.5
    // under scale 10 becomes 0.05 locally. A zero or non-finite scale keeps tol as it is.
    const double localTol = scale > 0 && std::isfinite(scale) ? tol / scale : tol;
    switch (kind) {
    case CAD_KIND_LINE: {
        const auto& l = static_cast<const CAD_LINE&>(e);
        k.Line(xf.Apply(l.ptBegin), xf.Apply(l.ptEnd));
        break;
    }
    case CAD_KIND_ARC: {
        const auto& a = static_cast<const CAD_ARC&>(e);
        PartArc(k, MakeCirc(a.ptCenter, a.dbRadius, a.dbStartAngle, a.dbEndAngle), xf, true, localTol);
        break;
    }
    case CAD_KIND_CIRCLE: {
        const auto& c = static_cast<const CAD_CIRCLE&>(e);
        PartArc(k, {c.ptCenter, std::fabs(c.dbRadius), 0, 360}, xf, false, localTol);
        break;
    }
    case CAD_KIND_ELLIPSE: {
        const auto& el = static_cast<const CAD_ELLIPSE&>(e);
        std::vector<CadPoint> pts;
        AppendEllipse(pts, el, localTol);
        for (auto& p : pts) p = xf.Apply(p);
        k.Point(SNAP_CENTER, xf.Apply(el.ptCenter));
        double span = std::fmod(el.dbEndParam - el.dbStartParam, 2 * kPi);
        // Equal parameters mean the whole ellipse, and a negative span wraps: 3π/2 to π/2 gives
        // −π, then π.
        if (span <= 1e-12) span += 2 * kPi;
        const bool whole = span >= 2 * kPi - 1e-9;
        // The major axis turned by 90 degrees and scaled by the ratio: (4,0) with ratio 0.5 gives
        // (0,2).
        const CadPoint minor{-el.ptMajor.y * el.dbRatio, el.ptMajor.x * el.dbRatio};
        for (int q = 0; q < 4; ++q) {
            double t = std::fmod(q * kPi / 2 - el.dbStartParam, 2 * kPi);
            if (t < 0) t += 2 * kPi;
            if (!whole && t > span + 1e-12) continue;
            // Exact values instead of cos and sin, so the quadrants fall precisely on the axis
            // ends.
            const double cs = q == 0 ? 1 : q == 2 ? -1 : 0, sn = q == 1 ? 1 : q == 3 ? -1 : 0;
            k.Point(SNAP_QUADRANT, xf.Apply(el.ptCenter.x + el.ptMajor.x * cs + minor.x * sn,
                                            el.ptCenter.y + el.ptMajor.y * cs + minor.y * sn));
        }
        if (!whole && !pts.empty()) {
            k.Point(SNAP_END, pts.front());
            k.Point(SNAP_END, pts.back());
        }
        k.Run(pts);
        break;
    }
    case CAD_KIND_LWPOLYLINE: {
        const auto& pl = static_cast<const CAD_LWPOLYLINE&>(e);
        const auto& v = pl.listPoints;
        for (const auto& p : v) k.Point(SNAP_END, xf.Apply(p.x, p.y));
        // The test for empty comes first because size() − 1 would wrap round to a huge count.
        const std::size_t segments = v.empty() ? 0 : pl.IsClosed() ? v.size() : v.size() - 1;
        for (std::size_t i = 0; i < segments; ++i) {
            const CAD_LPLINE_POS& a = v[i];
            const CAD_LPLINE_POS& b = v[(i + 1) % v.size()];
            CadPoint c;
            double r = 0, s = 0, t = 0;
            // Without an arc from BulgeArc the segment is straight. Its ends were offered above,
            // so only the middle and the piece are added.
            if (!BulgeArc({a.x, a.y}, {b.x, b.y}, a.dbBulge, c, r, s, t)) {
                const CadPoint pa = xf.Apply(a.x, a.y), pb = xf.Apply(b.x, b.y);
                k.Point(SNAP_MID, {(pa.x + pb.x) / 2, (pa.y + pb.y) / 2});
                k.Segment(pa, pb);
                continue;
            }
            PartArc(k, MakeCirc(c, r, s, t), xf, false, localTol);
        }
        break;
    }
    case CAD_KIND_SPLINE: {
        const auto& sp = static_cast<const CAD_SPLINE&>(e);
        std::vector<CadPoint> pts;
        AppendSpline(pts, sp, localTol);
        for (auto& p : pts) p = xf.Apply(p);
        if (!(sp.iFlags & 1) && !pts.empty()) {
            k.Point(SNAP_END, pts.front());
            k.Point(SNAP_END, pts.back());
        }
        k.Run(pts);
        break;
    }
    case CAD_KIND_SOLID: {
        const auto& s = static_cast<const CAD_SOLID&>(e);
        // The third and fourth corners are swapped to walk round the outline; in stored order the
        // edges would cross.
        const CadPoint c[4] = {xf.Apply(s.pt[0]), xf.Apply(s.pt[1]), xf.Apply(s.pt[3]), xf.Apply(s.pt[2])};
        for (int i = 0; i < 4; ++i) k.Line(c[i], c[(i + 1) % 4]);
        break;
    }
    case CAD_KIND_TEXT: {
        const auto& t = static_cast<const CAD_TEXT&>(e);
        // A justified text is placed by its alignment point.
        const bool byInsert = (t.iHJust == 0 || t.iHJust == 3 || t.iHJust == 5) && t.iVJust == 0;
        k.Point(SNAP_INSERT, xf.Apply(byInsert ? t.ptInsert : t.ptAlign));
        break;
    }
    case CAD_KIND_MTEXT:
        k.Point(SNAP_INSERT, xf.Apply(static_cast<const CAD_MTEXT&>(e).ptInsert));
        break;
    case CAD_KIND_INSERT:
        k.Point(SNAP_INSERT, xf.Apply(static_cast<const CAD_INSERT&>(e).ptInsert));
        break;
    default:
        break;  // hatches, pictures and bare dimensions offer no snap points
    }
}

void SnapElement(Collector& k, const CCeliangLine& el, double tol) {
    // Elements are stored in drawing coordinates, so no transform is applied to them.
    const CadPoint b{el.dbBx, el.dbBy}, e{el.dbEx, el.dbEy};
    switch (el.iFlag) {
    case element_kind::kRiser:
    case element_kind::kCount:
    case element_kind::kDescription:
    case element_kind::kTrayRiser:
        k.Point(SNAP_INSERT, {el.dbPosX, el.dbPosY});
        return;
    case element_kind::kArea: {
        const auto& v = el.listPoints;
        for (std::size_t i = 0; i < v.size(); ++i) {
            const auto& p = v[i];
            const auto& q = v[(i + 1) % v.size()];
            k.Line({p.x, p.y}, {q.x, q.y});
        }
        return;
    }
    case element_kind::kArc: {
        CadPoint c;
        double r = 0, a0 = 0, a1 = 0;
        // The stored ends are offered rather than those recomputed from the arc; if no arc can be
        // made, the element is treated as a straight line.
        if (ElementArc(el, c, r, a0, a1)) {
            k.Point(SNAP_END, b);
            k.Point(SNAP_END, e);
            PartArc(k, MakeCirc(c, r, a0, a1), Affine2{}, false, tol);
        } else {
            k.Line(b, e);
        }
        break;
    }
    default:
        k.Line(b, e);
        break;
    }
    // Lines and arcs leave the switch with break to get here; point marks and areas return earlier
    // and have no such extra pieces.
    if (el.iPointFlag & 1) k.Line(b, {el.dbBBx, el.dbBBy});
    if (el.iPointFlag & 2) k.Line(e, {el.dbBEx, el.dbBEy});
}

}  // namespace snap_detail

SnapResult FindSnap(const DissectCadFile& d, const BaseEntityIndex& base, const ElementIndex& elements,
                    CadPoint cursor, double aperture, unsigned kinds, const CadPoint* from) {
    // Written as !(aperture > 0) so that NaN is refused too.
    if (!cadparts::IsFinitePoint(cursor) || !(aperture > 0) || !std::isfinite(aperture) || !(kinds & SNAP_ALL)) return {};
    // The box only preselects: its corners lie about 1.41 apertures away, and the Collector checks
    // the true distance.
    const WorldBox near{cursor.x - aperture, cursor.y - aperture, cursor.x + aperture, cursor.y + aperture};
    const double tol = aperture / 8;
    snap_detail::Collector k(cursor, aperture, kinds, from);
    base.Query(near, [&](CAD_META& meta) {
        if (!d.IsShown(meta)) return;
        cadparts::ForEachPart(
            d, &base, meta, near, [&](const CAD_ENTITY& e, int kind, const Affine2& xf) { snap_detail::SnapPart(k, e, kind, xf, tol); },
            true);
    });
    elements.Query(near, [&](CCeliangLine& el) {
        if (el.m_bShown) snap_detail::SnapElement(k, el, tol);
    });
    return k.Finish();
}

}  // namespace ordaline
