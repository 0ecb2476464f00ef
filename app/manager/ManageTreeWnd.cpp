/*
 * Fills and runs the project tree, with directories, projects, four tables for each project and
 * its drawings, and shows information rows for the current node in the view. A build empties the
 * tree, matches the stored register with the loaded projects on a worker and then appends the
 * nodes in ApplyLayout. A mouse action turns a point into a node and the node into live records,
 * sets the current node, opens its project and then shows rows, a menu or a window. Nodes hold
 * plain pointers to projects and drawings, so code that replaces those records must renew the
 * nodes, and lookups go through FindTreeItemObject, which checks the pointers first. Clicks, menu
 * commands, renames and the opening of projects are refused while a task runs under the progress
 * dialog.
 */
#include "app/manager/ManageTreeWnd.h"
#include "project/ProjectNames.h"

#include "app/MainFrame.h"
#include "app/ManageView.h"
#include "app/VeltranoApp.h"
#include "project/ProjectNameFile.h"
#include "app/manager/WindowOpeners.h"
#include "app/manager/XTreeCtrl.h"
#include "app/project/LoadRows.h"
#include "ui/DialogJindu.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "platform/BinaryText.h"
#include "platform/FailureText.h"
#include "platform/Message.h"
#include "platform/WxText.h"

#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Type tags that folder names and some labels carry; a rename ignores them.
constexpr const char* kTypeTags[] = {"【风】", "【电】", "【水】", "【消】"};

// After a removal the search goes on at the same position, not behind it, so tags that follow each
// other directly are all found: "【风】【风】空调" loses its first tag at 0, finds the next one again at 0
// and ends as "空调".
std::string WithoutTypeTags(std::string text)
{
    for (const char* tag : kTypeTags) {
        const std::string_view t(tag);
        for (auto at = text.find(t); at != std::string::npos; at = text.find(t, at))
            text.erase(at, t.size());
    }
    return text;
}

// Rereads the project record and the drawing list of an opened project into
// the records that already exist: a drawing keeps its object when its name
// is still there, so nodes and windows pointing at it stay valid.
void RereadProject(ManageFile& store, Project& project)
{
    // Everything is read into a scratch project first, so a read that throws leaves the existing
    // records as they were.
    Project fresh;
    store.Access_ReadProject(project.Db(), fresh);
    // An empty stored name does not wipe out the name already known.
    project.strName = fresh.strName.empty() ? project.strName : fresh.strName;
    project.strProjectType = fresh.strProjectType;
    // Only the row count is taken over here. The rows themselves are loaded later, by
    // EnsureProjectOpen.
    project.pTable->iRowCount = fresh.pTable->iRowCount;
    project.iFileCount = fresh.iFileCount;
    project.iShenji = fresh.iShenji;
    project.strSHMima = fresh.strSHMima;
    project.iZuiduanFlag = fresh.iZuiduanFlag;

    // The new list follows the order of the records just read. Each record looks for an old
    // drawing of the same name and takes it over; the place it leaves in the old list becomes
    // null, which is why the search tests the pointer before it reads the name.
    std::vector<std::unique_ptr<Drawing>> drawings;
    for (auto& read : fresh.listDrawing) {
        std::unique_ptr<Drawing> kept;
        for (auto& old : project.listDrawing)
            if (old && old->strName == read->strName) {
                kept = std::move(old);
                break;
            }
        if (kept) {
            // The record is read again; a drawing model already loaded stays.
            auto model = std::move(kept->pCadManage);
            *kept = std::move(*read);
            // The assignment above wrote over the whole record, so the model set aside before it
            // has to be put back.
            kept->pCadManage = std::move(model);
        } else
            kept = std::move(read);
        // The back pointer must name the lasting project: the scratch project it was read into
        // ends with this function.
        kept->pProject = &project;
        drawings.push_back(std::move(kept));
    }
    // What is still in the old list found no record of its name and is destroyed by the assignment
    // below. A copied drawing among them must be forgotten first, or a later paste would work with
    // a dead pointer.
    for (const auto& gone : project.listDrawing)
        if (gone && wxGetApp().m_pCopiedDrawing == gone.get()) {
            wxGetApp().m_pCopiedDrawing = nullptr;
            wxGetApp().m_pCopiedDrawingProject = nullptr;
        }
    project.listDrawing = std::move(drawings);
}

// Built on first use, so a handler can be registered before any pane exists. The table is static
// and therefore shared by every pane.
std::map<int, CManageTreeWnd::CommandHandler>& CommandHandlers()
{
    static std::map<int, CManageTreeWnd::CommandHandler> handlers;
    return handlers;
}

// Empty unless SetMenuPresenter was called; a right click then shows the menu with PopupMenu.
CManageTreeWnd::MenuPresenter& Presenter()
{
    static CManageTreeWnd::MenuPresenter presenter;
    return presenter;
}

}  // namespace

// One entry of the tree's first level as the builder hands it over.
struct CManageTreeWnd::LayoutNode {
    bool bDirectory = false;
    std::string strLabel;
    // Stays null for a directory. A register row that finds no project is left out of the layout
    // instead of being handed over with a null here.
    Project* pProject = nullptr;
    // Filled for directories only, in the order of the register.
    std::vector<Project*> listMembers;
};

