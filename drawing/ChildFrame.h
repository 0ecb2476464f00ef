// The frame of a drawing window (template "Veltrano"): an MDI child of the
// main frame whose view, CVeltranoView, shows one drawing of a project.
#pragma once

#include "app/frame/PendingMeasurement.h"

#include <wx/aui/framemanager.h>
#include <wx/docmdi.h>

class CChildFrame : public wxDocMDIChildFrame, public CPendingMeasurementHolder {
public:
    CChildFrame(wxDocument* doc, wxView* view, wxMDIParentFrame* parent);
    ~CChildFrame() override;

    wxAuiManager& GetAuiManager() { return m_aui; }
    // The window in the middle, where the drawing is shown.
    wxWindow* GetCanvas() const { return m_wndCanvas; }

    // A measurement not yet added to the project.
    bool HoldsPendingMeasurement() const override { return false; }

    // Undo and redo availability of the window.
    int m_iUndoEnabled = 0;
    int m_iRedoEnabled = 0;

private:
    wxAuiManager m_aui;
    wxWindow* m_wndCanvas = nullptr;
};
