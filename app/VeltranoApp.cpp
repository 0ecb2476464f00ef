#include "app/VeltranoApp.h"

#include "app/MainFrame.h"
#include "app/ManageView.h"
#include "ui/VeltranoDoc.h"
#include "app/drawings/AddDrawings.h"
#include "app/drawings/DeleteDrawings.h"
#include "app/manager/ManageFrame.h"
#include "app/manager/ManageTreeWnd.h"
#include "app/manager/WindowOpeners.h"
#include "app/project/ProjectCommands.h"
#include "app/project/Review.h"
#include "settings/store/SettingsDatabase.h"
#include "drawing/ChildFrame.h"
#include "drawing/VeltranoView.h"
#include "platform/FailureText.h"
#include "platform/Message.h"
#include "settings/DialogPeizhi.h"
#include "tables/TableView.h"
#include "libraries/records/Xgx.h"
#include "Ordaline/BaseCopy.h"
#include "Ordaline/DwgReader.h"
#include "Ordaline/ManageFile.h"
#include "drawing/panes/LibraryDialogs.h"
#include "libraries/records/LibraryRecords.h"
#include "Ordaline/ProjectDatabase.h"
#include "platform/CodePage.h"
#include "platform/ProgramFolder.h"
#include "platform/Translations.h"
#include "platform/WxText.h"
#include "ui/AppFrame.h"
#include "ui/WindowSlots.h"
#include "ui/DrawingWindowLink.h"
#include "updater/Install.h"
#include "workbook/WorkbookReader.h"

#include <wx/docview.h>
#include <wx/image.h>
#include <wx/snglinst.h>
#include <wx/utils.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

// The program's entry point (wxIMPLEMENT_APP) lives in Main.cpp, so that
// tests can start this same application object themselves.
wxIMPLEMENT_APP_NO_MAIN(CVeltranoApp);

std::map<std::string, std::string> CVeltranoApp::m_mapZjVal;

CVeltranoApp::~CVeltranoApp()
{
    SetCurrentProgramState(nullptr);
}

bool CVeltranoApp::IsRegistered(const Project* project) const
{
    return project && std::any_of(m_listProject.begin(), m_listProject.end(),
                                  [project](const std::unique_ptr<Project>& p) { return p.get() == project; });
}

bool CVeltranoApp::IsRegisteredFolder(const std::filesystem::path& folder) const
{
    const std::filesystem::path plain = platform::PlainFolder(folder);
    return std::any_of(m_listProject.begin(), m_listProject.end(), [&plain](const std::unique_ptr<Project>& p) {
        return platform::PlainFolder(platform::Utf8Path(p->strFolder)) == plain;
    });
}

namespace {

// The product name: the single-instance lock, the profile key and the
// "already running" message.
const wxString kProductName = wxString::FromUTF8("Brevanta");

wxString& InstanceLockFolder()
{
    static wxString folder;  // empty: the user's home folder
    return folder;
}

// The project tree of the manager window, when it is open.
CManageTreeWnd* ManagerTreePane()
{
    CMainFrame* mainFrame = wxGetApp().GetMainFrame();
    if (!mainFrame)
        return nullptr;
    for (wxMDIChildFrame* child : mainFrame->ChildFrames())
        if (auto* manager = dynamic_cast<CManageFrame*>(child))
            return manager->GetTreePane();
    return nullptr;
}

// The windows below the application reach the ones it owns through these.
void RegisterWindowSlots()
{
    openers::WindowSlots slots;
    slots.openTable = [](TableClass* table, const std::string& kind) {
        return OpenTableWindow(wxGetApp().GetMainFrame(), table, kind);
    };
    slots.openDrawing = [](Drawing* drawing) { return OpenDrawingWindow(wxGetApp().GetMainFrame(), drawing, nullptr); };
    slots.retitleDrawing = [](const Drawing& drawing) { RetitleDrawingWindows(drawing); };
    slots.fillHeightCombo = [](Project& project) {
        if (CMainFrame* mainFrame = wxGetApp().GetMainFrame())
            FillHeightCombo(*mainFrame, project);
    };
    slots.syncDrawingNodes = [](Project& project) {
        if (CManageTreeWnd* pane = ManagerTreePane())
            pane->SyncDrawingNodes(project);
    };
    slots.forgetDrawing = [](Project& project, Drawing& drawing) {
        ForgetDeletedDrawing(ManagerTreePane(), project, drawing);
    };
    slots.confirmReviewPassword = [](wxWindow* parent, Project& project) {
        return ConfirmReviewPassword(parent, project);
    };
    slots.showRowsInDrawings = [](const Project& project, const std::vector<RowData*>& rows) {
        ShowRowsInDrawingWindows(project, rows);
    };
    slots.showRowCounts = [](const Project& project) {
        if (CManageTreeWnd* pane = ManagerTreePane())
            pane->ShowRowCounts(project);
    };
    openers::Register(std::move(slots));
}

// An update cut short (the updater killed, the power lost) is finished or
// undone, and its download folder removed, before anything of the program
// folder is read; never while the updater is at work. The user hears once
// which program he has.
void TidyUpdateLeftovers()
{
    const novaltic::InstallRecovery recovered = novaltic::TidyUpdateLeftovers(platform::ProgramFolder());
    if (const char* text = novaltic::InstallRecoveryText(recovered))
        platform::Inform(wxString::FromUTF8(text));
}

} // namespace

void CVeltranoApp::SetInstanceLockFolder(const wxString& folder)
{
    InstanceLockFolder() = folder;
}

