// Cut and paste in the table grid: rows of the quantity summary move to
// another place (and the new order is kept as the mode's saved order), and
// cells pasted into the 单位 column become the unit of the rows behind them.
#include "tables/TableView.h"

#include "tables/fill/TableKinds.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "platform/Clipboard.h"
#include "platform/Message.h"
#include "platform/Sqlite.h"
#include "platform/TabText.h"
#include "platform/WxText.h"
#include "tables/TableFrame.h"
#include "tables/TablePanes.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr unsigned kCutRowColour = 0xC8C8C8;
constexpr unsigned kUncutRowColour = 0xFFFFFF;
constexpr unsigned kMovedRowColour = 0x00FF00;
constexpr unsigned kMovedMarkColour = 0x0000FF;

// The first row and column of the grid's selection; row -1 without one.
struct PasteAnchor {
    long row = -1;
    long col = -1;
    long lastRow = -1;

    explicit PasteAnchor(const CVuRaVO& grid)
    {
        long lastCol = -1;
        // Without a usable range all three fields go back to -1, so callers need to test only row.
        if (!grid.GridGetSelectRange(&row, &col, &lastRow, &lastCol) || row > lastRow)
            row = col = lastRow = -1;
    }
};

}  // namespace

// Only remembers and colours the rows; the grid order changes at the paste. The former cut is
// dropped and the pending flag set before the checks, so a cut that finds no rows still sends the
// next paste to MoveCutRows, which then just resets the flag.
void CTableView::CutTableRows()
{
    m_CutEntries.clear();
    platform::ClearClipboard();
    m_bCutPending = 1;
    const TableClass* table = GetTable();
    if (!table || (TableKind() != kSummaryTable && TableKind() != kBillSummaryTable))
        return;
    const PasteAnchor selection(m_Grid);
    if (selection.row < 1)
        return;
    for (long line = selection.row; line <= selection.lastRow && line < m_Grid.RowGetCount(); ++line)
        if (auto* entry = m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1))
            m_CutEntries.push_back(entry);
    // Null is never in this set, so lines without an entry get the uncut colour. Colouring every
    // line also wipes the grey of an earlier cut.
    const std::unordered_set<const HUIZONG_VAL*> cut(m_CutEntries.begin(), m_CutEntries.end());
    for (long line = 1; line < m_Grid.RowGetCount(); ++line)
        m_Grid.RowSetBackColor(line, cut.count(m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1)) ? kCutRowColour
                                                                                            : kUncutRowColour);
    m_Grid.GridRefresh();
}

void CTableView::PasteTableRows()
{
    const TableClass* table = GetTable();
    if (!table || TableKind() != kSummaryTable)
        return;
    const PasteAnchor selection(m_Grid);
    // Row 0, the heading, is accepted here: for a move it means the place above the first line.
    if (selection.row < 0)
        return;
    if (m_bCutPending == 1)
        MoveCutRows(selection.row);
    else
        PasteUnitText();
}

void CTableView::MoveCutRows(long after)
{
    // The cut rows as they stand now, in the order they were cut.
    std::vector<long> block;
    std::unordered_set<long> cutLines;
    // Entries are looked up again by pointer because lines may have shifted since the cut; one no
    // longer in the grid is passed over. When an entry was cut on two lines, the set makes its
    // second pass go on to the second line.
    for (const HUIZONG_VAL* entry : m_CutEntries)
        for (long line = 1; line < m_Grid.RowGetCount(); ++line)
            if (m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1) == entry && cutLines.insert(line).second) {
                block.push_back(line);
                break;
            }
    if (block.empty()) {
        m_bCutPending = 0;
        m_CutEntries.clear();
        return;
    }
    std::vector<long> order;
    if (after == 0)
        order = block;
    for (long line = 1; line < m_Grid.RowGetCount(); ++line) {
        if (!cutLines.count(line))
            order.push_back(line);
        // Tested for cut lines too: if the target is itself cut, the line is left out above but
        // the block still goes in at its place.
        if (line == after)
            order.insert(order.end(), block.begin(), block.end());
    }

    // The saved order first: when it cannot be kept, nothing moves.
    const bool keepsOrder = m_iNameWithLocation != 1 &&
        (m_iSummaryMode == 1 || m_iSummaryMode == 2 || m_iSummaryMode == 4 || m_iSummaryMode == 5);
    // In the other modes, or with m_iNameWithLocation at 1, the move is made in the grid alone and
    // no order is stored.
    if (keepsOrder) {
        std::vector<PaixuRecord> records;
        for (long line : order)
            if (const auto* entry = m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1); entry && !entry->listRow.empty())
                records.push_back(PaixuRecordOf(*entry->listRow.front()));
        try {
            if (!m_Database)
                throw std::runtime_error("无法打开工程数据库。");
            ManageFile().Access_WritePaixu(*m_Database, PaixuKind::Quantity, m_iSummaryMode, records);
        } catch (const std::exception& e) {
            platform::ShowFailure(GetFrame(), wxString::FromUTF8("行没有移动：新的顺序没有保存。"), e);
            // The cut stays pending with its entries, so the paste can be tried again.
            return;
        }
    }

    m_Grid.GridSetAllowDraw(0);
    m_Grid.RowSetOrder(order);
    long line = 1;
    for (long from : order) {
        if (cutLines.count(from)) {
            // Moved rows show their mark but no number until the next fill.
            const auto* entry = m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1);
            const bool marked = entry && entry->bAllMarked;
            m_Grid.CellSetText(line, 0, marked ? std::string("√") : std::string());
            if (marked)
                m_Grid.CellSetTextColor(line, 0, kMovedMarkColour);
            m_Grid.RowSetBackColor(line, kMovedRowColour);
        }
        ++line;
    }
    m_Grid.GridSetAllowDraw(1);
    m_Grid.GridRefresh();
    m_bCutPending = 0;
    m_CutEntries.clear();
}

