// The data table of a drawing window (pane 149 "数据窗口"): the drawing's
// calculation rows in a grid, each related-item row directly under its main
// row. Grid line 0 is the header; every data line keeps its RowData as item
// data of column 1, and the pane keeps a map from row to line beside it so
// that no operation scans the grid for a row.
//
// The work of the table is spread over the files of drawing/panes/:
//   OutputWnd.cpp         the pane, toolbar 320, columns, numbering, colours, filling
//   DataRowRender.cpp     writing one row into a grid line, the formula routines
//   DataTableEdit.cpp     typed cell edits, write-back, change flags, ticks
//   DataTableCommands.cpp the toolbar's row commands
//   DataTableRows.cpp     adding, inserting, deleting and restoring rows
//   DataTableMouse.cpp    context menu, clicks, widths, row colours, the status-bar sum
//   PageFromRow.cpp       a row into the data-add page (提取, 修改选中行)
//   DataTableClipboard.cpp cut, copy, paste and delete of cells, row moves, their keys
//   DataTableFilter.cpp   the condition filter's actions, placing rows flat (DialogGuolv.*)
//   DataTableModify.cpp   修改勾选行 (DialogXiugaiGouxuan.*)
//   DataTableBatch.cpp    batch modify (PLXiugaiDlg.*)
//   DataTableFind.cpp     查找 and the jump to a row id
//   DataTableExport.cpp   the two Excel exports
#pragma once

#include "drawing/JisuanshiShow.h"
#include "platform/vuravo/VuRaVO.h"

#include <wx/panel.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CChildFrame;
class CMFCToolBarMenuColorButton;
class wxAuiToolBar;
class wxMenu;
namespace platform {
class Database;
}
class CVuRaVOEvent;
class RowDrafts;
struct IncrementVariables;
class CDialogGuolv;
class CPLXiugaiDlg;
class wxComboBox;
class CVeltranoView;
class RowData;
struct UndoModifyPayload;

class COutputWnd : public wxPanel {
public:
    // The control id of the data grid.
    static constexpr int kGridId = 1150;
    // The grid column of a row's first field: 序号, 选 (the tick box), 标记
    // and 关联 come before it and are never written from a cell.
    static constexpr long kFirstFieldColumn = 4;

    COutputWnd(wxWindow* parent, int id);
    ~COutputWnd() override;

    CVuRaVO& Grid() { return m_grid; }

    // Lays the columns out from the Set_Row widths and refills the grid.
    void SetupColumns();
    // Drops every cell and lays the table out again from the Set_Row
    // widths (after the settings window changed them).
    void ResetColumns();
    // 表格设置: the settings window on the data table's pages; the table
    // repaints when it closes.
    void OpenTableSettings();
    // Appends a main row of the drawing and its related rows, renumbers,
    // selects it and scrolls the new lines into view.
    void AddRowToTable(RowData* row);
    // Selects the row's appended lines and scrolls them to the bottom of
    // the view, with as many lines above them as fit.
    void ShowNewLines(const RowData* row);
    // Appends many rows not shown yet (each with its related rows) and
    // renumbers once.
    void AddRowsToTable(const std::vector<RowData*>& rows);
    // Re-renders the row's line (and its related rows' lines below it).
    void UpdateRowInTable(RowData* row, long line);
    // Re-renders the lines of many rows where they are; the caller
    // renumbers once afterwards.
    void UpdateRowsInTable(const std::vector<RowData*>& rows);
    // Deletes the row's line and, for a main row, its related rows' lines.
    void RemoveRowFromTable(RowData* row);
    // Deletes the lines of many rows (each main row's related rows with it)
    // from the bottom up, reindexing once; the caller renumbers afterwards.
    void RemoveRowsFromTable(const std::vector<RowData*>& rows);
    // Unless skip is set, styles the columns; numbers the main rows 1, 2, …
    // and their related rows n.1, n.2, …, alternating backgrounds. Lines
    // before `from` keep what they show: lines appended below need not
    // touch the table above them.
    void RenumberRows(int skip, long from = 1);
    // Reloads the grid from the drawing's rows in order; a repeated order
    // number is replaced by the next free one and stored.
    void RefreshDataTable();
    // Reloads the grid without repairing order numbers and selects the line
    // of the row with the same id as `row`.
    void RebuildDataTable(const RowData* row);
    // Selects the line of the main row with that id, shows its formula in the
    // formula pane and scrolls to it.
    void ShowRowFormula(int rowId);
    // The formula pane shows the row of the selected line as the row is now,
    // or nothing when no line is selected: after the rows changed, the line
    // the user sees chosen is the current row (CChildFrame::RowsChanged).
    void FollowSelectedRowFormula();
    // Shows only the rows of m_mapSelectionRows.
    void ShowSelectionRows();
    // Fills the data-add page from a main row: its properties, formula and
    // child rows (as ticked related items), each only when the extraction
    // settings (Set_Tiqu) take it; the related items are unticked first
    // (PageFromRow.cpp).
    void FillAddPageFromRow(const RowData* row);
    // 提取 (33017, 37098): the selected line's main row into the data-add page.
    void OnExtract();
    // 修改选中行 (32996, 37097): the selected line's main row leaves the table
    // and the database into the data-add page, its elements into the current
    // measurement, as one undo step (PageFromRow.cpp).
    void OnModifySelectedRow();
    // 刷新: reload, clear the control's selection, show every element, repaint.
    void OnRefresh();

