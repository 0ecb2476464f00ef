#include "calc/RowFormula.h"

#include "calc/Formula.h"
#include "calc/RuleLanguage.h"
#include "calc/VariableForm.h"

#include <algorithm>

namespace {

const CCeliangLine* Find(const calc::ElementMap& elements, int number)
{
    const auto found = elements.find(number);
    return found == elements.end() ? nullptr : found->second;
}


enum class Keyword { Area, Length, LengthTimesHeight, Count, Volume };

struct ElementLists
{
    std::vector<const CCeliangLine*> horizontal;
    std::vector<const CCeliangLine*> riser;
};

bool IsRiser(const CCeliangLine& e) noexcept
{
    return e.iFlag == 2 || e.iFlag == 28;
}

ElementLists SplitByKind(const calc::ElementMap& elements, const std::vector<int>& numbers)
{
    ElementLists lists;
    for (const int number : numbers) {
        if (const CCeliangLine* e = Find(elements, number))
            (IsRiser(*e) ? lists.riser : lists.horizontal).push_back(e);
    }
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
    if (horizontal.mixed || riser.mixed)
        return -1;
    if (riser.evaluation)
        return *riser.evaluation;
    return horizontal.evaluation.value_or(0);
}

}  // namespace

std::string_view RuleQuantityKeyword(const std::string& rule)
{
    if (rule.empty())
        return "面积";
    // In this order: a rule naming two keywords takes the first found.
    for (std::string_view keyword : {"面积", "长度*高度", "长度", "个数", "体积"})
        if (rule.find(keyword) != std::string::npos)
            return keyword;
    return {};
}

int BuildRowExpression(const Project& project, const calc::ElementMap& elements, const RowData& row,
                       std::string& formula)
{
    const std::string rule = row.strXGongshi.empty() ? std::string("面积") : row.strXGongshi;
    const std::string_view keywordText = RuleQuantityKeyword(rule);
    Keyword keyword;
    if (keywordText == "面积")
        keyword = Keyword::Area;
    else if (keywordText == "长度*高度")
        keyword = Keyword::LengthTimesHeight;
    else if (keywordText == "长度")
        keyword = Keyword::Length;
    else if (keywordText == "个数")
        keyword = Keyword::Count;
    else if (keywordText == "体积")
        keyword = Keyword::Volume;
    else
        return -1;

    std::vector<int> numbers = row.listCL;
    std::sort(numbers.begin(), numbers.end());
    const int decimals = calc::ReadInt(row.strDian);
    const bool review = project.iShenji == 1;
    std::string sum;
    for (const int number : numbers) {
        const CCeliangLine* e = Find(elements, number);
        if (e == nullptr || (review && e->iDelFlag == 1))
            continue;
        const std::string* first = nullptr;
        const std::string* second = nullptr;
        switch (keyword) {
        case Keyword::Area: first = &e->strS; break;
        case Keyword::Length: first = &e->strL; break;
        case Keyword::LengthTimesHeight: first = &e->strL, second = &e->strW; break;
        case Keyword::Volume: first = &e->strS, second = &e->strW; break;
        case Keyword::Count: break;
        }
        if ((first && first->empty()) || (second && second->empty()))
            continue;
        std::string term = "1";
        if (first) {
            term = FormatByPrecision(*first, decimals);
            if (calc::ContainsAny(term, "+-"))
                term = "(" + term + ")";
        }
        if (second)
            term += "*" + (calc::ContainsAny(*second, "+-*/") ? "(" + *second + ")" : *second);
        if (e->strX.empty())
            continue;
        if (e->strX != "1")
            term += "*" + (calc::ContainsAny(e->strX, "+-") ? "(" + e->strX + ")" : e->strX);
        if (!sum.empty())
            sum += "+";
        sum += term;
    }
    if (row.listCL.size() > 1)
        sum = "(" + sum + ")";
    std::string built = rule;
    calc::ReplaceAll(built, keywordText, sum);
    formula = std::move(built);
    return 0;
}

int UpdateRowExpression(RowData& row, const Project& project, const calc::ElementMap& elements)
{
    if (row.pParent != nullptr)
        row.listCL = row.pParent->listCL;
    std::string formula;
    const int result = BuildRowExpression(project, elements, row, formula);
    row.strGong = result == 0 ? formula : std::string();
    return result;
}

int CalcRowQuantity(const RowCalcContext& context, const RowData& row, RowQuantity& quantity)
{
    if (row.pParent == nullptr) {
        CalcMainRowQuantity(context, row, quantity);
        return 0;
    }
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
    setup.linkedCount = static_cast<int>(row.listCL.size());

    const std::vector<int>& numbers = row.pParent ? row.pParent->listCL : row.listCL;
    const ElementLists lists = SplitByKind(context.elements, numbers);
    calc::TermCounter counter;
    setup.relatedG = calc::FormatRowValue(calc::ReadNumber(mainHorizontalSubtotal), row.strDian);
    calc::PartOutcome horizontal = calc::BuildPart(setup, lists.horizontal, tail, counter);
    setup.relatedG = calc::FormatRowValue(calc::ReadNumber(mainRiserSubtotal), row.strDian);
    calc::PartOutcome riser = calc::BuildPart(setup, lists.riser, {}, counter);
    return TakeParts(std::move(horizontal), std::move(riser), quantity);
}
