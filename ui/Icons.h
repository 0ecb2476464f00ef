// Toolbar and menu icons: SVG files of the program folder ("icons/<name>.svg"),
// drawn at any size, plus colour swatches made in code.
#pragma once

#include <wx/bmpbndl.h>
#include <wx/colour.h>

#include <string>

namespace frame {

// The size toolbar icons are laid out for (they scale with the display).
inline const wxSize kIconSize(16, 16);

// The icon "icons/<name>.svg" of the program folder; a plain grey tile when
// the file is missing or unreadable, so a damaged installation still shows
// its buttons. Loaded once per name.
wxBitmapBundle IconByName(const std::string& name);

// The icon of a command: IconByName of its id ("icons/32921.svg").
wxBitmapBundle CommandIcon(int commandId);

// A square swatch of a colour with a dark frame, as the colour menus show.
wxBitmapBundle ColourSwatch(const wxColour& colour);

// The swatch of "·····更多·····": four colours, meaning "any colour".
wxBitmapBundle MoreColoursSwatch();

}  // namespace frame
