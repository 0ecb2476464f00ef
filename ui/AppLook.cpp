/*
 * Turns a look id into colours and a docking hint style, applies them to toolbars, docking panes
 * and the status bar, and stores the id on disk. Both ApplyLookTo overloads and the toolbar art
 * get their colours from ColoursOfLook, which copies an entry of the table in Look. Look also
 * remembers the last 立体样式 id in a static, so one lookup can change what a later out-of-range id
 * yields. The file functions pass ids through unchecked; Look does the range handling.
 */
#include "ui/AppLook.h"

#include "ui/CommandIds.h"
#include "platform/ProgramFolder.h"

#include <wx/aui/dockart.h>
#include <wx/aui/framemanager.h>
#include <wx/dc.h>
#include <wx/statusbr.h>

#include <array>
#include <cstdint>
#include <fstream>

namespace frame {

namespace {

// Takes 0xRRGGBB: 0x0A246A becomes red 0x0A, green 0x24, blue 0x6A.
wxColour Hex(unsigned rgb)
{
    return wxColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// The colours are plain unsigned values told apart by position alone, so two swapped arguments
// still compile.
LookColours Make(unsigned barTop, unsigned barBottom, unsigned border, unsigned hot,
                 unsigned capA, unsigned capAEnd, unsigned capI, unsigned capIEnd, unsigned capText,
                 unsigned pane, unsigned status, unsigned statusText, int gradient, bool smart)
{
    LookColours c;
    c.barTop = Hex(barTop);
    c.barBottom = Hex(barBottom);
    c.barBorder = Hex(border);
    c.hot = Hex(hot);
    c.captionActive = Hex(capA);
    c.captionActiveEnd = Hex(capAEnd);
    c.captionInactive = Hex(capI);
    c.captionInactiveEnd = Hex(capIEnd);
    c.captionText = Hex(capText);
    c.paneBackground = Hex(pane);
    c.statusBackground = Hex(status);
    c.statusText = Hex(statusText);
    c.captionGradient = gradient;
    c.smartDocking = smart;
    return c;
}

const LookColours& Look(int look)
{
    // Built on the first call and indexed by id, so the rows must stay in id order without gaps.
    static const std::array<LookColours, 9> looks{{
        // 210 经典灰色: flat grey, navy captions.
        Make(0xD4D0C8, 0xD4D0C8, 0x808080, 0xB6BDD2, 0x0A246A, 0xA6CAF0, 0x808080, 0xC0C0C0,
             0xFFFFFF, 0xD4D0C8, 0xD4D0C8, 0x000000, wxAUI_GRADIENT_HORIZONTAL, false),
        // 211 浅米色平面: flat light beige, lilac hot tools.
        Make(0xF6F5F0, 0xEFEDDE, 0xA8A79E, 0xC1D2EE, 0x7A96DF, 0xB6BDD2, 0xD4D0C8, 0xE5E3D9,
             0x000000, 0xEFEDDE, 0xE5E3D9, 0x000000, wxAUI_GRADIENT_NONE, false),
        // 212 米色蓝标题: beige bars, blue captions.
        Make(0xFEFEFE, 0xE3E2D8, 0xACA899, 0xF8D679, 0x0058EE, 0x3D95FF, 0x7A96DF, 0xA6CAF0,
             0xFFFFFF, 0xECE9D8, 0xECE9D8, 0x000000, wxAUI_GRADIENT_VERTICAL, false),
        // 213 蓝色渐变: blue gradient.
        Make(0xDDECFE, 0x81A9E2, 0x3B619C, 0xFFD68B, 0xC1D3FB, 0x90B3EE, 0xE3EFFF, 0xC4DAFA,
             0x15428B, 0xC4DAFA, 0xDDECFE, 0x15428B, wxAUI_GRADIENT_VERTICAL, true),
        // 214 白米色渐变: white to beige bars, blue captions.
        Make(0xFCFCFB, 0xE0DED5, 0xC1C2B8, 0xC1D2EE, 0x3D62B5, 0x8EB0E8, 0xCCC7BA, 0xE5E2D8,
             0xFFFFFF, 0xEEEDE5, 0xEEEDE5, 0x000000, wxAUI_GRADIENT_HORIZONTAL, true),
        // 215 立体样式, blue.
        Make(0xE3EFFF, 0xAFD2FF, 0x6593CF, 0xFFDB75, 0xBFDBFF, 0xA3C2EA, 0xE4ECF7, 0xCADDF4,
             0x15428B, 0xBFDBFF, 0xC9DDF6, 0x15428B, wxAUI_GRADIENT_VERTICAL, true),
        // 216 立体样式, black.
        Make(0x6A6A6A, 0x333333, 0x1E1E1E, 0xFFB95C, 0x7A7A7A, 0x4A4A4A, 0x5A5A5A, 0x404040,
             0xFFFFFF, 0x535353, 0x4C4C4C, 0xFFFFFF, wxAUI_GRADIENT_VERTICAL, true),
        // 217 立体样式, silver.
        Make(0xF7F8FA, 0xC9CED6, 0x8B949F, 0xFFD68B, 0xE2E5EA, 0xBEC4CD, 0xEEF0F3, 0xD6DAE0,
             0x3B3B3B, 0xD7DBE1, 0xDDE1E6, 0x3B3B3B, wxAUI_GRADIENT_VERTICAL, true),
        // 218 立体样式, aqua.
        Make(0xE4F2F4, 0xA6CED8, 0x5E9AA8, 0xFFD68B, 0xC8E3EA, 0x8FC0CD, 0xDDEDF1, 0xBBD9E1,
             0x1F4E5A, 0xB9D8E0, 0xCDE3E8, 0x1F4E5A, wxAUI_GRADIENT_VERTICAL, true),
    }};
    // The 立体样式 colour last applied, which a look id outside the range
    // keeps (blue before any).
    static int last2007 = cmd::ID_VIEW_APPLOOK_OFF_2007_BLUE;
    // Every lookup counts, not just ApplyLookTo: building a CLookToolBarArt for 217 also makes
    // silver the fallback, and id 300 then yields the silver row.
    if (look >= cmd::ID_VIEW_APPLOOK_OFF_2007_BLUE && look <= cmd::kLastLook)
        last2007 = look;
    if (look < cmd::kFirstLook || look > cmd::kLastLook)
        look = last2007;
    // The id is now between 210 and 218, so the index runs from 0 to 8.
    return looks[static_cast<std::size_t>(look - cmd::kFirstLook)];
}

}  // namespace

LookColours ColoursOfLook(int look)
{
    // A copy, so that setting smartDocking below leaves the shared table alone.
    LookColours colours = Look(look);
    // Every look outside the list docks the smart way, as 立体样式 does.
    if (look < cmd::kFirstLook || look > cmd::kLastLook)
        colours.smartDocking = true;
    return colours;
}

void ApplyLookTo(wxAuiManager& manager, int look)
{
    const LookColours c = ColoursOfLook(look);
    wxAuiDockArt* art = manager.GetArtProvider();
    art->SetColour(wxAUI_DOCKART_BACKGROUND_COLOUR, c.paneBackground);
    art->SetColour(wxAUI_DOCKART_SASH_COLOUR, c.paneBackground);
    art->SetColour(wxAUI_DOCKART_BORDER_COLOUR, c.barBorder);
    art->SetColour(wxAUI_DOCKART_GRIPPER_COLOUR, c.barBorder);
    art->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_COLOUR, c.captionActive);
    art->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_GRADIENT_COLOUR, c.captionActiveEnd);
    art->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_COLOUR, c.captionInactive);
    art->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_GRADIENT_COLOUR, c.captionInactiveEnd);
    art->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_TEXT_COLOUR, c.captionText);
    // Active and inactive captions share one text colour, so it has to be readable on both
    // gradients.
    art->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_TEXT_COLOUR, c.captionText);
    art->SetMetric(wxAUI_DOCKART_GRADIENT_TYPE, c.captionGradient);

    // Starts from the manager's present flags so that those unrelated to hints survive.
    unsigned flags = manager.GetFlags();
    // All hint bits go first; otherwise changing from 213 to 210 would leave the transparent hint
    // set beside the rectangle one.
    flags &= ~(wxAUI_MGR_TRANSPARENT_HINT | wxAUI_MGR_VENETIAN_BLINDS_HINT | wxAUI_MGR_RECTANGLE_HINT |
               wxAUI_MGR_HINT_FADE | wxAUI_MGR_NO_VENETIAN_BLINDS_FADE);
    if (c.smartDocking)
        flags |= wxAUI_MGR_TRANSPARENT_HINT | wxAUI_MGR_HINT_FADE | wxAUI_MGR_NO_VENETIAN_BLINDS_FADE;
    else
        flags |= wxAUI_MGR_RECTANGLE_HINT;
    manager.SetFlags(flags);
    // The manager lays out and repaints its panes with the new art settings only on Update.
    manager.Update();
}

