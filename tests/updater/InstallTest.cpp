#include "updater/Install.h"

#include "support/ProcessEnds.h"
#include "support/TempDir.h"
#include "support/UpdateFixtures.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using novaltic::InstallResult;
using novaltic::InstallStep;
using testsupport::FolderPicture;
using testsupport::WriteWholeFile;

const char* const kOldIni = "[COMMON]\r\nSvrIndex=https://127.0.0.1/i\r\nVersion=1.0.0.0";
const char* const kNewIni = "[COMMON]\r\nSvrIndex=https://127.0.0.1/i\r\nVersion=2.1.0.0";

// The new program's files as the script installs them.
const char* const kInstallScript =
    "set -e\n"
    "cp new/Brevanta \"$1/Brevanta\"\n"
    "cp new/new.so \"$1/lib/new.so\"\n"
    "rm \"$1/lib/old.so\"\n"
    "ln -sfn new.so \"$1/lib/current\"\n";

void WriteFileWithMode(const fs::path& path, const std::string& bytes, fs::perms mode)
{
    WriteWholeFile(path, bytes);
    fs::permissions(path, mode);
}

// Where an install (or the updater before it) is killed. A step of the
// install, or, without one, by its own script (duringScript) or while the
// updater downloads into "temp" (no install yet).
struct KillCase {
    const char* what;
    std::optional<InstallStep> step;
    bool isNew;               // the new program is the one that stays
    bool noExchange = false;  // as on a file system that cannot exchange two names
    bool downloading = false;
};
const KillCase kKillCases[] = {
    {"marker written", InstallStep::Marked, false},
    {"folder copied", InstallStep::Copied, false},
    {"during the script", std::nullopt, false},
    {"script run", InstallStep::ScriptRun, false},
    {"program checked", InstallStep::Checked, false},
    {"version written", InstallStep::VersionWritten, false},
    {"swapped", InstallStep::Swapped, true},
    {"old folder removed", InstallStep::LeftoverRemoved, true},
    {"renames: version written", InstallStep::VersionWritten, false, true},
    {"renames: between the two", InstallStep::MovedAside, true, true},
    {"renames: swapped", InstallStep::Swapped, true, true},
    {"renames: old folder removed", InstallStep::LeftoverRemoved, true, true},
};

// An old program folder, the unpacked archive beside it, and pictures of the
// old and the new program (files, contents, links and modes).
class InstallTest : public ::testing::Test {
protected:
    InstallTest()
    {
        MakeOldProgram(m_program);
        fs::create_directories(m_unpacked / "new");
        WriteWholeFile(m_unpacked / "update.sh", kInstallScript);
        WriteFileWithMode(m_unpacked / "new" / "Brevanta", "#!/bin/sh\necho 2.1.0.0\n", fs::perms(0755));
        WriteWholeFile(m_unpacked / "new" / "new.so", "new library");
        m_oldPicture = FolderPicture(m_program, true);

        const fs::path expected = m_work.Path() / "expected";
        MakeOldProgram(expected);
        WriteFileWithMode(expected / "Brevanta", "#!/bin/sh\necho 2.1.0.0\n", fs::perms(0755));
        WriteWholeFile(expected / "lib" / "new.so", "new library");
        fs::remove(expected / "lib" / "old.so");
        fs::remove(expected / "lib" / "current");
        fs::create_symlink("new.so", expected / "lib" / "current");
        WriteWholeFile(expected / "veltrano.ini", kNewIni);
        m_newPicture = FolderPicture(expected, true);
    }

    static void MakeOldProgram(const fs::path& folder)
    {
        fs::create_directories(folder / "lib");
        fs::create_directories(folder / "data");
        WriteFileWithMode(folder / "Brevanta", "#!/bin/sh\necho 1.0.0.0\n", fs::perms(0755));
        WriteWholeFile(folder / "veltrano.ini", kOldIni);
        WriteFileWithMode(folder / "data" / "private.db", "user data", fs::perms(0600));
        WriteWholeFile(folder / "lib" / "old.so", "old library");
        fs::create_symlink("old.so", folder / "lib" / "current");
    }

    novaltic::InstallRequest Request(const std::atomic<bool>* stop = nullptr) const
    {
        return {m_program, m_unpacked, m_unpacked / "update.sh", "2.1.0.0", stop};
    }

