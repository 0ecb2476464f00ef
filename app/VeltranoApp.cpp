#include "app/VeltranoApp.h"

#include "app/MainFrame.h"
#include "datapanes/Xgx.h"
#include "Ordaline/ManageFile.h"
#include "libraries/LibraryRecords.h"
#include "platform/CodePage.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"

#include <wx/image.h>

// The program's entry point (wxIMPLEMENT_APP) lives in Main.cpp, so that
// tests can start this same application object themselves.
wxIMPLEMENT_APP_NO_MAIN(CVeltranoApp);

int CVeltranoApp::m_iElementsCopied = 0;
std::map<std::string, std::string> CVeltranoApp::m_mapZjVal;

CVeltranoApp::~CVeltranoApp() = default;

void CVeltranoApp::SetJinduText(const std::string& text)
{
    std::lock_guard lock(m_jinduTextMutex);
    m_strJinduText = text;
}

std::string CVeltranoApp::GetJinduText() const
{
    std::lock_guard lock(m_jinduTextMutex);
    return m_strJinduText;
}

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
