// The review detail rows pane ((送审)明细窗口): the submitted project's rows
// behind the submitted row linked to the clicked summary row. Its colours
// are stored in the submitted project's copy, never in the own project.
#include "tables/TablePanes.h"

#include "settings/store/ProgramState.h"
#include "ui/CommandIds.h"
#include "Ordaline/Records.h"
#include "tables/TableView.h"

#include <wx/menu.h>

// Wires the grid's mouse events and the colour menu to the methods below. The handlers capture
// this pane and take their row and column from the event, or from the grid's selection when a
// colour is set.
CShenRow::CShenRow(wxWindow* parent) : CDetailGridPane(parent, IDD, IDC_GRID)
{
    Bind(
        EVT_VURAVO_LCLICK_UP,
        [this](CVuRaVOEvent& event) {
            event.Skip();
            // Row 0 counts here, unlike for the double click and the menu, which start at row 1.
            if (event.nRow >= 0 && event.nCol >= 0)
                ShowSelectedSum({"小计", "合计", "(送审)小计", "(送审)合计"});
        },
        IDC_GRID);
    Bind(
        EVT_VURAVO_DBLCLICK,
        [this](CVuRaVOEvent& event) {
            if (event.nRow >= 1 && event.nCol >= 0)
                ToggleReviewRowColour();
        },
        IDC_GRID);
    Bind(EVT_VURAVO_RCLICK_UP, [this](CVuRaVOEvent& event) { ShowReviewRowMenu(event.nRow, event.nCol); }, IDC_GRID);
    // One handler serves the whole id range from the first colour to the clearing entry, so a
    // colour command numbered outside that range would not arrive here.
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent& event) {
            SetReviewRowColour(ColourOfCommand(cmd::CommandOfMenuId(event.GetId())));
        },
        cmd::MenuId(cmd::ID_DETAIL_COLOUR_FIRST), cmd::MenuId(cmd::ID_DETAIL_COLOUR_CLEAR));
}

// Null without a view as well as when the view holds no submitted project; the colour methods pass
// the result on unchecked.
Project* CShenRow::ReviewedProject() const
{
    CTableView* view = View();
    return view ? view->m_pReviewedProject : nullptr;
}

// The first three columns are fixed; the others appear only while their setting is above 0. The
// second 计算式 column shares iGong with the first and also needs iShenji to be 1, so iGong 80 gives
// two such columns then, otherwise one.
void CShenRow::SetupReviewRowColumns(const Project& project)
{
    const SetRow& w = Program().AppSettings.m_setRow;
    const bool review = project.iShenji == 1;
    std::vector<Column> columns = {{"序号", 35}, {"ID号", 35}, {"所属图纸", 60}};
    AddColumn(columns, w.iDinge > 0, "增量", w.iDinge);
    AddColumn(columns, w.iQingdan > 0, "扣减", w.iQingdan);
    AddColumn(columns, w.iBuwei > 0, "房号", w.iBuwei);
    AddColumn(columns, w.iFenbu > 0, "楼层", w.iFenbu);
    AddColumn(columns, w.iXitong > 0, "系统", w.iXitong);
    AddColumn(columns, w.iZhilu > 0, "支路", w.iZhilu);
    AddColumn(columns, w.iYongtu > 0, "用途", w.iYongtu);
    AddColumn(columns, w.iTezheng > 0, "项目特征", w.iTezheng);
    AddColumn(columns, w.iMingcheng > 0, "项目名称", w.iMingcheng);
    AddColumn(columns, w.iGuige > 0, "项目位置", w.iGuige);
    AddColumn(columns, w.iDanwei > 0, "单位", w.iDanwei);
    AddColumn(columns, w.iH > 0, "厚度(m)", w.iH);
    AddColumn(columns, w.iD > 0, "D值", w.iD);
    AddColumn(columns, w.iDian > 0, "小数点", w.iDian);
    AddColumn(columns, w.iGuize > 0, "计算规则", w.iGuize);
    AddColumn(columns, w.iGong > 0, "计算式", w.iGong, true);
    AddColumn(columns, w.iGong > 0 && review, "(送审)计算式", w.iGong, true);
    AddQuantityColumns(columns, w, review, "(送审)", "审核增减量");
    LayOutColumns(columns);
}

void CShenRow::WriteRow(RowData& row, long line)
{
    if (CTableView* view = View())
        view->WriteReviewSummaryRow(line, row);
}

void CShenRow::ToggleReviewRowColour()
{
    long first = -1, last = -1;
    if (!SelectedRows(first, last))
        return;
    int colour = kRowColourOrange;
    std::vector<std::pair<long, int>> colours;
    for (long line = first; line <= last; ++line) {
        const auto* row = m_Grid.CellGetItemPtr<RowData>(line, 1);
        if ((row && row->iRowColor != 0) || colour == 0)
            colour = 0;
        colours.emplace_back(line, colour);
    }
    StoreRowColours(ReviewedProject(), colours);
}

void CShenRow::ShowReviewRowMenu(long row, long column)
{
    if (row < 1 || column < 0 || row >= m_Grid.RowGetCount())
        return;
    wxMenu menu;
    AppendColourItems(menu);
    ShowPaneMenu(menu);
}

// Gives every selected line the same colour, whatever it has now, unlike the toggle.
void CShenRow::SetReviewRowColour(int colour)
{
    long first = -1, last = -1;
    if (!SelectedRows(first, last))
        return;
    std::vector<std::pair<long, int>> colours;
    for (long line = first; line <= last; ++line)
        colours.emplace_back(line, colour);
    StoreRowColours(ReviewedProject(), colours);
}
