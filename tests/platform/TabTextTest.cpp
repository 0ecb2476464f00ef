#include "platform/TabText.h"

#include <gtest/gtest.h>

namespace {

using platform::TabTextRows;

TEST(TabText, SplitsLinesOfEitherEndAndUnquotesFieldsHoldingLineBreaks)
{
    const struct {
        const char* text;
        TabTextRows rows;
    } cases[] = {
        {"a\tb\r\nc\td\r\n", {{"a", "b"}, {"c", "d"}}},
        {"a\r\nb", {{"a"}, {"b"}}},                                  // a last line without its end
        {"a\nb\n", {{"a"}, {"b"}}},                                  // lone LF ends
        {"\"x\r\ny\"\tz\r\n", {{"x\ny", "z"}}},                      // a quoted line break
        {"\"q\"\t5\"\r\n", {{"\"q\"", "5\""}}},                      // quotes without a line break stay
        {"\"open\tb\r\n", {{"\"open", "b"}}},                        // an unclosed quote is text
        {"\t\r\n", {{"", ""}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::SplitTabText(c.text), c.rows);
    }
}

TEST(TabText, JoinedCellsSplitBackIntoTheSameCells)
{
    const TabTextRows rows{{"两\n行", "b"}, {"", "c\"d"}};
    const std::string text = platform::JoinTabText(rows);
    EXPECT_EQ(text, "\"两\n行\"\tb\r\n\tc\"d\r\n");
    EXPECT_EQ(platform::SplitTabText(text), rows);
}

}  // namespace
