/*
 * Keeps the data table in step with the project's rows and serves the pane's toolbar. Each line
 * holds its row's pointer in column 1, and m_mapRowLine leads back from row to line, so both must
 * be kept in agreement whenever lines move. SetupColumns lays out the columns and calls
 * RefreshDataTable, which repairs order numbers and passes the drawing's rows to FillLines; there
 * RenderDataRow writes the lines and RenumberRows numbers and colours them. Later changes go
 * through the add, update and remove methods, which touch only the lines concerned. The project
 * owns the rows; the grid merely points to them.
 */
#include "datapanes/OutputWnd.h"
#include "app/VeltranoApp.h"
#include "app/frame/CommandIds.h"
#include "app/frame/MenuResources.h"
#include "app/frame/ToolBarButtons.h"
#include "app/settings/SettingsDatabase.h"
#include "calc/Formula.h"
#include "drawing/ChildFrame.h"
#include "drawing/JisuanshiShow.h"
#include "datapanes/PropertiesWnd.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/Message.h"
#include "platform/Sqlite.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"

#include <wx/artprov.h>
#include <wx/aui/auibar.h>
#include <wx/menu.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>

namespace {

// These columns are written by number and the later ones through ColumnOf, so another fixed column
// means changing SetupColumns, RenderDataRow and RenumberRows together.
constexpr long kOutputFixedColumns = 4;  // 序号, 选, 标记, 关联
constexpr unsigned kOutputWhite = 0xFFFFFF;
constexpr unsigned kOutputEvenBand = 0xFFFF96;
constexpr unsigned kOutputDeleted = 0x9E9E9E;
constexpr unsigned kOutputAddedInReview = 0xB3FF66;
// The row colour button of the pane's toolbar.
constexpr int kRowColourCommand = 37475;
// A data row into the data-add page: the toolbar's buttons and the
// context menu's items.
constexpr int kModifySelectedRowCommand = 32996;
constexpr int kExtractCommand = 33017;
constexpr int kModifyContextCommand = 37097;
constexpr int kExtractContextCommand = 37098;
// The toolbar button that shows or hides the formula pane.
constexpr int kFormulaPaneCommand = 37492;

// The data columns after the four fixed ones: header, Set_Row width, and
// whether the column exists only in review mode.
struct OutputColumn {
    const char* header;
    // A pointer to member, so the width is read from the current settings at each layout. Columns
    // may share a setting: 小计 and 合计 both use iXiaoji and therefore appear or vanish together.
    int SetRow::*width;
    bool reviewOnly;
};
constexpr OutputColumn kOutputColumns[] = {
    {"楼层", &SetRow::iFenbu, false},     {"房号", &SetRow::iBuwei, false},
    {"系统", &SetRow::iXitong, false},    {"支路", &SetRow::iZhilu, false},
    {"用途", &SetRow::iYongtu, false},    {"项目特征", &SetRow::iTezheng, false},
    {"项目名称", &SetRow::iMingcheng, false}, {"项目位置", &SetRow::iGuige, false},
    {"单位", &SetRow::iDanwei, false},    {"厚度(m)", &SetRow::iH, false},
    {"D值", &SetRow::iD, false},          {"小数点", &SetRow::iDian, false},
    {"计算规则", &SetRow::iGuize, false}, {"计算式", &SetRow::iGong, false},
    {"(原)计算式", &SetRow::iGong, true}, {"增量", &SetRow::iDinge, false},
    {"扣减", &SetRow::iQingdan, false},   {"小计", &SetRow::iXiaoji, false},
    {"(原)小计", &SetRow::iXiaoji, true}, {"倍数", &SetRow::iBeishu, false},
    {"(原)倍数", &SetRow::iBeishu, true}, {"合计", &SetRow::iXiaoji, false},
    {"(原)合计", &SetRow::iXiaoji, true}, {"改动增减量", &SetRow::iXiaoji, true},
};

// A row's decimals: the whole number at the start of strDian, 2 when empty.
int OutputDecimals(const std::string& dian)
{
    if (dian.empty())
        return 2;
    // Reading stops after three digits, so the value cannot overflow: "2" gives 2, "12x" gives 12
    // and "x" gives 0.
    int value = 0;
    for (std::size_t i = 0; i < dian.size() && std::isdigit(static_cast<unsigned char>(dian[i])) && i < 3; ++i)
        value = value * 10 + (dian[i] - '0');
    return value;
}

std::string OutputBeforeEquals(const std::string& text)
{
    // "2*3=6" gives "2*3"; without an equals sign find returns npos and the whole text comes back.
    return text.substr(0, text.find('='));
}

void OutputDropTrailingNewline(std::string& text)
{
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
}

// The total shown with the row's decimals; empty for decimals outside 0 to 5.
wxString OutputFormatTotal(double value, int decimals)
{
    if (decimals == 0) {
        // Cut toward zero without a cast to int, which a huge total would overflow.
        const double whole = std::trunc(value);
        // Cutting -0.4 gives negative zero, which would print as "-0"; the test replaces it with
        // plain 0.
        return wxString::Format("%.0f", whole == 0 ? 0.0 : whole);
    }
    if (decimals < 1 || decimals > 5)
        return {};
    // The inner call builds the format itself: 3 decimals give "%.3f".
    return wxString::Format(wxString::Format("%%.%df", decimals), value);
}

// Subtotal, total: the formula with the increment and the deduction
// (their variables expanded) evaluated with the row's decimals, times the
// multiple. A variable that cannot be expanded shows its error as the subtotal.
struct OutputAmounts {
    wxString subtotal;
    wxString total;
    double totalValue = 0;
};

// Joins everything into one expression text and evaluates that once, then applies the multiple.
// Formula "2*3", increment "1" and deduction "4" become "2*3+1-4", which is 3; with multiple "2"
// the total is 6. `expand` reports a failure inside its result, recognised here by the word 错误,
// and the prefixes (增) and (减) tell which of the two texts it came from.
OutputAmounts OutputEvaluate(const Project& project, const std::string& formula, const std::string& increment,
                             const std::string& deduction, const std::string& multiple, int decimals,
                             const std::function<std::string(const std::string&)>& expand)
{
    std::string f = formula;
    std::string errors;
    if (!increment.empty()) {
        const std::string x = expand(increment);
        f += "+" + x;
        if (x.find("错误") != std::string::npos)
            errors += "(增)" + x;
    }
    if (!deduction.empty()) {
        const std::string y = expand(deduction);
        if (y.find("错误") != std::string::npos)
            errors += "(减)" + y;
        f += deduction.find_first_of("+-*/") != std::string::npos ? "-(" + y + ")" : "-" + y;
    }
    std::string m;
    // Stays 0 when the multiple cannot be evaluated, which makes the total 0 as well.
    double factor = 0;
    if (EvaluateExpression(&project.m_mapVariables, multiple, 1.0, m, 3) == kEvalOk)
        factor = std::strtod(m.c_str(), nullptr);
    std::string s;
    // A failed evaluation leaves no partial text behind: the subtotal is blank, or shows the
    // collected errors, and strtod reads the empty text as 0 for the total.
    if (EvaluateExpression(&project.m_mapVariables, f, 1.0, s, decimals) != kEvalOk)
        s.clear();
    OutputAmounts amounts;
    amounts.subtotal = platform::ToWx(errors.empty() ? s : errors);
    amounts.totalValue = static_cast<float>(std::strtod(s.c_str(), nullptr)) * static_cast<float>(factor);
    amounts.total = OutputFormatTotal(amounts.totalValue, decimals);
    return amounts;
}

}  // namespace

