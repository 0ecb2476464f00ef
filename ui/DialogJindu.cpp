#include "ui/DialogJindu.h"

#include "settings/store/ProgramState.h"
#include "ui/TextProgressCtrl.h"
#include "platform/DatabaseFile.h"
#include "platform/DialogPlacement.h"
#include "platform/PhaseTimes.h"
#include "platform/Worker.h"
#include "platform/WxText.h"

#include <wx/button.h>
#include <wx/eventfilter.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <unordered_set>
#include <utility>

namespace {

// UI thread only: the tasks running now, and how many have started.
int g_iJinduRunning = 0;
unsigned g_iJinduGeneration = 0;

std::function<void()>& WorkerHook()
{
    static std::function<void()> hook;
    return hook;
}

bool IsUserInput(wxEventType type)
{
    static const std::unordered_set<wxEventType> kInput = {
        wxEVT_KEY_DOWN,      wxEVT_KEY_UP,        wxEVT_CHAR,         wxEVT_CHAR_HOOK,    wxEVT_LEFT_DOWN,
        wxEVT_LEFT_UP,       wxEVT_LEFT_DCLICK,   wxEVT_MIDDLE_DOWN,  wxEVT_MIDDLE_UP,    wxEVT_MIDDLE_DCLICK,
        wxEVT_RIGHT_DOWN,    wxEVT_RIGHT_UP,      wxEVT_RIGHT_DCLICK, wxEVT_AUX1_DOWN,    wxEVT_AUX1_UP,
        wxEVT_AUX1_DCLICK,   wxEVT_AUX2_DOWN,     wxEVT_AUX2_UP,      wxEVT_AUX2_DCLICK,  wxEVT_MOTION,
        wxEVT_ENTER_WINDOW,  wxEVT_LEAVE_WINDOW,  wxEVT_MOUSEWHEEL,   wxEVT_MAGNIFY,      wxEVT_CONTEXT_MENU};
    return kInput.count(type) > 0;
}

// Keeps the pointer and the keyboard from the top-level windows open when
// a task's dialog shows, until the worker has ended. The dialog's modal grab
// already sends the user's own input to the dialog; this drops what still
// reaches those windows through the toolkit's events. They are left as they
// look: greying them (a window disabler) had GTK restyle and repaint a main
// window with its grids and trees as it greyed and again as it came back.
// Windows opened later, as a question of the work, take input.
class InputHold final : public wxEventFilter {
public:
    explicit InputHold(const wxWindow& taking)
    {
        for (wxWindow* top : wxTopLevelWindows)
            if (top != &taking)
                m_held.insert(top);
        wxEvtHandler::AddFilter(this);
    }
    ~InputHold() override { wxEvtHandler::RemoveFilter(this); }
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

    int FilterEvent(wxEvent& event) override
    {
        if (!IsUserInput(event.GetEventType()))
            return Event_Skip;
        auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
        // Processed, so that no native control acts on it either.
        return window && m_held.count(wxGetTopLevelParent(window)) > 0 ? Event_Processed : Event_Skip;
    }

private:
    std::unordered_set<const wxWindow*> m_held;
};

}  // namespace

bool IsJinduRunning()
{
    return g_iJinduRunning > 0;
}

void DeferUserAction(wxEvtHandler& owner, std::function<void()> action)
{
    owner.CallAfter([generation = g_iJinduGeneration, action = std::move(action)] {
        if (generation == g_iJinduGeneration && !IsJinduRunning())
            action();
    });
}

std::function<void()> SetJinduWorkerHook(std::function<void()> hook)
{
    return std::exchange(WorkerHook(), std::move(hook));
}

std::atomic<int>& AppJinduState::Max()
{
    return Program().m_iJinduMax;
}

std::atomic<int>& AppJinduState::Pos()
{
    return Program().m_iJinduPos;
}

std::string AppJinduState::Caption() const
{
    return Program().GetJinduText();
}

