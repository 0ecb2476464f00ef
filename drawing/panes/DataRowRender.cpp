/*
 * Fills lines of the output grid from stored rows and colours the cells that a change touched. A
 * render writes the row's own texts first, then evaluates its formula with increment, deduction
 * and multiple to get the subtotal and total. In review mode the same evaluation runs on the
 * pre-review formula, and the two totals are compared. Brace variables come from the frame's add
 * page, and column positions are looked up once and kept in m_renderColumns.
 */
#include "drawing/panes/OutputWnd.h"
#include "calc/ChangeFlags.h"
#include "calc/Formula.h"
#include "calc/IncrementVariables.h"
#include "calc/ReviewQuantity.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/ChildFrame.h"
#include "drawing/VeltranoView.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "ui/GridLineColours.h"

#include <cmath>
#include <string_view>

namespace {

// Takes off one newline at most and changes the caller's string in place; an empty text stays as
// it is.
void RenderDropTrailingNewline(std::string& text)
{
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
}

// The formula of a stored formula text "expression=value".
std::string_view RenderBeforeEquals(const std::string& text)
{
    // "3*4=12" gives "3*4"; without an equals sign find returns npos and the whole text comes
    // back. The view points into the caller's string, so that string must not change while the
    // view is in use.
    return std::string_view(text).substr(0, text.find('='));
}

// One evaluation of a row: the subtotal as shown (or the errors of its
// variables), and the total as shown.
struct RenderAmounts {
    std::string subtotal;
    std::string total;
};

// The formula with the increment added and the deduction taken off (their
// variables expanded), evaluated with the row's decimals, times the row's
// multiple (calc::RowMultiple), as the quantity tables multiply.
RenderAmounts RenderEvaluate(const CValueMap* variables, std::string_view formula, const std::string& increment,
                             const std::string& deduction, const std::string& multiple, int decimals,
                             const IncrementVariables& increments)
{
    // With formula "2*3", increment "1" and deduction "1+2" the text evaluated is "2*3+1-(1+2)",
    // which is 4; a multiple of 2 then makes the total 8.
    std::string f(formula);
    std::string errors = IncrementErrors(increments, increment, deduction);
    if (!increment.empty()) {
        // Needs no brackets, unlike the deduction: after a plus sign "1-2" adds the same with or
        // without them.
        f += '+';
        f += ExpandBraceVariables(increments, increment);
    }
    if (!deduction.empty()) {
        const std::string y = ExpandBraceVariables(increments, deduction);
        // Decided on what is subtracted: a variable holding "1+2" is taken
        // off whole, not its first term only.
        if (calc::ContainsAny(y, "+-*/")) {
            // "10" less "1+2" must become "10-(1+2)" = 7; without the brackets it would read
            // "10-1+2" = 11.
            f += "-(";
            f += y;
            f += ')';
        } else {
            f += '-';
            f += y;
        }
    }
    // A formula without value shows no subtotal and counts 0.
    double value = 0;
    // Stays empty when there is no value, so the subtotal cell is blank while the total is still
    // written from 0. Negative decimals count as no value and skip the evaluation.
    std::string s;
    if (decimals >= 0 && EvaluateValue(variables, f, 1.0, value) == kEvalOk)
        WriteEvaluatedValue(value, decimals, s);
    else
        value = 0;
    RenderAmounts amounts;
    // Variable errors replace only the subtotal; the total below still comes from the value.
    amounts.subtotal = errors.empty() ? std::move(s) : std::move(errors);
    // A multiple that gives no value counts as 0, so the total is then taken from a multiple of 0
    // and not of 1.
    WriteEvaluatedValue(calc::RowTotal(value, calc::RowMultiple(variables, multiple).value_or(0.0), decimals),
                        decimals, amounts.total);
    return amounts;
}

// The columns RenderDataRow writes, in the order of kRenderColumns.
enum class RenderColumn {
    // Each name's position is the index into kRenderColumns and m_renderColumns, so a new column
    // goes at the same place in both lists, and Change stays last because the assertion counts up
    // to it.
    Fenbu, Buwei, Xitong, Zhilu, Beizhu, Neirong, Mingcheng, Guige, Danwei, Houdu, DValue, Dian, Rule,
    Dinge, Qingdan, Xishu, Formula, OldFormula, OldXishu, Subtotal, Total, OldSubtotal, OldTotal, Change,
};
constexpr const char* kRenderColumns[] = {
    "楼层", "房号", "系统", "支路", "用途", "项目特征", "项目名称", "项目位置", "单位", "厚度(m)", "D值",
    "小数点", "计算规则", "增量", "扣减", "倍数", "计算式", "(原)计算式", "(原)倍数", "小计", "合计",
    "(原)小计", "(原)合计", "改动增减量",
};
// Compares the counts only; two headers in swapped order would still compile.
static_assert(std::size(kRenderColumns) == static_cast<std::size_t>(RenderColumn::Change) + 1);

}  // namespace

