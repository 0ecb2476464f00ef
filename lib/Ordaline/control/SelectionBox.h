// The rubber box of the selection tools: where it started, where the
// pointer is, and which of the two boxes it is. Dragged to the right it is
// a window (what lies wholly inside), to the left a crossing (what it
// touches too); the window is drawn solid, the crossing dashed.
#pragma once

#include "Ordaline/control/CadIndex.h"
#include "Ordaline/control/CadTool.h"
#include "Ordaline/control/ViewTransform.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace ordaline {

// A press that moves less than this many pixels is a click.
constexpr double kClickSlopPixels = 3;

inline bool MovedBeyondClick(const ToolPoint& from, const ToolPoint& to)
{
    return std::abs(to.sx - from.sx) > kClickSlopPixels || std::abs(to.sy - from.sy) > kClickSlopPixels;
}

struct SelectionBox {
    bool active = false;
    ToolPoint from, to;

    void Start(const ToolPoint& at)
    {
        active = true;
        from = to = at;
    }
    bool Crossing() const { return to.sx < from.sx; }
    WorldBox World() const
    {
        return {std::min(from.world.x, to.world.x), std::min(from.world.y, to.world.y),
                std::max(from.world.x, to.world.x), std::max(from.world.y, to.world.y)};
    }
    void Paint(cairo_t* cr) const
    {
        if (!active)
            return;
        cairo_save(cr);
        const double x = std::min(from.sx, to.sx) + 0.5, y = std::min(from.sy, to.sy) + 0.5;
        const double w = std::abs(to.sx - from.sx), h = std::abs(to.sy - from.sy);
        cairo_rectangle(cr, x, y, w, h);
        if (Crossing())
            cairo_set_source_rgba(cr, 0.2, 0.8, 0.2, 0.15);
        else
            cairo_set_source_rgba(cr, 0.2, 0.4, 1.0, 0.15);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 1);
        if (Crossing()) {
            const double dash[] = {4, 3};
            cairo_set_dash(cr, dash, 2, 0);
            cairo_set_source_rgb(cr, 0.3, 1.0, 0.3);
        } else {
            cairo_set_source_rgb(cr, 0.4, 0.6, 1.0);
        }
        cairo_stroke(cr);
        cairo_restore(cr);
    }
};

}  // namespace ordaline