wxString CVeltranoApp::InstanceLockName()
{
    // Per user, as the lock file lives in the user's folder anyway.
    return kProductName + "-" + wxGetUserId() + ".lock";
}

CVeltranoApp::CVeltranoApp()
{
    SetCurrentProgramState(this);
    RegisterWindowSlots();
    SetAppName(kProductName);
    SetAppDisplayName(kProductName);
}

bool CVeltranoApp::OnInit()
{
    platform::UseUtf8CharacterLocale();
    platform::UseChineseTranslations();

    // A second start leaves the running program alone.
    m_pInstanceChecker = std::make_unique<wxSingleInstanceChecker>();
    if (!m_pInstanceChecker->Create(InstanceLockName(), InstanceLockFolder()) ||
        m_pInstanceChecker->IsAnotherRunning()) {
        m_pInstanceChecker.reset();
        platform::ShowMessage(kProductName + wxString::FromUTF8("正在运行！"), platform::MessageButtons::Ok,
                              platform::MessageIcon::Information);
        return false;
    }

    TidyUpdateLeftovers();
    // A killed run's .xls reader and DWG converter ended with it; their
    // folders stayed.
    std::error_code noTemp;
    if (const std::filesystem::path temp = std::filesystem::temp_directory_path(noTemp); !noTemp) {
        reconcile::RemoveLeftoverXlsFolders(temp);
        ordaline::RemoveLeftoverDwgFolders(temp);
    }

    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();

    m_strAppFolderA = platform::ProgramFolder().string();
    m_strAppFolder = platform::ToWx(m_strAppFolderA);

    m_pManageFile = std::make_unique<ManageFile>(m_strAppFolderA);
    LoadSettings();
    OpenRecycleProject();

    // The templates are found by their document names; the program opens no
    // files of its own, so none of them is offered in file dialogs.
    m_pDocManager = std::make_unique<wxDocManager>();
    new wxDocTemplate(m_pDocManager.get(), "Manage", "", "", "", kManageDocName, kManageDocName,
                      wxCLASSINFO(CVeltranoDoc), wxCLASSINFO(CManageView), wxTEMPLATE_INVISIBLE);
    new wxDocTemplate(m_pDocManager.get(), "Veltrano", "", "", "", kVeltranoDocName, kVeltranoDocName,
                      wxCLASSINFO(CVeltranoDoc), wxCLASSINFO(CVeltranoView), wxTEMPLATE_INVISIBLE);
    new wxDocTemplate(m_pDocManager.get(), "Huizong", "", "", "", kHuizongDocName, kHuizongDocName,
                      wxCLASSINFO(CVeltranoDoc), wxCLASSINFO(CTableView), wxTEMPLATE_INVISIBLE);

    m_pMainFrame = new CMainFrame();
    SetTopWindow(m_pMainFrame);
    SetAppFrame(m_pMainFrame);
    RegisterProjectCommands();
    RegisterDrawingAddCommands();
    RegisterDrawingBinCommands();
    RegisterLibraryDialogs();
    RegisterConfigListWindow();
    OpenManagerWindow(m_pMainFrame);
    m_pMainFrame->Maximize(true);
    m_pMainFrame->Show(true);
    return true;
}

void CVeltranoApp::LoadSettings()
{
    const auto folder = platform::ProgramFolder();
    for (const std::string& text :
         LoadSettingsAndProjects(folder, *m_pManageFile, m_dbSet, AppSettings, m_listXgx, m_listProject))
        platform::Inform(platform::ToWx(text));
    if (const std::string text = LoadNormVolumes(settingsdb::NormDatabasePath(folder), m_listFenlei);
        !text.empty())
        platform::Inform(platform::ToWx(text));
}

void CVeltranoApp::OpenRecycleProject()
{
    // Without the bin the program still runs; deleting drawings then asks
    // for it again, so this is said once and not fatal.
    try {
        auto project = std::make_unique<Project>();
        project->database = ordaline::OpenRecycleDatabase(platform::ProgramFolder());
        m_pRecycleProject = std::move(project);
    } catch (const std::exception& e) {
        platform::ShowMessage(wxString::FromUTF8("回收站无法打开：") + platform::ToWx(platform::FailureText(e)),
                              platform::MessageButtons::Ok, platform::MessageIcon::Warning);
    }
}

bool CVeltranoApp::ProcessIdle()
{
    if (m_nestedRuns.ModalEnding())
        return false;
    if (m_nestedRuns.Inside())
        return frame::IdleKeepingDeletions(*this);
    return wxApp::ProcessIdle();
}

void CVeltranoApp::CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor, wxEvent& event) const
{
    struct Running {
        frame::NestedRuns& runs;
        explicit Running(frame::NestedRuns& counted) : runs(counted) { runs.EnterHandler(); }
        ~Running() { runs.LeaveHandler(); }
    } running(m_nestedRuns);
    wxApp::CallEventHandler(handler, functor, event);
}

int CVeltranoApp::OnExit()
{
    m_pMainFrame = nullptr;
    SetAppFrame(nullptr);
    if (m_pRecycleProject)
        m_pRecycleProject->database.reset();
    m_pRecycleProject.reset();
    m_dbSet.reset();
    m_pDocManager.reset();
    // What start-up loaded goes with the run.
    m_pCopiedDrawingProject = nullptr;
    m_pCopiedDrawing = nullptr;
    m_pCopiedProject = nullptr;
    m_mapCopyRows.clear();
    m_mapCopyElements.clear();
    m_listXgx.clear();
    m_listFenlei.clear();
    m_listProject.clear();
    AppSettings = SettingsBlock{};
    m_pInstanceChecker.reset();
    return wxApp::OnExit();
}
