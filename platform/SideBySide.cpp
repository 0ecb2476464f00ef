/*
 * Spreads work over threads and carries failures back to the caller. ForEachSideBySide cuts a
 * range into parts for RunSideBySide, while WorkBeside runs a single job next to its caller. When
 * a thread cannot be started, the work runs on the calling thread instead.
 */
#include "platform/SideBySide.h"

#include <algorithm>
#include <exception>
#include <future>
#include <system_error>
#include <utility>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace platform {

unsigned UsableProcessors()
{
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

void RunSideBySide(std::size_t count, const std::function<void(std::size_t)>& part)
{
    // One slot per part lets the threads record failures without a lock. An exception leaving a
    // thread's function would end the process.
    std::vector<std::exception_ptr> failures(count);
    auto run = [&](std::size_t index) {
        try {
            part(index);
        } catch (...) {
            failures[index] = std::current_exception();
        }
    };
    {
        // The jthreads join when this block ends, so the failures are read only after every part
        // has finished.
        std::vector<std::jthread> helpers;
        std::size_t started = 1;
        for (; started < count; ++started) {
            try {
                helpers.emplace_back(run, started);
            } catch (const std::system_error&) {
                break;  // fewer threads only make it slower
            }
        }
        if (count > 0)
            run(0);
        for (std::size_t index = started; index < count; ++index)
            run(index);
    }
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

void ForEachSideBySide(std::size_t count, std::size_t perPart, std::size_t mostParts,
                       const std::function<void(std::size_t)>& each)
{
    // Too few items for a second part: run here, without asking the system
    // for processors (a grid's fill inserts its rows one at a time).
    const std::size_t most = std::min(count / std::max<std::size_t>(perPart, 1), mostParts);
    if (most <= 1) {
        for (std::size_t i = 0; i < count; ++i)
            each(i);
        return;
    }
    const std::size_t parts = std::max<std::size_t>(1, std::min(most, std::size_t{UsableProcessors()}));
    RunSideBySide(parts, [&](std::size_t part) {
        // Each part ends where the next begins: 10 items in 3 parts give 0-2, 3-5 and 6-9.
        const std::size_t end = count * (part + 1) / parts;
        for (std::size_t i = count * part / parts; i < end; ++i)
            each(i);
    });
}

WorkBeside::WorkBeside(std::function<void()> work)
{
    try {
        // The work is copied into the task, so it can still be called below if no thread starts.
        // Its own exceptions go into the future, not to this catch.
        m_done = std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        std::promise<void> done;
        try {
            work();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
        m_done = done.get_future();
    }
}

WorkBeside::~WorkBeside()
{
    // Waits without get(), so a failure not collected through Wait is dropped rather than thrown
    // from a destructor.
    if (m_done.valid())
        m_done.wait();
}

void WorkBeside::Wait()
{
    // get() empties the future: a second Wait returns at once and a failure is rethrown only once.
    if (m_done.valid())
        m_done.get();
}

}  // namespace platform
