/*
 * Computes wiring routes, visiting orders, pipe sizes and enclosing outlines from plain points,
 * segments and counts. The functions keep no changing state, so they can be called in any order,
 * and failure shows as an empty or shorter result. EnclosingFace is the involved one: it casts a
 * ray to find a first wall, walks from meeting to meeting with the vector helpers, and accepts the
 * ring only if its area is positive and PointInRing finds the point inside.
 */
#include "Ordaline/control/WiringRoute.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ordaline::wiring {

std::vector<RouteSegment> OrthogonalRun(CadPoint from, CadPoint to, double alignTolerance)
{
    // A negative or NaN tolerance counts as 0, so only exactly aligned points then give a single
    // segment.
    const double tolerance = alignTolerance > 0 ? alignTolerance : 0;
    const double dx = std::fabs(to.x - from.x), dy = std::fabs(to.y - from.y);
    // Tested before the single-leg cases, so those always return a segment longer than the
    // tolerance.
    if (dx <= tolerance && dy <= tolerance)
        return {};
    // With tolerance 5, a run from (0,0) to (100,3) becomes one segment ending at (100,0), not at
    // `to`.
    if (dy <= tolerance)
        return {{from, {to.x, from.y}}};
    if (dx <= tolerance)
        return {{from, {from.x, to.y}}};
    const CadPoint corner{to.x, from.y};
    return {{from, corner}, {corner, to}};
}

// Greedy, so the total length need not be the shortest. On a line from 0, points at 5, -4 and 12
// give the order 1, 0, 2. Work grows with the square of the number of points.
std::vector<std::size_t> NearestNeighbourOrder(CadPoint start, const std::vector<CadPoint>& points)
{
    std::vector<std::size_t> order;
    std::vector<bool> visited(points.size(), false);
    CadPoint at = start;
    for (std::size_t n = 0; n < points.size(); ++n) {
        std::size_t best = points.size();
        double bestDistance = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (visited[i])
                continue;
            const double d = std::hypot(points[i].x - at.x, points[i].y - at.y);
            // The strict comparison keeps the earlier point on a tie.
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        // Reached when no remaining distance is finite, as with NaN coordinates; the order then
        // holds fewer indices than there are points.
        if (best == points.size())
            break;
        visited[best] = true;
        order.push_back(best);
        at = points[best];
    }
    return order;
}

std::string SprinklerPipeSize(int heads)
{
    // Light-hazard pipe schedule: the largest number of heads a size may feed.
    static const struct {
        int maxHeads;
        const char* size;
    } kSchedule[] = {
        {1, "DN25"}, {3, "DN32"}, {4, "DN40"}, {8, "DN50"}, {12, "DN65"}, {32, "DN80"},
    };
    for (const auto& step : kSchedule)
        if (heads <= step.maxHeads)
            return step.size;
    return "DN100";
}

std::vector<int> HeadsDownstream(const std::vector<bool>& isHead)
{
    std::vector<int> heads(isHead.size(), 0);
    int beyond = 0;
    // Runs from the last stop back, so one running total serves every run: head, bend, head gives
    // 2, 1, 1. The decrement inside the test lets the unsigned index stop after 0.
    for (std::size_t i = isHead.size(); i-- > 0;) {
        beyond += isHead[i] ? 1 : 0;
        heads[i] = beyond;
    }
    return heads;
}

bool PointInRing(const std::vector<CadPoint>& ring, CadPoint p)
{
    bool inside = false;
    // For an empty ring the initial `j` wraps round, but the loop body never runs and the result
    // is false.
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const CadPoint& a = ring[i];
        const CadPoint& b = ring[j];
        // Counts the edges crossed to the right of `p`. Treating a height equal to `p.y` as below
        // counts a shared corner consistently and rules out horizontal edges, so the division
        // never meets zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

namespace {

// Positive when `b` points to the left of `a`, negative when to the right; the walk's turns and
// the ring's area rely on this sign.
double Cross(CadPoint a, CadPoint b)
{
    return a.x * b.y - a.y * b.x;
}

CadPoint Minus(CadPoint a, CadPoint b)
{
    return {a.x - b.x, a.y - b.y};
}

double DistanceToSegment(CadPoint p, const RouteSegment& s)
{
    const CadPoint d = Minus(s.b, s.a);
    const double len2 = d.x * d.x + d.y * d.y;
    // `t` is the position along the segment, 0 at `a` and 1 at `b`; a segment of no length is
    // measured as a point.
    double t = len2 > 0 ? ((p.x - s.a.x) * d.x + (p.y - s.a.y) * d.y) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (s.a.x + t * d.x), p.y - (s.a.y + t * d.y));
}

}  // namespace

