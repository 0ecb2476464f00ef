/*
 * Makes the pop-up an untitled, thin-bordered dialog and hides it as one window.
 */
#include "tableview/ProGridButton.h"

CProGridButton::CProGridButton(wxWindow* parent)
    : wxDialog(parent, IDD, wxString(), wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE)
{
}

void CProGridButton::HideAllControls()
{
    Hide();
}

void CProGridButton::FillTemplateTrees()
{
}