// The tree control comes first because the handlers below are bound to it, and the first build
// comes last, when they are all in place.
CManageTreeWnd::CManageTreeWnd(wxWindow* parent, CManageView* view)
    : wxPanel(parent, IDD_PANE, wxDefaultPosition, wxSize(280, 260), wxTAB_TRAVERSAL, "149"), m_pView(view)
{
    m_wndTree = new CXTreeCtrl(this, this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_wndTree, 1, wxEXPAND);
    SetSizer(sizer);

    // The pane has no menu of its own; only the nodes have one.
    Bind(wxEVT_CONTEXT_MENU, [](wxContextMenuEvent&) {});
    Bind(wxEVT_MENU, &CManageTreeWnd::OnMenuCommand, this, ID_FIRST_COMMAND, ID_LAST_COMMAND);
    // A veto stops the edit field from opening at all. Returning without one allows the edit, so
    // the root, the tables and nodes whose record is gone are the ones refused.
    Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, [this](wxTreeEvent& event) {
        if (IsJinduRunning()) {
            event.Veto();
            return;
        }
        switch (FindTreeItemObject(event.GetItem()).kind) {
        case TreeNodeKind::Directory:
        case TreeNodeKind::Project:
        case TreeNodeKind::Drawing:
            return;
        default:
            event.Veto();
        }
    });
    Bind(wxEVT_TREE_END_LABEL_EDIT, [this](wxTreeEvent& event) {
        // The control never takes the typed text itself: the label changes
        // only when the rename has been stored.
        event.Veto();
        if (!event.IsEditCancelled() && !IsJinduRunning())
            RenameNode(event.GetItem(), event.GetLabel());
    });
    // A deleted node's id must not be used again, so the current item lets go of it. The record
    // pointers beside it stay, which SyncDrawingNodes relies on to find the current drawing again
    // among the new nodes.
    Bind(wxEVT_TREE_DELETE_ITEM, [this](wxTreeEvent& event) {
        if (event.GetItem() == m_hCurItem)
            m_hCurItem = wxTreeItemId();
        event.Skip();
    });
    // The mouse actions run after the tree has taken the input itself (its
    // selection), in the order they came, and are dropped when a task under
    // the progress dialog starts before they run. A click is a press and a
    // release without a drag between, acting at the place pressed.
    m_clickWait.SetOwner(this);
    // The waiting click is kept as a point and not as a node, so the node is looked up afresh when
    // the timer fires and may have been renewed meanwhile.
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (!IsJinduRunning())
            RunProjectTreeClick(m_ptWaitingClick);
    }, m_clickWait.GetId());
    m_wndTree->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
        m_ptPress = event.GetPosition();
        m_bPressIsClick = true;
        event.Skip();
    });
    m_wndTree->Bind(wxEVT_TREE_BEGIN_DRAG, [this](wxTreeEvent& event) {
        m_bPressIsClick = false;
        event.Skip();
    });
    m_wndTree->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
        // The flag is read and cleared in one step, so one press gives at most one click. The
        // point is copied because another press may overwrite m_ptPress before the deferred action
        // runs.
        if (std::exchange(m_bPressIsClick, false) && !m_wndTree->IsDragging()) {
            const wxPoint point = m_ptPress;
            DeferUserAction(*this, [this, point] { OnProjectTreeClick(point); });
        }
        event.Skip();
    });
    m_wndTree->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& event) {
        m_bPressIsClick = false;  // the second press of a double-click is no click of its own
        const wxPoint point = event.GetPosition();
        DeferUserAction(*this, [this, point] { OnProjectTreeDblClick(point); });
        event.Skip();
    });
    m_wndTree->Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& event) {
        const wxPoint point = event.GetPosition();
        DeferUserAction(*this, [this, point] { OnProjectTreeRightClick(point); });
        event.Skip();
    });
    // While a worker owns project records the tree takes no input at all,
    // not even its own selection or label editing; bound last, so that it
    // is asked first.
    const auto refuseWhileTaskRuns = [](wxEvent& event) {
        // Skipping passes the event on to the handlers bound earlier and to the control itself;
        // leaving it unskipped ends its way here.
        if (!IsJinduRunning())
            event.Skip();
    };
    for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP,
                            wxEVT_RIGHT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_MIDDLE_DCLICK})
        m_wndTree->Bind(type, refuseWhileTaskRuns);
    for (const auto type : {wxEVT_KEY_DOWN, wxEVT_KEY_UP, wxEVT_CHAR})
        m_wndTree->Bind(type, refuseWhileTaskRuns);

    BuildProjectTree();
}

CManageTreeWnd::~CManageTreeWnd()
{
    // The tree reports the deletion of its nodes to this pane: it goes
    // while the pane is still whole.
    DestroyChildren();
    m_wndTree = nullptr;
}

// The mouse actions call this before they set a node, so whatever SetCurrentNode leaves alone is
// null afterwards: after a click on a drawing, for example, there is no current table.
void CManageTreeWnd::ClearCurrentNode()
{
    m_pCurProject = nullptr;
    m_hCurItem = wxTreeItemId();
    m_pCurTable = nullptr;
    m_pCurDrawing = nullptr;
}

// ---- building -------------------------------------------------------------

void CManageTreeWnd::BuildProjectTree()
{
    // Each build takes the next number, and a result that carries another number is dropped. If
    // build 2 starts while build 1 is still reading, the layout of build 1 arrives with 1, finds 2
    // in the member and is ignored, so nodes are not appended twice.
    const int generation = ++m_iBuildGeneration;
    m_bTreeBuilt = false;
    ClearCurrentNode();
    m_wndTree->DeleteAllItems();
    m_wndTree->AddRoot(platform::ToWx(kRootLabel), IMAGE_ROOT, -1, new CManageNodeData(TreeNodeKind::Root));

    // The worker reads the register on a connection of its own and matches
    // it against a copy of the project list, so that it shares nothing
    // with the user-interface thread.
    std::vector<std::pair<std::string, Project*>> projects;
    // The folders are copied as text, but the project pointers serve the worker only as tokens: it
    // passes them along without reading through them. ApplyLayout compares them with the live list
    // before they are used.
    for (const auto& project : wxGetApp().m_listProject)
        projects.emplace_back(project->strFolder, project.get());
    // Without a settings database the path is empty, the worker reads nothing and the tree ends up
    // with its root alone.
    const fs::path settingsFile = wxGetApp().m_dbSet ? wxGetApp().m_dbSet->Path() : fs::path();

    m_builder.OnFailure([this, generation](std::exception_ptr error) {
        if (generation != m_iBuildGeneration)
            return;
        // A failed build counts as finished too, although the tree then holds only its root.
        m_bTreeBuilt = true;
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            platform::ShowMessage(platform::ToWx("工程目录读取失败：") + platform::ToWx(platform::FailureText(e)),
                                  platform::MessageButtons::Ok, platform::MessageIcon::Warning, this);
        }
    });
    m_builder.Start([this, generation, projects = std::move(projects), settingsFile](platform::Worker& self) {
        std::vector<LayoutNode> layout;
        if (!settingsFile.empty()) {
            platform::Database db = platform::Database::Open(settingsFile, platform::OpenMode::ReadOnly);
            const std::vector<RegisterEntry> entries = ReadProjectRegister(db);
            // Each register row takes the next project read from its folder:
            // a folder registered twice was read twice at start-up.
            std::map<std::string, std::deque<Project*>> byFolder;
            // Projects that share a folder queue up in the order of the project list.
            for (const auto& [folder, project] : projects)
                byFolder[folder].push_back(project);
            // Gives null when the folder is unknown or its queue is used up. With two projects
            // read from one folder, the first register row gets the first, the second row the
            // second, and a third row gets null.
            auto take = [&byFolder](const std::string& folder) -> Project* {
                const auto found = byFolder.find(folder);
                if (found == byFolder.end() || found->second.empty())
                    return nullptr;
                Project* project = found->second.front();
                found->second.pop_front();
                return project;
            };
            for (const RegisterEntry& entry : entries) {
                LayoutNode node;
                node.bDirectory = entry.bDirectory;
                if (entry.bDirectory) {
                    node.strLabel = entry.strName;
                    // Members without a project are left out, but the directory itself stays in
                    // the layout even when it ends up empty.
                    for (const std::string& folder : entry.listMembers)
                        if (Project* project = take(folder))
                            node.listMembers.push_back(project);
                } else {
                    node.pProject = take(entry.strPath);
                    if (!node.pProject)
                        continue;
                }
                layout.push_back(std::move(node));
            }
        }
        // The nodes must be made on the user-interface thread, so the finished layout is passed
        // over through CallAfter. The lambda is mutable so that it can move the layout on instead
        // of copying it.
        self.CallAfter([this, generation, layout = std::move(layout)]() mutable {
            if (generation == m_iBuildGeneration)
                ApplyLayout(std::move(layout));
        });
    });
}

