// The view of a quantity table window: builds and shows one table of a
// project. Creating the view creates its frame, CTableFrame.
#pragma once

#include "calc/IncrementVariables.h"
#include "libraries/records/LibraryRecords.h"
#include "libraries/records/NormLibrary.h"
#include "platform/Sqlite.h"
#include "platform/vuravo/VuRaVO.h"
#include "tables/fill/MatchTree.h"
#include "tables/fill/SummaryEntries.h"
#include "tables/fill/TableFill.h"

#include <wx/docview.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class CDialogGrid;
class CProGridButton;
struct PickerNode;
class CTableFrame;
class Project;
struct ZIDONG_QD_DE;
namespace autoassign {
struct AssignmentOutcome;
}
class RowData;
class TableClass;
struct TableChange;
class ReconcileChange;
class wxTreeCtrl;
class wxTreeItemData;

class CTableView : public wxView, public NormLibraryHolder {
public:
    enum { IDC_TABLE_GRID = 37425 };

    ~CTableView() override;

    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC*) override {}

    CTableFrame* GetTableFrame() const;
    // The document's row table, or null. A project's table windows of
    // several kinds share it.
    TableClass* GetTable() const;
    // This window's table kind (kSummaryTable, kDetailTable, ...), fixed
    // when the window is created; the row table it shows says nothing of it.
    const std::string& TableKind() const { return m_strTableKind; }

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
    // Ctrl+X in the two summary kinds: the selected rows wait, grey, for a
    // paste to move them; the clipboard is emptied.
    void CutTableRows();
    // Ctrl+V in the quantity summary: after a cut the cut rows move below
    // the selected row and the new order becomes the mode's saved order;
    // else the clipboard's cells that fall in the 单位 column become the
    // unit of every row behind their summary rows. Either is stored as one
    // change first; a failed store shows one message and changes nothing.
    void PasteTableRows();

    // The quantity summary's rows, whole, ordered by the column's texts (楼层,
    // 房号, 项目名称, 项目位置, 单位); another column changes nothing. Only
    // the grid changes: a refill brings back the saved order.
    void SortByColumnTitle(int col);
    // The same by the columns of the 排序设置 page that the table shows, or
    // by name and location when it shows none of them.
    void SortByDefaultOrder();
    // 恢复数据默认排列顺序 (37508): the saved order of the table kind and
    // mode is deleted and the table refilled in its default order.
    void OnRestoreDefaultOrder();
    // Esc in the two summary kinds: the selected rows lose their mark, in
    // the grid and in every calculation row behind them, stored as one
    // change; a failed store shows one message and changes nothing.
    void ClearSelectedRowMarks();
    // The sum of the selected cells of one quantity column in the main
    // frame's status bar; nothing for another selection.
    void ShowSelectedSum();
    // Delete in edit state, in the two summary kinds: after a question, the
    // item names and locations the grid emptied come back and the other
    // emptied cells are applied as cell edits (ApplySummaryCellEdit); No
    // rewrites the selected rows' shown texts from their entries.
    void DeleteSelectedCells();

    // ---- writers (TableWriters.cpp) ------------------------------------
    // The first column from 1 on whose title is exactly `title`, or -1.
    long FindViewColumnByHeader(const wxString& title) const;
    // One calculation row into a grid row of 明细窗口 (the row must exist),
    // each value under its column's title; a value whose column the pane
    // does not show is skipped. Display only: the row is never changed.
    void WriteSummaryRow(RowData& row, long gridRow);
    // The same for (送审)明细窗口 and a row of the submitted project.
    void WriteReviewSummaryRow(long gridRow, RowData& row);
    // Review mode: the flags an edit of the column under `header` sets on
    // the live rows, added to `change` (rows whose flag is set already, or
    // that the review deleted or added, get none).
    void AddDetailEditFlags(TableChange& change, const std::vector<RowData*>& rows, const wxString& header) const;
    // Review mode, after a change: the live rows' empty flags get their
    // sixteen places (all clear), as the panes show them.
    void GiveFlagsTheirPlaces(const std::vector<RowData*>& rows) const;
    // Review mode: the detail pane's cell takes the changed-cell colour when
    // the row's flag of that column is set.
    void MapDetailColumns(const RowData& row, long gridRow, long col);

    // 37121 "输出到Excel表" and 37432 "带明细导出": a save dialog, then the
    // workbook written under the progress dialog from a copy of the table
    // (tables/TableExportCommands.cpp). A failure shows one message.
    void OnExportToExcel();
    void OnExportWithDetails();

    // A click on a summary row: its rows into the detail pane and the group
    // tree, and in reconciliation mode 1 the linked submitted rows into the
    // review panes.
    void ListClickedSummaryRow(long line);
    // The entry of the last fill that holds the row with that id, or null.
    HUIZONG_VAL* EntryOfRow(int rowId);
    // Forgets what points at the entries of the last fill.
    void ForgetEntryRows() { m_EntryOfRow.clear(); }
    // After activation: the group of the entry holding a pending row listed
    // again, or the detail rows emptied; the pending ids are dropped.
    void ShowPendingRowsOnActivate();

    // 数据过滤 (37353): the summary filter dialog on the view's key sets.
    void OnFilterData();
    // 所有数据汇总 (37356): every row and key of the project takes part again.
    void OnSummarizeAll();

    // ---- summary cell edits (SummaryCellEdit.cpp) -------------------------
    // The end of an edit of a cell of the quantity or the bill summary, and
    // what a paste, a Delete or the picker's settings text apply as one: the
    // cell's text goes into every row behind the summary row; a key column
    // also moves the key's confirmed quantity and renames the saved order of
    // the mode, 确认量 stores the key's confirmed quantity (and the row's
    // change cells follow), a column the mode groups by shows the entry's
    // value again. One transaction on the project's database; the filter
    // pane's item names and a submitted row's link follow after it commits;
    // the bill summary then refills when the edit moves rows to another
    // bill row (a bill code given, changed or taken).
    // A failed store shows one message and puts the cell's old text back.
    // `editType` is not read.
    void ApplySummaryCellEdit(long row, long col, int editType);
    // The bill summary only: the picker's settings text into the cell,
    // applied as an edit, the row's height fitted to it.
    void ApplyPickerSettingsText(long row, long col, const wxString& text);

    // Opens the view's own connection to the project database, once; false
    // (and no connection) when the database cannot be opened.
    bool OpenProjectDatabase(const Project& project);

    // ---- print (TablePrint.cpp) ------------------------------------------
    // The print grid: the grid dialog's grid (the statistics' too), into
    // which preview and print copy the table; only while m_pGridDialog is set.
    CVuRaVO& PrintGrid();
    // The table's cells, row heights and widths into the print grid, with
    // borders, each cell aligned as the table shows it, the header cell
    // "序号" and the rows numbered 1.. in column 0.
    void PreparePrintGrid();
    // 打印预览 (33083) and 打印 (33084): the print grid with
    // "工程名称：<project> - <table kind>" at the top, "page/pages" at the
    // bottom and the title row on every page; a print that fails shows one
    // message.
    void OnFilePrintPreview();
    void OnFilePrint();

    // ---- cell picker (TablePicker.cpp) -----------------------------------
    // A cell's drop-down button: the picker under the cell with what the
    // column's title asks for (in the bill summary's 项目编码 清单库 for a
    // bill row and the project's norm library for a norm line, under
    // 项目特征描述 the work content and features of the row's bill code; the
    // reconciliation's tree and lists under its columns).
    void OnGridCellButtonDown(long row, long col);
    // A node picked in a library tree (IDC_TREE_DEDUCTION: a bill item,
    // IDC_TREE_INCREMENT: a norm item or size) for the code cell (row, col):
    // the code into the cell and the rows behind it, as an edit of the cell.
    void ApplyPickedCode(long row, long col, int treeId, const PickerNode& node);
    // The view's picker, made on the first drop-down.
    CProGridButton* m_pPicker = nullptr;
    // The cell whose drop-down button was pressed or that was right-clicked last.
    long m_iPickRow = -1;
    long m_iPickCol = -1;
    // Where the reconciliation takes the picks of its columns: a node of the
    // match tree 1311 (its item data) and a value of list 1319, each with the
    // cell that opened the picker. The view points them at OnMatchTreeClick
    // and OnCorrespondencePick.
    std::function<void(long row, long col, wxTreeItemData* node)> m_onMatchTreeClick;
    std::function<void(long row, long col, const wxString& text)> m_onCorrespondencePick;
    // ---- automatic norm and bill assignment (tables/AutoAssignCommands.cpp)
    // 37449: the rules of the categories ticked in the chooser give the
    // summary rows' rows their bill and norm codes (strQingdanCode,
    // strDingeCode; never the increments and deductions).
    void OnAutoApplyNorms();
    // 37450: the assignment-template editor.
    void OnEditNormTemplate();
    // 37452 and 37454: a copy of "ZiDongDuiying.zd" out, or a checked one in.
    void OnExportNormTemplate();
    void OnImportNormTemplate();
    // The rules applied to the summary rows: planned and stored as one
    // change on a worker under the progress dialog, then the rows in memory
    // and the grid (the bill summary refilled, as every other open table of
    // the project is on its next activation); returns the summary rows
    // assigned, or -1 after one message when the store failed, or with none
    // when the user stopped it (nothing changed then). `outcome`, when given,
    // learns what each code and rule came to.
    int ApplyAutoAssignRules(const std::vector<ZIDONG_QD_DE>& rules, autoassign::AssignmentOutcome* outcome = nullptr);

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
    // The pattern texts of the summary filter dialog's last 过滤.
    std::string m_strFloorPattern, m_strRoomPattern, m_strSystemPattern, m_strDrawingPattern;
    // The view's own connection: saved orders, and what a fill reads.
    std::optional<platform::Database> m_Database;
    std::vector<HUIZONG_VAL*> m_CutEntries;        // summary rows cut for a paste
    int m_bCutPending = 0;  // 1 from a cut to the paste that moves its rows
    // 1 while item name, location and unit of a summary row may be edited.
    int m_iEditable = 0;
    // 1 from a column resize to the next click in the grid.
    int m_iColumnResized = 0;
    int m_iReconcileMode = 0;  // set when the reconciliation state is read
    std::filesystem::path m_strExportPath;  // the workbook the last export was told to write
    // The summary mode whose reconciliation columns show (0 none): an
    // imported submitted project follows the current mode at each refresh.
    int m_iReconcileSummaryMode = 0;
    // Mode 1: the submitted project's copy (not owned by the view).
    Project* m_pReviewedProject = nullptr;
    // Ids of the rows the detail pane listed when its menu was last used.
    std::vector<int> m_PendingRowIds;
    // 1 when the item location takes part in the summary key.
    int m_iNameWithLocation = 0;
    // The increment variables of the last fill, which the detail panes'
    // subtotals expand as the fill expanded them for the quantities.
    IncrementVariables m_PaneIncrements;
    // The increment variables the panes expand a project's rows with: the
    // own project's of the last fill (m_PaneIncrements), the submitted
    // project's (read at their first use after the project was taken), none
    // for any other project. A store that cannot be read leaves them empty.
    const IncrementVariables& PaneIncrementsOf(const Project* project);
    // The project's norm library, read at its first use (NormLibrary).
    std::unique_ptr<LibraryMap> m_pNormLibrary;
    LibraryMap& NormLibrary() override;

    // ---- the grid dialog's tables (PricingExport.cpp, InstallStatistics.cpp)
    // The output window of the table commands (tables/DialogGrid.h), made
    // hidden with the view; null once it is gone.
    CDialogGrid* m_pGridDialog = nullptr;
    // 计价格式导出 (37431), in the two summary kinds: per summary row its
    // norm code and name, in the bill summary after a row of its bill code,
    // under a row per group of the mode, into the grid dialog with
    // 编号对应名称 on offer.
    void OnExportPricingFormat();
    // 37488 (risers), 37489 (Y parts), 37496 (duct sizes): the statistic into
    // the grid dialog; a store that cannot be read gives one message.
    void OnInstallationStatistics(int command);
    // The statistics rows of every drawing's elements (flag 0 risers, 1 Y
    // parts), added to m_StatRows; throws when the elements cannot be read.
    void RecalcInstallationLines(int flag);
    // m_StatRows grouped into the grid dialog, then emptied.
    void FillInstallationStatistics();
    // The ducts of the table's rows by kind and size class into the grid dialog.
    void FillDuctSizeStatistics();
    std::vector<std::unique_ptr<RowData>> m_StatRows;
    // ---- reconciliation (tables/reconcile/ReconcileState.cpp, ReconcileImport.cpp) ----
    // The submitted rows of DL_Row in load or import order.
    std::vector<std::unique_ptr<DUILIANG_ROW>> m_listDuiliangRow;
    // The distinct submitted values of the group field that the picker offers.
    std::vector<std::string> m_listSubmittedValue;
    // Group correspondences: submitted value → own value.
    std::map<std::string, std::string> m_mapBuwei, m_mapXitong, m_mapFenbu;
    // Name/location correspondences by submitted name + "￥" + 规格.
    std::map<std::string, std::unique_ptr<BIDUI_MING_GUI>> m_mapMingGui;

    // Once when the window opens: modes, correspondences and submitted rows
    // from the DL_ tables; in mode 1 the submitted project's copy read again.
    // A store that cannot be read shows one message and leaves mode 0.
    void LoadReconciliationState();
    // The submitted project of the folder becomes m_pReviewedProject, its
    // rows read; false with "读取被审工程出错！" shown and nothing changed
    // when it cannot be read.
    bool ReadReviewedProject(const std::filesystem::path& folder);
    // DL_Flag takes the two modes; throws when the store fails.
    void SaveReconcileFlags();
    // 37525: modes 0, the DL_ tables emptied, submitted rows, correspondences
    // and submitted values dropped, the review panes hidden and the table
    // refilled. A failed store shows one message and changes nothing.
    void OnClearReconciliation();
    // 37504: a submitted project folder (see ReconcileImport.cpp).
    void OnImportReviewedProject();
    // 37502: the checks and the workbook choice, then ImportExcelSummary.
    void OnImportExcelForReconcile();
    // The sheet and column kinds asked for, then the rows stored and matched
    // to the summary rows all or nothing; false when nothing was imported.
    bool ImportExcelSummary(const std::filesystem::path& path);
    // Mode 1: the submitted rows are summed from the copy in the
    // reconciliation summary mode, linked to the summary rows by key, by the
    // links summed before and by the recorded correspondences, and stored
    // in place of DL_Row; a failed store shows one message and keeps the
    // rows there were. The summary's refill runs it when due.
    void SummarizeReviewedProject();
    // Set when the submitted rows are to be summed and linked again: a new
    // copy, and every fill of the summary.
    bool m_bSummarizeSubmitted = false;
    // m_iNameWithLocation when the submitted project's rows were last summed
    // (-1 not yet in this window): they are grouped as the own rows are.
    int m_iSubmittedWithLocation = -1;
    // Mode 1: each submitted row carries the copy's rows behind it (none
    // without a copy), which the review panes list.
    void AttachSubmittedSourceRows();
    // After a fill, while the reconciliation columns show: each row's
    // submitted-group cell from the correspondences and its link cells from
    // the first linked submitted row that holds the row's own key.
    void ShowReconcileLinks();

    // ---- match tree and matching (tables/reconcile/ReconcileMatch.cpp) --------------
    // The tree of the picker, null while none is built.
    std::unique_ptr<MatchTreeRoot> m_pMatchTree;
    // A new tree into `tree` (emptied first) from the unmatched submitted
    // rows, by the project's specialty; in summary modes 2-4 only the rows
    // whose group equals the pressed row's submitted-group cell.
    void BuildMatchTree(wxTreeCtrl& tree);
    // The category's names by name (GBK order), then each name's rows.
    void OrderMatchTreeNames(DUILIANG_TREE_FENLEI& fenlei);
    // The name's rows by the text part, then the number part of their
    // sizes (DN20 before DN100).
    void OrderSpecsByNumberPart(DUILIANG_TREE_NAME& name);
    // Frees the category and name nodes (never the submitted rows).
    void FreeMatchTree();
    // Hides the picker, empties its tree control and frees the tree: what
    // must happen before the submitted rows it points at change or go.
    void DropMatchTree();
    // A submitted row that lost its link goes back under its name node (the
    // name's item shown again when hidden), appended last; one that was
    // linked leaves the tree (the name's item goes with its last row).
    void PutRowBackInMatchTree(DUILIANG_ROW& row);
    void TakeRowOutOfMatchTree(DUILIANG_ROW& row);
    // A click on a submitted row of the tree: the row linked into grid row
    // `row` (the pressed "(送审)名称" cell at `col`), the row's earlier link
    // undone, or else further rows of the own name linked by analogy.
    void OnMatchTreeClick(long row, long col, DUILIANG_ROW* submitted);
    // After a first link of `clicked` into grid row `row` (own row `own`):
    // further own rows of the name take the submitted rows of the clicked
    // one's name whose size relates alike, in `change`.
    void LinkByAnalogy(long row, long col, const DUILIANG_ROW& clicked, const RowData& own, ReconcileChange& change);
    // A pick of list 1319: the row's own group value corresponds to `value`
    // from now on, every own row of that group shows it, and the submitted
    // rows remembered for those rows are linked again.
    void OnCorrespondencePick(long row, long col, const std::string& value);
    // Reconciliation against a project: the own name and location of grid
    // row `row` correspond to the submitted row's name and size from `change` on.
    void SetNameSpecCorrespondence(const DUILIANG_ROW& submitted, long row, ReconcileChange& change);
    // `submitted` linked into grid row `row`, whose own row is `own`, by
    // `change`: marked linked to the own name, location and group and
    // stored; then its link written into the row, coloured as its column-1 cell.
    void LinkReconcileRow(DUILIANG_ROW& submitted, long row, const RowData& own, ReconcileChange& change);

    // ---- unlinking and unmatched rows (tables/reconcile/ReconcileUnlink.cpp) --------
    // The right-click menu of the summary grid: one item, 37505, whose text
    // follows the mode, the clicked column and the selection.
    void OnGridRClickUp(long row, long col);
    // 37505-37515: the selected rows' links undone.
    void OnUnlinkCorrespondence();
    // Reconciliation mode 1: the links and correspondences of the clicked
    // column's value undone in every row that holds it.
    void UnlinkRowsCorrespondence();
    // 37506: the submitted rows no own row is linked to, in 被审工程未匹配项显示.
    void OnShowUnmatched();
    // The reconciliation cells of grid row `row` emptied and painted in the
    // unlinked colour, its "(送审)名称" cell carrying no link.
    void ClearReconcileCells(long row);

    // ---- changes of the reconciliation (tables/reconcile/ReconcileState.cpp) ----
    // Stores `change` through the table window's one change routine (one
    // transaction on the project's connection), then memory, grid and tree
    // take it. When the store refuses: one message, nothing changed, false.
    bool ApplyReconcileChange(ReconcileChange& change);
    // The view's reconciliation state taken from `state` (what was there is
    // dropped first).
    void AdoptReconcileState(ReconcileState&& state);
    // The project's connection; throws when the view has none.
    platform::Database& ReconcileDatabase();

