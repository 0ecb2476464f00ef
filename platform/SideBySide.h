// Work split over the processors: parts that share nothing they change run
// on threads of their own, the calling thread among them.
#pragma once

#include <cstddef>
#include <functional>

namespace platform {

// The processors this process may run on: the machine's count overstates
// it when the process is confined to fewer. At least 1.
unsigned UsableProcessors();

// Runs part(0) to part(count - 1) side by side, the calling thread taking
// part 0 and a thread of its own each other part (a part no thread can be
// had for runs on the calling thread afterwards). Returns when every part
// has ended, then rethrows the failure of the first part that failed.
void RunSideBySide(std::size_t count, const std::function<void(std::size_t)>& part);

}  // namespace platform
