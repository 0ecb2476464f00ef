// Running work off the user-interface thread.
//
// Windows belong to the UI thread alone: a worker never touches one. It hands
// results back with PostToUi (or Worker::CallAfter, which also drops the call
// when its owner is gone). Counters a worker shares with the UI are atomics.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

namespace platform {

bool IsUiThread();

// Runs fn on the UI thread at its next event, from any thread. Needs the
// application object; the call is lost if the program ends first.
void PostToUi(std::function<void()> fn);

// One background task, owned by the object that starts it (a window, a
// dialog). Destroying the Worker asks the task to stop and waits for it, and
// calls posted with CallAfter that have not yet run are dropped, so a closed
// window is never called back.
class Worker {
public:
    Worker();
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Starts body on a new thread; a Worker runs one task at a time (Start
    // waits for the previous one). An exception escaping body is kept and
    // handed to the UI thread through the failure handler, if one is set.
    void Start(std::function<void(Worker&)> body);

    // From the task: run fn on the UI thread unless this Worker has been
    // destroyed by then.
    void CallAfter(std::function<void()> fn);

    // What to do on the UI thread when the body throws.
    void OnFailure(std::function<void(std::exception_ptr)> handler);

    bool StopRequested() const { return m_stop.load(); }
    void RequestStop() { m_stop = true; }
    bool IsRunning() const { return m_running.load(); }
    void Join();

private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    std::shared_ptr<std::atomic<bool>> m_alive;
    std::function<void(std::exception_ptr)> m_onFailure;
};

}  // namespace platform