COutputWnd::COutputWnd(wxWindow* parent, int id)
    : wxPanel(parent, id),
      m_pRowColourButton(std::make_unique<CMFCToolBarMenuColorButton>(kRowColourCommand, cmd::IDR_ROW_COLOR_MENU))
{
    m_pToolBar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORZ_LAYOUT);
    m_pToolBar->AddTool(kModifySelectedRowCommand, wxString::FromUTF8("修改选中行"),
                        wxArtProvider::GetBitmapBundle(wxART_EDIT, wxART_TOOLBAR), wxBitmapBundle(), wxITEM_NORMAL,
                        wxString::FromUTF8("修改选中行"),
                        wxString::FromUTF8("把选中行的数据提取到数据添加页，并把关联的测量图元变为当前状态，"
                                           "并从数据表中删除此行数据，用户修改之后需要再添加进去，"
                                           "否则此行数据被真正删除"),
                        nullptr);
    m_pToolBar->AddTool(kExtractCommand, wxString::FromUTF8("提取"),
                        wxArtProvider::GetBitmapBundle(wxART_COPY, wxART_TOOLBAR), wxBitmapBundle(), wxITEM_NORMAL,
                        wxString::FromUTF8("提取"), wxString::FromUTF8("提取选中行数据到数据添加页"), nullptr);
    m_pToolBar->AddTool(kRowColourCommand, wxString::FromUTF8("数据行颜色"), m_pRowColourButton->MakeImage(),
                        wxString::FromUTF8("数据行颜色"));
    m_pToolBar->SetToolDropDown(kRowColourCommand, true);
    m_pToolBar->AddTool(kFormulaPaneCommand, wxString::FromUTF8("计算式"),
                        wxArtProvider::GetBitmapBundle(wxART_HELP_PAGE, wxART_TOOLBAR), wxBitmapBundle(),
                        wxITEM_NORMAL, wxString::FromUTF8("打开或关闭计算式显示窗口"),
                        wxString::FromUTF8("打开计算式显示窗口时候，可以定位到选中图元数据在计算式中的房号，"
                                           "也可以选中计算式中的数值，定位到它关联的图元"),
                        nullptr);
    // Realize comes after the last AddTool, since it lays the tools out, and before the height is
    // asked for, since the grid is placed below that height.
    m_pToolBar->Realize();
    m_pRowColourButton->Attach(m_pToolBar);
    // The button and its arrow both open the colour menu.
    m_pToolBar->Bind(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, [this](wxAuiToolBarEvent& event) {
        // The toolbar sends this event for a click on the button's body too. Skipping it there
        // lets the toolbar go on to its ordinary tool event, which opens the menu through the
        // binding below.
        if (!event.IsDropDownClicked()) {
            event.Skip();
            return;
        }
        ShowRowColourMenu();
    }, kRowColourCommand);
    m_pToolBar->Bind(wxEVT_TOOL, [this](wxCommandEvent&) { ShowRowColourMenu(); }, kRowColourCommand);
    m_pToolBar->Bind(wxEVT_TOOL, [this](wxCommandEvent&) { OnToggleFormulaPane(); }, kFormulaPaneCommand);
    const int top = m_pToolBar->GetBestSize().y;
    // The height is held at 0 or more, as the panel may still be smaller than its toolbar while it
    // is being built.
    m_grid.Create(wxRect(0, top, GetClientSize().x, std::max(0, GetClientSize().y - top)), this, kGridId);
    platform::SetUpVuRaVO(m_grid);
    Bind(wxEVT_SIZE, &COutputWnd::OnSize, this);
    // The toolbar's buttons and the grid's context menu items.
    for (const int id : {kModifySelectedRowCommand, kModifyContextCommand})
        Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnModifySelectedRow(); }, id);
    for (const int id : {kExtractCommand, kExtractContextCommand})
        Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnExtract(); }, id);
    BindEditCommands();
    BindRowCommands();
    BindRowsAndMouse();
}

