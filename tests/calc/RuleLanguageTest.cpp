/*
 * Checks the steps that turn a typed rule into something that can be worked out. NormaliseRule
 * folds characters and separates the braces' content from the tail, SplitRule cuts the result into
 * tokens, and ClassifyTokens then settles, by row kind, which candidates really are variables,
 * which ShapeOf sums up. TermCounter is tested for the order in which it returns counted terms,
 * since that order ends up in the formula text. ScaleLength is separate: it turns a measured value
 * and a drawing scale into a length.
 */
#include "calc/RuleLanguage.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

using calc::NormaliseRule;
using calc::RuleOptions;

TEST(NormaliseRuleTest, FoldsUpperCasesAndTakesBracesApart)
{
    struct Case
    {
        std::string_view rule;
        std::string_view expected;
        std::string_view tail;
    };
    // The first pair of braces wins: in a{X}b{Y} the text before it is dropped and all after it
    // becomes the tail, inner braces included. A closing brace ahead of the opening one is no
    // pair, so }X{ stays whole. Empty braces count as an empty rule and give X. The symbols @ and
    // $ replace (X+Y) and X+Y as text, without regard to precedence, which is why X+Y*2 becomes
    // $*2; once @ was put in, a later X+Y is left alone.
    static const Case cases[] = {
        {"x*2", "X*2", ""},
        {"（Ｘ＋ｙ）×２", "(Ｘ+ｙ)*2", ""},  // full-width letters stay as they are
        {"X×２÷４－１。５", "X*2//4-1.5", ""},
        {"【a】", "[A]", ""},
        {"", "X", ""},
        {"{X*2}+1", "X*2", "+1"},
        {"a{X}b{Y}", "X", "B{Y}"},
        {"{}+1", "X", "+1"},
        {"}X{", "}X{", ""},
        {"(X+Y)*2+X+Y", "@*2+X+Y", ""},
        {"X+Y*2", "$*2", ""},
        {"长度*2", "长度*2", ""},
    };
    for (const auto& c : cases) {
        const auto normal = NormaliseRule(c.rule);
        EXPECT_EQ(normal.rule, c.expected) << c.rule;
        EXPECT_EQ(normal.tail, c.tail) << c.rule;
    }
}

TEST(NormaliseRuleTest, Variants)
{
    RuleOptions related;
    related.foldDigits = false;
    EXPECT_EQ(NormaliseRule("G*０.5＋1", related).rule, "G*０.5+1");

    // With the symbols switched off both forms of X+Y shrink to a plain X, and with takeBraces off
    // the braces pass through untouched.
    RuleOptions recalc;
    recalc.takeBraces = false;
    recalc.xPlusYAsSymbols = false;
    EXPECT_EQ(NormaliseRule("(x+y)*2", recalc).rule, "X*2");
    EXPECT_EQ(NormaliseRule("X+Y", recalc).rule, "X");
    EXPECT_EQ(NormaliseRule("{X}+1", recalc).rule, "{X}+1");

    // This option moves the test for an empty rule ahead of the braces: a rule empty from the
    // start still becomes X, but one emptied by taking {} apart stays empty, where the default
    // gives X.
    RuleOptions relatedAlt;
    relatedAlt.emptyIsXBeforeBraces = true;
    EXPECT_EQ(NormaliseRule("", relatedAlt).rule, "X");
    EXPECT_EQ(NormaliseRule("{}+1", relatedAlt).rule, "");
}

TEST(SplitRuleTest, TokensAndCandidates)
{
    auto tokens = calc::SplitRule("@*2+X2+AB-(Q)/墙.5+墙");
    // Flag 1 marks a candidate variable, a letter standing alone or a symbol such as @. Runs like
    // X2, AB or 墙.5 stay one token with flag 0, so their letters are never replaced.
    const std::vector<CHAIFENGUIZE> expected = {
        {1, "@"}, {0, "*"}, {0, "2"},  {0, "+"}, {0, "X2"}, {0, "+"}, {0, "AB"}, {0, "-"}, {0, "("},
        {1, "Q"}, {0, ")"}, {0, "/"}, {0, "墙.5"}, {0, "+"}, {0, "墙"},
    };
    EXPECT_EQ(tokens, expected);

    // Splitting knows nothing of the row, so Q is still a candidate until this call clears its
    // flag at index 9.
    calc::ClassifyTokens(tokens, calc::RowKind::Main);
    EXPECT_EQ(tokens[0].iFlag, 1);
    EXPECT_EQ(tokens[9].iFlag, 0) << "an unknown letter is a literal";

    auto related = calc::SplitRule("G*D+H*N+X");
    calc::ClassifyTokens(related, calc::RowKind::Related);
    const auto shape = calc::ShapeOf(related, calc::RowKind::Related);
    EXPECT_TRUE(shape.rowVariables);
    EXPECT_TRUE(shape.elementVariables);

    // D is a row variable in a related row alone; in a main row the same letter drops to a
    // literal.
    auto main = calc::SplitRule("D*2");
    calc::ClassifyTokens(main, calc::RowKind::Main);
    const auto mainShape = calc::ShapeOf(main, calc::RowKind::Main);
    EXPECT_FALSE(mainShape.rowVariables);
    EXPECT_FALSE(mainShape.elementVariables);
    EXPECT_TRUE(mainShape.literals);
}

