// The toolbar's row commands of the data table: ticks, marks, which rows
// are shown, and the measurement elements behind the rows.
#include "drawing/panes/OutputWnd.h"

#include "drawing/ChildFrame.h"
#include "drawing/UndoReplay.h"
#include "drawing/VeltranoView.h"
#include "drawing/panes/PropertiesWnd.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/Message.h"
#include "ui/CommandIds.h"
#include "ui/GridLineColours.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

void COutputWnd::BindRowCommands()
{
    const auto on = [this](int id, void (COutputWnd::*handler)()) {
        Bind(wxEVT_MENU, [this, handler](wxCommandEvent&) { (this->*handler)(); }, id);
        MarkBuilt(id);
    };
    on(cmd::ID_TABLE_ERASE_MARKS, &COutputWnd::OnEraseMarks);
    on(cmd::ID_TABLE_REFRESH, &COutputWnd::OnRefresh);
    on(cmd::ID_TABLE_REFRESH_MENU, &COutputWnd::OnRefresh);
    on(cmd::ID_TABLE_ADDED_ORDER, &COutputWnd::RefreshDataTable);
    on(cmd::ID_TABLE_TICK_ALL, &COutputWnd::OnTickAll);
    on(cmd::ID_TABLE_INVERT_TICKS, &COutputWnd::OnInvertTicks);
    on(cmd::ID_TABLE_UNTICK_ALL, &COutputWnd::OnUntickAll);
    on(cmd::ID_TABLE_TICK_SELECTED, &COutputWnd::OnTickSelectedRows);
    on(cmd::ID_TABLE_TICKED_ONLY, &COutputWnd::OnShowTickedOnly);
    on(cmd::ID_TABLE_GROUP_SHOW, &COutputWnd::OnShowGroupElements);
    on(cmd::ID_TABLE_GROUP_SHOW_MENU, &COutputWnd::OnShowGroupElements);
    on(cmd::ID_TABLE_GROUP_SELECT, &COutputWnd::OnSelectGroupElements);
    on(cmd::ID_TABLE_GROUP_SELECT_MENU, &COutputWnd::OnSelectGroupElements);
}

std::vector<long> COutputWnd::SelectedRangeLines() const
{
    long firstRow = -1, firstColumn = -1, lastRow = -1, lastColumn = -1;
    std::vector<long> lines;
    if (!m_grid.GridGetSelectRange(&firstRow, &firstColumn, &lastRow, &lastColumn))
        return lines;
    for (long line = std::max(1L, firstRow); line <= lastRow && line < m_grid.RowGetCount(); ++line)
        lines.push_back(line);
    return lines;
}

void COutputWnd::SetTicks(const std::function<bool(bool ticked)>& tick)
{
    // The new colours hide the lines marked for a move: no paste moves them.
    m_iCutPending = 0;
    m_grid.GridSetAllowDraw(0);
    for (long line = 1; line < m_grid.RowGetCount(); ++line) {
        const bool ticked = tick(m_grid.CellGetChecked(line, 1) == 1);
        m_grid.CellSetChecked(line, 1, ticked ? 1 : 0);
        m_grid.RowSetBackColor(line, ticked ? frame::kTickedLineColour : frame::kPlainLineColour);
    }
    m_grid.GridSetAllowDraw(1);
    m_grid.GridRefresh();
}

void COutputWnd::OnTickAll()
{
    SetTicks([](bool) { return true; });
}

void COutputWnd::OnInvertTicks()
{
    SetTicks([](bool ticked) { return !ticked; });
}

void COutputWnd::OnUntickAll()
{
    SetTicks([](bool) { return false; });
}

void COutputWnd::OnTickSelectedRows()
{
    m_iCutPending = 0;
    m_grid.GridSetAllowDraw(0);
    for (const long line : SelectedRangeLines()) {
        m_grid.CellSetChecked(line, 1, 1);
        m_grid.RowSetBackColor(line, frame::kTickedLineColour);
    }
    m_grid.GridSetAllowDraw(1);
    m_grid.GridRefresh();
}

void COutputWnd::OnEraseMarks()
{
    CVeltranoView* view = View();
    if (!view || !view->m_pProject || !view->m_pProject->database)
        return;
    std::vector<std::pair<RowData*, long>> marked;
    for (const long line : SelectedRangeLines())
        if (RowData* row = RowOfLine(line); row && row->strFlag == "1")
            marked.emplace_back(row, line);
    if (marked.empty())
        return;
    const bool erased = view->Commit(
        [&marked](ReplayContext& ctx) {
            for (const auto& [row, line] : marked)
                ctx.SetRowFlag(*row, "0");
        },
        wxString::FromUTF8("记号没有擦除。"), this);
    if (!erased)
        return;
    for (const auto& [row, line] : marked)
        m_grid.CellSetValue(line, 2, wxString());
    m_grid.GridRefresh();
}

