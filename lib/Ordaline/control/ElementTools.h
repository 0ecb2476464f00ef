// The element operations of the drawing control: breaking lines and trays
// at a cutting element, mirroring the selection, and the geometry they
// share. ElementOperations.cpp holds the control's operations.
#pragma once

#include "Ordaline/control/CadTool.h"

#include <string>
#include <vector>

namespace ordaline {

// The break's second step (kOpBreak): the lines and trays to cut are
// highlighted while the tool runs; a click on a shown line, arc, tray or
// area makes it the cutting element and the view breaks the highlighted
// ones at it (510). However the tool ends, the highlights go.
class BreakTool : public CadTool {
public:
    explicit BreakTool(std::vector<CCeliangLine*> targets) : m_targets(std::move(targets)) {}
    void Activate(COrdaline&) override;
    void OnLeftDown(COrdaline&, const ToolPoint&) override;
    void OnRightDown(COrdaline&, const ToolPoint&) override;
    void Cancel(COrdaline&) override;
    std::string Prompt() const override
    {
        return "测量线打断：请单击与选中的测量线相交的测量图元，在交点处打断；右键取消";
    }

private:
    std::vector<CCeliangLine*> m_targets;
};

// Where `cutter` (a line, tray, arc or area outline) crosses the segment
// a–b: the parameters along it, strictly between its ends, ascending and
// each once. Empty for other kinds, for a segment of no length and for a
// cutter that only runs along the segment.
std::vector<double> SegmentCuts(const CCeliangLine& cutter, CadPoint a, CadPoint b);

// Mirrors an element in place about the vertical line x = axis
// (`aboutVertical`) or the horizontal line y = axis. An arc keeps its
// counter-clockwise sweep: its ends (with their extension points) swap and
// its start angle is the mirrored end's.
void MirrorElement(CCeliangLine& element, bool aboutVertical, double axis);

}  // namespace ordaline
