#include "app/manager/TreeNodes.h"

namespace {

bool IsRootLike(TreeNodeKind kind)
{
    return kind == TreeNodeKind::Root || kind == TreeNodeKind::None;
}

}  // namespace

DropAction DecideDrop(TreeNodeKind dragged, int draggedDepth, TreeNodeKind target, int targetDepth,
                      bool sameParent)
{
    const bool projectDragged = dragged == TreeNodeKind::Project && (draggedDepth == 1 || draggedDepth == 2);
    if (projectDragged) {
        if (IsRootLike(target))
            return DropAction::IntoLast;
        if (target == TreeNodeKind::Directory)
            return DropAction::IntoLast;
        if (target == TreeNodeKind::Project && (targetDepth == 1 || targetDepth == 2))
            return DropAction::After;
        return DropAction::Nothing;
    }
    if (dragged == TreeNodeKind::Directory && draggedDepth == 1) {
        if (IsRootLike(target))
            return DropAction::IntoLast;
        // Directories hold projects only: a directory is never put into one.
        if ((target == TreeNodeKind::Project && targetDepth == 1) || target == TreeNodeKind::Directory)
            return DropAction::After;
        return DropAction::Nothing;
    }
    if (dragged == TreeNodeKind::Drawing) {
        // Drawings stay in their own project; the table nodes before them
        // take a drawing to the front.
        if (sameParent && targetDepth == draggedDepth &&
            (target == TreeNodeKind::Drawing || target == TreeNodeKind::Table))
            return DropAction::ReorderDrawing;
        return DropAction::Nothing;
    }
    return DropAction::Nothing;
}
