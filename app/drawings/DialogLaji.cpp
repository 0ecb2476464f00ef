/*
 * Shows the recycle bin's entries in a tick-box grid and either purges the ticked ones or restores
 * one into the project it came from. ShowModal fills the grid before the modal loop starts; after
 * that the toolbar's delete command leads to PurgeRecycleBin and a button in a row's restore
 * column to OnRestoreClicked. The text in the name column is the key both of them send back to the
 * bin, so the grid is the dialog's only list of entries. The bin database belongs to the
 * application's recycle project and is looked up again for each action. A restore copies the data
 * under the progress dialog first, and only then adopts the drawing and adds its tree node.
 */
#include "app/drawings/DialogLaji.h"

#include "app/VeltranoApp.h"
#include "project/RecycleBin.h"
#include "ui/TickList.h"
#include "ui/XPToolBar.h"
#include "app/manager/ManageTreeWnd.h"
#include "app/manager/TreeNodes.h"
#include "app/manager/XTreeCtrl.h"
#include "app/project/LoadRows.h"
#include "ui/DialogJindu.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/ProjectDatabase.h"
#include "Ordaline/Records.h"
#include "platform/DialogPlacement.h"
#include "platform/FailureText.h"
#include "platform/Message.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"

#include <wx/grid.h>
#include <wx/sizer.h>

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

constexpr platform::ColorRef kBinOddRowColour = platform::Rgb(255, 255, 255);
constexpr platform::ColorRef kBinEvenRowColour = platform::Rgb(235, 247, 247);

// Returns a pointer into the application's recycle project, so the caller must not delete it. Null
// means there is no recycle project or its database is not open, and each caller tests for that.
platform::Database* BinDatabase()
{
    CVeltranoApp& app = wxGetApp();
    if (!app.m_pRecycleProject || !app.m_pRecycleProject->database)
        return nullptr;
    return &*app.m_pRecycleProject->database;
}

fs::path BinFolder()
{
    return platform::ProgramPath(ordaline::kRecycleFolderName);
}

// Opens a registered project that is not open yet, through the tree when
// there is one (which also gives its drawings their nodes).
bool OpenTarget(CManageTreeWnd* pane, Project& project, wxWindow* parent)
{
    if (pane)
        return pane->EnsureProjectOpen(project);
    // Without a tree, an open database ends the test at once; OpenProjectOrTell runs only for a
    // project that is still closed.
    return project.database || OpenProjectOrTell(parent, project, ordaline::ProjectCheck::Full);
}

}  // namespace

CDialogLaji::CDialogLaji(wxWindow* parent)
    : wxDialog(parent, IDD, platform::ToWx("回收站管理器"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    // The size is given in dialog units and converted to pixels, so it follows the dialog's font.
    // The layout call also wires the three tick buttons; the delete command is left for this class
    // to bind.
    m_pToolBar = frame::LayOutTickListDialog(*this, IDC_TOOLBAR, m_grid, IDC_GRID, COL_TICK, ConvertDialogToPixels(wxSize(406, 242)));
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { PurgeRecycleBin(); }, frame::kTickDelete);
    Bind(
        EVT_VURAVO_CELL_BTN_LCLICK_DOWN,
        [this](CVuRaVOEvent& event) {
            // The grid reports button presses with their column, and only those in the restore
            // column start a restore.
            if (event.nCol == COL_RESTORE)
                OnRestoreClicked(event.nRow);
        },
        IDC_GRID);
    // No buttons for the framework to press: Esc closes as the close box
    // does, and Enter is the dialog's OK, which closes it too.
    platform::CloseOnEscape(*this);
    // The char hook sees Enter before the focused grid does. Enter with a modifier, and every
    // other key, is skipped on so that normal handling continues.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && event.GetModifiers() == wxMOD_NONE && IsModal())
            EndModal(wxID_OK);
        else
            event.Skip();
    });
}

int CDialogLaji::ShowModal()
{
    // Filling here rather than in the constructor lets the opener set the public members first.
    OnInitDialog();
    return wxDialog::ShowModal();
}

void CDialogLaji::OnInitDialog()
{
    // Drawing stays off while rows are added and comes back on at the end. The catch below
    // swallows a read failure, so that last step is still reached.
    m_grid.GridSetAllowDraw(0);
    // The columns are listed in the order of the COL_ constants: number, tick, name, restore.
    platform::LayOutVuRaVO(m_grid, {{platform::ToWx("序号"), 30}, {platform::ToWx("选"), 21}, {platform::ToWx("图纸"), 335}, {platform::ToWx("恢复"), 110}}, 0);
    if (platform::Database* bin = BinDatabase()) {
        try {
            // If something throws part way through the loop, the rows already added stay in the
            // grid and are numbered like a full list.
            for (const std::string& entry : drawingbin::ListBinEntries(*bin)) {
                const long row = platform::AppendVuRaVORow(m_grid);
                m_grid.CellSetControl(row, COL_TICK, platform::kVuRaVOTickBox);
                // This text is read back as the entry's name when purging or restoring, so it must
                // stay exactly what the bin listed.
                m_grid.CellSetValue(row, COL_NAME, platform::ToWx(entry));
                m_grid.CellSetControl(row, COL_RESTORE, platform::kVuRaVORecycleButton);
                m_grid.RowSetHeight(row, m_grid.RowGetHeight(row) + 6);
            }
        } catch (const std::exception& e) {
            platform::ShowMessage(platform::ToWx("回收站无法读取：") + platform::ToWx(platform::FailureText(e)), platform::MessageButtons::Ok,
                                  platform::MessageIcon::Warning, this);
        }
    }
    Renumber();
    m_grid.GridSetAllowDraw(1);
}

