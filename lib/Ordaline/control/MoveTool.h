// Mode 20, moving measurement elements. CadTools.cpp maps the mode to it.
#pragma once

#include "Ordaline/Records.h"
#include "Ordaline/control/CadTool.h"

#include <utility>
#include <vector>

namespace ordaline {

// Mode 20: a drag on an element moves it (with the rest of the selection
// when it is selected); a drag on an end grip of a line, tray or arc moves
// that end (lines and trays only; an arc moves as a whole); Ctrl+drag on
// an end grip places that end's extension point. The drag works on copies
// shown as a preview, so Esc leaves them exactly as they were. On release
// the tool changes nothing itself: the view gets the changed elements'
// geometry before and after (513, one payload for one element or the
// selection) and makes the move by its undo step.
class MoveTool : public CadTool {
public:
    void OnLeftDown(COrdaline&, const ToolPoint&) override;
    void OnMove(COrdaline&, const ToolPoint&, bool leftDown) override;
    void OnLeftUp(COrdaline&, const ToolPoint&) override;
    void OnRightDown(COrdaline&, const ToolPoint&) override;
    bool OnKey(COrdaline&, int keyCode, bool ctrl, bool shift, bool alt) override;
    void PaintOverlay(COrdaline&, cairo_t*) override;
    void Cancel(COrdaline&) override;
    bool WantsSnaps() const override { return true; }

private:
    enum class Drag { None, Move, Stretch, Extension };
    void Follow(COrdaline&, const ToolPoint&);

    Drag m_drag = Drag::None;
    bool m_bBeginGrip = false;   // the grip is the begin point (else the end)
    CadPoint m_from;             // press point (move) or the grip's point
    // Each dragged element with its preview copy.
    std::vector<std::pair<CCeliangLine*, CCeliangLine>> m_work;
};

}  // namespace ordaline
