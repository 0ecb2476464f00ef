// The two dialogs of the Excel summary import: the sheet choice (592) and
// the rows with their column kinds (591).
#pragma once

#include "Ordaline/ManageFile.h"
#include "platform/vuravo/VuRaVO.h"
#include "workbook/WorkbookReader.h"

#include <wx/dialog.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxListBox;

// The score of a sheet's first row; above 1 it is a header.
int DuiliangHeaderScore(const std::vector<std::string>& cells);
// The column kind a header text gives, or "".
std::string DuiliangKindOfHeader(const std::string& text);
// The kinds offered in a summary mode, "---删除---" last.
std::vector<std::string> DuiliangKindList(int summaryMode);

// 选择表格: one sheet name of the workbook.
class CDuiliangDaoruSelect : public wxDialog {
public:
    enum { IDD = 592 };
    enum ControlId { IDC_SHEETS = 1382 };

    CDuiliangDaoruSelect(wxWindow* parent, std::vector<std::string> sheets);

    std::vector<std::string> m_listSheet;  // in workbook order
    std::string m_strSheet;                // the chosen name, after OK

    wxListBox* GetSheetList() const { return m_pList; }
    // With nothing selected: "请选中您要导入的表格名称", the dialog stays.
    void OnClickedOk();

private:
    wxListBox* m_pList = nullptr;
};

// 汇总数据导入: the sheet's rows under a row of column kinds; ticked rows can
// be taken out; 导入数据 maps every kept row's cells to their kinds.
//
//   grid row 0 (fixed): the kind of each sheet column, a drop-down button each
//   grid rows 1 on:     the sheet's rows but its header, a tick box in column 1,
//                       each the line of its row in the sheet's rows
//                       (CVuRaVO::RowGetLine, from 0)
//   columns 2 on:       the sheet's columns
class CDuiliangDaoru : public wxDialog {
public:
    enum { IDD = 591 };
    static constexpr long kKindRow = 0;
    enum ControlId { IDC_GRID = 1383, IDC_IMPORT = 1002, IDC_DELETE_CHECKED = 1003, IDC_CANCEL = 1280,
                     IDC_KINDS = 1319 };

    // `sheet`: the sheet's used range, kept by the grid, which shows its
    // texts without copies.
    CDuiliangDaoru(wxWindow* parent, reconcile::SheetRange sheet, int summaryMode);

    // After 导入数据: each kept row, in the grid's order, into a new
    // submitted row that `add` makes: the texts of its cells under a kind
    // (strFenbu, strBuwei, strXitong, strMingcheng, strGuige, strDanwei,
    // strGongchengliang; a later column of a kind wins) and its number among
    // the sheet's rows (iNum, from 1); nothing else is set.
    void MapRows(const std::function<ReconcileRowRecord&()>& add) const;
    // Whether a column of the kind row is set to `kind` ("项目名称").
    bool MapsKind(const std::string& kind) const;

    CVuRaVO m_Grid;
    // The kind row's button at column `col`: the kinds not yet set in another
    // column, in a list under the cell; a pick sets the column's kind.
    void OnHeaderButton(long row, long col);
    // Writes the picked kind (none for "---删除---") into the pressed cell.
    void OnKindPicked(const std::string& kind);
    void OnDeleteCheckedRows();
    // 导入数据: ends the dialog with OK; the rows are then taken by MapRows.
    void OnImportRows();
    wxListBox* GetKindList() const { return m_pKinds; }

private:
    void FillGrid(std::shared_ptr<const reconcile::SheetRange> sheet);

    int m_iSummaryMode;
    wxListBox* m_pKinds = nullptr;
    long m_iKindCol = -1;
};