void AppJinduState::SetCaption(const std::string& utf8)
{
    Program().SetJinduText(utf8);
}

CDialogJindu::CDialogJindu(wxWindow* parent, JinduState& state, const std::atomic<bool>& ended)
    : wxDialog(parent, IDD, wxString(), wxDefaultPosition, wxDefaultSize, wxBORDER_NONE),
      m_state(state),
      m_ended(ended),
      m_timer(this)
{
    auto du = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
    auto dus = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };

    m_bar = new CTextProgressCtrl(this, IDC_PROGRESS, du(0, 0), dus(434, 17));
    m_label = new wxStaticText(this, IDC_LABEL, "111", du(121, 4), dus(170, 10));
    m_label->Hide();
    m_bar->SetStep(0);
    wxSize client = dus(434, 17);
    if (state.Cancellable()) {
        auto* stop = new wxButton(this, IDC_STOP, wxString::FromUTF8("取消"), du(436, 0), dus(40, 17));
        stop->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnStop(); });
        client.x = du(478, 0).x;
    }
    SetClientSize(client);
    platform::CentreOnOwner(*this);

    Bind(wxEVT_TIMER, &CDialogJindu::OnTimer, this, m_timer.GetId());
    Bind(wxEVT_CHAR_HOOK, &CDialogJindu::OnCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, &CDialogJindu::OnClose, this);
    // The dialog has no buttons; commands that would end a dialog end only
    // this one's wait for the work, so they are dropped.
    for (const int id : {wxID_OK, wxID_CANCEL})
        Bind(wxEVT_BUTTON, [](wxCommandEvent&) {}, id);
}

CDialogJindu::~CDialogJindu()
{
    m_timer.Stop();
}

int CDialogJindu::ShowModal()
{
    ShowProgress();
    m_timer.Start(kIntervalMs);
    const int result = wxDialog::ShowModal();
    m_timer.Stop();
    return result;
}

wxString CDialogJindu::Dots(int tick)
{
    static constexpr int kCounts[] = {1, 2, 3, 4, 6};
    const int count = kCounts[((tick % 5) + 5) % 5];
    wxString dots;
    for (int i = 0; i < count; ++i)
        dots += wxUniChar(0x00B7);
    return dots;
}

void CDialogJindu::ShowProgress()
{
    const int total = m_state.Max().load();
    // Without a total (a scan that cannot count ahead) the bar cannot say how
    // far the work is: a block pulses to and fro instead, beside the caption
    // and its dots, so the strip never sits empty.
    const bool unknown = total <= 0;
    if (unknown != m_bar->IsMarquee()) {
        m_bar->SetMarquee(unknown, kPulseMs);
        m_bar->SetShowPercent(!unknown);
    }
    if (unknown) {
        m_bar->SetRange(0, 100);
    } else {
        m_bar->SetRange(0, total);
        m_bar->SetPos(m_state.Pos().load());
    }
    m_bar->SetLabel(platform::ToWx(m_state.Caption()) + Dots(m_iDots++));
}

void CDialogJindu::OnTimer(wxTimerEvent&)
{
    // The work's end, not the position, closes the window: a position that
    // runs past the total or stops short of it must not end the wait early
    // or keep the window up for ever.
    if (m_ended.load()) {
        m_timer.Stop();
        if (IsModal())
            EndModal(wxID_OK);
        return;
    }
    ShowProgress();
}

void CDialogJindu::OnStop()
{
    m_state.RequestCancel();
    if (wxWindow* stop = FindWindow(IDC_STOP))
        stop->Disable();
    m_state.SetCaption("正在取消");
    ShowProgress();
}

void CDialogJindu::OnCharHook(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_ESCAPE:
        if (m_state.Cancellable())
            OnStop();
        return;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        return;
    default:
        event.Skip();
    }
}

