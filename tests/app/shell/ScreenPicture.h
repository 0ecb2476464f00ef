// What the display shows over a rectangle of the screen, read back from the
// X server: the pixels the user sees, whatever the window meant to draw.
#pragma once

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

namespace testsupport {

// An invalid image when the display cannot be read.
wxImage ScreenPicture(const wxRect& area);

// Pixels within `slack` (summed over the channels) of a colour.
int CountColour(const wxImage& image, const wxColour& colour, int slack = 0);

// Whether two pictures are the same to the pixel.
bool SamePicture(const wxImage& a, const wxImage& b);

}  // namespace testsupport
