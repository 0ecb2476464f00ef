// The drawing view's handlers of the CAD control's events, one table for
// the whole window: each group of handlers registers its codes from its
// own file, and CVeltranoView::OnDrawingEvent looks the code up. A code
// without a handler changes nothing (and a payload offered with it goes
// back to the control, which frees it).
#pragma once

#include <cstdint>
#include <functional>
#include <map>

class CVeltranoView;

using DrawingEventHandler = std::function<void(CVeltranoView& view, std::intptr_t lParam)>;

class DrawingEventTable {
public:
    // One handler per code; a second registration of a code is a fault.
    void Add(int code, DrawingEventHandler handler);
    const DrawingEventHandler* Find(int code) const;

private:
    std::map<int, DrawingEventHandler> m_handlers;
};

// The window's table, built once from the groups below.
const DrawingEventTable& DrawingEvents();

// The groups, each defined in its own file.
void RegisterUndoEvents(DrawingEventTable& table);           // UndoHistory.cpp: 511, 512, 514, 515, 519, 522
void RegisterPaneEvents(DrawingEventTable& table);           // DataPanes.cpp: 111, 166, 175–180, 603
void RegisterMeasuredValueEvents(DrawingEventTable& table);  // MeasuredValues.cpp: 4, 18–20, 33, 196, 197, 205, 310, 314, 315, 500, 503, 504
void RegisterSelectionEvents(DrawingEventTable& table);      // SelectionDisplay.cpp: 1, 160, 165, 318, 505, 506, 526, 601, 651
void RegisterViewEvents(DrawingEventTable& table);           // ViewEvents.cpp: 149–151, 161, 303, 305–307, 501, 509, 525, 653
void RegisterElementEvents(DrawingEventTable& table);        // ElementEvents.cpp: 3, 182
void RegisterRowEvents(DrawingEventTable& table);            // RowEvents.cpp: 32, 192–195, 300, 308, 309, 313, 513
void RegisterElementEditEvents(DrawingEventTable& table);    // ElementEdits.cpp: 30, 317
void RegisterBreakEvents(DrawingEventTable& table);          // BreakElements.cpp: 510
void RegisterSplitEvents(DrawingEventTable& table);          // SplitQuantities.cpp: 600
void RegisterBaseCopyEvents(DrawingEventTable& table);       // BaseCopyPaste.cpp: 321–323
void RegisterDrawingSwitchEvents(DrawingEventTable& table);  // SwitchSplitDrawing.cpp: 158, 652
void RegisterRowsFromDrawingEvents(DrawingEventTable& table);  // RowsFromDrawing.cpp: 311, 316, 324, 507, 508, 650
void RegisterPasteEvents(DrawingEventTable& table);           // PasteElements.cpp: 301, 302, 320
