// Whether a process has ended, for tests that kill a program and what it
// started.
#pragma once

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace testsupport {

// Whether the process pid has ended (a zombie counts: its parent was killed
// and nobody reaps it yet), waiting up to wait for it.
inline bool ProcessEnds(int pid, std::chrono::milliseconds wait = std::chrono::seconds(2))
{
    const auto end = std::chrono::steady_clock::now() + wait;
    while (true) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string number, name, state;
        if (!(stat >> number >> name >> state) || state == "Z")
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace testsupport
