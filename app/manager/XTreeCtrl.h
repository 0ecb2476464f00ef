// The tree control of the project tree pane, with dragging of nodes: a
// project or a directory moves to another place of the tree (the register
// is rewritten to the new order), a drawing moves among its project's
// drawings (the drawing order is stored). While dragging, a node held under
// the cursor for a moment opens, and the tree scrolls when the cursor nears
// its upper or lower edge.
#pragma once

#include "app/manager/TreeNodes.h"

#include <wx/timer.h>
#include <wx/treectrl.h>

#include <chrono>
#include <map>

class CManageTreeWnd;

class CXTreeCtrl : public wxTreeCtrl {
public:
    // The tree's control id; as a window it carries the id's alias
    // (cmd::MenuId), window ids ending below 0x7FFF.
    enum { IDC_TREE = 32783 };
    enum TimerId { TIMER_HOVER = 1, TIMER_SCROLL = 2 };
    static constexpr int kDragStartMs = 60;      // a press this recent starts no drag
    static constexpr int kHoverMs = 800;         // a node held this long under the cursor opens
    static constexpr int kScrollTickMs = 40;
    static constexpr int kLeftStripPx = 20;      // dropping here means "under the root, last"
    static constexpr int kEdgePx = 10;
    static constexpr int kEdgeStepPx = 20;

    CXTreeCtrl(wxWindow* parent, CManageTreeWnd* owner);
    ~CXTreeCtrl() override;

    CManageTreeWnd* m_pOwnerPane;

    bool IsDragging() const { return m_bDragging; }
    wxTreeItemId GetDragItem() const { return m_hDragItem; }
    wxTreeItemId GetDropItem() const { return m_hDropItem; }

    // Drops `dragged` on `target` (an invalid id: no target, which counts as
    // the root) as releasing the button there does. Returns the action that
    // was carried out (Nothing when refused or when storing failed).
    DropAction DropItem(const wxTreeItemId& dragged, const wxTreeItemId& target);

    // Inserts a copy of one node (text, images, data, state) under
    // newParent, after `after` (invalid: last). Returns the new node.
    wxTreeItemId CopyTreeItem(const wxTreeItemId& item, const wxTreeItemId& newParent, const wxTreeItemId& after);
    // Copies a node with its whole subtree the same way and records in
    // `moved` which new node each old one became; the caller deletes the old
    // subtree.
    wxTreeItemId MoveTreeItem(const wxTreeItemId& item, const wxTreeItemId& newParent, const wxTreeItemId& after,
                              std::map<void*, wxTreeItemId>& moved);

    // Number of steps from a node up to the root (the root has 0).
    int Depth(const wxTreeItemId& item) const;

    // Scroll rate of the edge scrolling: a line every `period` ticks of the
    // edge-scroll timer for a cursor `distance` pixels past the edge zone's
    // inner line.
    static int ScrollPeriod(int distance);

private:
    void OnLButtonDown(wxMouseEvent& event);
    void OnBeginDrag(wxTreeEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnLButtonUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnTimer(wxTimerEvent& event);

    void EndDrag();
    void ShowDropTarget(const wxTreeItemId& item);
    void UpdateDragCursor();
    void ScrollOneLine(bool up);
    wxTreeItemId LastVisibleItem() const;
    wxTreeItemId NextShown(const wxTreeItemId& item) const;
    wxTreeItemId PrevShown(const wxTreeItemId& item) const;
    DropAction DropDrawing(const wxTreeItemId& dragged, wxTreeItemId target);
    wxTreeItemId MoveAndSelect(const wxTreeItemId& dragged, const wxTreeItemId& parent, const wxTreeItemId& after);

    std::chrono::steady_clock::time_point m_dwLastClickTick;
    bool m_bDragging = false;
    wxTreeItemId m_hDragItem;
    wxTreeItemId m_hDropItem;
    wxTreeItemId m_hHighlighted;  // the node shown drop-highlighted
    wxTimer m_hoverTimer;
    wxTimer m_scrollTimer;
    wxPoint m_ptLastMouse;        // client coordinates
    int m_nScrollTicks = 0;
};
