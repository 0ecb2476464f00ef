// Where the time of a slow path goes, told on the standard error when the
// environment variable BREVANTA_PHASES is set (to anything): each mark
// prints its name, the milliseconds since the path began (PhaseStart) and
// since the mark before, and the thread it ran on. Without the variable a
// mark costs one load of a flag.
//
//   platform::PhaseStart("drawing window");
//   platform::PhaseMark("entity file read");
#pragma once

namespace platform {

inline constexpr const char* kPhasesVariable = "BREVANTA_PHASES";

// Marks the beginning of a path: later marks count from here.
void PhaseStart(const char* path) noexcept;
// A step of the path has ended.
void PhaseMark(const char* step) noexcept;

}  // namespace platform
