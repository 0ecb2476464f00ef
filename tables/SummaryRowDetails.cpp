// What the table view hands its detail and group panes: the rows behind a
// clicked summary row, the entry of a row, the rows pending after a locate.
#include "tables/TableView.h"

#include "tables/fill/TableKinds.h"
#include "Ordaline/Records.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "tables/TableFrame.h"
#include "tables/TablePanes.h"

#include <string_view>

// Builds its index on the first call, while m_EntryOfRow is empty, by walking the summary maps of
// modes 1 to 6. emplace keeps what is already there, so a row listed in several modes answers with
// the entry of the lowest one. The maps keep owning the entries: the index has to be emptied
// before they go, or it hands out dangling pointers.
HUIZONG_VAL* CTableView::EntryOfRow(int rowId)
{
    if (m_EntryOfRow.empty())
        for (int mode = 1; mode <= 6; ++mode)
            for (const auto& [levels, entry] : m_SummaryMaps.Of(mode))
                for (const RowData* row : entry->listRow)
                    m_EntryOfRow.emplace(row->iCount, entry.get());
    const auto found = m_EntryOfRow.find(rowId);
    return found == m_EntryOfRow.end() ? nullptr : found->second;
}

void CTableView::ListClickedSummaryRow(long line)
{
    CTableFrame* frame = GetTableFrame();
    const TableClass* table = GetTable();
    CTableRow* pane = frame ? frame->GetRowPane() : nullptr;
    if (!pane || !table || !table->pProject || line < 1 || line >= m_Grid.RowGetCount() ||
        (TableKind() != kSummaryTable && TableKind() != kBillSummaryTable))
        return;
    pane->m_Grid.GridSetAllowDraw(0);
    pane->ClearRows();
    pane->SetupDetailRowColumns(*table->pProject);
    auto* entry = m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1);
    // A line without an entry still goes through: the group pane is given null and the row pane an
    // empty list.
    if (CFenzu* groups = frame->GetGroupPane()) {
        groups->m_pEntry = entry;
        groups->BuildGroupTree();
    }
    pane->ListRows(entry, entry ? entry->listRow : std::vector<RowData*>());

    CShenRow* review = frame->GetReviewRowPane();
    if (review && TableKind() == kSummaryTable && m_iReconcileMode == 1) {
        review->ClearRows();
        review->SetupReviewRowColumns(*table->pProject);
        const long linkColumn = platform::FindVuRaVOColumn(m_Grid, wxString::FromUTF8("(送审)名称"), 0);
        auto* submitted = linkColumn >= 0 ? m_Grid.CellGetItemPtr<DUILIANG_ROW>(line, linkColumn) : nullptr;
        if (submitted) {
            if (CShenFenzu* groups = frame->GetReviewGroupPane()) {
                groups->m_pSubmittedRow = submitted;
                groups->BuildGroupTree();
            }
            review->ListRows(submitted, submitted->listRow);
        }
    }
}

void CTableView::ShowPendingRowsOnActivate()
{
    if (m_PendingRowIds.empty())
        return;
    CTableFrame* frame = GetTableFrame();
    HUIZONG_VAL* entry = nullptr;
    // The first id that has an entry decides: with 7 and 9 pending and no entry for 7, the group
    // of 9 shows.
    for (const int id : m_PendingRowIds)
        if ((entry = EntryOfRow(id)) != nullptr)
            break;
    if (frame && frame->GetGroupPane() && entry)
        frame->GetGroupPane()->ShowCurrentGroupRows(entry);
    else if (frame && frame->GetRowPane())
        frame->GetRowPane()->ClearRows();
    // Cleared whether or not an entry was found, so the next activation does not repeat this.
    m_PendingRowIds.clear();
}
