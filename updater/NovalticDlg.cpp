/*
 * Runs the update dialog. The UI thread prepares the download folder and starts one worker, which
 * reads the settings, queries the server, checks the signed manifest, downloads, compares, unpacks
 * and installs. The worker changes no control itself: it posts each change to the UI thread, and
 * its last post, WorkerEnded, joins the thread and may close the dialog. A wish to close during a
 * run only sets the shared stop flag, and the dialog stays open until the worker has ended. The
 * update session is taken in the constructor and must be held before the download folder is
 * filled.
 */
#include "updater/NovalticDlg.h"

#include "updater/IniFile.h"
#include "updater/Install.h"
#include "updater/MyFun.h"
#include "updater/UpdateManifest.h"
#include "updater/UpdateReply.h"
#include "updater/UpdateSettings.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The literals here are UTF-8; a plain conversion to wxString would read them in the current
// locale's encoding.
wxString U(const char* utf8)
{
    return wxString::FromUTF8(utf8);
}

constexpr const char* kUpdating = "正在更新中...";
constexpr const char* kPrepareFailed = "更新前准备失败，请检查对文件的操作权限!";
constexpr const char* kChecking = "正在检测新版本...";
constexpr const char* kNetworkFailed = "更新失败,请检测网络是否正常!";
constexpr const char* kNotNewer = "您的程序已经是最新版本!";
constexpr const char* kDownloadStarted = "正在下载新版本,请等待...0%";
constexpr const char* kDownloaded = "下载新版本已完成";
constexpr const char* kDownloadFailed = "下载新版本失败!";
constexpr const char* kSignatureBad = "更新文件的签名无效,程序未作更改!";
constexpr const char* kManifestMissing = "未能取得更新文件的签名清单,程序未作更改!";
constexpr const char* kVersionUnknown = "无法读取当前程序的版本号,程序未作更改!";
constexpr const char* kExtracting = "正在提取更新文件...";
constexpr const char* kExtractFailed = "提取更新文件失败!";
constexpr const char* kIncomplete = "提取更新文件不完整!";
constexpr const char* kScriptFailed = "执行更新文件失败!";
constexpr const char* kScriptTimedOut = "执行更新文件超时,程序未作更改!";
constexpr const char* kVersionNotRecorded = "记录新版本号失败!";
constexpr const char* kMainProgramRuns = "请先关闭Veltrano程序再更新,程序未作更改!";
constexpr const char* kStagingFailed = "准备安装新版本失败,程序未作更改!";
constexpr const char* kAnotherUpdater = "另一个更新程序正在运行,程序未作更改!";
constexpr const char* kProgramDoesNotStart = "新版本程序无法启动,程序未作更改!";
constexpr const char* kSwapFailed = "替换程序文件夹失败,程序未作更改!";
constexpr const char* kUpdated = "您的程序已经升级为最新版本!";
constexpr const char* kCancelled = "更新已取消!";
constexpr const char* kFinish = "完成";

constexpr const char* kIniFile = "veltrano.ini";
constexpr const char* kScript = "update.sh";

// A total of 0 means the server gave no length, so megabytes stand in for the percentage. With
// 50,000,000 of 200,000,000 bytes the result is 25; min() keeps it at 100 when more arrives than
// was announced.
wxString DownloadText(std::uint64_t done, std::uint64_t total)
{
    if (total == 0)
        return wxString::Format(U("正在下载新版本,请等待...%s"),
                                wxString::Format("%.1f MB", static_cast<double>(done) / 1e6));
    // Worked out in 64 bits: no archive size overflows it.
    const auto percent = static_cast<unsigned>(std::min<std::uint64_t>(done, total) * 100 / total);
    return wxString::Format(U("正在下载新版本,请等待...%u%%"), percent);
}

