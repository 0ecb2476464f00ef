// The view of a quantity table window.
#pragma once

#include <wx/docview.h>

class CTableView : public wxView {
public:
    void OnDraw(wxDC*) override {}

private:
    wxDECLARE_DYNAMIC_CLASS(CTableView);
};
