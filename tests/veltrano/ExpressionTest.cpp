/*
 * Checks the formula evaluator CExpression, whose parse gives -1 or the offset of the first wrong
 * byte, and whose Value gives 0 or the reason why there is no value. Tables of formulas go through
 * ExpectCase, which has Evaluate run each one on a fresh object and compares both results. Tests
 * about the order of calls, the attached map or copies work on CExpression objects directly.
 */
#include "VeltranoMfc/Expression.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <string_view>

namespace {

// Offsets start at 0, so -1 cannot be mistaken for one.
constexpr int kParsed = -1;
// NaN equals nothing, not even itself, so ExpectCase looks for this marker with isnan.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
// No formula here has this value, so a Value that writes to its output although it reports a
// failure is caught.
constexpr double kUntouched = 12345.0;
constexpr int kByZero = CExpression::kDivisionByZero;
constexpr int kTooBig = CExpression::kNotFinite;

// One formula and what must come of it. For a parse failure the value is not looked at, and the
// rows simply put 0 there.
struct Case
{
    std::string_view text;
    int parse;       // kParsed, or the offset where parsing must fail
    double value;    // kNoValue when the formula parses but has no value
    int why = CExpression::kNoValue;  // what Value then says
};

// Runs one formula the way the program does: a fresh object, the map, the
// parse, the value; returns the parse result and fills value (or leaves the
// marker kUntouched when Value reported no value).
int Evaluate(std::string_view text, const CValueMap* vars, int& valueResult, double& value)
{
    CExpression expression;
    expression.AtachVariables(vars);
    const int parse = expression.ChangeExpression(text);
    value = kUntouched;
    // Value is asked even after a failed parse, so that ExpectCase can check that such an object
    // has no value to give.
    valueResult = expression.Value(value);
    return parse;
}

// Compares the parse result first and stops there if it is wrong, since the value would then say
// nothing. After that either a reason and an untouched output are expected, or 0 and the exact
// number.
void ExpectCase(const Case& c, const CValueMap* vars)
{
    // Some formulas are 200001 characters long, so a failure message shows only the first 60.
    const std::string shown(c.text.substr(0, 60));
    SCOPED_TRACE(::testing::Message() << "formula \"" << shown << "\""
                                      << (c.text.size() > 60 ? "..." : ""));
    int valueResult = 0;
    double value = 0.0;
    const int parse = Evaluate(c.text, vars, valueResult, value);
    ASSERT_EQ(parse, c.parse);
    if (c.parse != kParsed || std::isnan(c.value)) {
        // After a failed parse the reason must be kNoValue whatever the row says; c.why counts
        // only for formulas that parse.
        EXPECT_EQ(valueResult, c.parse != kParsed ? CExpression::kNoValue : c.why);
        EXPECT_EQ(value, kUntouched);
    } else {
        EXPECT_EQ(valueResult, 0);
        EXPECT_EQ(value, c.value);  // exact: the parser must round like the compiler
        EXPECT_FALSE(value == 0.0 && std::signbit(value)) << "a zero prints as -0.00";
    }
}

TEST(ExpressionTest, FormulasWithoutNames)
{
    // Both "/" and "//" divide with fractions, so 7/2 is 3.5 and (3.5+2)*4-1//2 is 22 - 0.5 =
    // 21.5. Offsets count bytes from 0: in "1///2" the first two slashes form one operator and the
    // third, at 3, is wrong. An 'e' without digits does not belong to the number, so "2E" and
    // "1e-" fail at 1. A formula that ends too early fails at its length, after any blanks. The
    // last row needs its explicit length 4, because the text would otherwise end at the zero byte.
    static const Case cases[] = {
        {"1+2", kParsed, 3},
        {"(3.5+2)*4-1//2", kParsed, 21.5},
        {"1//2", kParsed, 0.5},
        {"7/2", kParsed, 3.5},
        {"2+3*4", kParsed, 14},
        {"(2+3)*4", kParsed, 20},
        {"2-3-4", kParsed, -5},
        {"8/4/2", kParsed, 1},
        {"8//4//2", kParsed, 1},
        {"((((1.5))))", kParsed, 1.5},
        {"0.1+0.2", kParsed, 0.1 + 0.2},
        {"0.37*2.8*(4.5-0.24)", kParsed, 0.37 * 2.8 * (4.5 - 0.24)},
        // unary signs
        {"2*-3", kParsed, -6},
        {"--3", kParsed, 3},
        {"-+-3", kParsed, 3},
        {"+5", kParsed, 5},
        {"-2+3", kParsed, 1},
        {"-(2+3)*2", kParsed, -10},
        {"-(-(-(4)))", kParsed, -4},
        {"1-(-1)", kParsed, 2},
        {"2//-4", kParsed, -0.5},
        // blanks and tabs between tokens
        {" \t1 +\t2 ", kParsed, 3},
        {"( 1 + 2 ) * - 3", kParsed, -9},
        {"- - 3", kParsed, 3},
        // number forms
        {"3.5", kParsed, 3.5},
        {".5", kParsed, 0.5},
        {"5.", kParsed, 5},
        {"00012", kParsed, 12},
        {"3.14159265358979", kParsed, 3.14159265358979},
        {"123456789.123456789", kParsed, 123456789.123456789},
        {"0.000000000000000000000000000001", kParsed, 1e-30},
        {"18446744073709551617", kParsed, 18446744073709551617.0},
        // exponents, as every other reader of numbers in the program takes them
        {"1e5", kParsed, 1e5},
        {"2.5E-3", kParsed, 2.5e-3},
        {"1e+2*3", kParsed, 300},
        {".5e1", kParsed, 5},
        {"1e-400", kParsed, 0},
        {"0e999", kParsed, 0},
        {"1e400", kParsed, kNoValue, kTooBig},
        {"1e2e3", 3, 0},
        // zero is never negative
        {"-0", kParsed, 0},
        {"0*-1", kParsed, 0},
        // parsed, but no value: a divisor of 0
        {"1/0", kParsed, kNoValue, kByZero},
        {"0/0", kParsed, kNoValue, kByZero},
        {"1//0", kParsed, kNoValue, kByZero},
        {"-1/0", kParsed, kNoValue, kByZero},
        {"1/(2-2)", kParsed, kNoValue, kByZero},
        {"1/(0*-1)", kParsed, kNoValue, kByZero},
        {"(1/0)*0", kParsed, kNoValue, kByZero},
        // parse failures at the offending byte
        {"", 0, 0},
        {"   ", 3, 0},
        {".", 0, 0},
        {"..5", 0, 0},
        {"1.2.3", 3, 0},
        {"2E", 1, 0},
        {"1e-", 1, 0},
        {"1e+A", 1, 0},
        {"2H", 1, 0},
        {"2 3", 2, 0},
        {"2(3)", 1, 0},
        {"1+", 2, 0},
        {"1+ ", 3, 0},
        {"1*/2", 2, 0},
        {"1///2", 3, 0},
        {"1/ /2", 3, 0},
        {"(1", 2, 0},
        {"((1)", 4, 0},
        {"1)", 1, 0},
        {"(1))", 3, 0},
        {"()", 1, 0},
        {")", 0, 0},
        {"5%", 1, 0},
        {"50%*2", 2, 0},
        {"1,5", 1, 0},
        {"1\xC3\xB7" "2", 1, 0},      // a typed division sign itself
        {"\xEF\xBC\x91", 0, 0},        // a full-width digit
        {"1\n+2", 1, 0},
        {"_A", 0, 0},
        {"A.5", 1, 0},
        {std::string_view("1+\0" "2", 4), 2, 0},
    };
    // No map is needed, as no formula of this table that parses contains a name.
    for (const Case& c : cases)
        ExpectCase(c, nullptr);
}

class ExpressionNamesTest : public ::testing::Test
{
protected:
    // H_2 is there to be a divisor of 0. Width2 is there while Width is not, so a name matched
    // only in part would show.
    CValueMap vars{{"A", 2.0}, {"L", 3.5}, {"H_2", 0.0}, {"Width2", 4.0}};
};

TEST_F(ExpressionNamesTest, NamesAreLookedUpInTheMap)
{
    // An unknown name is no parse error: the formula is taken and only Value fails. A name right
    // after a number, or a bracket right after a name, does not stand for multiplication and fails
    // at its own offset.
    static const Case cases[] = {
        {"A*L", kParsed, 7},
        {"2*A+Width2", kParsed, 8},
        {"-A", kParsed, -2},
        {"(A+L)//A", kParsed, 2.75},
        {"A/H_2", kParsed, kNoValue, kByZero},  // division by a name worth zero
        {"A+B", kParsed, kNoValue},        // unknown name
        {"a", kParsed, kNoValue},          // names are case-sensitive
        {"Width", kParsed, kNoValue},
        {"2A", 1, 0},
        {"A 2", 2, 0},
        {"A(2)", 1, 0},
    };
    for (const Case& c : cases)
        ExpectCase(c, &vars);
}

TEST_F(ExpressionNamesTest, LettersWithoutMapParseButHaveNoValue)
{
    // The names in "1+A-A" would cancel out, yet the formula has no value without them.
    for (std::string_view text : {"H", "2*H", "A*L", "1+A-A"})
        ExpectCase({text, kParsed, kNoValue}, nullptr);
    CValueMap empty;
    ExpectCase({"H", kParsed, kNoValue}, &empty);
}

// The object keeps looking into the caller's map, so later changes count without a new parse:
// 2*10+1 is 21, and with A set to 5 it is 51. The map therefore has to live as long as it is
// attached.
TEST_F(ExpressionNamesTest, MapIsReadWhenTheValueIsAsked)
{
    CExpression expression;
    ASSERT_EQ(expression.ChangeExpression("A*10+C"), kParsed);
    double value = kUntouched;
    EXPECT_EQ(expression.Value(value), 1);  // no map yet
    expression.AtachVariables(&vars);
    EXPECT_EQ(expression.Value(value), 1);  // C is missing
    vars["C"] = 1.0;
    ASSERT_EQ(expression.Value(value), 0);
    EXPECT_EQ(value, 21.0);
    vars["A"].SetValue(5.0);
    ASSERT_EQ(expression.Value(value), 0);
    EXPECT_EQ(value, 51.0);
    expression.AtachVariables(nullptr);
    EXPECT_EQ(expression.Value(value), 1);
}

// Infinity and NaN are refused as operands, not just as results: A/Inf would come out as a
// harmless 0 in plain floating-point arithmetic, yet it must give no value.
TEST_F(ExpressionNamesTest, NonFiniteValuesGiveNoValue)
{
    vars["Inf"] = std::numeric_limits<double>::infinity();
    vars["NaN"] = std::numeric_limits<double>::quiet_NaN();
    for (std::string_view text : {"Inf", "NaN*0", "A/Inf", "Inf-Inf"})
        ExpectCase({text, kParsed, kNoValue, kTooBig}, &vars);
}

// A double ends near 1.8e308. Once a step goes beyond that, the later steps must not hide it:
// 1/(1e308*10) would otherwise become 0.
TEST(ExpressionTest, OverflowGivesNoValueNeverInfinityOrZero)
{
    const std::string huge = "1" + std::string(400, '0');
    const std::string big = "1" + std::string(308, '0');  // 1e308, still finite
    ExpectCase({huge, kParsed, kNoValue, kTooBig}, nullptr);
    ExpectCase({big + "*10", kParsed, kNoValue, kTooBig}, nullptr);
    ExpectCase({"1/(" + big + "*10)", kParsed, kNoValue, kTooBig}, nullptr);
    ExpectCase({"0*" + huge, kParsed, kNoValue, kTooBig}, nullptr);
    ExpectCase({"1e308*10", kParsed, kNoValue, kTooBig}, nullptr);
    // Both faults occur in this formula; the division by zero comes first and stays the reported
    // reason.
    ExpectCase({"1/0*1e400", kParsed, kNoValue, kByZero}, nullptr);
    // Too small is no error: 1e-401 becomes 0, and 0 + 1 is 1.
    ExpectCase({"0." + std::string(400, '0') + "1+1", kParsed, 1.0}, nullptr);
}

TEST(ExpressionTest, ValueWithoutSuccessfulParseHasNoValue)
{
    CExpression expression;
    double value = kUntouched;
    EXPECT_EQ(expression.Value(value), 1);
    EXPECT_EQ(value, kUntouched);

    // A failed parse drops the formula parsed before.
    ASSERT_EQ(expression.ChangeExpression("2*3"), kParsed);
    // The text ends where the second factor should stand, so the offset is its length, 2. The
    // value 6 of the formula before must not come back.
    ASSERT_EQ(expression.ChangeExpression("2*"), 2);
    EXPECT_EQ(expression.Value(value), 1);
    EXPECT_EQ(value, kUntouched);

    // The same object takes a new formula.
    ASSERT_EQ(expression.ChangeExpression("4//8"), kParsed);
    ASSERT_EQ(expression.Value(value), 0);
    EXPECT_EQ(value, 0.5);
}

TEST(ExpressionTest, NumbersRoundLikeTheStandardLibrary)
{
    // A fixed seed gives the same numbers in each run with the same library, so a failure can be
    // repeated.
    std::mt19937_64 random(20200501);
    // Powers of ten, so that small and large numbers from 1e-8 up to 1e12 come equally often.
    std::uniform_real_distribution<double> magnitude(-8.0, 12.0);
    std::uniform_int_distribution<int> decimals(0, 20);
    for (int i = 0; i < 20000; ++i) {
        // The longest text has 13 digits, a point and 20 decimals, 34 characters in all, so the
        // buffer is large enough.
        char buffer[64];
        const double source = std::pow(10.0, magnitude(random));
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, source,
                                       std::chars_format::fixed, decimals(random)).ptr;
        const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
        // Read back from the printed text and not taken from source, because printing rounds:
        // 1234.56 without decimals is the text 1235.
        double expected = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        ExpectCase({text, kParsed, expected}, nullptr);
        // The same number with an exponent rounds the same.
        const auto scientific = std::to_chars(buffer, buffer + sizeof buffer, source,
                                              std::chars_format::scientific, decimals(random)).ptr;
        // This text reuses the buffer, so the earlier view must not be used from here on.
        const std::string_view withExponent(buffer, static_cast<std::size_t>(scientific - buffer));
        std::from_chars(withExponent.data(), withExponent.data() + withExponent.size(), expected);
        ExpectCase({withExponent, kParsed, expected}, nullptr);
        // One failure is enough; a rounding fault could otherwise be reported thousands of times.
        if (HasFailure())
            return;
    }
}

