/*
 * Pins the exact text and value that a row's rule gives for the elements it lists. A rule with a
 * quantity keyword such as 面积 or 长度 becomes an expression through BuildRowExpression; a rule in
 * letters such as X, Y or G becomes a formula and a subtotal, split into a horizontal and a riser
 * part. Tests create numbered elements first, then a row listing those numbers, and compare
 * strings, so decimals, brackets and term order all count as results. UpdateRowExpression links
 * the two forms: without a keyword it falls back to the letter form.
 */
#include "CalcFixture.h"

#include "calc/RowFormula.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using calctest::CalcFixture;
using namespace calctest;

// Expected in place of the formula, in the horizontal and the riser part alike, when a rule uses G
// beside an element variable.
const std::string kMixed = "G与测量图元变量不可以同时出现在一个计算规则中！";
// Expected as the horizontal formula when an element lacks a variable's value under the project
// type 通风空调工程; with the fixture's own type such an element just drops out.
const std::string kUnassigned = "计算规则包含的变量在蓝色测量图元中没有赋值！";

// ---- where a measured length lives ------------------------------------------

// X holds a length (so that a keyword rule, whose X is a factor, would
// multiply L by it) when it reads as what the line measures now or as its
// L, to the six decimals lengths are written with; a factor stays a factor.
TEST(HoldsLengthInXTest, ALengthIsToldFromAFactor)
{
    struct Case {
        const char* name;
        int kind;
        const char* x;
        const char* l;
        std::vector<double> measured;
        bool holds;
    };
    // X may match whichever measured value fits: the arc's 1.414214 is the second one, 1.4142136,
    // at six decimals. Three refusals hold even though the numbers agree: a plain 1 stays the
    // neutral factor, 2+3 is not added up to 5, and a count mark has no length at all.
    const Case cases[] = {
        {"X written with the length measured now", kLine, "5.500000", "5.000000", {5.5}, true},
        {"a typed real length the new scale gives", kLine, "10", "5.000000", {9.9999995}, true},
        {"the straight distance", kArc, "1.414214", "1.570796", {1.570796, 1.4142136}, true},
        {"X equal to L, no scale to measure by", kLine, "0.400000", "0.400000", {}, true},
        {"the factor 1", kLine, "1", "1.000000", {1.0}, false},
        {"a factor", kLine, "2", "5.000000", {5.0}, false},
        {"a factor written as a sum", kLine, "2+3", "5", {5.0}, false},
        {"an old length the line no longer measures", kLine, "7.000000", "5.000000", {5.0}, false},
        {"a count mark", kCount, "5", "5", {5.0}, false},
    };
    for (const Case& c : cases) {
        CCeliangLine e;
        e.iFlag = c.kind;
        e.strX = c.x;
        e.strL = c.l;
        EXPECT_EQ(HoldsLengthInX(e, c.measured), c.holds) << c.name;
        // Moving the length leaves the neutral factor behind, so L times X counts the length once.
        // L takes X's text as typed: "10" replaces "5.000000" and is not rewritten with six
        // decimals.
        if (c.holds) {
            TakeLengthOutOfX(e);
            EXPECT_EQ(e.strL, c.x) << c.name;
            EXPECT_EQ(e.strX, "1") << c.name;
        }
    }
}

// ---- quantity-keyword form --------------------------------------------------

class BuildRowExpressionTest : public ::testing::Test, public CalcFixture
{
protected:
    std::string Build(const RowData& row)
    {
        // The marker text tells a build that never wrote its result from one that wrote an empty
        // formula; both occur below.
        std::string formula = "unchanged";
        last = BuildRowExpression(project, elements, row, formula);
        return formula;
    }
    // Result of the latest Build: 0 when a formula was made, 1 when no element gave a term, -1
    // when the rule has no quantity keyword.
    int last = 0;
};

