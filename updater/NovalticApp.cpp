// The updater's application object: shows the one dialog and ends with it.
// The argument "-u" the main program passes is not looked at.
#include "updater/NovalticDlg.h"

#include <wx/app.h>
#include <wx/cmdline.h>

class CNovalticApp : public wxApp {
public:
    bool OnInit() override
    {
        SetAppName("Novaltic");
        return true;
    }

    int OnRun() override
    {
        CNovalticDlg dialog;
        dialog.ShowModal();
        return 0;
    }

    // The command line belongs to the main program's hand-over only.
    void OnInitCmdLine(wxCmdLineParser&) override {}
    bool OnCmdLineParsed(wxCmdLineParser&) override { return true; }
};

wxIMPLEMENT_APP(CNovalticApp);
