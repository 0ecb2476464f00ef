/*
 * Carries out the commands of the project tree: adding, removing and copying projects, changing
 * their type, review mode and recalculation. RegisterProjectCommands ties the command ids to
 * handlers, which take the pane and work on its current node. Handlers that free a project or its
 * drawings first close its windows, which the user may refuse, and go on only when all are gone.
 * The register in the settings database is changed before the project list and the tree, so a
 * failed write leaves the tree as it was.
 */
#include "app/project/ProjectCommands.h"

#include "app/VeltranoApp.h"
#include "ui/VeltranoDoc.h"
#include "app/manager/ManageTreeWnd.h"
#include "project/ProjectNameFile.h"
#include "app/manager/TreeNodes.h"
#include "app/manager/WindowOpeners.h"
#include "app/manager/XTreeCtrl.h"
#include "app/project/DialogAddProject.h"
#include "app/project/DialogBeifen.h"
#include "app/project/DialogGongju.h"
#include "app/project/DialogNewProject.h"
#include "project/ProjectFolders.h"
#include "project/ProjectNames.h"
#include "app/project/Review.h"
#include "settings/store/ProjectRegister.h"
#include "ui/DialogJindu.h"
#include "calc/Recalc.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/ChildFrame.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "platform/FolderLock.h"
#include "platform/Message.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"
#include "tables/TableView.h"
#include "ui/CommandIds.h"

#include <wx/docview.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

using platform::ShowFailure;

// Throws instead of returning null. Callers here use it inside their try blocks, so a settings
// database that is not open is reported like a failed write.
platform::Database& SettingsDatabase()
{
    CVeltranoApp& app = wxGetApp();
    if (!app.m_dbSet)
        throw std::runtime_error("设置数据库没有打开。");
    return *app.m_dbSet;
}

using platform::PlainFolder;

// The documents of the drawing and table windows that show the project.
std::vector<wxWeakRef<CVeltranoDoc>> ProjectDocuments(const Project& project)
{
    // The references are weak because closing a window destroys its document, and
    // CloseWindowsOfProject has to notice that while it still holds the list.
    std::vector<wxWeakRef<CVeltranoDoc>> documents;
    wxDocManager* manager = wxGetApp().GetDocManager();
    if (!manager)
        return documents;
    for (wxDocument* document : manager->GetDocumentsVector()) {
        auto* doc = dynamic_cast<CVeltranoDoc*>(document);
        if (!doc)
            continue;
        // Projects are compared by address, not by name or folder, so two projects of the same
        // name are kept apart. A document counts through either its table or its drawing.
        const bool shows = (doc->m_pTable && doc->m_pTable->pProject == &project) ||
                           (doc->m_pDrawing && doc->m_pDrawing->pProject == &project);
        if (shows)
            documents.emplace_back(doc);
    }
    return documents;
}

// Collects the views of one class over the documents of the project. The pointers are plain ones
// and stay valid only as long as the windows stay open, so a list should not be kept across a
// close.
template <class View>
std::vector<View*> ViewsOf(const Project& project)
{
    std::vector<View*> views;
    for (const wxWeakRef<CVeltranoDoc>& doc : ProjectDocuments(project))
        for (wxView* view : doc->GetViewsVector())
            if (auto* found = dynamic_cast<View*>(view))
                views.push_back(found);
    return views;
}

// Where a new or added project goes: into the directory that is the current
// node, else under the root (directories live only on the first level).
struct RegisterPlace {
    wxTreeItemId parent;
    std::string directory;  // empty: the root
};

// Only a current node that is itself a directory receives the project. With a project inside a
// directory selected, the new one goes under the root.
RegisterPlace PlaceForProjects(CManageTreeWnd& pane)
{
    CXTreeCtrl* tree = pane.GetTree();
    if (pane.FindTreeItemObject(pane.m_hCurItem).kind == TreeNodeKind::Directory)
        return {pane.m_hCurItem, platform::ToUtf8(tree->GetItemText(pane.m_hCurItem))};
    return {tree->GetRootItem(), {}};
}

