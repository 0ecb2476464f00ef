#include "platform/FolderLock.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using platform::LockHolder;

namespace {

// Another program: started here, killed and reaped when the test ends.
class OtherProcess {
public:
    explicit OtherProcess(std::vector<std::string> args)
    {
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("cannot start " + args[0]);
    }
    ~OtherProcess()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    long Pid() const { return m_pid; }
    // Waits for it to end; its pid then names no process.
    void Reap()
    {
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

void WriteHolder(const fs::path& file, const LockHolder& holder)
{
    std::ofstream(file) << "user=" << holder.user << "\nhost=" << holder.host << "\npid=" << holder.pid
                        << "\nsince=" << holder.since << "\n";
}

// Waits until some process holds the advisory lock of `file`.
bool WaitUntilLocked(const fs::path& file)
{
    for (int i = 0; i < 500; ++i) {
        const int fd = open(file.c_str(), O_RDONLY);
        if (fd >= 0) {
            const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
            close(fd);
            if (!free)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

// The file names its holder while held, and is gone once the last holder of
// this process lets it go.
TEST(FolderLock, NamesTheHolderAndGoesWithTheLastHolder)
{
    testsupport::TempDir dir;
    const fs::path file = dir.Path() / "x.lock";
    auto first = platform::TakeFolderLock(file);
    const LockHolder written = platform::ReadLockHolder(file);
    const LockHolder me = LockHolder::Current();
    EXPECT_EQ(written.user, me.user);
    EXPECT_EQ(written.host, me.host);
    EXPECT_EQ(written.pid, me.pid);
    EXPECT_FALSE(written.since.empty());

    auto second = platform::TakeFolderLock(file);  // the same program opening again
    EXPECT_EQ(first, second);
    first.reset();
    EXPECT_TRUE(fs::exists(file));
    second.reset();
    EXPECT_FALSE(fs::exists(file));
    // Nothing but the lock file was ever left in the folder.
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

// A lock file that stands in the way: taken over only when its holder
// certainly let it go; otherwise the refusal names the holder and the file
// stays as it was.
TEST(FolderLock, TakesOverOnlyWhatItsHolderLetGo)
{
    const LockHolder me = LockHolder::Current();
    enum class Holder { Ended, AliveWithoutLock, AliveHoldingLock, OtherComputerEnded };
    const struct {
        const char* name;
        Holder holder;
        bool taken;
    } cases[] = {
        {"process ended", Holder::Ended, true},
        {"process alive, lock let go", Holder::AliveWithoutLock, true},
        {"process alive holding the lock", Holder::AliveHoldingLock, false},
        // An advisory lock over a share says nothing about another computer.
        {"another computer", Holder::OtherComputerEnded, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const fs::path file = dir.Path() / "x.lock";
        LockHolder other{"anna", me.host, 0, "2026-01-02 03:04"};
        std::unique_ptr<OtherProcess> process;
        switch (c.holder) {
        case Holder::Ended:
            process = std::make_unique<OtherProcess>(std::vector<std::string>{"true"});
            other.pid = process->Pid();
            process->Reap();
            break;
        case Holder::AliveWithoutLock:
            process = std::make_unique<OtherProcess>(std::vector<std::string>{"sleep", "30"});
            other.pid = process->Pid();
            break;
        case Holder::AliveHoldingLock:
            process = std::make_unique<OtherProcess>(
                std::vector<std::string>{"flock", file.string(), "sleep", "30"});
            other.pid = process->Pid();
            ASSERT_TRUE(WaitUntilLocked(file));
            break;
        case Holder::OtherComputerEnded:
            other.host = me.host + "-elsewhere";
            other.pid = 1 << 22;
            break;
        }
        WriteHolder(file, other);

        if (c.taken) {
            auto lock = platform::TakeFolderLock(file);
            EXPECT_EQ(platform::ReadLockHolder(file).pid, me.pid);
        } else {
            try {
                platform::TakeFolderLock(file);
                ADD_FAILURE() << "taken from a live holder";
            } catch (const platform::FolderLockedError& e) {
                EXPECT_EQ(e.Holder().user, "anna");
                EXPECT_EQ(e.Holder().host, other.host);
                EXPECT_EQ(e.Holder().since, "2026-01-02 03:04");
                EXPECT_EQ(e.File(), fs::weakly_canonical(file));
            }
            EXPECT_EQ(platform::ReadLockHolder(file).user, "anna");
        }
    }
}

// A lock file that names no holder (emptied, cut, or never written) is
// judged by its advisory lock alone: taken over when no process holds it,
// refused while one does, and never refused for a computer it cannot name.
TEST(FolderLock, ALockFileNamingNoHolderIsJudgedByItsAdvisoryLock)
{
    const LockHolder me = LockHolder::Current();
    const struct {
        const char* name;
        std::string text;
        bool held;
    } cases[] = {
        {"empty, let go", "", false},
        {"cut before its computer, let go", "user=anna\n", false},
        {"not a holder, let go", "\x01\x02\x03", false},
        {"empty, held", "", true},
        {"cut before its computer, held", "user=anna\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const fs::path file = dir.Path() / "x.lock";
        std::ofstream(file, std::ios::binary) << c.text;
        std::unique_ptr<OtherProcess> holder;
        if (c.held) {
            holder = std::make_unique<OtherProcess>(std::vector<std::string>{"flock", file.string(), "sleep", "30"});
            ASSERT_TRUE(WaitUntilLocked(file));
        }
        EXPECT_EQ(platform::FolderLockHeldByAnother(file), c.held);
        if (!c.held) {
            auto lock = platform::TakeFolderLock(file);
            EXPECT_EQ(platform::ReadLockHolder(file).pid, me.pid);
            EXPECT_EQ(platform::ReadLockHolder(file).host, me.host);
            continue;
        }
        try {
            platform::TakeFolderLock(file);
            ADD_FAILURE() << "taken while a process holds it";
        } catch (const platform::FolderLockedError& e) {
            EXPECT_TRUE(e.Holder().host.empty());
        }
        EXPECT_EQ(platform::ReadLockHolder(file).pid, 0);
    }
}