void CManageTreeWnd::ApplyLayout(std::vector<LayoutNode> layout)
{
    // Projects may have been removed while the worker ran.
    std::set<const Project*> registered;
    for (const auto& project : wxGetApp().m_listProject)
        registered.insert(project.get());
    auto usable = [&registered](const Project* project) {
        // The order of the tests matters: the pointer may belong to a project that is already
        // destroyed, so its name is read only after the pointer was found in the live list.
        return project && registered.count(project) != 0 && !project->strName.empty();
    };

    const wxTreeItemId root = m_wndTree->GetRootItem();
    // Frozen, the control does not repaint for each of the nodes appended below.
    m_wndTree->Freeze();
    for (const LayoutNode& node : layout) {
        if (node.bDirectory) {
            const wxTreeItemId directory =
                m_wndTree->AppendItem(root, platform::ToWx(node.strLabel), IMAGE_DIRECTORY, -1,
                                      new CManageNodeData(TreeNodeKind::Directory));
            for (Project* project : node.listMembers)
                if (usable(project))
                    InsertProjectNodes(*project, directory);
        } else if (usable(node.pProject)) {
            InsertProjectNodes(*node.pProject, root);
        }
    }
    m_wndTree->Expand(root);
    m_wndTree->Thaw();
    m_bTreeBuilt = true;
}

// Puts the four table nodes ahead of the drawings. SyncDrawingNodes depends on that order: it
// deletes the drawing nodes and appends new ones at the end, which leaves the tables where they
// are. The tree owns the node data objects and deletes them with their nodes.
wxTreeItemId CManageTreeWnd::InsertProjectNodes(Project& project, const wxTreeItemId& parent)
{
    const wxTreeItemId item = m_wndTree->AppendItem(parent, platform::ToWx(ProjectNodeLabel(project.strProjectType, project.strName)), IMAGE_PROJECT, -1,
                                                    new CManageNodeData(TreeNodeKind::Project, &project));
    for (const char* table : {kSummaryTable, kBillSummaryTable, kStatisticsTable, kDetailTable})
        m_wndTree->AppendItem(item, platform::ToWx(table), IMAGE_TABLE, -1,
                              new CManageNodeData(TreeNodeKind::Table, &project, nullptr, table));
    const int drawingImage = project.iShenji ? IMAGE_DRAWING_REVIEW : IMAGE_DRAWING;
    for (const auto& drawing : project.listDrawing)
        m_wndTree->AppendItem(item, platform::ToWx(drawing->strName), drawingImage, -1,
                              new CManageNodeData(TreeNodeKind::Drawing, &project, drawing.get()));
    return item;
}

// ---- nodes ----------------------------------------------------------------

TreeItemObject CManageTreeWnd::FindTreeItemObject(const wxTreeItemId& item) const
{
    // The kind stays None until every check for the node has passed. A caller that gets Project,
    // Table or Drawing may therefore use the project pointer, and for Drawing the drawing pointer,
    // without checks of its own.
    TreeItemObject object;
    if (!item.IsOk())
        return object;
    if (item == m_wndTree->GetRootItem()) {
        object.kind = TreeNodeKind::Root;
        object.kindText = "工程管理器";
        return object;
    }
    const auto* data = dynamic_cast<const CManageNodeData*>(m_wndTree->GetItemData(item));
    if (!data)
        return object;
    if (data->m_kind == TreeNodeKind::Directory) {
        object.kind = TreeNodeKind::Directory;
        object.kindText = "目录";
        return object;
    }
    // Nothing is read through the project pointer before it is known to be registered. The node of
    // a removed project resolves to None instead.
    if (!wxGetApp().IsRegistered(data->m_pProject))
        return object;
    switch (data->m_kind) {
    case TreeNodeKind::Project:
        object.kindText = "工程";
        break;
    case TreeNodeKind::Table:
        object.kindText = data->m_strTable;
        object.table = data->m_pProject->pTable.get();
        break;
    case TreeNodeKind::Drawing:
        // The project may have dropped this drawing since the node was made; the node then
        // resolves to None as well.
        if (!data->m_pProject->HoldsDrawing(data->m_pDrawing))
            return object;
        object.kindText = "图";
        object.drawing = data->m_pDrawing;
        break;
    default:
        return object;
    }
    object.kind = data->m_kind;
    object.project = data->m_pProject;
    return object;
}

wxTreeItemId CManageTreeWnd::FindProjectItem(const Project* project) const
{
    // A project sits either directly under the root or one level down in a directory, so two
    // levels are searched. The children of other projects are passed on the way, but they are
    // tables and drawings and fail the test of the kind.
    const wxTreeItemId root = m_wndTree->GetRootItem();
    if (!root.IsOk() || !project)
        return wxTreeItemId();
    // Pointers are only compared here, not followed, so a node whose project is gone does no harm
    // to the search.
    auto isProject = [this, project](const wxTreeItemId& item) {
        const auto* data = dynamic_cast<const CManageNodeData*>(m_wndTree->GetItemData(item));
        return data && data->m_kind == TreeNodeKind::Project && data->m_pProject == project;
    };
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_wndTree->GetFirstChild(root, cookie); child.IsOk();
         child = m_wndTree->GetNextChild(root, cookie)) {
        if (isProject(child))
            return child;
        // The inner walk needs a cookie of its own; sharing one would make the outer walk lose its
        // place.
        wxTreeItemIdValue inner;
        for (wxTreeItemId member = m_wndTree->GetFirstChild(child, inner); member.IsOk();
             member = m_wndTree->GetNextChild(child, inner))
            if (isProject(member))
                return member;
    }
    return wxTreeItemId();
}

std::vector<wxTreeItemId> CManageTreeWnd::DrawingItems(const wxTreeItemId& projectItem) const
{
    // Table nodes are passed over. The result keeps the order of display, which SyncDrawingNodes
    // compares position by position with the project's list.
    std::vector<wxTreeItemId> items;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_wndTree->GetFirstChild(projectItem, cookie); child.IsOk();
         child = m_wndTree->GetNextChild(projectItem, cookie)) {
        const auto* data = dynamic_cast<const CManageNodeData*>(m_wndTree->GetItemData(child));
        if (data && data->m_kind == TreeNodeKind::Drawing)
            items.push_back(child);
    }
    return items;
}

