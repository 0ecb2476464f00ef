#include "support/PointerWheel.h"

#include <gtest/gtest.h>

// Last: the X headers define macros that other headers' names would meet.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace testsupport {

void Wheel(bool up)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const unsigned button = up ? 4 : 5;
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XFlush(display);
    XCloseDisplay(display);
}

}  // namespace testsupport
