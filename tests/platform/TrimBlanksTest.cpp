#include "platform/TrimBlanks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TrimBlanks, DropsSpacesTabsAndLineBreaksAtBothEndsOnly)
{
    const struct {
        const char* text;
        const char* trimmed;
    } cases[] = {
        {"  面积 \t\r\n", "面积"},
        {"\r\n2 + 3\t", "2 + 3"},  // blanks inside stay
        {"x", "x"},
        {" \t\r\n ", ""},          // blanks only
        {"", ""},
        {"\va\f", "\va\f"},        // vertical tab and form feed are no blanks here
        // The full-width blank a Chinese input method types.
        {"\u3000", ""},
        {"\u3000 \u3000\t", ""},
        {"\u3000墙\u3000", "墙"},
        {" \u3000踢脚 线\u3000\r\n", "踢脚 线"},
        {"墙\u3000面", "墙\u3000面"},  // inside stays
        {"\u3001", "\u3001"},          // the ideographic comma is no blank
        {"\xE3\x80", "\xE3\x80"},    // a cut sequence is no blank either
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::TrimBlanks(c.text), c.trimmed);
        EXPECT_EQ(platform::IsBlank(c.text), std::string(c.trimmed).empty());
    }
}

}  // namespace
