// The application object: start-up, shut-down and the state every window
// shares for the whole run.
#pragma once

#include "settings/store/ProgramState.h"
#include "ui/WindowDeletion.h"

#include <wx/app.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CMainFrame;
class ManageFile;
class Project;
class Drawing;
class RowData;
class wxSingleInstanceChecker;
class wxDocManager;

class CVeltranoApp : public wxApp, public ProgramState {
public:
    CVeltranoApp();
    ~CVeltranoApp() override;

    bool OnInit() override;
    int OnExit() override;
    // Windows scheduled for deletion go only in the outermost loop's idle
    // time, never inside an event handler's or a modal dialog's nested loop
    // (ui/WindowDeletion.h).
    bool ProcessIdle() override;
    void CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor, wxEvent& event) const override;

    CMainFrame* GetMainFrame() const { return m_pMainFrame; }
    wxDocManager* GetDocManager() const { return m_pDocManager.get(); }

    // The single-instance lock file's name and folder (the home folder
    // unless set); tests put it into a folder of their own.
    static wxString InstanceLockName();
    static void SetInstanceLockFolder(const wxString& folder);

    int m_iAppLook = 0;            // command id 210-218 of the look
    int m_bHighColorIcons = 1;
    wxString m_strAppFolder;       // program folder, for window code (m_strAppFolderA for the store)
    std::vector<std::unique_ptr<Project>> m_listProject;
    // Whether a record pointer (kept by a tree node or a window) is still a
    // registered project, and whether a folder is registered already, in any
    // spelling of it.
    bool IsRegistered(const Project* project) const;
    bool IsRegisteredFolder(const std::filesystem::path& folder) const;
    std::unique_ptr<ManageFile> m_pManageFile;

    Project* m_pCopiedDrawingProject = nullptr;
    Drawing* m_pCopiedDrawing = nullptr;
    Project* m_pCopiedProject = nullptr;
    std::unique_ptr<Project> m_pRecycleProject;
    wxString m_strRegion;
    wxString m_strUserId;
    static std::map<std::string, std::string> m_mapZjVal;

private:
    void LoadSettings();
    void OpenRecycleProject();

    // Counted from const CallEventHandler.
    mutable frame::NestedRuns m_nestedRuns;
    std::unique_ptr<wxSingleInstanceChecker> m_pInstanceChecker;
    std::unique_ptr<wxDocManager> m_pDocManager;
    CMainFrame* m_pMainFrame = nullptr;
};

wxDECLARE_APP(CVeltranoApp);
