/*
 * Cuts a size text into a sortable text and number in one walk over its bytes, so multi-byte
 * characters pass into the text unchanged.
 */
#include "tables/fill/SpecNumber.h"

void SplitSpecNumber(std::string_view size, std::string& text, std::string& number)
{
    constexpr std::string_view kBlanks = " \t\r\n\v\f";
    const size_t first = size.find_first_not_of(kBlanks);
    // An empty or blank size adds nothing to either output.
    if (first == std::string_view::npos)
        return;
    size = size.substr(first, size.find_last_not_of(kBlanks) - first + 1);

    // Only the number read here is trimmed below, not what the caller had.
    std::string part;
    bool inNumber = false;
    bool dotSeen = false;
    bool textSeen = false;
    for (const char c : size) {
        if ((c >= '0' && c <= '9') || c == '.') {
            if (dotSeen && c == '.')
                text += c;
            else
                part += c;
            inNumber = true;
            if (c == '.')
                dotSeen = true;
        } else {
            // Text before the first number does not end the walk, but text after a later one does:
            // in YJV-4x25 the x stops it, leaving 25 unread.
            if (inNumber && textSeen)
                break;
            text += c;
            inNumber = false;
            textSeen = true;
        }
    }
    if (!part.empty() && part.front() == '.')
        part.erase(0, 1);
    if (!part.empty() && part.back() == '.')
        part.pop_back();
    number += part;
}