void COutputWnd::RenderDataRow(long line, RowData* row, bool fresh)
{
    RenderDataRow(line, row, fresh, FrameOfPane(this));
}

// Passing fresh as true sets up the controls and wrapping of a new line; false clears what an
// earlier render left on it. The row is read without a null test and may lose trailing newlines
// here.
void COutputWnd::RenderDataRow(long line, RowData* row, bool fresh, CChildFrame* frame)
{
    CVeltranoView* view = ViewOfFrame(frame);
    if (!view || !view->m_pProject)
        return;
    // As AnnounceRowChange, with the frame in hand.
    frame->RowsChanged();
    const Project& project = *view->m_pProject;
    const bool review = project.iShenji == 1;
    // Filled on the first render and reused while not empty, so code that moves columns must empty
    // it. A negative entry means the grid lacks that column, and writes to it are skipped.
    if (m_renderColumns.empty())
        for (const char* header : kRenderColumns)
            m_renderColumns.push_back(ColumnOf(header));
    const auto columnOf = [this](RenderColumn column) { return m_renderColumns[static_cast<std::size_t>(column)]; };
    if (fresh) {
        m_grid.CellSetControl(line, 1, platform::kVuRaVOTickBox);
        m_grid.CellSetValue(line, 1, wxEmptyString);
        // Kept with the line when it is written over later.
        if (const long column = columnOf(RenderColumn::Formula); column >= 0)
            m_grid.CellSetTextWrap(line, column, 1);
        if (const long column = columnOf(RenderColumn::OldFormula); column >= 0)
            m_grid.CellSetTextWrap(line, column, 1);
    } else {
        // A reused line may carry a tick or the deleted colour from before; both go first, and the
        // deleted colour is put back at the end if it still applies.
        m_grid.CellSetChecked(line, 1, 0);
        m_grid.RowSetBackColor(line, frame::kPlainLineColour);
    }
    m_grid.CellSetReadOnly(line, 1, 0);
    m_grid.CellSetText(line, 2, row->strFlag == "1" ? "√" : "");
    // Child rows show nothing, a main row without linked elements a hollow star, one with elements
    // a filled star.
    m_grid.CellSetText(line, 3, row->IsChild() ? "" : row->listCL.empty() ? "☆" : "★");
    m_grid.CellSetItemPtr(line, 1, row);

    // These edits to the row must come before the formula views are taken below, which point into
    // the same strings.
    RenderDropTrailingNewline(row->strBeizhu);
    RenderDropTrailingNewline(row->strGong);
    if (review)
        RenderDropTrailingNewline(row->strOldJisuanshi);
    const auto put = [&](RenderColumn which, std::string_view text) {
        if (const long column = columnOf(which); column >= 0)
            m_grid.CellSetText(line, column, text);
    };
    const std::pair<RenderColumn, const std::string*> texts[] = {
        {RenderColumn::Fenbu, &row->strFenbu},       {RenderColumn::Buwei, &row->strBuwei},
        {RenderColumn::Xitong, &row->strXitong},     {RenderColumn::Zhilu, &row->strZhilu},
        {RenderColumn::Beizhu, &row->strBeizhu},     {RenderColumn::Neirong, &row->strNeirong},
        {RenderColumn::Mingcheng, &row->strMingcheng}, {RenderColumn::Guige, &row->strGuige},
        {RenderColumn::Danwei, &row->strDanwei},     {RenderColumn::Houdu, &row->strHoudu},
        {RenderColumn::DValue, &row->strXR},         {RenderColumn::Dian, &row->strDian},
        {RenderColumn::Rule, &row->strXGongshi},     {RenderColumn::Dinge, &row->strDinge},
        {RenderColumn::Qingdan, &row->strQingdan},   {RenderColumn::Xishu, &row->strXishu},
    };
    for (const auto& [which, text] : texts)
        put(which, *text);
    const std::string_view formula = RenderBeforeEquals(row->strGong);
    const std::string_view oldFormula = RenderBeforeEquals(row->strOldJisuanshi);
    put(RenderColumn::Formula, formula);
    if (review) {
        put(RenderColumn::OldFormula, oldFormula);
        put(RenderColumn::OldXishu, row->strOldBeishu);
    }
    // The subtotal column decides for the whole group: without it no total, old figure or change
    // is evaluated or written.
    if (columnOf(RenderColumn::Subtotal) >= 0) {
        const int decimals = calc::DecimalsForValues(row->strDian);
        const IncrementVariables& increments = IncrementValuesOf(frame);
        const RenderAmounts now = RenderEvaluate(&project.m_mapVariables, formula, row->strDinge, row->strQingdan,
                                                 row->strXishu, decimals, increments);
        put(RenderColumn::Subtotal, now.subtotal);
        put(RenderColumn::Total, now.total);
        if (review) {
            // The pre-review formula comes with the increment and deduction
            // expanded already.
            const RenderAmounts before = RenderEvaluate(&project.m_mapVariables, calc::PreReviewFormula(increments, *row),
                                                        {}, {}, row->strOldBeishu, decimals, increments);
            put(RenderColumn::OldSubtotal, before.subtotal);
            put(RenderColumn::OldTotal, before.total);
            // Compared from the totals as written, already at the row's decimals, so the change
            // agrees with the figures shown beside it.
            put(RenderColumn::Change,
                calc::CompareQuantity(calc::ReadNumber(now.total), calc::ReadNumber(before.total)).change);
        }
    }
    if (review && row->iDelFlag == 1)
        m_grid.RowSetBackColor(line, frame::kDeletedLineColour);
}

