// The view of a drawing window: hosts the CAD control.
#pragma once

#include <wx/docview.h>

class CVeltranoView : public wxView {
public:
    void OnDraw(wxDC*) override {}

private:
    wxDECLARE_DYNAMIC_CLASS(CVeltranoView);
};
