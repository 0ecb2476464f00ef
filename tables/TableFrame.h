// The frame of a quantity table window (template "Huizong"): an MDI child of
// the main frame whose view, CTableView, shows one table of a project. It
// docks the panes by table kind, keeps the main toolbar in step when it is
// activated and routes the table's own commands.
#pragma once

#include "ui/DockManager.h"

#include <wx/aui/framemanager.h>
#include <wx/docmdi.h>

#include <string>
#include <vector>

class CDetailGridPane;
class CFenzu;
class CShenFenzu;
class CShenRow;
class CTableGuolv;
class CTableRow;
class CTableView;
class TableClass;

class CTableFrame : public wxDocMDIChildFrame {
public:
    // The toolbar buttons of a table window, by position.
    static constexpr int kFirstTableButton = 9;
    static constexpr int kLastTableButton = 20;
    static constexpr int kEditStateButton = 20;

    // The frame's panes follow the view's table kind.
    CTableFrame(wxDocument* doc, CTableView* view, wxMDIParentFrame* parent);
    ~CTableFrame() override;

    wxAuiManager& GetAuiManager() { return m_aui; }
    // The window in the middle, where the table is shown.
    wxWindow* GetCanvas() const { return m_wndCanvas; }
    CTableGuolv* GetFilterPane() const { return m_wndGuolv; }
    // 明细窗口, null in the kinds without it.
    CTableRow* GetRowPane() const { return m_wndRow; }
    CFenzu* GetGroupPane() const { return m_wndFenzu; }
    // (送审)明细窗口, null in the kinds without it.
    CShenRow* GetReviewRowPane() const { return m_wndShenRow; }
    CShenFenzu* GetReviewGroupPane() const { return m_wndShenFenzu; }
    // Shows or hides the two review panes (the rows pane fitted to its
    // columns when they appear).
    void ShowReviewPanes(bool shown);

    // The window became the active child: the toolbar shows the table's
    // buttons, and a refresh asked for since this window's last one is done.
    // Nothing happens while the program closes the window.
    void OnChildActivate();
    // 保存当前顺序 (37433): the current order of the summary rows is stored
    // for the table kind and summary mode; says 保存完毕 once stored.
    void OnSaveCurrentOrder();
    // 编辑状态切换 (37473): item name, location and unit editable or locked.
    void OnToggleEditState();
    // Empties what points at the summary entries: group trees, detail rows.
    void ClearEntryPanes();
    // Rows of the project changed through this window (a summary edit, an
    // assignment run): every other open table window refills on its next
    // activation, as after a drawing window's change. This window shows the
    // change already and does not refill for it.
    void RowsChangedHere();
    // The open table windows over `table` (one per kind), this one among them.
    static std::vector<CTableFrame*> OpenOver(const TableClass* table);
    // The project entered review: the detail panes take their review
    // columns and the table refills now, with (原)工程量, 改动增减量 and
    // 改动增减比例, so that what it shows and exports is the review's.
    void ShowReviewStarted();

private:
    CTableView* ActiveTableView() const;
    // 表格: opens the same project's other table kinds, each in its own
    // window.
    void AddTableKindMenu();
    // The panes open in the sizes the user last gave them, kept in the
    // settings database when a table window closes.
    void ApplyKeptPaneSizes();
    void KeepPaneSizes();
    // A rows pane opens wide enough for its columns where the window has
    // room: it takes that width from the group pane beside it, which keeps
    // at least its least width. A wider rows pane (a kept size, a wide
    // window) stays as it is. Done when the window first has its size, not
    // at each listing, so that a sash the user moved stays where it is.
    void FitRowPaneToColumns(CDetailGridPane* rows, wxWindow* groups);

    CDockManager m_aui;
    wxWindow* m_wndCanvas = nullptr;
    std::string m_strTableKind;
    CTableGuolv* m_wndGuolv = nullptr;
    CTableRow* m_wndRow = nullptr;
    CFenzu* m_wndFenzu = nullptr;
    CShenRow* m_wndShenRow = nullptr;
    CShenFenzu* m_wndShenFenzu = nullptr;
    // The application's refresh request count this window last answered.
    int m_iRefreshSeen = 0;
    // The window had its first size and its docks their panes' best sizes.
    bool m_bPanesSized = false;
};

// 37449, 37450, 37452, 37454 of the table window, bound on its frame.
void BindAutoAssignCommands(CTableFrame& frame);
