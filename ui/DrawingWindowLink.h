// What a window outside the drawing window asks of one: the table window
// shows there the rows a quantity came from. The drawing window implements
// it; the window slots (ui/WindowSlots.h) open it.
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

// The window of `drawing`, opened or brought forward through the window
// slots; null when it cannot be opened.
DrawingWindowLink* OpenDrawingWindowLink(Drawing& drawing);
