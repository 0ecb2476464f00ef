// The panes of a quantity table window. The frame creates and docks them by
// table kind; the detail, review and group panes are filled by the click on a
// summary row, the filter pane keeps the view's key sets in step with the
// project's rows.
//
// The detail panes and group trees only point at the rows and entries of the
// last fill: CTableFrame::ClearEntryPanes empties them (and drops their row
// sources) before a fill swaps the entries.
#pragma once

#include "platform/vuravo/VuRaVO.h"
#include "tables/fill/SummaryEntries.h"

#include <wx/panel.h>
#include <wx/treectrl.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CDialogHuizong;
class CTableFrame;
class CTableView;
class Drawing;
class Project;
class RowData;
class wxImageList;
class wxMenu;
class wxStaticText;
struct SetRow;

// Row colours of the detail panes (COLORREF; 0 is no colour).
inline constexpr int kRowColourOrange = 0x277FFF;
inline constexpr int kRowColourRed = 0x0000FF;

// One column's selected cells (data rows only) added up into the main
// frame's status bar when the column's caption is one of `summedColumns`;
// other selections leave it as it was. Texts count by their leading number,
// unless `numberOf` gives a cell's number (line, column, caption): a grid
// whose cells show more than the number holds it elsewhere. Lines of
// different units are summed apart (calc::UnitSums): a line's unit is its
// cell under "单位" or "计量单位", unless `unitOf` gives it; `unitOf` giving
// none leaves the line out.
// A grid line's cell under "单位" or "计量单位"; empty when the grid shows
// neither.
std::string GridLineUnit(const CVuRaVO& grid, long line);
using CellNumber = std::function<std::optional<double>(long line, long column, const std::string& caption)>;
using LineUnit = std::function<std::optional<std::string>(long line)>;
void ShowGridColumnSum(CVuRaVO& grid, const std::vector<std::string>& summedColumns, const CellNumber& numberOf = {},
                       const LineUnit& unitOf = {});

// What the detail panes share: the grid, its laying out by captions, the
// listing of rows and the selection sum.
class CDetailGridPane : public wxPanel {
public:
    // 橙色 … 紫色, a separator, 擦除颜色 (cmd::ID_DETAIL_COLOUR_FIRST …
    // cmd::ID_DETAIL_COLOUR_CLEAR); and the colour of such a command.
    static void AppendColourItems(wxMenu& menu);
    static int ColourOfCommand(int command);

    CVuRaVO m_Grid;
    // Deletes every row but the header.
    void ClearRows();
    // The rows into grid rows 1..n, each written by the pane's row writer
    // with `source` as column 0's item data.
    void ListRows(void* source, const std::vector<RowData*>& rows);
    void ShowSelectedSum(const std::vector<std::string>& summedColumns) { ShowGridColumnSum(m_Grid, summedColumns); }
    // The grid column under that caption, or -1.
    long ColumnOf(const char* caption) const;
    // The width the pane needs to show its columns side by side: theirs as
    // laid out, the grid's border and room for a vertical scroll bar.
    int ColumnsWidth() const;

protected:
    CDetailGridPane(wxWindow* parent, int id, int gridId);
    CTableFrame* Frame() const;
    CTableView* View() const;
    void ShowPaneMenu(wxMenu& menu);
    // Writes one row into a grid row.
    virtual void WriteRow(RowData& row, long line) = 0;

    struct Column {
        std::string caption;
        int width;
        bool readOnly = false;
        bool quantity = false;
    };
    // The column joins the layout when it is present (its width above 0).
    static void AddColumn(std::vector<Column>& columns, bool present, const std::string& caption, int width,
                          bool readOnly = false, bool quantity = false);
    // 小计, 倍数, 合计, each followed in review by its twin (the prefix and
    // the caption), and in review the change column last.
    static void AddQuantityColumns(std::vector<Column>& columns, const SetRow& widths, bool review,
                                   const std::string& twinPrefix, const char* changeCaption);
    void LayOutColumns(const std::vector<Column>& columns);
    // The columns as laid out, or narrower where the pane is narrower than
    // they are: the text columns give up width so the quantities show whole.
    void FitColumnsToPane();
    // The grid's border and the room kept for its vertical scroll bar.
    int GridFrameWidth() const;
    // Each (grid row, colour) pair: the row's colour stored in the project's
    // database, all in one transaction, then shown (white for 0); false
    // (grid and rows unchanged, one message) when the store fails.
    bool StoreRowColours(Project* project, const std::vector<std::pair<long, int>>& colours);
    // The selected block, rows clipped to the data rows; false without one.
    bool SelectedRows(long& first, long& last) const;

private:
    std::vector<Column> m_columns;  // as laid out, with the widths of Set_Row
};

// 明细窗口: the calculation rows behind a summary row, their marks, colours
// and use texts, and the way back to their source in a drawing.
class CTableRow : public CDetailGridPane {
public:
    enum { IDD = 202, IDC_GRID = 37426 };
    explicit CTableRow(wxWindow* parent);

    // The columns for the project (its review flag adds the (原) twins),
    // from the Set_Row widths; the header row alone.
    void SetupDetailRowColumns(const Project& project);

    void OnGridLClickUp(CVuRaVOEvent& event);
    // Double click: header sorts, 序号 toggles the mark, other columns but
    // 用途 toggle the orange colour.
    void OnDetailRowClick(long row, long column);
    void ShowDetailRowMenu(long row, long column);
    void OnDetailRowCommand(int command);
    void SetDetailRowColour(int colour);
    // A 用途 cell edited: stored trimmed.
    void OnGridCellEndEdit(long row, long column);
    void OnGridKeyPress(CVuRaVOEvent& event);
    void OnGridKeyUp(CVuRaVOEvent& event);
    void CopyDetailSelection();
    void PasteDetailPurpose();
    void ClearDetailPurpose();