COutputWnd::~COutputWnd()
{
    // The grid holds row pointers it does not own: it lets them go first.
    m_grid.RowSetCount(1);
    m_mapRowLine.clear();
}

void COutputWnd::OnSize(wxSizeEvent& event)
{
    const wxSize size = GetClientSize();
    const int top = m_pToolBar->GetBestSize().y;
    m_pToolBar->SetSize(0, 0, size.x, top);
    if (wxWindow* grid = m_grid.GetWindow())
        grid->SetSize(0, top, size.x, std::max(0, size.y - top));
    event.Skip();
}

// The popup returns the chosen id instead of sending a command, so the id is translated here and
// sent to the top-level window by hand. wxID_NONE means the menu was closed without a choice. The
// menu object is released when the method ends.
void COutputWnd::ShowRowColourMenu()
{
    std::unique_ptr<wxMenu> menu(frame::CreatePopupMenu(cmd::IDR_ROW_COLOR_MENU));
    if (!menu)
        return;
    const wxRect rect = m_pToolBar->GetToolRect(kRowColourCommand);
    const int chosen = m_pToolBar->GetPopupMenuSelectionFromUser(*menu, rect.GetBottomLeft());
    if (chosen == wxID_NONE)
        return;
    wxCommandEvent command(wxEVT_MENU, cmd::CommandOfMenuId(chosen));
    command.SetEventObject(this);
    if (wxWindow* frame = wxGetTopLevelParent(this))
        frame->GetEventHandler()->ProcessEvent(command);
}

std::vector<RowData*> COutputWnd::SelectedRows() const
{
    std::set<long> lines;
    for (long i = 0; i < m_grid.GridGetSelectedCount(); ++i) {
        long line = -1, column = -1;
        if (m_grid.GridGetSelectedCell(i, &line, &column) && line >= 1)
            lines.insert(line);
    }
    std::vector<RowData*> rows;
    for (long line : lines)
        if (RowData* row = RowOfLine(line))
            rows.push_back(row);
    return rows;
}

