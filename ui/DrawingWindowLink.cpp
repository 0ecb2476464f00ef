/*
 * Opens a drawing's window; a window of another type gives null.
 */
#include "ui/DrawingWindowLink.h"

#include "ui/WindowSlots.h"

#include <wx/mdi.h>

DrawingWindowLink* OpenDrawingWindowLink(Drawing& drawing)
{
    return dynamic_cast<DrawingWindowLink*>(openers::OpenDrawing(&drawing));
}
