// Where a dialog opens: centred on the top-level window it belongs to; what
// its close box does when it is kept hidden between uses; and Esc as its
// close box.
#pragma once

class wxTopLevelWindow;
class wxWindow;

namespace platform {

// Centres `dialog` on the top-level window that holds its parent (on the
// screen when it has none), keeping it on that window's display. Centring on
// the parent itself would put a dialog opened from a docked pane over the
// pane, which for the project tree is the screen's left edge. Call it once
// the dialog has its final size.
void CentreOnOwner(wxTopLevelWindow& dialog);

// Puts a tool window of a drawing canvas into the canvas's top right
// corner, over the drawing: the menu and toolbars above the canvas stay
// free, and the points the user clicks mostly lie left of it. Kept on the
// canvas's display; the top of the canvas wins over its bottom when the
// window is taller than the canvas. Call it once the window has its size.
void PlaceOverCanvasCorner(wxTopLevelWindow& window, const wxWindow& canvas);

// The top-level window that holds `window` (the window itself when it is
// one); null for null. Message boxes take it as their parent for the same
// reason.
wxWindow* OwnerOf(wxWindow* window);

// A modeless window kept for the life of its owner: its close box only hides
// it (a close that cannot be refused still closes it).
void HideOnClose(wxTopLevelWindow& window);

// Esc closes `window` as its close box does, through the window's own close
// handler (so a question asked on leaving is asked for Esc too). The
// framework maps Esc only onto a Cancel button, and a dialog without one
// would keep it. Esc in a grid cell or a tree label being edited stays the
// editor's.
void CloseOnEscape(wxTopLevelWindow& window);

}  // namespace platform
