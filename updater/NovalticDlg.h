// The updater's one dialog, its main window. "开始更新" prepares the folder
// "temp" of the program folder and starts the update worker, which asks the
// update-info service, fetches the release's signed manifest (which names the
// version; only a newer one goes on), downloads the archive, checks it against
// the manifest, unpacks it and installs it (updater/Install.h: its
// "update.sh" runs on a copy of the program folder, which replaces the
// folder whole once the new program starts and the manifest's version is
// recorded in it). The worker never touches a window: it posts its status
// texts and its progress to the dialog. "取消" and the close box stop a running worker
// (between steps and within a transfer; a running update script is killed
// with everything it started) and end the dialog once it has ended. The dialog holds the updater's session
// (updater/Install.h) from its making to its end, and on taking it finishes
// what an earlier update left.
#pragma once

#include <wx/dialog.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <thread>

class wxButton;
class wxGauge;
class wxStaticText;

namespace novaltic {
class UpdateSession;
}

class CNovalticDlg : public wxDialog {
public:
    enum { IDD = 102 };
    enum ControlId { IDC_START = 1001, IDC_CANCEL = 1002, IDC_STATUS = 1004, IDC_PROGRESS = 1005, IDC_BYTES = 1006 };

    // programFolder: where the program and "veltrano.ini" are; empty: the
    // folder of the running program file.
    explicit CNovalticDlg(wxWindow* parent = nullptr, std::filesystem::path programFolder = {});
    ~CNovalticDlg() override;

    // Unattended: the update starts when the dialog shows, and the dialog
    // ends with the update, with wxID_OK when it succeeded.
    void SetAutomatic(bool automatic) { m_automatic = automatic; }
    bool Succeeded() const { return m_succeeded; }
    // Tests shorten the update script's time limit (InstallRequest).
    void SetScriptTimeLimit(std::chrono::milliseconds limit) { m_scriptTimeLimit = limit; }
    wxString StatusText() const;

    // Takes the session when another held it at the start (waiting a few
    // seconds for a main program that tidies), finishes an install that was
    // cut short, then empties "temp" (or makes it): 0 when it is ready, 1
    // when not, 2 when another updater holds the session.
    int PrepareUpdateFolder();

private:
    struct Shared;
    struct Job;
    static void UpdateWorker(const Job& job);

    void OnStartUpdate(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnShow(wxShowEvent& event);
    void RequestEnd();
    void SetStatus(const wxString& text);
    void SetProgress(std::uint64_t done, std::uint64_t total);
    void WorkerEnded(bool succeeded, bool finished);

    std::filesystem::path m_programFolder;
    std::filesystem::path m_iniPath;
    std::filesystem::path m_tempFolder;
    wxStaticText* m_status = nullptr;
    wxGauge* m_progress = nullptr;
    wxStaticText* m_bytes = nullptr;
    wxButton* m_start = nullptr;
    wxButton* m_cancel = nullptr;
    std::unique_ptr<novaltic::UpdateSession> m_session;
    std::shared_ptr<Shared> m_shared;
    std::thread m_worker;
    bool m_running = false;
    bool m_ending = false;
    bool m_automatic = false;
    bool m_succeeded = false;
    std::chrono::milliseconds m_scriptTimeLimit;
};