void CDialogLaji::Renumber()
{
    // Number and colour both come from the row index, so this must run again after rows are
    // deleted. With rows 1, 2, 3 and row 2 deleted, the old row 3 becomes row 2 and turns from
    // white to the tinted colour.
    for (long row = 1; row < m_grid.RowGetCount(); ++row) {
        m_grid.RowSetBackColor(row, row % 2 ? kBinOddRowColour : kBinEvenRowColour);
        m_grid.CellSetValue(row, COL_NUMBER, wxString::Format("%ld", row));
    }
    m_grid.GridRefresh();
}

void CDialogLaji::PurgeRecycleBin()
{
    platform::Database* bin = BinDatabase();
    if (!bin)
        return;
    wxString failures;
    // Goes from the last row up because RowDelete shifts the rows below it. With rows 2 and 3
    // ticked, deleting 2 first would move 3 into its place and a rising index would step over it.
    for (long row = m_grid.RowGetCount() - 1; row >= 1; --row) {
        if (!m_grid.CellGetChecked(row, COL_TICK))
            continue;
        const wxString entry = m_grid.CellGetValue(row, COL_NAME);
        try {
            drawingbin::PurgeBinEntry(*bin, BinFolder(), platform::ToUtf8(entry));
        } catch (const std::exception& e) {
            // Failures are collected and the loop goes on, so one bad entry does not stop the
            // others; skipping RowDelete keeps its row in the list.
            failures += "\n" + entry + platform::ToWx("：") + platform::ToWx(platform::FailureText(e));
            continue;
        }
        m_grid.RowDelete(row, 1);
    }
    Renumber();
    if (!failures.empty())
        platform::ShowMessage(platform::ToWx("以下图纸没有删除：") + failures, platform::MessageButtons::Ok,
                              platform::MessageIcon::Warning, this);
}

void CDialogLaji::OnRestoreClicked(long row)
{
    platform::Database* bin = BinDatabase();
    // Row 0 is the header, so valid rows run from 1 to RowGetCount() - 1.
    if (!bin || row < 1 || row >= m_grid.RowGetCount())
        return;
    if (!platform::AskYesNo(platform::ToWx("是否恢复此图纸数据？"), this))
        return;
    m_iRestoreRow = row;
    const std::string entry = platform::ToUtf8(m_grid.CellGetValue(row, COL_NAME));
    CVeltranoApp& app = wxGetApp();
    // The entry name is matched against the registered projects, giving both the project and the
    // name the drawing had there.
    const drawingbin::BinOrigin origin = drawingbin::FindBinOrigin(entry, app.m_listProject);
    if (!origin.project) {
        platform::Inform(platform::ToWx("没有找到原工程"), this);
        EndModal(wxID_OK);
        return;
    }
    Project& target = *origin.project;
    // If the project does not open, the dialog stays up and the bin entry has not been touched.
    if (!OpenTarget(m_pTreeWnd, target, this))
        return;

    const fs::path binFolder = BinFolder();
    // Declared outside the lambda, which fills it by reference; it is used further down only when
    // the restore did not throw.
    drawingbin::CopiedDrawing copied;
    try {
        RunWithJindu(
            this,
            [&](JinduState& progress) {
                copied = RestoreDeletedDrawingThread(progress, *bin, binFolder, entry, target, origin.drawingName);
            },
            12);
    } catch (const std::exception& e) {
        platform::ShowMessage(platform::ToWx("图纸没有恢复：") + platform::ToWx(platform::FailureText(e)), platform::MessageButtons::Ok,
                              platform::MessageIcon::Error, this);
        return;
    }
    // Adoption waits until the copy has succeeded. The returned reference is the target's own
    // drawing, and the tree node below keeps its address.
    Drawing& drawing = drawingbin::AdoptCopiedDrawing(target, copied);
    if (m_pTreeWnd) {
        const wxTreeItemId projectItem = m_pTreeWnd->FindProjectItem(&target);
        // A project without a tree node still gets the drawing; only the node is left out.
        if (projectItem.IsOk()) {
            m_pTreeWnd->GetTree()->AppendItem(projectItem, platform::ToWx(drawing.strName),
                                              target.iShenji ? IMAGE_DRAWING_REVIEW : IMAGE_DRAWING, -1,
                                              new CManageNodeData(TreeNodeKind::Drawing, &target, &drawing));
            m_pTreeWnd->GetTree()->Refresh();
        }
    }
    EndModal(wxID_OK);
}

drawingbin::CopiedDrawing RestoreDeletedDrawingThread(JinduState& progress, platform::Database& binDb,
                                                      const std::filesystem::path& binFolder, const std::string& entry,
                                                      Project& target, const std::string& drawingName)
{
    progress.SetCaption("正在恢复图纸：" + drawingName);
    drawingbin::CopiedDrawing copied = drawingbin::RestoreFromBin(binDb, binFolder, entry, target, drawingName, &progress);
    // Moves the bar to its maximum whatever steps were reported before, so it ends full.
    progress.Pos().store(progress.Max().load());
    return copied;
}

void OpenRecycleBin(CManageTreeWnd& pane)
{
    if (!wxGetApp().m_pRecycleProject || !wxGetApp().m_pRecycleProject->database) {
        platform::ShowMessage(platform::ToWx("回收站无法打开。"), platform::MessageButtons::Ok, platform::MessageIcon::Warning,
                              &pane);
        return;
    }
    // The dialog lives on the stack, and its tree and current project must be set before
    // ShowModal, since a restore uses the tree.
    CDialogLaji dialog(&pane);
    dialog.m_pTreeWnd = &pane;
    dialog.m_pCurProject = pane.m_pCurProject;
    dialog.ShowModal();
}
