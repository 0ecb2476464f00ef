// The replays of the selected, split, reordered, pasted, replaced and broken
// steps (kinds 4 and 6 to 10) are registered here, each as
// ReplayTable::Add(kind, mode classes, undo, redo) with functions built on
// ReplayContext. Until a kind is registered its steps cannot be taken back:
// CVeltranoView::Undo and Redo say so and leave the step where it is.
#include "drawing/UndoReplay.h"

void RegisterOtherReplays(ReplayTable&) {}
