#include "platform/TrimBlanks.h"

#include <gtest/gtest.h>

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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::TrimBlanks(c.text), c.trimmed);
    }
}

}  // namespace
