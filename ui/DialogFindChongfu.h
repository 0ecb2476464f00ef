// The duplicate-element dialog "查找重复测量图元": whether the drawing's
// measurement elements drawn twice are selected or given a colour, and the
// colour.
//
//   CDialogFindChongfu dialog(frame);            // command 37418
//   if (dialog.ShowModal() == wxID_OK) {
//       CAD_COLOR colour{dialog.GetRed(), dialog.GetGreen(), dialog.GetBlue()};
//       control.FindChongfu(dialog.m_iMode, &colour);
//   }
#pragma once

#include <wx/dialog.h>

class CButtonColor;
class wxCheckBox;

class CDialogFindChongfu : public wxDialog {
public:
    enum { IDD = 469 };
    enum ControlId { IDC_COLOR = 1334, IDC_SELECT = 1335, IDC_RECOLOR = 1336 };

    explicit CDialogFindChongfu(wxWindow* parent);

    // 0 selects the duplicates, 1 gives them the colour.
    int m_iMode = 0;
    // The colour of the button (red, green and blue 0..255).
    int GetRed() const;
    int GetGreen() const;
    int GetBlue() const;

private:
    // The two boxes are one switch: the one clicked decides, the other
    // shows the opposite.
    void OnSwitch(int clicked);

    wxCheckBox* m_pSelect = nullptr;
    wxCheckBox* m_pRecolor = nullptr;
    CButtonColor* m_pColor = nullptr;
};