private:
    std::string m_strTableKind;
    // Owns m_pReviewedProject when this view read it.
    std::unique_ptr<Project> m_pReviewedProjectCopy;
    // The submitted project's increment variables, read for the project
    // m_pReviewedIncrementsOf (null: none read yet).
    IncrementVariables m_ReviewedIncrements;
    const Project* m_pReviewedIncrementsOf = nullptr;
    // The copy becomes the submitted project; the panes let go of the old one.
    void AdoptReviewedProject(std::unique_ptr<Project> copy);

    // Row id → entry of the last fill, built on first use after a fill.
    std::unordered_map<int, HUIZONG_VAL*> m_EntryOfRow;

    void BindGridEvents();
    void OnGridKeyPress(CVuRaVOEvent& event);
    void OnGridKeyUp(CVuRaVOEvent& event);
    void OnGridLClickUp(CVuRaVOEvent& event);
    // A double click on a summary row's number toggles its mark.
    void OnGridDblClick(CVuRaVOEvent& event);
    // Every calculation row of the entries takes the flag, stored as one
    // change; false (rows unchanged, one message shown) when the store fails.
    // After a column was resized: the widths of the summary's columns kept
    // in the settings database, one message when they cannot be.
    void StoreSummaryColumnWidths();
    bool StoreRowMarks(const std::vector<HUIZONG_VAL*>& entries, const std::string& flag);

    // Sorts the quantity summary's rows through the scratch table by these
    // columns of it.
    void SortSummaryRows(const std::vector<std::string>& keys);
    // The summary rows take the order (current row numbers); backgrounds stay
    // where they were and column 0 numbers the rows anew.
    void ShowRowsInOrder(const std::vector<long>& order);
    void MoveCutRows(long after);
    void PasteUnitText();
    // The texts of a summary row as the fill writes them, in the columns the
    // layout shows (only `onlyColumn` when it is 0 or more); the confirmed
    // quantity read again from the store, which may throw.
    void RewriteSummaryRowTexts(long line, long onlyColumn = -1);
    void WritePaneRow(CVuRaVO& grid, RowData& row, long gridRow, bool submitted);

    // One summary row's new text for the rows behind it.
    struct EntryFieldEdit {
        HUIZONG_VAL* entry;
        std::string text;
    };
    // ApplySummaryCellEdit's work; false when the edit was refused (a blank
    // name) or the store failed (the message shown, the cell's old text back). `regroup` is set when the bill
    // summary must refill to place the entry's rows under their new bill
    // code, which the caller does once it no longer holds entries of this
    // fill.
    // `notCarried` gets a line for each confirmed quantity a line joining
    // another did not carry over, for one message.
    bool ApplyCellEdit(long line, long col, bool* regroup = nullptr, std::string* notCarried = nullptr);
    // Another line shown whose key the entry's rows take when its first row
    // becomes `renamed`; null when none.
    const HUIZONG_VAL* JoinedLine(long line, const HUIZONG_VAL& entry, const RowData& renamed) const;
    // What the store does alongside a key edit: the entry's confirmed
    // quantity and saved place follow it to the key of `renamed`; joining
    // the line `joined`, that line keeps its own confirmed quantity and the
    // one the entry brings is named in `notCarried` once stored.
    std::function<void(platform::Database&)> KeyFollows(const HUIZONG_VAL& entry, const RowData& renamed,
                                                        const HUIZONG_VAL* joined, PaixuKind kind,
                                                        std::string* notCarried) const;
    bool StoreConfirmedQuantity(long line, long col, HUIZONG_VAL& entry, PaixuKind kind);
    // Every row behind the entries takes its edit's text in `field`, with
    // the review flag of the column `header`, as one table change
    // (MakeTableChange) whose transaction also runs `alongside` (before the
    // rows take their texts in memory). False when the store refused: one
    // message (`failure`), rows and store as they were.
    bool StoreEntryFields(std::string RowData::*field, const std::vector<EntryFieldEdit>& edits,
                          const wxString& header, const wxString& failure,
                          const std::function<void(platform::Database&)>& alongside = {});
    // The detail pane lists the entry's rows again when it lists them now;
    // true when it did.
    bool RelistEntryRows(const HUIZONG_VAL* entry, long line);

    void LayOutColumns(const std::vector<TableColumn>& columns, bool autoSizeRows);
    void ShowFilledRows(const std::vector<FilledRow>& rows);
    // The quantity summary's column styles alone (SetupSummaryColumns
    // without fitting the rows).
    void ApplySummaryColumnStyles();

    wxDECLARE_DYNAMIC_CLASS(CTableView);
};
