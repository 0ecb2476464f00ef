#include "drawing/DrawingEvents.h"

void RegisterMeasuredValueEvents(DrawingEventTable&)
{
}
