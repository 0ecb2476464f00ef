// 配电箱数数量功能设置对话框: how the picked texts become distribution-box
// rows. The three check boxes act as one choice; OK answers it in m_iMode.
//
//   CDialogPDXSet dialog(frame);
//   if (dialog.ShowModal() == wxID_OK) { ... dialog.m_iMode ... }
#pragma once

#include <wx/dialog.h>

class wxCheckBox;

class CDialogPDXSet : public wxDialog {
public:
    enum { IDD = 595 };
    enum ControlId {
        IDC_SAME_TEXT_COUNTED = 1036,   // way 1: same texts one row, their number its quantity
        IDC_SAME_TEXT_ONCE = 1243,      // way 2: same texts one row counted once (hidden)
        IDC_EVERY_TEXT = 1246,          // way 3: one row per text
    };

    explicit CDialogPDXSet(wxWindow* parent = nullptr);

    // 1, 2 or 3 after OK; 0 before.
    int m_iMode = 0;

private:
    void OnChoice(wxCheckBox* clicked);
    void OnOK(wxCommandEvent& event);

    wxCheckBox* m_boxes[3] = {};

    wxDECLARE_CLASS(CDialogPDXSet);
};
