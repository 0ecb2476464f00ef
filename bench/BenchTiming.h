// Timing helpers every benchmark uses.
#pragma once

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace benchtiming {

// Seconds since `start` on the steady clock.
inline double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The median of the runs (the mean of the middle two for an even count).
inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One line "figure  value unit  (limit, ratio)", marked when over its limit.
inline void Report(const char* figure, double value, const char* unit, double limit, const char* limitText,
                   int decimals = 3)
{
    std::printf("%-36s %9.*f %s   (%s, ratio %.3f)%s\n", figure, decimals, value, unit, limitText, value / limit,
                value > limit ? "   OVER" : "");
}

// A new folder of its own under the temporary folder for one benchmark's
// files ("<name>-XXXXXX"); empty when none can be made.
inline std::filesystem::path MakeWorkFolder(const char* name)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

// One line "ratio  value ×  (aim under n)", marked when over the aim.
inline void ReportRatio(const char* figure, double value, double floor, double aim)
{
    const double ratio = value / floor;
    std::printf("%-36s %9.2f ×   (aim under %g)%s\n", figure, ratio, aim, ratio > aim ? "   OVER" : "");
}

// A figure of /proc/self/status in bytes ("VmRSS", "VmHWM").
inline long long StatusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(prefix, 0) == 0)
            return std::atoll(line.c_str() + prefix.size()) * 1024;
    return 0;
}

// Starts a new peak of the resident set: VmHWM becomes VmRSS.
inline void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Runs this program again with `arguments` in a process of its own (so
// that nothing read or freed before skews a memory figure) and returns
// what it printed; throws unless it ended with 0.
inline std::string RunSelf(std::vector<std::string> arguments)
{
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<char*> args{self.data()};
    for (std::string& argument : arguments)
        args.push_back(argument.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int wstatus = 0;
    if (spawned != 0 || ::waitpid(pid, &wstatus, 0) != pid || !WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0)
        throw std::runtime_error("the measurement in a process of its own failed");
    return out;
}

}  // namespace benchtiming
