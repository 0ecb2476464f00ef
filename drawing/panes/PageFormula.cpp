#include "drawing/panes/PropertiesWnd.h"
#include "settings/store/ProgramState.h"
#include "calc/Formula.h"
#include "calc/Recalc.h"
#include "calc/RowFormula.h"
#include "calc/RuleLanguage.h"
#include "drawing/VeltranoView.h"
#include "drawing/panes/RowFieldChecks.h"
#include "Ordaline/Records.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/Message.h"
#include "platform/WxText.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// The formula 重新计算 gives a row of a rule without a quantity keyword
// over these elements ("2.88+4.70=7.58"); empty when it gives no value.
std::string VariableFormula(const Project& project, const std::map<int, CCeliangLine*>& current,
                            const std::string& rule, const std::string& decimals)
{
    RowData draft;
    draft.strXGongshi = rule;
    draft.strDian = decimals;
    calc::ElementMap elements;
    for (const auto& [number, e] : current)
        if (e) {
            draft.listCL.push_back(number);
            elements[number] = e;
        }
    if (!RecalcRowKeepingFormula(draft, RecalcContext{project, elements, true}, HandedDownThickness(draft)))
        return {};
    return draft.strGong;
}

// A related item's expression over these elements (ascending numbers), as
// a recomputation of the row gives it; `linked` is how many the row links.
// Empty after the keyword message.
std::string RelatedExpression(wxWindow* parent, const std::vector<const CCeliangLine*>& elements,
                              bool review, const std::string& rule, int decimals, std::size_t linked)
{
    const std::string folded = calc::FoldFullWidth(rule);
    if (FormulaKeyword(folded).empty()) {
        platform::Inform(wxString::FromUTF8("计算规则只能是面积、长度、长度*高度、体积、个数中的一个！"), parent);
        return {};
    }
    return BuildKeywordExpression(folded, elements, linked, decimals, review, false, true).text;
}

// Bold blue (0xFF0000 as the edit's colour reference reads it) at 15 points
// on the plain face: a term of the picked or located elements.
void SelectFormulaSpan(wxTextCtrl& edit, const JISUANSHI_WEIZHI& span, bool caretAtEnd)
{
    const wxFont font(wxFontInfo(15).FaceName(wxString::FromUTF8("宋体")).Bold());
    edit.SetStyle(span.iStart, span.iEnd, wxTextAttr(wxColour(0, 0, 255), wxNullColour, font));
    edit.SetInsertionPoint(caretAtEnd ? span.iEnd : span.iStart);
}

// A span still inside the edit's text; one the user typed over may not be.
bool SpanFits(const wxTextCtrl& edit, const JISUANSHI_WEIZHI& span)
{
    return span.iStart >= 0 && span.iStart <= span.iEnd && span.iEnd <= edit.GetLastPosition();
}

// The kinds of measured element a rule is advised for: each has the rule
// that gives its quantity. A description carries no quantity at all.
enum class AdvisedKind { Line, Riser, Area, Mark, None };

AdvisedKind AdvisedKindOf(const CCeliangLine& e)
{
    switch (e.iFlag) {
    case element_kind::kArea:
        return AdvisedKind::Area;
    case element_kind::kCount:
        return AdvisedKind::Mark;
    case element_kind::kRiser:
    case element_kind::kTrayRiser:
        return AdvisedKind::Riser;
    case element_kind::kDescription:
        return AdvisedKind::None;
    default:
        return AdvisedKind::Line;
    }
}

// Whether the keyword is one that takes this kind's quantity: a riser's is
// its height, which it carries as its factor, so 个数 gives it.
bool KeywordSuits(AdvisedKind kind, const std::string& keyword)
{
    switch (kind) {
    case AdvisedKind::Line:
        return keyword == "长度" || keyword == "长度*高度";
    case AdvisedKind::Area:
        return keyword == "面积" || keyword == "体积";
    case AdvisedKind::Riser:
    case AdvisedKind::Mark:
        return keyword == "个数";
    case AdvisedKind::None:
        break;
    }
    return false;
}