std::vector<CadPoint> EnclosingFace(const std::vector<RouteSegment>& segments, CadPoint at)
{
    double scale = 1;
    for (const RouteSegment& s : segments)
        scale = std::max({scale, std::fabs(s.a.x), std::fabs(s.a.y), std::fabs(s.b.x), std::fabs(s.b.y)});
    // The tolerance grows with the largest coordinate, since rounding errors do too: coordinates
    // up to 1,000,000 give 0.001.
    const double eps = scale * 1e-9;

    // The first segment a ray from `at` to the right meets.
    std::size_t start = segments.size();
    double nearest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const RouteSegment& s = segments[i];
        if ((s.a.y > at.y) == (s.b.y > at.y))
            continue;
        const double x = s.a.x + (at.y - s.a.y) * (s.b.x - s.a.x) / (s.b.y - s.a.y);
        if (x > at.x && x - at.x < nearest)
            nearest = x - at.x, start = i;
    }
    if (start == segments.size())
        return {};

    // Walk the region's boundary with `at` on the left, at every meeting
    // taking the sharpest left turn; back at the first edge the ring is closed.
    const CadPoint first{at.x + nearest, at.y};
    auto unit = [](CadPoint v) {
        const double n = std::hypot(v.x, v.y);
        return CadPoint{v.x / n, v.y / n};
    };
    CadPoint dir = unit(Minus(segments[start].b, segments[start].a));
    // A wall straight to the right is therefore walked upwards, which leads counter-clockwise
    // round the region.
    if (Cross(dir, Minus(at, first)) < 0)
        dir = {-dir.x, -dir.y};
    const CadPoint firstDir = dir;
    std::size_t edge = start;
    CadPoint from = first;
    std::vector<CadPoint> ring{first};
    // No room has more sides; a longer walk is round the outside of the walls.
    constexpr int kMaxSteps = 4000;
    for (int step = 0; step < kMaxSteps; ++step) {
        const RouteSegment& s = segments[edge];
        auto along = [&](CadPoint p) { return (p.x - from.x) * dir.x + (p.y - from.y) * dir.y; };
        const CadPoint end = along(s.b) > along(s.a) ? s.b : s.a;
        const CadPoint run = Minus(end, from);
        // The next meeting ahead on this edge, else its end.
        double ahead = 1;
        for (std::size_t i = 0; i < segments.size(); ++i) {
            if (i == edge)
                continue;
            const CadPoint q = Minus(segments[i].b, segments[i].a);
            // Solves for the crossing as fractions: `u` along the current run, `v` along the other
            // segment. Parallel segments have no single crossing and are skipped.
            const double denom = Cross(run, q);
            if (std::fabs(denom) <= eps * eps)
                continue;
            const CadPoint w = Minus(segments[i].a, from);
            const double u = Cross(w, q) / denom;
            const double v = Cross(w, run) / denom;
            const double runLength = std::hypot(run.x, run.y);
            // The lower bound on `u` ignores the meeting the walk stands on, which would otherwise
            // stop it advancing. The slack on `v` accepts walls that only just touch.
            if (u * runLength > eps && u < ahead && v >= -1e-9 && v <= 1 + 1e-9)
                ahead = u;
        }
        const CadPoint to{from.x + run.x * ahead, from.y + run.y * ahead};
        // Back on the first edge, going the first way, past the start: closed.
        if (step > 0 && edge == start && dir.x * firstDir.x + dir.y * firstDir.y > 0 &&
            DistanceToSegment(first, {from, to}) <= eps) {
            double twiceArea = 0;
            for (std::size_t i = 0; i < ring.size(); ++i)
                twiceArea += Cross(ring[i], ring[(i + 1) % ring.size()]);
            // A walk round the outside runs clockwise and gives a negative area, so it is rejected
            // here.
            if (twiceArea <= 0 || !PointInRing(ring, at))
                return {};
            return ring;
        }
        ring.push_back(to);
        // Every way on from `to` but straight back; the sharpest left turn.
        double best = -std::numeric_limits<double>::infinity();
        std::size_t nextEdge = segments.size();
        CadPoint nextDir{};
        for (std::size_t i = 0; i < segments.size(); ++i) {
            const RouteSegment& t = segments[i];
            if (DistanceToSegment(to, t) > eps)
                continue;
            for (CadPoint tip : {t.a, t.b}) {
                if (std::hypot(tip.x - to.x, tip.y - to.y) <= eps)
                    continue;
                const CadPoint o = unit(Minus(tip, to));
                // The signed angle from the current direction: left is positive, straight on 0,
                // right negative. At a crossing a left branch (+90°) beats straight on, which
                // beats a right branch (-90°).
                const double turn = std::atan2(Cross(dir, o), dir.x * o.x + dir.y * o.y);
                if (std::fabs(turn) > M_PI - 1e-9)
                    continue;
                if (turn > best)
                    best = turn, nextEdge = i, nextDir = o;
            }
        }
        if (nextEdge == segments.size()) {
            // A dead end: the walk turns round on the same edge.
            nextDir = {-dir.x, -dir.y};
            nextEdge = edge;
        }
        edge = nextEdge;
        dir = nextDir;
        from = to;
    }
    return {};
}

}  // namespace ordaline::wiring
