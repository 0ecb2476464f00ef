// The frame of a quantity table window (template "Huizong"): an MDI child of
// the main frame whose view, CTableView, shows one table of a project.
#pragma once

#include <wx/aui/framemanager.h>
#include <wx/docmdi.h>

class CTableFrame : public wxDocMDIChildFrame {
public:
    CTableFrame(wxDocument* doc, wxView* view, wxMDIParentFrame* parent);
    ~CTableFrame() override;

    wxAuiManager& GetAuiManager() { return m_aui; }
    // The window in the middle, where the table is shown.
    wxWindow* GetCanvas() const { return m_wndCanvas; }

private:
    wxAuiManager m_aui;
    wxWindow* m_wndCanvas = nullptr;
};