// The values the elements lack for a rule that suits them, each with what
// gives it; empty when nothing is known to be missing.
std::string MissingValuesAdvice(const std::vector<const CCeliangLine*>& elements, const std::string& keyword)
{
    MissingTermValues missing;
    bool risersOnlyLackFactor = true;
    for (const CCeliangLine* e : elements) {
        const MissingTermValues lacks = MissingValuesForTerm(*e, keyword);
        missing.length = missing.length || lacks.length;
        missing.area = missing.area || lacks.area;
        missing.height = missing.height || lacks.height;
        missing.factor = missing.factor || lacks.factor;
        if (lacks.factor && AdvisedKindOf(*e) != AdvisedKind::Riser)
            risersOnlyLackFactor = false;
    }
    std::vector<std::string> names, remedies;
    if (missing.length)
        names.push_back("长度（L值）");
    if (missing.area)
        names.push_back("面积（S值）");
    if (missing.length || missing.area)
        remedies.push_back("比例无效时量不出长度和面积，请先进行比例设置，再重新测量");
    if (missing.height) {
        names.push_back("高度（W值）");
        remedies.push_back("请先在工具栏的高度选择输入框中输入高度再测量，或选中它们在“测量图元属性”中填写W值");
    }
    if (missing.factor) {
        names.push_back(risersOnlyLackFactor ? "立管高度（X值）" : "系数（X值）");
        remedies.push_back("请选中它们在“测量图元属性”中填写X值");
    }
    if (names.empty())
        return {};
    std::string advice;
    for (const std::string& name : names)
        advice += (advice.empty() ? "" : "、") + name;
    advice += "：";
    for (std::size_t i = 0; i < remedies.size(); ++i)
        advice += (i ? "；" : "") + remedies[i];
    return advice;
}

}  // namespace

std::string RuleFitRefusal(const std::vector<const CCeliangLine*>& elements, bool review, const std::string& rule)
{
    const std::string keyword = FormulaKeyword(rule);
    // A rule that is a formula of numbers and fails has a cause of its own,
    // which no other rule would mend.
    if (keyword.empty()) {
        double value = 0;
        NoValueCause cause = NoValueCause::NoName;
        if (EvaluateValue(nullptr, rule, 1.0, value, &cause) == kEvalNoValue && cause != NoValueCause::NoName)
            return ValueRefusal("计算规则", nullptr, rule, rule);
    }
    std::vector<const CCeliangLine*> counted;
    bool present[4] = {};
    for (const CCeliangLine* e : elements) {
        if (!e || (review && e->iDelFlag == 1))
            continue;
        if (!keyword.empty() && FormulaTerm(*e, keyword, 2))
            return {};
        const AdvisedKind kind = AdvisedKindOf(*e);
        if (kind == AdvisedKind::None)
            continue;
        present[static_cast<int>(kind)] = true;
        counted.push_back(e);
    }
    const struct {
        AdvisedKind kind;
        const char* advice;
    } kinds[] = {
        {AdvisedKind::Line, "线请用“长度”"},
        {AdvisedKind::Riser, "立管请用“个数”（个数取立管的高度）"},
        {AdvisedKind::Area, "面积请用“面积”"},
        {AdvisedKind::Mark, "计数标记请用“个数”"},
    };
    std::string advice;
    bool suitsAll = true;
    for (const auto& kind : kinds) {
        if (!present[static_cast<int>(kind.kind)])
            continue;
        if (!advice.empty())
            advice += "，";
        advice += kind.advice;
        suitsAll = suitsAll && KeywordSuits(kind.kind, keyword);
    }
    if (advice.empty())
        return {};
    // The rule suits them, but the elements lack a value it takes: that
    // value is the cause, and another rule would only hide it.
    if (suitsAll) {
        const std::string missing = MissingValuesAdvice(counted, keyword);
        if (!missing.empty())
            return "选中的测量图元没有计算规则“" + rule + "”所需的" + missing + "！";
        return "选中的测量图元没有计算规则“" + rule + "”所需的数值（或系数）！";
    }
    return "计算规则“" + rule + "”从选中的测量图元得不出工程量：" + advice + "！";
}

std::string CPropertiesWnd::RebuildPageFormula()
{
    m_listPageSpans.clear();
    CVeltranoView* view = View();
    if (!view || !view->m_pProject || !view->m_wndCad)
        return {};
    COrdaline& cad = *view->m_wndCad;
    const auto lock = cad.LockData();
    const std::map<int, CCeliangLine*> current = cad.CurrentMeasurement();
    if (current.empty())
        return {};
    const int decimals = calc::DecimalsForValues(PropertyText(m_propDecimals));
    const std::string rule = calc::FoldFullWidth(PropertyText(m_propRule));
    const bool review = view->m_pProject->iShenji == 1;
    const bool describe = Program().AppSettings.m_setCeliang.iMiaoshu == 1;

    std::vector<const CCeliangLine*> elements;
    elements.reserve(current.size());
    for (const auto& [number, e] : current)
        if (e)
            elements.push_back(e);
    KeywordExpression built = BuildKeywordExpression(rule, elements, current.size(), decimals, review, describe, false);
    // The elements the formula takes show so on the drawing; under a rule
    // without keyword every element not deleted in review does.
    std::set<int> taken;
    for (const KeywordTerm& term : built.terms)
        taken.insert(term.number);
    const bool hasKeyword = !FormulaKeyword(rule).empty();
    for (const auto& [number, e] : current)
        if (e && (hasKeyword ? taken.count(number) != 0 : !(review && e->iDelFlag == 1)))
            e->color = CeliangColor{0, 255, 0};
    // A rule without a quantity keyword reads the elements' variables: the
    // page shows the formula 重新计算 gives such a row (its lines' lengths
    // in X, FollowPageRule), so that 添加 stores what the data table and a
    // recalculation give. Its terms name no single element.
    if (!hasKeyword && !rule.empty())
        return VariableFormula(*view->m_pProject, current, rule, PropertyText(m_propDecimals));
    if (built.terms.empty())
        return {};
    std::string expression = std::move(built.text);
    std::vector<JISUANSHI_WEIZHI> spans = FormulaSpans(expression, built.terms);
    std::string value;
    EvaluateExpression(nullptr, expression, 1.0, value, decimals);
    m_listPageSpans = std::move(spans);
    expression += '=';
    expression += value;
    return expression;
}