// Brings the drawing nodes into line with the project's list. When both hold the same drawings in
// the same order, the nodes stay and only text and picture are set; otherwise all drawing nodes of
// the project are made anew, which ends the ids other code may have kept.
void CManageTreeWnd::SyncDrawingNodes(Project& project)
{
    const wxTreeItemId projectItem = FindProjectItem(&project);
    if (!projectItem.IsOk())
        return;
    const int image = project.iShenji ? IMAGE_DRAWING_REVIEW : IMAGE_DRAWING;
    std::vector<wxTreeItemId> items = DrawingItems(projectItem);
    // Drawings are compared by address and not by name. RereadProject keeps the objects of
    // drawings whose names are still stored, so reopening an unchanged project ends in the branch
    // that keeps the nodes.
    bool same = items.size() == project.listDrawing.size();
    for (size_t i = 0; same && i < items.size(); ++i)
        same = static_cast<CManageNodeData*>(m_wndTree->GetItemData(items[i]))->m_pDrawing ==
               project.listDrawing[i].get();
    if (same) {
        // The nodes are those of the drawings: only the review state may
        // have changed their picture.
        for (size_t i = 0; i < items.size(); ++i) {
            m_wndTree->SetItemText(items[i], platform::ToWx(project.listDrawing[i]->strName));
            m_wndTree->SetItemImage(items[i], image);
        }
        return;
    }
    // Deleting the current node clears m_hCurItem through the delete handler, so the drawing's
    // address is what leads back to its new node. It is only compared below, since the object may
    // no longer exist.
    Drawing* current = m_pCurDrawing;
    for (const wxTreeItemId& item : items)
        m_wndTree->Delete(item);
    bool currentKept = false;
    for (const auto& drawing : project.listDrawing) {
        const wxTreeItemId item = m_wndTree->AppendItem(projectItem, platform::ToWx(drawing->strName), image, -1,
                                                        new CManageNodeData(TreeNodeKind::Drawing, &project,
                                                                            drawing.get()));
        if (drawing.get() == current) {
            m_hCurItem = item;
            currentKept = true;
        }
    }
    // A current drawing that got no new node is dropped and the project's node becomes the current
    // one, so the current item does not point at a deleted node.
    if (current && !currentKept) {
        m_pCurDrawing = nullptr;
        m_hCurItem = projectItem;
    }
}

// ---- opening projects --------------------------------------------------------

bool CManageTreeWnd::EnsureProjectOpen()
{
    // False also when the root, a directory or the empty space was clicked, as none of them sets a
    // current project.
    return m_pCurProject ? EnsureProjectOpen(*m_pCurProject) : false;
}

bool CManageTreeWnd::EnsureProjectOpen(Project& project)
{
    // A task's worker may own this project's records right now.
    if (IsJinduRunning())
        return false;
    // Remembered before the opening, because only a project opened by this very call is closed
    // again when its rows cannot be read. One that was open already stays open and the call still
    // returns true.
    const bool opening = !project.database;
    if (opening) {
        // The whole file is checked when the rows are loaded, under the
        // progress dialog; here only what the drawings need.
        if (!OpenProjectOrTell(this, project, ordaline::ProjectCheck::Light, RereadProject))
            return false;
        // Opening rereads the drawing list through RereadProject and may replace drawing objects,
        // so the nodes must take the new pointers before anything looks them up.
        SyncDrawingNodes(project);
    }
    // The rows of an opened project are read here, with the automatic
    // backup that goes with it. A project that failed its check stays
    // closed: the next click checks it again, and nothing works on a damaged
    // file meanwhile.
    if (project.pTable->listRow.empty() && !::LoadProjectRows(this, project) && opening) {
        ManageFile().Access_Close(project);
        return false;
    }
    return true;
}

// ---- information rows --------------------------------------------------------

void CManageTreeWnd::ShowRegisteredProjects()
{
    if (!m_pView)
        return;
    // With nothing counted, ShowRowCounts leaves this list alone; otherwise it would write counts
    // into the first two projects' rows.
    m_counted = {};
    m_pView->ClearRows();
    int number = 0;
    for (const auto& project : wxGetApp().m_listProject)
        m_pView->AddRow(wxString::Format("%d", ++number),
                        platform::ToWx(project->strName + " " + project->strProjectType),
                        platform::ToWx(project->strFolder));
}

void CManageTreeWnd::ShowProjectInfo(const Project& project)
{
    if (!m_pView)
        return;
    m_counted = {};
    m_pView->ClearRows();
    m_pView->AddRow("1", platform::ToWx("工程路径"), platform::ToWx(project.strFolder));
    // This is the number of drawings listed in memory, not the file count read from the project
    // record.
    m_pView->AddRow("2", platform::ToWx("图纸数量"), wxString::Format("%d", static_cast<int>(project.listDrawing.size())));
}

namespace {

// The first two information rows of a table and of a drawing: groups are
// main rows; rows count each main row with its related rows.
struct InfoRowCounts {
    int groups = 0;
    int rows = 0;
};

// Rows with a parent are skipped because their parent counts them through its child list. One main
// row with two related rows and one with none give 2 groups and (2 + 1) + (0 + 1) = 4 rows. With a
// drawing name, only the main row's drawing decides; a null name counts the whole table.
InfoRowCounts CountInfoRows(const TableClass& table, const std::string* drawName)
{
    InfoRowCounts counts;
    for (const auto& row : table.listRow) {
        if (row->pParent || (drawName && row->strDrawName != *drawName))
            continue;
        ++counts.groups;
        counts.rows += static_cast<int>(row->listChild.size()) + 1;
    }
    return counts;
}

// These must be the first two rows added after ClearRows, because ShowRowCounts later writes to
// positions 0 and 1.
void AddCountRows(CManageView& view, const TableClass& table, const std::string* drawName)
{
    const InfoRowCounts counts = CountInfoRows(table, drawName);
    view.AddRow("1", platform::ToWx("工程量组数"), wxString::Format("%d", counts.groups));
    view.AddRow("2", platform::ToWx("工程量条数"), wxString::Format("%d", counts.rows));
}

}  // namespace

void CManageTreeWnd::ShowTableInfo(const TableClass& table)
{
    if (!m_pView)
        return;
    // Remembers what the counts belong to, so that ShowRowCounts can refresh them. No drawing name
    // stands for the whole table.
    m_counted = {table.pProject, std::nullopt};
    m_pView->ClearRows();
    AddCountRows(*m_pView, table, nullptr);
}

