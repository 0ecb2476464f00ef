// The number every numbered name in a folder takes: the first one nothing
// holds, within its bound.
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <set>

namespace {

TEST(FirstFreeNumber, TakesTheFirstNumberNothingHoldsWithinItsBound)
{
    struct Case {
        int from;
        std::set<int> held;
        int last;
        std::optional<int> free;
    };
    const Case cases[] = {
        {1, {}, INT_MAX, 1},
        {1, {1, 2, 4}, INT_MAX, 3},      // a gap is taken before the numbers above it
        {0, {0}, INT_MAX, 1},
        {1, {1, 2, 3}, 3, std::nullopt}, // every number up to the bound held
        {INT_MAX, {INT_MAX}, INT_MAX, std::nullopt},  // no step past the largest number
    };
    for (const Case& c : cases) {
        int asked = 0;
        const auto held = [&](int n) {
            ++asked;
            return c.held.count(n) > 0;
        };
        EXPECT_EQ(platform::FirstFreeNumber(c.from, held, c.last), c.free);
        EXPECT_LE(asked, static_cast<int>(c.held.size()) + 1);
    }
}

}  // namespace
