/*
 * Draws a progress bar with a label and percentage on it, horizontal or vertical, or a marquee
 * block that runs to and fro. Setters store a value and invalidate the window; the next paint
 * event has Render work out everything from the stored range, position, style and colours.
 * Positions go through SetPos, which holds them within the bounds, and the marquee timer moves the
 * block by the same call. An empty or reversed range draws nothing but the parent's background.
 */
#include "ui/TextProgressCtrl.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

int CTextProgressCtrl::s_marqueeDirection = +1;

namespace {

wxColour Resolve(const wxColour& colour, wxSystemColour fallback)
{
    return colour.IsOk() ? colour : wxSystemSettings::GetColour(fallback);
}

// Returns the stored colour, not the resolved one: an unset slot comes back as an invalid colour,
// and handing that to the setter again restores the system colour.
wxColour Replace(wxColour& slot, const wxColour& colour)
{
    wxColour old = slot;
    slot = colour;
    return old;
}

}  // namespace

CTextProgressCtrl::CTextProgressCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                     const wxSize& size, int barStyle)
    : m_barStyle(barStyle & (PBS_VERTICAL | PBS_MARQUEE))
{
    // The bar paints every pixel itself, through an off-screen buffer, so it
    // never flickers through an erased background.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, pos, size, wxBORDER_NONE);
    // SetOwner gives the timer its id, so it must run before GetId is used in the Bind below.
    m_marqueeTimer.SetOwner(this);
    Bind(wxEVT_PAINT, &CTextProgressCtrl::OnPaint, this);
    Bind(wxEVT_TIMER, &CTextProgressCtrl::OnMarqueeTimer, this, m_marqueeTimer.GetId());
}

void CTextProgressCtrl::Changed()
{
    // Only invalidated: the toolkit paints in its own frame cycle. A paint
    // forced from here (Update) ran outside that cycle, and a compositing
    // window manager need not show such a picture: the strip could stay
    // black for as long as the work ran.
    Refresh(false);
}

void CTextProgressCtrl::SetLabel(const wxString& label)
{
    if (label == GetLabel())
        return;
    wxControl::SetLabel(label);
    Changed();
}

void CTextProgressCtrl::SetRange(int lower, int upper)
{
    if (lower == m_lower && upper == m_upper)
        return;
    m_lower = lower;
    m_upper = upper;
    // A position left outside new bounds would show a percentage the bar
    // cannot reach.
    m_pos = std::min(std::max(m_pos, m_lower), std::max(UpperLimit(), m_lower));
    Changed();
}

int CTextProgressCtrl::UpperLimit() const
{
    if (!IsMarquee())
        return m_upper;
    // The block may run out past the end by its own length.
    return static_cast<int>(((m_marqueeBlock + 100.0) * m_upper + 0.5) / 100.0);
}

int CTextProgressCtrl::SetPos(int pos)
{
    const int old = m_pos;
    m_pos = std::min(std::max(pos, m_lower), UpperLimit());
    Changed();
    return old;
}

int CTextProgressCtrl::SetStep(int step)
{
    const int old = m_step;
    m_step = step;
    return old;
}

int CTextProgressCtrl::StepIt()
{
    // Added in 64 bits, so a large step cannot overflow. Passing an end wraps by the excess: in 0
    // to 100, 95 plus 10 gives 5, and 3 minus 10 gives 93. A step longer than the range may still
    // land outside it, and SetPos then holds it at the bound.
    const long long next = static_cast<long long>(m_pos) + m_step;
    long long pos = next;
    if (next < m_lower)
        pos = m_upper - std::llabs(m_lower - next);
    else if (next > m_upper)
        pos = m_lower + std::llabs(next - m_upper);
    return SetPos(static_cast<int>(std::clamp<long long>(pos, INT_MIN, INT_MAX)));
}

wxColour CTextProgressCtrl::SetBarColour(const wxColour& colour)
{
    wxColour old = Replace(m_barColour, colour);
    Changed();
    return old;
}