    // Makes the old program anew and runs the install in a child process
    // that is killed where c says. asUpdater: as Novaltic runs it, in its
    // session, with the archive unpacked into the program folder's "temp".
    void RunKilled(const KillCase& c, bool asUpdater)
    {
        fs::remove_all(m_program);
        MakeOldProgram(m_program);
        WriteWholeFile(m_unpacked / "update.sh",
                       c.step || c.downloading ? std::string(kInstallScript)
                                               : std::string(kInstallScript) + "kill -9 $PPID\nsleep 1\n");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            novaltic::SetInstallTestHooks({[step = c.step](InstallStep reached) {
                                               if (step == reached)
                                                   ::raise(SIGKILL);
                                           },
                                           c.noExchange});
            auto request = Request();
            std::optional<novaltic::UpdateSession> session;
            if (asUpdater) {
                session.emplace(m_program);
                request.unpackedFolder = m_program / novaltic::kDownloadFolderName;
                request.script = request.unpackedFolder / "update.sh";
                fs::copy(m_unpacked, request.unpackedFolder, fs::copy_options::recursive);
            }
            if (c.downloading)
                ::raise(SIGKILL);
            novaltic::InstallUnpackedUpdate(request);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << c.what;
        EXPECT_EQ(fs::exists(m_program), c.step != InstallStep::MovedAside) << c.what;
    }

    // What the program folder's main program answers to "--version", which
    // must be the version its "veltrano.ini" records.
    std::string AnsweredVersion() const
    {
        const auto [output, code] = testsupport::RunToEnd({(m_program / "Brevanta").string(), "--version"});
        EXPECT_EQ(code, 0);
        const std::string ini = testsupport::ReadWholeFile(m_program / "veltrano.ini");
        EXPECT_EQ(ini.substr(ini.find("Version=") + 8) + "\n", output);
        return output;
    }

    // The program folder is exactly the old or the new program, and
    // nothing of the install is left beside it.
    void ExpectWhole(bool isNew, const std::string& what) const
    {
        EXPECT_EQ(FolderPicture(m_program, true), isNew ? m_newPicture : m_oldPicture) << what;
        std::vector<std::string> beside;
        for (const auto& entry : fs::directory_iterator(m_side))
            beside.push_back(entry.path().filename().string());
        EXPECT_EQ(beside, std::vector<std::string>{"program folder"}) << what;
    }

    testsupport::TempDir m_work;
    fs::path m_side = m_work.Path() / "side";
    fs::path m_program = m_side / "program folder";
    fs::path m_unpacked = m_work.Path() / "unpacked";
    std::string m_oldPicture;
    std::string m_newPicture;
};

TEST_F(InstallTest, TheNewProgramReplacesTheOldWholeWithItsVersion)
{
    EXPECT_EQ(novaltic::InstallUnpackedUpdate(Request()), InstallResult::Installed);
    ExpectWhole(true, "installed");
    EXPECT_TRUE(novaltic::FinishInterruptedInstall(m_program));
    ExpectWhole(true, "a later recovery changes nothing");

    fs::remove_all(m_program);
    MakeOldProgram(m_program);
    novaltic::SetInstallTestHooks({{}, true});
    EXPECT_EQ(novaltic::InstallUnpackedUpdate(Request()), InstallResult::Installed);
    novaltic::SetInstallTestHooks({});
    ExpectWhole(true, "installed by two renames");
}

TEST_F(InstallTest, AFolderOfTheOldNameIsNotOursUnlessTheInstallMovedItThere)
{
    const fs::path old = m_side / "program folder.old";
    fs::create_directory(old);
    WriteWholeFile(old / "backup.txt", "the user's");
    EXPECT_EQ(novaltic::InstallUnpackedUpdate(Request()), InstallResult::Installed);
    EXPECT_EQ(FolderPicture(m_program, true), m_newPicture);
    EXPECT_EQ(testsupport::ReadWholeFile(old / "backup.txt"), "the user's");
}

