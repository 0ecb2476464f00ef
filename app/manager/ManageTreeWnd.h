// The project tree pane "工程管理器窗口" of the project manager window: the
// tree of registered directories and projects with each project's table and
// drawing nodes. Clicking a node opens its project and fills the information
// rows of the manager's view; double-clicking a table or drawing node opens
// its window; right-clicking shows the project commands; nodes are renamed
// in place and dragged (CXTreeCtrl).
//
// The tree is built from the register on a worker, which hands the finished
// arrangement to the user-interface thread; until then the tree shows its
// root alone.
#pragma once

#include "app/manager/TreeNodes.h"
#include "settings/store/ProjectRegister.h"
#include "platform/Worker.h"

#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/treebase.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CXTreeCtrl;
class CManageView;
class wxMenu;

class CManageTreeWnd : public wxPanel {
public:
    enum { IDD_PANE = 149 };

    // The commands of the context menu (the pane's command range 535-572).
    enum Command {
        ID_ADD_PROJECT = 535,
        ID_ADD_DRAWING = 536,
        ID_ADD_DIRECTORY = 538,
        ID_COPY_DRAWING = 539,
        ID_PASTE_DRAWING = 540,
        ID_COPY_PROFILE = 541,
        ID_PASTE_PROFILE = 542,
        ID_REMOVE_PROJECT = 543,
        ID_DELETE_DRAWING = 544,
        ID_IMPORT_TEMPLATE = 545,
        ID_EXPORT_TEMPLATE = 546,
        ID_RECALC_ROWS = 547,
        ID_RECALC_ROWS_ALT = 548,
        ID_REPLACE_DRAWING = 549,
        ID_COPY_NORM_LIBRARY = 550,
        ID_OPEN_PROJECT_FOLDER = 551,
        ID_BACKUP_MANAGER = 552,
        ID_RENAME = 553,
        ID_ADD_LAYOUT_DRAWING = 554,
        ID_STRAIGHT_DISTANCE = 555,
        ID_TYPE_ELECTRIC = 556,
        ID_TYPE_WATER = 557,
        ID_TYPE_FIRE = 558,
        ID_TYPE_VENT = 559,
        ID_BATCH_REMOVE = 560,
        ID_SWITCH_REVIEW = 561,
        ID_SAVE_PROJECT_AS = 562,
        ID_PROJECT_DOCUMENTS = 563,
        ID_SET_REVIEW_PASSWORD = 564,
        ID_TYPE_DECORATION = 565,
        ID_NEW_PROJECT = 572,
        ID_FIRST_COMMAND = 535,
        ID_LAST_COMMAND = 572,
    };

    // The manager's view, whose list takes the information rows.
    CManageTreeWnd(wxWindow* parent, CManageView* view);
    ~CManageTreeWnd() override;

    CXTreeCtrl* GetTree() const { return m_wndTree; }
    CManageView* GetView() const { return m_pView; }

    // True once the worker's arrangement has been put into the tree.
    bool IsTreeBuilt() const { return m_bTreeBuilt; }
    // Empties the tree to its root and builds it again from the register.
    void BuildProjectTree();

    // What a node stands for; kind None for an invalid id and for a node
    // whose project or drawing is no longer registered.
    TreeItemObject FindTreeItemObject(const wxTreeItemId& item) const;
    // Appends a project's node (label: its name) under parent with its two
    // table nodes and a node per drawing it already lists; returns it.
    wxTreeItemId InsertProjectNodes(Project& project, const wxTreeItemId& parent);
    // The node of a registered project, or an invalid id.
    wxTreeItemId FindProjectItem(const Project* project) const;
    // The project's drawing nodes as its list of drawings is now (a drawing
    // window that made a drawing adds its node this way).
    void SyncDrawingNodes(Project& project);

    // Opens the current project when it is not open yet (database, project
    // record, drawings and their nodes) and hands it to the row loading.
    // Shows one message and returns false when the database cannot be opened.
    bool EnsureProjectOpen();
    // The same for any registered project.
    bool EnsureProjectOpen(Project& project);

    // The information rows of the view.
    void ShowRegisteredProjects();
    void ShowProjectInfo(const Project& project);
    void ShowTableInfo(const TableClass& table);
    void ShowDrawingInfo(const Drawing& drawing);
    // The rows of the current node, shown again whenever it or what it
    // stands for changes (a click, a right-click, a command, a rename).
    void ShowCurrentNodeInfo();
    // The project's rows changed: when the information rows count the rows
    // of its table or of one of its drawings, they count them again.
    void ShowRowCounts(const Project& project);