    // The text with every "{key}" replaced by the key's increment variable
    // of the data-add page, or an error text ("错误：…").
    std::string ExpandBraceVariables(const std::string& text) const;
    // The data-add page's increment variables (none without a page).
    const IncrementVariables& IncrementValues() const;

    // The grid line of a row, or -1.
    long LineOfRow(const RowData* row) const;
    // The row of a grid line (its item data), or null.
    RowData* RowOfLine(long line) const;
    // The main row of a grid line's row (on a related-item row's line, the
    // row it stands under), or null.
    RowData* MainRowOfLine(long line) const;

    // The row colour button of the pane's toolbar (37475, menu 452).
    CMFCToolBarMenuColorButton& RowColourButton() { return *m_pRowColourButton; }
    // The button's colour (white for black) to the selected rows, stored.
    void SetSelectedRowColour();
    // The selected rows back to no colour of their own, stored.
    void ClearSelectedRowColour();

    // 37492: shows the formula pane when it is hidden, hides it otherwise,
    // and remembers the choice for the drawing windows to come.
    void OnToggleFormulaPane();

    // ---- cell editing (DataTableEdit.cpp) ----
    // Binds the grid's end of a typed edit and its tick boxes.
    void BindEditCommands();
    // A typed cell into its row: the row (with the formulas that follow the
    // change) stored in one transaction, then one undo step; input the row
    // cannot take puts the stored value back into the cell.
    void OnGridCellEndEdit(CVuRaVOEvent& event);
    // A ticked line yellow, an unticked one white.
    void OnGridCheckBox(CVuRaVOEvent& event);

    // ---- row commands (DataTableCommands.cpp) ----
    // Binds the toolbar's and the context menu's row commands.
    void BindRowCommands();
    // 37455: the marks of the selected rows erased, stored.
    void OnEraseMarks();
    // 32788, 32992, 32993, 37423: ticks of all lines or the selected ones.
    void OnTickAll();
    void OnInvertTicks();
    void OnUntickAll();
    void OnTickSelectedRows();
    // 32994: only the ticked lines stay, ticked; the drawing shows only
    // their elements.
    void OnShowTickedOnly();
    // Only the elements of the shown rows' groups are shown in the drawing.
    void ShowElementsOfShownRows();
    // 33004, 33005: the elements of the selected line's group shown alone,
    // or selected and brought into view.
    void OnShowGroupElements();
    void OnSelectGroupElements();
    // ---- adding, deleting and restoring rows (DataTableRows.cpp) ----------
    // 32998: as many empty rows as the row-count box asks for.
    void OnAddDataRows();
    // Inserts `count` empty rows (rule "面积", decimals "2", multiple "1")
    // below the group of the selected line, or at the end without one, and
    // numbers the drawing's main rows in grid order (OrdersInNewOrder); one
    // transaction and one undo step.
    void InsertEmptyRows(int count);
    // The row count of a row-count box text: its leading whole number, at
    // least 1.
    static int RowsToAddFrom(const wxString& text);
    // 32999: the ticked rows deleted (in review mode flagged as deleted).
    void OnDeleteTickedRows();
    // 33000, 37120: the selected line's row deleted (in review mode a live
    // row is flagged as deleted).
    void OnDeleteSelectedRows();
    // 37112: the selected row flagged as deleted back to live, with its
    // related rows and elements when it is a main row.
    void RestoreRelatedRow();