TEST(TermCounterTest, WalksBucketsAscendingLatestNewTermFirst)
{
    // "2.00" and "10.00" share bucket 13, "8.00" and "3.50" bucket 7, "A" and
    // "1.00" bucket 14; "1.00[墙]" lands in bucket 2 by its GBK bytes.
    EXPECT_EQ(calc::MfcStringHash("2.00") % 17, 13u);
    EXPECT_EQ(calc::MfcStringHash("10.00") % 17, 13u);
    EXPECT_EQ(calc::MfcStringHash("A"), 65u);
    // Bytes of 0x80 and more count negative (signed bytes).
    EXPECT_EQ(calc::MfcStringHash("\xB9"), 0xFFFFFFB9u);
    EXPECT_EQ(calc::MfcStringHash("\xB9\xA4"), 0xFFFFFFB9u * 33u + 0xFFFFFFA4u);

    calc::TermCounter counter;
    for (const char* term : {"2.00", "A", "8.00", "10.00", "1.00[墙]", "3.50", "2.00", "1.00", "8.00", "2.00"})
        counter.Add(term);
    // A term keeps the place of its first sight: 2.00 is added three times, the last of them at
    // the very end, and still follows 10.00, which was new after it.
    const std::vector<std::pair<std::string, int>> expected = {
        {"1.00[墙]", 1}, {"3.50", 1}, {"8.00", 2}, {"10.00", 1}, {"2.00", 3}, {"1.00", 1}, {"A", 1},
    };
    EXPECT_EQ(counter.InOrder(), expected);

    counter.Clear();
    EXPECT_TRUE(counter.Empty());
    counter.Add("😀");  // no GBK form: hashed on its UTF-8 bytes, still counted
    EXPECT_EQ(counter.InOrder().size(), 1u);
}

// Rows with many distinct terms are counted through an index instead of a
// scan; the walking order must not notice, nor must a counter used again.
TEST(TermCounterTest, ManyTermsWalkAsFewDo)
{
    // The 120 additions hold 63 distinct terms. Each remainder from 0 to 44 turns up with .50, and
    // the 18 multiples of 7 below 120 add one .00*[墙] term each.
    std::vector<std::string> terms;
    for (int i = 0; i < 120; ++i)
        terms.push_back(std::to_string(i % 45) + (i % 7 == 0 ? ".00*[墙]" : ".50"));

    // The walk as the framework's map makes it: a list per bucket in order
    // of first sight, buckets ascending, each list from its end.
    std::vector<std::pair<std::string, int>> lists[calc::TermCounter::kBuckets];
    for (const auto& term : terms) {
        // The bucket comes from the GBK bytes while the list keeps the UTF-8 text, so the hash
        // must be taken after the conversion or the marked terms would land elsewhere.
        auto& list = lists[calc::MfcStringHash(platform::Utf8ToGbk(term)) % calc::TermCounter::kBuckets];
        const auto found = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first == term; });
        if (found == list.end())
            list.emplace_back(term, 1);
        else
            ++found->second;
    }
    std::vector<std::pair<std::string, int>> expected;
    for (const auto& list : lists)
        expected.insert(expected.end(), list.rbegin(), list.rend());

    calc::TermCounter counter;
    // The second pass must give the same counts and order, which fails if Clear() leaves anything
    // of the first behind.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& term : terms)
            counter.Add(term);
        EXPECT_EQ(counter.InOrder(), expected) << "pass " << pass;
        counter.Clear();
        counter.Add("7");  // fewer terms after many: nothing of the earlier row remains
        EXPECT_EQ(counter.InOrder(), (std::vector<std::pair<std::string, int>>{{"7", 1}}));
        counter.Clear();
    }
}

TEST(ScaleLengthTest, Cases)
{
    struct Case
    {
        double value;
        std::string_view scale;
        std::optional<double> expected;
    };
    // The length is value / 1000 * right / left: 2500 at 1:100 gives 2.5 * 100 = 250, and 1000 at
    // 2:1 gives 0.5. Both sides must be positive, finite numbers with exactly one colon between
    // them, and a result too large for a double counts as no length.
    static const Case cases[] = {
        {2500, "1:100", 250.0},   {1000, "1:50", 50.0},  {1000, "2:1", 0.5},
        {1000, " 1 : 100 ", 100.0}, {7, "1:1000", 7.0},
        {1000, "", std::nullopt}, {1000, "100", std::nullopt}, {1000, "0:100", std::nullopt},
        {1000, "1:0", std::nullopt}, {1000, "-1:100", std::nullopt}, {1000, "a:100", std::nullopt},
        {1000, "1:100:2", std::nullopt}, {1000, "1:inf", std::nullopt}, {1e308, "1e-300:1e300", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto length = ScaleLength(c.value, c.scale);
        EXPECT_EQ(length.has_value(), c.expected.has_value()) << c.scale;
        // EXPECT_EQ does not stop the test, so both sides are checked again before they are
        // dereferenced.
        if (length && c.expected) {
            EXPECT_DOUBLE_EQ(*length, *c.expected) << c.scale;
        }
    }
    EXPECT_EQ(ScaleLength(2500, "mm", "1:100"), 250.0);
}

}  // namespace