    // The mouse actions at a point of the tree (client coordinates), as the
    // tree's clicks run them.
    // A click on a table or drawing node of a project not yet open waits the
    // double-click time first: the opening it starts takes seconds under a
    // modal progress dialog, which would swallow the second press of a
    // double-click meant to open that table or drawing.
    void OnProjectTreeClick(const wxPoint& point);
    bool IsClickWaiting() const { return m_clickWait.IsRunning(); }
    void OnProjectTreeDblClick(const wxPoint& point);
    void OnProjectTreeRightClick(const wxPoint& point);

    // The end of a label edit of `item` with the typed text: renames the
    // directory, drawing or project with the checks and messages of each
    // kind. The label changes only when the rename is stored.
    void RenameNode(const wxTreeItemId& item, const wxString& typed);

    // The context menu for the current-node state (complete; an entry is
    // enabled when its node kind allows it and its command is carried out).
    std::unique_ptr<wxMenu> BuildContextMenu(TreeNodeKind kind) const;
    // Carries out a command of the range 535-572 on the current-node state.
    void OnProjectTreeCommand(int id);

    // The commands of the range are carried out by the project, drawing and
    // recycle-bin commands, each registering its handler here; a command
    // without one is shown disabled. The manager frame's toolbar commands
    // that act on the pane use the same table (32855 the recycle bin).
    using CommandHandler = std::function<void(CManageTreeWnd&)>;
    static void SetCommandHandler(int id, CommandHandler handler);
    static bool HasCommandHandler(int id);
    bool RunCommandHandler(int id);

    // How the context menu is shown; tests replace it to read the menu.
    using MenuPresenter = std::function<void(wxWindow& owner, wxMenu& menu, const wxPoint& point)>;
    static MenuPresenter SetMenuPresenter(MenuPresenter presenter);

    // The register as the tree now shows it, and storing it; on failure the
    // user is told and the tree is built again from the unchanged register.
    std::vector<RegisterEntry> CollectRegisterLayout() const;
    bool StoreRegisterLayout();
    // Stores a project's drawing order (drawings by name, in order); false,
    // with a message, when it could not be stored.
    bool StoreDrawingOrder(Project& project, const std::vector<Drawing*>& order);
    // After the tree moved nodes: the current node follows its copy.
    void OnTreeItemsMoved(const std::map<void*, wxTreeItemId>& moved);

    // The current-node state, set by a click or a right-click and read by
    // every command.
    Project* m_pCurProject = nullptr;
    wxTreeItemId m_hCurItem;
    TableClass* m_pCurTable = nullptr;
    Drawing* m_pCurDrawing = nullptr;
    void ClearCurrentNode();

private:
    struct LayoutNode;
    void ApplyLayout(std::vector<LayoutNode> layout);
    void SetCurrentNode(const wxTreeItemId& item, const TreeItemObject& object, bool withProjectTable);
    wxTreeItemId HitNode(const wxPoint& point) const;
    std::vector<wxTreeItemId> DrawingItems(const wxTreeItemId& projectItem) const;
    void RenameDirectory(const wxTreeItemId& item, const std::string& oldName, const std::string& newName);
    void RenameDrawing(const wxTreeItemId& item, Drawing& drawing, const std::string& newName);
    void RenameProject(const wxTreeItemId& item, Project& project, const std::string& newName);
    void OnMenuCommand(wxCommandEvent& event);
    void RunProjectTreeClick(const wxPoint& point);

    // Whose rows the information rows count: the project's table (no
    // drawing name) or one of its drawings; no project while they count none.
    // Kept apart from the current node, which a double-click clears while
    // the rows it showed stay.
    struct CountedRows {
        const Project* project = nullptr;
        std::optional<std::string> drawing;
    };
    CountedRows m_counted;

    CManageView* m_pView;
    CXTreeCtrl* m_wndTree = nullptr;
    wxPoint m_ptPress;             // where the left button went down
    bool m_bPressIsClick = false;  // until the press turns into a drag
    wxTimer m_clickWait;           // a click waiting for a possible double-click
    wxPoint m_ptWaitingClick;
    bool m_bTreeBuilt = false;
    int m_iBuildGeneration = 0;
    platform::Worker m_builder;
};
