/*
 * Builds formula texts from a row's rule and its linked measurement elements along two separate
 * paths. The keyword path runs from UpdateRowExpression through BuildRowExpression and
 * BuildKeywordExpression to FormulaTerm, one term per element, and ends in the row's strGong. The
 * variable path runs from CalcRowQuantity into the main or related calculation, which prepares the
 * rule once, builds a horizontal and a riser part with it and fills a RowQuantity without changing
 * the row. Further helpers decide whether a measured length belongs in an element's L or X.
 */
#include "calc/RowFormula.h"

#include "Ordaline/Records.h"
#include "calc/Formula.h"
#include "calc/Recalc.h"
#include "calc/RuleLanguage.h"
#include "calc/VariableForm.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace {

const CCeliangLine* Find(const calc::ElementMap& elements, int number)
{
    const auto found = elements.find(number);
    return found == elements.end() ? nullptr : found->second;
}


// A row's found elements in two groups; the pointers are borrowed from the element map and nothing
// here frees them.
struct ElementLists
{
    std::vector<const CCeliangLine*> horizontal;
    std::vector<const CCeliangLine*> riser;
};

// A term's factor in parentheses when it holds one of the signs.
std::string WrappedFactor(const std::string& text, std::string_view signs)
{
    // With the signs "+-", "3+2" becomes "(3+2)" so that a neighbouring "*" applies to the whole
    // sum, while "3*2" stays as it is.
    return calc::ContainsAny(text, signs) ? "(" + text + ")" : text;
}

// The element's texts a keyword multiplies, before its factor X.
struct KeywordTexts
{
    // Pointers to members rather than texts, so that one pair serves every element; null means the
    // keyword does not need that text.
    const std::string CCeliangLine::* first = nullptr;
    const std::string CCeliangLine::* height = nullptr;
};

KeywordTexts TextsOfKeyword(const std::string& keyword)
{
    if (keyword == "面积")
        return {&CCeliangLine::strS, nullptr};
    if (keyword == "长度")
        return {&CCeliangLine::strL, nullptr};
    if (keyword == "长度*高度")
        return {&CCeliangLine::strL, &CCeliangLine::strW};
    if (keyword == "体积")
        return {&CCeliangLine::strS, &CCeliangLine::strW};
    // "个数" ends here as well: it needs neither text, so FormulaTerm starts its term from "1".
    return {};
}

// A count mark stands for one item whatever else it lacks.
bool CountsOne(const CCeliangLine& e) noexcept
{
    return e.iFlag == element_kind::kCount && e.strX.empty();
}

MissingTermValues MissingTexts(const CCeliangLine& e, const KeywordTexts& texts)
{
    MissingTermValues missing;
    // The first text is either S or L, so comparing the member pointer is enough to choose the
    // flag.
    if (texts.first && (e.*texts.first).empty())
        (texts.first == &CCeliangLine::strS ? missing.area : missing.length) = true;
    missing.height = texts.height && (e.*texts.height).empty();
    missing.factor = e.strX.empty() && !CountsOne(e);
    return missing;
}

