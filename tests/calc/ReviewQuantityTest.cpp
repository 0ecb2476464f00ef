/*
 * Checks two calculations used when quantities are compared: the quantity a row had before review,
 * and the text and ratio that describe a difference between two quantities. Both tests run tables
 * of inputs against fixed results and need no project or database.
 */
#include "calc/ReviewQuantity.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The row texts that go into the earlier quantity, the row's iDelFlag, and the value expected from
// them.
struct PreReviewCase
{
    const char* what;
    const char* oldFormula;
    const char* oldMultiple;
    const char* increment;
    const char* deduction;
    int delFlag;
    double quantity;
};

TEST(PreReviewQuantityTest, CountsTheIncrementAndDeductionAsTheQuantityDoes)
{
    // Increments and deductions can name these variables in braces by group and name. One holds a
    // sum, so 4 minus {门窗&组} must be 4-(1+0.5)=2.5 and not 4-1+0.5=3.5.
    IncrementVariables increments;
    increments.values["门窗&M1"] = "1.5";
    increments.values["门窗&组"] = "1+0.5";
    const CValueMap variables{{"A", CValue(2.5)}};
    // The increment is added and the deduction taken off before the multiple applies:
    // (4+1-0.5)*6=27. An empty formula still lets the increment count, but one with an unknown
    // variable makes the whole quantity 0.
    static const PreReviewCase cases[] = {
        {"formula alone", "4=4.00", "1", "", "", 0, 4},
        {"increment", "4=4.00", "1", "1", "", 0, 5},
        {"deduction", "4", "1", "", "0.5", 0, 3.5},
        {"both, times the multiple", "4", "2*3", "1", "0.5", 0, 27},
        {"deduction of a sum is taken off whole", "4", "1", "", "1+2", 0, 1},
        {"increment variable", "4", "1", "{门窗&M1}", "", 0, 5.5},
        {"deduction variable holding a sum", "4", "1", "", "{门窗&组}", 0, 2.5},
        {"formula variables", "A*2=5", "1", "1", "", 0, 6},
        {"trailing line break", "4\n", "1", "1", "", 0, 5},
        {"no formula, the increment still counts", "", "1", "1", "", 0, 1},
        {"deleted in review: it was there before", "4", "1", "1", "", 1, 5},
        {"added in review: nothing before", "4", "1", "1", "", 2, 0},
        {"with the row's decimals, 2 when it keeps none", "1/3", "1", "", "", 0, 0.33},
        {"a formula without value counts 0", "B*2", "1", "1", "", 0, 0},
    };
    for (const PreReviewCase& c : cases) {
        SCOPED_TRACE(c.what);
        RowData row;
        row.strOldJisuanshi = c.oldFormula;
        row.strOldBeishu = c.oldMultiple;
        row.strDinge = c.increment;
        row.strQingdan = c.deduction;
        row.iDelFlag = c.delFlag;
        // The current formula and multiple are not the pre-review ones.
        row.strGong = "100";
        row.strXishu = "7";
        EXPECT_DOUBLE_EQ(calc::PreReviewQuantity(&variables, increments, row), c.quantity);
    }
}

TEST(CompareQuantityTest, ADifferenceAbove0_003ShowsWithItsRatio)
{
    struct Case
    {
        double now, base;
        const char* change;
        const char* ratio;
    };
    // The ratio is the difference over the base, so 0.01 over 0.29 reads 3.45%. A small negative
    // difference reads 0.00 without a sign while its ratio keeps the minus. The limit also applies
    // against a base of 0, so 0.002 is not reported as new.
    static const Case cases[] = {
        {5, 5, "", ""},
        {5, 4, "1.00", "25.00%"},
        {4, 5, "-1.00", "-20.00%"},
        // At most 0.003 either way is none, on the decimal values (10.003 -
        // 10 is a little over 0.003 in binary).
        {10.002, 10, "", ""},
        {10.003, 10, "", ""},
        {9.997, 10, "", ""},
        // Above it the difference shows, even where it reads 0.00.
        {10.004, 10, "0.00", "0.04%"},
        {9.996, 10, "0.00", "-0.04%"},
        {0.3, 0.29, "0.01", "3.45%"},
        {100000.01, 100000.0, "0.01", "0.00%"},
        // Against nothing it is new; nothing against something is all of it.
        {5, 0, "5.00", "新增"},
        {0, 5, "-5.00", "-100.00%"},
        {0.002, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.now) + " " + std::to_string(c.base));
        const calc::QuantityChange compared = calc::CompareQuantity(c.now, c.base);
        EXPECT_EQ(compared.change, c.change);
        EXPECT_EQ(compared.ratio, c.ratio);
    }
}

}  // namespace
