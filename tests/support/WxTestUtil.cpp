#include "support/WxTestUtil.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include <atomic>
#include <random>

namespace testsupport {

namespace {

// Runs a nested event loop, polling done() every 10 ms until it holds or the
// deadline passes.
bool RunLoop(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    wxGUIEventLoop loop;
    wxTimer timer;
    // A modal dialog opened meanwhile runs a loop of its own inside this
    // one; the exit is then taken when control comes back here.
    // A busy machine can let the deadline pass before calls posted just
    // before (a deferred click, a CallAfter) were delivered: the loop ends
    // only once none is waiting, so a test never races its own input.
    const auto hardDeadline = deadline + std::chrono::seconds(10);
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        const auto now = std::chrono::steady_clock::now();
        const bool settled = !wxTheApp || !wxTheApp->HasPendingEvents();
        if ((done && done()) || (now >= deadline && settled) || now >= hardDeadline)
            loop.ScheduleExit();
    });
    timer.Start(10);
    loop.Run();
    timer.Stop();
    return done ? done() : true;
}

}  // namespace

void RunEventLoopFor(std::chrono::milliseconds duration)
{
    RunLoop(nullptr, duration);
}

bool RunEventLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    return RunLoop(done, timeout);
}

TempFolder::TempFolder()
{
    static std::atomic<int> counter{0};
    std::random_device rd;
    m_path = std::filesystem::temp_directory_path() /
             ("brevanta-test-" + std::to_string(rd()) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(m_path);
}

TempFolder::~TempFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

bool ClickCheckBox(wxWindow& parent, int id, bool ticked)
{
    auto* box = FindControl<wxCheckBox>(&parent, id);
    if (!box)
        return false;
    box->SetValue(ticked);
    wxCommandEvent event(wxEVT_CHECKBOX, id);
    event.SetEventObject(box);
    event.SetInt(ticked ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(event);
    return true;
}

bool ClickCheckBox(wxWindow& parent, int id)
{
    auto* box = FindControl<wxCheckBox>(&parent, id);
    return box && ClickCheckBox(parent, id, !box->GetValue());
}

bool PressButton(wxWindow& parent, int id)
{
    auto* button = FindControl<wxButton>(&parent, id);
    if (!button)
        return false;
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
    return true;
}

bool PointerReaches(wxWindow& window)
{
    bool reached = false;
    const auto note = [&reached](wxMouseEvent& event) {
        reached = true;
        event.Skip();
    };
    window.Bind(wxEVT_LEFT_DOWN, note);
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetEventObject(&window);
    window.GetEventHandler()->ProcessEvent(press);
    window.Unbind(wxEVT_LEFT_DOWN, note);
    return reached;
}

}  // namespace testsupport
