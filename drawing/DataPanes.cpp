#include "drawing/DrawingEvents.h"

void RegisterPaneEvents(DrawingEventTable&)
{
}
