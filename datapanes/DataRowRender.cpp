/*
 * Writes one data row into its grid line: tick box and marks first, then the row's texts, then the
 * amounts evaluated from its formula. RenderDataRow finds its data columns through ColumnOf, so a
 * text whose column is not laid out is passed over. It hands RenderEvaluate a callback that
 * expands brace variables with the values of the data-add page. In review mode the former formula
 * and multiple go through the same evaluation and the difference is shown. The change flags are a
 * string whose positions follow one list of headers, read by both ChangeFlagIndex and
 * MarkChangedCells.
 */
#include "datapanes/OutputWnd.h"
#include "calc/Formula.h"
#include "calc/IncrementVariables.h"
#include "datapanes/PropertiesWnd.h"
#include "drawing/ChildFrame.h"
#include "drawing/VeltranoView.h"
#include "platform/NumberFormat.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"

#include <cmath>
#include <functional>
#include <string_view>

namespace {

constexpr unsigned kRenderWhite = 0xFFFFFF;
constexpr unsigned kRenderDeleted = 0x9E9E9E;
// The cell edit paints a changed cell in this same colour, so the mark looks alike whichever of
// the two sets it.
constexpr unsigned kRenderChangedCell = 0xF0B0F9;

void RenderDropTrailingNewline(std::string& text)
{
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
}

// Takes the text by value, so the cut is made on a copy and the row keeps its full formula.
std::string RenderBeforeEquals(std::string text)
{
    CutAtEquals(text);
    return text;
}

// One evaluation of a row: the subtotal as shown (or the errors of its
// variables), and the total as a number and as shown.
struct RenderAmounts {
    std::string subtotal;
    double totalValue = 0;
    std::string total;
};

// The formula with the increment added and the deduction taken off (their
// variables expanded), evaluated with the row's decimals, times the
// multiple taken with 3 decimals, as the quantity tables multiply.
RenderAmounts RenderEvaluate(const CValueMap* variables, const std::string& formula, const std::string& increment,
                             const std::string& deduction, const std::string& multiple, int decimals,
                             const std::function<std::string(const std::string&)>& expand)
{
    // With formula "2*3", increment "1" and deduction "4" this grows to "2*3+1-4"; at multiple 2
    // the subtotal is 3 and the total 6.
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
        // Decided on what is subtracted: a variable holding "1+2" is taken
        // off whole, not its first term only.
        f += calc::ContainsAny(y, "+-*/") ? "-(" + y + ")" : "-" + y;
    }
    std::string m;
    EvaluateExpression(variables, multiple, 1.0, m, 3);
    // Stays empty for negative decimals, as the formula is not evaluated then.
    std::string s;
    if (decimals >= 0)
        EvaluateExpression(variables, f, 1.0, s, decimals);
    RenderAmounts amounts;
    amounts.subtotal = errors.empty() ? s : errors;
    const double product = calc::ReadNumber(s) * calc::ReadNumber(m);
    // A product that is infinite or not a number counts as 0, so it cannot spread into the
    // difference RenderDataRow takes in review mode.
    amounts.totalValue = std::isfinite(product) ? product : 0.0;
    WriteEvaluatedValue(amounts.totalValue, decimals, amounts.total);
    return amounts;
}

// The columns whose edits set a change flag, at the flag's position.
constexpr const char* kRenderFlagColumns[] = {
    "房号", "楼层", "系统", "支路", "用途", "增量", "扣减", "项目特征",
    "项目名称", "项目位置", "计算规则", "单位", "计算式", "倍数", "D值", "厚度(m)",
};

}  // namespace