    // ---- context menu, clicks, widths (DataTableMouse.cpp) ---------------
    // How the grid's context menu is shown; tests replace it to read the menu.
    using MenuPresenter = std::function<void(wxWindow& owner, wxMenu& menu, const wxPoint& point)>;
    static MenuPresenter SetMenuPresenter(MenuPresenter presenter);
    void OnGridRClickUp(CVuRaVOEvent& event);
    void OnGridLClickUp(CVuRaVOEvent& event);
    void OnGridDblClick(CVuRaVOEvent& event);
    void OnGridColumnResize(CVuRaVOEvent& event);
    // The context menu's commands 37092–37120 (real command ids).
    void OnContextCommand(int command);
    // 37471, 37100: read-only ⇄ editable.
    void ToggleEditable();
    bool IsEditable() const { return m_iEditable == 1; }
    // 37109: the current measurement linked to the selected row's group.
    void AddCurrentElementToRow();
    // 37110: the data-add page's ticked related items under the selected row's group.
    void AddTickedRelatedItemsToRow();
    // 37111: the same under every ticked row's group, each group once.
    void AddTickedRelatedItemsToTickedGroups();
    // --- the pane, its toolbar and rendering (OutputWnd.cpp, DataRowRender.cpp)
    // A toolbar button stays disabled (wxEVT_UPDATE_UI) until the file that
    // handles its command binds the handler and calls MarkBuilt(id).
    void MarkBuilt(int id) { m_builtCommands.insert(id); }
    bool IsBuilt(int id) const { return m_builtCommands.count(id) != 0; }
    wxAuiToolBar& ToolBar() { return *m_pToolBar; }
    // The toolbar's boxes: rows that 添加数据行 adds, and the find range,
    // rule and text.
    wxComboBox& RowsToAddBox() { return *m_pRowsToAddBox; }
    wxComboBox& FindRangeBox() { return *m_pFindRangeBox; }
    wxComboBox& FindRuleBox() { return *m_pFindRuleBox; }
    wxComboBox& FindTextBox() { return *m_pFindTextBox; }
    // The grid column under that header, or -1.
    long FindColumnByHeader(const wxString& header) const;
    // The position of a column's flag in a row's strXiugai (16 flags), or -1
    // for a column whose edits set no flag.
    static int ChangeFlagIndex(const wxString& header);
    // Review mode: the line's cells whose change flag the row has set get the
    // change colour.
    void MarkChangedCells(const RowData& row, long line);

    // ---- clipboard and row moves (DataTableClipboard.cpp) ----------------
    // Ctrl+X marks the groups of the selected lines for a move; Ctrl+C puts
    // the selected cells on the clipboard as text; Ctrl+V moves the marked
    // groups below the selected group, or writes clipboard text into cells;
    // Delete empties the selected cells.
    void CutCells();
    void CopyCells();
    void PasteCells();
    void DeleteCellContents();
    // The paste of a move: the groups of m_listCutRows below the selected
    // group (or at the top), the drawing's main rows numbered in grid order
    // (OrdersInNewOrder) and stored in one transaction, one undo step.
    void MoveCutRows();
    // A move in waiting is dropped.
    void CancelMove()
    {
        m_iCutPending = 0;
        m_listCutRows.clear();
    }
    // 1 while the groups of m_listCutRows wait to be moved by a paste.
    int m_iCutPending = 0;
    std::vector<RowData*> m_listCutRows;

