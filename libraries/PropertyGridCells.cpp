#include "libraries/PropertyGridCells.h"

#include <wx/propgrid/propgrid.h>

CPageCell::CPageCell(const wxString& caption, const wxString& name) : wxStringProperty(caption, name, wxString())
{
    SetEditor(wxPGEditor_TextCtrlAndButton);
}

bool CPageCell::OnDblClk()
{
    if (!m_bNameClicked)
        return false;
    m_bNameClicked = 0;
    SetValueFromString(wxString());
    return true;
}

void BindPageCellEvents(wxPropertyGrid&)
{
}
