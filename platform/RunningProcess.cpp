/*
 * Decides whether a process noted earlier is still running, from its number and its start time in
 * /proc.
 */
#include "platform/RunningProcess.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

namespace {

// Field 22 of /proc/<pid>/stat; the name in field 2 may hold blanks and
// brackets, so counting starts after its last ')'.
unsigned long long StartTicks(long pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    // The text after the bracket begins at field 3, so this skips 19 words, fields 3 to 21, and
    // leaves field 22 to be read next.
    for (int n = 3; n < 22; ++n)
        if (!(fields >> field))
            return 0;
    unsigned long long ticks = 0;
    return fields >> ticks ? ticks : 0;
}

}  // namespace

ProcessMark ProcessMark::Current()
{
    const long pid = static_cast<long>(::getpid());
    return {pid, StartTicks(pid)};
}

bool ProcessRunning(long pid)
{
    if (pid <= 0)
        return false;
    // Signal 0 delivers nothing and only checks that the process exists; EPERM means it exists but
    // belongs to someone else.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool ProcessRunning(const ProcessMark& mark)
{
    if (!ProcessRunning(mark.pid))
        return false;
    if (mark.started == 0)
        return true;
    const unsigned long long started = StartTicks(mark.pid);
    // An unreadable start time leaves only the number to go by, so doubt counts as running.
    return started == 0 || started == mark.started;
}

}  // namespace platform