    // Where a cell's text comes from: a typed rule is kept as typed and an
    // empty one reads "面积"; a pasted or deleted rule is folded to ASCII
    // signs and digits, upper-cased, and an empty one reads "X".
    enum class CellSource { Typed, Pasted };
    // The writes of one change of cells: drafts of the rows it changes,
    // the undo records and the cells written (DataTableEdit.cpp).
    struct CellWrites;
    // Writes `text` into the field under that column of the draft of the
    // line's row (with the formulas that follow) and records the change in
    // `writes`; 1 when the row changes. Input the row cannot take puts the
    // value back into the cell and answers 0.
    int WriteBackCell(long line, long column, const wxString& text, CellSource source, CellWrites& writes);
    // The field a change of a row's quantity came through: its header and
    // its new text as the table shows it.
    struct QuantityCause {
        std::string header, shown;
    };
    // Why the change `drafts` holds may not be made to the row's group: a
    // row of it left without its 项目名称, or, when `cause` (its rule, typed
    // formula, decimals or D value) is given, giving a quantity before and
    // none after (RowGivesQuantity), the row named by its number and the
    // field by its header; empty when it may. Every command that changes
    // rows' fields in the table (a typed or pasted cell, 修改勾选行, 批量修改)
    // refuses by it alike.
    std::string RowLeftUncounted(RowDrafts& drafts, const RowData& row, const QuantityCause* cause) const;
    // Runs `write`, which calls WriteBackCell for its cells, then makes one
    // undo step of every change (CVeltranoView::MakeStep): its replay stores
    // the rows in one transaction and shows them again. A group that
    // RowLeftUncounted refuses keeps every cell, and its message alone is
    // told of it; the other rows go ahead. A failing store: one message, rows
    // and cells as before, no step.
    void WriteBackCells(const std::function<void(CellWrites&)>& write);

    // ---- the condition filter (DataTableFilter.cpp, DialogGuolv.*) -------
    // How PlaceRows fills the grid.
    enum class RowPlacing {
        MatchingOnly,     // only the rows that match, none ticked
        TickMatching,     // every row, the matching ones ticked
        TickNonMatching,  // every row, the others ticked
    };
    // Cancels a waiting move and fills the grid line by line with the
    // drawing's rows in table order, each main row followed by its related
    // rows, every row (main or related) judged on its own by `matches`;
    // renumbers and restyles; ticked lines are yellow. Leaves m_iShowAll
    // as it is.
    void PlaceRows(const std::function<bool(const RowData&)>& matches, RowPlacing placing);
    // The same with the lines already chosen, in table order, each with its
    // tick: a caller that judged every row itself places thousands of rows
    // without walking the table again.
    void PlaceRows(const std::vector<std::pair<RowData*, bool>>& placed);
    // The filter dialog's three actions.
    void FilterRows();
    void TickMatchingRows();
    void TickNonMatchingRows();
    // 33003, 37094: the filter dialog refilled and shown.
    void OnFilterCommand();
    // The modeless filter dialog, made on the pane's first size; a child
    // window of the pane.
    CDialogGuolv* m_pFilterDlg = nullptr;

    // ---- 修改勾选行 (DataTableModify.cpp, DialogXiugaiGouxuan.*) -----------
    // 32995: chosen fields of every ticked row changed, one undo step.
    void OnModifyTickedRows();
    // A field of a row changed by a command, as a row record of its step.
    static void RecordRowChange(UndoModifyPayload& payload, const char* column, const std::string& old,
                                const std::string& now, RowData* row);
    // After rules changed in the drafts of `rows`: their groups' formulas
    // recomputed in the drafts as a typed rule recomputes them
    // (RecomputeAfterRuleChange: groups with elements rebuilt from them,
    // typed formulas kept); every formula that changes, and every formula
    // of a group without elements, is recorded after the fields, so that
    // undoing ends on the formulas as they were; lengths a keyword rule
    // takes out of X are recorded as the step's element changes.
    // False when a formula could not be built for want of its parameters
    // (RecomputeAfterRuleChange). A group the new rule leaves without the
    // quantity it gave is refused as a typed rule is (RowLeftUncounted): its
    // drafts and records go, and its message joins `refusals`.
    bool RebuildRuleGroups(RowDrafts& drafts, const std::vector<RowData*>& rows, UndoModifyPayload& payload,
                           std::vector<std::string>& refusals);
    // The messages of RebuildRuleGroups's refusals, in one box.
    void TellRefusals(const std::vector<std::string>& refusals, wxWindow* parent);
    // The step of `payload` made (CVeltranoView::MakeStep: stored in one
    // transaction, the rows' lines shown again) and the project marked
    // changed; a failure shows `failure` and changes nothing. Then
    // kParametersEmptyMessage over `parent` when `built` is false.
    bool MakeRowChanges(std::unique_ptr<UndoModifyPayload> payload, bool built, wxWindow* parent,
                        const char* failure);