// An empty directory name selects the root table call. Throws when the settings database is not
// open or the write fails, so callers keep it inside a try block and touch the project list only
// afterwards.
void RegisterProjectFolder(const RegisterPlace& place, const std::string& folder)
{
    platform::Database& db = SettingsDatabase();
    if (place.directory.empty())
        AddRegisterRootProject(db, folder);
    else
        AddRegisterDirectoryProject(db, place.directory, folder);
}

// The program folder's folder-icon files into a project folder; they only
// decorate the folder, so a copy that fails is passed over.
void CopyFolderIconFiles(const fs::path& folder)
{
    // Each pair is the name in the program folder and the name in the project folder: the ini
    // template is renamed on the way, the icon keeps its name.
    const std::pair<std::string_view, std::string_view> files[] = {{kDesktopIniTemplateName, kDesktopIniName},
                                                                   {kFolderIconName, kFolderIconName}};
    for (const auto& [source, target] : files) {
        std::error_code ec;
        const fs::path from = platform::ProgramPath(source);
        // The overloads taking an error code do not throw for file system errors, and files
        // already in the project folder are overwritten.
        if (fs::is_regular_file(from, ec))
            fs::copy_file(from, folder / fs::path(target), fs::copy_options::overwrite_existing, ec);
    }
}

// Everything that points at a project about to be freed, besides its node.
void ForgetProject(CManageTreeWnd& pane, const Project& project)
{
    // Has to run while the project still exists, because the tests below follow the current
    // drawing and table back to their project.
    CVeltranoApp& app = wxGetApp();
    if (pane.m_pCurProject == &project ||
        (pane.m_pCurDrawing && pane.m_pCurDrawing->pProject == &project) ||
        (pane.m_pCurTable && pane.m_pCurTable->pProject == &project))
        pane.ClearCurrentNode();
    if (app.m_pCopiedProject == &project)
        app.m_pCopiedProject = nullptr;
    // The copied drawing and its project are set as a pair in CopyDrawing, so they are cleared as
    // a pair; otherwise a later paste would follow a freed drawing.
    if (app.m_pCopiedDrawingProject == &project) {
        app.m_pCopiedDrawingProject = nullptr;
        app.m_pCopiedDrawing = nullptr;
    }
    ForgetProjectInWindows(project);
}

// Before a project is taken out of the register and freed.
bool CloseWindowsForRemoval(Project& project)
{
    // A refused close means the project must stay as it is, so callers stop on false before they
    // change the register.
    if (!CloseWindowsOfProject(project))
        return false;
    // Windows of other projects may still list this one, and they are not closed, so the pointer
    // is taken out of their lists.
    ForgetProjectInWindows(project);
    return true;
}

// Before a project's drawings and rows are freed (review mode off, a backup
// restored): its windows go, and the pane forgets its current drawing.
bool CloseWindowsForUnload(CManageTreeWnd& pane, Project& project)
{
    if (!CloseWindowsOfProject(project))
        return false;
    // The project itself lives on here, so the selection moves up from the drawing node to the
    // project node instead of being cleared as in ForgetProject.
    if (pane.m_pCurDrawing && pane.m_pCurDrawing->pProject == &project) {
        pane.m_pCurDrawing = nullptr;
        const wxTreeItemId projectItem = pane.FindProjectItem(&project);
        pane.m_hCurItem = projectItem;
    }
    return true;
}

// The drawing nodes of a project whose drawings were freed.
void RemoveDrawingNodes(CManageTreeWnd& pane, const Project& project)
{
    const wxTreeItemId projectItem = pane.FindProjectItem(&project);
    if (!projectItem.IsOk())
        return;
    CXTreeCtrl* tree = pane.GetTree();
    // The nodes are gathered first and deleted afterwards, because deleting a child during the
    // walk would upset the cookie that GetNextChild continues from.
    std::vector<wxTreeItemId> drawingItems;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(projectItem, cookie); child.IsOk();
         child = tree->GetNextChild(projectItem, cookie)) {
        const auto* data = dynamic_cast<const CManageNodeData*>(tree->GetItemData(child));
        if (data && data->m_kind == TreeNodeKind::Drawing)
            drawingItems.push_back(child);
    }
    for (const wxTreeItemId& item : drawingItems) {
        // The current item is moved to the project before the node goes, so that the pane does not
        // keep the id of a deleted item.
        if (pane.m_hCurItem == item)
            pane.m_hCurItem = projectItem;
        tree->Delete(item);
    }
}

