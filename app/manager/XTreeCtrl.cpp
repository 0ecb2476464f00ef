/*
 * Lets the user drag nodes of the project tree and carries out the drop. A press notes its time,
 * the begin-drag event starts a drag with the mouse captured, and mouse moves and two timers then
 * keep the drop target, the highlight and the cursor current. Releasing the button ends the drag
 * and passes both node ids to DropItem, where DecideDrop picks the action. A move copies the
 * subtree and deletes the original, so node ids change and the owner pane is handed a map from old
 * to new.
 */
#include "app/manager/XTreeCtrl.h"

#include "app/MainFrame.h"
#include "app/VeltranoApp.h"
#include "ui/CommandIds.h"
#include "app/manager/ManageTreeWnd.h"
#include "app/manager/TreeIcons.h"
#include "ui/DialogJindu.h"


namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kRefusedDropText =
    "不能放在这里：工程和目录只能移到根节点、目录或其他工程旁，图纸只能在本工程的图纸之间移动。";

}  // namespace

CXTreeCtrl::CXTreeCtrl(wxWindow* parent, CManageTreeWnd* owner)
    : wxTreeCtrl(parent, cmd::MenuId(IDC_TREE), wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_EDIT_LABELS | wxTR_SINGLE),
      m_pOwnerPane(owner),
      m_hoverTimer(this, TIMER_HOVER),
      m_scrollTimer(this, TIMER_SCROLL)
{
    SetImages(ManageTreeImages());
    Bind(wxEVT_LEFT_DOWN, &CXTreeCtrl::OnLButtonDown, this);
    Bind(wxEVT_TREE_BEGIN_DRAG, &CXTreeCtrl::OnBeginDrag, this);
    Bind(wxEVT_MOTION, &CXTreeCtrl::OnMouseMove, this);
    Bind(wxEVT_LEFT_UP, &CXTreeCtrl::OnLButtonUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CXTreeCtrl::OnCaptureLost, this);
    Bind(wxEVT_TIMER, &CXTreeCtrl::OnTimer, this);
    // A node that goes away mid-drag must not be used afterwards.
    Bind(wxEVT_TREE_DELETE_ITEM, [this](wxTreeEvent& event) {
        const wxTreeItemId item = event.GetItem();
        // The highlight is forgotten before EndDrag below can run; otherwise, when the dragged
        // node is also the highlighted one, EndDrag would change the highlight of a node being
        // deleted.
        if (item == m_hHighlighted)
            m_hHighlighted = wxTreeItemId();
        if (item == m_hDropItem)
            m_hDropItem = wxTreeItemId();
        if (item == m_hDragItem && m_bDragging)
            EndDrag();
        event.Skip();
    });
}

CXTreeCtrl::~CXTreeCtrl()
{
    m_hoverTimer.Stop();
    m_scrollTimer.Stop();
    // The nodes go while this object and its owner are whole: their
    // deletion notifications reach handlers of both.
    DeleteAllItems();
}

void CXTreeCtrl::OnLButtonDown(wxMouseEvent& event)
{
    // OnBeginDrag compares this time. The event has to be skipped, since the tree's own handling
    // of the press selects the node and later reports a drag.
    m_dwLastClickTick = Clock::now();
    event.Skip();
}

// With kDragStartMs at 60, a drag reported 40 ms after the press is ignored and one at 60 ms goes
// ahead. Once captured, the mouse keeps sending its moves and the release here even outside the
// window, and those events drive the rest of the drag.
void CXTreeCtrl::OnBeginDrag(wxTreeEvent& event)
{
    // A drag that follows the press at once is taken for a slip of the
    // hand; the event stays vetoed, so the tree keeps its own hands off too.
    if (Clock::now() - m_dwLastClickTick < std::chrono::milliseconds(kDragStartMs) || IsJinduRunning())
        return;
    const wxTreeItemId item = event.GetItem();
    if (!item.IsOk())
        return;
    m_hDragItem = item;
    m_hDropItem = wxTreeItemId();
    m_bDragging = true;
    m_nScrollTicks = 0;
    m_ptLastMouse = event.GetPoint();
    if (!HasCapture())
        CaptureMouse();
    m_scrollTimer.Start(kScrollTickMs);
    UpdateDragCursor();
}

