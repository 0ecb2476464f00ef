// The condition filter's three actions, and the placing of chosen rows line
// by line that the filter and the batch modify share.
#include "datapanes/OutputWnd.h"

#include "drawing/VeltranoView.h"

namespace {

constexpr unsigned kDataTableFilterTicked = 0x00FFFF;

}  // namespace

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
    for (RowData* row : DrawingRows()) {
        judge(*row);
        for (const auto& child : row->listChild)
            judge(*child);
    }
    m_grid.GridSetAllowDraw(0);
    // Fresh lines: no tick of a line shown before survives.
    m_grid.RowSetCount(1);
    m_grid.RowSetCount(static_cast<long>(placed.size()) + 1);
    long line = 1;
    for (const auto& [row, ticked] : placed)
        RenderDataRow(line++, row, true);
    IndexLines();
    RenumberRows(0);
    line = 1;
    for (const auto& [row, ticked] : placed) {
        if (ticked) {
            m_grid.CellSetChecked(line, 1, 1);
            m_grid.RowSetBackColor(line, kDataTableFilterTicked);
        }
        ++line;
    }
    m_grid.GridSetAllowDraw(1);
}

void COutputWnd::BindFilterCommands() {}
void COutputWnd::MakeFilterDialog() {}
void COutputWnd::OnFilterCommand() {}
void COutputWnd::FilterRows() {}
void COutputWnd::TickMatchingRows() {}
void COutputWnd::TickNonMatchingRows() {}
