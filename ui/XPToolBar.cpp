/*
 * Paints toolbar items from their state bits and carries arrow clicks to the toolbar's parent. The
 * art object derives its greys from the system face colour through HSL and draws glow first,
 * picture on top. The toolbar keeps its indeterminate mark in the item's user data, where the art
 * finds it, and marks a button sticky while the parent handles its arrow, which the art paints as
 * pressed.
 */
#include "ui/XPToolBar.h"

#include <wx/aui/framemanager.h>
#include <wx/dc.h>
#include <wx/image.h>
#include <wx/settings.h>

#include <algorithm>
#include <cmath>

namespace frame {

namespace {

// The bar's grey gradient and the two orange glows.
const wxColour kBarTop(0xF7, 0xF7, 0xF7);
const wxColour kBarBottom(0xD6, 0xD6, 0xD6);
const wxColour kHotTop(0xFF, 0xF3, 0xD1);     // light orange: hot button
const wxColour kHotBottom(0xFF, 0xD0, 0x8A);
const wxColour kPressedTop(0xFF, 0xB8, 0x6C); // deep orange: pressed or checked
const wxColour kPressedBottom(0xF2, 0x8A, 0x2E);

constexpr int kArrowWidth = 14;
constexpr int kPressedArrowWidth = 13;

// Bit 0 of an item's user data; the remaining bits are left to other uses.
constexpr long kIndeterminateFlag = 1;

// Gives one colour channel for hue t, in turns: it climbs from p to q over the first sixth, stays
// at q to one half, falls back by two thirds, then rests at p. One wrap each way is enough, as
// callers shift a hue of 0 to 1 by a third at most.
double HueToChannel(double p, double q, double t)
{
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 1.0 / 2)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

int ToByte(double value)
{
    // Rounds to nearest rather than truncating: 0.5 gives 127.5, hence 128. The clamp absorbs
    // small floating-point overshoot.
    return std::clamp(static_cast<int>(std::lround(value * 255.0)), 0, 255);
}

wxColour Face()
{
    return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
}

// A one-colour picture of the bitmap's shape.
wxBitmap Silhouette(const wxBitmap& bitmap, const wxColour& colour)
{
    wxImage image = bitmap.ConvertToImage();
    // Pictures without an alpha channel need one before GetAlpha can be asked for.
    if (!image.HasAlpha())
        image.InitAlpha();
    // Only the colour is replaced. Partly transparent pixels keep their alpha, so soft edges stay
    // soft.
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetAlpha(x, y) > 0)
                image.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
    return wxBitmap(image);
}

void DrawArrow(wxDC& dc, const wxRect& area, const wxColour& colour)
{
    // Rows of 5, 3 and 1 pixels, centred in the arrow's strip.
    const int cx = area.x + area.width / 2;
    const int cy = area.y + area.height / 2 - 1;
    dc.SetPen(wxPen(colour));
    for (int row = 0; row < 3; ++row) {
        const int half = 2 - row;
        // DrawLine leaves out its end point, hence the extra 1: with half = 2 it covers cx - 2 to
        // cx + 2, five pixels.
        dc.DrawLine(cx - half, cy + row, cx + half + 1, cy + row);
    }
}

bool IsIndeterminate(const wxAuiToolBarItem& item)
{
    return (item.GetUserData() & kIndeterminateFlag) != 0;
}

}  // namespace

// Works in fractions of 1 and scales to bytes at the end. For (255, 128, 0), lightness is 0.5 and
// saturation 1, and the hue is 0.502 / 6 of a turn, giving hue 21, saturation 255, lightness 128.
Hsl RgbToHsl(const wxColour& colour)
{
    const double r = colour.Red() / 255.0;
    const double g = colour.Green() / 255.0;
    const double b = colour.Blue() / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double l = (max + min) / 2;
    double h = 0;
    double s = 0;
    // Greys have no spread to divide by; they keep hue and saturation 0.
    if (max != min) {
        const double d = max - min;
        s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
        // The strongest channel picks the third of the colour circle, counted in sixths. Reds
        // leaning to blue would come out negative, so they get a full 6 added.
        if (max == r)
            h = (g - b) / d + (g < b ? 6 : 0);
        else if (max == g)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        h /= 6;
    }
    return Hsl{ToByte(h), ToByte(s), ToByte(l)};
}

wxColour HslToRgb(const Hsl& hsl)
{
    const double h = hsl.hue / 255.0;
    const double s = hsl.saturation / 255.0;
    const double l = hsl.lightness / 255.0;
    // A grey needs no hue; all three channels equal the lightness.
    if (s == 0)
        return wxColour(ToByte(l), ToByte(l), ToByte(l));
    // q is the strongest channel and p the weakest, with the lightness halfway between. Red and
    // blue are read a third of a turn either side of the hue.
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    return wxColour(ToByte(HueToChannel(p, q, h + 1.0 / 3)), ToByte(HueToChannel(p, q, h)),
                    ToByte(HueToChannel(p, q, h - 1.0 / 3)));
}

