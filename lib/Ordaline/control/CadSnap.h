// Object snaps of the drawing control: points on base entities (inside
// block references too) and measurement elements near the cursor.
#pragma once

#include "Ordaline/CadModel.h"
#include "Ordaline/control/CadIndex.h"

namespace ordaline {

enum SnapKind : unsigned {
    SNAP_NONE = 0,
    SNAP_END = 1,
    SNAP_MID = 2,
    SNAP_INTERSECTION = 4,
    SNAP_PERPENDICULAR = 8,
    SNAP_CENTER = 16,
    SNAP_QUADRANT = 32,
    SNAP_INSERT = 64,
    SNAP_NEAREST = 128,
    SNAP_ALL = 255,
};

struct SnapResult {
    unsigned kind = SNAP_NONE;
    CadPoint pt;
    bool Found() const { return kind != SNAP_NONE; }
};

// The best snap point within `aperture` (drawing units) of the cursor among
// the kinds asked for: a point snap (end, middle, intersection, centre,
// quadrant, insertion, perpendicular from `from`) beats the nearest point;
// among point snaps the closest wins. Hidden entities and layers are skipped.
SnapResult FindSnap(const DissectCadFile& d, const BaseEntityIndex& base, const ElementIndex& elements,
                    CadPoint cursor, double aperture, unsigned kinds, const CadPoint* from = nullptr);

}  // namespace ordaline