    // ---- batch modify (DataTableBatch.cpp, PLXiugaiDlg.*) ----------------
    // 32997: the batch-modify dialog prepared and shown.
    void OnBatchModifyCommand();
    // The dialog's 查看符合条件的数据 and 修改.
    void PreviewBatchModify();
    void ApplyBatchModify();
    // The modeless batch-modify dialog, made on the pane's first size.
    CPLXiugaiDlg* m_pBatchModifyDlg = nullptr;

    // ---- find (DataTableFind.cpp) -----------------------------------------
    // 37440: colours the lines whose chosen field holds the searched text,
    // or jumps to the row of an id.
    void OnFind();
    // The search text into literal parts and "*" parts.
    void SplitFindPattern(const std::string& text);
    // Whether a field's text fits m_listFindTokens.
    bool MatchFindPattern(const std::string& text) const;
    std::vector<std::string> m_listFindTokens;

    // ---- Excel export (DataTableExport.cpp) --------------------------------
    // 37429: the table as shown; 37434: with each row's horizontal and riser
    // quantities spelled out.
    void OnExportTable();
    void OnExportRisers();
    // Both: asks for the workbook and writes the table into it under the
    // progress dialog, the rows' quantities spelled out with `risers`.
    void ExportTable(bool risers);
    // The workbook the last export was asked to write.
    wxString m_strExportPath;

    // 1 while the user may change cells (RenumberRows applies it).
    int m_iEditable = 0;
    // 1 while the grid shows every row of the drawing grouped (main row,
    // then its related rows); 0 while it shows a chosen subset, numbered
    // and banded line by line.
    int m_iShowAll = 1;

    // Row id to row: the rows of the selected elements (ShowSelectionRows).
    std::map<int, RowData*> m_mapSelectionRows;
    // The element spans of the text the formula pane shows, in text order.
    std::vector<JISUANSHI_WEIZHI> m_listFormulaSpans;

private:
    CVeltranoView* View() const;
    // The drawing's main rows in order (iShunxu, then stored order).
    std::vector<RowData*> DrawingRows() const;
    // The order numbers for main rows of the shown drawing put into a new
    // order (new rows among them), ascending, one per row: the numbers the
    // rows hold now, each once and held by no other row of the project
    // (nor by the row the data-add page holds for change), then numbers
    // above every row's. Order numbers run through the whole project, so
    // the rows of other drawings keep theirs and no two rows share one.
    std::vector<int> OrdersInNewOrder(const std::vector<RowData*>& rows) const;
    // Puts the rows (each followed by its related rows) into the grid from
    // line 1 on; with `reuse`, over the lines there are, else on new lines.
    void FillLines(const std::vector<RowData*>& rows, bool reuse);
    // Writes every cell of one line from the row; a fresh line gets its tick box.
    void RenderDataRow(long line, RowData* row, bool fresh);
    // The same with the pane's frame (FrameOfPane) looked up by the caller,
    // once for a fill of many lines.
    void RenderDataRow(long line, RowData* row, bool fresh, CChildFrame* frame);
    // The view of the pane's frame, and its data-add page's increment
    // variables (none without a page).
    static CVeltranoView* ViewOfFrame(CChildFrame* frame);
    static const IncrementVariables& IncrementValuesOf(const CChildFrame* frame);
    // Re-renders the row's line and its related rows' lines below it.
    void RenderRowLines(RowData* row, long line);
    // The grid column under that header (UTF-8), or -1; remembered until
    // the columns are laid out again.
    long ColumnOf(const char* header) const;
    // Rebuilds the row → line map after lines moved.
    void IndexLines();
    // Every write, insertion, removal or move of lines says so here: the
    // window's other panes then follow the rows once the burst is over.
    void AnnounceRowChange();
    void OnSize(wxSizeEvent& event);
    // The rows of the grid's selected lines, each once, in line order.
    std::vector<RowData*> SelectedRows() const;
    // Gives the selected rows iRowColor (0: none), stored in one transaction.
    void StoreSelectedRowColour(int colour);
    // The row colour menu under the button; the choice goes to the frame.
    void ShowRowColourMenu();
    // The menu of the toolbar's arrow: the tools the pane has no room for.
    void ShowToolBarOverflow(const wxPoint& at);
    // 查找内容… of the arrow's menu: the free text asked for, then 查找.
    void AskFindText();

