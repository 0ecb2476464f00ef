/*
 * Cuts a pattern at its stars and fits the parts to a text in one pass from left to right, without
 * going back to try a later place.
 */
#include "platform/Wildcard.h"

namespace platform {

std::vector<std::string> SplitWildcard(std::string_view pattern)
{
    std::vector<std::string> parts;
    std::string run;
    for (const char c : pattern) {
        if (c != '*') {
            run += c;
            continue;
        }
        if (!run.empty())
            parts.push_back(std::move(run));
        // A moved-from string has no promised content, so it is emptied before the next run.
        run.clear();
        parts.emplace_back("*");
    }
    if (!run.empty())
        parts.push_back(std::move(run));
    return parts;
}

bool MatchWildcard(const std::vector<std::string>& parts, std::string_view text)
{
    std::string_view rest = text;
    for (std::size_t i = 0; i < parts.size();) {
        if (parts[i] != "*") {
            if (!rest.starts_with(parts[i]))
                return false;
            rest.remove_prefix(parts[i].size());
            ++i;
            continue;
        }
        if (i + 1 == parts.size())
            return true;
        if (parts[i + 1] == "*") {
            ++i;
            continue;
        }
        // "*a" on "banana" finds the a at 1, which leaves "nana"; as the last part must end the
        // text, the match fails.
        const std::size_t at = rest.find(parts[i + 1]);
        if (at == std::string_view::npos)
            return false;
        rest.remove_prefix(at + parts[i + 1].size());
        if (i + 2 == parts.size() && !rest.empty())
            return false;
        i += 2;
    }
    return true;
}

}  // namespace platform