// The current project, opened; null (having said why) when there is none
// or it cannot be opened.
Project* OpenCurrentProject(CManageTreeWnd& pane)
{
    Project* project = pane.m_pCurProject;
    // The pointer is looked up in the application's list before it is followed, so one that is not
    // registered is turned away here.
    if (!project || !wxGetApp().IsRegistered(project))
        return nullptr;
    return pane.EnsureProjectOpen(*project) ? project : nullptr;
}

// Counts the top rows and their direct children: two top rows, one with three children and one
// with none, give (1 + 3) + (1 + 0) = 5. The project's table must be set.
int CountRows(const Project& project)
{
    int rows = 0;
    for (const auto& row : project.pTable->listRow)
        rows += 1 + static_cast<int>(row->listChild.size());
    return rows;
}

enum class RecalcKind { Rows, RowsAlt, LinesAndRows };

// Runs one of three recalculations on the current project and then refreshes its drawing windows.
// The work itself is one lambda, run either directly or under the progress dialog, and it fills
// the report that the closing message is built from. If it throws, the flag in memory is put back
// and no window is refreshed.
void RunRecalc(CManageTreeWnd& pane, RecalcKind kind)
{
    Project* project = OpenCurrentProject(pane);
    if (!project)
        return;
    const int previousFlag = project->iZuiduanFlag;
    RecalcReport report;
    auto work = [project, kind, &report] {
        switch (kind) {
        case RecalcKind::Rows:
            report = RecalcProjectRows(*project);
            break;
        case RecalcKind::RowsAlt:
            report = RecalcProjectRowsAlt(*project);
            break;
        case RecalcKind::LinesAndRows: {
            // The flag and the lengths measured with it are stored together.
            platform::Database& db = project->Db();
            // Commit is reached only when the measuring went through. An exception leaves the
            // block before it, so the new flag is not stored without the lengths that belong to
            // it.
            platform::Transaction tx(db);
            ManageFile().Access_UpdataZuiduanFlag(db, project->iZuiduanFlag);
            report = RecalcLinesAndRows(*project);
            tx.Commit();
            break;
        }
        }
    };
    // The flag flips before the work starts, because the work stores it and measures with it: 0
    // becomes 1, and a value other than 0 becomes 0.
    if (kind == RecalcKind::LinesAndRows)
        project->iZuiduanFlag = previousFlag ? 0 : 1;
    try {
        // A small project is done directly under a busy cursor. From the limit upwards, a count
        // equal to it included, the progress dialog is shown.
        if (CountRows(*project) < kRecalcRowsWithoutProgress) {
            wxBusyCursor busy;
            work();
        } else {
            RunWithJindu(
                &pane,
                [&](JinduState& progress) {
                    // The recalculation counts as a single step, matching the total of 1 given
                    // below, so the bar moves only when the work is done.
                    progress.SetCaption("正在重新计算工程量");
                    work();
                    progress.Step();
                },
                1);
        }
    } catch (const std::exception& e) {
        // Puts back the flag that the flip above changed; for the two kinds that only recompute
        // rows it was not touched and this has no effect.
        project->iZuiduanFlag = previousFlag;
        ShowFailure(&pane, platform::ToWx("重新计算失败，工程没有改变。"), e);
        return;
    }

    // The rows in memory were recomputed; an open drawing window of the
    // project shows them again, not the texts it filled before.
    for (CVeltranoView* view : ViewsOf<CVeltranoView>(*project))
        if (CChildFrame* frame = view->GetChildFrame(); frame && frame->m_wndOutput)
            frame->m_wndOutput->RefreshDataTable();

    // What follows are remarks on a recalculation that succeeded, not failures. Each line is added
    // only when its count or list is not empty, and with no remarks no message appears.
    wxString problems;
    if (report.elementsWithoutScale > 0)
        problems += wxString::Format(platform::ToWx("有 %d 个测量线或弧所在图纸的比例尺无法使用，没有重新测量。\n"),
                                     report.elementsWithoutScale);
    if (report.missingElements > 0)
        problems += wxString::Format(platform::ToWx("计算行中有 %d 处引用的测量图元在图纸中不存在，计算时略过。\n"),
                                     report.missingElements);
    if (!report.keptRows.empty())
        problems += platform::ToWx(KeptRowsText(report.keptRows)) + "\n";
    if (!problems.empty())
        platform::ShowMessage(platform::ToWx("重新计算已完成，但是：\n") + problems, platform::MessageButtons::Ok,
                              platform::MessageIcon::Warning, &pane);
}

