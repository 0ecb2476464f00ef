// The cell pop-up (dialog 456): a borderless window holding the pick trees,
// lists, the calendar and the two feature tick grids that cells of the
// data-add page, its dialogs and the table view open under a cell. It shows
// one control at a time and hides when that control loses the focus.
#pragma once

#include <wx/dialog.h>

class CProGridButton : public wxDialog {
public:
    enum { IDD = 456 };

    explicit CProGridButton(wxWindow* parent);

    // Who opened the pop-up (0: the data-add page, 13: the single
    // related-item dialog, ...), and the code of the control shown.
    int m_iOwnerKind = 0;
    int m_iShownControl = -1;
    // The window the owner kind's picks go to.
    wxWindow* m_pOwner = nullptr;

    // Hides every control and the pop-up.
    void HideAllControls();
    // Fills the main-item and related-item trees, the unit and decimals lists.
    void FillTemplateTrees();
};