// Null when the parent is not a CChildFrame or its view is of another type, so callers test the
// result, and its project, before use.
CVeltranoView* COutputWnd::View() const
{
    auto* frame = dynamic_cast<CChildFrame*>(GetParent());
    return frame ? dynamic_cast<CVeltranoView*>(frame->GetView()) : nullptr;
}

void COutputWnd::SetupColumns()
{
    CVeltranoView* view = View();
    const bool review = view && view->m_pProject && view->m_pProject->iShenji == 1;
    const SetRow& widths = wxGetApp().AppSettings.m_setRow;
    std::vector<platform::VuRaVOColumn> columns = {
        {wxString::FromUTF8("序号"), 50}, {wxString::FromUTF8("选"), 21},
        {wxString::FromUTF8("标记"), 33}, {wxString::FromUTF8("关联"), 33}};
    for (const OutputColumn& column : kOutputColumns) {
        // A width of 0 or less in the settings hides the column; a review-only column needs review
        // mode as well.
        const int width = widths.*column.width;
        if (width > 0 && (review || !column.reviewOnly))
            columns.push_back({wxString::FromUTF8(column.header), width});
    }
    platform::LayOutVuRaVO(m_grid, columns, 1);
    // The remembered positions belong to the previous layout. They must be dropped before
    // RefreshDataTable draws the rows, or texts would land in the wrong columns.
    m_columnOf.clear();
    m_grid.GridSetFreezeLeftCols(3);
    m_grid.GridSetDrawFreezeLine(0);
    m_mapRowLine.clear();
    RefreshDataTable();
}

long COutputWnd::ColumnOf(const char* header) const
{
    // Every cell of every line asks for its column: found once per layout,
    // not by reading the header row for each cell.
    if (m_columnOf.empty()) {
        // Columns that are not laid out are remembered too, so a hidden one is not searched for
        // again at each row.
        for (const OutputColumn& column : kOutputColumns)
            m_columnOf[column.header] =
                platform::FindVuRaVOColumn(m_grid, wxString::FromUTF8(column.header), kOutputFixedColumns);
    }
    // A header outside the table of columns is looked up in the grid at each call. Callers take a
    // negative result as "no such column".
    const auto it = m_columnOf.find(header);
    return it == m_columnOf.end() ? platform::FindVuRaVOColumn(m_grid, wxString::FromUTF8(header), kOutputFixedColumns)
                                  : it->second;
}

// Gives -1 for a row that is not shown. A null row gives -1 too, as neither IndexLines nor
// AddRowsToTable enters one, and several callers lean on that instead of testing for null.
long COutputWnd::LineOfRow(const RowData* row) const
{
    const auto found = m_mapRowLine.find(row);
    return found == m_mapRowLine.end() ? -1 : found->second;
}

RowData* COutputWnd::RowOfLine(long line) const
{
    if (line < 1 || line >= m_grid.RowGetCount())
        return nullptr;
    return m_grid.CellGetItemPtr<RowData>(line, 1);
}

void COutputWnd::IndexLines()
{
    m_mapRowLine.clear();
    for (long line = 1; line < m_grid.RowGetCount(); ++line)
        if (const RowData* row = m_grid.CellGetItemPtr<RowData>(line, 1))
            m_mapRowLine[row] = line;
}

// The project's table holds rows of several drawings, told apart by the drawing's name. The
// pointers returned stay owned by that table. Rows with equal order numbers keep their order in
// the table because the sort is stable; RefreshDataTable relies on this order when it decides
// which of them keeps its number.
std::vector<RowData*> COutputWnd::DrawingRows() const
{
    std::vector<RowData*> rows;
    CVeltranoView* view = View();
    if (!view || !view->m_pProject || !view->m_pDrawing || !view->m_pProject->pTable)
        return rows;
    for (const auto& row : view->m_pProject->pTable->listRow)
        if (row->strDrawName == view->m_pDrawing->strName)
            rows.push_back(row.get());
    std::stable_sort(rows.begin(), rows.end(),
                     [](const RowData* a, const RowData* b) { return a->iShunxu < b->iShunxu; });
    return rows;
}

void COutputWnd::FillLines(const std::vector<RowData*>& rows)
{
    // Lines are counted first so that the grid is sized once: two rows, one of them with a child,
    // need 3 lines and a row count of 4 with the header.
    std::size_t lines = 0;
    for (const RowData* row : rows)
        lines += 1 + row->listChild.size();
    m_grid.GridSetAllowDraw(0);
    // Shrinking to the header first discards the old lines with their ticks and pointers; the
    // lines added next are new, which is what `fresh` tells RenderDataRow.
    m_grid.RowSetCount(1);
    m_grid.RowSetCount(static_cast<long>(lines) + 1);
    long line = 1;
    for (RowData* row : rows) {
        RenderDataRow(line++, row, true);
        for (const auto& child : row->listChild)
            RenderDataRow(line++, child.get(), true);
    }
    IndexLines();
    RenumberRows(0);
    m_grid.GridSetAllowDraw(1);
}

