#include "ui/DeferredPaintToolBar.h"

#include <wx/event.h>
#include <wx/recguard.h>
#include <wx/sizer.h>

CDeferredPaintToolBar::CDeferredPaintToolBar(wxWindow* parent, wxWindowID id, long style)
    : wxAuiToolBar(parent, id, wxDefaultPosition, wxDefaultSize, style)
{
    // Handled here, so the bar's own table entry does not run a second time.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        const wxRecursionGuard sizing(m_sizing);
        OnSize(event);
        // The layout has just put every box back in its row.
        KeepToolBarBoxesOffArrow(*this);
    });
}

void KeepToolBarBoxesOffArrow(wxAuiToolBar& bar)
{
    if (!bar.HasFlag(wxAUI_TB_OVERFLOW))
        return;
    const int edge = bar.GetClientSize().x;
    for (size_t i = 0; i < bar.GetToolCount(); ++i) {
        wxAuiToolBarItem* tool = bar.FindToolByIndex(static_cast<int>(i));
        wxWindow* box = tool->GetWindow();
        wxSizerItem* place = tool->GetSizerItem();
        if (!box || !place)
            continue;
        // A box stands in a column of its own within the bar's row.
        const wxSizerItem* own = place->GetSizer() ? place->GetSizer()->GetItem(box) : nullptr;
        const wxPoint laidOut = own ? own->GetPosition() : place->GetPosition();
        const wxPoint at = bar.GetToolFitsByIndex(static_cast<int>(i)) ? laidOut : wxPoint(edge, laidOut.y);
        if (box->GetPosition() != at)
            box->Move(at);
    }
}

void CDeferredPaintToolBar::Update()
{
    // The size handler has already asked for a repaint.
    if (!m_sizing)
        wxAuiToolBar::Update();
}