// The release's manifest, when it is the maker's and names a version newer
// than the installed one; otherwise nothing, with the reason in outcome.
std::optional<novaltic::UpdateManifest> CheckedManifest(CMyFun& fun, const std::string& archiveUrl,
                                                        const std::optional<std::string>& publicKey,
                                                        const std::string& installed, const char*& outcome)
{
    // A manifest longer than 4096 bytes gives no text and counts as missing. So does a request
    // ended by the stop flag, which is why the worker looks at the flag before it uses this
    // outcome.
    const auto text = fun.HttpGetText(archiveUrl + std::string(novaltic::kManifestSuffix), 4096);
    if (!text) {
        outcome = kManifestMissing;
        return std::nullopt;
    }
    // Without a usable public key no manifest is accepted, and the outcome is that of a bad
    // signature.
    auto manifest = publicKey ? novaltic::ReadSignedManifest(*text, *publicKey) : std::nullopt;
    // The order matters: version and size are looked at only once the signature has held. The size
    // limit comes last because the worker hands manifest->size to the download as its byte limit.
    if (!manifest)
        outcome = kSignatureBad;
    else if (!update_reply::VersionNumbers(installed))
        outcome = kVersionUnknown;  // nothing to tell a newer version from an older one
    else if (!update_reply::IsNewerVersion(manifest->version, installed))
        outcome = kNotNewer;
    else if (manifest->size > CMyFun::kMaxArchiveBytes)
        outcome = kDownloadFailed;
    else
        return manifest;
    return std::nullopt;
}

// Whether archive holds exactly the bytes the manifest names.
bool MatchesManifest(const fs::path& archive, const novaltic::UpdateManifest& manifest)
{
    // A file that yields no digest counts as not matching, the same as a wrong size or hash.
    const auto digest = novaltic::DigestFile(archive);
    return digest && digest->size == manifest.size && digest->sha256 == manifest.sha256;
}

// The status text of an install's result.
const char* InstallOutcomeText(novaltic::InstallResult result)
{
    using novaltic::InstallResult;
    // There is no default case, so a compiler that warns about unhandled enum values points here
    // when a result is added. The return below the switch serves only a value outside the enum.
    switch (result) {
    case InstallResult::Installed: return kUpdated;
    case InstallResult::MainProgramRuns: return kMainProgramRuns;
    case InstallResult::CannotStage: return kStagingFailed;
    case InstallResult::ScriptFailed: return kScriptFailed;
    case InstallResult::ScriptTimedOut: return kScriptTimedOut;
    case InstallResult::ProgramDoesNotStart: return kProgramDoesNotStart;
    case InstallResult::VersionNotRecorded: return kVersionNotRecorded;
    case InstallResult::SwapFailed: return kSwapFailed;
    case InstallResult::Stopped: return kCancelled;
    }
    return kScriptFailed;
}

}  // namespace

// What the dialog and its worker share. stop is the worker's stop request;
// alive (UI thread only) says whether the dialog still takes posted calls.
struct CNovalticDlg::Shared {
    // Atomic, because the UI thread sets it while the worker and its transfers read it.
    std::atomic<bool> stop{false};
    bool alive = true;
};

// The worker's own copy of what it needs, so that it reads no member of the dialog while the UI
// thread may change it.
struct CNovalticDlg::Job {
    CNovalticDlg* dialog = nullptr;  // only inside calls posted to the UI thread
    // Shared ownership: a posted call may run after the dialog is gone and must still be able to
    // read alive.
    std::shared_ptr<Shared> shared;
    fs::path programFolder;
    fs::path iniPath;
    fs::path tempFolder;
    std::chrono::milliseconds scriptTimeLimit;

    // Queues fn for the UI thread and returns without waiting. alive is tested when the call runs,
    // not when it is posted; the dialog is destroyed on that same thread, so it cannot vanish
    // between the test and the call. The call holds copies of all it uses and may outlive this
    // Job.
    void Post(std::function<void(CNovalticDlg&)> fn) const
    {
        wxTheApp->CallAfter([shared = shared, dialog = dialog, fn = std::move(fn)] {
            if (shared->alive)
                fn(*dialog);
        });
    }
    // The text is converted before posting, so the pointer need not outlive this call; the
    // std::string overload relies on that.
    void Status(const char* text) const
    {
        Post([text = wxString::FromUTF8(text)](CNovalticDlg& dlg) { dlg.SetStatus(text); });
    }
    void Status(const std::string& text) const { Status(text.c_str()); }
    bool Stopped() const { return shared->stop.load(); }
};

