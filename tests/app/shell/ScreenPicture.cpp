/*
 * Copies a rectangle of the X root window into a wxImage and compares images by their bytes.
 * ScreenPicture fetches the rectangle in one call, then uses Shift to split each packed pixel into
 * three channels; the other two functions work on the RGB data of valid images.
 */
#include "ScreenPicture.h"

// Xlib last: its macros (None, Status, Bool) clash with the framework's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace testsupport {

namespace {

// Counts the zero bits below the mask: 0xff0000 gives 16. A zero mask gives 0 instead of looping
// for ever.
int Shift(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

}  // namespace

wxImage ScreenPicture(const wxRect& area)
{
    // A connection of its own: the toolkit's is the UI thread's to use.
    std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display || area.IsEmpty())
        return wxImage();
    // The rectangle must lie within the root window, or the server answers with an X error.
    XImage* raw = XGetImage(display.get(), DefaultRootWindow(display.get()), area.x, area.y,
                            static_cast<unsigned>(area.width), static_cast<unsigned>(area.height), AllPlanes,
                            ZPixmap);
    if (!raw)
        return wxImage();
    // XDestroyImage is a macro, so it is called through a function.
    std::unique_ptr<XImage, void (*)(XImage*)> image(raw, [](XImage* done) { XDestroyImage(done); });
    const int red = Shift(image->red_mask), green = Shift(image->green_mask), blue = Shift(image->blue_mask);
    // The pixels start out unset, as the loops write each one.
    wxImage picture(area.width, area.height, false);
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x) {
            const unsigned long pixel = XGetPixel(image.get(), x, y);
            picture.SetRGB(x, y, static_cast<unsigned char>((pixel & image->red_mask) >> red),
                           static_cast<unsigned char>((pixel & image->green_mask) >> green),
                           static_cast<unsigned char>((pixel & image->blue_mask) >> blue));
        }
    return picture;
}

int CountColour(const wxImage& image, const wxColour& colour, int slack)
{
    int count = 0;
    const unsigned char* rgb = image.GetData();
    // With a slack of 10, channels off by 4, 3 and 3 count; 4, 4 and 3 do not.
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i, rgb += 3)
        count += std::abs(rgb[0] - colour.Red()) + std::abs(rgb[1] - colour.Green()) +
                     std::abs(rgb[2] - colour.Blue()) <=
                 slack;
    return count;
}

bool SamePicture(const wxImage& a, const wxImage& b)
{
    // Sizes come first, so that b is not read past its end.
    return a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + 3 * a.GetWidth() * a.GetHeight(), b.GetData());
}

}  // namespace testsupport
