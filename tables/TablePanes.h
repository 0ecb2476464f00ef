// The panes of a quantity table window. The frame creates and docks them by
// table kind; the detail, review and group panes are filled by the click on a
// summary row, the filter pane keeps the view's key sets in step with the
// project's rows.
#pragma once

#include "platform/vuravo/VuRaVO.h"

#include <wx/panel.h>
#include <wx/treectrl.h>

#include <string>

class CDialogHuizong;
class CTableView;

// 明细窗口 (and its review twin (送审)明细窗口): the rows behind a summary row.
class CTableRow : public wxPanel {
public:
    enum { IDD = 202, IDC_GRID = 37426 };
    CTableRow(wxWindow* parent, int id = IDD);
    CVuRaVO m_Grid;
    // Deletes every row but the header.
    void ClearRows();
};

class CShenRow : public CTableRow {
public:
    enum { IDD = 221 };
    explicit CShenRow(wxWindow* parent) : CTableRow(parent, IDD) {}
};

// 明细统计 (and (送审)明细统计): the group totals of a summary row as a tree.
class CFenzu : public wxPanel {
public:
    enum { IDD = 219 };
    CFenzu(wxWindow* parent, int id = IDD);
    wxTreeCtrl* GetTree() const { return m_tree; }

private:
    wxTreeCtrl* m_tree = nullptr;
};

class CShenFenzu : public CFenzu {
public:
    enum { IDD = 222 };
    explicit CShenFenzu(wxWindow* parent) : CFenzu(parent, IDD) {}
};

// 过滤设置: the summary options above the button 重新汇总 (37427).
class CTableGuolv : public wxPanel {
public:
    enum { IDD = 203, ID_RESET_FILTER = 37427 };
    explicit CTableGuolv(wxWindow* parent);

    // The view's floor, room, system and name sets rebuilt from every row of
    // the project, all ticked; every drawing of a main row added ticked.
    void RebuildFilterKeySets();
    // After the project's rows may have changed: the sets hold the values of
    // the rows of ticked drawings (a drawing not met before counts as
    // ticked); values still present keep their ticks, new ones come ticked.
    void FillFilterGrids();
    // 重新汇总: the group tree and the detail rows emptied, the table refilled.
    void OnResetFilter();
    // After a summary edit renamed an item: the new name takes the old one's
    // place and tick in the view's name set.
    void RenameFilterKey(const std::string& oldName, const std::string& newName);

    CDialogHuizong* GetPanel() const { return m_Panel; }

private:
    CTableView* View() const;

    CDialogHuizong* m_Panel = nullptr;
};
