#include "updater/Install.h"

#include "platform/ChildProcess.h"
#include "updater/IniFile.h"
#include "updater/MyFun.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace novaltic {

namespace {

InstallTestHooks& TestHooks()
{
    static InstallTestHooks hooks;
    return hooks;
}

void Reached(InstallStep step)
{
    if (TestHooks().reached)
        TestHooks().reached(step);
}

// The program folder without a trailing separator, so that siblings are
// named after it.
fs::path Plain(const fs::path& folder)
{
    fs::path plain = folder.lexically_normal();
    return plain.has_filename() ? plain : plain.parent_path();
}

fs::path Sibling(const fs::path& programFolder, const char* suffix)
{
    const fs::path plain = Plain(programFolder);
    return plain.parent_path() / (plain.filename().string() + suffix);
}

fs::path OldFolderOf(const fs::path& programFolder)
{
    return Sibling(programFolder, ".old");
}

}  // namespace

// A file's device and inode: what a marker remembers of a folder. Outside
// the anonymous namespace, as LockedFile (declared in the header) holds it.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity&) const = default;
};

namespace {

std::optional<Identity> IdentityOf(const fs::path& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

bool Exists(const fs::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Makes the renames and removals in folder durable.
void SyncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A folder tree removed, never following a link (a link itself goes); a
// missing one is removed.
bool RemoveTree(const fs::path& folder)
{
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0)
        return errno == ENOENT;
    return S_ISDIR(st.st_mode) ? CMyFun::EmptyFolder(folder, true) : ::unlink(folder.c_str()) == 0;
}

}  // namespace

// A file locked by one install, one recovery or one updater session.
// Locking checks that the locked file is still the one of that name: a
// holder that finished meanwhile has unlinked it.
class LockedFile {
public:
    explicit LockedFile(fs::path path) : m_path(std::move(path)) {}
    ~LockedFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    // False when another holds it or it cannot be made.
    bool Lock(bool create)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_fd = ::open(m_path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0644);
            if (m_fd < 0)
                return false;
            if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
                ::close(m_fd), m_fd = -1;
                return false;
            }
            struct stat held {}, named {};
            if (::fstat(m_fd, &held) == 0 && ::lstat(m_path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
                held.st_ino == named.st_ino)
                return true;
            ::close(m_fd), m_fd = -1;
        }
        return false;
    }

    // A marker's staging folder identity, when written, and whether the old
    // folder was to move to "<program folder>.old" (a folder of that name
    // is ours only then).
    struct Content {
        std::optional<Identity> staged;
        bool renames = false;
    };
    Content Read() const
    {
        char text[96] = {};
        const ssize_t n = ::pread(m_fd, text, sizeof text - 1, 0);
        unsigned long long device = 0, inode = 0;
        char renames[16] = {};
        Content content;
        const int fields = n <= 0 ? 0 : std::sscanf(text, "%llu %llu %15s", &device, &inode, renames);
        if (fields >= 2)
            content.staged = Identity{static_cast<dev_t>(device), static_cast<ino_t>(inode)};
        content.renames = fields == 3 && std::string_view(renames) == "renames";
        return content;
    }

    bool Write(const Identity& identity, bool renames) const
    {
        char text[96];
        const int length = std::snprintf(text, sizeof text, "%llu %llu%s\n",
                                         static_cast<unsigned long long>(identity.device),
                                         static_cast<unsigned long long>(identity.inode), renames ? " renames" : "");
        return ::ftruncate(m_fd, 0) == 0 && ::pwrite(m_fd, text, static_cast<std::size_t>(length), 0) == length &&
               ::fsync(m_fd) == 0;
    }

    // Removes the file while it is still locked.
    bool Remove() const
    {
        const bool removed = ::unlink(m_path.c_str()) == 0 || errno == ENOENT;
        SyncFolder(m_path.parent_path());
        return removed;
    }

private:
    fs::path m_path;
    int m_fd = -1;
};

