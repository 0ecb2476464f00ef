/*
 * Carries out the deletion of a drawing from the project tree. The command handler checks the
 * pane's current project and drawing, asks the user, has the project opened and closes the windows
 * that show the drawing. A worker under the progress dialog then moves the records and files,
 * after which the project in memory, the tree and the copy slots are brought into line. The order
 * matters: windows go first because they point at the drawing or the row table, and the lists in
 * memory are trimmed here only once the worker has come back without an exception.
 */
#include "app/drawings/DeleteDrawings.h"

#include "app/VeltranoApp.h"
#include "ui/VeltranoDoc.h"
#include "app/drawings/DialogLaji.h"
#include "app/drawings/PasteDrawings.h"
#include "project/RecycleBin.h"
#include "app/manager/ManageFrame.h"
#include "app/manager/ManageTreeWnd.h"
#include "app/manager/TreeNodes.h"
#include "app/manager/XTreeCtrl.h"
#include "ui/DialogJindu.h"
#include "Ordaline/ProjectDatabase.h"
#include "Ordaline/Records.h"
#include "platform/FailureText.h"
#include "platform/Message.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"
#include "ui/CommandIds.h"

#include <wx/docview.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A document with a drawing of its own is judged by that drawing alone. One without counts when it
// works on the row table of the drawing's project; the null tests keep a document without a table
// from matching a project without one.
bool Shows(const CVeltranoDoc& document, const Drawing& drawing)
{
    if (document.m_pDrawing)
        return document.m_pDrawing == &drawing;
    return drawing.pProject && document.m_pTable && document.m_pTable == drawing.pProject->pTable.get();
}

// The table windows of the project: they show the drawing's rows too.
int CountTableWindows(const Project& project)
{
    int count = 0;
    if (wxDocManager* manager = wxGetApp().GetDocManager())
        for (wxDocument* document : manager->GetDocumentsVector())
            if (const auto* doc = dynamic_cast<CVeltranoDoc*>(document);
                doc && !doc->m_pDrawing && doc->m_pTable && doc->m_pTable == project.pTable.get())
                ++count;
    return count;
}

}  // namespace

bool CloseDrawingWindows(Drawing& drawing)
{
    wxDocManager* manager = wxGetApp().GetDocManager();
    if (!manager)
        return true;
    // The loop runs over a copy of the document list, so closing documents does not disturb it.
    // With false, a document that refuses to close stays open and ends the loop; those closed
    // before it are not reopened.
    for (wxDocument* document : manager->GetDocumentsVector()) {
        const auto* doc = dynamic_cast<CVeltranoDoc*>(document);
        if (doc && Shows(*doc, drawing) && !manager->CloseDocument(document, false))
            return false;
    }
    // Looks again at a fresh list, because the caller goes on to free what a remaining document
    // would still point at.
    for (wxDocument* document : manager->GetDocumentsVector())
        if (const auto* doc = dynamic_cast<CVeltranoDoc*>(document); doc && Shows(*doc, drawing))
            return false;
    return true;
}

// Expects the project's row table to exist. The drawing reference is good until the erase from
// listDrawing, which destroys the object, so every step that compares with it or reads its name
// has to come before that.
void ForgetDeletedDrawing(CManageTreeWnd* pane, Project& project, Drawing& drawing)
{
    CVeltranoApp& app = wxGetApp();
    auto& rows = project.pTable->listRow;
    // Rows are tied to their drawing by name, not by pointer: with rows of A, B and A, deleting A
    // leaves the one row of B.
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](const std::unique_ptr<RowData>& row) { return row->strDrawName == drawing.strName; }),
               rows.end());
    // The copy slots are plain pointers; left alone, they would point at a freed drawing when
    // something is pasted later.
    if (app.m_pCopiedDrawing == &drawing) {
        app.m_pCopiedDrawing = nullptr;
        app.m_pCopiedDrawingProject = nullptr;
    }
    if (pane) {
        const wxTreeItemId projectItem = pane->FindProjectItem(&project);
        // The current node falls back to the project's node before the drawing's item is deleted,
        // so the pane is not left holding a dead item or drawing.
        if (pane->m_pCurDrawing == &drawing) {
            pane->m_pCurDrawing = nullptr;
            pane->m_hCurItem = projectItem;
        }
        if (projectItem.IsOk()) {
            CXTreeCtrl* tree = pane->GetTree();
            wxTreeItemIdValue cookie;
            for (wxTreeItemId child = tree->GetFirstChild(projectItem, cookie); child.IsOk();
                 child = tree->GetNextChild(projectItem, cookie)) {
                const auto* data = dynamic_cast<const CManageNodeData*>(tree->GetItemData(child));
                // The node is recognised by its drawing pointer, not by its label. The loop must
                // end after the deletion, since child can no longer be used to find the next
                // sibling.
                if (data && data->m_kind == TreeNodeKind::Drawing && data->m_pDrawing == &drawing) {
                    tree->Delete(child);
                    break;
                }
            }
        }
    }
    auto& drawings = project.listDrawing;
    drawings.erase(std::remove_if(drawings.begin(), drawings.end(),
                                  [&](const std::unique_ptr<Drawing>& d) { return d.get() == &drawing; }),
                   drawings.end());
    // The information rows follow at once: whatever is said next (the table
    // windows the deletion closed) is read beside them.
    if (pane)
        pane->ShowCurrentNodeInfo();
}