// Fills a line from its row, either a new line (`fresh`) or one that already shows a row. It gives
// no number in column 0 and no band colour; those depend on the neighbouring lines and come from
// RenumberRows.
void COutputWnd::RenderDataRow(long line, RowData* row, bool fresh)
{
    CVeltranoView* view = View();
    if (!view || !view->m_pProject)
        return;
    const Project& project = *view->m_pProject;
    const bool review = project.iShenji == 1;
    if (fresh) {
        m_grid.CellSetControl(line, 1, platform::kVuRaVOTickBox);
        m_grid.CellSetValue(line, 1, wxEmptyString);
    } else {
        // A reused line loses its tick together with the background that a tick gives it.
        m_grid.CellSetChecked(line, 1, 0);
        m_grid.RowSetBackColor(line, kOutputWhite);
    }
    m_grid.CellSetReadOnly(line, 1, 0);
    m_grid.CellSetValue(line, 2, row->strFlag == "1" ? wxString::FromUTF8("√") : wxString());
    // ★ stands for a main row with entries in listCL and ☆ for one without; a child row shows
    // neither.
    m_grid.CellSetValue(line, 3,
                        row->IsChild() ? wxString() : wxString::FromUTF8(row->listCL.empty() ? "☆" : "★"));
    // RowOfLine, IndexLines and RenumberRows all read the row from this cell, so a line without
    // this pointer is no data line to them.
    m_grid.CellSetItemPtr(line, 1, row);

    // The newline is taken off the row's own text, not just off the copy shown.
    OutputDropTrailingNewline(row->strBeizhu);
    OutputDropTrailingNewline(row->strGong);
    if (review)
        OutputDropTrailingNewline(row->strOldJisuanshi);
    const auto put = [&](const char* header, const wxString& text, bool wrap = false) {
        const long column = ColumnOf(header);
        if (column < 0)
            return false;
        m_grid.CellSetValue(line, column, text);
        if (wrap)
            m_grid.CellSetTextWrap(line, column, 1);
        return true;
    };
    const std::pair<const char*, const std::string*> texts[] = {
        {"楼层", &row->strFenbu},   {"房号", &row->strBuwei},     {"系统", &row->strXitong},
        {"支路", &row->strZhilu},   {"用途", &row->strBeizhu},    {"项目特征", &row->strNeirong},
        {"项目名称", &row->strMingcheng}, {"项目位置", &row->strGuige}, {"单位", &row->strDanwei},
        {"厚度(m)", &row->strHoudu}, {"D值", &row->strXR},        {"小数点", &row->strDian},
        {"计算规则", &row->strXGongshi}, {"增量", &row->strDinge}, {"扣减", &row->strQingdan},
        {"倍数", &row->strXishu},
    };
    for (const auto& [header, text] : texts)
        put(header, platform::ToWx(*text));
    const std::string formula = OutputBeforeEquals(row->strGong);
    const std::string oldFormula = OutputBeforeEquals(row->strOldJisuanshi);
    put("计算式", platform::ToWx(formula), true);
    if (review) {
        put("(原)计算式", platform::ToWx(oldFormula), true);
        put("(原)倍数", platform::ToWx(row->strOldBeishu));
    }
    const int decimals = OutputDecimals(row->strDian);
    // Testing the subtotal column is enough for the totals and the change too, as they share its
    // width setting. When it is hidden, no expression is evaluated for the row.
    if (ColumnOf("小计") >= 0) {
        const auto expand = [this](const std::string& text) { return ExpandBraceVariables(text); };
        const OutputAmounts now =
            OutputEvaluate(project, formula, row->strDinge, row->strQingdan, row->strXishu, decimals, expand);
        put("小计", now.subtotal);
        put("合计", now.total);
        if (review) {
            // The former formula is evaluated without increment or deduction, but with the row's
            // present decimals, so both amounts are rounded alike.
            const OutputAmounts before =
                OutputEvaluate(project, oldFormula, {}, {}, row->strOldBeishu, decimals, expand);
            put("(原)小计", before.subtotal);
            put("(原)合计", before.total);
            const double change = now.totalValue - before.totalValue;
            // Small differences left by the arithmetic leave the cell blank; totals of 12.50 and
            // 12.00 show "0.50", and a drop by the same amount "-0.50".
            put("改动增减量", change > 0.01 || change < -0.01 ? wxString::Format("%.2f", change) : wxString());
        }
    }
    // Done last, because a reused line was set to white at the start.
    if (review && row->iDelFlag == 1)
        m_grid.RowSetBackColor(line, kOutputDeleted);
}

