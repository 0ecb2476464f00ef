// The application object: start-up, shut-down and the state other windows
// read from it.
#pragma once

#include <wx/app.h>

#include <string>

class CMainFrame;

class CVeltranoApp : public wxApp {
public:
    CVeltranoApp();

    bool OnInit() override;
    int OnExit() override;

    CMainFrame* GetMainFrame() const { return m_pMainFrame; }

    // The program folder, for window code and as UTF-8 for the store.
    wxString m_strAppFolder;
    std::string m_strAppFolderA;

private:
    CMainFrame* m_pMainFrame = nullptr;
};

wxDECLARE_APP(CVeltranoApp);
