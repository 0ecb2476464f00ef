// The look of the data-add page's toolbars.
#pragma once

class wxToolBar;

// Narrow tool buttons on `bar`: the theme pads a button with a 16-pixel icon
// to some 38 pixels, and eight of them would not fit the page's width.
void NarrowToolButtons(wxToolBar& bar);