// Goes through all lines from the top, since a number depends on the main rows above it: a main
// row gets 1, its children 1.1 and 1.2, the next main row 2. Children restart at 1 after each main
// row. A non-zero `skip` leaves out only the text colours of the two mark columns.
void COutputWnd::RenumberRows(int skip)
{
    CVeltranoView* view = View();
    const bool review = view && view->m_pProject && view->m_pProject->iShenji == 1;
    if (!skip) {
        m_grid.ColumnSetTextColor(2, 0xF0B000);
        m_grid.ColumnSetTextColor(1, 0x0000FF);
    }
    int mainNumber = 0;
    int childNumber = 0;
    unsigned band = kOutputWhite;
    for (long line = 1; line < m_grid.RowGetCount(); ++line) {
        const RowData* row = m_grid.CellGetItemPtr<RowData>(line, 1);
        if (!row)
            continue;
        if (!row->IsChild()) {
            ++mainNumber;
            childNumber = 0;
            // Bands alternate by main row, not by line, so children share the colour of their main
            // row.
            band = mainNumber % 2 == 1 ? kOutputWhite : kOutputEvenBand;
            m_grid.CellSetValue(line, 0, wxString::Format("%d", mainNumber));
        } else {
            m_grid.CellSetValue(line, 0, wxString::Format("%d.%d", mainNumber, ++childNumber));
        }
        // Later choices win: the band gives way to the row's own colour, and in review mode both
        // give way to the colour for a deleted or added row.
        unsigned colour = band;
        if (row->iRowColor != 0)
            colour = static_cast<unsigned>(row->iRowColor);
        if (review && row->iDelFlag == 1)
            colour = kOutputDeleted;
        else if (review && row->iDelFlag == 2)
            colour = kOutputAddedInReview;
        // This also covers the colour of a ticked line, so a caller that ticks lines paints them
        // after renumbering, as PlaceRows does. The changed cells are marked after the line's
        // colour for the same reason.
        m_grid.RowSetBackColor(line, colour);
        MarkChangedCells(row, line);
    }
}

void COutputWnd::AddRowToTable(RowData* row)
{
    if (!row)
        return;
    // A row shown already is shown again where it is, never twice.
    if (const long shown = LineOfRow(row); shown >= 0) {
        UpdateRowInTable(row, shown);
        return;
    }
    AddRowsToTable({row});
}

// Appends each row with its children directly below it; RenderRowLines and RemoveRowsFromTable
// count on that order. Null rows and rows already shown are skipped.
void COutputWnd::AddRowsToTable(const std::vector<RowData*>& rows)
{
    m_grid.GridSetAllowDraw(0);
    for (RowData* row : rows) {
        if (!row || LineOfRow(row) >= 0)
            continue;
        long line = platform::AppendVuRaVORow(m_grid);
        RenderDataRow(line, row, true);
        // Entered at once, not at the end, so that a row listed twice in `rows` is found by
        // LineOfRow and added only once.
        m_mapRowLine[row] = line;
        for (const auto& child : row->listChild) {
            line = platform::AppendVuRaVORow(m_grid);
            RenderDataRow(line, child.get(), true);
            m_mapRowLine[child.get()] = line;
        }
    }
    RenumberRows(0);
    m_grid.GridSetAllowDraw(1);
}

// A filtered table may lack some children, so each one is compared with the next line and the line
// advances only on a match. With children a, b and c of which a and c are shown, b is passed over
// and c is still found.
void COutputWnd::RenderRowLines(RowData* row, long line)
{
    RenderDataRow(line, row, false);
    for (const auto& child : row->listChild)
        if (RowOfLine(line + 1) == child.get())
            RenderDataRow(++line, child.get(), false);
}

// Rows that are not shown are passed over. Numbers stay as they are, since no line is added or
// removed.
void COutputWnd::UpdateRowsInTable(const std::vector<RowData*>& rows)
{
    for (RowData* row : rows)
        if (const long line = LineOfRow(row); line >= 0)
            RenderRowLines(row, line);
    m_grid.GridRefresh();
}

