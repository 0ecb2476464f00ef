// Answers a modal dialog from inside its modal loop, as a user would.
#pragma once

#include <wx/timer.h>
#include <wx/toplevel.h>

#include <functional>
#include <utility>

namespace testsupport {

// Runs `steps` on the first modal dialog of class T that shows up, inside
// its modal loop, and ends the dialog afterwards unless the steps did.
template <class T>
class OnModalDialog {
public:
    explicit OnModalDialog(std::function<void(T&)> steps) : m_steps(std::move(steps))
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
        m_timer.Start(20);
    }
    bool Ran() const { return m_ran; }

private:
    void Tick()
    {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<T*>(window);
            if (!dialog || !dialog->IsModal())
                continue;
            m_timer.Stop();
            m_ran = true;
            m_steps(*dialog);
            if (dialog->IsModal())
                dialog->EndModal(wxID_CANCEL);
            return;
        }
    }

    std::function<void(T&)> m_steps;
    wxTimer m_timer;
    bool m_ran = false;
};

}  // namespace testsupport