wxColour CTextProgressCtrl::SetBkColour(const wxColour& colour)
{
    wxColour old = Replace(m_bkColour, colour);
    Changed();
    return old;
}

wxColour CTextProgressCtrl::SetTextColour(const wxColour& colour)
{
    wxColour old = Replace(m_textColour, colour);
    Changed();
    return old;
}

wxColour CTextProgressCtrl::SetTextOnBarColour(const wxColour& colour)
{
    wxColour old = Replace(m_textOnBarColour, colour);
    Changed();
    return old;
}

wxColour CTextProgressCtrl::GetBarColour() const
{
    return Resolve(m_barColour, wxSYS_COLOUR_HIGHLIGHT);
}

wxColour CTextProgressCtrl::GetBkColour() const
{
    return Resolve(m_bkColour, wxSYS_COLOUR_BTNFACE);
}

wxColour CTextProgressCtrl::GetTextColour() const
{
    return Resolve(m_textColour, wxSYS_COLOUR_WINDOWTEXT);
}

wxColour CTextProgressCtrl::GetTextOnBarColour() const
{
    return Resolve(m_textOnBarColour, wxSYS_COLOUR_WINDOW);
}

bool CTextProgressCtrl::SetShowPercent(bool show)
{
    const bool old = m_showPercent;
    m_showPercent = show;
    Changed();
    return old;
}

int CTextProgressCtrl::SetTextAlign(int align)
{
    const int old = m_align;
    m_align = align;
    Changed();
    return old;
}

void CTextProgressCtrl::SetMarquee(bool on, int intervalMs)
{
    // Cleared when switching either way, so a caller that wants the percentage afterwards has to
    // call SetShowPercent again.
    m_showPercent = false;
    if (on) {
        m_barStyle |= PBS_MARQUEE;
        m_marqueeTimer.Start(std::max(intervalMs, 1));
    } else {
        m_marqueeTimer.Stop();
        m_barStyle &= ~PBS_MARQUEE;
    }
    Changed();
}

void CTextProgressCtrl::SetMarqueeBlock(int blockPercent)
{
    m_marqueeBlock = blockPercent;
    Changed();
}

void CTextProgressCtrl::OnMarqueeTimer(wxTimerEvent&)
{
    // A tick already queued when the marquee was stopped ends here and leaves the position alone.
    if (!IsMarquee())
        return;
    const int pos = GetPos();
    if (s_marqueeDirection > 0 && pos >= UpperLimit())
        s_marqueeDirection = -1;
    else if (s_marqueeDirection < 0 && pos <= m_lower)
        s_marqueeDirection = +1;
    SetPos(pos + s_marqueeDirection);
}

double CTextProgressCtrl::Fraction() const
{
    // Needs lower < upper, which GetDisplayText and Render test before calling. The bounds become
    // doubles before subtracting, so a very wide range does not overflow an int. A marquee
    // position past the end gives more than 1.
    return (static_cast<double>(m_pos) - m_lower) / (static_cast<double>(m_upper) - m_lower);
}

wxString CTextProgressCtrl::GetDisplayText() const
{
    if (m_lower >= m_upper)
        return wxString();
    wxString text = GetLabel();
    if (m_showPercent)
        text += wxString::Format("%d%%", static_cast<int>(Fraction() * 100.0 + 0.5));
    return text;
}

wxSize CTextProgressCtrl::DoGetBestSize() const
{
    // The frame takes 2 pixels at the top and 2 at the bottom, so 6 leaves 2 to spare around the
    // text.
    return wxSize(100, GetCharHeight() + 6);
}

void CTextProgressCtrl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    wxWindow* owner = GetParent() ? GetParent() : this;
    dc.SetBackground(wxBrush(owner->GetBackgroundColour()));
    dc.Clear();
    Render(dc, GetClientRect());
}