void CManageTreeWnd::ShowDrawingInfo(const Drawing& drawing)
{
    if (!m_pView)
        return;
    m_counted = {};
    m_pView->ClearRows();
    Project* project = drawing.pProject;
    if (!project)
        return;
    // The name is copied, so a later refresh of the counts does not depend on the drawing object.
    m_counted = {project, drawing.strName};
    AddCountRows(*m_pView, *project->pTable, &drawing.strName);
    // The counts come from the rows in memory and can be shown for a closed project; the rows
    // after them need its database.
    if (!project->database)
        return;
    // The stored record, not the one in memory: a drawing without a record
    // shows the counts alone.
    try {
        ManageFile store(wxGetApp().m_strAppFolderA);
        for (const auto& stored : store.Access_ReadDraws(project->Db())) {
            if (stored->strName != drawing.strName)
                continue;
            m_pView->AddRow("3", platform::ToWx("对应文件"), platform::ToWx(stored->strFileName));
            m_pView->AddRow("4", platform::ToWx("横向比例"), platform::ToWx(stored->strBilichi));
            m_pView->AddRow("5", platform::ToWx("纵向比例"), platform::ToWx(stored->strBilichiZ));
            // An empty unit and "mm" both mean that the drawing was not scaled; any other text
            // counts as scaled.
            const bool scaled = !stored->strDanwei.empty() && stored->strDanwei != "mm";
            m_pView->AddRow("6", platform::ToWx("图纸缩放"),
                            scaled ? platform::ToWx("执行过软件中的“放大底图及底图上的测量图元”功能") : platform::ToWx("未缩放"));
        }
    } catch (const std::exception& e) {
        // A failed read becomes a row of its own, so merely selecting a drawing does not bring up
        // a message box. The counts above it stay.
        m_pView->AddRow("3", platform::ToWx("对应文件"), platform::ToWx("读取失败：") + platform::ToWx(platform::FailureText(e)));
    }
}

void CManageTreeWnd::ShowCurrentNodeInfo()
{
    // Starts from the current item and resolves it again instead of using the m_pCur pointers. A
    // command that removed the record, or a rebuild that cleared the item, therefore ends at None
    // and empties the list.
    const TreeItemObject object = FindTreeItemObject(m_hCurItem);
    switch (object.kind) {
    case TreeNodeKind::Root:
        ShowRegisteredProjects();
        break;
    case TreeNodeKind::Project:
        ShowProjectInfo(*object.project);
        break;
    case TreeNodeKind::Table:
        ShowTableInfo(*object.table);
        break;
    case TreeNodeKind::Drawing:
        ShowDrawingInfo(*object.drawing);
        break;
    case TreeNodeKind::Directory:  // keeps the rows of the node shown before
        break;
    case TreeNodeKind::None:  // the node is gone: nothing of it is shown
        m_counted = {};
        if (m_pView)
            m_pView->ClearRows();
        break;
    }
}

// Refreshes the two counts in place without rebuilding the list. It does nothing unless the rows
// shown are the counts of this very project, whether for its whole table or for one drawing.
void CManageTreeWnd::ShowRowCounts(const Project& project)
{
    if (!m_pView || m_counted.project != &project || !project.pTable)
        return;
    const InfoRowCounts counts = CountInfoRows(*project.pTable, m_counted.drawing ? &*m_counted.drawing : nullptr);
    m_pView->SetRowValue(0, wxString::Format("%d", counts.groups));
    m_pView->SetRowValue(1, wxString::Format("%d", counts.rows));
}

// ---- mouse -------------------------------------------------------------------

wxTreeItemId CManageTreeWnd::HitNode(const wxPoint& point) const
{
    // A node counts as hit only on its icon, state icon or label. The expand button, the
    // indentation and the space to the right of the label give an invalid item, which the callers
    // treat as a click beside the nodes.
    int flags = 0;
    const wxTreeItemId item = m_wndTree->HitTest(point, flags);
    if (item.IsOk() && (flags & (wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL |
                                 wxTREE_HITTEST_ONITEMSTATEICON)))
        return item;
    return wxTreeItemId();
}

// Sets only what belongs to the kind of node and clears nothing, so callers run ClearCurrentNode
// first. A left click on a project also makes its table current; a right click passes false and
// leaves the table unset. An object of kind None changes nothing.
void CManageTreeWnd::SetCurrentNode(const wxTreeItemId& item, const TreeItemObject& object, bool withProjectTable)
{
    switch (object.kind) {
    case TreeNodeKind::Root:
    case TreeNodeKind::Directory:
        m_hCurItem = item;
        break;
    case TreeNodeKind::Project:
        m_pCurProject = object.project;
        m_hCurItem = item;
        if (withProjectTable)
            m_pCurTable = object.project->pTable.get();
        break;
    case TreeNodeKind::Table:
        m_pCurTable = object.table;
        m_pCurProject = object.project;
        m_hCurItem = item;
        break;
    case TreeNodeKind::Drawing:
        m_pCurDrawing = object.drawing;
        m_pCurProject = object.project;
        m_hCurItem = item;
        break;
    case TreeNodeKind::None:
        break;
    }
}

void CManageTreeWnd::OnProjectTreeClick(const wxPoint& point)
{
    const TreeItemObject object = FindTreeItemObject(HitNode(point));
    const bool opensOnDoubleClick = object.kind == TreeNodeKind::Table || object.kind == TreeNodeKind::Drawing;
    // A project whose rows are still to be read (not open yet, or opened
    // again after a restore) reads them under a progress dialog: the first
    // click of a double-click must not start that, or the double-click
    // comes while it runs and opens nothing.
    if (opensOnDoubleClick && object.project &&
        (!object.project->database || object.project->pTable->listRow.empty())) {
        m_ptWaitingClick = point;
        // The metric is -1 where the platform does not know it, and the timer would read that as a
        // repeat of its last interval. The lower bound turns it into a wait of 1 ms.
        m_clickWait.StartOnce(std::max(1, wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC, m_wndTree)));
        return;
    }
    m_clickWait.Stop();  // a later click replaces the waiting one
    RunProjectTreeClick(point);
}

void CManageTreeWnd::RunProjectTreeClick(const wxPoint& point)
{
    ClearCurrentNode();
    // The point is tested again here because the call may come from the timer, after the tree has
    // changed.
    const wxTreeItemId item = HitNode(point);
    // The node has to be current before the opening, as EnsureProjectOpen without arguments works
    // on m_pCurProject.
    SetCurrentNode(item, FindTreeItemObject(item), true);
    // Open first, so that the rows shown are those of the opened project.
    EnsureProjectOpen();
    // The item now only tells whether a node was hit. Opening may have deleted it and made a new
    // one, so the rows come from m_hCurItem, which SyncDrawingNodes has kept up to date.
    if (item.IsOk())  // a click beside the nodes keeps the rows shown
        ShowCurrentNodeInfo();
}

void CManageTreeWnd::OnProjectTreeDblClick(const wxPoint& point)
{
    m_clickWait.Stop();  // the double-click opens the project itself
    ClearCurrentNode();
    TreeItemObject object = FindTreeItemObject(HitNode(point));
    // Only tables and drawings have a window to open. For these two kinds the lookup has also made
    // sure of the project, so it can be used below without a null test.
    if (object.kind != TreeNodeKind::Table && object.kind != TreeNodeKind::Drawing)
        return;
    if (!EnsureProjectOpen(*object.project))
        return;
    object = FindTreeItemObject(HitNode(point));  // opening may have renewed the drawing nodes
    CMainFrame* mainFrame = wxGetApp().GetMainFrame();
    // The kind is tested again because the second lookup may find something else at this point, or
    // nothing, once the nodes were renewed.
    if (object.kind == TreeNodeKind::Table)
        OpenTableWindow(mainFrame, object.table, object.kindText);
    else if (object.kind == TreeNodeKind::Drawing)
        OpenDrawingWindow(mainFrame, object.drawing, m_wndTree);
}