TEST_F(InstallTest, AFailingInstallLeavesTheOldProgramAndVersion)
{
    struct Case {
        const char* what;
        std::string script;  // empty: no script at all
        InstallResult result;
    };
    const Case cases[] = {
        {"script failing half way", "cp new/Brevanta \"$1/Brevanta\"\nexit 4\n", InstallResult::ScriptFailed},
        {"no script", "", InstallResult::ScriptFailed},
        {"program not executable",
         std::string(kInstallScript) + "chmod 644 \"$1/Brevanta\"\n", InstallResult::ProgramDoesNotStart},
        {"program failing", std::string(kInstallScript) + "printf '#!/bin/sh\\nexit 1\\n' > \"$1/Brevanta\"\n",
         InstallResult::ProgramDoesNotStart},
        {"program removed", std::string(kInstallScript) + "rm \"$1/Brevanta\"\n", InstallResult::ProgramDoesNotStart},
    };
    for (const Case& c : cases) {
        fs::remove(m_unpacked / "update.sh");
        if (!c.script.empty())
            WriteWholeFile(m_unpacked / "update.sh", c.script);
        EXPECT_EQ(novaltic::InstallUnpackedUpdate(Request()), c.result) << c.what;
        ExpectWhole(false, c.what);
    }

    const std::atomic<bool> stop{true};
    WriteWholeFile(m_unpacked / "update.sh", kInstallScript);
    EXPECT_EQ(novaltic::InstallUnpackedUpdate(Request(&stop)), InstallResult::Stopped);
    ExpectWhole(false, "stopped");
}

// A script that never ends is killed, with what it started, at its time
// limit or at the stop request, within a second or two, and the install ends
// as a failed one does.
TEST_F(InstallTest, AHangingScriptIsKilledAtItsLimitOrAtTheStopRequest)
{
    using namespace std::chrono_literals;
    struct Case {
        const char* what;
        std::chrono::milliseconds limit;
        bool stop;  // requested once the script runs
        InstallResult result;
    };
    const Case cases[] = {
        {"time limit", 1s, false, InstallResult::ScriptTimedOut},
        {"stop request", 5min, true, InstallResult::Stopped},
    };
    const fs::path pidFile = m_work.Path() / "sleep.pid";
    // The number goes in under another name first: the file appears whole,
    // so the stop request that waits for it never meets it empty.
    WriteWholeFile(m_unpacked / "update.sh", "cp new/Brevanta \"$1/Brevanta\"\nsleep 100000 &\necho $! > \"" +
                                                 pidFile.string() + ".part\"\nmv \"" + pidFile.string() + ".part\" \"" +
                                                 pidFile.string() + "\"\nwait\n");
    for (const Case& c : cases) {
        fs::remove(pidFile);
        std::atomic<bool> stop{false};
        auto request = Request(&stop);
        request.scriptTimeLimit = c.limit;
        auto stopped = std::chrono::steady_clock::now();
        std::thread requester([&] {
            for (int i = 0; c.stop && i < 1000 && !fs::exists(pidFile); ++i)
                std::this_thread::sleep_for(10ms);
            stopped = std::chrono::steady_clock::now();
            stop = c.stop;
        });
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(novaltic::InstallUnpackedUpdate(request), c.result) << c.what;
        const auto ended = std::chrono::steady_clock::now();
        requester.join();
        EXPECT_LT(ended - (c.stop ? stopped : started + c.limit), 2s) << c.what;
        ExpectWhole(false, c.what);
        ASSERT_TRUE(fs::exists(pidFile)) << c.what << ": the script ran";
        EXPECT_TRUE(testsupport::ProcessEnds(std::stoi(testsupport::ReadWholeFile(pidFile)))) << c.what;
    }
}

TEST_F(InstallTest, ARunningMainProgramIsWaitedFor)
{
    // A real executable, so that its process is known by its program file.
    fs::copy_file("/bin/sleep", m_program / "Brevanta", fs::copy_options::overwrite_existing);
    m_oldPicture = FolderPicture(m_program, true);
    auto request = Request();
    request.waitForMainProgram = std::chrono::seconds(1);
    {
        testsupport::ChildProcess running({(m_program / "Brevanta").string(), "30"});
        EXPECT_EQ(novaltic::InstallUnpackedUpdate(request), InstallResult::MainProgramRuns);
        ExpectWhole(false, "while the main program runs");
        ::kill(running.Pid(), SIGKILL);
    }
    EXPECT_EQ(novaltic::InstallUnpackedUpdate(request), InstallResult::Installed);
    ExpectWhole(true, "once it has ended");
}

