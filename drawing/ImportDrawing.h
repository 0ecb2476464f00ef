// Splitting a drawing: the base entities picked in the drawing window become
// a drawing of their own in the same project, moved so that the smallest X
// and Y of the picked lines and polylines (of all picked entities when
// there are none) become its origin.
//
//   // the new Drawing is named, has its file name "YZN<n>" (the project's
//   // counter already raised past n), its unit and scale and its project
//   // (the drawing window adds it to the project's list and tree only
//   // once it is stored):
//   ImportDrawingIntoProject(view, drawing, hideInSource, fileCount);
//
// On the user-interface thread the picked entities and the block table are
// copied; a worker under the progress dialog moves the copies and writes the
// new drawing's entity file (whole, through a scratch file). Back on the
// user-interface thread the project's drawing-file counter and the new
// Drawing row are stored in one transaction (CVeltranoView::Commit), and the
// picks are cleared, and hidden in the source drawing when asked. The new drawing is left unloaded:
// its window reads it from its file. A failure removes the file and the new
// drawing (from the project's list and the tree) and says why in one message.
#pragma once

class CVeltranoView;
class Drawing;

// The split itself (see above). `drawing` belongs to the view's project
// (its pProject). Returns true when the drawing was stored; false after the
// message, and then `drawing` has left the project's list and tree and,
// when the list held it, is freed (a drawing not yet in the list stays its caller's). A view
// without a drawing shown does nothing (false, no message, `drawing`
// untouched). `fileCount` is the project's drawing-file counter once the
// drawing is in, set in memory and stored with the drawing's record.
bool ImportDrawingIntoProject(CVeltranoView& view, Drawing& drawing, int bHideInSource, int fileCount);

