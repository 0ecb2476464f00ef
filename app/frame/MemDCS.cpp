/*
 * Collects drawing in a bitmap the size of the area to repaint and copies it to the target when
 * the object is destroyed. The constructor picks the area, fills it with the background and shifts
 * the origin so callers keep using the target's coordinates. For a printer DC or an empty area
 * there is no bitmap, and GetDC hands out the target itself.
 */
#include "app/frame/MemDCS.h"

#include <wx/dcprint.h>
#include <wx/dialog.h>
#include <wx/settings.h>
#include <wx/window.h>

CMemDCS::CMemDCS(wxDC& target, wxWindow* owner) : m_target(target)
{
    wxCoord x = 0, y = 0, w = 0, h = 0;
    target.GetClippingBox(&x, &y, &w, &h);
    if (w <= 0 || h <= 0) {
        const wxSize size = target.GetSize();
        x = 0;
        y = 0;
        w = size.x;
        h = size.y;
    }
    m_rect = wxRect(x, y, w, h);

    wxColour background = target.GetBackground().IsOk() ? target.GetBackground().GetColour()
                                                        : *wxWHITE;
    if (owner)
        background = dynamic_cast<wxDialog*>(owner)
                         ? wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)
                         : owner->GetBackgroundColour();

    // Must be set before the GetDC call below, which chooses between bitmap and target by this
    // flag.
    m_bMemDC = !dynamic_cast<wxPrinterDC*>(&target) && w > 0 && h > 0;
    wxDC& dc = GetDC();
    if (m_bMemDC) {
        m_bitmap.Create(w, h, target);
        SelectObject(m_bitmap);
        // Maps the area's corner to the bitmap's first pixel. For an area at (100, 40) sized 200 x
        // 50, drawing at (100, 40) lands on pixel (0, 0).
        SetDeviceOrigin(-x, -y);
    }
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(background));
    dc.DrawRectangle(m_rect);
    dc.SetBrush(wxNullBrush);
    dc.SetPen(wxNullPen);
}

CMemDCS::~CMemDCS()
{
    if (!m_bMemDC)
        return;
    m_target.Blit(m_rect.x, m_rect.y, m_rect.width, m_rect.height, this, m_rect.x, m_rect.y);
    // m_bitmap is a member and is destroyed before the wxMemoryDC base, so it has to be deselected
    // here first.
    SelectObject(wxNullBitmap);
}
