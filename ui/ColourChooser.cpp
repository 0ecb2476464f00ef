/*
 * Asks for a colour through a replaceable function held in one static, or through the system
 * dialog when that function is empty.
 */
#include "ui/ColourChooser.h"

#include <wx/colordlg.h>

namespace frame {

namespace {

ScopedColourChooser::Chooser& CurrentChooser()
{
    static ScopedColourChooser::Chooser chooser;
    return chooser;
}

}  // namespace

bool ChooseColour(wxWindow* parent, wxColour& colour)
{
    if (const auto& chooser = CurrentChooser())
        return chooser(parent, colour);
    wxColourData data;
    data.SetColour(colour);
    data.SetChooseFull(true);
    wxColourDialog dialog(parent, &data);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    colour = dialog.GetColourData().GetColour();
    return true;
}

// Saves the present chooser before replacing it, so scopes can nest; they must end in reverse
// order for each to restore the right one.
ScopedColourChooser::ScopedColourChooser(Chooser chooser) : m_previous(CurrentChooser())
{
    CurrentChooser() = std::move(chooser);
}

ScopedColourChooser::~ScopedColourChooser()
{
    CurrentChooser() = std::move(m_previous);
}

}  // namespace frame