void CDialogJindu::OnClose(wxCloseEvent& event)
{
    if (event.CanVeto() && !m_ended.load()) {
        event.Veto();
        return;
    }
    m_timer.Stop();
    if (IsModal())
        EndModal(wxID_CANCEL);
}

void RunWithJindu(wxWindow* parent, const JinduWork& work, int total)
{
    AppJinduState state;
    RunWithJindu(parent, state, work, total);
}

void RunWithJindu(wxWindow* parent, JinduState& state, const JinduWork& work, int total)
{
    wxCHECK_RET(platform::IsUiThread(), "RunWithJindu is started from the UI thread");
    state.Pos().store(0);
    state.Max().store(total);
    state.SetCaption(std::string());
    state.ResetCancel();

    std::atomic<bool> ended{false};
    std::exception_ptr failure;
    // The worker's end wakes the UI thread's wait, or ends the dialog that
    // shows by then; `shown` is guarded by `mutex` because the worker reads
    // it to post that end.
    std::mutex mutex;
    std::condition_variable endedSignal;
    CDialogJindu* shown = nullptr;
    {
        ++g_iJinduGeneration;
        ++g_iJinduRunning;
        // Input queued during the task is dropped as well as input queued
        // before it: the generation moves on at both ends.
        struct Running {
            ~Running()
            {
                ++g_iJinduGeneration;
                --g_iJinduRunning;
            }
        } running;
        platform::Worker worker;
        worker.Start([&, hook = WorkerHook()](platform::Worker&) {
            try {
                if (hook)
                    hook();
                work(state);
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard lock(mutex);
            ended.store(true);
            if (shown) {
                // Queued to the dialog: dropped with it if it has gone.
                shown->CallAfter([dialog = shown] {
                    if (dialog->IsModal())
                        dialog->EndModal(wxID_OK);
                });
            }
            endedSignal.notify_all();
        });
        {
            // No event is served while the UI thread waits here, so no input
            // reaches a window whose records the worker owns.
            std::unique_lock lock(mutex);
            endedSignal.wait_for(lock, std::chrono::milliseconds(CDialogJindu::kShowDelayMs),
                                 [&] { return ended.load(); });
        }
        if (!ended.load()) {
            platform::PhaseMark("progress dialog showing");
            CDialogJindu dialog(parent, state, ended);
            // Only the dialog and what the work asks through take input.
            InputHold hold(dialog);
            {
                std::lock_guard lock(mutex);
                shown = &dialog;
            }
            // Only a close that cannot be refused ends the dialog early; the
            // wait for the work goes on in a new one, so the starter never
            // runs on beside its worker and the worker's questions are still
            // answered.
            while (!ended.load())
                dialog.ShowModal();
            std::lock_guard lock(mutex);
            shown = nullptr;
        }
        worker.Join();
        platform::PhaseMark("long work joined");
    }
    state.Pos().store(0);
    state.Max().store(0);
    state.SetCaption(std::string());
    if (failure)
        std::rethrow_exception(failure);
}

bool ReplaceFileUnderJindu(wxWindow* parent, const std::string& caption, const std::filesystem::path& from,
                           const std::filesystem::path& to,
                           const std::function<void(const std::filesystem::path& copy, JinduState& progress)>& check)
{
    OwnJinduState state;
    state.AllowCancel();
    try {
        RunWithJindu(parent, state, [&](JinduState& progress) {
            progress.SetCaption(caption);
            platform::ReplaceFileChecked(from, to, [&](const std::filesystem::path& copy) {
                check(copy, progress);
                // A check that cannot stop midway is heeded at its end: the
                // copy never takes the file's place once the user said no.
                if (progress.CancelRequested())
                    throw std::runtime_error("取消");
            });
        });
    } catch (...) {
        // A check stopped by its cancel fails in its own way; the user asked
        // for it, so no message follows.
        if (state.CancelRequested())
            return false;
        throw;
    }
    return true;
}