void CManageTreeWnd::OnProjectTreeRightClick(const wxPoint& point)
{
    m_clickWait.Stop();  // the menu's commands act on the node right-clicked
    ClearCurrentNode();
    // The point arrives in the tree's coordinates, but the menu is popped up on the pane, so it is
    // converted by way of the screen.
    const wxPoint menuPoint = ScreenToClient(m_wndTree->ClientToScreen(point));
    const wxTreeItemId item = HitNode(point);
    const TreeItemObject object = FindTreeItemObject(item);
    if (item.IsOk())
        m_wndTree->SelectItem(item);
    SetCurrentNode(item, object, false);
    EnsureProjectOpen();
    if (item.IsOk())
        ShowCurrentNodeInfo();
    // Only the kind is taken from the earlier lookup: opening the project may have replaced the
    // drawing it points to. The current project must be set by now, since the menu reads its
    // review state and settings.
    std::unique_ptr<wxMenu> menu = BuildContextMenu(object.kind);
    // PopupMenu returns once the menu is closed, so the menu can be destroyed at the end of this
    // function. A presenter that wants to keep anything of the menu has to take it during the
    // call.
    if (Presenter())
        Presenter()(*this, *menu, menuPoint);
    else
        PopupMenu(menu.get(), menuPoint);
}

// ---- context menu and commands -----------------------------------------------

std::unique_ptr<wxMenu> CManageTreeWnd::BuildContextMenu(TreeNodeKind kind) const
{
    using K = TreeNodeKind;
    // The menu has the same entries for every kind of node; those that do not apply are disabled,
    // not left out.
    const bool root = kind == K::Root;
    const bool directory = kind == K::Directory;
    const bool project = kind == K::Project;
    const bool drawing = kind == K::Drawing;
    const bool review = m_pCurProject && m_pCurProject->iShenji != 0;

    // Paste needs a copied drawing that its project still lists.
    const CVeltranoApp& app = wxGetApp();
    // The registration test comes before HoldsDrawing because the copied project may have been
    // removed since; its pointer must not be followed until it is found in the list.
    const bool pasteable = project && !review && app.m_pCopiedDrawingProject &&
                           wxGetApp().IsRegistered(app.m_pCopiedDrawingProject) &&
                           app.m_pCopiedDrawingProject->HoldsDrawing(app.m_pCopiedDrawing);

    struct Entry {
        int id;  // 0: separator
        const char* text;
        // Only the part of the decision that depends on the node. The lambda below also asks for a
        // handler.
        bool allowed;
    };
    // Listed in the order of display. The rename entry also marks the place where the settings
    // sub-menu goes in.
    const Entry entries[] = {
        {ID_ADD_PROJECT, "添加工程", root || directory},
        {ID_NEW_PROJECT, "新建工程", root || directory},
        {ID_REMOVE_PROJECT, "移除工程", project || directory},
        {ID_BATCH_REMOVE, "批量移除工程", true},
        {ID_SAVE_PROJECT_AS, "工程另存为", project},
        {ID_OPEN_PROJECT_FOLDER, "打开工程文件夹所在位置", project},
        {ID_BACKUP_MANAGER, "工程备份数据管理", project},
        {ID_PROJECT_DOCUMENTS, "本工程资料", project},
        {ID_ADD_DIRECTORY, "添加目录", root},
        {0, nullptr, false},
        {ID_ADD_DRAWING, "添加图纸", project},
        {ID_ADD_LAYOUT_DRAWING, "添加布局图纸", project},
        {ID_IMPORT_TEMPLATE, "导入模板文件", true},
        {ID_EXPORT_TEMPLATE, "导出模板文件", true},
        {0, nullptr, false},
        {ID_REPLACE_DRAWING, "替换图纸", drawing},
        {ID_COPY_DRAWING, "复制", drawing},
        {ID_PASTE_DRAWING, "粘贴", pasteable},
        {ID_DELETE_DRAWING, "删除", drawing && !review},
        {0, nullptr, false},
        {ID_SWITCH_REVIEW, review ? "退出审核状态" : "进入审核状态", project},
        {ID_SET_REVIEW_PASSWORD, "设置审核密码", project},
        {ID_RECALC_ROWS, "重新计算工程量", project},
        {ID_RECALC_ROWS_ALT, "重新计算工程量（展开规则括号）", project},
        {0, nullptr, false},
        {ID_RENAME, "重命名", directory || project || drawing},
    };
    // The project's settings, kept together in a sub-menu before the rename.
    const bool straight = m_pCurProject && m_pCurProject->iZuiduanFlag != 0;
    const Entry settings[] = {
        {ID_COPY_PROFILE, "复制工程配置", project},
        {ID_PASTE_PROFILE, "粘贴工程配置", project && wxGetApp().IsRegistered(app.m_pCopiedProject)},
        {ID_COPY_NORM_LIBRARY, "导入定额库", project},
        {ID_STRAIGHT_DISTANCE, "按最短距离计算", project},
        {0, nullptr, false},
        {ID_TYPE_DECORATION, "装修", project},
        {ID_TYPE_ELECTRIC, "电气设备安装工程", project},
        {ID_TYPE_WATER, "给排水、采暖、燃气工程", project},
        {ID_TYPE_FIRE, "消防工程", project},
        {ID_TYPE_VENT, "通风空调工程", project},
    };
    // Returns whether the entry ended up enabled. Separators give false, so they do not make the
    // sub-menu count as usable.
    auto append = [](wxMenu& to, const Entry& entry) {
        if (entry.id == 0) {
            to.AppendSeparator();
            return false;
        }
        // The entry must be made checkable here, because the Check call on the sub-menu works only
        // on such an item.
        to.Append(entry.id, platform::ToWx(entry.text), wxString(),
                  entry.id == ID_STRAIGHT_DISTANCE ? wxITEM_CHECK : wxITEM_NORMAL);
        // An entry needs both a fitting node and a registered handler. Renaming is exempt from the
        // second, since OnProjectTreeCommand starts the label edit itself.
        const bool enabled = entry.allowed && (entry.id == ID_RENAME || HasCommandHandler(entry.id));
        to.Enable(entry.id, enabled);
        return enabled;
    };
    auto menu = std::make_unique<wxMenu>();
    for (const Entry& entry : entries) {
        if (entry.id == ID_RENAME) {
            auto* sub = new wxMenu;
            bool any = false;
            // The call to append must stand left of the ||. The other way round, the first enabled
            // entry would make the rest of the expression be skipped, and the settings after it
            // would be missing from the sub-menu.
            for (const Entry& setting : settings)
                any = append(*sub, setting) || any;
            sub->Check(ID_STRAIGHT_DISTANCE, straight);
            wxMenuItem* item = menu->AppendSubMenu(sub, platform::ToWx("工程设置"));
            // A sub-menu without a single enabled entry is greyed out as a whole. The menu owns
            // the sub-menu from the moment it is appended.
            menu->Enable(item->GetId(), any);
            menu->AppendSeparator();
        }
        append(*menu, entry);
    }
    return menu;
}