// While the folder of a project moves, the connections on it are closed;
// they are opened again on whichever folder the project has afterwards, and
// windows showing the project are given that folder.
std::function<void(bool)> ProjectConnections(Project& project)
{
    // The returned function is called with false before the folder moves and with true afterwards.
    // The table views are collected here, once, so the ones that are opened again are the same
    // ones that were closed. The project is held by reference and must outlive the function, and
    // those windows must stay open in between.
    return [&project, tableViews = ViewsOf<CTableView>(project)](bool open) {
        if (!open) {
            // An open database file would be in the way of moving the folder, so each table window
            // lets go of its own connection.
            for (CTableView* view : tableViews)
                view->m_Database.reset();
            return;
        }
        // The folder is read from the project at the time of the call, so the windows get the new
        // folder after a move and the old one when the move failed.
        for (CVeltranoView* view : ViewsOf<CVeltranoView>(project))
            view->m_strProjectFolder = project.strFolder;
        for (CTableView* view : tableViews)
            view->OpenProjectDatabase(project);
    };
}

void ShowFolderMoveFailure(wxWindow* parent)
{
    platform::ShowMessage(platform::ToWx("修改工程文件夹失败，可能是工程文件夹所在目录中有相同名称的文件夹，"
                            "或者您打开了这个工程文件夹，或者本工程文件夹中有文件被打开！"),
                          platform::MessageButtons::Ok, platform::MessageIcon::Warning, parent);
}

}  // namespace

// ---- windows of a project ------------------------------------------------------

bool CloseWindowsOfProject(Project& project)
{
    // Each close asks what the window asks and may be refused; a closed
    // window takes its view and document with it at once.
    for (;;) {
        // The list is taken afresh on each pass, since closing one window may take other documents
        // with it. The loop ends with true when no document is left and with false at the first
        // refusal; windows closed before that stay closed.
        const std::vector<wxWeakRef<CVeltranoDoc>> documents = ProjectDocuments(project);
        if (documents.empty())
            return true;
        const wxWeakRef<CVeltranoDoc> document = documents.front();
        wxView* view = document->GetFirstView();
        wxWindow* frame = view ? view->GetFrame() : nullptr;
        if (frame) {
            // The argument false lets the window veto the close, for instance when the user
            // cancels a question about saving.
            frame->Close(false);
        } else if (document->Close()) {
            // Without a frame there is no window to take the document down, so its views are
            // deleted here, which also destroys the document.
            document->DeleteAllViews();
        }
        // The weak reference becomes null when the document is destroyed. If it still points
        // somewhere, the close was refused.
        if (document)
            return false;
    }
}

void ForgetProjectInWindows(const Project& project)
{
    wxDocManager* manager = wxGetApp().GetDocManager();
    if (!manager)
        return;
    // All documents are walked, not only those of the project, because a drawing window of another
    // project can have this one in its list. Only the address is compared; the project is not
    // read.
    for (wxDocument* document : manager->GetDocumentsVector())
        for (wxView* view : document->GetViewsVector())
            if (auto* drawingView = dynamic_cast<CVeltranoView*>(view))
                std::erase(drawingView->m_listProject, &project);
}

// Updates just the given rows in the output pane of each drawing window of the project. Windows
// without a frame or without that pane are passed over.
void ShowRowsInDrawingWindows(const Project& project, const std::vector<RowData*>& rows)
{
    for (CVeltranoView* view : ViewsOf<CVeltranoView>(project))
        if (CChildFrame* frame = view->GetChildFrame(); frame && frame->m_wndOutput)
            frame->m_wndOutput->UpdateRowsInTable(rows);
}

// ---- the dispatcher ----------------------------------------------------------------