// A text that is one number and nothing else.
std::optional<double> PlainNumber(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot read, so "3+2" ends early and is refused;
    // "inf" and numbers too large for a double fail the finite test.
    if (end != text.c_str() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool IsRiser(const CCeliangLine& e) noexcept
{
    return e.iFlag == element_kind::kRiser || e.iFlag == element_kind::kTrayRiser;
}

ElementLists SplitByKind(const calc::ElementMap& elements, const std::vector<int>& numbers)
{
    ElementLists lists;
    for (const int number : numbers) {
        if (const CCeliangLine* e = Find(elements, number))
            (IsRiser(*e) ? lists.riser : lists.horizontal).push_back(e);
    }
    // Ascending numbers make the order of terms independent of the order in which the elements
    // were linked.
    auto byNumber = [](const CCeliangLine* a, const CCeliangLine* b) { return a->iNum < b->iNum; };
    std::stable_sort(lists.horizontal.begin(), lists.horizontal.end(), byNumber);
    std::stable_sort(lists.riser.begin(), lists.riser.end(), byNumber);
    return lists;
}

// Hands both parts to the caller; the result is that of the last evaluation
// made, -1 when the rule mixes row and element variables.
int TakeParts(calc::PartOutcome&& horizontal, calc::PartOutcome&& riser, RowQuantity& quantity)
{
    quantity.horizontalFormula = std::move(horizontal.formula);
    quantity.horizontalSubtotal = std::move(horizontal.subtotal);
    quantity.riserFormula = std::move(riser.formula);
    quantity.riserSubtotal = std::move(riser.subtotal);
    // Tested after the moves, so the caller receives the texts of both parts even when the result
    // is -1.
    if (horizontal.mixed || riser.mixed)
        return -1;
    // The riser part is built second, so its evaluation is the last one whenever it made one.
    if (riser.evaluation)
        return *riser.evaluation;
    return horizontal.evaluation.value_or(0);
}

}  // namespace

std::string FormulaKeyword(const std::string& rule)
{
    // The order of this list decides, not the position in the rule: "体积*长度" gives "长度".
    for (const char* word : {"面积", "长度", "个数", "体积"})
        if (rule.find(word) != std::string::npos) {
            // "长度" is also found inside "长度*高度"; without this test the "*高度" would stay behind in
            // the rule as plain text.
            if (std::string_view(word) == "长度" && rule.find("长度*高度") != std::string::npos)
                return "长度*高度";
            return word;
        }
    return {};
}

MissingTermValues MissingValuesForTerm(const CCeliangLine& e, const std::string& keyword)
{
    return MissingTexts(e, TextsOfKeyword(keyword));
}

std::optional<std::string> FormulaTerm(const CCeliangLine& e, const std::string& keyword, int decimals)
{
    const KeywordTexts texts = TextsOfKeyword(keyword);
    if (MissingTexts(e, texts).Any())
        return std::nullopt;
    const bool countsOne = CountsOne(e);
    // Only this first text is formatted to the row's decimals; height and factor go in as they
    // were typed.
    std::string term = texts.first ? WrappedFactor(FormatByPrecision(e.*texts.first, decimals), "+-") : std::string("1");
    // The height is wrapped for products and quotients too, the other texts only for sums: W "1+2"
    // and X "3" add "*(1+2)*3" to the length.
    if (texts.height)
        term += "*" + WrappedFactor(e.*texts.height, "+-*/");
    // A factor "1" is left out as it changes nothing, so a count mark with X "1" gives "1" and one
    // with X "3" gives "1*3".
    if (!countsOne && e.strX != "1")
        term += "*" + WrappedFactor(e.strX, "+-");
    return term;
}

std::string DrawingWindowRule(const std::string& rule)
{
    std::string folded = calc::FoldFullWidth(rule);
    return folded.empty() ? std::string("面积") : folded;
}

std::string KeywordRuleOf(const RowData& row, bool emptyIsArea)
{
    std::string rule = emptyIsArea ? DrawingWindowRule(row.strXGongshi) : calc::FoldFullWidth(row.strXGongshi);
    // Returns the whole folded rule and not just its keyword, so the "*2" of "长度*2" is still there
    // for the caller.
    return FormulaKeyword(rule).empty() ? std::string() : rule;
}

bool HoldsLengthInX(const CCeliangLine& e, const std::vector<double>& lengths)
{
    if (e.iFlag != element_kind::kLine && e.iFlag != element_kind::kTray && e.iFlag != element_kind::kArc)
        return false;
    const std::optional<double> x = PlainNumber(e.strX);
    // The text "1" is taken as the neutral factor, even for a line that happens to measure exactly
    // 1.
    if (!x || e.strX == "1")
        return false;
    // Lengths are written with six decimals from single-precision sums.
    const auto same = [&x](double length) { return std::fabs(*x - length) <= 1e-6 + 1e-6 * std::fabs(length); };
    // The tolerance grows with the length: at 100 it is about 0.000101, so 100.00005 matches and
    // 100.0002 does not.
    if (std::any_of(lengths.begin(), lengths.end(), same))
        return true;
    // Still recognises a length kept in both texts when the current measurements in the list no
    // longer match it.
    const std::optional<double> l = PlainNumber(e.strL);
    return l && same(*l);
}

void TakeLengthOutOfX(CCeliangLine& e)
{
    // X has to be copied before it is overwritten; whatever L held until now is lost.
    e.strL = e.strX;
    e.strX = "1";
}

std::string& MeasuredLengthText(CCeliangLine& element, const std::string& rule)
{
    // The reference points into the element itself, so assigning to it changes the element at
    // once.
    return FormulaKeyword(calc::FoldFullWidth(rule)).empty() ? element.strX : element.strL;
}

// The sum is collected without its parentheses while each term's bytes are already counted as if
// they stood there. For the rule "长度*2" with two linked elements giving "3" and "4", the text
// becomes "(3+4)*2" and the terms cover bytes 1 to 2 and 3 to 4, the end being exclusive. Changing
// how the sum is wrapped or where it is inserted therefore means changing the offset too.
KeywordExpression BuildKeywordExpression(const std::string& rule, const std::vector<const CCeliangLine*>& elements,
                                         std::size_t linked, int decimals, bool review, bool describe, bool related)
{
    const std::string keyword = FormulaKeyword(rule);
    const bool hasKeyword = !keyword.empty();
    const std::string& replaced = hasKeyword ? keyword : rule;
    // Depends on the linked count and not on the terms made: two linked elements of which one
    // gives "3" still yield "(3)*2". A main row's rule without a keyword equals the replaced text
    // and is never wrapped.
    const bool wrapped = linked > 1 && (related ? hasKeyword : rule != replaced);
    // The first occurrence of the keyword, so the term positions refer to the sum placed there.
    const std::size_t at = hasKeyword ? rule.find(keyword) : 0;

    KeywordExpression out;
    std::string sum;
    // Term bytes are counted from the start of the text the sum goes into.
    const std::size_t offset = at + (wrapped ? 1 : 0);
    for (const CCeliangLine* e : elements) {
        if (review && e->iDelFlag == 1)
            continue;
        std::string term;
        if (hasKeyword) {
            auto made = FormulaTerm(*e, keyword, decimals);
            if (!made)
                continue;
            term = std::move(*made);
        }
        if (describe && !e->strBeizhu.empty()) {
            term += '[';
            term += e->strBeizhu;
            term += ']';
        }
        // Without a keyword, an element that contributes no description leaves the term empty;
        // skipping it avoids a stray "+".
        if (term.empty())
            continue;
        if (!sum.empty())
            sum += '+';
        out.terms.push_back(KeywordTerm{e->iNum, offset + sum.size(), offset + sum.size() + term.size()});
        sum += term;
    }
    if (wrapped) {
        sum.insert(sum.begin(), '(');
        sum += ')';
    }
    if (hasKeyword) {
        out.text = rule;
        calc::ReplaceAll(out.text, keyword, sum);
    } else {
        out.text = std::move(sum);
    }
    return out;
}

int BuildRowExpression(const Project& project, const calc::ElementMap& elements, const RowData& row,
                       std::string& formula)
{
    const std::string rule = DrawingWindowRule(row.strXGongshi);
    if (FormulaKeyword(rule).empty())
        return -1;
    // Sorted in a copy, because the row is const and BuildKeywordExpression relies on ascending
    // numbers.
    std::vector<int> numbers = row.listCL;
    std::sort(numbers.begin(), numbers.end());
    std::vector<const CCeliangLine*> linked;
    linked.reserve(numbers.size());
    for (const int number : numbers)
        if (const CCeliangLine* e = Find(elements, number))
            linked.push_back(e);
    const bool review = project.iShenji == 1;
    // The size of the row's own list is passed, not that of the found elements, so a number
    // missing from the map still counts towards the parentheses.
    KeywordExpression built = BuildKeywordExpression(rule, linked, row.listCL.size(), calc::DecimalsForValues(row.strDian),
                                                     review, false, row.pParent != nullptr);
    if (!built.terms.empty()) {
        formula = std::move(built.text);
        return 0;
    }
    // No term: the rule's remainder with its keyword replaced by nothing
    // ("*2") is no formula. Live elements a rule of more than its keyword
    // measures nothing of (a 长度*2 row left with only a mark) count 0, in
    // a formula that says so ("0*2"); a bare keyword, or a row of no live
    // element, has none.
    const std::string keyword = FormulaKeyword(rule);
    // Outside a review the deletion mark is ignored and any found element is live; with none found
    // this is false and the formula stays empty.
    const bool live = std::any_of(linked.begin(), linked.end(),
                                  [review](const CCeliangLine* e) { return !(review && e->iDelFlag == 1); });
    formula.clear();
    if (live && rule != keyword) {
        formula = rule;
        calc::ReplaceAll(formula, keyword, "0");
    }
    return 1;
}

int UpdateRowExpression(RowData& row, const Project& project, const calc::ElementMap& elements)
{
    // Must come before the build, which reads the row's own list.
    if (row.pParent != nullptr)
        row.listCL = row.pParent->listCL;
    std::string formula;
    const int result = BuildRowExpression(project, elements, row, formula);
    // Covers 0 and 1 alike: a row whose elements give no term loses its old formula to the empty
    // text or to one such as "0*2".
    if (result >= 0)
        row.strGong = std::move(formula);
    else if (row.listCL.empty())
        row.strGong.clear();
    else
        RecalcRowKeepingFormula(row, RecalcContext{project, elements, true}, HandedDownThickness(row));
    // Remains -1 even if the keyword-less branch has just given the row a new formula, so it
    // reports the form of the rule and not success.
    return result;
}

int CalcRowQuantity(const RowCalcContext& context, const RowData& row, RowQuantity& quantity)
{
    if (row.pParent == nullptr) {
        CalcMainRowQuantity(context, row, quantity);
        // The -1 of a mixed rule is dropped here; a caller that needs it has to call
        // CalcMainRowQuantity itself.
        return 0;
    }
    // The main row is calculated anew into a local result, because its two subtotals are needed
    // separately as G.
    RowQuantity main;
    CalcMainRowQuantity(context, *row.pParent, main);
    CalcRelatedRowQuantity(context, row, main.horizontalSubtotal, main.riserSubtotal, quantity);
    return 0;
}

int CalcMainRowQuantity(const RowCalcContext& context, const RowData& row, RowQuantity& quantity)
{
    std::string tail;
    calc::PartSetup setup =
        calc::PrepareRule(calc::Builder::LiveMain, calc::RowKind::Main, {}, row, context.project, tail);
    setup.describe = context.describe;

    const ElementLists lists = SplitByKind(context.elements, row.listCL);
    calc::TermCounter counter;
    // The horizontal part goes first and alone receives the tail; the riser part gets an empty
    // one, so the tail is not handed over twice. Both parts share one counter.
    calc::PartOutcome horizontal = calc::BuildPart(setup, lists.horizontal, tail, counter);
    calc::PartOutcome riser = calc::BuildPart(setup, lists.riser, {}, counter);
    return TakeParts(std::move(horizontal), std::move(riser), quantity);
}

int CalcRelatedRowQuantity(const RowCalcContext& context, const RowData& row,
                           const std::string& mainHorizontalSubtotal,
                           const std::string& mainRiserSubtotal, RowQuantity& quantity)
{
    calc::RuleOptions options;
    options.foldDigits = false;
    std::string tail;
    calc::PartSetup setup =
        calc::PrepareRule(calc::Builder::LiveRelated, calc::RowKind::Related, options, row, context.project, tail);
    setup.describe = context.describe;
    setup.heightText = row.strHoudu;
    // The count comes from this row's own list, whereas the elements below come from its main
    // row's list; UpdateRowExpression copies the parent's numbers into the row.
    setup.linkedCount = static_cast<int>(row.listCL.size());

    const std::vector<int>& numbers = row.MainRow().listCL;
    const ElementLists lists = SplitByKind(context.elements, numbers);
    calc::TermCounter counter;
    // The setup is reused for both parts, so G has to be set again before each BuildPart;
    // otherwise the riser part would calculate with the horizontal subtotal.
    setup.relatedG = calc::FormatRowValue(calc::ReadNumber(mainHorizontalSubtotal), row.strDian);
    calc::PartOutcome horizontal = calc::BuildPart(setup, lists.horizontal, tail, counter);
    setup.relatedG = calc::FormatRowValue(calc::ReadNumber(mainRiserSubtotal), row.strDian);
    calc::PartOutcome riser = calc::BuildPart(setup, lists.riser, {}, counter);
    return TakeParts(std::move(horizontal), std::move(riser), quantity);
}
