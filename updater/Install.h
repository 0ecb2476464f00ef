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
// finished by FinishInterruptedInstall, which the next install runs first:
// when the program folder is the staged folder the exchange happened and the
// old one is removed; when the program folder is missing (between the two
// renames) the staged folder is put in place; otherwise the exchange never
// happened and the staging folder is removed, keeping the old program.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace novaltic {

// The main program, which must start from the new folder before it is put
// in place.
inline constexpr const char* kMainProgramName = "Brevanta";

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
    ProgramDoesNotStart,  // the new main program is missing or does not start
    VersionNotRecorded,
    SwapFailed,
    Stopped               // the stop flag was set before the folders were exchanged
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
};

// Everything but Installed leaves the program folder as it was.
InstallResult InstallUnpackedUpdate(const InstallRequest& request);

// Finishes or undoes an install that was cut short, as described above.
// True when nothing is left over (also when there was nothing); false when
// another install is running or a leftover could not be removed.
bool FinishInterruptedInstall(const std::filesystem::path& programFolder);

std::filesystem::path StagingFolderOf(const std::filesystem::path& programFolder);
std::filesystem::path InstallMarkerOf(const std::filesystem::path& programFolder);

// Tests stop the install at each step (a forked child kills itself there)
// and take the way of two renames as on a file system that cannot exchange.
struct InstallTestHooks {
    std::function<void(InstallStep)> reached;
    bool noExchange = false;
};
void SetInstallTestHooks(InstallTestHooks hooks);

}  // namespace novaltic
