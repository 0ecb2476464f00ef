// Named places between the steps of a write that spans several files, where
// a test stops the program as a power cut or a kill would: when the
// environment variable BREVANTA_KILL_AT names the place, the process kills
// itself there (SIGKILL: no destructor, no flush, no rollback runs).
// Without that variable a kill point does nothing.
//
//   platform::KillPoint("bin.delete.copied");
#pragma once

#include <string_view>

namespace platform {

inline constexpr const char* kKillAtVariable = "BREVANTA_KILL_AT";

void KillPoint(std::string_view place) noexcept;

}  // namespace platform
