#include "app/VeltranoApp.h"

#include "app/MainFrame.h"
#include "platform/CodePage.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"

#include <wx/image.h>

// The program's entry point (wxIMPLEMENT_APP) lives in Main.cpp, so that
// tests can start this same application object themselves.
wxIMPLEMENT_APP_NO_MAIN(CVeltranoApp);

CVeltranoApp::CVeltranoApp()
{
    SetAppName("Brevanta");
    SetAppDisplayName("Brevanta");
}

bool CVeltranoApp::OnInit()
{
    platform::UseUtf8CharacterLocale();
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();

    m_strAppFolderA = platform::ProgramFolder().string();
    m_strAppFolder = platform::ToWx(m_strAppFolderA);

    m_pMainFrame = new CMainFrame();
    SetTopWindow(m_pMainFrame);
    m_pMainFrame->Maximize(true);
    m_pMainFrame->Show(true);
    return true;
}

int CVeltranoApp::OnExit()
{
    m_pMainFrame = nullptr;
    return wxApp::OnExit();
}