// The paths and the session are built from m_programFolder, so the class must declare it before
// them: members are initialised in order of declaration, whatever the order here. The session is
// tried once without waiting; when another process holds it the dialog still opens, and
// PrepareUpdateFolder tries again.
CNovalticDlg::CNovalticDlg(wxWindow* parent, fs::path programFolder)
    : wxDialog(parent, IDD, U("Veltrano自动更新程序"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxSTAY_ON_TOP),
      m_programFolder(programFolder.empty() ? CMyFun::GetModuleFilePath().parent_path() : std::move(programFolder)),
      m_iniPath(m_programFolder / kIniFile),
      m_tempFolder(m_programFolder / novaltic::kDownloadFolderName),
      m_session(std::make_unique<novaltic::UpdateSession>(m_programFolder)),
      m_shared(std::make_shared<Shared>()),
      m_scriptTimeLimit(novaltic::InstallRequest{}.scriptTimeLimit)
{
    // The layout is given in dialog units, as the window was designed.
    auto du = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
    auto dus = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };

    new wxStaticText(this, wxID_ANY,
                     U("  欢迎使用Veltrano软件自动更新程序，该程序将使用互联网升级您的程序，"
                       "请确认系统已经联接上互联网。更新过程需要关闭Veltrano程序，请在更新前对修改进行保存。"),
                     du(117, 14), dus(193, 37));
    new wxStaticLine(this, wxID_ANY, du(120, 153), dus(186, 1));
    m_status = new wxStaticText(this, IDC_STATUS, U(kUpdating), du(122, 119), dus(181, 8));
    // The range of 1000 goes with the thousandths worked out in SetProgress.
    m_progress = new wxGauge(this, IDC_PROGRESS, 1000, du(122, 130), dus(181, 7));
    m_bytes = new wxStaticText(this, IDC_BYTES, wxString(), du(122, 140), dus(181, 8));
    m_status->Hide();
    m_progress->Hide();
    m_bytes->Hide();
    // Whether this button is shown also serves as state: OnStartUpdate hides it and nothing here
    // shows it again, so one dialog runs at most one update.
    m_start = new wxButton(this, IDC_START, U("开始更新"), du(208, 160), dus(45, 13));
    m_cancel = new wxButton(this, IDC_CANCEL, U("取消"), du(260, 160), dus(44, 13));

    m_start->Bind(wxEVT_BUTTON, &CNovalticDlg::OnStartUpdate, this);
    m_cancel->Bind(wxEVT_BUTTON, &CNovalticDlg::OnCancel, this);
    Bind(wxEVT_CLOSE_WINDOW, &CNovalticDlg::OnClose, this);
    Bind(wxEVT_SHOW, &CNovalticDlg::OnShow, this);
    // Esc takes the way of "取消"; Enter (no default button) does nothing.
    SetEscapeId(IDC_CANCEL);
    SetAffirmativeId(wxID_NONE);

    SetClientSize(dus(320, 185));
    Centre();

    // What an update killed earlier left is resolved at once, and the user
    // hears which program he has.
    novaltic::InstallRecovery recovered = novaltic::InstallRecovery::None;
    // The result may be ignored: PrepareUpdateFolder finishes or undoes an interrupted install
    // again and refuses to start while that fails.
    m_session->Tidy(&recovered);
    if (const char* text = novaltic::InstallRecoveryText(recovered))
        SetStatus(U(text));
}

// alive goes first, so calls still queued are dropped. The join is required, since destroying a
// joinable std::thread ends the program, and it cannot deadlock because the worker never waits for
// the UI thread. Members are destroyed after this body, so the session stays held until the worker
// is done.
CNovalticDlg::~CNovalticDlg()
{
    m_shared->alive = false;
    m_shared->stop = true;
    if (m_worker.joinable())
        m_worker.join();
}