void RegisterProjectCommands()
{
    using Pane = CManageTreeWnd;
    // Maps pane command ids to handlers of one common shape. The five type commands share
    // SetProjectType and differ only in the type text that their lambdas pass on.
    const std::pair<int, CManageTreeWnd::CommandHandler> handlers[] = {
        {Pane::ID_ADD_PROJECT, projectcmd::OnAddProject},
        {Pane::ID_ADD_DIRECTORY, projectcmd::OnNewDirectory},
        {Pane::ID_COPY_DRAWING, projectcmd::CopyDrawing},
        {Pane::ID_COPY_PROFILE, projectcmd::CopyProject},
        {Pane::ID_REMOVE_PROJECT, projectcmd::OnRemoveProject},
        {Pane::ID_IMPORT_TEMPLATE, projectcmd::ImportItemTemplate},
        {Pane::ID_EXPORT_TEMPLATE, projectcmd::ExportItemTemplate},
        {Pane::ID_RECALC_ROWS, projectcmd::RecalcRows},
        {Pane::ID_RECALC_ROWS_ALT, projectcmd::RecalcRowsAlt},
        {Pane::ID_COPY_NORM_LIBRARY, projectcmd::OnCopyNormLibrary},
        {Pane::ID_OPEN_PROJECT_FOLDER, projectcmd::OpenProjectFolder},
        {Pane::ID_BACKUP_MANAGER, projectcmd::OnBackupManager},
        {Pane::ID_STRAIGHT_DISTANCE, projectcmd::SwitchStraightDistance},
        {Pane::ID_TYPE_DECORATION, [](Pane& pane) { projectcmd::SetProjectType(pane, "装修"); }},
        {Pane::ID_TYPE_ELECTRIC, [](Pane& pane) { projectcmd::SetProjectType(pane, "电气设备安装工程"); }},
        {Pane::ID_TYPE_WATER, [](Pane& pane) { projectcmd::SetProjectType(pane, "给排水、采暖、燃气工程"); }},
        {Pane::ID_TYPE_FIRE, [](Pane& pane) { projectcmd::SetProjectType(pane, "消防工程"); }},
        {Pane::ID_TYPE_VENT, [](Pane& pane) { projectcmd::SetProjectType(pane, "通风空调工程"); }},
        {Pane::ID_BATCH_REMOVE, projectcmd::OnBatchRemoveProjects},
        {Pane::ID_SWITCH_REVIEW, projectcmd::SwitchReview},
        {Pane::ID_SAVE_PROJECT_AS, projectcmd::OnSaveProjectAs},
        {Pane::ID_PROJECT_DOCUMENTS, projectcmd::ProjectDocuments},
        {Pane::ID_SET_REVIEW_PASSWORD, projectcmd::SetReviewPassword},
        {Pane::ID_NEW_PROJECT, projectcmd::OnNewProject},
    };
    for (const auto& [id, handler] : handlers)
        CManageTreeWnd::SetCommandHandler(id, handler);
}

// ---- projects and directories ----------------------------------------------------

