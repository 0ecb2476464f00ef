#include "calc/Formula.h"
#include "calc/IncrementVariables.h"
#include "platform/NumberFormat.h"

#include "StoreProject.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kUntouched = "untouched";

struct EvalCase
{
    std::string_view text;
    double factor;
    int decimals;
    int result;
    std::string_view written;  // kUntouched when nothing may be written
};

TEST(EvaluateExpressionTest, RemarksDecimalsAndFailures)
{
    static const EvalCase cases[] = {
        // remarks are stripped for the value only
        {"5*2<长度>+1[备注]", 1.0, 2, 0, "11.00"},
        {"2*3<a>", 1.0, 0, 0, "6"},
        {"2*3[b]", 1.0, 1, 0, "6.0"},
        {"1<a<b>>", 1.0, 2, kEvalRemarkUnbalanced, kUntouched},
        {"1<a", 1.0, 2, kEvalRemarkUnbalanced, kUntouched},
        {"1>2", 1.0, 2, kEvalRemarkUnbalanced, kUntouched},
        {"1]", 1.0, 2, kEvalRemarkUnbalanced, kUntouched},
        {"[1[2]]", 1.0, 2, kEvalRemarkUnbalanced, kUntouched},
        // decimals
        // no decimals cut toward zero; 1 to 5 round half away from zero
        {"3.99", 1.0, 0, 0, "3"},
        {"-3.99", 1.0, 0, 0, "-3"},
        {"2.7", 1.0, 0, 0, "2"},
        {"-2.7", 1.0, 0, 0, "-2"},
        {"-0.5", 1.0, 0, 0, "0"},
        {"1.005*3", 1.0, 2, 0, "3.02"},
        {"2.6", 1.0, 1, 0, "2.6"},
        {"1", 1.0, 2, 0, "1.00"},
        {"1.115", 1.0, 2, 0, "1.12"},
        {"2.675", 1.0, 2, 0, "2.68"},
        {"123456.7895", 1.0, 3, 0, "123456.790"},
        {"1//3", 1.0, 5, 0, "0.33333"},
        {"7", 1.0, 6, 0, kUntouched},
        {"7", 1.0, -1, 0, kUntouched},
        {"4", 2.5, 1, 0, "10.0"},
        // failures leave the result alone
        {"2*", 1.0, 2, kEvalSyntax, kUntouched},
        {"", 1.0, 2, kEvalSyntax, kUntouched},
        {"计算式有误", 1.0, 2, kEvalSyntax, kUntouched},
        {"1/0", 1.0, 2, kEvalNoValue, kUntouched},
        {"A*2", 1.0, 2, kEvalNoValue, kUntouched},
        {"1e300*1e300", 1.0, 2, kEvalNoValue, kUntouched},
        {"1000000*1000000*1000000", 1e300, 2, kEvalNoValue, kUntouched},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        std::string result(kUntouched);
        EXPECT_EQ(EvaluateExpression(nullptr, c.text, c.factor, result, c.decimals), c.result);
        EXPECT_EQ(result, c.written);
    }
}

// A user is told why a formula has no value, so the causes stay apart.
TEST(EvaluateExpressionTest, SaysWhyAFormulaHasNoValue)
{
    const CValueMap vars{{"A", CValue(2.5)}};
    const struct {
        const char* text;
        double factor;
        NoValueCause cause;
    } cases[] = {
        {"B*2", 1.0, NoValueCause::NoName},
        {"1/0", 1.0, NoValueCause::DivisionByZero},
        {"A/(A-2.5)", 1.0, NoValueCause::DivisionByZero},
        {"1e400", 1.0, NoValueCause::TooBig},
        {"1e300*1e300", 1.0, NoValueCause::TooBig},
        {"1e300", 1e300, NoValueCause::TooBig},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double value = 7;
        NoValueCause cause = c.cause == NoValueCause::NoName ? NoValueCause::TooBig : NoValueCause::NoName;
        EXPECT_EQ(EvaluateValue(&vars, c.text, c.factor, value, &cause), kEvalNoValue);
        EXPECT_EQ(cause, c.cause);
        EXPECT_EQ(value, 7);
    }
}

