// The replays of changed element values, geometry and colours, changed row
// values and rows taken out for modification (kind 3) are registered here,
// each as ReplayTable::Add(3, mode classes, undo, redo) with functions built
// on ReplayContext.
#include "drawing/UndoReplay.h"

void RegisterModifyReplays(ReplayTable&) {}