    // Shows the located rows and elements in a drawing window of `drawing`,
    // opening one when none is open.
    void LocateRowSource(Drawing& drawing);

    int m_iMenuRow = -1;
    std::vector<RowData*> m_LocateRows;

protected:
    void WriteRow(RowData& row, long line) override;

private:
    // The table's summary row of a detail row selected (and scrolled to).
    void SelectSummaryRowOf(const RowData& row);
    // The summary row of the entry shows its entry's mark state.
    void ShowEntryMark(HUIZONG_VAL* entry);
    // One use text stored (with its trailing line feed) and shown.
    bool StorePurposes(const std::vector<std::pair<long, std::string>>& cells, long column);
};

// (送审)明细窗口: the submitted project's rows behind the linked submitted row.
class CShenRow : public CDetailGridPane {
public:
    enum { IDD = 221, IDC_GRID = 37516 };
    explicit CShenRow(wxWindow* parent);
    void SetupReviewRowColumns(const Project& project);
    // Double click: walking down the selection, rows turn orange until the
    // first coloured one, which and all after it lose their colour.
    void ToggleReviewRowColour();
    void ShowReviewRowMenu(long row, long column);
    void SetReviewRowColour(int colour);

protected:
    void WriteRow(RowData& row, long line) override;

private:
    Project* ReviewedProject() const;
};

// One group of the group trees: its rows (not owned) and their total. The
// groups of a level come in the order group values are listed everywhere.
struct FENZU_3 {
    std::string strName;
    std::vector<RowData*> listRow;
    double fGong = 0;
};
struct FENZU_2 {
    std::string strName;
    std::map<std::string, std::unique_ptr<FENZU_3>, GroupValueLess> mapSub;
    std::vector<RowData*> listRow;
    double fGong = 0;
};
struct FENZU_1 {
    std::string strName;
    std::map<std::string, std::unique_ptr<FENZU_2>, GroupValueLess> mapSub;
    std::vector<RowData*> listRow;
    double fGong = 0;
};

// 明细统计: the rows behind the clicked summary row grouped by the levels of
// Set_Fenzu, with totals, as a tree; a click lists a group's rows.
class CFenzu : public wxPanel {
public:
    enum { IDD = 219, IDC_TREE = 32784 };
    explicit CFenzu(wxWindow* parent);
    ~CFenzu() override;
    wxTreeCtrl* GetTree() const { return m_Tree; }

    // Regroups the row source and refills the tree.
    void BuildGroupTree();
    // Lists the rows of the group under the mouse (tree coordinates).
    void OnGroupClick(const wxPoint& point);
    // Lists the rows of the selected group of `entry`.
    void ShowCurrentGroupRows(HUIZONG_VAL* entry);
    // The tree, its groups and its row source emptied.
    void Clear();

    HUIZONG_VAL* m_pEntry = nullptr;  // the entry of the last fill whose rows are grouped
    std::map<std::string, std::unique_ptr<FENZU_1>, GroupValueLess> m_Groups;

protected:
    CFenzu(wxWindow* parent, int id, int treeId);
    virtual std::vector<RowData*> SourceRows() const;
    virtual void* Source() const { return m_pEntry; }
    virtual void DropSource() { m_pEntry = nullptr; }
    // The project of the grouped rows: its variables, increment variables
    // and review flag give the totals.
    virtual const Project* SourceProject() const;
    // The row's value at a level; the empty text when the level reads none.
    virtual std::string LevelValue(const RowData& row, const std::string& level) const;
    virtual int LevelImage(const std::string& level) const;
    virtual CDetailGridPane* DetailPane() const;
    CTableView* View() const;
    void ListItemRows(const wxTreeItemId& item);

    wxTreeCtrl* m_Tree = nullptr;
    wxImageList* m_Images = nullptr;  // owned by the tree
};

// (送审)明细统计: the same over the submitted rows behind the linked submitted row.
class CShenFenzu : public CFenzu {
public:
    enum { IDD = 222, IDC_TREE = 37517 };
    explicit CShenFenzu(wxWindow* parent);

    DUILIANG_ROW* m_pSubmittedRow = nullptr;

protected:
    std::vector<RowData*> SourceRows() const override;
    void* Source() const override { return m_pSubmittedRow; }
    void DropSource() override { m_pSubmittedRow = nullptr; }
    const Project* SourceProject() const override;
    std::string LevelValue(const RowData& row, const std::string& level) const override;
    int LevelImage(const std::string& level) const override;
    CDetailGridPane* DetailPane() const override;
};

// 过滤设置: the summary options above the button 重新汇总 (cmd::ID_RESUMMARIZE).
class CTableGuolv : public wxPanel {
public:
    enum { IDD = 203 };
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
    // place and tick in the panel's name list, the view's name set and the
    // view's filtered names; a name listed already keeps its own tick. While
    // other rows still carry the old name it stays, the new one beside it.
    void RenameFilterKey(const std::string& oldName, const std::string& newName);

    CDialogHuizong* GetPanel() const { return m_Panel; }
    // Shown while a 数据过滤 leaves rows out of the table.
    wxStaticText* FilterNotice() const { return m_filterNotice; }

private:
    CTableView* View() const;

    CDialogHuizong* m_Panel = nullptr;
    wxStaticText* m_filterNotice = nullptr;
};