TEST(EvaluateExpressionTest, UsesTheVariableMapItIsGiven)
{
    const CValueMap vars{{"A", CValue(2.5)}};
    std::string result;
    EXPECT_EQ(EvaluateExpression(&vars, "A*2", 1.0, result, 2), 0);
    EXPECT_EQ(result, "5.00");
}

TEST(FormatByPrecisionTest, Cases)
{
    struct Case
    {
        std::string_view text;
        int decimals;
        std::string_view expected;
    };
    static const Case cases[] = {
        {"-2.5", 3, "-2.5"},      {"1+1", 2, "1+1"},       {"2*3", 0, "2*3"},
        {"2.345678", 3, "2.346"}, {"7.9", 0, "7"},         {"1.115", 2, "1.12"},
        {"abc", 2, "0.00"},       {"", 0, "0"},            {"12345678901234567890.5", 0, "12345678901234600000"},
        // A length is cut on its decimal value, as the row's figures are.
        {"229.99999999999997", 0, "230"}, {"7.999999999999999", 0, "8"}, {"-2.7", 0, "-2.7"},
        {"3.456", 6, "3.456"},    {"3.456", -1, "3.456"},  {"123456.7895", 3, "123456.790"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatByPrecision(c.text, c.decimals), c.expected) << c.text << " / " << c.decimals;
}

TEST(CutAtEqualsTest, Cases)
{
    struct Case
    {
        std::string text;
        std::string_view expected;
    };
    Case cases[] = {{"2*3=6.00", "2*3"}, {"a=b=c", "a"}, {"2*3", "2*3"}, {"=1", ""}, {"", ""}};
    for (auto& c : cases) {
        CutAtEquals(c.text);
        EXPECT_EQ(c.text, c.expected);
    }
}

TEST(NumberReadingTest, ReadsLikeTheCLibrary)
{
    EXPECT_EQ(calc::ReadNumber(" 3.5abc"), 3.5);
    EXPECT_EQ(calc::ReadNumber("+2"), 2.0);
    EXPECT_EQ(calc::ReadNumber("-2.5"), -2.5);
    EXPECT_EQ(calc::ReadNumber("1e3"), 1000.0);
    EXPECT_EQ(calc::ReadNumber("x"), 0.0);
    EXPECT_EQ(calc::ReadNumber("inf"), 0.0);
    EXPECT_EQ(calc::ReadNumber("1e999"), 0.0);
    EXPECT_EQ(calc::ReadInt("5a"), 5);
    EXPECT_EQ(calc::ReadInt(" -7"), -7);
    EXPECT_EQ(calc::ReadInt("99999999999"), 2147483647);
    EXPECT_EQ(calc::ReadInt(""), 0);
    EXPECT_EQ(calc::DecimalsForValues(""), 2);
    EXPECT_EQ(calc::DecimalsForValues("0"), 0);
    EXPECT_EQ(calc::DecimalsForValues("5"), 5);
    EXPECT_EQ(calc::DecimalsForValues("6"), -1);
    EXPECT_EQ(calc::DecimalsForValues("05"), -1);
}

// Rows' quantities add up to their decimal sum, which then rounds half away
// from zero as shown: doubles added up fall short of it.
TEST(AddQuantityTest, SumsAreTheDecimalSumsOfTheQuantities)
{
    struct Case {
        std::vector<double> quantities;
        const char* shown;
        int decimals = 2;  // shown with
    };
    const Case cases[] = {
        {{1.005, 1.005, 1.005}, "3.02"},  // 3.0149999… as doubles
        {{0.004, 0.004, 0.004}, "0.01"},
        {{0.1, 0.2}, "0.30"},
        {{-1.005, -1.005, -1.005}, "-3.02"},
        {{12.345, -0.005}, "12.34"},
        {{}, "0.00"},
        // Rows counted with 4 or 5 decimals add up to every digit they hold.
        {{6.5625, 30.0, 60.175}, "96.7375", 4},
        {{0.00001, 0.00001, 0.00001}, "0.00003", 5},
        {{1.00005, 1.00005}, "2.0001", 4},
    };
    for (const Case& c : cases) {
        double sum = 0;
        for (const double quantity : c.quantities)
            sum = calc::AddQuantity(sum, quantity);
        EXPECT_EQ(platform::FormatFixed(sum, c.decimals), c.shown) << c.shown;
    }
}

// A row counts with its own decimals: the figure its 合计 shows, whole
// numbers cut toward zero, so the tables add what the rows show.
TEST(CountedQuantityTest, ARowCountsTheFigureItShows)
{
    struct Case {
        double value;
        double multiple;
        const char* dian;
        double counted;
    };
    const Case cases[] = {
        {6.5625, 1, "4", 6.5625},   // 2.5*2.5*1.05, not 6.563
        {6.5625, 1, "", 6.56},      // 2 decimals when none are kept
        {0.004, 1, "", 0},          // shows 0.00, counts 0
        {0.004, 1, "3", 0.004},
        {1.005 * 3, 1, "2", 3.02},  // half away from zero on the decimal value
        {2.6, 1, "0", 2},           // whole numbers cut toward zero
        {2.7, 1, "0", 2},
        {-2.7, 1, "0", -2},
        {2.6, 3, "0", 6},           // the cut subtotal times the multiple
        {2.6, 1.5, "0", 3},
        {1.00005, 1, "5", 1.00005},
        {1.0005, 2, "7", 2.002},    // decimals the row does not accept: 3
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(calc::CountedQuantity(c.value, c.multiple, c.dian), c.counted)
            << c.value << " x " << c.multiple << " with \"" << c.dian << "\"";
}

// A row's figures, whichever path counts them: the value its stored formula
// writes (EvaluateExpression), the 小计 and 合计 the data table, details and
// exports show (ShownRowAmounts), the quantity every table adds
// (CountedQuantity) and a figure written from a number (FormatRowValue).
// All of them on the decimal value: 0 decimals cut it toward zero, 1 to 5
// round it half away from zero, the total from the subtotal as shown.
TEST(RowFiguresTest, EveryPathCountsTheDecimalValueAtTheRowsDecimals)
{
    struct Case {
        const char* formula;
        const char* multiple;
        const char* dian;
        const char* subtotal;
        const char* total;
    };
    const Case cases[] = {
        {"1.005", "1", "", "1.01", "1.01"},
        {"1.005", "1", "3", "1.005", "1.005"},
        {"1.0005", "2", "3", "1.001", "2.002"},
        // No decimals cut the fraction, as the row's stored formula does.
        {"2.6", "3", "0", "2", "6"},
        {"-2.6", "1", "0", "-2", "-2"},
        {"2.6", "1.5", "0", "2", "3"},
        {"3.99", "1", "0", "3", "3"},
        // …of the decimal value: arithmetic a hair below a whole number is
        // that whole number (8.2-0.2 is 7.999999999999999 as a double,
        // 2.3*100 229.99999999999997, 100 times 2.3 too).
        {"8.2-0.2", "1", "0", "8", "8"},
        {"2.3*100", "1", "0", "230", "230"},
        {"100", "2.3", "0", "100", "230"},
        {"-2.3*100", "1", "0", "-230", "-230"},
        {"4.35*100", "1", "0", "435", "435"},
        {"0.29*100", "1", "0", "29", "29"},
        {"1.15*100", "1", "0", "115", "115"},
        {"0.7*3", "1", "0", "2", "2"},
        {"6.5625", "1", "4", "6.5625", "6.5625"},
        {"1.00005", "1", "5", "1.00005", "1.00005"},
        {"0.004", "1", "", "0.00", "0.00"},
        {"1.005", "2*", "", "1.01", "0.00"},  // a multiple without value counts 0
        {"2*长", "1", "", "", ""},            // no value
        {"1", "1", "7", "", ""},              // no decimals the row accepts
        // Arithmetic that lands a hair off the decimal still rounds as the
        // decimal does: 1.005*3 is 3.0149999999999997 as a double.
        {"1.005*3", "1", "", "3.02", "3.02"},
        {"1.005*3", "1", "2", "3.02", "3.02"},
        {"-1.005*3", "1", "", "-3.02", "-3.02"},
        {"0.1+0.2", "1", "", "0.30", "0.30"},
        {"1.005*3", "2", "", "3.02", "6.04"},
        {"0.0035*3", "1", "3", "0.011", "0.011"},  // 0.010499999999999999
        {"2.675", "3", "", "2.68", "8.04"},
        // The multiple: itself a formula, rounded to 3 decimals, blank once.
        {"12.5", "2*3", "3", "12.500", "75.000"},
        {"12.5", "", "3", "12.500", "12.500"},
        {"12.5", " ", "3", "12.500", "12.500"},
        {"10", "1.0005", "2", "10.00", "10.01"},
        {"123456.789", "1", "3", "123456.789", "123456.789"},
        {"123456789.125", "1", "2", "123456789.13", "123456789.13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.formula) + " times \"" + c.multiple + "\" with \"" + c.dian + "\"");
        std::string stored;
        EvaluateExpression(nullptr, c.formula, 1.0, stored, calc::DecimalsForValues(c.dian));
        EXPECT_EQ(stored, c.subtotal);
        const calc::RowAmounts amounts = calc::ShownRowAmounts(nullptr, c.formula, c.multiple, c.dian);
        EXPECT_EQ(amounts.subtotal, c.subtotal);
        EXPECT_EQ(amounts.total, c.total);
        double value = 0;
        if (*c.total == '\0' || EvaluateValue(nullptr, c.formula, 1.0, value) != kEvalOk)
            continue;
        const double counted =
            calc::CountedQuantity(value, calc::RowMultiple(nullptr, c.multiple).value_or(0.0), c.dian);
        EXPECT_EQ(platform::FormatFixed(counted, calc::CountedDecimals(c.dian)), c.total);
        EXPECT_EQ(counted, calc::ReadNumber(c.total));
        EXPECT_EQ(calc::FormatRowValue(value, c.dian), c.subtotal);
    }
}

TEST(ExpandBraceVariablesTest, Cases)
{
    IncrementVariables vars;
    vars.values = {{"墙面&厚度", "0.2"}, {"A&b", "3"}};
    struct Case
    {
        std::string_view text;
        std::string_view expected;
    };
    static const Case cases[] = {
        {"1+{墙面&厚度}*{A&b}", "1+0.2*3"},
        {"1+{A&b", "错误：括号不匹配"},
        {"{A&B}", "错误：A&B没有匹配值"},
        {"{{A&b}", "错误：{A&b没有匹配值"},
        {"2}+1", "2}+1"},
        {"2*3", "2*3"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandBraceVariables(vars, c.text), c.expected) << c.text;

    const IncrementVariables empty;
    EXPECT_EQ(ExpandBraceVariables(empty, "{A&b}"), "错误：A&b没有匹配值");
}

TEST(LoadIncrementVariablesTest, LaterOrderWinsAndOldEntriesGo)
{
    calctest::StoreProject store;
    const std::vector<ZJ_Val> values = {
        {"墙", "厚", "0.3", "", 5},
        {"墙", "厚", "0.2", "", 1},
        {"地", "高", "2.8", "note", 2},
    };
    const std::vector<std::string> categories = {"墙", "地"};
    ManageFile().Access_WriteZJ(store.project.Db(), categories, values);

    IncrementVariables vars;
    vars.values["old&gone"] = "1";
    LoadIncrementVariables(vars, store.project);
    EXPECT_EQ(vars.values.size(), 2u);
    EXPECT_EQ(vars.values.at("墙&厚"), "0.3");
    EXPECT_EQ(vars.values.at("地&高"), "2.8");
    EXPECT_EQ(ExpandBraceVariables(vars, "{墙&厚}*2"), "0.3*2");
}

}  // namespace
