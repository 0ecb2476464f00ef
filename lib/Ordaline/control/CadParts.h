// What picking and snapping measure: the drawn parts of a base entity (the
// contents of a block reference and of a dimension's block walked down to
// their simple entities) in drawing coordinates, and their shapes as runs of
// points, filled rings and single points. Used by CadIndex.cpp and
// CadSnap.cpp only; in a namespace of its own, as the target is compiled
// in batches where other files' helpers meet these.
#pragma once

#include "Ordaline/CadGeometry.h"
#include "Ordaline/CadModel.h"
#include "Ordaline/control/CadIndex.h"

#include <functional>
#include <vector>

class CCeliangLine;

namespace ordaline::cadparts {

// The box of an entity's own extent (x1 … y2, in its owner's coordinates)
// under `xf`; `finite` false when the stored box is not a number.
WorldBox PartBox(const CAD_ENTITY& e, const Affine2& xf, bool* finite = nullptr);

// Calls fn for every simple part of a top-level entity whose box meets
// `near`: the entity itself, or for a block reference (and a dimension with
// a block) every entity of its block under the reference's transform, array
// cells and nested references included. Parts inside blocks follow their own
// layers (layer "0" takes the reference's); hidden or switched-off ones are
// skipped. The caller has checked the top-level entity with IsShown. With
// `references` fn also sees each block reference whose insertion point lies
// in `near` (before its contents). With an index a block's entities are
// found through the block's own grid (BaseEntityIndex::QueryBlock).
using PartFn = std::function<void(const CAD_ENTITY& e, int kind, const Affine2& xf)>;
void ForEachPart(const DissectCadFile& d, const BaseEntityIndex* index, const CAD_META& meta, const WorldBox& near,
                 const PartFn& fn, bool references = false);

// A drawn shape in drawing coordinates.
struct Shape {
    std::vector<std::vector<CadPoint>> runs;   // open or closed runs of segments
    std::vector<std::vector<CadPoint>> fills;  // closed rings whose inside is drawn (even-odd)
    std::vector<CadPoint> points;              // single points
    void Clear() {
        runs.clear();
        fills.clear();
        points.clear();
    }
};

// The shape of one part (simple entity kinds); `tol` is the chordal
// tolerance in drawing units.
void PartShape(const CAD_ENTITY& e, int kind, const Affine2& xf, double tol, Shape& out);
// The shape of a measurement element; a mark is a disc of `markRadius`
// (a point when 0).
void ElementShape(const CCeliangLine& element, double tol, Shape& out, double markRadius = 0);

// Distance from `at` to the shape's lines, edges and points; `inside` says
// whether `at` lies inside a fill.
double ShapeDistance(const Shape& s, CadPoint at, bool* inside);
// Whether the shape touches the box (a segment crosses or lies in it, a fill
// covers it, a point lies in it).
bool ShapeMeetsBox(const Shape& s, const WorldBox& box);

// Plane helpers shared by picking and snapping.
double SegmentDistance(CadPoint p, CadPoint a, CadPoint b, CadPoint* foot = nullptr);
bool SegmentMeetsBox(CadPoint a, CadPoint b, const WorldBox& box);
bool IsFinitePoint(const CadPoint& p);
bool IsFiniteBox(const WorldBox& b);

}  // namespace ordaline::cadparts
