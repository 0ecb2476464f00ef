// The drawing tools of mode 12 (an arc through three clicked points) and
// mode 30 (an area outline).
#pragma once

#include "Ordaline/control/CadTool.h"

#include <string>

namespace ordaline {

// Mode 12: start, a point on the arc, end. The arc is stored running
// counter-clockwise from dbBeginAngle by dbAngle; when the three points
// turn clockwise the begin and end points are swapped so that it still
// passes through the middle point.
class ArcTool : public CadTool {
public:
    void Activate(COrdaline& ctl) override { m_ctl = &ctl; }
    // The next click of the three, read from the control's clicked points.
    std::string Prompt() const override;
    void OnLeftDown(COrdaline&, const ToolPoint&) override;
    void OnRightDown(COrdaline&, const ToolPoint&) override;
    void OnMove(COrdaline&, const ToolPoint&, bool leftDown) override;
    bool OnKey(COrdaline&, int keyCode, bool ctrl, bool shift, bool alt) override;
    void PaintOverlay(COrdaline&, cairo_t*) override;
    void Cancel(COrdaline&) override;
    bool WantsSnaps() const override { return true; }

private:
    const COrdaline* m_ctl = nullptr;
};

// Mode 30: the vertices of an outline; right click, a double click, Enter
// or a click on the first vertex closes it, Backspace takes back the last
// vertex.
class AreaTool : public CadTool {
public:
    void Activate(COrdaline& ctl) override { m_ctl = &ctl; }
    // The next vertex, and how the outline closes once it can.
    std::string Prompt() const override;
    void OnLeftDown(COrdaline&, const ToolPoint&) override;
    void OnLeftDouble(COrdaline&, const ToolPoint&) override;
    void OnRightDown(COrdaline&, const ToolPoint&) override;
    void OnMove(COrdaline&, const ToolPoint&, bool leftDown) override;
    bool OnKey(COrdaline&, int keyCode, bool ctrl, bool shift, bool alt) override;
    void PaintOverlay(COrdaline&, cairo_t*) override;
    void Cancel(COrdaline&) override;
    bool WantsSnaps() const override { return true; }

private:
    // Closes the outline: an element when it has three distinct vertices
    // and an area, nothing otherwise; the gesture starts again either way.
    void Finish(COrdaline&);

    const COrdaline* m_ctl = nullptr;
};


}  // namespace ordaline
