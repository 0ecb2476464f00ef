// What the display shows over a rectangle of the screen, read back from the
// X server: the pixels the user sees, whatever the window meant to draw.
#pragma once

#include <wx/gdicmn.h>
#include <wx/image.h>

namespace testsupport {

// An invalid image when the display cannot be read.
wxImage ScreenPicture(const wxRect& area);

}  // namespace testsupport