namespace {

// The leftovers of an install under a held marker, resolved as the header
// describes; true when none is left. recovered, when given, tells which
// program stays.
bool Resolve(const LockedFile& marker, const fs::path& programFolder, InstallRecovery* recovered = nullptr)
{
    const fs::path staging = StagingFolderOf(programFolder);
    const fs::path old = OldFolderOf(programFolder);
    const LockedFile::Content content = marker.Read();
    bool isNew = content.staged && IdentityOf(programFolder) == content.staged;
    if (!Exists(programFolder)) {
        // Between the two renames: the staged folder was whole before the
        // first of them.
        isNew = content.staged && IdentityOf(staging) == content.staged;
        const fs::path back = isNew ? staging : old;
        if (!content.renames || ::rename(back.c_str(), programFolder.c_str()) != 0)
            return false;
        SyncFolder(programFolder.parent_path());
    }
    if (recovered)
        *recovered = isNew ? InstallRecovery::Finished : InstallRecovery::Undone;
    // Whichever is in place now is whole; the other name holds the other
    // program or a part of it.
    return RemoveTree(staging) && (!content.renames || RemoveTree(old));
}

// Runs argv in folder, its output to output (empty: the updater's own), and
// waits for its end; the child and everything it started are killed at
// limit or at the stop request.
platform::ChildResult RunInFolder(const std::vector<std::string>& argv, const fs::path& folder,
                                  const fs::path& output, std::chrono::milliseconds limit,
                                  const std::atomic<bool>* stop)
{
    platform::ChildLimits limits;
    limits.timeLimit = limit;
    limits.stop = stop;
    limits.workingFolder = folder;
    return platform::RunChildProcess(argv, limits, output);
}

bool EndedWithZero(const platform::ChildResult& result)
{
    return result.end == platform::ChildResult::End::Exited && result.code == 0;
}

// A new folder made with from's permission bits (not the umask's).
bool MakeFolderLike(const fs::path& folder, const fs::path& from)
{
    struct stat st {};
    if (::stat(from.c_str(), &st) != 0 || ::mkdir(folder.c_str(), 0700) != 0)
        return false;
    return ::chmod(folder.c_str(), st.st_mode & 07777) == 0;
}

// Copies the program folder's entries, but the unpacked archive's folder,
// into staging: links as links, files and folders with their permissions.
bool CopyProgramFolder(const fs::path& programFolder, const fs::path& staging, const fs::path& leftOut)
{
    std::error_code ec;
    for (fs::directory_iterator it(programFolder, ec), end; it != end; it.increment(ec)) {
        if (ec)
            return false;
        std::error_code sameEc;
        if (!leftOut.empty() && fs::equivalent(it->path(), leftOut, sameEc))
            continue;
        fs::copy(it->path(), staging / it->path().filename(),
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
        if (ec)
            return false;
    }
    return !ec;
}

// Everything written into staging reaches the disk before it is put in
// place, so a power cut after the exchange cannot leave empty files.
void SyncTree(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

// Puts staging in place of programFolder; afterwards the old program is
// under the staging name (an exchange) or the old name (two renames, noted
// in the marker first).
bool Swap(const fs::path& staging, const fs::path& programFolder, const LockedFile& marker, const Identity& staged)
{
    if (!TestHooks().noExchange) {
        if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, programFolder.c_str(), RENAME_EXCHANGE) == 0)
            return true;
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return false;
    }
    const fs::path old = OldFolderOf(programFolder);
    if (Exists(old) || !marker.Write(staged, true) || ::rename(programFolder.c_str(), old.c_str()) != 0)
        return false;
    Reached(InstallStep::MovedAside);
    if (::rename(staging.c_str(), programFolder.c_str()) == 0)
        return true;
    ::rename(old.c_str(), programFolder.c_str());
    return false;
}

// Whether a process runs the main program of programFolder. Its files,
// databases among them, would go on being written in the old folder.
bool MainProgramRuns(const fs::path& programFolder)
{
    std::error_code ec;
    const fs::path program = fs::weakly_canonical(programFolder / kMainProgramName, ec);
    if (ec)
        return false;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code linkEc;
        if (fs::read_symlink(it->path() / "exe", linkEc) == program && !linkEc)
            return true;
    }
    return false;
}

// Waits at most limit for the main program to end (it closes itself after
// handing over); false when it still runs or the stop flag was set.
bool MainProgramEnded(const InstallRequest& request)
{
    const auto end = std::chrono::steady_clock::now() + request.waitForMainProgram;
    while (MainProgramRuns(request.programFolder)) {
        if (std::chrono::steady_clock::now() >= end || (request.stop && request.stop->load()))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return true;
}

}  // namespace

fs::path StagingFolderOf(const fs::path& programFolder)
{
    return Sibling(programFolder, ".staging");
}

fs::path InstallMarkerOf(const fs::path& programFolder)
{
    return Sibling(programFolder, ".install");
}

void SetInstallTestHooks(InstallTestHooks hooks)
{
    TestHooks() = std::move(hooks);
}

fs::path UpdateSessionLockOf(const fs::path& programFolder)
{
    return Sibling(programFolder, ".updating");
}

bool FinishInterruptedInstall(const fs::path& folder, InstallRecovery* recovered)
{
    if (recovered)
        *recovered = InstallRecovery::None;
    const fs::path programFolder = Plain(folder);
    LockedFile marker(InstallMarkerOf(programFolder));
    if (!Exists(InstallMarkerOf(programFolder)))
        return true;
    if (!marker.Lock(false))
        return !Exists(InstallMarkerOf(programFolder));  // gone meanwhile, or an install runs
    return Resolve(marker, programFolder, recovered) && marker.Remove();
}

const char* InstallRecoveryText(InstallRecovery recovered)
{
    switch (recovered) {
    case InstallRecovery::None: return nullptr;
    case InstallRecovery::Finished: return "上次被中断的更新已完成,程序已升级为新版本!";
    case InstallRecovery::Undone: return "上次更新被中断,程序已恢复为更新前的版本!";
    }
    return nullptr;
}

