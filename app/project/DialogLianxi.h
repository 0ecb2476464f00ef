// The contact dialog "联系我们" (command 37302): the maker's web site and the
// contact and feedback page, both from "网址.ini", each a link that opens in
// the system's browser ("未设置" where the installation set none).
//
//   CDialogLianxi dialog(mainFrame);
//   dialog.ShowModal();
#pragma once

#include <wx/dialog.h>

class CDialogLianxi : public wxDialog {
public:
    enum { IDD = 411 };
    enum ControlId { IDC_SITE = 1010, IDC_CONTACT_PAGE = 1011 };

    explicit CDialogLianxi(wxWindow* parent);
};
