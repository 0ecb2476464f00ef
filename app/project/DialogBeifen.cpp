/*
 * Fills one grid in one of two ways, with a project's backup files or with the registered
 * projects, and acts on its rows. Ticked rows are deleted or unregistered from the bottom up, then
 * the remaining rows are renumbered. A restore runs in a fixed order: prepare the backup, get the
 * project's windows closed, unload the project, commit, open it again. The unload takes away every
 * tree node and pointer that leads to a drawing before the drawings go, and the reopening builds
 * new nodes from what was read.
 */
#include "app/project/DialogBeifen.h"

#include "app/VeltranoApp.h"
#include "ui/TickList.h"
#include "ui/XPToolBar.h"
#include "app/manager/ManageTreeWnd.h"
#include "app/manager/TreeNodes.h"
#include "app/manager/WindowOpeners.h"
#include "app/manager/XTreeCtrl.h"
#include "app/project/LoadRows.h"
#include "project/ProjectFolders.h"
#include "project/ProjectNames.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "platform/DialogPlacement.h"
#include "platform/FailureText.h"
#include "platform/FolderLock.h"
#include "platform/Message.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"

#include <wx/grid.h>
#include <wx/sizer.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Row 0 is the header, so the first data row is odd and white, the second even and tinted.
constexpr platform::ColorRef kOddRowColour = platform::Rgb(255, 255, 255);
constexpr platform::ColorRef kEvenRowColour = platform::Rgb(150, 255, 255);

// Compares addresses and never follows the pointer, so a grid row may ask about a project that has
// already left the list.
std::vector<std::unique_ptr<Project>>::iterator FindRegistered(const Project* project)
{
    auto& projects = wxGetApp().m_listProject;
    return std::find_if(projects.begin(), projects.end(),
                        [&](const std::unique_ptr<Project>& p) { return p.get() == project; });
}

}  // namespace

bool RemoveRegisteredProject(Project& project, CManageTreeWnd* pane)
{
    CVeltranoApp& app = wxGetApp();
    const auto registered = FindRegistered(&project);
    if (registered == app.m_listProject.end())
        return false;
    if (!app.m_dbSet)
        throw std::runtime_error("设置数据库没有打开。");
    // The database comes first because this step can throw; up to here neither the tree nor the
    // list has been touched.
    RemoveRegisterProject(*app.m_dbSet, project.strFolder);
    if (pane) {
        // Done while the project and its tree item still exist, since both go away below.
        if (pane->m_pCurProject == &project)
            pane->ClearCurrentNode();
        const wxTreeItemId item = pane->FindProjectItem(&project);
        if (item.IsOk())
            pane->GetTree()->Delete(item);
    }
    if (app.m_pCopiedProject == &project)
        app.m_pCopiedProject = nullptr;
    // The copied drawing belongs to this project and goes with it, so both halves of the slot are
    // cleared together.
    if (app.m_pCopiedDrawingProject == &project) {
        app.m_pCopiedDrawingProject = nullptr;
        app.m_pCopiedDrawing = nullptr;
    }
    // Must stay last: the erase destroys the project, and `project` is a dangling reference from
    // here on.
    app.m_listProject.erase(registered);
    return true;
}

CDialogBeifen::CDialogBeifen(wxWindow* parent)
    : wxDialog(parent, IDD, platform::ToWx("工程备份数据管理窗口"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    m_pToolBar = frame::LayOutTickListDialog(*this, IDC_TOOLBAR, m_grid, IDC_GRID, COL_TICK, FromDIP(wxSize(620, 400)));
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { OnDeleteTicked(); }, frame::kTickDelete);
    // In mode 1 the last column holds the project type as plain text, so clicks count only in mode
    // 0.
    Bind(
        EVT_VURAVO_CELL_BTN_LCLICK_DOWN,
        [this](CVuRaVOEvent& event) {
            if (m_iDialogMode == 0 && event.nCol == COL_LAST)
                RestoreBackup(event.nRow);
        },
        IDC_GRID);
    // No Cancel button for the framework to press.
    platform::CloseOnEscape(*this);
}

// The grid is filled here and not in the constructor because the caller sets the mode, the project
// and the tree pane in between.
int CDialogBeifen::ShowModal()
{
    OnInitDialog();
    return wxDialog::ShowModal();
}

void CDialogBeifen::OnInitDialog()
{
    // Drawing stays off while the rows go in and is switched on again at the end.
    m_grid.GridSetAllowDraw(0);
    if (m_iDialogMode == 0) {
        platform::LayOutVuRaVO(m_grid, {{platform::ToWx("序号"), 30}, {platform::ToWx("选"), 21}, {platform::ToWx("备份文件名"), 455}, {platform::ToWx("操作"), 80}}, 0);
        if (m_pBackupProject)
            for (const std::string& name : ListBackupFiles(fs::path(m_pBackupProject->strFolder)))
                AppendRow(platform::ToWx(name), wxString());
    } else {
        SetTitle(platform::ToWx("批量移除工程对话框"));
        platform::LayOutVuRaVO(m_grid, {{platform::ToWx("序号"), 30}, {platform::ToWx("选"), 21}, {platform::ToWx("工程名称"), 355}, {platform::ToWx("工程类型"), 180}},
                               0);
        for (const auto& project : wxGetApp().m_listProject) {
            // The number cell also carries the project's address; OnDeleteTicked reads it back
            // from there to know which project a row means.
            AppendRow(platform::ToWx(project->strName), platform::ToWx(project->strProjectType));
            m_grid.CellSetItemPtr(m_grid.RowGetCount() - 1, COL_NUMBER, project.get());
        }
    }
    m_grid.GridSetAllowDraw(1);
}

