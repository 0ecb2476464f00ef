/*
 * Reports on the standard error how long each step of a slow path took and how many page faults it
 * caused. PhaseStart sets two baselines, the path's beginning and the previous mark; PhaseMark
 * measures against both and moves only the second forward. All threads share one state under a
 * mutex, so marks of overlapping paths count from the latest PhaseStart.
 */
#include "platform/PhaseTimes.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <functional>

#include <sys/resource.h>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

struct Phases {
    // Read once, when Shared() first builds the state, so setting the variable later changes
    // nothing. Being const, it can be tested before the lock is taken.
    const bool on = std::getenv(kPhasesVariable) != nullptr;
    std::mutex mutex;
    Clock::time_point start = Clock::now(), last = start;
    long faults = 0;
};

// The page faults the process has taken: on a large path, touching fresh
// memory costs as much as the work done in it.
long Faults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

Phases& Shared()
{
    static Phases phases;
    return phases;
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

void PhaseStart(const char* path) noexcept
{
    Phases& p = Shared();
    if (!p.on)
        return;
    std::lock_guard lock(p.mutex);
    p.start = p.last = Clock::now();
    p.faults = Faults();
    std::fprintf(stderr, "[phase] %s\n", path);
}

void PhaseMark(const char* step) noexcept
{
    Phases& p = Shared();
    if (!p.on)
        return;
    std::lock_guard lock(p.mutex);
    const Clock::time_point now = Clock::now();
    const long faults = Faults();
    std::fprintf(stderr, "[phase] %8.1f ms %+8.1f ms %+7ld faults  %s (thread %zx)\n", Ms(now - p.start),
                 Ms(now - p.last), faults - p.faults, step, std::hash<std::thread::id>{}(std::this_thread::get_id()) & 0xfff);
    p.last = now;
    p.faults = faults;
}

}  // namespace platform