void CXTreeCtrl::OnMouseMove(wxMouseEvent& event)
{
    if (!m_bDragging) {
        event.Skip();
        return;
    }
    m_ptLastMouse = event.GetPosition();
    // Each move restarts the one-shot timer, so it fires after 800 ms without movement, not 800 ms
    // after reaching a node.
    m_hoverTimer.StartOnce(kHoverMs);
    int flags = 0;
    const wxTreeItemId item = HitTest(m_ptLastMouse, flags);
    if (item.IsOk())
        ShowDropTarget(item);
    // The strip along the left edge means "under the root"; the node under
    // the cursor stays highlighted all the same.
    if (m_ptLastMouse.x < kLeftStripPx)
        m_hDropItem = wxTreeItemId();
    UpdateDragCursor();
}

void CXTreeCtrl::OnLButtonUp(wxMouseEvent& event)
{
    if (!m_bDragging) {
        event.Skip();
        return;
    }
    // Both ids are copied because EndDrag clears m_hDragItem. The drag ends before the drop so
    // that the capture, the timers and the highlight are gone when DropItem starts changing the
    // tree.
    const wxTreeItemId dragged = m_hDragItem;
    const wxTreeItemId target = m_hDropItem;
    EndDrag();
    DropItem(dragged, target);
}

void CXTreeCtrl::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    EndDrag();
}

void CXTreeCtrl::EndDrag()
{
    // Cleared first, since OnTimer tests this flag: a timer event already queued when the timers
    // stop then does nothing.
    m_bDragging = false;
    m_hoverTimer.Stop();
    m_scrollTimer.Stop();
    if (HasCapture())
        ReleaseMouse();
    if (m_hHighlighted.IsOk())
        SetItemDropHighlight(m_hHighlighted, false);
    m_hHighlighted = wxTreeItemId();
    m_hDragItem = wxTreeItemId();
    SetCursor(wxNullCursor);
}

void CXTreeCtrl::ShowDropTarget(const wxTreeItemId& item)
{
    if (item != m_hHighlighted) {
        if (m_hHighlighted.IsOk())
            SetItemDropHighlight(m_hHighlighted, false);
        if (item.IsOk())
            SetItemDropHighlight(item, true);
        m_hHighlighted = item;
    }
    // Set even when the highlight did not change: the left strip clears m_hDropItem but leaves the
    // highlight, so moving from the strip back onto the same node has to make it the target again.
    m_hDropItem = item;
}

// Feeds DecideDrop the same kinds, depths and sibling test as DropItem does, so that the cursor
// foretells the result of a release; change the two calls together. No target counts as kind None
// at depth 0, standing for the root.
void CXTreeCtrl::UpdateDragCursor()
{
    if (!m_bDragging || !m_pOwnerPane)
        return;
    const TreeItemObject dragged = m_pOwnerPane->FindTreeItemObject(m_hDragItem);
    const TreeItemObject target = m_pOwnerPane->FindTreeItemObject(m_hDropItem);
    const bool sameParent = m_hDropItem.IsOk() && GetItemParent(m_hDropItem) == GetItemParent(m_hDragItem);
    const DropAction action =
        m_hDropItem == m_hDragItem
            ? DropAction::Nothing
            : DecideDrop(dragged.kind, Depth(m_hDragItem), m_hDropItem.IsOk() ? target.kind : TreeNodeKind::None,
                         m_hDropItem.IsOk() ? Depth(m_hDropItem) : 0, sameParent);
    SetCursor(wxCursor(action == DropAction::Nothing ? wxCURSOR_NO_ENTRY : wxCURSOR_HAND));
}

int CXTreeCtrl::Depth(const wxTreeItemId& item) const
{
    int depth = 0;
    for (wxTreeItemId parent = item.IsOk() ? GetItemParent(item) : wxTreeItemId(); parent.IsOk();
         parent = GetItemParent(parent))
        ++depth;
    return depth;
}

// Integer division sets the pace in steps of 20 pixels. A distance of 6 gives 6 - 0 = 6 ticks, a
// line each 240 ms; 45 gives 6 - 2 = 4; from 100 on it is 1. It never falls below 1, which OnTimer
// needs for its remainder.
int CXTreeCtrl::ScrollPeriod(int distance)
{
    const int steps = distance / kEdgeStepPx;
    return steps < 6 ? 6 - steps : 1;
}