// Collects the cells that take a unit, stores them all in one go, and touches the grid only after
// the store accepted them.
void CTableView::PasteUnitText()
{
    const PasteAnchor selection(m_Grid);
    const TableClass* table = GetTable();
    if (selection.row < 0 || !table || !table->pProject)
        return;
    const std::string text = platform::ReadClipboardText();
    if (text.empty())
        return;

    struct UnitCell {
        long line;
        long col;
        HUIZONG_VAL* entry;
        std::string unit;
    };
    std::vector<UnitCell> cells;
    long line = selection.row;
    for (const std::vector<std::string>& fields : platform::SplitTabText(text)) {
        if (line >= m_Grid.RowGetCount())
            break;
        // Text pasted from the heading on uses up its first line there: nothing is written, and
        // the second line of text meets row 1.
        if (line > 0) {
            auto* entry = m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1);
            for (size_t i = 0; i < fields.size(); ++i) {
                const long col = selection.col + static_cast<long>(i);
                if (col >= m_Grid.ColumnGetCount())
                    break;
                // The target is recognised by its heading, so a block several columns wide may be
                // pasted: with the selection in column 3, the second field belongs to column 4 and
                // counts only if that is the unit column.
                if (col > 1 && entry && platform::ToUtf8(m_Grid.CellGetValue(0, col)) == "单位")
                    cells.push_back({line, col, entry, fields[i]});
            }
        }
        ++line;
    }
    if (cells.empty())
        return;

    // A line's unit is part of its key: its confirmed quantity follows it,
    // and a line given the unit of another line of its name joins it.
    std::vector<EntryFieldEdit> edits;
    std::vector<std::function<void(platform::Database&)>> follows;
    std::string notCarried;
    bool joins = false;
    for (const UnitCell& cell : cells) {
        edits.push_back({cell.entry, cell.unit});
        const RowData& first = *cell.entry->listRow.front();
        // The edit itself is already listed; what is skipped is the follow-up for the key, which
        // an unchanged unit or a mode outside 1 to 6 does not need.
        if (first.strDanwei == cell.unit || m_iSummaryMode < 1 || m_iSummaryMode > 6)
            continue;
        // A stand-alone row with the texts of the entry's first row and the new unit describes the
        // new key while the real row still holds the old one.
        RowData renamed;
        CopyRowFields(renamed, first, row_fields::kTexts);
        renamed.strDanwei = cell.unit;
        const HUIZONG_VAL* joined = JoinedLine(cell.line, *cell.entry, renamed);
        joins = joins || joined;
        // Takes the address of notCarried, which is read at the end, after the store has run the
        // follow-ups.
        follows.push_back(KeyFollows(*cell.entry, renamed, joined, PaixuKind::Quantity, &notCarried));
    }
    const auto alongside = [&follows](platform::Database& db) {
        for (const auto& follow : follows)
            follow(db);
    };
    if (!StoreEntryFields(&RowData::strDanwei, edits, wxString::FromUTF8("单位"), wxString::FromUTF8("单位没有保存。"),
                          alongside))
        return;
    // Joined lines change which lines there are, so the grid is refilled; otherwise it is enough
    // to write the new units into their cells.
    if (joins) {
        RefreshTableGrid();
    } else {
        for (const UnitCell& cell : cells)
            m_Grid.CellSetText(cell.line, cell.col, cell.unit);
        m_Grid.GridRefresh();
        // Stops at the first cell for which RelistEntryRows returns true.
        for (const UnitCell& cell : cells)
            if (RelistEntryRows(cell.entry, cell.line))
                break;
    }
    if (!notCarried.empty())
        platform::Inform(platform::ToWx(notCarried), GetFrame());
}
