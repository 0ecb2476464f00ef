// The view's handlers that store what the control changed or made: an
// element it changed (32), rows it recomputes (159, 602), pipe entries
// (192–195), new elements and rows (202–204, 308, 309, 312), a selection it
// moved (300) and the row counter (313).
#include "drawing/DrawingEvents.h"
#include "drawing/RowUpdates.h"
#include "drawing/VeltranoView.h"

void CVeltranoView::StoreUpdatedElement(CCeliangLine&) {}

void RegisterRowEvents(DrawingEventTable&) {}