void CXTreeCtrl::OnTimer(wxTimerEvent& event)
{
    if (event.GetId() == TIMER_HOVER) {
        if (!m_bDragging)
            return;
        int flags = 0;
        const wxTreeItemId item = HitTest(m_ptLastMouse, flags);
        if (item.IsOk()) {
            SelectItem(item);
            Expand(item);
        }
        return;
    }
    if (event.GetId() != TIMER_SCROLL) {
        event.Skip();
        return;
    }
    if (!m_bDragging)
        return;
    ++m_nScrollTicks;
    // The last position the captured mouse reported is where the cursor is.
    const int y = m_ptLastMouse.y;
    // With the mouse captured, y can be negative or beyond the height, and the farther out it lies
    // the faster the tree scrolls. In a client area 300 high, y = 295 is 5 past the line at 290,
    // which gives a period of 6.
    const int height = GetClientSize().y;
    if (y < kEdgePx) {
        if (m_nScrollTicks % ScrollPeriod(kEdgePx - y) == 0)
            ScrollOneLine(true);
    } else if (y > height - kEdgePx) {
        if (m_nScrollTicks % ScrollPeriod(y - (height - kEdgePx)) == 0)
            ScrollOneLine(false);
    }
}

wxTreeItemId CXTreeCtrl::NextShown(const wxTreeItemId& item) const
{
    if (ItemHasChildren(item) && IsExpanded(item)) {
        wxTreeItemIdValue cookie;
        return GetFirstChild(item, cookie);
    }
    // A closed or childless node is followed by its own next sibling, or by that of the nearest
    // ancestor that has one. After the last row the climb runs past the root and gives an invalid
    // id.
    for (wxTreeItemId node = item; node.IsOk(); node = GetItemParent(node)) {
        const wxTreeItemId next = GetNextSibling(node);
        if (next.IsOk())
            return next;
    }
    return wxTreeItemId();
}

wxTreeItemId CXTreeCtrl::PrevShown(const wxTreeItemId& item) const
{
    wxTreeItemId prev = GetPrevSibling(item);
    if (!prev.IsOk())
        return GetItemParent(item);
    while (ItemHasChildren(prev) && IsExpanded(prev))
        prev = GetLastChild(prev);
    return prev;
}

wxTreeItemId CXTreeCtrl::LastVisibleItem() const
{
    wxTreeItemId last = GetFirstVisibleItem();
    if (!last.IsOk())
        return last;
    for (wxTreeItemId next = NextShown(last); next.IsOk() && IsVisible(next); next = NextShown(next))
        last = next;
    return last;
}

void CXTreeCtrl::ScrollOneLine(bool up)
{
    const wxTreeItemId first = GetFirstVisibleItem();
    if (!first.IsOk())
        return;
    if (up) {
        const wxTreeItemId prev = PrevShown(first);
        if (prev.IsOk())
            ScrollTo(prev);
        // The rows may have moved under a resting cursor, so the target is set here without
        // waiting for a mouse move. At the very top nothing scrolls, and the first visible node
        // becomes the target all the same.
        ShowDropTarget(GetFirstVisibleItem());
    } else {
        const wxTreeItemId next = NextShown(LastVisibleItem());
        if (next.IsOk())
            ScrollTo(next);
        ShowDropTarget(LastVisibleItem());
    }
    UpdateDragCursor();
}

wxTreeItemId CXTreeCtrl::CopyTreeItem(const wxTreeItemId& item, const wxTreeItemId& newParent,
                                      const wxTreeItemId& after)
{
    const auto* data = dynamic_cast<const CManageNodeData*>(GetItemData(item));
    // The tree deletes a node's data together with the node, so the copy needs its own clone; a
    // shared pointer would dangle once the original is deleted.
    CManageNodeData* copy = data ? data->Clone() : nullptr;
    const wxString text = GetItemText(item);
    const int image = GetItemImage(item, wxTreeItemIcon_Normal);
    const int selected = GetItemImage(item, wxTreeItemIcon_Selected);
    const wxTreeItemId created = after.IsOk() ? InsertItem(newParent, after, text, image, selected, copy)
                                              : AppendItem(newParent, text, image, selected, copy);
    const int state = GetItemState(item);
    if (state != wxTREE_ITEMSTATE_NONE)
        SetItemState(created, state);
    if (IsBold(item))
        SetItemBold(created);
    return created;
}

wxTreeItemId CXTreeCtrl::MoveTreeItem(const wxTreeItemId& item, const wxTreeItemId& newParent,
                                      const wxTreeItemId& after, std::map<void*, wxTreeItemId>& moved)
{
    const wxTreeItemId created = CopyTreeItem(item, newParent, after);
    moved[item.GetID()] = created;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk(); child = GetNextChild(item, cookie))
        MoveTreeItem(child, created, wxTreeItemId(), moved);
    // Comes after the children are copied, since a node without children cannot be opened.
    if (IsExpanded(item))
        Expand(created);
    return created;
}

