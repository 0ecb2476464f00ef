/*
 * Writes one part of a row's quantity formula as text and, depending on the builder, evaluates it.
 * PrepareRule comes first and turns the row's rule into a PartSetup; BuildPart then picks one of
 * three paths by the rule's shape: element variables, row variables or literals only. On the
 * element path each element yields its own term and equal terms are merged through the shared
 * TermCounter; on the row path the rule is written once. Failures come back as message texts in
 * place of the formula.
 */
#include "calc/VariableForm.h"

#include "Ordaline/Records.h"
#include "calc/Formula.h"

namespace calc {

namespace {

bool InReview(const Project& project) noexcept
{
    return project.iShenji == 1;
}

std::string Bracketed(const std::string& text, std::string_view signs)
{
    // Brackets keep a value that is itself an expression together, so "1+2" multiplied by 3 is
    // written "(1+2)*3".
    return ContainsAny(text, signs) ? "(" + text + ")" : text;
}

// X as @ and $ and G write it: bracketed only for an operator sign.
std::string XValueForSum(const CCeliangLine& element, std::string_view dian)
{
    // Unlike XValue, a value that holds "[" or "]" but no operator sign goes through ReadNumber
    // here.
    if (ContainsAny(element.strX, "+-*/"))
        return "(" + element.strX + ")";
    return FormatRowValue(ReadNumber(element.strX), dian);
}

// Appends the element's term; false when a variable of the rule has no value
// for this element.
bool AppendElementTerm(const std::vector<CHAIFENGUIZE>& tokens, const CCeliangLine& e,
                       std::string_view dian, std::string& term)
{
    // A false return can leave half a term behind, so the caller must not use `term` then.
    for (const auto& token : tokens) {
        if (token.iFlag == 0) {
            term += token.strText;
            continue;
        }
        switch (token.strText[0]) {
        case 'X':
            term += XValue(e, dian);
            break;
        case 'Y':
            if (e.strY.empty()) {
                // An empty Y as a summand is dropped along with the plus sign before it: "X*2+Y"
                // is written as "X*2" would be. In any other place, such as "X*Y", the missing
                // value makes the term fail.
                if (!term.empty() && term.back() == '+') {
                    term.pop_back();
                    break;
                }
                return false;
            }
            term += Bracketed(e.strY, "+-*/");
            break;
        case 'L': case 'W': case 'R': case 'C': case 'S': case 'V': {
            const std::string& value = token.strText[0] == 'L'   ? e.strL
                                       : token.strText[0] == 'W' ? e.strW
                                       : token.strText[0] == 'R' ? e.strR
                                       : token.strText[0] == 'C' ? e.strC
                                       : token.strText[0] == 'S' ? e.strS
                                                                 : e.strV;
            // These variables have no fallback: one empty value rejects the whole term of this
            // element.
            if (value.empty())
                return false;
            term += Bracketed(value, "+-*/");
            break;
        }
        case 'I':
            term += std::to_string(e.iLineCount);
            break;
        // With X "3+1" and Y "2" this gives "((3+1)+2)", while $ below gives "(3+1)+2". The outer
        // brackets keep the sum whole when the rule multiplies it. An empty Y leaves only X and is
        // not a failure.
        case '@':
            if (e.strY.empty())
                term += XValueForSum(e, dian);
            else
                term.append("(").append(XValueForSum(e, dian)).append("+").append(e.strY).append(")");
            break;
        case '$':
            term += XValueForSum(e, dian);
            if (!e.strY.empty())
                term += "+" + e.strY;
            break;
        default:
            break;  // row variables never reach an element term
        }
    }
    return true;
}

std::string MainG(const PartSetup& setup, const std::vector<const CCeliangLine*>& elements)
{
    std::string sum;
    // Deleted elements are left out of G only when the setup asks for it and the project is in
    // review; otherwise they count in full.
    const bool skipDeleted = setup.gSkipsDeleted && InReview(*setup.project);
    for (const CCeliangLine* e : elements) {
        if (skipDeleted && e->iDelFlag == 1)
            continue;
        if (!sum.empty())
            sum += "+";
        sum += XValueForSum(*e, setup.row->strDian);
    }
    // The sum stands in place of a single letter, so it needs brackets: elements "3+1" and "2*2"
    // give "((3+1)+(2*2))". Without elements the result is empty.
    return Bracketed(sum, "+-*/");
}

void AddTail(std::string& formula, std::string_view tail)
{
    // Without a formula the tail is dropped, so it never stands alone.
    if (formula.empty() || tail.empty())
        return;
    // The tail applies to the whole formula: "3+1" with the tail "*2" becomes "(3+1)*2".
    if (ContainsAny(formula, "+-*/"))
        formula = "(" + formula + ")";
    formula += tail;
}

}  // namespace

std::string XValue(const CCeliangLine& element, std::string_view dian)
{
    // Text with signs or square brackets is copied unchanged inside round brackets; anything else
    // is read as a number and written with the row's format.
    if (ContainsAny(element.strX, "+-*/[]"))
        return "(" + element.strX + ")";
    return FormatRowValue(ReadNumber(element.strX), dian);
}

PartSetup PrepareRule(Builder builder, RowKind kind, const RuleOptions& options, const RowData& row,
                      const Project& project, std::string& tail)
{
    NormalRule rule = NormaliseRule(row.strXGongshi, options);
    // The setup stores pointers to `row` and `project`, so both must outlive it. The fields not
    // set here, such as relatedG, heightText and linkedCount, keep their defaults until the caller
    // fills them.
    tail = std::move(rule.tail);
    PartSetup setup;
    setup.builder = builder;
    setup.kind = kind;
    setup.tokens = SplitRule(rule.rule);
    // The shape is derived from the flags, so the tokens have to be classified before ShapeOf
    // reads them.
    ClassifyTokens(setup.tokens, kind);
    setup.shape = ShapeOf(setup.tokens, kind);
    setup.row = &row;
    setup.project = &project;
    return setup;
}

namespace {

// The element variables' formula: each counted element's term (an
// electrical line's apart, the others counted alike), then the tail.
// Returns whether an element had no value for a variable.
bool AppendElementTerms(const PartSetup& setup, const std::vector<const CCeliangLine*>& elements,
                        std::string_view tail, TermCounter& counter, PartOutcome& out)
{
    const RowData& row = *setup.row;
    const Project& project = *setup.project;
    // The counter is shared between calls, so terms left from earlier use must not enter this
    // formula.
    counter.Clear();
    bool unassigned = false;
    const bool review = InReview(project);
    const bool electrical = project.strProjectType == kElectricalProject;
    std::string term;
    for (const CCeliangLine* e : elements) {
        if (review && e->iDelFlag == 1)
            continue;
        term.clear();
        if (!AppendElementTerm(setup.tokens, *e, row.strDian, term)) {
            // Only this element is left out; the others still build the formula, and the caller
            // decides what the missing value means.
            unassigned = true;
            continue;
        }
        // The remark becomes part of the term before counting, so elements with equal values but
        // different remarks are not merged.
        if (setup.describe && !e->strBeizhu.empty())
            term += "[" + e->strBeizhu + "]";
        // Lines and arcs of an electrical project are written at once, one summand each in element
        // order. They therefore stand before the counted terms and are never merged.
        if (electrical && (e->iFlag == element_kind::kLine || e->iFlag == element_kind::kArc)) {
            if (!out.formula.empty())
                out.formula += "+";
            out.formula += term;
            continue;
        }
        // A counted term may get a factor behind it, so a sum needs brackets: "3+1" seen twice
        // becomes "(3+1)*2". A pure product needs none.
        if (ContainsAny(term, "+-")) {
            term.insert(term.begin(), '(');
            term += ')';
        }
        counter.Add(term);
    }
    // Adds to whatever the electrical lines have already written, which is why the plus sign
    // depends on the formula and not on the first visit.
    counter.ForEachInOrder([&](const std::string& text, int count) {
        if (!out.formula.empty())
            out.formula += "+";
        out.formula += text;
        if (count > 1)
            out.formula.append("*").append(std::to_string(count));
    });
    counter.Clear();
    AddTail(out.formula, tail);
    return unassigned;
}

// The row variables' formula: G, D, H and N replaced by the row's values, then the tail.
void AppendRowVariables(const PartSetup& setup, const std::vector<const CCeliangLine*>& elements,
                        std::string_view tail, PartOutcome& out)
{
    const RowData& row = *setup.row;
    // G is worked out once, before the loop, because the rule may name it more than once. A
    // related row takes the ready text in relatedG instead.
    const std::string mainG = setup.kind == RowKind::Main ? MainG(setup, elements) : std::string();
    for (const auto& token : setup.tokens) {
        if (token.iFlag == 0) {
            out.formula += token.strText;
            continue;
        }
        switch (token.strText[0]) {
        case 'G':
            out.formula += setup.kind == RowKind::Main ? mainG : setup.relatedG;
            break;
        case 'D':
            // Without a value the letter itself is written, so the formula shows which variable is
            // open. H below is treated the same way.
            out.formula += row.strXR.empty() ? std::string("D") : row.strXR;
            break;
        case 'H':
            out.formula += setup.heightText.empty() ? std::string("H") : setup.heightText;
            break;
        case 'N':
            out.formula += std::to_string(setup.linkedCount);
            break;
        default:
            break;
        }
    }
    AddTail(out.formula, tail);
}

}  // namespace

PartOutcome BuildPart(const PartSetup& setup, const std::vector<const CCeliangLine*>& elements,
                      std::string_view tail, TermCounter& counter)
{
    PartOutcome out;
    const RowData& row = *setup.row;
    const Project& project = *setup.project;
    const CValueMap* variables = &project.m_mapVariables;
    const int decimals = DecimalsForValues(row.strDian);
    auto evaluate = [&] {
        double value = 0.0;
        // Subtotal and value are written only on success, while the result code is kept in either
        // case for the caller.
        out.evaluation = EvaluateValue(variables, out.formula, 1.0, value);
        if (*out.evaluation == kEvalOk) {
            WriteEvaluatedValue(value, decimals, out.subtotal);
            out.value = value;
        }
        return *out.evaluation;
    };
    // The recalculation of a main row evaluates only to find a formula that
    // has no value; the value found is handed on with the formula.
    auto checkFormula = [&] {
        double value = 0.0;
        out.evaluation = EvaluateValue(variables, out.formula, 1.0, value);
        if (*out.evaluation == kEvalOk)
            out.value = value;
        else
            out.formula = kBadFormulaMessage;
    };

    // Decided before any element is read. The message takes the place of the formula and
    // `evaluation` stays unset.
    if (setup.shape.elementVariables && setup.shape.rowVariables) {
        out.formula = kMixedMessage;
        out.mixed = true;
        return out;
    }

    if (setup.shape.elementVariables) {
        const bool unassigned = AppendElementTerms(setup, elements, tail, counter, out);

        // Taken before a message can replace the formula, so it describes the formula that was
        // built.
        const bool hasSign = ContainsAny(out.formula, "+-*/");
        switch (setup.builder) {
        case Builder::LiveMain:
            // A formula without a sign is a single value or empty, so it is its own subtotal. No
            // evaluation takes place, and `evaluation` and `value` stay unset.
            if (!hasSign)
                out.subtotal = out.formula;
            else if (evaluate() != kEvalOk)
                out.formula = kBadFormulaMessage;
            break;
        case Builder::LiveRelated:
            // The result is ignored on purpose of this builder's rule: a failed formula stays
            // readable as it was built.
            evaluate();
            break;
        case Builder::RecalcMain:
            if (hasSign)
                checkFormula();
            break;
        case Builder::RecalcRelated:
            break;
        }
        // In a ventilation project one element without a value discards the whole formula. In
        // other projects the sum of the remaining elements stands.
        if (unassigned && project.strProjectType == kVentilationProject) {
            out.formula = kUnassignedMessage;
            // The number belonged to the formula just replaced, so it must not be handed on with
            // the message.
            out.value.reset();
        }
        return out;
    }

    if (setup.shape.rowVariables) {
        AppendRowVariables(setup, elements, tail, out);
        switch (setup.builder) {
        case Builder::LiveMain:
            // Evaluated even without a sign, unlike the element path, so a formula such as a bare
            // number gets its value here too.
            if (evaluate() != kEvalOk)
                out.formula = kBadFormulaMessage;
            break;
        case Builder::LiveRelated:
            evaluate();
            break;
        case Builder::RecalcMain:
            checkFormula();
            break;
        case Builder::RecalcRelated:
            break;
        }
        return out;
    }

    // Numbers and signs only: the rule is its own formula.
    for (const auto& token : setup.tokens)
        out.formula += token.strText;
    // The two live builders evaluate literal rules as well, and a failure leaves the formula as
    // written. The recalculation builders return the text without a value.
    if (setup.builder == Builder::LiveMain || setup.builder == Builder::LiveRelated)
        evaluate();
    return out;
}

}  // namespace calc