wxColour LightenedFace(const wxColour& face)
{
    Hsl hsl = RgbToHsl(face);
    // Moves about a fifth of the way to white: 100 becomes 131, 240 becomes 243, and 255 stays.
    hsl.lightness = std::min(255, hsl.lightness + (5100 - 20 * hsl.lightness) / 100);
    return HslToRgb(hsl);
}

wxColour SeparatorColour(const wxColour& face)
{
    Hsl hsl = RgbToHsl(face);
    // Multiplying before dividing keeps the integer precision: 240 becomes 204, where 17 / 20
    // first would give 0.
    hsl.lightness = hsl.lightness * 17 / 20;
    return HslToRgb(hsl);
}

void CXPToolBarArt::DrawBackground(wxDC& dc, wxWindow* wnd, const wxRect& rect)
{
    dc.GradientFillLinear(rect, kBarTop, kBarBottom, wxSOUTH);
    // A label set on the toolbar window appears as a caption at the right end, over the gradient.
    const wxString text = wnd ? wnd->GetLabel() : wxString();
    if (!text.empty()) {
        dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
        dc.DrawLabel(text, rect, wxALIGN_RIGHT | wxALIGN_CENTRE_VERTICAL);
    }
    dc.SetPen(wxPen(LightenedFace(Face())));
    dc.DrawLine(rect.GetLeft(), rect.GetBottom(), rect.GetRight() + 1, rect.GetBottom());
}

void CXPToolBarArt::DrawPlainBackground(wxDC& dc, wxWindow* wnd, const wxRect& rect)
{
    DrawBackground(dc, wnd, rect);
}

void CXPToolBarArt::DrawButton(wxDC& dc, wxWindow* wnd, const wxAuiToolBarItem& item,
                               const wxRect& rect)
{
    const int state = item.GetState();
    const bool disabled = (state & wxAUI_BUTTON_STATE_DISABLED) != 0;
    const bool hot = (state & wxAUI_BUTTON_STATE_HOVER) != 0 && !disabled;
    // Sticky counts as pressed, which keeps the glow while an arrow's menu is open.
    const bool pressed = (state & wxAUI_BUTTON_STATE_PRESSED) != 0 || item.IsSticky();
    const bool checked = (state & wxAUI_BUTTON_STATE_CHECKED) != 0;

    // Indeterminate takes precedence over checked, pressed and hot, so such a button shows just
    // the outline.
    if (IsIndeterminate(item)) {
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(rect);
    } else if (checked || pressed) {
        dc.GradientFillLinear(rect, kPressedTop, kPressedBottom, wxSOUTH);
    } else if (hot) {
        dc.GradientFillLinear(rect, kHotTop, kHotBottom, wxSOUTH);
    }

    const wxBitmap bitmap = item.GetBitmapFor(wnd);
    if (!bitmap.IsOk())
        return;
    const int x = rect.x + (rect.width - bitmap.GetLogicalWidth()) / 2;
    const int y = rect.y + (rect.height - bitmap.GetLogicalHeight()) / 2;
    if (!disabled) {
        dc.DrawBitmap(bitmap, x, y, true);
        return;
    }
    // The face fill paints over any glow or outline drawn above, so a disabled button looks the
    // same whether checked or not.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(LightenedFace(Face())));
    dc.DrawRectangle(rect);
    dc.DrawBitmap(Silhouette(bitmap, wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)),
                  rect.x + 3, rect.y + 3, true);
}

void CXPToolBarArt::DrawDropDownButton(wxDC& dc, wxWindow* wnd, const wxAuiToolBarItem& item,
                                       const wxRect& rect)
{
    const int state = item.GetState();
    const bool disabled = (state & wxAUI_BUTTON_STATE_DISABLED) != 0;
    const bool hot = (state & wxAUI_BUTTON_STATE_HOVER) != 0 && !disabled;
    const bool pressed = (state & wxAUI_BUTTON_STATE_PRESSED) != 0;

    // Pressed on its main part, the glow leaves the arrow out.
    wxRect main = rect;
    // In a 40-pixel button the glow then covers the left 27. A sticky button glows over its full
    // width, arrow included.
    if (pressed && !item.IsSticky())
        main.width = std::max(0, main.width - kPressedArrowWidth);
    if (item.IsSticky() || pressed || (state & wxAUI_BUTTON_STATE_CHECKED))
        dc.GradientFillLinear(item.IsSticky() ? rect : main, kPressedTop, kPressedBottom, wxSOUTH);
    else if (hot)
        dc.GradientFillLinear(rect, kHotTop, kHotBottom, wxSOUTH);

    // GetRight is the last pixel inside, so 1 is added back: for x = 0 and width 40 the strip runs
    // from 26 to 39.
    const wxRect arrow(rect.GetRight() - kArrowWidth + 1, rect.y, kArrowWidth, rect.height);
    const wxColour arrowColour =
        hot ? *wxBLACK
            : wxSystemSettings::GetColour(disabled ? wxSYS_COLOUR_GRAYTEXT : wxSYS_COLOUR_BTNTEXT);
    DrawArrow(dc, arrow, arrowColour);

    wxAuiToolBarItem rest(item);
    rest.SetState(state & ~(wxAUI_BUTTON_STATE_HOVER | wxAUI_BUTTON_STATE_PRESSED |
                            wxAUI_BUTTON_STATE_CHECKED));
    rest.SetSticky(false);
    wxRect imageArea = rect;
    imageArea.width = std::max(0, rect.width - kArrowWidth);
    // The glow is drawn already; only the picture remains.
    const wxBitmap bitmap = rest.GetBitmapFor(wnd);
    if (!bitmap.IsOk())
        return;
    // Centred in what the arrow leaves: a 16-pixel picture in a 40-pixel button starts 5 pixels
    // in.
    const int x = imageArea.x + (imageArea.width - bitmap.GetLogicalWidth()) / 2;
    const int y = imageArea.y + (imageArea.height - bitmap.GetLogicalHeight()) / 2;
    if (disabled)
        dc.DrawBitmap(Silhouette(bitmap, wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)),
                      imageArea.x + 3, imageArea.y + 3, true);
    else
        dc.DrawBitmap(bitmap, x, y, true);
}

