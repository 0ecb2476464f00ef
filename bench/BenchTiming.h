// Timing helpers every benchmark uses.
#pragma once

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

extern char** environ;

namespace benchtiming {

// A check run: "--small" first on the command line. The test command runs
// every benchmark so, at a size that takes seconds under the sanitizers, so
// that a benchmark whose path or checks stop working fails the tests. Its
// figures are printed all the same but judge nothing: the sanitizers and a
// loaded machine make its timings meaningless.
inline bool& SmallRunFlag()
{
    static bool small = false;
    return small;
}

inline bool SmallRun()
{
    return SmallRunFlag();
}

// Takes "--small" off the front of the arguments, where a benchmark's own
// arguments follow it unchanged.
inline void TakeSmallRun(int& argc, char**& argv)
{
    if (argc > 1 && std::string_view(argv[1]) == "--small") {
        SmallRunFlag() = true;
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
}

// `full` in a measuring run, `small` in a check run.
inline int SizeFor(int full, int small)
{
    return SmallRun() ? small : full;
}

// Processor seconds of the whole process (every thread) so far: a path that
// runs on several threads is set beside its floor in processor seconds, so
// that the ratio does not fall with the machine's core count.
inline double ProcessorSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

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

// The ratio a path is held to against a fair floor of its own work.
inline constexpr double kFloorAim = 1.5;

// One line "ratio  value ×  (aim under n)", marked when over the aim. An aim
// above kFloorAim is given only with the reason, beside it in the source
// and in docs/benchmarks.md, why the path must do more than its floor.
inline void ReportRatio(const char* figure, double value, double floor, double aim = kFloorAim)
{
    const double ratio = value / floor;
    std::printf("%-36s %9.2f ×   (aim under %g)%s\n", figure, ratio, aim, ratio > aim ? "   OVER" : "");
}

// One line "figure  value unit  (floor f, ratio r, aim under a)", marked
// "OVER" when the ratio is over its aim: a figure beside its floor.
inline void ReportFloor(const char* figure, double value, double floor, const char* unit, double aim = kFloorAim,
                        int decimals = 3)
{
    const double ratio = value / floor;
    std::printf("%-36s %9.*f %s   (floor %.*f %s, ratio %.2f, aim under %g)%s\n", figure, decimals, value, unit,
                decimals, floor, unit, ratio, aim, ratio > aim ? "   OVER" : "");
}

// A path's time on the clock and in processor seconds of every thread,
// measured together: a path that runs on several threads is judged in
// processor seconds against a floor's processor seconds, and its wall time
// is printed beside them.
struct Timed {
    double wall = 0;
    double processor = 0;
};

template <class Work>
Timed Time(Work&& work)
{
    const double processor = ProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    work();
    return {Seconds(start), ProcessorSeconds() - processor};
}

// The medians of each measure, each taken over the runs.
inline Timed Median(const std::vector<Timed>& runs)
{
    std::vector<double> wall, processor;
    for (const Timed& run : runs) {
        wall.push_back(run.wall);
        processor.push_back(run.processor);
    }
    return {Median(wall), Median(processor)};
}

// One line "figure  processor p s (floor f s, ratio r, aim under a), wall
// w s (floor's wall)": the ratio and the mark "OVER" in processor seconds,
// like with like whatever the number of threads on either side.
inline void ReportFloor(const char* figure, Timed value, Timed floor, double aim = kFloorAim)
{
    const double ratio = value.processor / floor.processor;
    std::printf("%-36s %9.3f s processor (floor %.3f s, ratio %.2f, aim under %g); wall %.3f s (floor %.3f s)%s\n",
                figure, value.processor, floor.processor, ratio, aim, value.wall, floor.wall,
                ratio > aim ? "   OVER" : "");
}

// The folder generated benchmark data is kept in: "bench-data/" beside the
// program folder, made once and reused by later runs. A check run makes its
// smaller data afresh in a temporary folder of its own, removed when the
// program ends, so that check runs side by side never share a half-made set.
inline std::filesystem::path DataFolder(const std::filesystem::path& programFolder)
{
    if (!SmallRun())
        return programFolder.parent_path() / "bench-data";
    struct Scratch {
        std::filesystem::path folder;
        Scratch()
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "bench-data-XXXXXX").string();
            if (mkdtemp(pattern.data()) == nullptr)
                throw std::runtime_error("no temporary folder for the benchmark's data");
            folder = pattern;
        }
        ~Scratch()
        {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        }
    };
    static const Scratch scratch;
    return scratch.folder;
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