namespace projectcmd {

// The dialog has already made the folder when it returns wxID_OK. What remains is to write the
// project record, register the folder and show the node; the object joins the application's list
// only after all the writes succeeded.
void OnNewProject(CManageTreeWnd& pane)
{
    CDialogNewProject dialog(&pane);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const RegisterPlace place = PlaceForProjects(pane);
    auto project = std::make_unique<Project>();
    project->strName = platform::ToUtf8(dialog.m_strProjectName);
    project->strFolder = platform::WxToPath(dialog.m_strProjectFolder).string();
    project->strProjectType = dialog.m_strProjectType;

    // The record first: a folder whose record could not be written is not
    // registered, and a registered folder always reads back as a project.
    ManageFile store(wxGetApp().m_strAppFolderA);
    try {
        store.Access_Open(*project);
        store.Access_WriteProject(project->Db(), *project);
        WriteProjectNameFile(fs::path(project->strFolder), project->strName, project->strProjectType);
        RegisterProjectFolder(place, project->strFolder);
    } catch (const std::exception& e) {
        // The connection is closed before the unlisted project is freed on return. The folder
        // stays on the disk, which is why the message names it.
        store.Access_Close(*project);
        ShowFailure(&pane, platform::ToWx("新建工程失败，工程没有登记到工程管理器中（工程文件夹“") + dialog.m_strProjectFolder +
                               platform::ToWx("”已建立）。"),
                    e);
        return;
    }
    // The reference is taken before the move. Moving the unique_ptr into the list passes on
    // ownership but leaves the object at its address, so the reference stays good for the tree.
    Project& added = *project;
    wxGetApp().m_listProject.push_back(std::move(project));
    pane.InsertProjectNodes(added, place.parent);
    pane.GetTree()->Expand(place.parent);
}

// Registers each folder chosen in the dialog on its own: one that is already registered, cannot be
// read or cannot be stored is skipped, and the loop goes on with the next. Projects added before a
// failure stay.
void OnAddProject(CManageTreeWnd& pane)
{
    CDialogAddProject dialog(&pane);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const RegisterPlace place = PlaceForProjects(pane);
    ManageFile store(wxGetApp().m_strAppFolderA);
    for (const std::string& folder : dialog.GetProjectFolders()) {
        // A folder is registered once: a second object of the same folder
        // would keep a second connection on one database.
        if (wxGetApp().IsRegisteredFolder(fs::path(folder)))
            continue;
        std::string reason;
        std::unique_ptr<Project> project = store.ReadProjectFromFile(PlainFolder(fs::path(folder)).string(), &reason);
        // A project without a name is turned down even though it could be read, because its node
        // would have no text to show.
        if (!project || project->strName.empty()) {
            // The store's reason: missing, damaged, not a project, or newer.
            if (reason.empty())
                reason = "工程没有名称：" + folder;
            platform::Inform(platform::ToWx(reason), &pane);
            continue;
        }
        CopyFolderIconFiles(fs::path(folder));
        // Registered first and listed afterwards: when the write fails, the project is freed at
        // the end of this pass and nothing points at it.
        try {
            RegisterProjectFolder(place, project->strFolder);
        } catch (const std::exception& e) {
            ShowFailure(&pane, platform::ToWx("工程“") + platform::ToWx(project->strName) + platform::ToWx("”无法登记："), e);
            continue;
        }
        Project& added = *project;
        wxGetApp().m_listProject.push_back(std::move(project));
        pane.InsertProjectNodes(added, place.parent);
    }
    pane.GetTree()->Expand(place.parent);
}

// Stores the directory in the register before its node is made, so a failed write leaves no node
// behind. The node shows the name that the register call returned, not necessarily the one asked
// for.
void OnNewDirectory(CManageTreeWnd& pane)
{
    std::string name;
    try {
        name = AddRegisterNewDirectory(SettingsDatabase(), "新目录");
    } catch (const std::exception& e) {
        ShowFailure(&pane, platform::ToWx("目录无法保存。"), e);
        return;
    }
    // Directories are first-level nodes: the register has no place for
    // one inside another.
    CXTreeCtrl* tree = pane.GetTree();
    const wxTreeItemId root = tree->GetRootItem();
    const wxTreeItemId item = tree->AppendItem(root, platform::ToWx(name), IMAGE_DIRECTORY, -1,
                                               new CManageNodeData(TreeNodeKind::Directory));
    // The root is opened and the node scrolled into view before editing starts, so that the edit
    // box appears where the user can see it.
    tree->Expand(root);
    tree->EnsureVisible(item);
    tree->SelectItem(item);
    tree->EditLabel(item);
}

// Only remembers pointers; nothing is duplicated here. ForgetProject clears them when the project
// goes. With no current drawing, an earlier copied one stays remembered.
void CopyDrawing(CManageTreeWnd& pane)
{
    if (!pane.m_pCurDrawing)
        return;
    CVeltranoApp& app = wxGetApp();
    app.m_pCopiedDrawingProject = pane.m_pCurDrawing->pProject;
    app.m_pCopiedDrawing = pane.m_pCurDrawing;
}

void CopyProject(CManageTreeWnd& pane)
{
    // Without a current project this stores null, which drops a project copied earlier.
    wxGetApp().m_pCopiedProject = pane.m_pCurProject;
}

namespace {

// Removes a directory with the projects shown in it, in a fixed order: windows closed, register
// changed, node deleted, projects freed. The first two steps can fail, and no node or project has
// been given up by then.
void RemoveDirectory(CManageTreeWnd& pane, const wxTreeItemId item)
{
    CXTreeCtrl* tree = pane.GetTree();
    const std::string name = platform::ToUtf8(tree->GetItemText(item));
    // The projects the directory shows are the ones that go.
    std::vector<Project*> members;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
         child = tree->GetNextChild(item, cookie)) {
        const TreeItemObject object = pane.FindTreeItemObject(child);
        if (object.kind == TreeNodeKind::Project)
            members.push_back(object.project);
    }
    // One refusal stops the whole removal with the register unchanged, though windows of earlier
    // members are already closed.
    for (Project* project : members)
        if (!CloseWindowsForRemoval(*project))
            return;
    try {
        RemoveRegisterDirectory(SettingsDatabase(), name);
    } catch (const std::exception& e) {
        ShowFailure(&pane, platform::ToWx("目录无法移除。"), e);
        return;
    }
    // The selection is cleared while the node and its projects still exist, so the pane is not
    // left pointing at either.
    pane.ClearCurrentNode();
    tree->Delete(item);
    auto& projects = wxGetApp().m_listProject;
    for (Project* project : members) {
        // Pointers to the project are cleared first, because the next statement destroys it along
        // with the list entry that owns it.
        ForgetProject(pane, *project);
        std::erase_if(projects, [project](const std::unique_ptr<Project>& p) { return p.get() == project; });
    }
}

}  // namespace

