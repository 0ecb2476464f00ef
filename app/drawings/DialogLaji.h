// The recycle-bin dialog "回收站管理器": the drawings in the bin, ticked rows
// purged for good ("删除"), a row's "恢复到原工程" restoring that drawing into
// the registered project it came from (see RecycleBin.h).
//
//   CDialogLaji dialog(pane);        // the manager toolbar's 32855
//   dialog.m_pTreeWnd = pane;
//   dialog.ShowModal();              // wxID_OK after a restore or Enter
//
// Esc and the close box close it with wxID_CANCEL.
#pragma once

#include "project/RecycleBin.h"
#include "platform/vuravo/VuRaVO.h"

#include <wx/dialog.h>

#include <filesystem>
#include <string>

class CManageTreeWnd;
class CXPToolBar;
class JinduState;
class Project;

class CDialogLaji : public wxDialog {
public:
    enum { IDD = 576 };
    enum ControlId { IDC_TOOLBAR = 457, IDC_GRID = 1355 };
    // Toolbar 457 (frame::kTick…) without 刷新, 添加 and 保存.
    enum { COL_NUMBER = 0, COL_TICK = 1, COL_NAME = 2, COL_RESTORE = 3 };

    explicit CDialogLaji(wxWindow* parent);

    // Fills the grid from the bin, then runs the dialog.
    int ShowModal() override;

    CManageTreeWnd* m_pTreeWnd = nullptr;  // the tree that receives restored drawings; may be null
    Project* m_pCurProject = nullptr;      // the opener's current project
    long m_iRestoreRow = 0;                // the row whose button was pressed

    // "删除": purges the ticked entries (records, entity file and picture)
    // without a question; an entry that cannot be purged keeps its row and is
    // named in one message.
    void PurgeRecycleBin();
    // "恢复到原工程" of a data row: asks "是否恢复此图纸数据？", restores
    // under the progress dialog and ends the dialog with wxID_OK; a bin name
    // that no registered project matches gives "没有找到原工程".
    void OnRestoreClicked(long row);

    CVuRaVO m_grid;  // row 0 is the header

private:
    void OnInitDialog();
    void Renumber();

    CXPToolBar* m_pToolBar = nullptr;
};

// Command 32855 of the manager window: runs the dialog over the pane.
void OpenRecycleBin(CManageTreeWnd& pane);

// The work of a restore under the progress dialog: the bin entry back into
// `target` as a drawing named after drawingName (made unique), taken out of
// the bin. Touches no window; the caller adopts the copy.
drawingbin::CopiedDrawing RestoreDeletedDrawingThread(JinduState& progress, platform::Database& binDb,
                                                      const std::filesystem::path& binFolder, const std::string& entry,
                                                      Project& target, const std::string& drawingName);
