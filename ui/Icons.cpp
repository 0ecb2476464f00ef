/*
 * Turns SVG into bitmap bundles, from icon files in the program folder or from text built here.
 * CommandIcon leads to IconByName, which looks in its cache, then on disk, and settles for a
 * built-in tile. The swatches skip both cache and disk and are built anew on each call.
 */
#include "ui/Icons.h"

#include "platform/ProgramFolder.h"
#include "platform/WxText.h"


#include <map>
#include <system_error>

namespace frame {

namespace {

constexpr const char* kMissingIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)"
    R"(<rect x="3" y="3" width="18" height="18" rx="3" fill="#cbd5e0" stroke="#718096" stroke-width="2"/>)"
    R"(</svg>)";

wxBitmapBundle FromSvgText(const std::string& svg)
{
    // FromSVG parses in place, so it gets a copy it may change.
    std::string copy = svg;
    return wxBitmapBundle::FromSVG(copy.data(), kIconSize);
}

// The form an SVG fill attribute takes: wxColour(255, 0, 0) gives "#FF0000".
std::string HexColour(const wxColour& colour)
{
    return platform::ToUtf8(colour.GetAsString(wxC2S_HTML_SYNTAX));
}

}  // namespace

wxBitmapBundle IconByName(const std::string& name)
{
    // Keyed by the whole path: tests point the program folder elsewhere.
    static std::map<std::filesystem::path, wxBitmapBundle> cache;
    const auto file = platform::ProgramPath("icons/" + name + ".svg");
    if (auto found = cache.find(file); found != cache.end())
        return found->second;

    wxBitmapBundle icon;
    // The error_code overload keeps an unreadable path from throwing; it is treated like a missing
    // file.
    if (std::error_code ec; std::filesystem::is_regular_file(file, ec)) {
        icon = wxBitmapBundle::FromSVGFile(platform::PathToWx(file), kIconSize);
    }
    // Covers both a file that was not there and one that did not parse, since either leaves the
    // bundle not OK.
    if (!icon.IsOk())
        icon = FromSvgText(kMissingIcon);
    // The grey tile is cached under the path too, so a missing file is looked for once and not
    // again at each request.
    cache.emplace(file, icon);
    return icon;
}

wxBitmapBundle CommandIcon(int commandId)
{
    return IconByName(std::to_string(commandId));
}

wxBitmapBundle ColourSwatch(const wxColour& colour)
{
    const std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)"
        R"(<rect x="3" y="3" width="18" height="18" fill=")" +
        HexColour(colour) + R"(" stroke="#333333" stroke-width="2"/></svg>)";
    return FromSvgText(svg);
}

wxBitmapBundle MoreColoursSwatch()
{
    return FromSvgText(
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)"
        R"(<rect x="3" y="3" width="9" height="9" fill="#ff0000"/>)"
        R"(<rect x="12" y="3" width="9" height="9" fill="#ffff00"/>)"
        R"(<rect x="3" y="12" width="9" height="9" fill="#0080ff"/>)"
        R"(<rect x="12" y="12" width="9" height="9" fill="#00c000"/>)"
        R"(<rect x="3" y="3" width="18" height="18" fill="none" stroke="#333333" stroke-width="2"/>)"
        R"(</svg>)");
}

}  // namespace frame
