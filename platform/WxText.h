// Conversions at the window boundary: text in memory is UTF-8 std::string,
// window code uses wxString. Always convert through these, never through
// wxString's implicit narrow conversions, which use the locale.
#pragma once

#include <algorithm>

#include <wx/string.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

inline wxString ToWx(std::string_view utf8)
{
    // Most texts of rows and grids are empty or plain ASCII (numbers,
    // formulas, codes): those need no UTF-8 decoding.
    if (utf8.empty())
        return wxString();
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return wxString::FromAscii(utf8.data(), utf8.size());
    return wxString::FromUTF8(utf8.data(), utf8.size());
}

inline std::string ToUtf8(const wxString& text)
{
    const wxScopedCharBuffer buf = text.utf8_str();
    return std::string(buf.data(), buf.length());
}

inline wxString PathToWx(const std::filesystem::path& path)
{
    return ToWx(std::string_view(path.native()));
}

inline std::filesystem::path WxToPath(const wxString& text)
{
    return std::filesystem::path(ToUtf8(text));
}

}  // namespace platform
