// The message of the CAD control to its view: an event code and a payload.
// The view handles each event on the UI thread, one at a time, so a handler
// never meets the control half-way through another event.
#pragma once

#include <wx/event.h>

#include <bit>
#include <cstdint>

class DrawingEvent : public wxEvent {
public:
    DrawingEvent(int code = 0, std::intptr_t payload = 0);

    // The event code; each code has its own name in the drawing view.
    int GetCode() const { return m_code; }
    // A number, or the address of an object that stays the control's unless
    // the handling code is documented to take it over.
    std::intptr_t GetPayload() const { return m_payload; }

    wxEvent* Clone() const override { return new DrawingEvent(*this); }

private:
    int m_code;
    std::intptr_t m_payload;
};

wxDECLARE_EVENT(EVT_DRAWING_EVENT, DrawingEvent);

// Code 4's payload, the length of the segment being drawn: a double's bits
// in the number, so that a length of any size the drawing can hold goes
// across whole (its square as an integer overflowed from 3 million units
// on). Negative when the segment is steeper than 45°: the vertical scale
// gives its metres.
static_assert(sizeof(double) == sizeof(std::intptr_t), "a length travels as the bits of a double");
inline std::intptr_t SegmentLengthPayload(double length, bool steep)
{
    return std::bit_cast<std::intptr_t>(steep ? -length : length);
}
inline double SegmentLengthOfPayload(std::intptr_t payload)
{
    return std::bit_cast<double>(payload);
}
