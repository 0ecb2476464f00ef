// The markup texts that put controls into grid cells and fonts onto grid
// columns, e.g.
//   <control controltype = "checkbox" displaystyle = "2" setcheck = "0" ...></control>
//   <font charset="1" fontname = "幼圆" fontsize = "10"></font>
// parsed once into plain records. Attribute names are matched without regard
// to case, blanks around "=" are allowed, values are quoted with " or '.
// Unknown attributes are ignored; a text that is not one element of the
// expected name is refused (nullopt), so a typing slip in an owner's markup
// shows up as a refused call rather than as a wrong control.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>
#include <optional>

namespace platform {

// A COLORREF-style colour value: 0x00BBGGRR.
using ColorRef = std::uint32_t;

constexpr ColorRef Rgb(int r, int g, int b)
{
    return static_cast<ColorRef>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

// "RGB(97,97,97)", "#616161" or a decimal COLORREF; nullopt for anything else.
std::optional<ColorRef> ParseMarkupColour(const wxString& text);

struct CellControl {
    enum class Kind { CheckBox, Button, ComboBox };
    Kind kind = Kind::CheckBox;

    // Tick box. displaystyle 1 is the platform's own tick box; 2 a flat box
    // in the side, tick and background colours given.
    int displayStyle = 1;
    ColorRef sideColour = Rgb(97, 97, 97);
    ColorRef tickColour = Rgb(0, 115, 170);
    ColorRef boxColour = Rgb(255, 255, 255);
    bool initiallyChecked = false;
    int boxSize = 13;  // pixels

    // Button: a push button (text, or images of the grid's image list) at the
    // cell's right (align 2) or left (align 0), btnwidth pixels wide; 0 or
    // more than the cell gives the whole cell. The cell text stays editable
    // beside it.
    wxString buttonText;
    int buttonTextAlign = 5;
    int buttonWidth = 0;
    // Image indexes for the states normal, focused, pressed, hot, disabled;
    // -1 when not given.
    int imageNormal = -1;
    int imageFocused = -1;
    int imagePressed = -1;
    int imageHot = -1;
    int imageDisabled = -1;

    // Alignment code of the control within its cell (kit codes, see
    // VuRaVO.h); the tick box is centred whatever it says.
    int align = 10;

    // Drop-down list (controltype "combobox"): the choices, separated by "|"
    // in the attribute items; editable "1" lets the user type other texts.
    wxArrayString items;
    bool editable = false;

    bool HasImages() const { return imageNormal >= 0; }
};

std::optional<CellControl> ParseControlMarkup(const wxString& markup);

struct ColumnFont {
    wxString faceName;
    int pointSize = 0;  // 0: the grid's size
};

std::optional<ColumnFont> ParseFontMarkup(const wxString& markup);

}  // namespace platform