void DeleteDrawingThread(JinduState& progress, Project& project, const std::string& name,
                         platform::Database& binDb, const std::filesystem::path& binFolder)
{
    progress.SetCaption("正在删除图纸：" + name);
    drawingbin::DeleteIntoBin(project, name, binDb, binFolder, &progress);
    // Fills the bar whatever position the move reached. An exception from the move skips this
    // line.
    progress.Pos().store(progress.Max().load());
}

void OnDeleteDrawing(CManageTreeWnd& pane)
{
    Project* project = pane.m_pCurProject;
    Drawing* drawing = pane.m_pCurDrawing;
    if (!project || !drawing || !project->HoldsDrawing(drawing))
        return;
    if (project->iShenji) {
        platform::Inform(platform::ToWx("审核状态下不允许使用此功能！"), &pane);
        return;
    }
    if (!platform::AskYesNo(platform::ToWx("删除图纸同时会删除属于本图纸的工程量及测量图元，是否要删除？"), &pane))
        return;
    CVeltranoApp& app = wxGetApp();
    if (!app.m_pRecycleProject || !app.m_pRecycleProject->database) {
        platform::ShowMessage(platform::ToWx("回收站无法打开，图纸没有删除。"), platform::MessageButtons::Ok,
                              platform::MessageIcon::Warning, &pane);
        return;
    }
    // Opening the project may change its list of drawings, so the pointer taken from the pane is
    // checked again before it is used.
    if (!pane.EnsureProjectOpen(*project) || !project->HoldsDrawing(drawing))
        return;
    // A table window closes with the drawing; the user is told, or it would
    // seem to vanish for no reason.
    const bool closesTables = CountTableWindows(*project) > 0;
    if (!CloseDrawingWindows(*drawing))
        return;
    // Prepared before the move because it is needed either way: as a second line under the error
    // text, or as a notice of its own after success.
    const wxString tablesClosed =
        closesTables ? platform::ToWx("本工程的工程量表窗口显示了这张图纸的工程量，已经关闭，需要时请重新打开。")
                     : wxString();

    const std::string name = drawing->strName;
    const fs::path binFolder = platform::ProgramPath(ordaline::kRecycleFolderName);
    platform::Database& binDb = *app.m_pRecycleProject->database;
    try {
        std::error_code ec;
        // The error code overload does not throw, so trouble with the folder does not end the
        // command at this point.
        fs::create_directories(binFolder, ec);
        // The lambda borrows the locals by reference and therefore relies on RunWithJindu
        // returning only when the work is over.
        RunWithJindu(
            &pane, [&](JinduState& progress) { DeleteDrawingThread(progress, *project, name, binDb, binFolder); }, 12);
    } catch (const std::exception& e) {
        wxString text = platform::ToWx("图纸“") + platform::ToWx(name) + platform::ToWx("”没有删除：") + platform::ToWx(platform::FailureText(e));
        if (!tablesClosed.empty())
            text += "\n" + tablesClosed;
        platform::ShowMessage(text, platform::MessageButtons::Ok, platform::MessageIcon::Error, &pane);
        // Leaves without touching the project, its rows or the tree node, so the drawing stays
        // listed; the windows already closed stay closed.
        return;
    }
    ForgetDeletedDrawing(&pane, *project, *drawing);
    if (!tablesClosed.empty())
        platform::Inform(tablesClosed, &pane);
}

void RegisterDrawingBinCommands()
{
    CManageTreeWnd::SetCommandHandler(CManageTreeWnd::ID_DELETE_DRAWING, &OnDeleteDrawing);
    CManageTreeWnd::SetCommandHandler(CManageTreeWnd::ID_PASTE_DRAWING, &PasteDrawing);
    CManageTreeWnd::SetCommandHandler(kPasteProfileCommand, &PasteProfile);
    CManageTreeWnd::SetCommandHandler(cmd::ID_RECYCLE_BIN, &OpenRecycleBin);
}