// `fresh` means the line was just added and needs its tick box made; otherwise the line is reused,
// and its tick and colour are reset. The row's pointer is stored in column 1 of the line, so the
// row must outlive the line.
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
        m_grid.CellSetChecked(line, 1, 0);
        m_grid.RowSetBackColor(line, kRenderWhite);
    }
    m_grid.CellSetReadOnly(line, 1, 0);
    m_grid.CellSetValue(line, 2, row->strFlag == "1" ? wxString::FromUTF8("√") : wxString());
    m_grid.CellSetValue(line, 3,
                        row->IsChild() ? wxString() : wxString::FromUTF8(row->listCL.empty() ? "☆" : "★"));
    m_grid.CellSetItemPtr(line, 1, row);

    // This changes the row itself, not only the cell; at most one newline goes from each text.
    RenderDropTrailingNewline(row->strBeizhu);
    RenderDropTrailingNewline(row->strGong);
    if (review)
        RenderDropTrailingNewline(row->strOldJisuanshi);
    const auto put = [&](const char* header, const std::string& text, bool wrap = false) {
        const long column = ColumnOf(header);
        if (column < 0)
            return;
        m_grid.CellSetValue(line, column, platform::ToWx(text));
        if (wrap)
            m_grid.CellSetTextWrap(line, column, 1);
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
        put(header, *text);
    const std::string formula = RenderBeforeEquals(row->strGong);
    const std::string oldFormula = RenderBeforeEquals(row->strOldJisuanshi);
    put("计算式", formula, true);
    if (review) {
        put("(原)计算式", oldFormula, true);
        put("(原)倍数", row->strOldBeishu);
    }
    // Without a subtotal column nothing is evaluated, and the total and change cells are not
    // written either.
    if (ColumnOf("小计") >= 0) {
        const int decimals = calc::DecimalsForValues(row->strDian);
        const auto expand = [this](const std::string& text) { return ExpandBraceVariables(text); };
        const RenderAmounts now = RenderEvaluate(&project.m_mapVariables, formula, row->strDinge, row->strQingdan,
                                                 row->strXishu, decimals, expand);
        put("小计", now.subtotal);
        put("合计", now.total);
        if (review) {
            // The former amount is the old formula times the old multiple; no increment or
            // deduction enters it.
            const RenderAmounts before =
                RenderEvaluate(&project.m_mapVariables, oldFormula, {}, {}, row->strOldBeishu, decimals, expand);
            put("(原)小计", before.subtotal);
            put("(原)合计", before.total);
            // Judged on the change as shown, so that 0.01 written with two
            // decimals counts as no change whatever the binary rounding.
            const std::string change = platform::FormatFixed(now.totalValue - before.totalValue, 2);
            // The limit lies between the two-decimal steps: a change of 0.014 reads "0.01" and
            // leaves the cell blank, one of 0.016 reads "0.02" and is written.
            put("改动增减量", std::fabs(calc::ReadNumber(change)) > 0.015 ? change : std::string());
        }
    }
    if (review && row->iDelFlag == 1)
        m_grid.RowSetBackColor(line, kRenderDeleted);
}

std::string COutputWnd::ExpandBraceVariables(const std::string& text) const
{
    static const IncrementVariables kNoVariables;
    auto* frame = dynamic_cast<CChildFrame*>(GetParent());
    // The leading :: picks the free function, because the plain name would find this member. The
    // empty set stands in when there is no data-add page.
    return ::ExpandBraceVariables(frame && frame->m_wndAddPage ? frame->m_wndAddPage->m_mapIncrementValues
                                                               : kNoVariables,
                                  text);
}

// The result is a position in strXiugai: 房号 gives 0, 楼层 gives 1. The list must keep the order of
// the flag numbers in the cell edit's column table, or an edit would mark another column. A header
// without a flag, such as 小数点, gives -1.
int COutputWnd::ChangeFlagIndex(const wxString& header)
{
    for (std::size_t i = 0; i < std::size(kRenderFlagColumns); ++i)
        if (header == wxString::FromUTF8(kRenderFlagColumns[i]))
            return static_cast<int>(i);
    return -1;
}

void COutputWnd::MarkChangedCells(const RowData& row, long line)
{
    // Rows deleted or added in review mode get no cell marks.
    if (row.iDelFlag == 1 || row.iDelFlag == 2 || row.strXiugai.find('1') == std::string::npos)
        return;
    for (std::size_t i = 0; i < std::size(kRenderFlagColumns); ++i) {
        // A flag string shorter than the list counts as unchanged for the missing places; "01"
        // marks only 楼层.
        if (i >= row.strXiugai.size() || row.strXiugai[i] != '1')
            continue;
        const long column = ColumnOf(kRenderFlagColumns[i]);
        if (column >= 1)
            m_grid.CellSetBackColor(line, column, kRenderChangedCell);
    }
}