TEST_F(BuildRowExpressionTest, AreaTermsFollowDecimalsAndCoefficient)
{
    struct Case
    {
        std::string strX;
        std::string dian;
        std::string expected;
    };
    // S is rounded as it is written, 3.456 to 3.46 at two decimals, and X follows as a factor. A
    // factor 1 is dropped, a sum needs parentheses to stay one factor, a product does not, and an
    // empty X takes the whole term away.
    const Case cases[] = {
        // No decimals are the rows' default 2, not 0.
        {"2", "2", "3.46*2"}, {"2", "", "3.46*2"}, {"", "2", ""}, {"1+1", "2", "3.46*(1+1)"},
        {"1", "3", "3.456"},  {"2*3", "2", "3.46*2*3"},
    };
    for (const auto& c : cases) {
        Element(1, kArea, c.strX).strS = "3.456";
        EXPECT_EQ(Build(Row("面积", c.dian, {1})), c.expected) << c.strX << " / " << c.dian;
        EXPECT_EQ(last, c.strX.empty() ? 1 : 0) << "1: no element gave a term";
    }
}

TEST_F(BuildRowExpressionTest, KeywordsSumsAndParentheses)
{
    // Elements 3 and 1 are created and listed out of order on purpose: terms come out by rising
    // element number, so element 1's (-1.5)*2 precedes element 3's 2.0. The negative value is
    // bracketed to keep its sign apart from the operators around it.
    Element(3, kArea).strS = "2";
    Element(1, kArea, "2").strS = "-1.5";
    auto& line = Element(5, kLine);
    line.strL = "4";
    line.strW = "1+1";
    Element(7, kCount, "1");
    Element(8, kCount, "2");
    Element(9, kCount, "");

    // The sum is wrapped only where the rule is more than its keyword, as
    // the data-add page writes it.
    EXPECT_EQ(Build(Row("", "1", {3, 1})), "(-1.5)*2+2.0");
    EXPECT_EQ(Build(Row("面积*2", "1", {3, 1})), "((-1.5)*2+2.0)*2");
    // One keyword is replaced per rule here; the other stays in the result as plain text.
    EXPECT_EQ(Build(Row("面积+长度", "0", {3})), "2+长度") << "面积 wins over 长度";
    // 高度 is filled from strW as it was typed, without decimals, and bracketed because 1+1 is a
    // sum; L is written with the row's two decimals.
    EXPECT_EQ(Build(Row("长度*高度*2", "2", {5})), "4.00*(1+1)*2");
    EXPECT_EQ(Build(Row("长度", "2", {5})), "4.00");
    // Having no term still overwrites the output, here with an empty string, unlike the missing
    // keyword at the end of this test.
    EXPECT_EQ(Build(Row("体积", "2", {5})), "") << "a line has no S value";
    EXPECT_EQ(last, 1);
    EXPECT_EQ(Build(Row("个数", "2", {9, 8, 7})), "1+1*2+1") << "a count mark without X counts one";
    EXPECT_EQ(Build(Row("个数*2", "2", {9, 8, 7})), "(1+1*2+1)*2");
    EXPECT_EQ(Build(Row("个数", "2", {7, 404})), "1") << "an unknown number is skipped";
    EXPECT_EQ(Build(Row("面积×２", "2", {3})), "2.00*2") << "the rule is folded as the page folds it";

    EXPECT_EQ(Build(Row("X*2", "2", {3})), "unchanged");
    EXPECT_EQ(last, -1);
}

TEST_F(BuildRowExpressionTest, ReviewModeLeavesDeletedElementsOut)
{
    // The deletion mark counts only while iShenji is set; with it cleared, the same row takes both
    // areas again and gives 2+5.
    project.iShenji = 1;
    Element(1, kArea).strS = "2";
    auto& deleted = Element(2, kArea);
    deleted.strS = "5";
    deleted.iDelFlag = 1;
    EXPECT_EQ(Build(Row("面积", "0", {1, 2})), "2");
    project.iShenji = 0;
    EXPECT_EQ(Build(Row("面积", "0", {1, 2})), "2+5");
}

