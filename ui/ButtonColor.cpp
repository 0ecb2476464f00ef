/*
 * Paints a colour swatch and reports a mouse release or a key press on it as an ordinary
 * wxEVT_BUTTON. A click does not change the colour itself; the event's handler decides whether to
 * call PickColor.
 */
#include "ui/ButtonColor.h"

#include "ui/ColourChooser.h"

#include <wx/dcbuffer.h>

CButtonColor::CButtonColor(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE | wxWANTS_CHARS)
{
    // wxAutoBufferedPaintDC requires this style; Draw covers the whole area, so no background
    // erase is needed.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CButtonColor::OnPaint, this);
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
        // Letting go outside the button sends no click.
        if (GetClientRect().Contains(event.GetPosition()))
            SendClick();
    });
    Bind(wxEVT_CHAR, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_SPACE || event.GetKeyCode() == WXK_RETURN)
            SendClick();
        else
            event.Skip();
    });
}

void CButtonColor::SetColor(int red, int green, int blue)
{
    m_red = red;
    m_green = green;
    m_blue = blue;
    Refresh(false);
}

bool CButtonColor::PickColor()
{
    wxColour colour = GetColor();
    // On cancel the stored colour stays as it was.
    if (!frame::ChooseColour(this, colour))
        return false;
    SetColor(colour.Red(), colour.Green(), colour.Blue());
    return true;
}

void CButtonColor::Draw(wxDC& dc, const wxSize& size) const
{
    // Filled areas rather than a pen: exact pixels on every backend.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawRectangle(0, 0, size.x, size.y);
    dc.SetBrush(wxBrush(GetColor()));
    // One pixel in on each side: a 40 by 20 button gets a 38 by 18 fill.
    dc.DrawRectangle(1, 1, size.x - 2, size.y - 2);
}

void CButtonColor::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Draw(dc, GetClientSize());
}

void CButtonColor::SendClick()
{
    wxCommandEvent click(wxEVT_BUTTON, GetId());
    click.SetEventObject(this);
    ProcessWindowEvent(click);
}
