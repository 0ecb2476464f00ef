// A push button that shows a colour: the colour fills it inside a one-pixel
// black frame. Owners set the colour (or let the user pick one) and read it.
#pragma once

#include <wx/control.h>

class wxDC;

class CButtonColor : public wxControl {
public:
    CButtonColor(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxSize(40, 20));

    // Sets the colour and repaints the button.
    void SetColor(int red, int green, int blue);
    wxColour GetColor() const { return wxColour(m_red, m_green, m_blue); }

    // Runs the colour chooser from the button's colour; on OK takes the
    // chosen colour, repaints and returns true.
    bool PickColor();

    // The button's picture for a given size.
    void Draw(wxDC& dc, const wxSize& size) const;

    bool AcceptsFocus() const override { return true; }

    int m_red = 0;
    int m_green = 0;
    int m_blue = 0;

protected:
    wxSize DoGetBestSize() const override { return wxSize(40, 20); }

private:
    void OnPaint(wxPaintEvent& event);
    void SendClick();
};
