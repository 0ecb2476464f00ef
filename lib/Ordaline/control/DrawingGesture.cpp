// The gesture state the drawing tools keep in the control.
#include "Ordaline/Records.h"
#include "Ordaline/control/CadTool.h"
#include "Ordaline/control/Ordaline.h"

#include <cmath>
#include <mutex>

namespace ordaline::gesture {

// Gives the drawing tools access to the gesture state held in the control: temporary points, a
// step number and one preview element. NewPreview makes an element, SetPreview hands it to the
// control, and PaintPreview draws it.
void Clear(COrdaline& ctl)
{
    const auto lock = ctl.LockData();
    ctl.DropTempObjects();
}

std::list<CadPoint*>& Points(COrdaline& ctl)
{
    return ctl.m_listTempPoints;
}

int& Step(COrdaline& ctl)
{
    return ctl.m_iTempState;
}

CCeliangLine* NewPreview(const COrdaline& ctl)
{
    auto* preview = new CCeliangLine();
    preview->color = {ctl.m_pCurrentColour->red, ctl.m_pCurrentColour->green, ctl.m_pCurrentColour->blue};
    return preview;
}

// Takes ownership of the new element: the one held before is deleted under the data lock, and null
// just clears the preview.
void SetPreview(COrdaline& ctl, CCeliangLine* preview)
{
    const auto lock = ctl.LockData();
    delete ctl.m_pTempObject;
    ctl.m_pTempObject = preview;
}

void PaintPreview(COrdaline& ctl, cairo_t* cr)
{
    if (ctl.m_pTempObject)
        ctl.Renderer().DrawElement(cr, *ctl.m_pTempObject, ctl.m_view, ctl.ElementStyleNow(), ElementRole::Preview);
}

// The larger offset wins and a tie goes horizontal: from (0,0), the point (5,3) gives (5,0) and
// (2,-4) gives (0,-4).
CadPoint Orthogonal(CadPoint from, CadPoint to)
{
    if (std::fabs(to.x - from.x) >= std::fabs(to.y - from.y))
        return {to.x, from.y};
    return {from.x, to.y};
}

}  // namespace ordaline::gesture