// Returns a reference, not a copy; the empty set is static so that the reference stays valid when
// there is no frame or add page.
const IncrementVariables& COutputWnd::IncrementValuesOf(const CChildFrame* frame)
{
    static const IncrementVariables kNoVariables;
    return frame && frame->m_wndAddPage ? frame->m_wndAddPage->m_mapIncrementValues : kNoVariables;
}

const IncrementVariables& COutputWnd::IncrementValues() const
{
    return IncrementValuesOf(FrameOfPane(this));
}

std::string COutputWnd::ExpandBraceVariables(const std::string& text) const
{
    // The leading :: is needed: inside the class the plain name finds this one-argument member and
    // hides the free function.
    return ::ExpandBraceVariables(IncrementValues(), text);
}

int COutputWnd::ChangeFlagIndex(const wxString& header)
{
    return calc::ChangeFlagPosition(platform::ToUtf8(header));
}

// Each position in strXiugai belongs to the header at the same position in kChangeFlagHeaders:
// "010" colours the second header's column. Rows with iDelFlag 1 or 2 get no cell marks, and
// colours already set are not cleared here.
void COutputWnd::MarkChangedCells(const RowData& row, long line)
{
    if (row.iDelFlag == 1 || row.iDelFlag == 2 || row.strXiugai.find('1') == std::string::npos)
        return;
    for (std::size_t i = 0; i < calc::kChangeFlagHeaders.size(); ++i) {
        // The flag text may be shorter than the header list; positions past its end count as
        // unchanged.
        if (i >= row.strXiugai.size() || row.strXiugai[i] != '1')
            continue;
        const long column = ColumnOf(std::string(calc::kChangeFlagHeaders[i]).c_str());
        if (column >= 1)
            m_grid.CellSetBackColor(line, column, frame::kChangedCellColour);
    }
}
