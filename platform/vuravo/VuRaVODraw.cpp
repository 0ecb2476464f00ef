/*
 * Measures, places and paints what one cell shows on a wxDC: its text, a tick box or its border
 * lines. DrawCellText places a single unwrapped line directly; other text is first split at line
 * feeds or sent through WrapText, which hands each paragraph to WrapParagraph. The caller must
 * select the font and text colour beforehand, because measuring and drawing both use what the DC
 * holds. Pens and brushes set here stay selected afterwards, and nothing else is kept between
 * calls.
 */
#include "platform/vuravo/VuRaVODraw.h"

#include "platform/vuravo/VuRaVO.h"

#include <wx/renderer.h>

#include <algorithm>
#include <cmath>

namespace platform::vuravo {
namespace {

void WrapParagraph(wxDC& dc, const wxString& paragraph, int width, wxArrayString& lines)
{
    if (paragraph.empty()) {
        lines.Add(wxString());
        return;
    }
    // One measure of the whole paragraph: each line's width is the
    // difference of two of its partial extents. Shaping a text costs far
    // more than reading its extents, and a table measures thousands of
    // wrapped names; measuring every line's rest anew shaped most of them
    // three times.
    wxArrayInt widths;
    dc.GetPartialTextExtents(paragraph, widths);
    // The empty paragraph has already returned, so n is at least 1 and widths[n - 1] exists.
    const size_t n = paragraph.length();
    // A device context that measures nothing leaves the paragraph whole.
    if (widths.size() != n || widths[n - 1] <= width) {
        wxString line = paragraph;
        lines.Add(line.Trim(true));
        return;
    }
    // widths[i] is the extent of the first i + 1 characters, so subtracting `left` gives a width
    // within the current line. With "ab cd" at 10 pixels a character and width 40, four characters
    // fit, the blank pulls fit back to 3, and the lines are "ab" and "cd".
    size_t start = 0;
    int left = 0;  // the extent where the line starts
    while (start < n) {
        size_t fit = 0;
        while (start + fit < n && widths[start + fit] - left <= width)
            ++fit;
        // Without this a character wider than the cell would leave start where it is and the loop
        // would not end.
        if (fit == 0)
            fit = 1;  // at least one character per line
        // When the rest of the paragraph fits, it is taken whole and no blank is looked for.
        if (start + fit < n) {
            // Prefer to break after a blank when the text has some.
            for (size_t k = fit; k > 0; --k) {
                if (paragraph[start + k - 1] == ' ') {
                    fit = k;
                    break;
                }
            }
        }
        wxString line = paragraph.substr(start, fit);
        line.Trim(true);
        lines.Add(line);
        start += fit;
        // The blank a line ended with counts as consumed, although it was trimmed from the text,
        // so its width does not burden the next line.
        left = widths[start - 1];
    }
}

}  // namespace

wxArrayString WrapText(wxDC& dc, const wxString& text, int width)
{
    wxArrayString lines;
    // The '\0' turns off wxSplit's escape character; with the default, a backslash before a line
    // feed would suppress the break.
    const wxArrayString paragraphs = wxSplit(text, '\n', '\0');
    if (paragraphs.empty())
        lines.Add(wxString());
    for (wxString paragraph : paragraphs) {
        paragraph.Replace("\r", "");
        WrapParagraph(dc, paragraph, std::max(1, width), lines);
    }
    return lines;
}

void DrawCellText(wxDC& dc, const wxString& text, const wxRect& cell, int align, bool wrap, int lineHeight)
{
    if (text.empty())
        return;
    wxRect rect = cell;
    // Alignment works inside this smaller rectangle, while clipping below uses the whole cell, so
    // glyphs may reach into the two pixels at the sides.
    rect.Deflate(2, 1);
    if (rect.width <= 0 || rect.height <= 0)
        return;
    const int h = HorizontalAlign(align);
    if (!wrap && text.find('\n') == wxString::npos) {
        // The common cell: one line, measured only when not at the left.
        wxCoord width = 0, height = 0;
        if (h == wxALIGN_LEFT)
            height = lineHeight > 0 ? lineHeight : dc.GetCharHeight();
        else
            dc.GetTextExtent(text, &width, &height);
        int x = rect.x;
        if (h == wxALIGN_CENTRE)
            x = rect.x + (rect.width - width) / 2;
        else if (h == wxALIGN_RIGHT)
            x = rect.GetRight() + 1 - width;
        int y = rect.y;
        if (VerticalAlign(align) == wxALIGN_CENTRE)
            y = rect.y + (rect.height - height) / 2;
        else if (VerticalAlign(align) == wxALIGN_BOTTOM)
            y = rect.GetBottom() + 1 - height;
        wxDCClipper clip(dc, cell);
        dc.DrawText(text, x, y);
        return;
    }
    wxArrayString lines;
    if (wrap) {
        lines = WrapText(dc, text, rect.width);
    } else {
        lines = wxSplit(text, '\n', '\0');
        for (wxString& line : lines)
            line.Replace("\r", "");
    }
    if (lineHeight <= 0)
        lineHeight = dc.GetCharHeight();
    // All lines are placed as one block. If the block is higher than the cell, centring gives a y
    // above the cell and the clipper cuts both ends.
    const int total = lineHeight * static_cast<int>(lines.size());
    int y = rect.y;
    switch (VerticalAlign(align)) {
    case wxALIGN_CENTRE:
        y = rect.y + (rect.height - total) / 2;
        break;
    case wxALIGN_BOTTOM:
        y = rect.GetBottom() + 1 - total;
        break;
    default:
        break;
    }
    wxDCClipper clip(dc, cell);
    for (const wxString& line : lines) {
        int x = rect.x;
        if (h != wxALIGN_LEFT) {
            const int w = dc.GetTextExtent(line).x;
            x = h == wxALIGN_CENTRE ? rect.x + (rect.width - w) / 2 : rect.GetRight() + 1 - w;
        }
        dc.DrawText(line, x, y);
        y += lineHeight;
    }
}

void DrawTickBox(wxDC& dc, wxWindow* window, const CellControl& control, bool checked, const wxRect& cell,
                 double scale)
{
    // The scaled size never falls below 6 pixels, which keeps the tick's integer proportions
    // apart.
    const int size = std::max(6, static_cast<int>(std::lround(control.boxSize * scale)));
    const wxRect box(cell.x + (cell.width - size) / 2, cell.y + (cell.height - size) / 2, size, size);
    // The native renderer needs a window. Without one, style 1 falls through to the hand-drawn box
    // in black and white; style 2 takes that path with its own colours.
    if (control.displayStyle != 2 && window) {
        wxRendererNative::Get().DrawCheckBox(window, dc, box, checked ? int(wxCONTROL_CHECKED) : 0);
        return;
    }
    const bool custom = control.displayStyle == 2;
    dc.SetPen(wxPen(custom ? ToWxColour(control.sideColour) : *wxBLACK, std::max(1, static_cast<int>(scale))));
    dc.SetBrush(wxBrush(custom ? ToWxColour(control.boxColour) : *wxWHITE));
    dc.DrawRectangle(box);
    if (!checked)
        return;
    dc.SetPen(wxPen(custom ? ToWxColour(control.tickColour) : *wxBLACK, std::max(2, size / 6)));
    // The corners are percentages of the box in integer arithmetic: size 13 gives the offsets
    // (2,6), (5,9) and (10,3).
    const wxPoint tick[] = {
        wxPoint(box.x + size * 22 / 100, box.y + size * 50 / 100),
        wxPoint(box.x + size * 42 / 100, box.y + size * 72 / 100),
        wxPoint(box.x + size * 78 / 100, box.y + size * 28 / 100),
    };
    dc.DrawLines(3, tick);
}

void DrawCellBorder(wxDC& dc, const CellBorder& border, const wxRect& cell, double scale)
{
    if (border.flags == 0)
        return;
    wxPenStyle style = wxPENSTYLE_SOLID;
    if (border.style == 1)
        style = wxPENSTYLE_SHORT_DASH;
    else if (border.style == 2)
        style = wxPENSTYLE_DOT;
    // Rounding could bring a thin line down to 0 at small scales, so the width is held at 1 or
    // more.
    dc.SetPen(wxPen(ToWxColour(border.colour), std::max(1, static_cast<int>(std::lround(border.width * scale))),
                    style));
    // r and b are the last pixels inside the cell. DrawLine leaves out its end point, so the + 1
    // below is what fills the corners. The flags combine: 5 draws left and right.
    const int l = cell.x, t = cell.y, r = cell.GetRight(), b = cell.GetBottom();
    if (border.flags & 1)
        dc.DrawLine(l, t, l, b + 1);
    if (border.flags & 2)
        dc.DrawLine(l, t, r + 1, t);
    if (border.flags & 4)
        dc.DrawLine(r, t, r, b + 1);
    if (border.flags & 8)
        dc.DrawLine(l, b, r + 1, b);
}

}  // namespace platform::vuravo