TEST_F(BuildRowExpressionTest, UpdateRowExpressionTakesTheMainRowsElements)
{
    Element(1, kArea).strS = "2";
    Element(2, kArea).strS = "3";
    RowData& main = Row("面积", "0", {1, 2});
    // The related row starts with a list of its own, {1}, to show that the update replaces it by
    // the main row's {1, 2} before building.
    RowData& related = Related(main, "面积*0.5", "0");
    related.listCL = {1};
    EXPECT_EQ(UpdateRowExpression(related, project, elements), 0);
    EXPECT_EQ(related.listCL, main.listCL);
    EXPECT_EQ(related.strGong, "(2+3)*0.5");
    // A rule without a keyword: the formula a recalculation builds, each
    // area's factor X 1 counted.
    related.strXGongshi = "X";
    // The -1 reports the missing keyword, yet strGong is still written: both areas give the term
    // 1, the equal terms are counted as 1*2, and the value follows after the equals sign.
    EXPECT_EQ(UpdateRowExpression(related, project, elements), -1);
    EXPECT_EQ(related.strGong, "1*2=2");
    main.listCL.clear();
    EXPECT_EQ(UpdateRowExpression(related, project, elements), -1);
    EXPECT_EQ(related.strGong, "") << "without elements there is nothing to build it from";
}

// ---- variable form ------------------------------------------------------------

class RowQuantityTest : public ::testing::Test, public CalcFixture
{
};

TEST_F(RowQuantityTest, EqualTermsAreCountedAndElectricalLinesJoined)
{
    // Two equal terms of 3.50 merge into 3.50*2, while the project type 电气设备安装工程 keeps them apart
    // with a plus. The subtotal has to stay 7.00 either way.
    Element(1, kLine, "3.5");
    Element(2, kLine, "3.5");
    RowData& row = Row("X", "2", {2, 1});
    auto q = Quantity(row);
    EXPECT_EQ(q.horizontalFormula, "3.50*2");
    EXPECT_EQ(q.horizontalSubtotal, "7.00");

    project.strProjectType = "电气设备安装工程";
    q = Quantity(row);
    EXPECT_EQ(q.horizontalFormula, "3.50+3.50");
    EXPECT_EQ(q.horizontalSubtotal, "7.00");
}

TEST_F(RowQuantityTest, TermOrderIsTheFrameworkMapOrder)
{
    // 2.00 and 10.00 share a bucket; the term seen last comes first there.
    int number = 0;
    for (const char* x : {"1", "2", "10", "3", "2"})
        Element(++number, kCount, x);
    auto q = Quantity(Row("X", "2", {1, 2, 3, 4, 5}));
    EXPECT_EQ(q.horizontalFormula, "3.00+10.00+2.00*2+1.00");
    EXPECT_EQ(q.horizontalSubtotal, "18.00");
}

TEST_F(RowQuantityTest, DescriptionsBecomeRemarks)
{
    // The remark is part of the term's text, so the two 1.00[墙] merge as equal terms. Brackets
    // carry no value: the subtotal is 1*2+8 = 10.
    Element(1, kCount, "1").strBeizhu = "墙";
    Element(2, kCount, "8");
    Element(3, kCount, "1").strBeizhu = "墙";
    auto q = Quantity(Row("X", "2", {1, 2, 3}), true);
    EXPECT_EQ(q.horizontalFormula, "1.00[墙]*2+8.00");
    EXPECT_EQ(q.horizontalSubtotal, "10.00");
}