void OnRemoveProject(CManageTreeWnd& pane)
{
    // The copied project is dropped at once, whatever node is selected and even if the removal is
    // then refused.
    wxGetApp().m_pCopiedProject = nullptr;
    const TreeItemObject object = pane.FindTreeItemObject(pane.m_hCurItem);
    if (object.kind == TreeNodeKind::Root)
        return;
    // A directory goes with its projects, which is a different path from a single project, whose
    // windows must close before it leaves the register.
    if (object.kind == TreeNodeKind::Directory) {
        RemoveDirectory(pane, pane.m_hCurItem);
        return;
    }
    Project* project = pane.m_pCurProject;
    if (!wxGetApp().IsRegistered(project) || !CloseWindowsForRemoval(*project))
        return;
    try {
        RemoveRegisteredProject(*project, &pane);
    } catch (const std::exception& e) {
        ShowFailure(&pane, platform::ToWx("移除工程失败："), e);
    }
}

void OnBatchRemoveProjects(CManageTreeWnd& pane)
{
    wxGetApp().m_pCopiedProject = nullptr;
    CDialogBeifen dialog(&pane);
    // Mode 1 works without a backup project and uses the removal callback, because the projects
    // picked in it are taken out of the register.
    dialog.m_iDialogMode = 1;
    dialog.m_pBackupProject = nullptr;
    dialog.m_pTreePane = &pane;
    dialog.m_fnCloseProjectWindows = CloseWindowsForRemoval;
    dialog.ShowModal();
}

void OnBackupManager(CManageTreeWnd& pane)
{
    Project* project = OpenCurrentProject(pane);
    if (!project)
        return;
    CDialogBeifen dialog(&pane);
    dialog.m_iDialogMode = 0;
    dialog.m_pBackupProject = project;
    dialog.m_pTreePane = &pane;
    // The callback receives only the project, so the lambda adds the pane. It uses the unload
    // variant because the project stays registered and only its drawings and rows may be replaced.
    dialog.m_fnCloseProjectWindows = [&pane](Project& p) { return CloseWindowsForUnload(pane, p); };
    dialog.ShowModal();
}

void ProjectDocuments(CManageTreeWnd& pane)
{
    Project* project = pane.m_pCurProject;
    // Being registered is enough here: the dialog works on the folder alone, so the project's
    // database is not opened.
    if (!wxGetApp().IsRegistered(project))
        return;
    CDialogGongju dialog(&pane, platform::PathToWx(PlainFolder(fs::path(project->strFolder))), platform::ToWx("本工程资料"));
    dialog.ShowModal();
}

// ---- type, review, recalculation -------------------------------------------------

