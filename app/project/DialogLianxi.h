// The contact dialog: a grid with tick boxes and two tree cells, and the
// link to the maker's web site (command 37302).
//
//   CDialogLianxi dialog(mainFrame);
//   dialog.ShowModal();
#pragma once

#include "platform/vuravo/VuRaVO.h"

#include <wx/dialog.h>

class CDialogLianxi : public wxDialog {
public:
    enum { IDD = 411 };
    enum ControlId { IDC_LIST_PLACE = 1026, IDC_SELECT_ROW = 1002, IDC_SITE = 1010, IDC_GRID = 8989 };
    // The grid row button 1002 selects and scrolls to the top.
    static constexpr long kSelectedRow = 89;

    explicit CDialogLianxi(wxWindow* parent);

    // Handler of button 1002 "取消".
    void OnSelectRow();

    CVuRaVO m_grid;

private:
    void SetUpGrid();
};
