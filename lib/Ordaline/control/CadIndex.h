// Spatial indexes of the drawing control: picking, snapping and drawing
// only visit what lies near the point or in the window, never the whole
// drawing.
#pragma once

#include "Ordaline/CadModel.h"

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
};

// The extent box of a measurement element (its points, arc, outline, mark).
WorldBox ElementBox(const CCeliangLine& element);

// The top-level base entities of a drawing by their extent boxes (a block
// reference as a whole). Hidden entities stay in the index; queries hand
// back everything near and the caller filters with DissectCadFile::IsShown.
class BaseEntityIndex {
public:
    BaseEntityIndex();
    ~BaseEntityIndex();
    void Build(DissectCadFile& d);
    void Clear();
    // Adds an entity made after Build (an exploded block's parts).
    void Insert(CAD_META& meta);
    // Calls fn once for every entity whose box meets `box`.
    void Query(const WorldBox& box, const std::function<void(CAD_META&)>& fn) const;
    std::size_t Count() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The elements of a map (or of several) by their boxes; rebuilt when the
// control marks it stale.
class ElementIndex {
public:
    ElementIndex();
    ~ElementIndex();
    void Build(const std::vector<const std::map<int, CCeliangLine*>*>& maps);
    void Clear();
    void Query(const WorldBox& box, const std::function<void(CCeliangLine&)>& fn) const;
    std::size_t Count() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Picking. `aperture` is in drawing units (the control passes a few pixels).

// The shown base entity whose drawn geometry passes nearest to `at`, within
// the aperture; a block reference is picked as a whole. Null when none.
CAD_META* PickEntity(const DissectCadFile& d, const BaseEntityIndex& index, CadPoint at, double aperture);
// Window (every shown entity wholly inside) or crossing (also those that
// cross the box's edges) selection, in drawing order.
std::vector<CAD_META*> BoxPickEntities(const DissectCadFile& d, const BaseEntityIndex& index, const WorldBox& box,
                                       bool crossing);
// The accepted element nearest to `at` within the aperture, or null.
CCeliangLine* PickElement(const ElementIndex& index, CadPoint at, double aperture,
                          const std::function<bool(const CCeliangLine&)>& accept);
std::vector<CCeliangLine*> BoxPickElements(const ElementIndex& index, const WorldBox& box, bool crossing,
                                           const std::function<bool(const CCeliangLine&)>& accept);

}  // namespace ordaline