void SetProjectType(CManageTreeWnd& pane, const std::string& type)
{
    Project* project = OpenCurrentProject(pane);
    if (!project)
        return;
    const std::string tag = ProjectTypeTag(type);
    // The folder is named as a new project of the type would be: the name
    // with its tag, or "【装修】" before the name of a type without one.
    if (const std::string refusal =
            FolderNameRefusal(project->strName, tag.empty() ? kNewProjectFolderPrefix : std::string_view(tag));
        !refusal.empty()) {
        platform::Inform(platform::ToWx("工程名称不能用作文件夹名称，工程类型没有改变：\n") + platform::ToWx(refusal), &pane);
        return;
    }
    // The record, the name file and the folder with its register rows
    // change as one step that a kill cannot leave half done.
    const fs::path folder = PlainFolder(fs::path(project->strFolder));
    // The folder keeps its parent and changes only its own name: "/p/【装修】A" becomes "/p/A【电】" for
    // a type whose tag is "【电】".
    const fs::path newFolder = folder.parent_path() / fs::path(NewProjectFolderName(type, project->strName));
    CVeltranoApp& app = wxGetApp();
    bool moved = false;
    try {
        // Three outcomes are told apart. An exception means the type was not saved and the label
        // stays; false means the type was saved but the folder kept its name, so the label changes
        // and a warning follows; true means both were done.
        moved = ChangeRegisteredProject(app.m_dbSet ? &*app.m_dbSet : nullptr, *project, project->strName, type,
                                        newFolder, true, ProjectConnections(*project));
    } catch (const std::exception& e) {
        ShowFailure(&pane, platform::ToWx("工程类型无法保存。"), e);
        return;
    }
    if (const wxTreeItemId item = pane.FindProjectItem(project); item.IsOk())
        pane.GetTree()->SetItemText(item, platform::ToWx(ProjectNodeLabel(type, project->strName)));
    if (!moved)
        ShowFolderMoveFailure(&pane);
}

void SwitchReview(CManageTreeWnd& pane)
{
    Project* project = OpenCurrentProject(pane);
    if (!project)
        return;
    // Leaving review unloads the project and reads it again: the folder
    // stays ours in between.
    const std::shared_ptr<platform::FolderLock> held = project->lock;
    std::size_t windows = 0;
    OnSwitchReview(&pane, *project, [&pane, &windows](Project& p) {
        // The windows are counted before they are closed, since none would be found afterwards.
        // The leading :: is needed because the command of the same name in this namespace hides
        // the helper.
        windows = ::ProjectDocuments(p).size();
        return CloseWindowsForUnload(pane, p);
    });
    RetitleProjectWindows(*project);
    // A database that is still there means the project was not unloaded: review was switched on,
    // or nothing changed. Only the first case needs the review shown in the tables.
    if (project->database) {
        if (project->iShenji == 1)
            ShowReviewInProjectTables(*project);
        return;
    }
    // Switched off, the project was unloaded to drop what the review
    // deleted; it is read again at once, so that the tree and the
    // information rows show it as it now is rather than without drawings.
    RemoveDrawingNodes(pane, *project);
    // The old drawing nodes are gone by now, so opening the project again can fill in the fresh
    // ones without doubles, and the information rows are refreshed after that.
    pane.EnsureProjectOpen(*project);
    pane.ShowCurrentNodeInfo();
    if (windows > 0)
        platform::Inform(platform::ToWx("已退出审核状态。审核中删除的数据已清除，工程已重新读入，"
                                        "所以本工程打开的图纸窗口和工程量表窗口已关闭。"),
                         &pane);
}

void SetReviewPassword(CManageTreeWnd& pane)
{
    if (Project* project = OpenCurrentProject(pane))
        OnSetReviewPassword(&pane, *project);
}

void RecalcRows(CManageTreeWnd& pane)
{
    RunRecalc(pane, RecalcKind::Rows);
}

void RecalcRowsAlt(CManageTreeWnd& pane)
{
    RunRecalc(pane, RecalcKind::RowsAlt);
}

// Each call flips the flag and measures again, so running the command a second time switches back.
void SwitchStraightDistance(CManageTreeWnd& pane)
{
    RunRecalc(pane, RecalcKind::LinesAndRows);
}

}  // namespace projectcmd
