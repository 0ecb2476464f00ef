#include "ui/DeferredPaintToolBar.h"

#include <wx/event.h>
#include <wx/recguard.h>

CDeferredPaintToolBar::CDeferredPaintToolBar(wxWindow* parent, wxWindowID id, long style)
    : wxAuiToolBar(parent, id, wxDefaultPosition, wxDefaultSize, style)
{
    // Handled here, so the bar's own table entry does not run a second time.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        const wxRecursionGuard sizing(m_sizing);
        OnSize(event);
    });
}

void CDeferredPaintToolBar::Update()
{
    // The size handler has already asked for a repaint.
    if (!m_sizing)
        wxAuiToolBar::Update();
}
