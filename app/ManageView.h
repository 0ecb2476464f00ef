// The view of the project manager window.
#pragma once

#include <wx/docview.h>

class CManageView : public wxView {
public:
    void OnDraw(wxDC*) override {}

private:
    wxDECLARE_DYNAMIC_CLASS(CManageView);
};
