// Runs a write in a child process that kills itself at a named kill point
// (platform::KillPoint), as a power cut or a kill -9 would stop the program
// there. The child opens what it needs itself: connections of the parent do
// not cross a fork.
#pragma once

#include "platform/KillPoint.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>

namespace testsupport {

// How the child ended: killed at the place, ended normally (the place was
// never reached), or the work threw.
enum class ChildEnd { Killed, Finished, Threw };

inline ChildEnd RunKilledAt(const char* place, const std::function<void()>& work)
{
    const pid_t child = ::fork();
    if (child < 0)
        return ChildEnd::Threw;
    if (child == 0) {
        ::setenv(platform::kKillAtVariable, place, 1);
        try {
            work();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", place, e.what());
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return ChildEnd::Threw;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        return ChildEnd::Killed;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ChildEnd::Finished : ChildEnd::Threw;
}

}  // namespace testsupport