wxTreeItemId CXTreeCtrl::MoveAndSelect(const wxTreeItemId& dragged, const wxTreeItemId& parent,
                                       const wxTreeItemId& after)
{
    std::map<void*, wxTreeItemId> moved;
    const wxTreeItemId created = MoveTreeItem(dragged, parent, after, moved);
    // The owner gets the map while both subtrees still exist, so it can exchange the ids it holds
    // before Delete sends deletion events for the old nodes.
    if (m_pOwnerPane)
        m_pOwnerPane->OnTreeItemsMoved(moved);
    Delete(dragged);
    SelectItem(created);
    return created;
}

DropAction CXTreeCtrl::DropItem(const wxTreeItemId& dragged, const wxTreeItemId& target)
{
    // A drop rewrites records a task's worker may own.
    if (!dragged.IsOk() || dragged == target || !m_pOwnerPane || IsJinduRunning())
        return DropAction::Nothing;
    if (target.IsOk())
        Expand(target);
    const TreeItemObject draggedObject = m_pOwnerPane->FindTreeItemObject(dragged);
    const TreeItemObject targetObject =
        target.IsOk() ? m_pOwnerPane->FindTreeItemObject(target) : TreeItemObject{};
    const bool sameParent = target.IsOk() && GetItemParent(target) == GetItemParent(dragged);
    const DropAction action =
        DecideDrop(draggedObject.kind, Depth(dragged), target.IsOk() ? targetObject.kind : TreeNodeKind::None,
                   target.IsOk() ? Depth(target) : 0, sameParent);
    switch (action) {
    case DropAction::Nothing:
        if (auto* app = dynamic_cast<CVeltranoApp*>(wxTheApp); app && app->GetMainFrame())
            app->GetMainFrame()->SetStatusPaneText(wxString::FromUTF8(kRefusedDropText), this);
        return action;
    case DropAction::IntoLast:
        MoveAndSelect(dragged, target.IsOk() ? target : GetRootItem(), wxTreeItemId());
        // The layout is stored after the tree has changed, the other way round from DropDrawing,
        // so Nothing from here does not mean the nodes stayed where they were.
        return m_pOwnerPane->StoreRegisterLayout() ? action : DropAction::Nothing;
    case DropAction::After:
        MoveAndSelect(dragged, GetItemParent(target), target);
        return m_pOwnerPane->StoreRegisterLayout() ? action : DropAction::Nothing;
    case DropAction::ReorderDrawing:
        return DropDrawing(dragged, target);
    }
    return DropAction::Nothing;
}

DropAction CXTreeCtrl::DropDrawing(const wxTreeItemId& dragged, wxTreeItemId target)
{
    const TreeItemObject draggedObject = m_pOwnerPane->FindTreeItemObject(dragged);
    if (!draggedObject.drawing || !draggedObject.project)
        return DropAction::Nothing;
    const wxTreeItemId projectItem = GetItemParent(dragged);

    // A drawing dropped on a table node goes before every other drawing:
    // after the last table node.
    std::vector<Drawing*> order;
    wxTreeItemId lastTable;
    bool toFront = false;
    if (m_pOwnerPane->FindTreeItemObject(target).kind == TreeNodeKind::Table)
        toFront = true;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(projectItem, cookie); child.IsOk();
         child = GetNextChild(projectItem, cookie)) {
        const TreeItemObject object = m_pOwnerPane->FindTreeItemObject(child);
        if (object.kind == TreeNodeKind::Table) {
            lastTable = child;
            continue;
        }
        if (object.kind != TreeNodeKind::Drawing || child == dragged)
            continue;
        // With drawings A, B, C and A dropped on C, A is passed over when met, B and C are pushed,
        // and A follows C: B, C, A. Passing over the dragged node keeps it from appearing twice.
        order.push_back(object.drawing);
        if (!toFront && child == target)
            order.push_back(draggedObject.drawing);
    }
    if (toFront) {
        order.insert(order.begin(), draggedObject.drawing);
        // MoveAndSelect inserts after this node, so the tree shows the stored order: the tables,
        // the dragged drawing, then the others.
        target = lastTable;
    }
    // The order is stored first: a store that fails leaves the tree as the
    // database has it.
    if (!m_pOwnerPane->StoreDrawingOrder(*draggedObject.project, order))
        return DropAction::Nothing;
    MoveAndSelect(dragged, projectItem, target);
    return DropAction::ReorderDrawing;
}
