// Flicker-free painting: draw on a CMemDCS built over the paint DC; when it
// goes out of scope the picture is copied to the window in one step.
#pragma once

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/gdicmn.h>

class wxWindow;

class CMemDCS : public wxMemoryDC {
public:
    // Covers the target's clipping box (its whole area when it has none),
    // filled with the owner's background: the face colour for a dialog, the
    // window's background colour otherwise, the target's background when
    // there is no owner. A printer DC is drawn on directly.
    CMemDCS(wxDC& target, wxWindow* owner);
    ~CMemDCS() override;
    CMemDCS(const CMemDCS&) = delete;
    CMemDCS& operator=(const CMemDCS&) = delete;

    // Where to draw: this memory DC, or the target itself when printing.
    wxDC& GetDC() { return m_bMemDC ? static_cast<wxDC&>(*this) : m_target; }
    bool IsMemDC() const { return m_bMemDC; }
    // The covered area, in the target's coordinates.
    const wxRect& GetArea() const { return m_rect; }

private:
    wxDC& m_target;
    wxRect m_rect;
    wxBitmap m_bitmap;
    bool m_bMemDC = false;
};
