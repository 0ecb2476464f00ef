// The ruler (modes 3 and 4) and the cable tray (mode 18): straight segments
// clicked point by point, each finished segment one element handed to the
// view at once, so every segment is an undo step of its own.
#pragma once

#include "Ordaline/control/CadTool.h"

#include <string>

namespace ordaline {

class RulerTool : public CadTool {
public:
    // `kind` of the elements made and the event (`code`) that hands them
    // over; `followSegmented`: the control's m_iSegmented chooses between
    // continuous segments and separate pairs of clicks (the ruler), else
    // the segments are always continuous (the tray).
    RulerTool(int kind, int code, bool followSegmented)
        : m_iKind(kind), m_iCode(code), m_bFollowSegmented(followSegmented)
    {
    }

    void Activate(COrdaline& ctl) override { m_ctl = &ctl; }
    // The tray says its next click, and after a run how many trays it
    // made; the ruler needs no word beside its live length.
    std::string Prompt() const override;
    void OnLeftDown(COrdaline&, const ToolPoint&) override;
    // The second press of a double click is a click like any other.
    void OnLeftDouble(COrdaline& c, const ToolPoint& p) override { OnLeftDown(c, p); }
    void OnRightDown(COrdaline&, const ToolPoint&) override;
    void OnMove(COrdaline&, const ToolPoint&, bool leftDown) override;
    bool OnKey(COrdaline&, int keyCode, bool ctrl, bool shift, bool alt) override;
    void PaintOverlay(COrdaline&, cairo_t*) override;
    void Cancel(COrdaline&) override;
    bool WantsSnaps() const override { return true; }

private:
    // The gesture ended: a tray run says how many trays it made.
    void EndGesture(COrdaline&);

    const int m_iKind;
    const int m_iCode;
    const bool m_bFollowSegmented;
    int m_iMade = 0;   // elements made since the gesture began
    const COrdaline* m_ctl = nullptr;
    std::string m_strReport;   // what the last tray run made, until the next begins
};

}  // namespace ordaline