TEST_F(InstallTest, AStagingFolderThatIsNotOursIsLeftAlone)
{
    fs::create_directory(novaltic::StagingFolderOf(m_program));
    WriteWholeFile(novaltic::StagingFolderOf(m_program) / "mine.txt", "someone's");
    EXPECT_EQ(novaltic::InstallUnpackedUpdate(Request()), InstallResult::CannotStage);
    EXPECT_EQ(FolderPicture(m_program, true), m_oldPicture);
    EXPECT_EQ(testsupport::ReadWholeFile(novaltic::StagingFolderOf(m_program) / "mine.txt"), "someone's");
    EXPECT_FALSE(fs::exists(novaltic::InstallMarkerOf(m_program)));
}

// Runs the install in a child process that is killed at the given step (or
// by its own script), then lets the next install finish or undo it.
TEST_F(InstallTest, KilledAtAnyStepTheProgramIsTheOldOrTheNewAfterRecovery)
{
    for (const KillCase& c : kKillCases) {
        RunKilled(c, false);
        EXPECT_TRUE(novaltic::FinishInterruptedInstall(m_program)) << c.what;
        ExpectWhole(c.isNew, c.what);
    }
}

// The updater killed anywhere, from its download on; the next start of the
// main program or of the updater leaves one whole program, says which, and
// leaves nothing else of the update in or beside the program folder.
TEST_F(InstallTest, AStartAfterAKilledUpdateLeavesOneWholeProgramAndNothingElse)
{
    using novaltic::InstallRecovery;
    std::vector<KillCase> cases(std::begin(kKillCases), std::end(kKillCases));
    cases.push_back({"downloading", std::nullopt, false, false, true});
    for (const bool mainProgram : {true, false})
        for (const KillCase& c : cases) {
            const std::string what = std::string(mainProgram ? "Brevanta: " : "Novaltic: ") + c.what;
            RunKilled(c, true);
            InstallRecovery recovered = InstallRecovery::None;
            if (mainProgram) {
                recovered = novaltic::TidyUpdateLeftovers(m_program);
            } else {
                const novaltic::UpdateSession session(m_program);
                ASSERT_TRUE(session.Held()) << what;
                EXPECT_TRUE(session.Tidy(&recovered)) << what;
            }
            EXPECT_EQ(recovered, c.downloading ? InstallRecovery::None
                                 : c.isNew     ? InstallRecovery::Finished
                                               : InstallRecovery::Undone)
                << what;
            ExpectWhole(c.isNew, what);
            EXPECT_EQ(AnsweredVersion(), c.isNew ? "2.1.0.0\n" : "1.0.0.0\n") << what;
        }
}

// While an updater holds the session (it downloads, or it is about to
// finish a killed install itself), a start touches nothing; once it has
// ended, the start tidies.
TEST_F(InstallTest, AStartLeavesEverythingAloneWhileAnUpdaterHoldsTheSession)
{
    RunKilled({"folder copied", InstallStep::Copied, false}, true);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t updater = ::fork();
    ASSERT_GE(updater, 0);
    if (updater == 0) {
        const novaltic::UpdateSession session(m_program);
        WriteWholeFile(m_program / novaltic::kDownloadFolderName / "update.zip", "the first bytes");
        const char held = session.Held() ? '1' : '0';
        (void)::write(ready[1], &held, 1);
        ::pause();
        ::_exit(0);
    }
    char held = 0;
    EXPECT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(held, '1');

    const std::string before = FolderPicture(m_side, true);
    EXPECT_TRUE(fs::exists(novaltic::StagingFolderOf(m_program)));
    EXPECT_EQ(novaltic::TidyUpdateLeftovers(m_program), novaltic::InstallRecovery::None);
    {
        const novaltic::UpdateSession second(m_program);
        EXPECT_FALSE(second.Held());
        EXPECT_FALSE(second.Tidy());
    }
    EXPECT_EQ(FolderPicture(m_side, true), before);

    ::kill(updater, SIGKILL);
    ASSERT_EQ(::waitpid(updater, nullptr, 0), updater);
    EXPECT_EQ(novaltic::TidyUpdateLeftovers(m_program), novaltic::InstallRecovery::Undone);
    ExpectWhole(false, "once the updater has ended");
}

}  // namespace
