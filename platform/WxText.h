// Conversions at the window boundary: text in memory is UTF-8 std::string,
// window code uses wxString. Always convert through these, never through
// wxString's implicit narrow conversions, which use the locale.
#pragma once

#include <wx/string.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

inline wxString ToWx(std::string_view utf8)
{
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
