// The view of a quantity table window: builds and shows one table of a
// project. Creating the view creates its frame, CTableFrame.
#pragma once

#include "platform/Sqlite.h"
#include "platform/vuravo/VuRaVO.h"
#include "tables/SummaryEntries.h"
#include "tables/TableFill.h"

#include <wx/docview.h>

#include <optional>
#include <string>
#include <vector>

class CTableFrame;
class Project;
class RowData;
class TableClass;

class CTableView : public wxView {
public:
    enum { IDC_TABLE_GRID = 37425 };

    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC*) override {}

    CTableFrame* GetTableFrame() const;
    // The document's row table (its name is the table kind), or null.
    TableClass* GetTable() const;

    // Every drawing name, floor, room, system and item name of the rows
    // added to the key sets ticked; values known keep their tick.
    void CollectKeySets();
    // Lays the grid out for the table kind and mode and fills it on a worker
    // under the progress dialog. A failure shows one message and leaves the
    // table with its header row and no entries.
    void RefreshTableGrid();
    // Column styles of the quantity summary after a fill, and row heights.
    void SetupSummaryColumns();

    // Ctrl+C: the selected cells as tab-separated lines on the clipboard.
    void CopyTableCells();
    // Esc in the two summary kinds: the selected rows lose their mark, in
    // the grid and in every calculation row behind them, stored as one
    // change; a failed store shows one message and changes nothing.
    void ClearSelectedRowMarks();
    // The sum of the selected cells of one quantity column in the main
    // frame's status bar; nothing for another selection.
    void ShowSelectedSum();

    // Opens the view's own connection to the project database, once; false
    // (and no connection) when the database cannot be opened.
    bool OpenProjectDatabase(const Project& project);

    CVuRaVO m_Grid;  // row 0 the titles; data rows carry their entry (or row) in column 1
    // The rows the next fill works on (the project's rows, not owned).
    std::vector<RowData*> m_ScopeRows;
    KeySets m_KeySets;
    // Summary mode 1-6; on the calculation detail 4, 2 and 3 choose its
    // style. 4 for every table kind but the quantity summary.
    int m_iSummaryMode = 1;
    int m_iLastFillMode = 0;   // the mode of the last fill
    SummaryMaps m_SummaryMaps;  // the entries of the last fill
    FilterLists m_FilterLists;
    // 1 while the summary filter dialog left rows out: the confirmed
    // quantities are then not shown.
    int m_iFiltered = 0;
    // The view's own connection: saved orders, and what a fill reads.
    std::optional<platform::Database> m_Database;
    std::vector<HUIZONG_VAL*> m_CutEntries;        // summary rows cut for a paste
    // 1 while item name, location and unit of a summary row may be edited.
    int m_iEditable = 0;
    // 1 from a column resize to the next click in the grid.
    int m_iColumnResized = 0;
    int m_iReconcileMode = 0;  // set when the reconciliation state is read
    // 1 when the item location takes part in the summary key.
    int m_iNameWithLocation = 0;
    // Handed to the category ordering: distinct group values and entries,
    // and the entries in the order it gives.
    std::vector<std::string> m_GroupValues;
    std::vector<HUIZONG_VAL*> m_EntriesToOrder;
    std::vector<HUIZONG_VAL*> m_OrderedEntries;

private:
    void BindGridEvents();
    void OnGridKeyPress(CVuRaVOEvent& event);
    void OnGridLClickUp(CVuRaVOEvent& event);
    // A double click on a summary row's number toggles its mark.
    void OnGridDblClick(CVuRaVOEvent& event);
    // Every calculation row of the entries takes the flag, stored as one
    // change; false (rows unchanged, one message shown) when the store fails.
    // After a column was resized: the widths of the summary's columns kept
    // in the settings database, one message when they cannot be.
    void StoreSummaryColumnWidths();
    bool StoreRowMarks(const std::vector<HUIZONG_VAL*>& entries, const std::string& flag);

    void LayOutColumns(const std::vector<TableColumn>& columns, bool autoSizeRows);
    void ShowFilledRows(const std::vector<FilledRow>& rows);
    // The quantity summary's column styles alone (SetupSummaryColumns
    // without fitting the rows).
    void ApplySummaryColumnStyles();

    wxDECLARE_DYNAMIC_CLASS(CTableView);
};
