#include "platform/ChildProcess.h"

#include "platform/RunningProcess.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace platform {

ScratchFolder::ScratchFolder(std::string_view prefix)
{
    // The owner's number lets a later start tell a killed program's folder
    // from one in use.
    std::string pattern =
        (fs::temp_directory_path() / (std::string(prefix) + "-" + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    m_path = pattern;
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

void RemoveEndedScratchFolders(const fs::path& in, std::string_view prefix) noexcept
{
    std::vector<fs::path> ended;
    std::error_code ec;
    for (fs::directory_iterator it(in, ec), end; !ec && it != end; it.increment(ec)) {
        // "<prefix>-<pid>-<six letters or digits>", as ScratchFolder names them.
        const std::string name = it->path().filename().string();
        if (!name.starts_with(std::string(prefix) + "-"))
            continue;
        const std::string_view tail = std::string_view(name).substr(prefix.size() + 1);
        const std::size_t dash = tail.find('-');
        if (dash == 0 || dash == std::string_view::npos || tail.size() - dash - 1 != 6 ||
            tail.substr(0, dash).find_first_not_of("0123456789") != std::string_view::npos ||
            !std::all_of(tail.begin() + static_cast<std::ptrdiff_t>(dash) + 1, tail.end(),
                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
            continue;
        const long pid = std::strtol(std::string(tail.substr(0, dash)).c_str(), nullptr, 10);
        if (pid <= 0 || pid == ::getpid() || ProcessRunning(pid))
            continue;
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid())
            ended.push_back(it->path());
    }
    for (const fs::path& folder : ended) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
}

fs::path FindOnPath(std::string_view name)
{
    if (name.empty() || name.find('/') != std::string_view::npos)
        return {};
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!folders.empty()) {
        const size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        if (folder.empty())
            continue;  // an empty entry would mean the current folder: never taken
        fs::path candidate = fs::path(folder) / name;
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

namespace {

// A failed start's errno, written on `execReport[1]` for the parent, and the
// child's end.
[[noreturn]] void ReportExecFailure(const int (&execReport)[2])
{
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(execReport[1], &error, sizeof error);
    ::_exit(127);
}

// The forked child: its own process group, its folder, its limits, /dev/null
// in and `output` out (unless it is -1), then the program; a failed start
// reports its errno on `execReport[1]`. Only async-signal-safe calls here.
[[noreturn]] void ExecChild(const ChildLimits& limits, int input, int output, const int (&execReport)[2],
                            const std::string& programPath, const std::vector<char*>& args, pid_t caller)
{
    ::setpgid(0, 0);
    // Killed with the caller (the signal comes when the forking thread ends,
    // which waits for the child). A caller gone before this was set is seen
    // by the parent's number having changed.
    ::prctl(PR_SET_PDEATHSIG, static_cast<unsigned long>(SIGKILL));
    if (::getppid() != caller)
        ::_exit(127);
    if (!limits.workingFolder.empty() && ::chdir(limits.workingFolder.c_str()) != 0)
        ReportExecFailure(execReport);
    if (limits.memoryBytes) {
        const rlimit cap{limits.memoryBytes, limits.memoryBytes};
        ::setrlimit(RLIMIT_DATA, &cap);
    }
    if (limits.cpuLimit.count() > 0) {
        // SIGXCPU at the limit; the hard limit a second later kills a
        // child that ignores it.
        const auto seconds = static_cast<rlim_t>((limits.cpuLimit.count() + 999) / 1000);
        const rlimit cpu{seconds, seconds + 1};
        ::setrlimit(RLIMIT_CPU, &cpu);
    }
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::dup2(input, 0);
    if (output >= 0) {
        ::dup2(output, 1);
        ::dup2(output, 2);
    }
    ::close_range(3, static_cast<unsigned>(execReport[1]) - 1, 0);
    ::close_range(static_cast<unsigned>(execReport[1]) + 1, ~0U, 0);
    ::close(execReport[0]);
    ::execve(programPath.c_str(), args.data(), environ);
    ReportExecFailure(execReport);
}

// The child's times and peak memory, and how it ended, from its wait
// `status` and `usage`.
void TakeChildEnd(ChildResult& result, int status, const rusage& usage, std::chrono::steady_clock::time_point start,
                  const ChildLimits& limits)
{
    result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    result.peakMemoryKb = static_cast<std::uint64_t>(usage.ru_maxrss);
    const auto toMs = [](const timeval& t) {
        return std::chrono::milliseconds(static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_usec / 1000);
    };
    result.cpuTime = toMs(usage.ru_utime) + toMs(usage.ru_stime);
    if (result.end == ChildResult::End::TimedOut || result.end == ChildResult::End::Stopped)
        return;
    if (WIFEXITED(status)) {
        result.end = ChildResult::End::Exited;
        result.code = WEXITSTATUS(status);
        return;
    }
    result.end = ChildResult::End::Signalled;
    result.code = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // SIGXCPU, or the kill of the hard limit after it, once the child has
    // used its processor time.
    const std::chrono::seconds cpuSeconds((limits.cpuLimit.count() + 999) / 1000);
    if (limits.cpuLimit.count() > 0 &&
        (result.code == SIGXCPU ||
         (result.code == SIGKILL && result.cpuTime + std::chrono::milliseconds(100) >= cpuSeconds)))
        result.end = ChildResult::End::CpuLimit;
}

}  // namespace

ChildResult RunChildProcess(const std::vector<std::string>& argv, const ChildLimits& limits,
                            const fs::path& outputFile)
{
    ChildResult result;
    if (argv.empty())
        return result;
    const fs::path program = argv[0].find('/') != std::string::npos ? fs::path(argv[0]) : FindOnPath(argv[0]);
    if (program.empty()) {
        result.code = ENOENT;
        return result;
    }

    // Everything the child needs is made before fork: between fork and exec
    // a threaded program may only make async-signal-safe calls.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const std::string programPath = program.string();

    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int output =
        outputFile.empty() ? -1 : ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // A failed exec writes its errno here; a successful one closes it.
    int execReport[2] = {-1, -1};
    if (input < 0 || (output < 0 && !outputFile.empty()) || ::pipe2(execReport, O_CLOEXEC) != 0) {
        result.code = errno;
        for (const int fd : {input, output, execReport[0], execReport[1]})
            if (fd >= 0)
                ::close(fd);
        return result;
    }

    const auto start = std::chrono::steady_clock::now();
    const pid_t caller = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0)
        ExecChild(limits, input, output, execReport, programPath, args, caller);
    const int forkError = errno;
    ::close(input);
    if (output >= 0)
        ::close(output);
    ::close(execReport[1]);
    if (pid < 0) {
        ::close(execReport[0]);
        result.code = forkError;
        return result;
    }
    int execError = 0;
    ssize_t got;
    while ((got = ::read(execReport[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
    }
    ::close(execReport[0]);
    if (got == static_cast<ssize_t>(sizeof execError)) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        result.code = execError;
        return result;
    }
    // The child is its own process group at once, whoever runs first.
    ::setpgid(pid, pid);

    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR) {
            result.code = errno;
            return result;
        }
        const bool stopped = limits.stop && limits.stop->load();
        if (stopped || std::chrono::steady_clock::now() - start >= limits.timeLimit) {
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
            }
            result.end = stopped ? ChildResult::End::Stopped : ChildResult::End::TimedOut;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    TakeChildEnd(result, status, usage, start, limits);
    return result;
}

}  // namespace platform
