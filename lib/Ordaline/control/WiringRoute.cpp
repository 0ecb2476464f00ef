#include "Ordaline/control/WiringRoute.h"

#include <cmath>
#include <limits>

namespace ordaline::wiring {

std::vector<RouteSegment> OrthogonalRun(CadPoint from, CadPoint to, double alignTolerance)
{
    const double tolerance = alignTolerance > 0 ? alignTolerance : 0;
    const double dx = std::fabs(to.x - from.x), dy = std::fabs(to.y - from.y);
    if (dx <= tolerance && dy <= tolerance)
        return {};
    if (dy <= tolerance)
        return {{from, {to.x, from.y}}};
    if (dx <= tolerance)
        return {{from, {from.x, to.y}}};
    const CadPoint corner{to.x, from.y};
    return {{from, corner}, {corner, to}};
}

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
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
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
    for (std::size_t i = isHead.size(); i-- > 0;) {
        beyond += isHead[i] ? 1 : 0;
        heads[i] = beyond;
    }
    return heads;
}

bool PointInRing(const std::vector<CadPoint>& ring, CadPoint p)
{
    bool inside = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const CadPoint& a = ring[i];
        const CadPoint& b = ring[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

}  // namespace ordaline::wiring
