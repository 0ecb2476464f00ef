#include "platform/SideBySide.h"

#include <algorithm>
#include <exception>
#include <system_error>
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
    std::vector<std::exception_ptr> failures(count);
    auto run = [&](std::size_t index) {
        try {
            part(index);
        } catch (...) {
            failures[index] = std::current_exception();
        }
    };
    {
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

}  // namespace platform
