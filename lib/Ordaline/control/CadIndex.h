// Spatial indexes of the drawing control: picking, snapping and drawing
// only visit what lies near the point or in the window, never the whole
// drawing.
#pragma once

#include "Ordaline/CadModel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CCeliangLine;

namespace ordaline {

struct WorldBox {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool Meets(const WorldBox& o) const { return x1 <= o.x2 && o.x1 <= x2 && y1 <= o.y2 && o.y1 <= y2; }
    bool Contains(const WorldBox& o) const { return x1 <= o.x1 && o.x2 <= x2 && y1 <= o.y1 && o.y2 <= y2; }
    // Widens the box to take in a point or another box; `any` says whether
    // it held anything yet (an empty box takes the first one as it is).
    void Add(CadPoint p, bool& any) { Unite({p.x, p.y, p.x, p.y}, any); }
    void Unite(const WorldBox& o, bool& any) {
        if (!any) {
            *this = o;
            any = true;
            return;
        }
        x1 = std::min(x1, o.x1);
        y1 = std::min(y1, o.y1);
        x2 = std::max(x2, o.x2);
        y2 = std::max(y2, o.y2);
    }
};

// The extent box of a measurement element (its points, arc, outline, mark).
// A mark (riser, count, description, tray riser) is a disc of `markRadius`
// about its position: the control passes half its symbol size in drawing
// units (0 makes it a point, which the picking aperture still covers).
// Not a number in every corner when the element has no point that is one.
WorldBox ElementBox(const CCeliangLine& element, double markRadius = 0);

// The circle of an arc element (kind 1): it starts at its begin point at
// dbBeginAngle and sweeps dbAngle degrees (counter-clockwise when positive).
// Hands back the centre, the radius and the counter-clockwise angles from
// start to end; false when the element is no usable arc.
bool ElementArc(const CCeliangLine& element, CadPoint& center, double& radius, double& startDeg, double& endDeg);

// The top-level base entities of a drawing by their extent boxes (a block
// reference as a whole, with its insertion point): a uniform grid sized by
// the entities' typical box, with coarser levels for the entities that
// would cover many of its cells; those whose box is not a number are in a
// side list that every query hands back.
//
// The index keeps positions in DissectCadFile::m_arrEntities, not addresses,
// so appending to that vector (and its moving in memory) leaves it valid;
// the owner builds it again whenever entities are removed, reordered or
// moved, or their boxes change. Hidden entities stay in the index; queries
// hand back everything near and the caller filters with
// DissectCadFile::IsShown.
//
// A query marks what it visited in the index itself (no set per query), so
// queries of one index must not run on two threads at once.
class BaseEntityIndex {
public:
    BaseEntityIndex();
    ~BaseEntityIndex();
    void Build(DissectCadFile& d);
    // Trades contents with `other`: an index built on a worker beside the
    // window takes the place of the control's own.
    void Swap(BaseEntityIndex& other) noexcept { m_impl.swap(other.m_impl); }
    void Clear();
    // Adds an entity appended to the built drawing's m_arrEntities after
    // Build (an exploded block's parts); its box (x1 … y2) must be set.
    void Insert(CAD_META& meta);
    // Calls fn once for every entity whose box meets `box`.
    void Query(const WorldBox& box, const std::function<void(CAD_META&)>& fn) const;
    // The entities whose boxes meet `box`, in drawing order.
    void Collect(const WorldBox& box, std::vector<CAD_META*>& out) const;
    std::size_t Count() const;
    // Calls fn once for every entity of `block` whose box (in the block's
    // coordinates) meets `box`. A block of many entities gets a grid of its
    // own the first time it is asked (a drawing often is one big block
    // reference); Build and Clear drop these grids.
    void QueryBlock(const CAD_BLOCK& block, const WorldBox& box,
                    const std::function<void(const CAD_META&)>& fn) const;
    // How many entities the queries (block queries included) have looked at
    // since the last reset: what a query costs, whatever the size of the
    // drawing.
    std::size_t Visits() const;
    void ResetVisits();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The elements of a map (or of several) by their boxes, on the same grid;
// rebuilt when the control marks it stale. An element in two maps is
// indexed once.
class ElementIndex {
public:
    ElementIndex();
    ~ElementIndex();
    void Build(const std::vector<const std::map<int, CCeliangLine*>*>& maps, double markRadius = 0);
    // The marks' radius the index was built with (picking measures them so).
    double MarkRadius() const;
    void Clear();
    void Query(const WorldBox& box, const std::function<void(CCeliangLine&)>& fn) const;
    std::size_t Count() const;
    std::size_t Visits() const;
    void ResetVisits();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Picking. `aperture` is in drawing units (the control passes a few pixels).

// The shown base entity whose drawn geometry passes nearest to `at`, within
// the aperture; a point inside a filled solid, solid hatch, picture or text
// box counts as at the aperture's edge, so that a line over a fill is
// picked first. A block reference is picked as a whole when any of its
// shown contents is near. Null when none; of two equally near the later
// (drawn on top) wins.
CAD_META* PickEntity(const DissectCadFile& d, const BaseEntityIndex& index, CadPoint at, double aperture);
// Window (every shown entity wholly inside) or crossing (also those that
// cross the box's edges) selection, in drawing order.
std::vector<CAD_META*> BoxPickEntities(const DissectCadFile& d, const BaseEntityIndex& index, const WorldBox& box,
                                       bool crossing);
// The accepted shown element (m_bShown) nearest to `at` within the
// aperture (inside an area or a mark's disc as at the aperture's edge), or
// null; the predicate may be empty (every element).
CCeliangLine* PickElement(const ElementIndex& index, CadPoint at, double aperture,
                          const std::function<bool(const CCeliangLine&)>& accept);
// Window or crossing selection of accepted shown elements, by element number.
std::vector<CCeliangLine*> BoxPickElements(const ElementIndex& index, const WorldBox& box, bool crossing,
                                           const std::function<bool(const CCeliangLine&)>& accept);

}  // namespace ordaline