// `last` is used only in mode 1; in mode 0 the last cell becomes the restore button. The row index
// serves as the shown number because the header takes row 0.
void CDialogBeifen::AppendRow(const wxString& name, const wxString& last)
{
    const long row = platform::AppendVuRaVORow(m_grid);
    m_grid.RowSetBackColor(row, row % 2 ? kOddRowColour : kEvenRowColour);
    m_grid.CellSetValue(row, COL_NUMBER, wxString::Format("%ld", row));
    m_grid.CellSetControl(row, COL_TICK, platform::kVuRaVOTickBox);
    m_grid.CellSetValue(row, COL_NAME, name);
    if (m_iDialogMode == 0)
        m_grid.CellSetControl(row, COL_LAST, platform::kVuRaVOBackupButton);
    else
        m_grid.CellSetValue(row, COL_LAST, last);
    m_grid.RowSetHeight(row, m_grid.RowGetHeight(row) + 6);
}

// Numbers and colours follow the position, so both are set afresh after deletions: when row 2 of
// three goes, the old row 3 becomes row 2, numbered 2 and tinted.
void CDialogBeifen::RecolourRows()
{
    for (long row = 1; row < m_grid.RowGetCount(); ++row) {
        m_grid.RowSetBackColor(row, row % 2 ? kOddRowColour : kEvenRowColour);
        m_grid.CellSetValue(row, COL_NUMBER, wxString::Format("%ld", row));
    }
    m_grid.GridRefresh();
}

// True means the caller may go on. A callback, when set, decides alone and `refusal` is not shown;
// without one nothing is closed here, and open windows simply mean no.
bool CDialogBeifen::CloseProjectWindows(Project& project, const wxString& refusal)
{
    if (m_fnCloseProjectWindows)
        return m_fnCloseProjectWindows(project);
    if (!ProjectHasOpenWindows(project))
        return true;
    platform::Inform(refusal, this);
    return false;
}

void CDialogBeifen::OnDeleteTicked()
{
    wxString failures;
    // Runs upwards because deleting a row shifts the ones below it: with rows 2 and 3 ticked,
    // removing 2 first would move 3 into its place and the loop would step past it.
    for (long row = m_grid.RowGetCount() - 1; row >= 1; --row) {
        if (!m_grid.CellGetChecked(row, COL_TICK))
            continue;
        if (m_iDialogMode == 0) {
            if (!m_pBackupProject)
                continue;
            const wxString name = m_grid.CellGetValue(row, COL_NAME);
            std::error_code ec;
            if (!RemoveBackup(fs::path(m_pBackupProject->strFolder), platform::ToUtf8(name), ec)) {
                // Put in front because the rows are visited from the bottom; the message then
                // lists the names in grid order.
                failures = name + "\n" + failures;
                continue;
            }
        } else {
            auto* project = m_grid.CellGetItemPtr<Project>(row, COL_NUMBER);
            // Looked up before the pointer is followed. A row whose project is no longer
            // registered skips the removal and just leaves the grid.
            if (FindRegistered(project) != wxGetApp().m_listProject.end()) {
                if (!CloseProjectWindows(*project, platform::ToWx("工程“") + platform::ToWx(project->strName) +
                                                       platform::ToWx("”还有打开的窗口，请先关闭这些窗口再移除！")))
                    continue;
                try {
                    RemoveRegisteredProject(*project, m_pTreePane);
                } catch (const std::exception& e) {
                    platform::ShowMessage(platform::ToWx("移除工程失败：") + platform::ToWx(platform::FailureText(e)), platform::MessageButtons::Ok,
                                          platform::MessageIcon::Warning, this);
                    // The row stays, since the project is still registered, and the remaining
                    // ticked rows are still handled.
                    continue;
                }
            }
        }
        m_grid.RowDelete(row, 1);
    }
    RecolourRows();
    if (!failures.empty())
        platform::ShowMessage(platform::ToWx("以下备份文件无法删除：\n") + failures, platform::MessageButtons::Ok,
                              platform::MessageIcon::Warning, this);
}

