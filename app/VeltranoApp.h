// The application object: start-up, shut-down and the state every window
// shares for the whole run.
#pragma once

#include "settings/store/AppSettings.h"

#include <wx/app.h>

#include <atomic>
#include <map>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Sqlite.h"

class CMainFrame;
class ManageFile;
class Project;
class Drawing;
class RowData;
class CCeliangLine;
struct Xgx;
struct FENLEI;
class wxSingleInstanceChecker;
class wxDocManager;
namespace ordaline {
struct BaseCopyBuffer;
}

class CVeltranoApp : public wxApp {
public:
    CVeltranoApp();
    ~CVeltranoApp() override;

    bool OnInit() override;
    int OnExit() override;

    CMainFrame* GetMainFrame() const { return m_pMainFrame; }
    wxDocManager* GetDocManager() const { return m_pDocManager.get(); }

    // The single-instance lock file's name and folder (the home folder
    // unless set); tests put it into a folder of their own.
    static wxString InstanceLockName();
    static void SetInstanceLockFolder(const wxString& folder);

    // The caption of the progress dialog; workers set it while the dialog
    // reads it, so it is guarded.
    void SetJinduText(const std::string& text);
    std::string GetJinduText() const;

    int m_iAppLook = 0;            // command id 210-218 of the look
    int m_bHighColorIcons = 1;
    std::vector<std::shared_ptr<Xgx>> m_listXgx;
    wxString m_strAppFolder;       // program folder, for window code
    std::string m_strAppFolderA;   // the same, UTF-8, for the store
    std::vector<std::unique_ptr<Project>> m_listProject;
    // Whether a record pointer (kept by a tree node or a window) is still a
    // registered project, and whether a folder is registered already, in any
    // spelling of it.
    bool IsRegistered(const Project* project) const;
    bool IsRegisteredFolder(const std::filesystem::path& folder) const;
    std::unique_ptr<ManageFile> m_pManageFile;

    // Progress protocol: a worker writes these, the progress dialog polls them.
    std::atomic<int> m_iJinduMax{0};
    std::atomic<int> m_iJinduPos{0};

    Project* m_pCopiedDrawingProject = nullptr;
    Drawing* m_pCopiedDrawing = nullptr;
    Project* m_pCopiedProject = nullptr;
    static int m_iElementsCopied;
    std::map<int, std::unique_ptr<RowData>> m_mapCopyRows;  // rows behind copied elements
    std::map<int, std::unique_ptr<CCeliangLine>> m_mapCopyElements;
    std::string m_strTableName;
    // The copied base-drawing entities, shared by every drawing window so
    // that a copy made in one can be placed in another.
    ordaline::BaseCopyBuffer& BaseCopy();

    SettingsBlock AppSettings;
    std::optional<platform::Database> m_dbSet;  // the settings database, open for the run
    std::unique_ptr<Project> m_pRecycleProject;
    std::vector<std::unique_ptr<FENLEI>> m_listFenlei;
    int m_iTableRefreshFlag = 0;
    // Asks every open table window to refill on its next activation: each
    // window compares the count with the one it last answered.
    int m_iTableRefreshRequests = 0;
    void RequestTableRefresh()
    {
        m_iTableRefreshFlag = 1;
        ++m_iTableRefreshRequests;
    }
    wxString m_strRegion;
    wxString m_strUserId;
    static std::map<std::string, std::string> m_mapZjVal;

private:
    void LoadSettings();
    void OpenRecycleProject();

    std::unique_ptr<wxSingleInstanceChecker> m_pInstanceChecker;
    std::unique_ptr<wxDocManager> m_pDocManager;
    CMainFrame* m_pMainFrame = nullptr;
    mutable std::mutex m_jinduTextMutex;
    std::string m_strJinduText;
    std::unique_ptr<ordaline::BaseCopyBuffer> m_pBaseCopy;
};

wxDECLARE_APP(CVeltranoApp);