UpdateSession::UpdateSession(const fs::path& programFolder, std::chrono::milliseconds wait)
    : m_programFolder(Plain(programFolder))
{
    const auto end = std::chrono::steady_clock::now() + wait;
    while (true) {
        auto lock = std::make_unique<LockedFile>(UpdateSessionLockOf(m_programFolder));
        if (lock->Lock(true)) {
            m_lock = std::move(lock);
            return;
        }
        if (std::chrono::steady_clock::now() >= end)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

UpdateSession::~UpdateSession()
{
    if (m_lock)
        m_lock->Remove();
}

bool UpdateSession::Held() const
{
    return m_lock != nullptr;
}

bool UpdateSession::Tidy(InstallRecovery* recovered) const
{
    if (recovered)
        *recovered = InstallRecovery::None;
    if (!Held())
        return false;
    const bool resolved = FinishInterruptedInstall(m_programFolder, recovered);
    // After an install that finished, "temp" went with the old folder.
    const fs::path download = m_programFolder / kDownloadFolderName;
    struct stat st {};
    const bool downloadGone = ::lstat(download.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
                              CMyFun::EmptyFolder(download, true);
    return resolved && downloadGone;
}

InstallRecovery TidyUpdateLeftovers(const fs::path& folder)
{
    const fs::path programFolder = Plain(folder);
    if (!Exists(InstallMarkerOf(programFolder)) && !Exists(programFolder / kDownloadFolderName) &&
        !Exists(UpdateSessionLockOf(programFolder)))
        return InstallRecovery::None;
    InstallRecovery recovered = InstallRecovery::None;
    const UpdateSession session(programFolder);
    session.Tidy(&recovered);
    return recovered;
}

InstallResult InstallUnpackedUpdate(const InstallRequest& request)
{
    const fs::path programFolder = Plain(request.programFolder);
    const fs::path staging = StagingFolderOf(programFolder);
    if (!FinishInterruptedInstall(programFolder))
        return InstallResult::CannotStage;
    if (!MainProgramEnded(request))
        return InstallResult::MainProgramRuns;
    LockedFile marker(InstallMarkerOf(programFolder));
    if (!marker.Lock(true))
        return InstallResult::CannotStage;
    // A staging folder without a marker is not ours.
    if (Exists(staging)) {
        marker.Remove();
        return InstallResult::CannotStage;
    }
    // Until the exchange, an ending of any kind leaves the old program.
    auto undo = [&](InstallResult result) {
        if (RemoveTree(staging))
            marker.Remove();
        return result;
    };
    auto stopped = [&request] { return request.stop && request.stop->load(); };

    if (!MakeFolderLike(staging, programFolder))
        return undo(InstallResult::CannotStage);
    const std::optional<Identity> staged = IdentityOf(staging);
    if (!staged || !marker.Write(*staged, false))
        return undo(InstallResult::CannotStage);
    Reached(InstallStep::Marked);
    if (!CopyProgramFolder(programFolder, staging, request.unpackedFolder))
        return undo(InstallResult::CannotStage);
    Reached(InstallStep::Copied);
    if (stopped())
        return undo(InstallResult::Stopped);

    using End = platform::ChildResult::End;
    const platform::ChildResult script = RunInFolder({"/bin/sh", request.script.string(), staging.string()},
                                                     request.unpackedFolder, {}, request.scriptTimeLimit, request.stop);
    if (script.end == End::Stopped)
        return undo(InstallResult::Stopped);
    if (script.end == End::TimedOut)
        return undo(InstallResult::ScriptTimedOut);
    if (!EndedWithZero(script))
        return undo(InstallResult::ScriptFailed);
    Reached(InstallStep::ScriptRun);
    const platform::ChildResult check = RunInFolder({(staging / kMainProgramName).string(), "--version"}, staging,
                                                    "/dev/null", std::chrono::seconds(60), request.stop);
    if (check.end == End::Stopped)
        return undo(InstallResult::Stopped);
    if (!EndedWithZero(check))
        return undo(InstallResult::ProgramDoesNotStart);
    Reached(InstallStep::Checked);
    if (!WriteIniString("COMMON", "Version", request.version, staging / "veltrano.ini"))
        return undo(InstallResult::VersionNotRecorded);
    Reached(InstallStep::VersionWritten);
    if (stopped())
        return undo(InstallResult::Stopped);

    SyncTree(staging);
    if (!Swap(staging, programFolder, marker, *staged)) {
        // A program folder that could not be put back stays for the
        // recovery, which puts the staged one in its place.
        return Exists(programFolder) ? undo(InstallResult::SwapFailed) : InstallResult::SwapFailed;
    }
    SyncFolder(programFolder.parent_path());
    Reached(InstallStep::Swapped);
    // The new program is in place: a leftover that cannot be removed now is
    // removed by the next install.
    if (Resolve(marker, programFolder)) {
        Reached(InstallStep::LeftoverRemoved);
        marker.Remove();
    }
    return InstallResult::Installed;
}

}  // namespace novaltic
