// The update offer "软件更新询问对话框": "立即更新" ends it with wxID_OK,
// "下次再说" and the close box with wxID_CANCEL. The update check shows it
// when a newer version is out and, on wxID_OK, hands over to the updater.
//
//   CDialogGengxin offer(mainFrame);
//   if (offer.ShowModal() == wxID_OK) { /* start the updater, close the program */ }
#pragma once

#include <wx/dialog.h>

class CDialogGengxin : public wxDialog {
public:
    enum { IDD = 412 };

    explicit CDialogGengxin(wxWindow* parent);
};