std::string CPropertiesWnd::BuildRelatedItemExpression(const std::string& rule, const std::string& decimals)
{
    CVeltranoView* view = View();
    std::vector<const CCeliangLine*> elements;
    bool review = false;
    std::unique_lock<std::recursive_mutex> lock;
    if (view && view->m_wndCad) {
        lock = view->m_wndCad->LockData();
        for (CCeliangLine* e : view->m_wndCad->CurrentElements())
            if (e)
                elements.push_back(e);
        review = view->m_pProject && view->m_pProject->iShenji == 1;
    }
    return RelatedExpression(this, elements, review, rule, calc::DecimalsForValues(decimals), elements.size());
}

std::string CPropertiesWnd::BuildRelatedItemExpressionForRow(const RowData& row, const std::string& rule,
                                                             const std::string& decimals)
{
    CVeltranoView* view = View();
    std::vector<const CCeliangLine*> elements;
    bool review = false;
    std::unique_lock<std::recursive_mutex> lock;
    if (view && view->m_wndCad) {
        lock = view->m_wndCad->LockData();
        std::vector<int> numbers = row.listCL;
        std::sort(numbers.begin(), numbers.end());
        for (const CCeliangLine* e : view->m_wndCad->StoredElements(numbers))
            elements.push_back(e);
        review = view->m_pProject && view->m_pProject->iShenji == 1;
    }
    return RelatedExpression(this, elements, review, rule, calc::DecimalsForValues(decimals), row.listCL.size());
}

void CPropertiesWnd::LocateFormulaElement()
{
    long from = -1, to = -1;
    m_editFormula->GetSelection(&from, &to);
    if (from < 0 || to < 0 || from == to)
        return;
    CVeltranoView* view = View();
    COrdaline* cad = view ? view->m_wndCad : nullptr;
    if (!cad)
        return;
    cad->QuXiaoXuanZe();
    ResetFormulaFont(*m_editFormula);
    std::vector<const JISUANSHI_WEIZHI*> hit;
    std::vector<CCeliangLine*> found;
    {
        const auto lock = cad->LockData();
        for (const JISUANSHI_WEIZHI& span : m_listPageSpans) {
            const long s = span.iStart, e = span.iEnd;
            if (!SpanFits(*m_editFormula, span) ||
                !((from >= s && from < e) || (s < to && e >= to) || (s >= from && to >= e)))
                continue;
            hit.push_back(&span);
            for (int number : span.listNum)
                if (CCeliangLine* element = cad->CurrentElement(number))
                    found.push_back(element);
        }
        cad->SelectElements(found, COrdaline::SelectHow::Add);
    }
    for (const JISUANSHI_WEIZHI* span : hit)
        SelectFormulaSpan(*m_editFormula, *span, false);
    if (found.empty())
        return;
    const wxSize client = GetClientSize();
    cad->ShowFanwei(static_cast<float>(client.x), static_cast<float>(client.y));
    cad->Refresh(false);
}

void CPropertiesWnd::HighlightElementInFormula(int element)
{
    ResetFormulaFont(*m_editFormula);
    CVeltranoView* view = View();
    COrdaline* cad = view ? view->m_wndCad : nullptr;
    if (!cad)
        return;
    std::vector<const JISUANSHI_WEIZHI*> lit;
    {
        const auto lock = cad->LockData();
        const CCeliangLine* picked = cad->CurrentElement(element);
        if (!picked)
            picked = cad->StoredElement(element);
        if (!picked)
            return;
        // The picked element leads, whether or not the control selected it yet.
        std::vector<int> numbers{element};
        for (const CCeliangLine* e : cad->SelectedElements())
            if (e && e->iRowNum == picked->iRowNum && e->iNum != element)
                numbers.push_back(e->iNum);
        for (int number : numbers) {
            const auto span = std::find_if(m_listPageSpans.begin(), m_listPageSpans.end(), [number](const auto& s) {
                return std::find(s.listNum.begin(), s.listNum.end(), number) != s.listNum.end();
            });
            if (span != m_listPageSpans.end() && SpanFits(*m_editFormula, *span))
                lit.push_back(&*span);
        }
    }
    for (const JISUANSHI_WEIZHI* span : lit)
        SelectFormulaSpan(*m_editFormula, *span, true);
}