wxString CNovalticDlg::StatusText() const
{
    return m_status->GetLabel();
}

// Returns 0 when "temp" is an existing real folder ready for use, 1 when it or an interrupted
// install could not be put in order, and 2 when another process keeps the session.
int CNovalticDlg::PrepareUpdateFolder()
{
    // Only the session's holder may fill "temp". A main program tidying at
    // its start holds it for a moment.
    if (!m_session->Held())
        m_session = std::make_unique<novaltic::UpdateSession>(m_programFolder, std::chrono::seconds(10));
    if (!m_session->Held())
        return 2;
    // An install cut short is finished or undone before anything else.
    if (!novaltic::FinishInterruptedInstall(m_programFolder))
        return 1;
    std::error_code ec;
    // PathExists looks at a link itself, so even a dangling link counts as present and is refused
    // by the type check below.
    if (!CMyFun::PathExists(m_tempFolder))
        return fs::create_directory(m_tempFolder, ec) && !ec ? 0 : 1;
    // A file or a link of that name is not ours to use.
    if (fs::symlink_status(m_tempFolder, ec).type() != fs::file_type::directory)
        return 1;
    // Deletes files left by an earlier run, such as an old script that could pass for part of the
    // new archive. Emptied subfolders stay; unpacking accepts existing real folders.
    CMyFun::EmptyFolder(m_tempFolder, false);
    return 0;
}

void CNovalticDlg::OnShow(wxShowEvent& event)
{
    event.Skip();
    // Deferred to the event loop, because a failed preparation ends an automatic run at once
    // through EndModal, which needs the dialog to be modal by then.
    if (event.IsShown() && m_automatic && !m_running && m_start->IsShown())
        CallAfter([this] {
            wxCommandEvent start(wxEVT_BUTTON, IDC_START);
            OnStartUpdate(start);
        });
}

void CNovalticDlg::OnStartUpdate(wxCommandEvent&)
{
    // An automatic start and a click can both be queued; the second one finds the button hidden
    // and does nothing.
    if (m_running || !m_start->IsShown())
        return;
    m_status->SetLabel(U(kUpdating));
    m_status->Show();
    m_start->Hide();
    if (const int prepared = PrepareUpdateFolder(); prepared != 0) {
        SetStatus(U(prepared == 2 ? kAnotherUpdater : kPrepareFailed));
        // No thread exists yet; WorkerEnded allows for that and closes an automatic run just as
        // after a real one.
        WorkerEnded(false, true);
        return;
    }
    Job job{this, m_shared, m_programFolder, m_iniPath, m_tempFolder, m_scriptTimeLimit};
    // Set before the thread starts, so a request to close from now on goes through the stop flag.
    m_running = true;
    m_worker = std::thread([job] { UpdateWorker(job); });
}