void ApplyLookTo(wxStatusBar& statusBar, int look)
{
    const LookColours c = ColoursOfLook(look);
    statusBar.SetBackgroundColour(c.statusBackground);
    statusBar.SetForegroundColour(c.statusText);
    statusBar.Refresh();
}

// The colours are taken once here, so a change of look needs a new art object. m_look keeps the id
// as given, even when the colours came from the fallback.
CLookToolBarArt::CLookToolBarArt(int look) : m_look(look), m_colours(ColoursOfLook(look))
{
    // These two fields belong to the base class, whose drawing code still paints what is not
    // overridden here, such as the buttons.
    m_baseColour = m_colours.barTop;
    m_highlightColour = m_colours.hot;
}

// Copies the colours already held, without another lookup, so a clone looks the same even if the
// fallback colour has changed since. The caller owns the result.
wxAuiToolBarArt* CLookToolBarArt::Clone()
{
    return new CLookToolBarArt(*this);
}

void CLookToolBarArt::DrawBackground(wxDC& dc, wxWindow*, const wxRect& rect)
{
    // A bar docked at the side runs its gradient across, as a top bar does
    // from top to bottom.
    const bool horizontal = rect.width >= rect.height;
    // A 600 by 28 bar shades downwards, a 28 by 600 bar to the right; a square one counts as
    // horizontal.
    dc.GradientFillLinear(rect, m_colours.barTop, m_colours.barBottom,
                          horizontal ? wxSOUTH : wxEAST);
    dc.SetPen(wxPen(m_colours.barBorder));
    // DrawLine leaves out its end point, hence the + 1: for x 0 and width 100, GetRight() is 99
    // and the line covers pixels 0 to 99.
    dc.DrawLine(rect.GetLeft(), rect.GetBottom(), rect.GetRight() + 1, rect.GetBottom());
}