void COutputWnd::UpdateRowInTable(RowData* row, long line)
{
    // The line number may be out of date or negative; nothing is drawn unless that line really
    // holds this row.
    if (!row || RowOfLine(line) != row)
        return;
    RenderRowLines(row, line);
    CVeltranoView* view = View();
    // Drawing the line again turned it white, so the review colours and the marks of changed cells
    // have to be put back.
    if (view && view->m_pProject && view->m_pProject->iShenji == 1)
        RenumberRows(0);
    m_grid.GridRefresh();
}

// The single-row form renumbers at once. RemoveRowsFromTable does not, so other callers of that
// method must call RenumberRows themselves.
void COutputWnd::RemoveRowFromTable(RowData* row)
{
    if (LineOfRow(row) < 0)
        return;
    RemoveRowsFromTable({row});
    RenumberRows(0);
}

// Call this while the rows still exist: the rows and the children below them are read to find
// which lines go with them.
void COutputWnd::RemoveRowsFromTable(const std::vector<RowData*>& rows)
{
    std::vector<long> lines;
    for (const RowData* row : rows) {
        const long line = LineOfRow(row);
        if (line < 0)
            continue;
        lines.push_back(line);
        // A main row takes along the lines below it for as long as they hold its own children; the
        // first other row ends the run.
        if (!row->IsChild())
            for (long below = line + 1; below < m_grid.RowGetCount() && RowOfLine(below) &&
                                        RowOfLine(below)->pParent == row;
                 ++below)
                lines.push_back(below);
    }
    if (lines.empty())
        return;
    std::sort(lines.begin(), lines.end());
    // A child that is listed itself and also found under its main row would otherwise be deleted
    // twice, the second time taking a neighbour's line.
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    // From the bottom up, neighbouring lines as one deletion: a line is
    // never moved by a deletion below it, and the grid shifts its tail once
    // per run instead of once per row.
    auto end = lines.end();
    while (end != lines.begin()) {
        auto first = std::prev(end);
        while (first != lines.begin() && *std::prev(first) + 1 == *first)
            --first;
        m_grid.RowDelete(*first, static_cast<long>(end - first));
        end = first;
    }
    IndexLines();
}

// Reloads the drawing's rows from the project's table, first making sure that their order numbers
// differ. Saving a repair needs an open database; without one the rows are shown with the numbers
// they have.
void COutputWnd::RefreshDataTable()
{
    CVeltranoView* view = View();
    std::vector<RowData*> rows = DrawingRows();
    if (view && view->m_pProject && view->m_pProject->database) {
        // A repeated order number takes the next number above every row's
        // (of all drawings), so no two rows of the project share one again.
        int next = 0;
        for (const auto& row : view->m_pProject->pTable->listRow)
            next = std::max(next, row->iShunxu);
        std::set<int> seen;
        std::vector<std::pair<RowData*, int>> repairs;
        // The first row with a number keeps it. With 1, 2, 2 in this drawing and 9 as the highest
        // number in the project, the third row gets 10 and a further repeat would get 11.
        for (RowData* row : rows)
            if (!seen.insert(row->iShunxu).second)
                repairs.emplace_back(row, ++next);
        if (!repairs.empty()) {
            try {
                platform::Database& db = view->m_pProject->Db();
                ManageFile store(view->m_strAppFolderA);
                platform::Transaction tx(db);
                for (const auto& [row, order] : repairs)
                    store.Access_Xiugai(db, "Row", "iShunxu", {}, order, 0, 2, "iCount", {}, row->iCount, 1, {});
                tx.Commit();
                // The rows in memory change only after the commit, so a failed write leaves them
                // equal to what the database holds.
                for (const auto& [row, order] : repairs)
                    row->iShunxu = order;
                // Shown in the order stored, as the next reload shows them.
                std::stable_sort(rows.begin(), rows.end(),
                                 [](const RowData* x, const RowData* y) { return x->iShunxu < y->iShunxu; });
            } catch (const std::exception& e) {
                // The rows keep their stored numbers; the table shows them as they are.
                platform::ShowFailure(this, wxString::FromUTF8("数据行的顺序号无法保存"), e);
            }
        }
    }
    FillLines(rows);
}

// Unlike RefreshDataTable this repairs no order numbers. `row` is read after the table is filled,
// so it must still exist then; it is compared by iCount, so another object with the same iCount
// will do. Only main rows are considered for selection.
void COutputWnd::RebuildDataTable(const RowData* row)
{
    FillLines(DrawingRows());
    if (!row)
        return;
    for (const auto& [shown, line] : m_mapRowLine)
        if (!shown->IsChild() && shown->iCount == row->iCount) {
            m_grid.GridSelectRow(line);
            m_grid.RowSetTop(line);
            break;
        }
}