    // ---- row commands (DataTableCommands.cpp) ----
    // The data lines of the grid's selection range.
    std::vector<long> SelectedRangeLines() const;
    // Every data line ticked as `tick` says from its current tick, coloured.
    void SetTicks(const std::function<bool(bool ticked)>& tick);
    // The main row of the selected line's group when it has elements;
    // otherwise says why and answers null.
    RowData* GroupOfSelectedRow();
    // ---- rows and mouse (DataTableRows.cpp, DataTableMouse.cpp) ----------
    // The line of the grid's first selected cell, or -1.
    long SelectedLine() const;
    // Ends the drawing control's operation in progress and clears its selection.
    void EndControlOperation();
    // Flags `flag` (with their live related rows and elements) as deleted in
    // review and removes `remove` for real with one undo step; one
    // transaction. False when nothing changed.
    bool DeleteRows(const std::vector<RowData*>& flag, const std::vector<RowData*>& remove);
    // The rows whose lines are ticked, and those ticks given back to their
    // rows' lines (every other line unticked): a table laid out afresh keeps
    // its lines' tick boxes where they are, whatever rows they show now.
    std::vector<const RowData*> TickedRows() const;
    void TickRows(const std::vector<const RowData*>& rows);
    // Binds the grid's mouse events and the row and context commands.
    void BindRowsAndMouse();
    // The formula pane shows the row of that line.
    void ShowFormulaOfLine(long line);
    // Shows the sum of the selected quantity cells in the status bar.
    void ShowSelectedSum();
    // Writes the shown columns' widths to Set_Row.
    void StoreColumnWidths();
    int m_iColumnsResized = 0;
    long m_iRClickRow = -1;
    long m_iRClickColumn = -1;
    // The modeless dialogs of the filter and the batch modify, made when
    // their commands first show them (DataTableFilter.cpp, DataTableBatch.cpp).
    void MakeFilterDialog();
    void MakeBatchModifyDialog();
    // Binds the commands of the files above (each in its own file).
    void BindClipboardCommands();
    void BindFilterCommands();
    void BindModifyCommands();
    void BindBatchCommands();
    void BindFindCommands();
    void BindExportCommands();
    // Builds toolbar 320 with its boxes and the colour button.
    void CreateToolBar();
    // Alignment, colours, fonts and read-only state of the columns.
    void StyleColumns();

    CVuRaVO m_grid;
    wxAuiToolBar* m_pToolBar = nullptr;
    wxComboBox* m_pRowsToAddBox = nullptr;
    wxComboBox* m_pFindRangeBox = nullptr;
    wxComboBox* m_pFindRuleBox = nullptr;
    wxComboBox* m_pFindTextBox = nullptr;
    std::set<int> m_builtCommands;
    std::unique_ptr<CMFCToolBarMenuColorButton> m_pRowColourButton;
    std::unordered_map<const RowData*, long> m_mapRowLine;
    mutable std::map<std::string, long, std::less<>> m_columnOf;
    // The columns RenderDataRow writes, in its own order (-1: not shown);
    // empty until the first render after a layout.
    mutable std::vector<long> m_renderColumns;
};
