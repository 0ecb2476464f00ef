// The condition filter's three actions, and the placing of chosen rows line
// by line that the filter and the batch modify share.
#include "drawing/panes/OutputWnd.h"

#include "drawing/ChildFrame.h"
#include "drawing/panes/DialogGuolv.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/Records.h"
#include "ui/CommandIds.h"
#include "ui/GridLineColours.h"

#include <functional>
#include <utility>
#include <vector>

void COutputWnd::PlaceRows(const std::function<bool(const RowData&)>& matches, RowPlacing placing)
{
    CancelMove();
    // Judged before the grid changes: `matches` may read shown lines.
    std::vector<std::pair<RowData*, bool>> placed;
    const auto judge = [&](RowData& row) {
        const bool match = matches(row);
        if (placing == RowPlacing::MatchingOnly && !match)
            return;
        placed.emplace_back(&row, placing == RowPlacing::TickMatching ? match
                                  : placing == RowPlacing::TickNonMatching ? !match
                                                                           : false);
    };
    for (RowData* row : DrawingRows())
        ForEachRowPart(*row, judge);
    PlaceRows(placed);
}

void COutputWnd::PlaceRows(const std::vector<std::pair<RowData*, bool>>& placed)
{
    CancelMove();
    m_grid.GridSetAllowDraw(0);
    // Fresh lines: no tick of a line shown before survives.
    m_grid.RowSetCount(1);
    m_grid.RowSetCount(static_cast<long>(placed.size()) + 1);
    // Thousands of lines: the frame is looked up once, not for each.
    CChildFrame* frame = FrameOfPane(this);
    long line = 1;
    for (const auto& [row, ticked] : placed)
        RenderDataRow(line++, row, true, frame);
    IndexLines();
    RenumberRows(0);
    line = 1;
    for (const auto& [row, ticked] : placed) {
        if (ticked) {
            m_grid.CellSetChecked(line, 1, 1);
            m_grid.RowSetBackColor(line, frame::kTickedLineColour);
        }
        ++line;
    }
    m_grid.GridSetAllowDraw(1);
}

void COutputWnd::BindFilterCommands()
{
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnFilterCommand(); }, cmd::ID_TABLE_FILTER);
    // The context menu's entry reaches OnFilterCommand through OnContextCommand.
    MarkBuilt(cmd::ID_TABLE_FILTER);
    MarkBuilt(cmd::ID_TABLE_FILTER_MENU);
}

void COutputWnd::MakeFilterDialog()
{
    m_pFilterDlg = new CDialogGuolv(this);
    m_pFilterDlg->m_pOutputWnd = this;
}

void COutputWnd::OnFilterCommand()
{
    if (!m_pFilterDlg)
        MakeFilterDialog();
    m_pFilterDlg->FillFilterCombos(DrawingRows());
    m_pFilterDlg->Show();
    m_pFilterDlg->Raise();
}

void COutputWnd::FilterRows()
{
    if (!m_pFilterDlg)
        return;
    m_iShowAll = 0;
    PlaceRows(m_pFilterDlg->RowMatcher(), RowPlacing::MatchingOnly);
}

void COutputWnd::TickMatchingRows()
{
    if (m_pFilterDlg)
        PlaceRows(m_pFilterDlg->RowMatcher(), RowPlacing::TickMatching);
}

void COutputWnd::TickNonMatchingRows()
{
    if (m_pFilterDlg)
        PlaceRows(m_pFilterDlg->RowMatcher(), RowPlacing::TickNonMatching);
}
