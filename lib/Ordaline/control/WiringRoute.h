// The geometry of the quick-wiring tools: orthogonal runs between two
// points, the order in which a circuit visits its devices, and the pipe
// size a sprinkler run needs for the heads it feeds.
#pragma once

#include "Ordaline/CadModel.h"

#include <cstddef>
#include <string>
#include <vector>

namespace ordaline::wiring {

struct RouteSegment {
    CadPoint a, b;
};

// The run from `from` to `to` along the drawing's axes: horizontal first,
// then vertical. A run whose other leg is no longer than `alignTolerance`
// is one straight segment (the leg is dropped, the end moves onto the
// axis of `from`); a run of no length has no segment.
std::vector<RouteSegment> OrthogonalRun(CadPoint from, CadPoint to, double alignTolerance);

// The order in which a circuit that starts at `start` visits `points`:
// always the nearest point not yet visited (ties keep the given order).
std::vector<std::size_t> NearestNeighbourOrder(CadPoint start, const std::vector<CadPoint>& points);

// The pipe size of a sprinkler run that feeds `heads` heads.
std::string SprinklerPipeSize(int heads);

// Per run of a chain of stops (source, then the stops in order): how many
// heads lie at the run's end or beyond it. `isHead[i]` says whether stop i
// is a head (a bend is not).
std::vector<int> HeadsDownstream(const std::vector<bool>& isHead);

// Whether `p` lies inside the closed ring `ring` (even-odd rule).
bool PointInRing(const std::vector<CadPoint>& ring, CadPoint p);

// The smallest region around `at` that the segments enclose where they
// cross or meet (walls drawn as separate lines), as a counter-clockwise
// ring; empty when no closed region holds `at`. Dangling pieces inside the
// region are walked round and stay in the ring.
std::vector<CadPoint> EnclosingFace(const std::vector<RouteSegment>& segments, CadPoint at);

}  // namespace ordaline::wiring
