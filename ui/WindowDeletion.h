// When windows may be deleted. A closed frame or child frame and a destroyed
// dialog wait in the framework's list of scheduled deletions, which the
// application's idle time empties. Idle time also comes inside loops nested
// in the outer one: a modal dialog's, the progress dialog's, a popup menu's.
// Such a loop was started by code of some window that is still on the
// stack; deleting that window, or the frame it sits in, there frees it under
// its own feet, and with it a dialog living on that stack. So scheduled
// deletions are carried out only by the idle time of the outermost loop:
// the application object counts the event handlers and modal dialogs running
// (NestedRuns) and, inside them, runs its idle time without the deletions
// (IdleKeepingDeletions).
#pragma once

#include <wx/modalhook.h>

#include <vector>

class wxAppConsole;
class wxDialog;
class wxEventLoopBase;
class wxWindow;

namespace frame {

// The event handlers and modal dialogs running now. The application object
// holds one for the whole run and brackets every event handler's call with
// EnterHandler/LeaveHandler; modal dialogs are counted as they are shown.
class NestedRuns final : private wxModalDialogHook {
public:
    NestedRuns();
    ~NestedRuns() override;
    NestedRuns(const NestedRuns&) = delete;
    NestedRuns& operator=(const NestedRuns&) = delete;

    // Inside an event handler or a modal dialog: idle time here is not the
    // outermost loop's.
    bool Inside() const { return m_iHandlers > 0 || !m_modals.empty(); }

    void EnterHandler() { ++m_iHandlers; }
    // The last one out with deletions waiting wakes the outer loop's idle
    // time, which carries them out.
    void LeaveHandler();

    // The innermost modal dialog ran its modal loop and has been ended
    // (EndModal): the loop returns once the events in hand are dispatched,
    // and an idle pass there would serve a loop that is over. A click that
    // ends a dialog gets none; an answer given from idle time (a call after)
    // gets none either. The outer loop's idle time comes instead.
    bool ModalEnding();

private:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;
    void WakeIfOutside() const;

    // A dialog shown modally, with the loop that was running when it was
    // (a native message box runs no loop of the framework's: that one stays).
    struct Modal {
        wxDialog* dialog;
        const wxEventLoopBase* outerLoop;
        bool idleSkipped;
    };

    int m_iHandlers = 0;
    std::vector<Modal> m_modals;
};

// The application's idle time as the framework runs it (the idle event to
// the application, the log flushed, idle events to the top-level windows not
// scheduled for deletion), except that nothing scheduled for deletion is
// deleted. Returns whether more idle time is wanted.
bool IdleKeepingDeletions(wxAppConsole& app);

// Whether the program is closing the window: it or a window it sits in (the
// main frame of a child frame) is being deleted or waits for its deletion.
// Such a window starts no work on the events that come meanwhile (an
// activation as the windows around it go).
bool IsClosing(const wxWindow& window);

}  // namespace frame
