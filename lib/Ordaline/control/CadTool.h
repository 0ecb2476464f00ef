// One interactive tool of the drawing control: a mouse mode (selection,
// base selection, box selection …) or a measuring tool. The control hands
// each mouse and key event to the active tool; a tool changes the
// control's lists under the control's lock (LockData) and sends the
// drawing events itself.
#pragma once

#include "Ordaline/CadModel.h"

#include <cairo.h>

#include <functional>
#include <list>
#include <memory>
#include <string>

class COrdaline;
class CCeliangLine;

namespace ordaline {

// A mouse event as the tools see it.
struct ToolPoint {
    double sx = 0, sy = 0;   // window pixels
    CadPoint world;          // the drawing point under the pointer
    CadPoint snapped;        // the snap point when a snap was found, else `world`
    unsigned snapKind = 0;   // SnapKind of `snapped`, 0 when none
    bool ctrl = false, shift = false, alt = false;
};

class CadTool {
public:
    virtual ~CadTool() = default;

    // The tool becomes the control's active tool (mode switch).
    virtual void Activate(COrdaline&) {}
    virtual void OnLeftDown(COrdaline&, const ToolPoint&) {}
    virtual void OnLeftUp(COrdaline&, const ToolPoint&) {}
    virtual void OnLeftDouble(COrdaline&, const ToolPoint&) {}
    virtual void OnRightDown(COrdaline&, const ToolPoint&) {}
    virtual void OnMove(COrdaline&, const ToolPoint&, bool /*leftDown*/) {}
    // A key (wx key code) with its modifiers; true when the tool used it.
    virtual bool OnKey(COrdaline&, int /*keyCode*/, bool /*ctrl*/, bool /*shift*/, bool /*alt*/) { return false; }
    // Draws the tool's feedback (rubber band, box) over the picture.
    virtual void PaintOverlay(COrdaline&, cairo_t*) {}
    // Drops the gesture in progress (Esc, mode switch, drawing switch).
    virtual void Cancel(COrdaline&) {}
    // Whether the tool wants object snaps for its points.
    virtual bool WantsSnaps() const { return false; }
    // What the user does next, for the status bar (UTF-8); "" when the
    // tool needs no word.
    virtual std::string Prompt() const { return {}; }
};

// The tool of each mouse mode. A new tool adds one line to the table in
// CadTools.cpp; the control asks the table and never switches over modes.
using CadToolFactory = std::function<std::unique_ptr<CadTool>()>;
std::unique_ptr<CadTool> MakeToolForMode(int mouseMode);

// The gesture a drawing tool keeps in the control: the clicked points in
// m_listTempPoints, the step in m_iTempState and the rubber-band preview in
// m_pTempObject (a plain element, never one of the pool). A mode or
// drawing switch drops it, so a tool reads it back on every event.
namespace gesture {

// Drops the gesture in progress: the points, the preview and the step.
void Clear(COrdaline&);
// A preview element (not in the pool) in the current colour.
CCeliangLine* NewPreview(const COrdaline&);
// Replaces the preview by `preview` (taken over; null for none).
void SetPreview(COrdaline&, CCeliangLine* preview);
// Draws the preview, if any, as an element being drawn.
void PaintPreview(COrdaline&, cairo_t*);
// The gesture's clicked points (owned by the control) and its step.
std::list<CadPoint*>& Points(COrdaline&);
int& Step(COrdaline&);
// `to` kept on the horizontal or the vertical through `from`, whichever
// is nearer (what Shift does to a segment, an edge or a drag).
CadPoint Orthogonal(CadPoint from, CadPoint to);

}  // namespace gesture

}  // namespace ordaline
