// Installing an unpacked update so that the program folder is always one
// whole program, the old or the new, whatever ends the updater.
//
// A main program still running from the folder is waited for first: what it
// writes into the folder after the copy would go with the old folder.
//
// The new program is built in a copy of the program folder beside it,
// "<program folder>.staging": the update script runs on that copy, the new
// main program must start ("Brevanta --version" ends with 0), and the new
// version is written into the copy's "veltrano.ini", so the version always
// travels with the files it describes. Then one atomic exchange of the two
// folders' names puts the copy in place, and the old folder, now under the
// staging name, goes. Where the file system cannot exchange names, two
// renames do it: the program folder to "<program folder>.old", then the
// staging folder to the program folder.
//
// "<program folder>.install" marks an install under way and holds the
// staging folder's identity (device and inode) once it exists, and whether
// the old folder is to move to "<program folder>.old"; the running install
// keeps it locked. An install cut short (killed, power lost) is
// finished by FinishInterruptedInstall, which the next start of either
// program (below) and the next install run first:
// when the program folder is the staged folder the exchange happened and the
// old one is removed; when the program folder is missing (between the two
// renames) the staged folder is put in place; otherwise the exchange never
// happened and the staging folder is removed, keeping the old program.
//
// An updater holds "<program folder>.updating" locked from its start to its
// end (UpdateSession): while it downloads into "temp" of the program folder
// there is no marker yet, and nothing else may touch that folder. Whoever
// holds the session at a start, the updater or the main program, finishes or
// undoes an install cut short and removes "temp". The main program's start
// only takes the session without waiting, so it never tidies under a running
// updater; a killed holder's lock ends with its process.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace novaltic {

// The main program, which must start from the new folder before it is put
// in place.
inline constexpr const char* kMainProgramName = "Brevanta";
// The updater's download folder in the program folder, left out of the copy.
inline constexpr const char* kDownloadFolderName = "temp";

enum class InstallStep {
    Marked,          // the marker holds the staging folder's identity
    Copied,          // the staging folder is a copy of the program folder
    ScriptRun,       // the update script has ended with 0
    Checked,         // the new main program started
    VersionWritten,  // the staging folder's "veltrano.ini" has the new version
    MovedAside,      // two renames only: the old folder is "<program folder>.old"
    Swapped,         // the program folder is the new one
    LeftoverRemoved  // the old folder is gone (the marker goes next)
};

enum class InstallResult {
    Installed,
    MainProgramRuns,      // the main program of the folder did not end in time
    CannotStage,          // no staging folder or copy could be made, or another install runs
    ScriptFailed,         // the script could not run or did not end with 0
    ScriptTimedOut,       // the script ran past its time limit and was killed
    ProgramDoesNotStart,  // the new main program is missing or does not start
    VersionNotRecorded,
    SwapFailed,
    Stopped               // the stop flag was set before the folders were exchanged (a running script
                          // or program check is killed at once)
};

struct InstallRequest {
    std::filesystem::path programFolder;
    // The unpacked archive: the script's current folder. When it is a
    // folder of the program folder it is left out of the copy.
    std::filesystem::path unpackedFolder;
    std::filesystem::path script;  // run with /bin/sh, the staging folder as $1
    std::string version;           // written as "Version" of section "COMMON"
    const std::atomic<bool>* stop = nullptr;
    // How long a running main program of the folder is waited for: what it
    // wrote after the copy would be lost with the old folder.
    std::chrono::seconds waitForMainProgram{60};
    // How long the script may run. It only puts the archive's files into the
    // staged copy, a matter of seconds even for a large release on a slow
    // disk; five minutes leave room for that many times over, while a script
    // that hangs (a loop, a wait for input that never comes) cannot hold the
    // updater and the install's lock for ever. The stop request ends it
    // sooner.
    std::chrono::milliseconds scriptTimeLimit = std::chrono::minutes(5);
};

// Everything but Installed leaves the program folder as it was.
InstallResult InstallUnpackedUpdate(const InstallRequest& request);

// What became of an install that was cut short.
enum class InstallRecovery {
    None,      // there was none (or another install runs, or it could not be resolved)
    Finished,  // the new program was in place already, or has been put there
    Undone     // the old program stays
};

// Finishes or undoes an install that was cut short, as described above.
// True when nothing is left over (also when there was nothing); false when
// another install is running or a leftover could not be removed. recovered,
// when given, tells which way it went.
bool FinishInterruptedInstall(const std::filesystem::path& programFolder, InstallRecovery* recovered = nullptr);

// What the user is told once of a recovery (UTF-8); null for None.
const char* InstallRecoveryText(InstallRecovery recovered);

class LockedFile;

// An updater's hold on the program folder, as described above.
class UpdateSession {
public:
    // Tries to take the session until wait has passed (only once when zero).
    explicit UpdateSession(const std::filesystem::path& programFolder,
                           std::chrono::milliseconds wait = std::chrono::milliseconds(0));
    // Lets it go; the lock file goes too, so nothing of it stays beside the
    // program folder.
    ~UpdateSession();
    UpdateSession(const UpdateSession&) = delete;
    UpdateSession& operator=(const UpdateSession&) = delete;

    bool Held() const;
    // Finishes or undoes an install cut short and removes "temp" (a real
    // folder; a file or link of that name is not ours). False when it is
    // not held or something is left over.
    bool Tidy(InstallRecovery* recovered = nullptr) const;

private:
    std::filesystem::path m_programFolder;
    std::unique_ptr<LockedFile> m_lock;
};

// The main program's start: when an update left anything, takes the
// session without waiting and tidies. Nothing is touched (and no lock file
// made) when nothing is left or an updater holds the session.
InstallRecovery TidyUpdateLeftovers(const std::filesystem::path& programFolder);

std::filesystem::path StagingFolderOf(const std::filesystem::path& programFolder);
std::filesystem::path InstallMarkerOf(const std::filesystem::path& programFolder);
std::filesystem::path UpdateSessionLockOf(const std::filesystem::path& programFolder);

// Tests stop the install at each step (a forked child kills itself there)
// and take the way of two renames as on a file system that cannot exchange.
struct InstallTestHooks {
    std::function<void(InstallStep)> reached;
    bool noExchange = false;
};
void SetInstallTestHooks(InstallTestHooks hooks);

}  // namespace novaltic