void CLookToolBarArt::DrawPlainBackground(wxDC& dc, wxWindow* wnd, const wxRect& rect)
{
    DrawBackground(dc, wnd, rect);
}

std::filesystem::path LookFilePath()
{
    return platform::ProgramPath("窗口样式.ini");
}

std::optional<int> ReadLookFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    // Unsigned, so that bytes above 0x7F are not sign-extended when widened below.
    unsigned char bytes[4] = {};
    if (!in.read(reinterpret_cast<char*>(bytes), 4))
        return std::nullopt;
    // Shifting makes the result independent of the machine's byte order: D7 00 00 00 reads as 215.
    const std::uint32_t value = std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) |
                                (std::uint32_t(bytes[2]) << 16) | (std::uint32_t(bytes[3]) << 24);
    // Going through int32 keeps negative values: FF FF FF FF reads as -1, which Look then treats
    // as out of range.
    return static_cast<int>(static_cast<std::int32_t>(value));
}

bool WriteLookFile(const std::filesystem::path& file, int look)
{
    // Unsigned before shifting, the mirror of ReadLookFile: 216 is written as D8 00 00 00.
    const auto value = static_cast<std::uint32_t>(static_cast<std::int32_t>(look));
    const char bytes[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                           static_cast<char>((value >> 16) & 0xFF),
                           static_cast<char>((value >> 24) & 0xFF)};
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(bytes, 4);
    // Closing flushes the buffer, so a write that fails only at that point still shows in the
    // state returned below.
    out.close();
    return static_cast<bool>(out);
}

}  // namespace frame