TEST_F(RowQuantityTest, SubtotalDecimalsAndSingleTerms)
{
    Element(1, kLine, "4");
    struct Case
    {
        const char* rule;
        const char* dian;
        const char* formula;
        const char* subtotal;
    };
    // An operator decides what happens to a rule without a value. X*A has one, cannot be worked
    // out and gives the error text, whereas X2 is a single literal that stands as written with an
    // empty subtotal. A rule of numbers alone, 2*3, is kept as it is and just its value gets the
    // two decimals.
    const Case cases[] = {
        {"X*2", "2", "4.00*2", "8.00"},
        {"X*2", "", "4.00*2", "8.00"},    // no decimals: the rows' default 2, for terms and value alike
        {"x", "3", "4.000", "4.000"},      // no operator: the term is its own subtotal
        {"X*２", "2", "4.00*2", "8.00"},   // full-width digits fold in a main row
        {"X*A", "2", kBad.c_str(), ""},    // an unknown letter is a literal: no value
        {"AB*X", "2", kBad.c_str(), ""},
        {"X*2", "7", kBad.c_str(), ""},    // a value written as nothing breaks the formula
        {"X/0", "2", kBad.c_str(), ""},
        {"2*3", "", "2*3", "6.00"},
        {"X2", "", "X2", ""},
    };
    for (const auto& c : cases) {
        auto q = Quantity(Row(c.rule, c.dian, {1}));
        EXPECT_EQ(q.horizontalFormula, c.formula) << c.rule;
        EXPECT_EQ(q.horizontalSubtotal, c.subtotal) << c.rule;
    }
}

TEST_F(RowQuantityTest, RiserElementsGoToTheRiserPartWithoutTheTail)
{
    // Elements 1 and 2 are horizontal, 3 and 4 are two riser kinds. The braces hold what is
    // repeated per element and the tail +1 is added once, to the horizontal part: 2*2+1*2+1 = 7,
    // against 3*2 twice = 12 for the risers.
    Element(1, kLine, "2");
    Element(2, kLine, "1");
    Element(3, kRiser, "3");
    Element(4, kTrayRiser, "3");
    auto q = Quantity(Row("{X*2}+1", "2", {4, 3, 2, 1}));
    EXPECT_EQ(q.horizontalFormula, "(2.00*2+1.00*2)+1");
    EXPECT_EQ(q.horizontalSubtotal, "7.00");
    EXPECT_EQ(q.riserFormula, "3.00*2*2");
    EXPECT_EQ(q.riserSubtotal, "12.00");

    q = Quantity(Row("5*2", "0", {1, 3}));
    EXPECT_EQ(q.riserFormula, "5*2") << "a rule of numbers gives both parts the same";
    EXPECT_EQ(q.riserSubtotal, "10");
}

TEST_F(RowQuantityTest, UnassignedVariablesAndTheXPlusYForms)
{
    // Element 1 has X 3.5 and no Y, element 2 has X 1 and Y 2, so each rule meets both an assigned
    // and an unassigned Y.
    auto& a = Element(1, kCount, "3.5");
    auto& b = Element(2, kCount, "1");
    b.strY = "2";
    (void)a;
    struct Case
    {
        const char* rule;
        const char* formula;
        const char* subtotal;
    };
    // A missing Y goes together with its plus sign, so X*2+Y leaves 3.50*2 for element 1 and
    // (1.00*2+2) for element 2, 11 in all. Y*2 has nothing left for element 1, which then adds no
    // term. Y is inserted as typed, X with the row's decimals.
    const Case cases[] = {
        {"X+Y", "3.50+(1.00+2)", "6.50"},
        {"(X+Y)*2", "((1.00+2)*2)+3.50*2", "13.00"},
        {"X*2+Y", "(1.00*2+2)+3.50*2", "11.00"},
        {"Y*2", "2*2", "4.00"},
        {"(X+Y)*2+X+Y", "((1.00+2)*2+1.00+2)+(3.50*2+3.50)", "19.50"},
    };
    for (const auto& c : cases) {
        auto q = Quantity(Row(c.rule, "2", {1, 2}));
        EXPECT_EQ(q.horizontalFormula, c.formula) << c.rule;
        EXPECT_EQ(q.horizontalSubtotal, c.subtotal) << c.rule;
    }
    // Under this project type the gap is reported in the formula, while the subtotal still holds
    // element 2's 2*2 = 4.
    project.strProjectType = "通风空调工程";
    auto q = Quantity(Row("Y*2", "2", {1, 2}));
    EXPECT_EQ(q.horizontalFormula, kUnassigned);
    EXPECT_EQ(q.horizontalSubtotal, "4.00") << "the other elements' value stays";
}

