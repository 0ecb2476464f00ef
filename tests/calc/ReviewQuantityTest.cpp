#include "calc/ReviewQuantity.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
    IncrementVariables increments;
    increments.values["门窗&M1"] = "1.5";
    increments.values["门窗&组"] = "1+0.5";
    const CValueMap variables{{"A", CValue(2.5)}};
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
        {"rounded to 3 decimals", "1/3", "1", "", "", 0, 0.333},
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

TEST(ShownChangeTest, AChangeIsADifferenceThatShows)
{
    struct Case
    {
        double now, before;
        int decimals;
        const char* change;
    };
    static const Case cases[] = {
        {5, 5, 2, ""},
        {5, 4, 2, "1.00"},
        {4, 5, 2, "-1.00"},
        // One unit of the last place shows, whatever the binary rounding.
        {0.3, 0.29, 2, "0.01"},
        {1.01, 1.02, 2, "-0.01"},
        {100000.01, 100000.0, 2, "0.01"},
        // Differences that round away do not.
        {1.004, 1.0, 2, ""},
        {1.2344, 1.2336, 3, ""},
        // Taken at the row's places.
        {1.235, 1.234, 3, "0.001"},
        {5, 4, 0, "1"},
        {4.4, 4.0, 0, ""},
        {2.5, 2.0, 1, "0.5"},
        // A row whose decimals show no value shows no change.
        {5, 4, -1, ""},
        {5, 4, 6, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.now) + " " + std::to_string(c.before) + " " + std::to_string(c.decimals));
        EXPECT_EQ(calc::ShownChange(c.now, c.before, c.decimals), c.change);
    }
}

}  // namespace
