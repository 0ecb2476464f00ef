// A progress bar that draws its own text (the window label, then the
// percentage) inside the bar, the part over the done fill in a colour of its
// own, so the text stays readable where the bar passes under it.
#pragma once

#include <wx/colour.h>
#include <wx/control.h>
#include <wx/timer.h>

class wxDC;

class CTextProgressCtrl : public wxControl {
public:
    // Style bits of the bar itself.
    enum { PBS_VERTICAL = 0x4, PBS_MARQUEE = 0x8 };
    enum Align { AlignStart = 0, AlignCentre = 1, AlignEnd = 2 };

    CTextProgressCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize, int barStyle = 0);

    // Bounds and position. SetPos clamps into the bounds (a marquee bar may
    // run its block out past the upper end) and returns the old position.
    void SetRange(int lower, int upper);
    int GetLower() const { return m_lower; }
    int GetUpper() const { return m_upper; }
    int SetPos(int pos);
    int GetPos() const { return m_pos; }
    int OffsetPos(int delta) { return SetPos(m_pos + delta); }
    int SetStep(int step);
    // Advances by the step, wrapping around at either bound.
    int StepIt();

    // wxNullColour (the default) stands for the system colour of each part.
    wxColour SetBarColour(const wxColour& colour);
    wxColour SetBkColour(const wxColour& colour);
    wxColour SetTextColour(const wxColour& colour);
    wxColour SetTextOnBarColour(const wxColour& colour);
    wxColour GetBarColour() const;
    wxColour GetBkColour() const;
    wxColour GetTextColour() const;
    wxColour GetTextOnBarColour() const;

    bool SetShowPercent(bool show);
    int SetTextAlign(int align);
    // A marquee bar moves a block of blockPercent of its length to and fro
    // every intervalMs while on; it shows no percentage.
    void SetMarquee(bool on, int intervalMs);
    void SetMarqueeBlock(int blockPercent);
    bool IsMarquee() const { return (m_barStyle & PBS_MARQUEE) != 0; }
    bool IsVertical() const { return (m_barStyle & PBS_VERTICAL) != 0; }

    // The caption drawn inside the bar; the bar repaints when it changes.
    void SetLabel(const wxString& label) override;

    // The text the bar shows: its label, then the percentage when shown;
    // empty when the range is empty (nothing is drawn then).
    wxString GetDisplayText() const;

    // Draws the bar into dc over client; the paint handler draws through an
    // off-screen buffer with it.
    void Render(wxDC& dc, const wxRect& client);

    bool AcceptsFocus() const override { return false; }

protected:
    wxSize DoGetBestSize() const override;

private:
    void Changed();
    void OnPaint(wxPaintEvent& event);
    void OnMarqueeTimer(wxTimerEvent& event);
    int UpperLimit() const;
    double Fraction() const;

    bool m_showPercent = true;
    wxColour m_barColour;
    wxColour m_bkColour;
    wxColour m_textColour;
    wxColour m_textOnBarColour;
    int m_align = AlignCentre;
    int m_pos = 0;
    int m_step = 10;
    int m_lower = 0;
    int m_upper = 100;
    int m_marqueeBlock = 20;
    int m_barStyle = 0;
    wxTimer m_marqueeTimer;

    // Every marquee bar moves the same way at a time; used on the UI thread only.
    static int s_marqueeDirection;
};