void CXPToolBarArt::DrawSeparator(wxDC& dc, wxWindow*, const wxRect& rect)
{
    dc.SetPen(wxPen(SeparatorColour(Face())));
    // The area's own shape decides the direction: wide or square gets a horizontal line, tall a
    // vertical one.
    if (rect.width >= rect.height) {
        const int y = rect.GetBottom() - 4;
        dc.DrawLine(rect.x + 2, y, rect.GetRight() - 1, y);
    } else {
        const int x = rect.x + rect.width / 2 - 1;
        dc.DrawLine(x, rect.y + 2, x, rect.GetBottom() - 1);
    }
}

void CXPToolBarArt::DrawGripper(wxDC& dc, wxWindow*, const wxRect& rect)
{
    // A strip of alternate lines: rows set on a bar docked at the top,
    // columns set on a bar docked at the side.
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    // Each mark is three pixels long and six pixels stay free at the start. A height of 30 from y
    // = 0 gives rows 6 to 22, nine marks; a very short strip gets none.
    if (rect.height >= rect.width) {
        const int x = rect.x + 4;
        for (int y = rect.y + 6; y < rect.GetBottom() - 6; y += 2)
            dc.DrawLine(x, y, x + 3, y);
    } else {
        const int y = rect.y + 4;
        for (int x = rect.x + 6; x < rect.GetRight() - 6; x += 2)
            dc.DrawLine(x, y, x, y + 3);
    }
}

}  // namespace frame

CXPToolBar::CXPToolBar(wxWindow* parent, wxWindowID id, long style)
    : CDeferredPaintToolBar(parent, id, style)
{
    Bind(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, &CXPToolBar::OnDropDown, this);
}

void CXPToolBar::SetFlatDropDownStyle()
{
    // The toolbar takes ownership of the art object. Realize comes last because it measures the
    // items with the new art and margins.
    SetArtProvider(new frame::CXPToolBarArt);
    SetMargins(2, 3, 2, 2);
    Realize();
}

void CXPToolBar::SetToolIndeterminate(int id, bool indeterminate)
{
    if (wxAuiToolBarItem* item = FindTool(id)) {
        const long data = item->GetUserData();
        // Sets or clears just the one bit: user data 4 becomes 5 and returns to 4. An unknown id
        // changes nothing.
        item->SetUserData(indeterminate ? (data | frame::kIndeterminateFlag)
                                    : (data & ~frame::kIndeterminateFlag));
        Refresh(false);
    }
}

bool CXPToolBar::GetToolIndeterminate(int id) const
{
    const wxAuiToolBarItem* item = FindTool(id);
    // An unknown id reads as not indeterminate.
    return item && frame::IsIndeterminate(*item);
}

void CXPToolBar::OnDropDown(wxAuiToolBarEvent& event)
{
    // A click on the main part is skipped, so the toolbar's ordinary click handling goes on.
    if (!event.IsDropDownClicked()) {
        event.Skip();
        return;
    }
    wxWindow* owner = GetParent();
    if (!owner)
        return;
    // The button shows pressed while its owner answers (usually with a menu).
    const int id = event.GetId();
    SetToolSticky(id, true);
    Refresh(false);
    // Paints at once: the handler below may run a menu and not return until it closes, too late
    // for a queued repaint.
    Update();
    // Button 100 arrives as 65436, which lets the owner tell its arrow from its main part.
    wxCommandEvent command(wxEVT_MENU, frame::DropDownCommand(id));
    command.SetEventObject(this);
    owner->GetEventHandler()->ProcessEvent(command);
    // The owner may have removed or rebuilt the tools meanwhile, so the button is looked up again
    // by id.
    if (FindTool(id))
        SetToolSticky(id, false);
}
