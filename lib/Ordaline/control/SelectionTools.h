// The selection tools of the drawing control: measurement elements by click
// and box (mode 0), by box only (mode 31), and base-drawing entities
// (mode 8). CadTools.cpp maps the modes to them.
#pragma once

#include "Ordaline/control/CadTool.h"
#include "Ordaline/control/SelectionBox.h"

#include <vector>

class CCeliangLine;

namespace ordaline {

// Mode 31: a dragged box selects the elements in it (window to the right,
// crossing to the left); Ctrl toggles them.
class BoxSelectTool : public CadTool {
public:
    void OnLeftDown(COrdaline&, const ToolPoint&) override;
    void OnMove(COrdaline&, const ToolPoint&, bool leftDown) override;
    void OnLeftUp(COrdaline&, const ToolPoint&) override;
    bool OnKey(COrdaline&, int keyCode, bool ctrl, bool shift, bool alt) override;
    void PaintOverlay(COrdaline&, cairo_t*) override;
    void Cancel(COrdaline&) override;

protected:
    // A press without a drag.
    virtual void OnClick(COrdaline&, const ToolPoint&) {}
    // The elements a finished box gave, already selected; sends the events.
    virtual void AfterBox(COrdaline&, const std::vector<CCeliangLine*>& found, bool changed);

    bool m_bPressed = false;
    ToolPoint m_down;
    SelectionBox m_box;
};

// Mode 0: a click picks the nearest element (replacing the selection,
// adding with iSelect 1, Ctrl toggles), a drag selects by box, a double
// click on an element opens its attributes; with Ctrl on an added element
// it selects every element of the element's row (526).
class SelectTool : public BoxSelectTool {
public:
    void OnLeftDouble(COrdaline&, const ToolPoint&) override;
    // The context menu (PasteTools.h), unless a box is being dragged.
    void OnRightDown(COrdaline&, const ToolPoint&) override;

protected:
    void OnClick(COrdaline&, const ToolPoint&) override;
    void AfterBox(COrdaline&, const std::vector<CCeliangLine*>& found, bool changed) override;
};

// Mode 8: a click picks the nearest base entity (a block reference as a
// whole) and adds it to the picks, Ctrl toggles it. A click in empty space
// starts a box that the next click closes (window to the right, crossing
// to the left); a drag in empty space pans.
class BaseSelectTool : public CadTool {
public:
    void OnLeftDown(COrdaline&, const ToolPoint&) override;
    void OnLeftDouble(COrdaline& c, const ToolPoint& p) override { OnLeftDown(c, p); }
    void OnMove(COrdaline&, const ToolPoint&, bool leftDown) override;
    void OnLeftUp(COrdaline&, const ToolPoint&) override;
    // Drops a box in progress; otherwise the context menu (PasteTools.h).
    void OnRightDown(COrdaline&, const ToolPoint&) override;
    bool OnKey(COrdaline&, int keyCode, bool ctrl, bool shift, bool alt) override;
    void PaintOverlay(COrdaline&, cairo_t*) override;
    void Cancel(COrdaline&) override;

private:
    enum class State { Idle, Pressed, Panning, Boxing, ClosingBox };
    State m_state = State::Idle;
    bool m_bOnEntity = false;
    ToolPoint m_down, m_last;
    SelectionBox m_box;
};

// After the picks changed (`changed`): tells the view (318) and the layer
// window that shows the picked layers (525).
void ReportPickChange(COrdaline& ctl, bool changed);

}  // namespace ordaline
