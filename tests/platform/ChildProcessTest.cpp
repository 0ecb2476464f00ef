#include "platform/ChildProcess.h"

#include "support/ProcessEnds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::ChildResult;

namespace {

struct ChildFolder {
    fs::path path = fs::temp_directory_path() / ("child_process_" + std::to_string(::getpid()));
    ChildFolder() { fs::create_directories(path); }
    ~ChildFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string Read(const char* name) const {
        std::ifstream in(path / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

// How a child ends reaches the caller as it is; arguments are passed as
// they are, never through a shell, and the child's output lands in the file.
TEST(ChildProcess, EndsAndArgumentsAsTheChildHasThem)
{
    ChildFolder dir;
    const fs::path log = dir.path / "out.txt";
    const struct {
        std::vector<std::string> argv;
        ChildResult::End end;
        int code;
        const char* output;
    } cases[] = {
        {{"printf", "%s|", "a b", "x; rm -rf /", "$HOME", "*", "'\"", ""}, ChildResult::End::Exited, 0,
         "a b|x; rm -rf /|$HOME|*|'\"||"},
        {{"sh", "-c", "echo kept >&2; exit 3"}, ChildResult::End::Exited, 3, "kept\n"},
        {{"sh", "-c", "kill -TERM $$"}, ChildResult::End::Signalled, SIGTERM, ""},
        {{"cat"}, ChildResult::End::Exited, 0, ""},  // an empty input, not the caller's
        {{"no-such-program-brevanta"}, ChildResult::End::NotStarted, ENOENT, nullptr},
        {{log.string()}, ChildResult::End::NotStarted, EACCES, nullptr},  // a file, not a program
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv.front());
        const ChildResult result = platform::RunChildProcess(c.argv, {}, log);
        EXPECT_EQ(result.end, c.end);
        EXPECT_EQ(result.code, c.code);
        if (c.output) {
            EXPECT_EQ(dir.Read("out.txt"), c.output);
        }
    }
}

// At the time limit the child and what it started are killed at once.
TEST(ChildProcess, TimeLimitKillsTheChildAndItsChildren)
{
    ChildFolder dir;
    platform::ChildLimits limits;
    // Long enough for the shell to start and print the pid on a busy machine,
    // far below the grandchild's sleep.
    limits.timeLimit = 3s;
    const ChildResult result =
        platform::RunChildProcess({"sh", "-c", "sleep 30 & echo $!; wait"}, limits, dir.path / "out.txt");
    EXPECT_EQ(result.end, ChildResult::End::TimedOut);
    EXPECT_LT(result.elapsed, 15s);
    const std::string printed = dir.Read("out.txt");
    ASSERT_FALSE(printed.empty()) << "the shell printed no pid before the limit";
    const int grandchild = std::stoi(printed);
    EXPECT_TRUE(testsupport::ProcessEnds(grandchild)) << "the grandchild " << grandchild << " still runs";
}

// The caller's stop request kills the child and what it started at once,
// long before the time limit.
TEST(ChildProcess, AStopRequestKillsTheChildAndItsChildren)
{
    ChildFolder dir;
    std::atomic<bool> stop{false};
    platform::ChildLimits limits;
    limits.timeLimit = 60s;
    limits.stop = &stop;
    // The request comes once the shell has printed its child's pid.
    std::thread requester([&] {
        for (int i = 0; i < 1000 && dir.Read("out.txt").empty(); ++i)
            std::this_thread::sleep_for(10ms);
        stop = true;
    });
    const ChildResult result =
        platform::RunChildProcess({"sh", "-c", "sleep 100000 & echo $!; wait"}, limits, dir.path / "out.txt");
    requester.join();
    EXPECT_EQ(result.end, ChildResult::End::Stopped);
    EXPECT_LT(result.elapsed, 15s);
    const std::string printed = dir.Read("out.txt");
    ASSERT_FALSE(printed.empty()) << "the shell printed no pid";
    const int grandchild = std::stoi(printed);
    EXPECT_TRUE(testsupport::ProcessEnds(grandchild)) << "the grandchild " << grandchild << " still runs";

    // A request made before the start stops the child at once.
    const ChildResult early = platform::RunChildProcess({"sleep", "100000"}, limits, dir.path / "out.txt");
    EXPECT_EQ(early.end, ChildResult::End::Stopped);
    EXPECT_LT(early.elapsed, 5s);
}

// The child starts in the folder it is given; a folder that is not there is
// a start that failed.
TEST(ChildProcess, StartsInItsWorkingFolder)
{
    ChildFolder dir;
    fs::create_directories(dir.path / "work folder");
    platform::ChildLimits limits;
    limits.workingFolder = dir.path / "work folder";
    const ChildResult result = platform::RunChildProcess({"pwd", "-P"}, limits, dir.path / "out.txt");
    EXPECT_EQ(result.end, ChildResult::End::Exited);
    EXPECT_EQ(dir.Read("out.txt"), fs::canonical(dir.path / "work folder").string() + "\n");

    limits.workingFolder = dir.path / "missing";
    const ChildResult missing = platform::RunChildProcess({"pwd"}, limits, dir.path / "out.txt");
    EXPECT_EQ(missing.end, ChildResult::End::NotStarted);
    EXPECT_EQ(missing.code, ENOENT);
}

// The processor time limit counts what the child computes, not the time it
// waits: a child that sleeps past the limit ends by itself, one that spins
// is stopped, and neither hits the generous clock guard.
TEST(ChildProcess, CpuLimitCountsProcessorTimeNotTheClock)
{
    ChildFolder dir;
    const struct {
        const char* script;
        ChildResult::End end;
    } cases[] = {
        {"sleep 2.5; exit 0", ChildResult::End::Exited},
        {"while :; do :; done", ChildResult::End::CpuLimit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        platform::ChildLimits limits;
        limits.cpuLimit = 1s;
        limits.timeLimit = 30s;
        const ChildResult result = platform::RunChildProcess({"sh", "-c", c.script}, limits, dir.path / "out.txt");
        EXPECT_EQ(result.end, c.end);
        EXPECT_LT(result.elapsed, 20s);
        // The kernel stops the child by its own tick count, which the
        // times it reports lag on a busy machine (880 ms seen for 1 s).
        if (c.end == ChildResult::End::CpuLimit) {
            EXPECT_GE(result.cpuTime, 750ms);
        }
    }
}

// The memory cap holds in the child: what runs without it fails under it.
TEST(ChildProcess, MemoryCapStopsAGreedyChild)
{
    ChildFolder dir;
    const fs::path node = platform::FindOnPath("node");
    ASSERT_FALSE(node.empty()) << "Node.js is not installed: run scripts/setup.sh";
    const std::vector<std::string> argv = {node.string(), "-e", "Buffer.alloc(768 << 20, 1)"};
    const ChildResult free = platform::RunChildProcess(argv, {}, dir.path / "out.txt");
    EXPECT_EQ(free.end, ChildResult::End::Exited);
    EXPECT_EQ(free.code, 0) << dir.Read("out.txt");
    EXPECT_GT(free.peakMemoryKb, 768u << 10);
    platform::ChildLimits capped;
    capped.memoryBytes = 512ull << 20;
    const ChildResult held = platform::RunChildProcess(argv, capped, dir.path / "out.txt");
    EXPECT_FALSE(held.end == ChildResult::End::Exited && held.code == 0);
}

}  // namespace
