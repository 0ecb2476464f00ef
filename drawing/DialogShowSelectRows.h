// 工程量查看: what the measurement elements selected in a drawing amount to.
// The viewer copies the rows the selected elements are linked to, rebuilds
// every copy's formula from the selected elements alone and shows the
// copies row by row (明细, with their related rows under them) or gathered
// into one line per item name, increment and location (汇总). A click on a
// line selects the elements behind it in the drawing; 1157 writes the grid
// into a workbook.
//
// The copies are snapshots: nothing done in the drawing reaches them before
// the next ReadSelectedRows (1002 or the drawing window's 37314).
//
//   dialog->ReadSelectedRows();   // the selection of m_pView's control
//   dialog->Show();
//   dialog->RefreshView();        // the layout of the radio that is on
#pragma once

#include "VeltranoMfc/GridCtrl.h"

#include <wx/dialog.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CVeltranoView;
class RowData;
struct IncrementVariables;
class wxButton;
class wxRadioButton;

// One line group of the summary grid, made and freed within one fill.
struct HUIZONG_ROW {
    const RowData* pFirstRow = nullptr;  // the first copy of the group: increment, name, unit
    // Location to the joined terms of the group's copies there, and the
    // copies behind them, in order of first appearance.
    struct Terms {
        std::string strGuige;
        std::string strTerms;
        std::vector<const RowData*> copies;
    };
    std::vector<Terms> mapTerms;
    bool bAllMarked = true;  // every copy of the group carries the mark flag
};

class CDialogShowSelectRows : public wxDialog {
public:
    enum { IDD = 415 };
    enum ControlId {
        IDC_REREAD = 1002,
        IDC_GRID = 1026,
        IDC_DETAIL = 1154,
        IDC_SUMMARY = 1155,
        IDC_EXPORT = 1157,
    };

    CDialogShowSelectRows(wxWindow* parent, CVeltranoView* view);
    ~CDialogShowSelectRows() override;

    // Frees every copy and copies the rows of the current selection.
    void ReadSelectedRows();
    // Lays out and fills the grid of the radio that is on.
    void RefreshView();

    void SetupDetailColumns();
    void FillDetailRows();
    void SetupSummaryColumns();
    void FillSummaryRows();

    void OnBnClickedDetail();
    void OnBnClickedSummary();
    void OnBnClickedReread();
    void OnBnClickedExportExcel();
    // Selects in the drawing the elements behind grid row `row`.
    void OnGridRowClicked(int row);
    // Frees the copies and hides the viewer (it stays created).
    void OnCancel();

    // Row id to the copy of that row; each copy owns its related copies.
    std::unordered_map<int, std::unique_ptr<RowData>> m_mapRows;
    CVeltranoView* m_pView = nullptr;
    CGridCtrl m_wndGrid;
    // Every copy in shown order (iShunxu), each followed by its related copies.
    std::vector<RowData*> m_listRows;
    std::filesystem::path m_strExportPath;  // the workbook of the last export
    std::string m_strExportName;            // the typed name, which names the sheet

    bool IsDetailShown() const;

    // What a detail column shows of a copy.
    struct DetailColumn;

private:
    void OnSize(wxSizeEvent& event);
    // The increment variables of the drawing window's data table.
    const IncrementVariables& Increments() const;
    // The row's values as the detail grid shows them.
    void WriteDetailRow(int line, const RowData& copy, const wxString& number);
    // The copy behind a detail row, or null when the row holds none of ours.
    const RowData* CopyOfDetailRow(int row) const;
    // Clears the control's selection and selects these copies' elements
    // (a related copy's through its main copy).
    void SelectElementsOf(const std::vector<const RowData*>& copies);

    // The detail grid's columns as laid out.
    std::vector<const DetailColumn*> m_detailColumns;
    // The copies behind each summary line (index = grid row).
    std::vector<std::vector<const RowData*>> m_summaryLines;
    std::string m_strReadDrawing;  // the drawing the copies were read on

    wxRadioButton* m_pDetail = nullptr;
    wxRadioButton* m_pSummary = nullptr;
    int m_iGridTop = 0;
};