// Takes the project out of memory but keeps the Project object, its entry in the register and its
// own tree node, which ReopenProject fills again. Anything that points at a drawing has to be
// cleared before listDrawing is emptied.
void CDialogBeifen::UnloadProject(Project& project)
{
    CVeltranoApp& app = wxGetApp();
    if (CManageTreeWnd* pane = m_pTreePane) {
        const wxTreeItemId projectItem = pane->FindProjectItem(&project);
        if (projectItem.IsOk()) {
            CXTreeCtrl* tree = pane->GetTree();
            // The items are collected first, because deleting children during the
            // GetFirstChild/GetNextChild walk would upset the walk.
            std::vector<wxTreeItemId> drawingItems;
            wxTreeItemIdValue cookie;
            for (wxTreeItemId child = tree->GetFirstChild(projectItem, cookie); child.IsOk();
                 child = tree->GetNextChild(projectItem, cookie)) {
                const auto* data = dynamic_cast<CManageNodeData*>(tree->GetItemData(child));
                if (data && data->m_kind == TreeNodeKind::Drawing)
                    drawingItems.push_back(child);
            }
            for (const wxTreeItemId& item : drawingItems) {
                // The current item must not name a deleted node, so it moves up to the project.
                if (pane->m_hCurItem == item)
                    pane->m_hCurItem = projectItem;
                tree->Delete(item);
            }
        }
        // Reads the drawing's pProject, so it has to run while the drawings are still alive.
        if (pane->m_pCurDrawing && pane->m_pCurDrawing->pProject == &project)
            pane->m_pCurDrawing = nullptr;
    }
    if (app.m_pCopiedDrawingProject == &project) {
        app.m_pCopiedDrawingProject = nullptr;
        app.m_pCopiedDrawing = nullptr;
    }
    project.listDrawing.clear();
    project.pTable->listRow.clear();
    ManageFile(app.m_strAppFolderA).Access_Close(project);
}

// Runs after a successful commit and after a failed one, since UnloadProject has closed the
// project in both cases.
void CDialogBeifen::ReopenProject(Project& project)
{
    OpenProjectOrTell(this, project, ordaline::ProjectCheck::Full);
    CManageTreeWnd* pane = m_pTreePane;
    if (!pane)
        return;
    const wxTreeItemId projectItem = pane->FindProjectItem(&project);
    if (!projectItem.IsOk())
        return;
    CXTreeCtrl* tree = pane->GetTree();
    // The label is set again because the restored database may hold another name or type than the
    // one shown.
    tree->SetItemText(projectItem, platform::ToWx(ProjectNodeLabel(project.strProjectType, project.strName)));
    const int image = project.iShenji ? IMAGE_DRAWING_REVIEW : IMAGE_DRAWING;
    // The nodes carry the addresses of the newly read drawings; the old nodes went in
    // UnloadProject.
    for (const auto& drawing : project.listDrawing)
        tree->AppendItem(projectItem, platform::ToWx(drawing->strName), image, -1,
                         new CManageNodeData(TreeNodeKind::Drawing, &project, drawing.get()));
}

void CDialogBeifen::RestoreBackup(long row)
{
    if (m_iDialogMode != 0 || !m_pBackupProject || row < 1 || row >= m_grid.RowGetCount())
        return;
    if (!platform::AskYesNo(platform::ToWx("是否恢复此备份工程？"), this))
        return;
    Project& project = *m_pBackupProject;
    const fs::path folder(project.strFolder);
    const std::string backupName = platform::ToUtf8(m_grid.CellGetValue(row, COL_NAME));

    // The backup is checked while the project is still untouched.
    BackupRestore restore;
    try {
        restore = PrepareBackupRestore(folder, backupName);
    } catch (const std::exception& e) {
        platform::ShowMessage(platform::ToWx("此备份无法恢复，工程没有改变：\n") + platform::ToWx(platform::FailureText(e)),
                              platform::MessageButtons::Ok, platform::MessageIcon::Warning, this);
        return;
    }
    // Asked before the windows are closed, because afterwards the answer would be no; it decides
    // on the closing message.
    const bool hadWindows = ProjectHasOpenWindows(project);
    if (!CloseProjectWindows(project, platform::ToWx("请先关闭本工程打开的图纸窗口和工程量表窗口，再恢复备份！"))) {
        // The preparation is given up, as no commit will follow; the project is still loaded and
        // unchanged.
        DiscardBackupRestore(restore);
        return;
    }

    // The folder stays ours from the unload to the open again: another
    // program must neither open the database being replaced nor tidy away
    // the files staged for it.
    const std::shared_ptr<platform::FolderLock> held = project.lock;
    UnloadProject(project);
    // A failed commit must not leave the function early: the project is unloaded by now and has to
    // be opened again first.
    bool restored = true;
    try {
        CommitBackupRestore(folder, restore);
    } catch (const std::exception& e) {
        restored = false;
        platform::ShowMessage(platform::ToWx("恢复备份失败，工程没有改变：\n") + platform::ToWx(platform::FailureText(e)),
                              platform::MessageButtons::Ok, platform::MessageIcon::Warning, this);
    }
    ReopenProject(project);
    if (!restored)
        return;
    // The windows pointed into the rows the restore replaced: the user is
    // told why they went, as when review mode is left.
    if (hadWindows)
        platform::Inform(platform::ToWx("已恢复备份，工程已重新读入，所以本工程打开的图纸窗口和工程量表窗口已关闭。"),
                         this);
    // Reached only after a successful restore; after a refusal or a failure the dialog stays open
    // for another choice.
    EndModal(wxID_OK);
}
