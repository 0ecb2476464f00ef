/*
 * Turns an event code into a call on the view through a constant map filled on first use, so a new
 * event needs only a registration, not a change to the dispatch.
 */
#include "drawing/DrawingEvents.h"

#include "Ordaline/DrawingEvent.h"
#include "drawing/VeltranoView.h"

#include <stdexcept>
#include <string>

void DrawingEventTable::Add(int code, DrawingEventHandler handler)
{
    // emplace keeps the first handler when the code is taken; if two groups both added 30, the
    // second would throw here and the table's construction would fail.
    if (!m_handlers.emplace(code, std::move(handler)).second)
        throw std::logic_error("drawing event " + std::to_string(code) + " has two handlers");
}

const DrawingEventHandler* DrawingEventTable::Find(int code) const
{
    const auto it = m_handlers.find(code);
    return it == m_handlers.end() ? nullptr : &it->second;
}

const DrawingEventTable& DrawingEvents()
{
    static const DrawingEventTable table = [] {
        DrawingEventTable t;
        RegisterUndoEvents(t);
        RegisterPaneEvents(t);
        RegisterMeasuredValueEvents(t);
        RegisterSelectionEvents(t);
        RegisterViewEvents(t);
        RegisterElementEvents(t);
        RegisterRowEvents(t);
        RegisterElementEditEvents(t);
        RegisterBreakEvents(t);
        RegisterSplitEvents(t);
        RegisterBaseCopyEvents(t);
        RegisterDrawingSwitchEvents(t);
        RegisterRowsFromDrawingEvents(t);
        RegisterPasteEvents(t);
        return t;
    }();
    return table;
}

bool CVeltranoView::OnDrawingEvent(int code, std::intptr_t lParam)
{
    const DrawingEventHandler* handler = DrawingEvents().Find(code);
    // False leaves lParam with the caller; once a handler runs it may own it, as those of 30 and
    // 317 do.
    if (!handler)
        return false;
    (*handler)(*this, lParam);
    return true;
}