void CManageTreeWnd::OnMenuCommand(wxCommandEvent& event)
{
    OnProjectTreeCommand(event.GetId());
}

void CManageTreeWnd::OnProjectTreeCommand(int id)
{
    if (IsJinduRunning())
        return;
    // This only opens the edit field. The typed text comes back later through the end-edit
    // handler, which calls RenameNode.
    if (id == ID_RENAME) {
        if (m_hCurItem.IsOk())
            m_wndTree->EditLabel(m_hCurItem);
        return;
    }
    RunCommandHandler(id);
}

// An empty handler removes the entry instead of being stored. The table therefore holds only
// handlers that can be called, which lets HasCommandHandler get by with a test for the id and
// makes the menu grey out the rest.
void CManageTreeWnd::SetCommandHandler(int id, CommandHandler handler)
{
    if (handler)
        CommandHandlers()[id] = std::move(handler);
    else
        CommandHandlers().erase(id);
}

bool CManageTreeWnd::HasCommandHandler(int id)
{
    return CommandHandlers().count(id) != 0;
}

bool CManageTreeWnd::RunCommandHandler(int id)
{
    // A command that arrives while a task's worker owns project records is
    // refused: it would run inside the task's wait.
    if (IsJinduRunning())
        return false;
    // An id without a handler gives false and leaves the rows shown untouched.
    const auto found = CommandHandlers().find(id);
    if (found == CommandHandlers().end())
        return false;
    const CommandHandler handler = found->second;  // a handler may replace itself
    handler(*this);
    // Whatever the command changed, the rows shown are those of now.
    ShowCurrentNodeInfo();
    return true;
}

// Returns the presenter used so far, so a caller can put it back afterwards. Setting an empty one
// brings back the normal popup menu.
CManageTreeWnd::MenuPresenter CManageTreeWnd::SetMenuPresenter(MenuPresenter presenter)
{
    MenuPresenter previous = std::move(Presenter());
    Presenter() = std::move(presenter);
    return previous;
}

// ---- renaming ------------------------------------------------------------------

void CManageTreeWnd::RenameNode(const wxTreeItemId& item, const wxString& typed)
{
    // The tags are taken out of both texts before they are compared. Typing "A" over the label
    // "【风】A" gives "A" on both sides and counts as no change, and a text made of tags alone counts
    // as empty.
    const std::string newName = WithoutTypeTags(platform::ToUtf8(typed));
    const std::string oldName = WithoutTypeTags(platform::ToUtf8(m_wndTree->GetItemText(item)));
    if (newName.empty() || newName == oldName)
        return;
    const TreeItemObject object = FindTreeItemObject(item);
    switch (object.kind) {
    case TreeNodeKind::Directory:
        RenameDirectory(item, oldName, newName);
        break;
    case TreeNodeKind::Drawing:
        RenameDrawing(item, *object.drawing, newName);
        break;
    case TreeNodeKind::Project:
        RenameProject(item, *object.project, newName);
        break;
    default:
        return;
    }
    ShowCurrentNodeInfo();
}

// The register row is found by the directory's old name, which RenameNode has taken from the label
// without its type tags.
void CManageTreeWnd::RenameDirectory(const wxTreeItemId& item, const std::string& oldName,
                                     const std::string& newName)
{
    CVeltranoApp& app = wxGetApp();
    if (!app.m_dbSet) {
        platform::ShowMessage(platform::ToWx("设置数据库没有打开，目录名称无法保存。"), platform::MessageButtons::Ok,
                              platform::MessageIcon::Warning, this);
        return;
    }
    try {
        // A name that is taken already leaves everything as it was.
        if (RenameRegisterDirectory(*app.m_dbSet, oldName, newName))
            m_wndTree->SetItemText(item, platform::ToWx(newName));
    } catch (const std::exception& e) {
        platform::ShowMessage(platform::ToWx("目录名称保存失败：") + platform::ToWx(platform::FailureText(e)), platform::MessageButtons::Ok,
                              platform::MessageIcon::Warning, this);
    }
}

void CManageTreeWnd::RenameDrawing(const wxTreeItemId& item, Drawing& drawing, const std::string& newName)
{
    if (const std::string refusal = DrawingNameRefusal(newName); !refusal.empty()) {
        platform::Inform(platform::ToWx(refusal), this);
        return;
    }
    Project& project = *drawing.pProject;
    // Table rows and stored records refer to a drawing by its name, so two drawings of one project
    // must not share one. The drawing itself is left out of the comparison.
    for (const auto& other : project.listDrawing)
        if (other.get() != &drawing && other->strName == newName) {
            platform::Inform(platform::ToWx("存在相同名称的图纸！"), this);
            return;
        }
    if (!EnsureProjectOpen(project))
        return;
    // Copied before the record changes, because both the stored record and the rows in memory are
    // found by the old name.
    const std::string oldName = drawing.strName;
    try {
        ManageFile(wxGetApp().m_strAppFolderA).Access_UpdataDrawName(project.Db(), oldName, newName);
    } catch (const std::exception& e) {
        platform::ShowMessage(platform::ToWx("图纸名称保存失败：") + platform::ToWx(platform::FailureText(e)), platform::MessageButtons::Ok,
                              platform::MessageIcon::Warning, this);
        return;
    }
    // Reached only when the file has taken the new name; a failed store returns above with the
    // records in memory unchanged.
    drawing.strName = newName;
    // Rows carry the drawing's name as text. A row left with the old name would no longer be found
    // for this drawing, and CountInfoRows would leave it out of its counts.
    for (const auto& row : project.pTable->listRow) {
        if (row->strDrawName != oldName)
            continue;
        ForEachRowPart(*row, [&](RowData& part) { part.strDrawName = newName; });
    }
    m_wndTree->SetItemText(item, platform::ToWx(newName));
    RetitleDrawingWindows(drawing);
}

