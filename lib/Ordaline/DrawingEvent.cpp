/*
 * Defines the one wxWidgets event type that the constructor gives each DrawingEvent.
 */
#include "Ordaline/DrawingEvent.h"

wxDEFINE_EVENT(EVT_DRAWING_EVENT, DrawingEvent);

DrawingEvent::DrawingEvent(int code, std::intptr_t payload)
    : wxEvent(wxID_ANY, EVT_DRAWING_EVENT), m_code(code), m_payload(payload)
{
}
