// Running another program in a process of its own, for work the program
// hands to an outside tool (the DWG converter, the updater's update script):
// started from an argument vector (never a shell string), with a time limit
// and a memory cap, stoppable by its caller, its output kept in a file for
// the reason of a failure.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ChildLimits {
    // The time on the clock: only a guard against a child that hangs, as a
    // busy machine makes any child slow.
    std::chrono::milliseconds timeLimit{60'000};
    // The processor time the child itself may use (RLIMIT_CPU, set in the
    // child, in whole seconds rounded up); 0 is none. Waiting for a busy
    // machine does not count against it.
    std::chrono::milliseconds cpuLimit{0};
    // The cap on the child's data segment and private writable memory
    // (RLIMIT_DATA), set in the child before the program starts; 0 is none.
    std::uint64_t memoryBytes = 0;
    // The caller's stop request, read while the child runs: once it is set
    // the child and everything it started are killed (End::Stopped). Null:
    // only the limits end it.
    const std::atomic<bool>* stop = nullptr;
    // The child's current folder; empty: the caller's.
    std::filesystem::path workingFolder;
};

struct ChildResult {
    enum class End {
        NotStarted,  // the program could not be started (see `code`: errno)
        Exited,      // ended by itself with exit status `code`
        Signalled,   // ended by signal `code`
        TimedOut,    // killed at the time limit
        CpuLimit,    // stopped at the processor time limit
        Stopped,     // killed at the caller's stop request
    };
    End end = End::NotStarted;
    int code = 0;
    std::uint64_t peakMemoryKb = 0;  // the child's largest resident size
    std::chrono::milliseconds elapsed{0};
    std::chrono::milliseconds cpuTime{0};  // user and system time of the child
};

// Starts argv[0] (a path, or a name looked up on PATH) with `argv`, its
// standard input empty and its standard output and error written to
// `outputFile` (created or emptied; an empty path: where the caller's go),
// and waits for it. At the time limit or the stop request the child and
// everything it started (its process group) are killed. Only the process's
// own descriptors 0–2 reach the child. The child never outlives the caller's
// process: killed with it, it would run on to its limits unwatched.
ChildResult RunChildProcess(const std::vector<std::string>& argv, const ChildLimits& limits,
                            const std::filesystem::path& outputFile);

// A folder of the caller's own in the temporary folder, for what a child
// reads and writes, removed with everything in it. Throws std::system_error
// when it cannot be made.
class ScratchFolder {
public:
    // The folder's name is `prefix` ("brevanta-dwg"), the process's number
    // and a unique tail: "brevanta-dwg-4711-a8Xk2Q".
    explicit ScratchFolder(std::string_view prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Removes the scratch folders named `prefix` in the folder `in` that a
// program which has ended left (killed before its ScratchFolder went), with
// everything in them; another running program's folders, folders of other
// users and names that only look alike stay.
void RemoveEndedScratchFolders(const std::filesystem::path& in, std::string_view prefix) noexcept;

// The executable file called `name` in a folder of $PATH, or an empty path.
std::filesystem::path FindOnPath(std::string_view name);

}  // namespace platform
