// The view's handlers that delete the selected elements with their rows (3)
// and take selected elements out of their rows into the current
// measurement (182).
#include "drawing/DrawingEvents.h"
#include "drawing/RowUpdates.h"
#include "drawing/VeltranoView.h"

void CVeltranoView::DeleteSelectedElements() {}

void CVeltranoView::TakeElementsOutOfRows(std::intptr_t) {}

void RegisterElementEvents(DrawingEventTable&) {}