void COutputWnd::ShowRowFormula(int rowId)
{
    CVeltranoView* view = View();
    if (!view || !view->m_pProject || !view->m_pProject->pTable)
        return;
    RowData* row = view->m_pProject->pTable->FindRow(rowId);
    // FindRow's result goes straight to LineOfRow, and the formula is built only for a row that
    // has a line. A row hidden by a filter therefore changes neither the selection nor the formula
    // pane.
    const long line = LineOfRow(row);
    if (line < 0)
        return;
    m_grid.GridSelectRow(line);
    m_grid.RowSetTop(line);
    auto* frame = dynamic_cast<CChildFrame*>(GetParent());
    if (!frame || !frame->m_wndJisuanshi)
        return;
    COrdaline* cad = view->m_wndCad;
    if (!cad || !cad->m_pCadManage) {
        frame->m_wndJisuanshi->ClearFormula();
        return;
    }
    // The measurement map belongs to the drawing window, so its lock is held for as long as the
    // text is being built from it.
    std::scoped_lock lock(cad->m_csData);
    frame->m_wndJisuanshi->BuildFormulaText(*view->m_pProject, cad->m_pCadManage->Dissect().m_mapCeliang, *row);
}

void COutputWnd::OnToggleFormulaPane()
{
    auto* frame = dynamic_cast<CChildFrame*>(GetParent());
    if (!frame || !frame->m_wndJisuanshi)
        return;
    wxAuiPaneInfo& pane = frame->GetAuiManager().GetPane(frame->m_wndJisuanshi);
    const bool show = !pane.IsShown();
    CVeltranoApp& app = wxGetApp();
    if (app.m_dbSet) {
        try {
            // The setting is stored before the pane changes; if that fails, the pane stays as it
            // is and agrees with the stored setting. Without a settings database the pane is
            // switched without being remembered.
            StoreJisuanshiShow(*app.m_dbSet, app.AppSettings, show);
        } catch (const platform::DbError& e) {
            platform::ShowFailure(this, wxString::FromUTF8("计算式显示窗口的设置未能保存。"), e);
            return;
        }
    }
    pane.Show(show);
    frame->GetAuiManager().Update();
}

void COutputWnd::ShowSelectionRows()
{
    std::vector<RowData*> rows;
    // Children are left out because FillLines brings them in under their main row; taken here as
    // well, they would appear twice.
    for (const auto& [id, row] : m_mapSelectionRows)
        if (row && !row->IsChild())
            rows.push_back(row);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const RowData* a, const RowData* b) { return a->iShunxu < b->iShunxu; });
    FillLines(rows);
}

// The table is reloaded even without a drawing window; the rest needs one. The selection is
// cancelled before the elements are shown, as what is shown depends on it.
void COutputWnd::OnRefresh()
{
    RefreshDataTable();
    CVeltranoView* view = View();
    if (!view || !view->m_wndCad)
        return;
    view->m_wndCad->QuXiaoXuanZe();
    // With nothing selected, every measurement element is shown again.
    view->m_wndCad->ShowCeliangTuyuan();
    view->m_wndCad->Refresh();
}

// Replaces each {name} by its value from the data-add page: with a set to 3, "{a}+2" becomes
// "3+2". Inserted values are not searched for braces again. The first failure ends the work, and
// its message is returned in place of the text; it must keep the word 错误, by which the evaluation
// recognises an error.
std::string COutputWnd::ExpandBraceVariables(const std::string& text) const
{
    static const std::map<std::string, std::string> kNoVariables;
    auto* frame = dynamic_cast<CChildFrame*>(GetParent());
    const auto& variables = frame && frame->m_wndAddPage ? frame->m_wndAddPage->m_mapIncrementValues : kNoVariables;
    std::string result;
    std::string_view rest = text;
    for (;;) {
        const std::size_t open = rest.find('{');
        // No further opening brace: the remaining text, a stray closing brace included, is copied
        // as it stands.
        if (open == std::string_view::npos)
            return result.append(rest);
        result.append(rest.substr(0, open));
        rest.remove_prefix(open + 1);
        const std::size_t close = rest.find('}');
        if (close == std::string_view::npos)
            return "错误：括号不匹配";
        const std::string key(rest.substr(0, close));
        rest.remove_prefix(close + 1);
        const auto found = variables.find(key);
        if (found == variables.end())
            return "错误：" + key + "没有匹配值";
        result += found->second;
    }
}
