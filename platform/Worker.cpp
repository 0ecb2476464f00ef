#include "platform/Worker.h"

#include <wx/app.h>
#include <wx/thread.h>

namespace platform {

bool IsUiThread()
{
    return wxIsMainThread();
}

void PostToUi(std::function<void()> fn)
{
    if (wxTheApp)
        wxTheApp->CallAfter(std::move(fn));
}

Worker::Worker() : m_alive(std::make_shared<std::atomic<bool>>(true)) {}

Worker::~Worker()
{
    // Flag first: callbacks already queued check it on the UI thread, which is
    // the thread destroying us, so none can run after this line.
    m_alive->store(false);
    RequestStop();
    Join();
}

void Worker::Start(std::function<void(Worker&)> body)
{
    Join();
    m_stop = false;
    m_running = true;
    m_thread = std::thread([this, body = std::move(body)] {
        try {
            body(*this);
        } catch (...) {
            auto error = std::current_exception();
            CallAfter([this, error] {
                if (m_onFailure)
                    m_onFailure(error);
            });
        }
        m_running = false;
    });
}

void Worker::CallAfter(std::function<void()> fn)
{
    PostToUi([alive = m_alive, fn = std::move(fn)] {
        if (alive->load())
            fn();
    });
}

void Worker::OnFailure(std::function<void(std::exception_ptr)> handler)
{
    m_onFailure = std::move(handler);
}

void Worker::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

}  // namespace platform
