// Whether the program that left something behind (a lock, a note, a scratch
// file) still runs on this computer.
#pragma once

namespace platform {

// A process as a writer names itself in what it leaves: its number, and the
// moment it started (clock ticks since boot, 0 where the system does not
// say), so that a later process given the same number is not taken for it.
struct ProcessMark {
    long pid = 0;
    unsigned long long started = 0;

    // This process.
    static ProcessMark Current();
};

// Whether a process numbered `pid` runs (one this user may not signal
// counts as running).
bool ProcessRunning(long pid);

// Whether the process `mark` names still runs: its number runs and, where
// both start times are known, started when the mark says.
bool ProcessRunning(const ProcessMark& mark);

}  // namespace platform
