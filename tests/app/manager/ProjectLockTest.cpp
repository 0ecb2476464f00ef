// A project folder is open in one program at a time: a second program (on
// this computer or another one sharing the folder) is refused with the name
// of the one that has it, and the lock goes when the project is closed.
#include "app/manager/ManagerFixture.h"

#include "Ordaline/ProjectDatabase.h"
#include "platform/FolderLock.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace managertest;

namespace {

// The program that has the project: its holder text, and the advisory lock
// held by a process of its own for as long as it "runs".
class OtherProgram {
public:
    OtherProgram(const fs::path& lockFile, platform::LockHolder holder, bool running)
    {
        if (running) {
            std::string args[] = {"flock", lockFile.string(), "sleep", "60"};
            char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), nullptr};
            if (posix_spawnp(&m_pid, "flock", nullptr, nullptr, argv, environ) != 0)
                throw std::runtime_error("cannot start flock");
            holder.pid = m_pid;
            WaitUntilLocked(lockFile);
        }
        std::ofstream(lockFile) << "user=" << holder.user << "\nhost=" << holder.host << "\npid=" << holder.pid
                                << "\nsince=" << holder.since << "\n";
    }
    ~OtherProgram()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

private:
    static void WaitUntilLocked(const fs::path& file)
    {
        for (int i = 0; i < 500; ++i) {
            const int fd = open(file.c_str(), O_RDONLY);
            const bool held = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0;
            if (fd >= 0)
                close(fd);
            if (held)
                return;
            std::this_thread::sleep_for(10ms);
        }
        throw std::runtime_error("flock did not take the lock");
    }
    pid_t m_pid = -1;
};

fs::path LockFileOf(const std::string& folder)
{
    return fs::path(folder) / fs::path(std::u8string(u8"装修工程.lock"));
}

class ProjectLockTest : public ManagerTest {};

// Another program that has the project open keeps it: the click says who
// has it and changes nothing; a lock its program left behind on ending is
// taken over.
TEST_F(ProjectLockTest, AProjectOpenInAnotherProgramIsRefusedNamingWhoHasIt)
{
    const platform::LockHolder me = platform::LockHolder::Current();
    const struct {
        const char* name;
        std::string host;
        bool running;
        const char* refusal;  // empty: opened
    } cases[] = {
        {"another computer", "li-pc", false,
         "工程“A”无法打开：\n工程正由用户“zhangsan”在计算机“li-pc”上打开（2026-12-14 09:30 起）。"},
        {"a running program here", me.host, true, "工程“A”无法打开：\n工程正由用户“zhangsan”在本机打开（2026-12-14 09:30 起）。"},
        {"a program here that ended", me.host, false, ""},
        // A lock file that names no computer (cut or emptied) goes by its
        // advisory lock alone, and the refusal names no empty computer.
        {"a file naming no computer, held", "", true, "工程“A”无法打开：\n工程正由另一程序打开（2026-12-14 09:30 起）。"},
        {"a file naming no computer, let go", "", false, ""},
    };
    bool registered = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string a = MakeProject("A", {"一层"});
        if (!std::exchange(registered, true))
            WriteRegister([&](platform::Database& db) { AddRoot(db, a); });
        const fs::path lockFile = LockFileOf(a);
        {
            // An ended program's pid names no process.
            OtherProgram other(lockFile, {"zhangsan", c.host, 1 << 22, "2026-12-14 09:30"}, c.running);
            Start();
            Click(Find({"A"}));
            Project* project = FindProject("A");
            ASSERT_NE(project, nullptr);
            if (*c.refusal) {
                ASSERT_EQ(m_messages.Shown().size(), 1u);
                EXPECT_TRUE(m_messages.Shown()[0].text.StartsWith(U(c.refusal))) << m_messages.Shown()[0].text;
                EXPECT_EQ(m_messages.Shown()[0].text.Contains(platform::ToWx(lockFile.string())), !c.running)
                    << "the file to remove is named where no running program here holds it";
                EXPECT_FALSE(project->database.has_value());
                EXPECT_EQ(platform::ReadLockHolder(lockFile).user, "zhangsan");
            } else {
                EXPECT_TRUE(m_messages.Shown().empty());
                EXPECT_TRUE(project->database.has_value());
                EXPECT_EQ(platform::ReadLockHolder(lockFile).pid, me.pid);
            }
            Stop();
        }
        m_messages.Clear();
        fs::remove_all(a);
    }
}

// The lock is held from the first click until the program (or the project)
// lets go of the project, and no lock is left behind.
TEST_F(ProjectLockTest, TheLockLastsWhileTheProjectIsOpen)
{
    const std::string a = MakeProject("A", {"一层"});
    const std::string b = MakeProject("B");
    WriteRegister([&](platform::Database& db) {
        AddRoot(db, a);
        AddRoot(db, b);
    });
    Start();
    EXPECT_FALSE(fs::exists(LockFileOf(a)));  // listing a project does not lock it
    Click(Find({"A"}));
    Click(Find({"B"}));
    const platform::LockHolder me = platform::LockHolder::Current();
    for (const std::string& folder : {a, b}) {
        const platform::LockHolder holder = platform::ReadLockHolder(LockFileOf(folder));
        EXPECT_EQ(holder.pid, me.pid);
        EXPECT_EQ(holder.user, me.user);
        EXPECT_EQ(holder.host, me.host);
    }
    // Another program taking the open project is refused.
    EXPECT_THROW(platform::TakeFolderLock(LockFileOf(a), {"zhangsan", me.host, me.pid + 1, ""}),
                 platform::FolderLockedError);

    ManageFile().Access_Close(*FindProject("B"));
    EXPECT_FALSE(fs::exists(LockFileOf(b)));
    Stop();
    EXPECT_FALSE(fs::exists(LockFileOf(a)));
    EXPECT_TRUE(m_messages.Shown().empty());
}

}  // namespace
