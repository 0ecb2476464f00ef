// What a window outside the drawing window asks of one: the table window
// shows there the rows a quantity came from. The drawing window implements
// it; the application sets, at start, the routine that finds or opens the
// window of a drawing.
//
//   if (DrawingWindowLink* window = OpenDrawingWindowLink(drawing)) {
//       window->ShowOnlyRows([&](const RowData& row) { return wanted.count(&row) != 0; });
//       window->BringForward();
//   }
#pragma once

#include <functional>

class Drawing;
class RowData;

class DrawingWindowLink {
public:
    // Shows in the data table exactly the rows `shown` accepts, and on the
    // drawing the elements of those rows.
    virtual void ShowOnlyRows(const std::function<bool(const RowData&)>& shown) = 0;
    // Puts the window in front of the others.
    virtual void BringForward() = 0;

protected:
    ~DrawingWindowLink() = default;
};

// Opens or brings forward the window of a drawing whose project is open;
// null when it cannot.
using DrawingWindowOpener = std::function<DrawingWindowLink*(Drawing& drawing)>;

void SetDrawingWindowOpener(DrawingWindowOpener opener);

// The window of `drawing`, opened or brought forward by the opener set;
// null without an opener or when the window cannot be opened.
DrawingWindowLink* OpenDrawingWindowLink(Drawing& drawing);