TEST(ExpressionTest, LongFormulaEvaluatesRight)
{
    std::string text = "1";
    for (int i = 1; i < 5000; ++i)
        text += "+1";
    ExpectCase({text, kParsed, 5000.0}, nullptr);

    // The same length with names: nothing can be folded while parsing.
    CValueMap vars{{"A", 1.0}, {"Bb", 0.5}};
    // Each added piece has 11 characters and is worth 1*0.5 - 1/0.5 = -1.5. The text reaches 10000
    // characters after 909 pieces, so the value is 1 - 1363.5 = -1362.5, which a double holds
    // exactly.
    std::string names = "A";
    while (names.size() < 10000)
        names += "+A*Bb-A//Bb";
    ExpectCase({names, kParsed, 1.0 - 1.5 * ((names.size() - 1) / 11)}, &vars);
}

TEST(ExpressionTest, NestingIsBounded)
{
    const int limit = CExpression::kMaxDepth;
    // Puts "A+(" in front once per level, so depth 2 gives A+(A+(A)). With A = 1 the value is the
    // depth plus 1.
    const auto nested = [](int depth, std::string_view inner) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "A+(";
        text += inner;
        text.append(static_cast<std::size_t>(depth), ')');
        return text;
    };
    // Every level keeps a value waiting, so the value stack outgrows any
    // small buffer.
    CValueMap vars{{"A", 1.0}};
    ExpectCase({nested(limit, "A"), kParsed, limit + 1.0}, &vars);
    // The bracket of level k, counted from 0, stands at 3k + 2. The first one too many is level
    // limit, hence the offset 3 * limit + 2.
    ExpectCase({nested(limit + 1, "A"), 3 * limit + 2, 0}, &vars);

    const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
    // Here the brackets stand side by side, so the first one too many is at offset limit. Parsing
    // must stop there instead of going 100000 levels deep.
    ExpectCase({deep, limit, 0}, nullptr);
    ExpectCase({std::string(limit, '(') + "1" + std::string(limit, ')'), kParsed, 1.0}, nullptr);

    // Signs are not nesting: any number of them is fine.
    ExpectCase({std::string(100000, '-') + "1", kParsed, 1.0}, nullptr);
    // An odd number of minus signs leaves the result negative, the even number above does not.
    ExpectCase({std::string(100001, '-') + "1", kParsed, -1.0}, nullptr);
}

TEST(ExpressionTest, CopiesAreIndependent)
{
    CValueMap vars{{"A", 3.0}};
    std::string text = "A";
    for (int i = 0; i < 200; ++i)
        text += "+A";  // long enough to leave the inline buffers
    CExpression original;
    original.AtachVariables(&vars);
    ASSERT_EQ(original.ChangeExpression(text), kParsed);

    // The copy takes over the attached map as well, as it gets a value without a map of its own.
    CExpression copy(original);
    // The original now holds another formula. Storage shared between the two would change the
    // copy, which must still give 201 * 3 = 603.
    ASSERT_EQ(original.ChangeExpression("1"), kParsed);
    double value = 0.0;
    ASSERT_EQ(copy.Value(value), 0);
    EXPECT_EQ(value, 603.0);

    // Assignment has to replace a long formula by a short one, leaving nothing of the old one.
    copy = original;
    ASSERT_EQ(copy.Value(value), 0);
    EXPECT_EQ(value, 1.0);
}

}  // namespace
