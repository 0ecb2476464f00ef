// The mouse wheel where the pointer is, as the X server sends it (buttons 4
// and 5). A test binary that uses it compiles support/PointerWheel.cpp and
// links X11::Xtst.
#pragma once

namespace testsupport {

// One notch up or down; a failed test when there is no display.
void Wheel(bool up);

}  // namespace testsupport
