// "输出选项": whether a quantity table goes to Excel as shown or split into
// sheets. The two boxes act as one pair of options: exactly one is ticked.
//
//   CDialogShuchuXunwen dialog(frame);
//   if (dialog.ShowModal() == wxID_OK) ... dialog.m_iOption ...
#pragma once

#include <wx/dialog.h>

class wxCheckBox;

class CDialogShuchuXunwen : public wxDialog {
public:
    enum { IDD = 590 };
    enum ControlId { IDC_SHOWN = 1036, IDC_PAGED = 1243 };

    explicit CDialogShuchuXunwen(wxWindow* parent);

    // 0 "按表格显示数据输出", 1 "所有数据分页输出".
    int m_iOption = 0;

    void OnBnClickedShownOption();
    void OnBnClickedPagedOption();

private:
    wxCheckBox* m_pShown = nullptr;
    wxCheckBox* m_pPaged = nullptr;
};