// Runs on the worker thread. Each way out calls end once, as its last post, because WorkerEnded
// joins this thread and expects it to have nothing left to do but return.
void CNovalticDlg::UpdateWorker(const Job& job)
{
    // finished turns the cancel button's label into that of a finished run.
    auto end = [&job](bool succeeded, bool finished) {
        job.Post([succeeded, finished](CNovalticDlg& dlg) { dlg.WorkerEnded(succeeded, finished); });
    };
    // A settings file refused for its size is named in the status line, and
    // nothing is asked of the network.
    auto refuse = [&](const fs::path& file) {
        job.Status(novaltic::IniTooLargeText(file));
        CMyFun::EmptyFolder(job.tempFolder, true);
        end(false, true);
    };
    novaltic::IniLoadFailure failure = novaltic::IniLoadFailure::Unreadable;
    const auto handOver = novaltic::LoadIniFile(job.iniPath, &failure);
    if (!handOver && failure == novaltic::IniLoadFailure::TooLarge)
        return refuse(job.iniPath);
    const auto address = handOver ? novaltic::IniValue(*handOver, "COMMON", "SvrIndex") : std::nullopt;
    if (!address) {
        end(false, false);
        return;
    }
    const novaltic::UpdateSettings settings = novaltic::ReadUpdateSettings(job.programFolder);
    if (settings.tooLarge)
        return refuse(job.programFolder / novaltic::kUpdateSettingsFileName);
    const auto publicKey = CMyFun::PublicKeyFromHex(settings.publicKeyHex);
    // handOver is set here, since address could only have been read from it.
    const std::string installed = novaltic::IniValue(*handOver, "COMMON", "Version").value_or("");

    CMyFun fun;
    // The flag lives in Shared, which the job keeps alive for as long as fun uses it.
    fun.SetStopFlag(&job.shared->stop);
    fun.SetCaFile(settings.caFile);

    bool succeeded = false;
    const char* outcome = nullptr;
    // A lambda, so that each early return still reaches the common ending below. After a step the
    // stop flag is tested before the step's own result: a transfer broken off by the user must
    // read as cancelled, not as a network failure.
    [&] {
        job.Status(kChecking);
        const auto reply = fun.HttpGetText(*address);
        if (job.Stopped())
            return void(outcome = kCancelled);
        if (!reply)
            return void(outcome = kNetworkFailed);
        const auto info = update_reply::ParseUpdateInfoReply(*reply);
        // An early way out that saves the manifest request. When the installed version cannot be
        // read this test is passed over, and CheckedManifest gives that reason once the signature
        // has held.
        if (info && update_reply::VersionNumbers(installed) && !update_reply::IsNewerVersion(info->version, installed))
            return void(outcome = kNotNewer);
        if (!info)
            return void(outcome = kDownloadFailed);
        // The version and the archive's bytes are taken from the maker's
        // signed manifest only; the reply merely says where to look.
        const auto manifest = CheckedManifest(fun, info->archiveUrl, publicKey, installed, outcome);
        if (job.Stopped())
            return void(outcome = kCancelled);
        if (!manifest)
            return;

        const fs::path archive = job.tempFolder / "update.zip";
        job.Status(kDownloadStarted);
        // Zero for both shows the pulsing gauge and leaves the status line just posted as it is.
        job.Post([](CNovalticDlg& dlg) { dlg.SetProgress(0, 0); });
        // The dialog hears of each thousandth, not of each piece.
        auto lastShown = std::make_shared<std::uint64_t>(~0ull);
        // The signed size is the limit, so a longer body fails during the transfer; a shorter one
        // is caught by MatchesManifest.
        const auto result = fun.HttpDownloadFile(info->archiveUrl, archive,
                                                 [&job, lastShown](std::uint64_t done, std::uint64_t total) {
                                                     // With a total of 200,000,000 bytes a step is
                                                     // 200,000 bytes, so 500,000 done gives step 2.
                                                     // Without a total a step is 256 KiB (2 to the power
                                                     // 18). lastShown starts at the largest value, which
                                                     // no step reaches, so the first piece is always
                                                     // shown.
                                                     const std::uint64_t step = total ? done * 1000 / total : done >> 18;
                                                     if (step == *lastShown)
                                                         return;
                                                     *lastShown = step;
                                                     job.Post([done, total](CNovalticDlg& dlg) { dlg.SetProgress(done, total); });
                                                 },
                                                 manifest->size);
        if (result == CMyFun::DownloadResult::Stopped)
            return void(outcome = kCancelled);
        if (result != CMyFun::DownloadResult::Done)
            return void(outcome = kDownloadFailed);
        job.Status(kDownloaded);

        // Nothing of the archive is unpacked before it is known to be the
        // maker's.
        const bool matches = MatchesManifest(archive, *manifest);
        if (job.Stopped())
            return void(outcome = kCancelled);
        if (!matches)
            return void(outcome = kSignatureBad);

        job.Status(kExtracting);
        const bool extracted = fun.ExtractUpdateArchive(archive, job.tempFolder);
        if (job.Stopped())
            return void(outcome = kCancelled);
        if (!extracted)
            return void(outcome = kExtractFailed);
        std::error_code ec;
        // The unpacked folder becomes the script's current folder, and the archive is no longer
        // needed there. A failure is ignored, as the whole folder is emptied at the end.
        fs::remove(archive, ec);
        const fs::path script = job.tempFolder / kScript;
        // Unpacking succeeds for an archive without a script, so its presence is checked here. A
        // link of that name is not followed and counts as missing.
        if (fs::symlink_status(script, ec).type() != fs::file_type::regular)
            return void(outcome = kIncomplete);
        if (job.Stopped())
            return void(outcome = kCancelled);

        // The values fill InstallRequest in the order of its fields, so a field inserted there
        // before stop shifts them. waitForMainProgram keeps its default.
        novaltic::InstallRequest request{job.programFolder, job.tempFolder, script, manifest->version,
                                         &job.shared->stop};
        request.scriptTimeLimit = job.scriptTimeLimit;
        outcome = InstallOutcomeText(novaltic::InstallUnpackedUpdate(request));
        // Compares pointers, not text: it holds because InstallOutcomeText returns kUpdated
        // itself, and only for Installed.
        succeeded = outcome == kUpdated;
    }();

    // Posted before end, because an automatic run prints the status line once the dialog has
    // closed.
    job.Status(outcome);
    // After a successful install this path lies in the new program folder, which was copied
    // without "temp".
    CMyFun::EmptyFolder(job.tempFolder, true);
    end(succeeded, true);
}

