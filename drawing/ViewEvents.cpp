#include "drawing/DrawingEvents.h"

void RegisterViewEvents(DrawingEventTable&)
{
}
