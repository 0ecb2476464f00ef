// Patterns with "*" as the tables' find and filter lists read them: a left
// to right scan in which each "*" takes the first place where the part after
// it stands, so "*a" fits only a text whose first "a" ends it. Texts are
// UTF-8; a part found never begins inside a character.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The pattern as runs of other characters and a "*" part for every "*":
// "ab*cd" gives "ab", "*", "cd"; "**a" gives "*", "*", "a".
std::vector<std::string> SplitWildcard(std::string_view pattern);
// Whether the text fits the parts: every literal part where the scan stands,
// a "*" skipping to the first place of the part after it, a last "*" taking
// the rest; no parts fit every text.
bool MatchWildcard(const std::vector<std::string>& parts, std::string_view text);

}  // namespace platform
