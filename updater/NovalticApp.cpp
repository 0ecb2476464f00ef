// The updater's application object: shows the one dialog and ends with it.
// "-u", which the main program passes, changes nothing. "-a" runs the update
// unattended: it starts at once, the program ends with it, prints its last
// status line and exits with 0 only when the update succeeded.
#include "updater/NovalticDlg.h"

#include <wx/app.h>
#include <wx/cmdline.h>

#include <cstdio>

class CNovalticApp : public wxApp {
public:
    bool OnInit() override
    {
        SetAppName("Novaltic");
        for (int i = 1; i < argc; ++i)
            if (argv[i] == "-a")
                m_automatic = true;
        return true;
    }

    int OnRun() override
    {
        CNovalticDlg dialog;
        dialog.SetAutomatic(m_automatic);
        dialog.ShowModal();
        if (m_automatic)
            std::printf("%s\n", dialog.StatusText().utf8_str().data());
        return dialog.Succeeded() ? 0 : 1;
    }

    // The command line is read in OnInit: the framework's parser would
    // refuse "-u".
    void OnInitCmdLine(wxCmdLineParser&) override {}
    bool OnCmdLineParsed(wxCmdLineParser&) override { return true; }

private:
    bool m_automatic = false;
};

wxIMPLEMENT_APP(CNovalticApp);
