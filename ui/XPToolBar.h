// The flat toolbar of the program's dialogs: a grey gradient bar whose hot
// button glows light orange and whose pressed or checked button is deep
// orange; drop-down arrows tell the owner with the negated command id.
#pragma once

#include "ui/DeferredPaintToolBar.h"

#include <wx/aui/auibar.h>
#include <wx/colour.h>

namespace frame {

// Colours in the HSL model, each part kept in one byte (hue scaled so that
// 360 degrees is 255).
struct Hsl {
    int hue = 0;
    int saturation = 0;
    int lightness = 0;
};
Hsl RgbToHsl(const wxColour& colour);
wxColour HslToRgb(const Hsl& hsl);

// The face colour lightened for disabled buttons and the bar's frame:
// L + (5100 - 20 L) / 100 in integer arithmetic.
wxColour LightenedFace(const wxColour& face);
// The colour of a plain separator: the face with its lightness times 17/20.
wxColour SeparatorColour(const wxColour& face);

// The command id a drop-down arrow sends its owner: the button's id negated
// in 16 bits.
inline int DropDownCommand(int id)
{
    return (-id) & 0xFFFF;
}

class CXPToolBarArt : public wxAuiGenericToolBarArt {
public:
    wxAuiToolBarArt* Clone() override { return new CXPToolBarArt(*this); }
    void DrawBackground(wxDC& dc, wxWindow* wnd, const wxRect& rect) override;
    void DrawPlainBackground(wxDC& dc, wxWindow* wnd, const wxRect& rect) override;
    void DrawButton(wxDC& dc, wxWindow* wnd, const wxAuiToolBarItem& item,
                    const wxRect& rect) override;
    void DrawDropDownButton(wxDC& dc, wxWindow* wnd, const wxAuiToolBarItem& item,
                            const wxRect& rect) override;
    void DrawSeparator(wxDC& dc, wxWindow* wnd, const wxRect& rect) override;
    void DrawGripper(wxDC& dc, wxWindow* wnd, const wxRect& rect) override;
};

}  // namespace frame

class CXPToolBar : public CDeferredPaintToolBar {
public:
    CXPToolBar(wxWindow* parent, wxWindowID id = wxID_ANY,
               long style = wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORZ_LAYOUT);

    // The flat look with drop-down arrows; called after the owner filled the bar.
    void SetFlatDropDownStyle();

    // Indeterminate buttons get an outline instead of a fill.
    void SetToolIndeterminate(int id, bool indeterminate);
    bool GetToolIndeterminate(int id) const;

private:
    void OnDropDown(wxAuiToolBarEvent& event);
};
