// Work split over the processors: parts that share nothing they change run
// on threads of their own, the calling thread among them.
#pragma once

#include <cstddef>
#include <functional>
#include <future>

namespace platform {

// The processors this process may run on: the machine's count overstates
// it when the process is confined to fewer. At least 1.
unsigned UsableProcessors();

// Runs part(0) to part(count - 1) side by side, the calling thread taking
// part 0 and a thread of its own each other part (a part no thread can be
// had for runs on the calling thread afterwards). Returns when every part
// has ended, then rethrows the failure of the first part that failed.
void RunSideBySide(std::size_t count, const std::function<void(std::size_t)>& part);

// Runs each(i) for every i in [0, count): in as many parts as there are
// `perPart` items, at most `mostParts` and the usable processors, side by
// side (one part for fewer). For many items that share nothing they change,
// such as records made in fresh memory, where the first touches of the
// pages are the cost.
void ForEachSideBySide(std::size_t count, std::size_t perPart, std::size_t mostParts,
                       const std::function<void(std::size_t)>& each);

// Work started on a thread of its own while the caller goes on (a dialog
// made and shown meanwhile); when no thread can be had it runs at once on
// the calling thread. Wait returns once it has ended and rethrows its
// failure; going out of scope waits too. The work must touch no window and
// nothing the caller changes before Wait.
class WorkBeside {
public:
    explicit WorkBeside(std::function<void()> work);
    ~WorkBeside();
    WorkBeside(const WorkBeside&) = delete;
    WorkBeside& operator=(const WorkBeside&) = delete;
    void Wait();

private:
    std::future<void> m_done;
};

}  // namespace platform