void CManageTreeWnd::RenameProject(const wxTreeItemId& item, Project& project, const std::string& newName)
{
    // The name is also the folder's name: the same rules as a new project's.
    if (const std::string refusal = FolderNameRefusal(newName, ProjectTypeTag(project.strProjectType));
        !refusal.empty()) {
        platform::Inform(platform::ToWx(refusal), this);
        return;
    }
    // The name file holds names of the system code page only: a name it
    // cannot hold is refused before anything changes.
    try {
        // Called only for its check: the bytes are thrown away, and the exception tells that the
        // name cannot be stored.
        ProjectNameFileBytes(newName, project.strProjectType);
    } catch (const platform::BinaryTextError&) {
        platform::Inform(platform::ToWx("工程名称中有无法保存的字符，或者名称太长！"), this);
        return;
    }
    if (!EnsureProjectOpen(project))
        return;

    // The folder follows the name. The name, the name file, the folder and
    // its register rows change as one step that a kill cannot leave half
    // done. A folder with an open window keeps its place, as the window's
    // files are in use.
    CVeltranoApp& app = wxGetApp();
    fs::path oldFolder = fs::path(project.strFolder);
    // A path with a trailing separator has an empty last part. For "D:/work/old/" this step gives
    // "D:/work/old", so the new folder becomes "D:/work/new"; without it the parent would be the
    // old folder itself and the new one would land inside it.
    if (!oldFolder.has_filename())
        oldFolder = oldFolder.parent_path();
    const fs::path newFolder = oldFolder.parent_path() / fs::path(newName);
    bool moved = false;
    try {
        // The last argument permits moving the folder, which is ruled out while the project has
        // open windows. The result tells whether the folder moved; an exception is what reports
        // that the name was not stored.
        moved = ChangeRegisteredProject(app.m_dbSet ? &*app.m_dbSet : nullptr, project, newName,
                                        project.strProjectType, newFolder, !ProjectHasOpenWindows(project));
    } catch (const std::exception& e) {
        platform::ShowMessage(platform::ToWx("工程名称保存失败：") + platform::ToWx(platform::FailureText(e)), platform::MessageButtons::Ok,
                              platform::MessageIcon::Warning, this);
        return;
    }
    m_wndTree->SetItemText(item, platform::ToWx(ProjectNodeLabel(project.strProjectType, newName)));
    RetitleProjectWindows(project);
    // The new name is in effect by now, so this message concerns the folder alone, which kept its
    // old place.
    if (!moved)
        platform::ShowMessage(platform::ToWx("修改工程文件夹失败，可能是工程文件夹所在目录中有相同名称的文件夹，"
                                "或者您打开了这个工程文件夹，或者本工程文件夹中有文件被打开！"),
                              platform::MessageButtons::Ok, platform::MessageIcon::Warning, this);
}

// ---- dragging ------------------------------------------------------------------

std::vector<RegisterEntry> CManageTreeWnd::CollectRegisterLayout() const
{
    // Reads the register back from the tree as it is displayed, so the order of the nodes becomes
    // the order of the rows. A root with a directory holding P1, followed by P2, gives one
    // directory entry with the folder of P1 and one project entry with the folder of P2.
    std::vector<RegisterEntry> layout;
    const wxTreeItemId root = m_wndTree->GetRootItem();
    if (!root.IsOk())
        return layout;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_wndTree->GetFirstChild(root, cookie); child.IsOk();
         child = m_wndTree->GetNextChild(root, cookie)) {
        const TreeItemObject object = FindTreeItemObject(child);
        if (object.kind == TreeNodeKind::Directory) {
            RegisterEntry entry;
            entry.bDirectory = true;
            entry.strName = platform::ToUtf8(m_wndTree->GetItemText(child));
            wxTreeItemIdValue inner;
            for (wxTreeItemId member = m_wndTree->GetFirstChild(child, inner); member.IsOk();
                 member = m_wndTree->GetNextChild(child, inner)) {
                // Nodes whose project is no longer registered resolve to None and drop out of the
                // layout.
                const TreeItemObject memberObject = FindTreeItemObject(member);
                if (memberObject.kind == TreeNodeKind::Project)
                    entry.listMembers.push_back(memberObject.project->strFolder);
            }
            layout.push_back(std::move(entry));
        } else if (object.kind == TreeNodeKind::Project) {
            RegisterEntry entry;
            entry.strPath = object.project->strFolder;
            layout.push_back(std::move(entry));
        }
    }
    return layout;
}

// Called when the tree already shows the new arrangement, since that is what gets written. If the
// write fails, the tree is rebuilt from the stored register so that both agree again. After a
// false result the item ids held by the caller are no longer valid, because the rebuild deletes
// the nodes at once.
bool CManageTreeWnd::StoreRegisterLayout()
{
    CVeltranoApp& app = wxGetApp();
    wxString failure;
    if (!app.m_dbSet) {
        failure = platform::ToWx("设置数据库没有打开。");
    } else {
        try {
            RewriteProjectRegister(*app.m_dbSet, CollectRegisterLayout());
            return true;
        } catch (const std::exception& e) {
            failure = platform::ToWx(platform::FailureText(e));
        }
    }
    platform::ShowMessage(platform::ToWx("工程目录保存失败：") + failure + platform::ToWx("\n工程树按保存的目录重新显示。"),
                          platform::MessageButtons::Ok, platform::MessageIcon::Warning, this);
    BuildProjectTree();
    return false;
}

bool CManageTreeWnd::StoreDrawingOrder(Project& project, const std::vector<Drawing*>& order)
{
    if (!EnsureProjectOpen(project))
        return false;
    // The names are collected after the opening and sent to the file before the list in memory
    // changes, so a failed store leaves the old order in both.
    std::vector<std::string> names;
    for (const Drawing* drawing : order)
        names.push_back(drawing->strName);
    try {
        ManageFile(wxGetApp().m_strAppFolderA).Access_UpdataDrawOrder(project.Db(), names);
    } catch (const std::exception& e) {
        platform::ShowMessage(platform::ToWx("图纸顺序保存失败：") + platform::ToWx(platform::FailureText(e)), platform::MessageButtons::Ok,
                              platform::MessageIcon::Warning, this);
        return false;
    }
    // The list in memory takes the stored order as well.
    std::vector<std::unique_ptr<Drawing>> reordered;
    // Moving a drawing out leaves a null in the old list, and the loop after this one uses that to
    // find what the order did not mention. With a, b, c, d in the list and c, a as the order, the
    // result is c, a, b, d: the unmentioned drawings follow in their old sequence and none is
    // lost.
    for (Drawing* drawing : order)
        for (auto& owned : project.listDrawing)
            if (owned.get() == drawing) {
                reordered.push_back(std::move(owned));
                break;
            }
    for (auto& rest : project.listDrawing)
        if (rest)
            reordered.push_back(std::move(rest));
    project.listDrawing = std::move(reordered);
    // The sequence numbers start at 1 and are given out again for the whole list, so they match
    // the positions without gaps.
    int shunxu = 0;
    for (const auto& drawing : project.listDrawing)
        drawing->iShunxu = ++shunxu;
    return true;
}

// A moved node gets a new id, and the map leads from the old id to the new one. The current item
// must still hold the old id when this is called: once the delete handler has cleared it, there is
// nothing left to translate.
void CManageTreeWnd::OnTreeItemsMoved(const std::map<void*, wxTreeItemId>& moved)
{
    if (!m_hCurItem.IsOk())
        return;
    if (const auto found = moved.find(m_hCurItem.GetID()); found != moved.end())
        m_hCurItem = found->second;
}
