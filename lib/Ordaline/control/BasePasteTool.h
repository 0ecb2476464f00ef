// Mode 50, placing copied base entities. CadTools.cpp maps the mode to it.
#pragma once

#include "Ordaline/control/CadTool.h"

namespace ordaline {

// Mode 50: the frame of the copied base entities (m_fPasteMinX … MaxY, the
// copy's extent in drawing units) follows the pointer with its lower left
// corner on it, as the paste puts the copy's lower left corner on the
// picked point. A click stores the point in m_fPickX/Y, sends 321 and goes
// back to the saved mode; Esc or a right click goes back without pasting.
class BasePasteTool : public CadTool {
public:
    void OnLeftDown(COrdaline&, const ToolPoint&) override;
    void OnRightDown(COrdaline&, const ToolPoint&) override;
    void OnMove(COrdaline&, const ToolPoint&, bool leftDown) override;
    bool OnKey(COrdaline&, int keyCode, bool ctrl, bool shift, bool alt) override;
    void PaintOverlay(COrdaline&, cairo_t*) override;

private:
    bool m_bPointer = false;
    CadPoint m_pointer;
};

}  // namespace ordaline