TEST_F(RowQuantityTest, RowVariableG)
{
    Element(1, kLine, "1");
    Element(2, kLine, "2");
    auto& deleted = Element(3, kLine, "4");
    deleted.iDelFlag = 1;
    project.iShenji = 1;

    // In a main row G stands for the bracketed sum of the elements' terms, so the factor 2 applies
    // once to the whole: (1+2)*2 = 6.
    auto q = Quantity(Row("G*2", "1", {1, 2}));
    EXPECT_EQ(q.horizontalFormula, "(1.0+2.0)*2");
    EXPECT_EQ(q.horizontalSubtotal, "6.0");

    q = Quantity(Row("X", "1", {1, 2, 3}));
    EXPECT_EQ(q.horizontalFormula, "1.0+2.0") << "a deleted element adds nothing to the terms";
    q = Quantity(Row("G", "1", {1, 2, 3}));
    EXPECT_EQ(q.horizontalFormula, "(1.0+2.0+4.0)") << "but still counts in G";

    // Called directly so that the return code can be checked along with the message in both parts.
    RowData& mixed = Row("G+X", "1", {1, 2});
    RowQuantity quantity;
    EXPECT_EQ(CalcMainRowQuantity(RowCalcContext{project, elements}, mixed, quantity), -1);
    EXPECT_EQ(quantity.horizontalFormula, kMixed);
    EXPECT_EQ(quantity.riserFormula, kMixed);
}

TEST_F(RowQuantityTest, RelatedRows)
{
    Element(1, kLine, "4");
    Element(2, kLine, "6");
    Element(3, kRiser, "3");
    // The main row supplies G to the related rows: 4+6 = 10 for the horizontal part and 3 for the
    // riser part.
    RowData& main = Row("X", "2", {1, 2, 3});
    struct Case
    {
        const char* rule;
        const char* dian;
        const char* houdu;
        const char* formula;
        const char* subtotal;
        const char* riserFormula;
    };
    // G enters as the main row's finished subtotal, not as a sum of terms, so G*0.5 gives
    // 10.00*0.5 and 3.00*0.5. H takes strHoudu and stays a letter without a value while that is
    // empty. N is 3 in both parts, the full number of elements and not the number in that part.
    // The tail after the braces is again left off the risers. With 7 decimals the values vanish
    // and two equal leftovers "*2" are counted as "*2*2".
    const Case cases[] = {
        {"G*0.5", "2", "", "10.00*0.5", "5.00", "3.00*0.5"},
        {"H", "2", "", "H", "", "H"},
        {"H*N", "1", "0.2", "0.2*3", "0.6", "0.2*3"},
        {"D", "2", "", "D", "", "D"},
        {"X*２", "2", "", "4.00*２+6.00*２", "", "3.00*２"},  // full-width digits stay in a related row
        {"X*2", "7", "", "*2*2", "", "*2"},
        {"G+X", "2", "", kMixed.c_str(), "", kMixed.c_str()},
        {"{G}*2", "2", "", "10.00*2", "20.00", "3.00"},
    };
    for (const auto& c : cases) {
        RowData& related = Related(main, c.rule, c.dian);
        related.strHoudu = c.houdu;
        related.listCL = {1, 2, 3};
        auto q = Quantity(related);
        EXPECT_EQ(q.horizontalFormula, c.formula) << c.rule;
        EXPECT_EQ(q.horizontalSubtotal, c.subtotal) << c.rule;
        EXPECT_EQ(q.riserFormula, c.riserFormula) << c.rule;
    }
}

}  // namespace
