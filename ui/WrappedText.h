// A notice that wraps its words to its width: a pane narrower than the
// notice's line shows it on as many lines as it needs, never cut. Its label
// stays the text as given; the line breaks are only how it is shown.
#pragma once

#include <wx/stattext.h>

class CWrappedText : public wxStaticText {
public:
    CWrappedText(wxWindow* parent, const wxString& text);

    wxString GetLabel() const override { return m_text; }

private:
    // Breaks the text anew for `width` and has the parent lay out the lines.
    void WrapTo(int width);

    wxString m_text;
    int m_wrappedTo = -1;
};