void CNovalticDlg::SetStatus(const wxString& text)
{
    m_status->SetLabel(text);
    m_status->Show();
}

void CNovalticDlg::SetProgress(std::uint64_t done, std::uint64_t total)
{
    m_progress->Show();
    m_bytes->Show();
    if (total == 0) {
        m_progress->Pulse();
        m_bytes->SetLabel(wxString::Format("%.1f MB", static_cast<double>(done) / 1e6));
    } else {
        // 50,000,000 of 200,000,000 bytes gives 250 of the gauge's 1000.
        m_progress->SetValue(static_cast<int>(std::min<std::uint64_t>(done, total) * 1000 / total));
        m_bytes->SetLabel(wxString::Format("%.1f / %.1f MB", static_cast<double>(done) / 1e6,
                                           static_cast<double>(total) / 1e6));
    }
    // The opening call with two zeros must not replace the "0%" text with a megabyte count.
    if (done > 0 || total > 0)
        m_status->SetLabel(DownloadText(done, total));
}

// Runs on the UI thread, as the worker's last posted call or straight from OnStartUpdate. The join
// is short, since the worker has only to return.
void CNovalticDlg::WorkerEnded(bool succeeded, bool finished)
{
    if (m_worker.joinable())
        m_worker.join();
    m_running = false;
    m_succeeded = succeeded;
    if (finished)
        m_cancel->SetLabel(U(kFinish));
    // Otherwise the dialog stays open to show its result. A stop that came too late to prevent the
    // exchange of folders still ends with wxID_OK.
    if (m_ending || m_automatic)
        EndModal(succeeded ? wxID_OK : wxID_CANCEL);
}

// Ending the dialog during a run would leave its destructor waiting for the worker with the window
// frozen, so only the wish is recorded here.
void CNovalticDlg::RequestEnd()
{
    if (!m_running) {
        EndModal(wxID_CANCEL);
        return;
    }
    // The worker stops at its next check and ends the dialog through
    // WorkerEnded; until then the dialog's thread keeps serving events.
    m_ending = true;
    m_shared->stop = true;
    // The close box can still lead here again, which just sets the same flags once more.
    m_cancel->Disable();
}

void CNovalticDlg::OnCancel(wxCommandEvent&)
{
    RequestEnd();
}

void CNovalticDlg::OnClose(wxCloseEvent& event)
{
    // EndModal is valid only for a modal dialog; otherwise the framework's own close handling
    // takes over.
    if (!IsModal()) {
        event.Skip();
        return;
    }
    RequestEnd();
}
