// The backup dialog "工程备份数据管理窗口". In mode 0 it lists the backups
// ("*.bf") of one project's folder, deletes the ticked ones (with their
// drawing files) and restores the one whose "恢复此备份" button is clicked;
// in mode 1 ("批量移除工程对话框") it lists the registered projects and takes the ticked ones out of the
// register (their folders stay on disk).
//
//   CDialogBeifen dialog(pane);                 // command 552 (mode 0) or 560 (mode 1)
//   dialog.m_iDialogMode = 0;
//   dialog.m_pBackupProject = pane->m_pCurProject;
//   dialog.m_pTreePane = pane;
//   dialog.m_fnCloseProjectWindows = [](Project& p) { return CloseWindowsOf(p); };   // optional
//   dialog.ShowModal();                         // wxID_OK after a restore
//
// Restoring puts back the backup's database with the drawing files it names
// (see PrepareBackupRestore), frees the project's drawings and rows and
// reopens it, so nothing may point into the project meanwhile: the dialog
// first calls m_fnCloseProjectWindows, which must close every drawing and
// table window of the project (and may refuse, returning false). Without it
// a project that has such windows is refused with a message. The dialog then
// closes the connection itself, and afterwards reads the project record and
// drawings again and renews the project's nodes in the tree of m_pTreePane
// (label: type tag and name; a node per drawing). The rows stay unread: the
// next click on the project loads them. A backup that is damaged, foreign or
// of a newer version, or one whose drawing files are missing (the message
// names them), is refused before anything is touched; a restore that
// fails later leaves the old database in place. Either way the project is
// left open as it was.
#pragma once

#include "platform/vuravo/VuRaVO.h"

#include <wx/dialog.h>

#include <functional>

class CManageTreeWnd;
class CXPToolBar;
class Project;

// Takes a registered project out of the register (settings database), out of
// the project tree of `pane` (may be null) and out of m_listProject, which
// frees it; the copy slots and the pane's current node that point at it are
// cleared. The caller makes sure no window of the project is open. Returns
// false, changing nothing, when the project is not registered. Throws
// platform::DbError (or std::runtime_error when the settings database is not
// open), changing nothing.
bool RemoveRegisteredProject(Project& project, CManageTreeWnd* pane);

class CDialogBeifen : public wxDialog {
public:
    enum { IDD = 475 };
    enum ControlId { IDC_TOOLBAR = 457, IDC_GRID = 1354 };
    // Toolbar 457 (frame::kTick…) without 刷新, 添加 and 保存.
    // Grid columns.
    enum { COL_NUMBER = 0, COL_TICK = 1, COL_NAME = 2, COL_LAST = 3 };

    explicit CDialogBeifen(wxWindow* parent);

    // Fills the grid for the mode, then runs the dialog.
    int ShowModal() override;

    // Set before ShowModal.
    Project* m_pBackupProject = nullptr;  // mode 0
    CManageTreeWnd* m_pTreePane = nullptr;  // may be null: no tree to keep in step
    int m_iDialogMode = 0;
    std::function<bool(Project&)> m_fnCloseProjectWindows;

    // Toolbar commands on every data row's tick.
    // Mode 0: deletes the ticked backup files (a file that cannot be deleted
    // keeps its row and is named in one message). Mode 1: unregisters the
    // ticked projects. No question is asked.
    void OnDeleteTicked();
    // The "恢复此备份" button of a data row (mode 0): asks
    // "是否恢复此备份工程？", then restores (see the top of this file) and
    // ends the dialog with wxID_OK.
    void RestoreBackup(long row);

    // The grid (control id 1354); row 0 is the header.
    CVuRaVO m_grid;

private:
    void OnInitDialog();
    void AppendRow(const wxString& name, const wxString& last);
    void RecolourRows();
    bool CloseProjectWindows(Project& project, const wxString& refusal);
    void UnloadProject(Project& project);
    void ReopenProject(Project& project);

    CXPToolBar* m_pToolBar = nullptr;
};
