#include "ui/WrappedText.h"

#include <wx/event.h>

CWrappedText::CWrappedText(wxWindow* parent, const wxString& text)
    : wxStaticText(parent, wxID_ANY, text), m_text(text)
{
    // Its least width is a character's: the sizer gives it the pane's width.
    SetMinSize(wxSize(1, -1));
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        WrapTo(event.GetSize().x);
    });
}

void CWrappedText::WrapTo(int width)
{
    if (width <= 0 || width == m_wrappedTo)
        return;
    m_wrappedTo = width;
    // Chinese has no spaces to break at: a line breaks between any two
    // characters, but not before a closing mark, which ends its line.
    static const wxString kNoLineStart = wxString::FromUTF8("，。、；：）》」”！？,.;:)!?");
    wxString shown;
    wxString line;
    for (const wxUniChar c : m_text) {
        if (!line.empty() && kNoLineStart.Find(c) == wxNOT_FOUND && GetTextExtent(line + c).x > width) {
            shown += line + '\n';
            line.clear();
        }
        line += c;
    }
    shown += line;
    if (shown == wxStaticText::GetLabel())
        return;
    wxStaticText::SetLabel(shown);
    InvalidateBestSize();
    // The lines are known only now: the parent gives them their height
    // after this size has been handled.
    if (wxWindow* parent = GetParent())
        CallAfter([parent] { parent->Layout(); });
}
