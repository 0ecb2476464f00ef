#include "ui/DeferredPaintToolBar.h"

#include <wx/event.h>

CDeferredPaintToolBar::CDeferredPaintToolBar(wxWindow* parent, wxWindowID id, long style)
    : wxAuiToolBar(parent, id, wxDefaultPosition, wxDefaultSize, style)
{
    // Handled here, so the bar's own table entry does not run a second time.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        m_bSizing = true;
        try {
            OnSize(event);
        } catch (...) {
            m_bSizing = false;
            throw;
        }
        m_bSizing = false;
    });
}

void CDeferredPaintToolBar::Update()
{
    // The size handler has already asked for a repaint.
    if (!m_bSizing)
        wxAuiToolBar::Update();
}