void COutputWnd::OnShowTickedOnly()
{
    CancelMove();
    std::vector<RowData*> kept;
    for (long line = 1; line < m_grid.RowGetCount(); ++line)
        if (m_grid.CellGetChecked(line, 1) == 1)
            if (RowData* row = RowOfLine(line))
                kept.push_back(row);
    m_grid.GridSetAllowDraw(0);
    m_grid.RowSetCount(1);
    m_grid.RowSetCount(static_cast<long>(kept.size()) + 1);
    for (std::size_t i = 0; i < kept.size(); ++i)
        RenderDataRow(static_cast<long>(i) + 1, kept[i], true);
    IndexLines();
    // A subset, numbered line by line: a kept related row may stand alone.
    m_iShowAll = 0;
    RenumberRows(0);
    // Every kept row was ticked, and stays so: the commands on ticked rows
    // read these boxes.
    for (long line = 1; line < m_grid.RowGetCount(); ++line) {
        m_grid.CellSetChecked(line, 1, 1);
        m_grid.RowSetBackColor(line, frame::kTickedLineColour);
    }
    m_grid.GridSetAllowDraw(1);
    ShowElementsOfShownRows();
}

namespace {

// Only the elements of these numbers stay shown in the drawing; the
// selection goes. The numbers are sorted, so that one walk over the
// elements in number order shows or hides each: tens of thousands of rows
// would otherwise look each number up in the tree after the walk.
void DataTableCommandsShowOnly(COrdaline& cad, std::vector<int> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    cad.QuXiaoXuanZe();
    {
        const auto lock = cad.LockData();
        DissectCadFile* d = cad.Dissect();
        if (!d)
            return;
        auto shown = numbers.begin();
        for (const auto& [number, element] : d->m_mapCeliang) {
            shown = std::lower_bound(shown, numbers.end(), number);
            element->m_bShown = shown != numbers.end() && *shown == number ? 1 : 0;
        }
    }
    cad.ElementsChanged();
    cad.Refresh(false);
}

}  // namespace

void COutputWnd::ShowElementsOfShownRows()
{
    CVeltranoView* view = View();
    COrdaline* cad = view ? view->m_wndCad : nullptr;
    if (!cad)
        return;
    // A group's related rows follow its main row: its elements are taken
    // once for the run of lines, not once for each of them.
    std::vector<int> numbers;
    const RowData* taken = nullptr;
    for (long line = 1; line < m_grid.RowGetCount(); ++line)
        if (const RowData* row = RowOfLine(line); row && &row->MainRow() != taken) {
            taken = &row->MainRow();
            numbers.insert(numbers.end(), taken->listCL.begin(), taken->listCL.end());
        }
    DataTableCommandsShowOnly(*cad, std::move(numbers));
}

RowData* COutputWnd::GroupOfSelectedRow()
{
    long line = -1, column = -1;
    if (m_grid.GridGetSelectedCount() < 1 || !m_grid.GridGetSelectedCell(0, &line, &column) || line < 1) {
        platform::Inform(wxString::FromUTF8("请选中要查找的数据行！"), this);
        return nullptr;
    }
    RowData* row = RowOfLine(line);
    if (!row)
        return nullptr;
    RowData* main = &row->MainRow();
    if (main->listCL.empty()) {
        platform::Inform(wxString::FromUTF8("没有图元与这行数据相关连！"), this);
        return nullptr;
    }
    return main;
}

void COutputWnd::OnShowGroupElements()
{
    CVeltranoView* view = View();
    COrdaline* cad = view ? view->m_wndCad : nullptr;
    if (!cad)
        return;
    if (RowData* main = GroupOfSelectedRow())
        DataTableCommandsShowOnly(*cad, main->listCL);
}

void COutputWnd::OnSelectGroupElements()
{
    CVeltranoView* view = View();
    COrdaline* cad = view ? view->m_wndCad : nullptr;
    if (!cad)
        return;
    RowData* main = GroupOfSelectedRow();
    if (!main)
        return;
    cad->QuXiaoXuanZe();
    for (const int number : main->listCL)
        cad->SetAddDataState(number);
    // The elements come into view in the part of the drawing the data-add
    // page and this pane leave free.
    auto* frame = FrameOfPane(this);
    const float width = frame && frame->m_wndAddPage ? static_cast<float>(frame->m_wndAddPage->GetClientSize().x) : 0.f;
    cad->ShowFanwei(width, static_cast<float>(GetClientSize().y));
    cad->Refresh(false);
}
