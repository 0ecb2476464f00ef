// What the drawing window's colour commands share (ElementEdits.cpp).
#pragma once

class CVeltranoView;
struct UndoModifyPayload;

// Gives each colour record's element its new colour and stores the colours
// in one transaction; the caller holds the control's lock. When a write
// fails the elements take their old colours back and the failure is
// rethrown, so the caller says so once its lock is given back.
void GiveColoursAndStore(CVeltranoView& view, const UndoModifyPayload& payload);