void CTextProgressCtrl::Render(wxDC& dc, const wxRect& client)
{
    if (m_lower >= m_upper)
        return;

    // A sunken flat frame; the bar lives inside it.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.DrawRectangle(client);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(wxRect(client).Deflate(1));
    const wxRect inner = wxRect(client).Deflate(2);
    if (inner.width <= 0 || inner.height <= 0)
        return;

    const double fraction = Fraction();
    const bool vertical = IsVertical();
    const int extent = vertical ? inner.height : inner.width;
    const int reached = static_cast<int>(extent * fraction);

    // Along the bar: [0, extent), measured from its start (left, or bottom
    // when vertical). The done part is [doneFrom, doneTo).
    int doneFrom = 0;
    int doneTo = std::clamp(reached, 0, extent);
    if (IsMarquee()) {
        // With an extent of 200 and a block of 20 the block is 40 long. In a range of 0 to 100,
        // position 50 paints [60, 100), position 10 only [0, 20), and at 120 both ends clamp to
        // 200, so the block has left the bar.
        const int block = (extent * m_marqueeBlock + 50) / 100;
        doneFrom = std::clamp(reached - block, 0, extent);
        doneTo = std::clamp(reached, 0, extent);
    }
    auto part = [&](int from, int to) {
        if (to <= from)
            return wxRect();
        // GetBottom is the last row inside, hence the 1 added. With inner.y 2 and height 100, the
        // part from 0 to 30 starts at 102 - 30 = 72 and fills rows 72 to 101.
        if (vertical)
            return wxRect(inner.x, inner.GetBottom() + 1 - to, inner.width, to - from);
        return wxRect(inner.x + from, inner.y, to - from, inner.height);
    };
    const wxRect done = part(doneFrom, doneTo);
    const wxRect before = part(0, doneFrom);
    const wxRect after = part(doneTo, extent);

    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetBkColour()));
    for (const wxRect& r : {before, after})
        if (!r.IsEmpty())
            dc.DrawRectangle(r);
    if (!done.IsEmpty()) {
        dc.SetBrush(wxBrush(GetBarColour()));
        dc.DrawRectangle(done);
    }

    const wxString text = GetDisplayText();
    if (text.empty())
        return;
    dc.SetFont(GetFont().IsOk() ? GetFont() : GetParent()->GetFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    wxCoord tw = 0, th = 0;
    dc.GetTextExtent(text, &tw, &th);
    int x = 0, y = 0;
    if (!vertical) {
        switch (m_align) {
        case AlignStart: x = inner.x + 2; break;
        case AlignEnd: x = inner.GetRight() + 1 - tw - 3; break;
        default: x = inner.x + (inner.width - tw) / 2; break;
        }
        y = inner.y + (inner.height - th) / 2;
    } else {
        // The text runs upward from (x, y).
        switch (m_align) {
        case AlignStart: y = inner.GetBottom() + 1 - 3; break;
        case AlignEnd: y = inner.y + tw + 2; break;
        // Since y is the text's lower end, its length is added to the centred top: for height 100,
        // length 40 and inner.y 2, y is 2 + 30 + 40 = 72.
        default: y = inner.y + (inner.height - tw) / 2 + tw; break;
        }
        x = inner.x + (inner.width - th) / 2;
    }

    // Drawn once per part, clipped to it, so the colour changes exactly where
    // the done part ends.
    auto drawIn = [&](const wxRect& clip, const wxColour& colour) {
        if (clip.IsEmpty())
            return;
        // The clip ends with this scope, so the next part starts unclipped. Each pass draws at the
        // same x and y, which makes the pieces of a letter cut by the edge meet.
        wxDCClipper clipper(dc, clip);
        dc.SetTextForeground(colour);
        if (vertical)
            dc.DrawRotatedText(text, x, y, 90);
        else
            dc.DrawText(text, x, y);
    };
    drawIn(before, GetTextColour());
    drawIn(after, GetTextColour());
    drawIn(done, GetTextOnBarColour());
}
