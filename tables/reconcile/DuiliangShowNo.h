// 被审工程未匹配项显示 (594): the submitted rows no own row is linked to, in a
// read-only grid over the whole dialog.
#pragma once

#include "Ordaline/ManageFile.h"
#include "platform/vuravo/VuRaVO.h"

#include <wx/dialog.h>

#include <vector>

class CDuiliangShowNo : public wxDialog {
public:
    enum { IDD = 594 };
    enum ControlId { IDC_GRID = 1383 };

    // `rows` (not owned) are listed in their order; `summaryMode` 2-4 adds
    // the column of its group before the name.
    CDuiliangShowNo(wxWindow* parent, std::vector<const ReconcileRowRecord*> rows, int summaryMode);

    CVuRaVO m_Grid;
    std::vector<const ReconcileRowRecord*> m_listRow;
    int m_iSummaryMode;

private:
    void OnInitDialog();
};
