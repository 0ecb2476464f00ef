// The progress protocol: long work runs on a worker while the user-interface
// thread shows the modal progress dialog CDialogJindu, which polls a total,
// a position and a caption every 300 ms.
//
// Run a task with RunWithJindu: it starts the work on a worker, keeps the
// dialog up until the work has returned or thrown (whatever the position
// says), waits for the worker to end, and only then returns to the starter,
// rethrowing the work's exception there. Work that ends within
// CDialogJindu::kShowDelayMs never shows the dialog: the UI thread sleeps on
// the worker's end meanwhile, serving no input at all; the dialog closes as
// soon as the work ends, not at its next tick.
//
//     RunWithJindu(this, [&](JinduState& progress) {
//         progress.SetTotal(static_cast<int>(rows.size()) + 2);
//         for (auto& row : rows) {
//             Store(row);          // never touch a window here
//             progress.Step();
//         }
//     });
#pragma once

#include "platform/JinduState.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

class CTextProgressCtrl;
class wxStaticText;

// The program's m_iJinduMax, m_iJinduPos and caption (ProgramState): the
// one set the program's tasks report through.
class AppJinduState final : public JinduState {
public:
    std::atomic<int>& Max() override;
    std::atomic<int>& Pos() override;
    std::string Caption() const override;
    void SetCaption(const std::string& utf8) override;
};

// The modal progress window: a borderless strip holding the bar, which shows
// the caption, a row of growing dots and the percentage (a pulsing block
// instead while the total is unknown, 0 or less). It closes itself
// once `ended` is set (checked every 300 ms) and never before: Enter, Escape
// and the window manager's close are refused while the work runs. For a
// task that allows it, a 取消 button beside the bar (and Escape) asks the
// work to stop.
class CDialogJindu : public wxDialog {
public:
    enum { IDD = 334 };
    enum ControlId { IDC_PROGRESS = 1017, IDC_LABEL = 1371, IDC_STOP = 1018 };
    static constexpr int kIntervalMs = 300;
    // How long a task runs before its dialog shows.
    static constexpr int kShowDelayMs = 250;
    // The step of the pulsing block shown while the total is unknown.
    static constexpr int kPulseMs = 20;

    CDialogJindu(wxWindow* parent, JinduState& state, const std::atomic<bool>& ended);
    ~CDialogJindu() override;

    int ShowModal() override;

    // The dots after the caption on tick n: one, two, three, four, six, again.
    static wxString Dots(int tick);

private:
    void ShowProgress();
    void OnTimer(wxTimerEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnStop();

    JinduState& m_state;
    const std::atomic<bool>& m_ended;
    CTextProgressCtrl* m_bar = nullptr;
    wxTimer m_timer;
    wxStaticText* m_label = nullptr;
    int m_iDots = 0;
};

using JinduWork = std::function<void(JinduState&)>;

// Runs work on a worker under CDialogJindu (modal, over parent) with the
// application's counters; see the top of this file. total is the first total
// shown; the work may set it itself once it knows. Call on the UI thread,
// one task at a time. The work may ask questions through platform/Message.h:
// the dialog's modal loop serves them (a question asked before the dialog
// shows waits for it).
void RunWithJindu(wxWindow* parent, const JinduWork& work, int total = 0);

// The same, reporting through state instead of the application's counters.
void RunWithJindu(wxWindow* parent, JinduState& state, const JinduWork& work, int total = 0);

// Takes in a file from outside: platform::ReplaceFileChecked(from, to, ...)
// on a worker under the progress dialog, captioned `caption`, with a 取消
// that `check` heeds through the state it is given (the copy is read whole
// there, which takes a while for a large file). False when the user stopped
// it: `to` is as it was. Throws what the copy or its check threw, `to` as it
// was.
bool ReplaceFileUnderJindu(wxWindow* parent, const std::string& caption, const std::filesystem::path& from,
                           const std::filesystem::path& to,
                           const std::function<void(const std::filesystem::path& copy, JinduState& progress)>& check);

// While a task runs its worker owns the records it was handed, and the
// dialog's loop would otherwise serve input meant for the windows that show
// them. So from the moment the dialog shows until the worker has ended, the
// top-level windows open before it take no pointer or keyboard input (they
// are not greyed: that repaints them whole, twice); handlers that act on input at once refuse while
// IsJinduRunning(); and an action the user started that is deferred to a
// later event goes through DeferUserAction, which drops it once a task has
// started after it was queued (its records may have changed meanwhile).
bool IsJinduRunning();
void DeferUserAction(wxEvtHandler& owner, std::function<void()> action);

// For tests: runs on each task's worker before the work, so that input can
// be queued while a worker owns its records. Returns the previous hook.
std::function<void()> SetJinduWorkerHook(std::function<void()> hook);
