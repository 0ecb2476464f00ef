// Blanks around a text that a user typed or pasted, or that a cell held:
// a name, a formula or a number counts without them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The text without the spaces, tabs, CRs and LFs at its two ends; empty for
// a text of blanks only. Blanks inside the text stay. (Some readers also
// drop vertical tabs and form feeds, or only spaces and tabs: those keep
// their own sets.)
inline std::string TrimBlanks(std::string_view text)
{
    constexpr std::string_view kBlanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(kBlanks) - first + 1));
}

}  // namespace platform
