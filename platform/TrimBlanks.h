// Blanks around a text that a user typed or pasted, or that a cell held:
// a name, a formula or a number counts without them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The ideographic space (U+3000) in UTF-8: what a Chinese input method
// types for a blank in full-width mode.
inline constexpr std::string_view kFullWidthBlank = "\xE3\x80\x80";

// The text without the spaces, tabs, CRs, LFs and full-width blanks at its
// two ends; empty for a text of blanks only. Blanks inside the text stay.
// (Some readers also drop vertical tabs and form feeds, or only spaces and
// tabs: those keep their own sets.)
inline std::string_view TrimmedBlanks(std::string_view text)
{
    constexpr std::string_view kBlanks = " \t\r\n";
    for (;;) {
        if (!text.empty() && kBlanks.find(text.front()) != std::string_view::npos)
            text.remove_prefix(1);
        else if (text.starts_with(kFullWidthBlank))
            text.remove_prefix(kFullWidthBlank.size());
        else
            break;
    }
    for (;;) {
        if (!text.empty() && kBlanks.find(text.back()) != std::string_view::npos)
            text.remove_suffix(1);
        else if (text.ends_with(kFullWidthBlank))
            text.remove_suffix(kFullWidthBlank.size());
        else
            break;
    }
    return text;
}

inline std::string TrimBlanks(std::string_view text)
{
    return std::string(TrimmedBlanks(text));
}

// Whether a text holds blanks only (or nothing): a name like that names
// nothing, and every place that takes a name refuses it.
inline bool IsBlank(std::string_view text)
{
    return TrimmedBlanks(text).empty();
}

}  // namespace platform
