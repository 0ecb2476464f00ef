#include "ui/DialogJindu.h"

#include "app/VeltranoApp.h"
#include "ui/TextProgressCtrl.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/Message.h"
#include "app/shell/ScreenPicture.h"
#include "support/TempDir.h"
#include "support/WxTestUtil.h"
#include "platform/WxText.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <atomic>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

CDialogJindu* OpenJindu()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<CDialogJindu*>(window); dialog && dialog->IsModal())
            return dialog;
    return nullptr;
}

CTextProgressCtrl* BarOf(CDialogJindu* dialog)
{
    return testsupport::FindControl<CTextProgressCtrl>(dialog, CDialogJindu::IDC_PROGRESS);
}

// The worker's wait for the test's go-ahead; bounded, so that a dialog that
// wrongly closed early fails the test instead of hanging it.
void WaitFor(const std::atomic<bool>& flag)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!flag.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
}

// Drives a test from a timer inside whichever event loop runs (the dialog's
// modal one): step runs every 20 ms until it returns true or 15 s have
// passed, then finish runs once. No loop is nested, so a dialog that ends
// meanwhile ends cleanly.
class TimerScript {
public:
    using Clock = std::chrono::steady_clock;

    TimerScript(std::function<bool(Clock::duration elapsed)> step, std::function<void()> finish)
        : m_step(std::move(step)), m_finish(std::move(finish)), m_start(Clock::now())
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (m_done)
                return;
            const auto elapsed = Clock::now() - m_start;
            if (m_step(elapsed) || elapsed > 15s) {
                m_done = true;
                m_timer.Stop();
                m_finish();
            }
        });
        m_timer.Start(20);
    }

    // Lets the script run out after the dialog has gone, so that it never
    // outlives the variables it uses.
    void Finish() { testsupport::RunEventLoopUntil([this] { return m_done; }, 30s); }

private:
    std::function<bool(Clock::duration)> m_step;
    std::function<void()> m_finish;
    Clock::time_point m_start;
    wxTimer m_timer;
    bool m_done = false;
};


// The work reports a position past its total, the user presses Enter and
// Escape and closes the window: the dialog stays until the work has returned,
// and the starter goes on only then.
TEST(Jindu, StaysUntilTheWorkEndsWhateverThePositionOrTheKeys)
{
    const auto tick = std::chrono::milliseconds(CDialogJindu::kIntervalMs);
    OwnJinduState state;
    std::atomic<bool> release{false};
    std::atomic<bool> workReturned{false};
    bool openPastTotal = false;
    bool openAfterKeys = false;
    int hides = 0;  // the dialog hidden and shown again counts as closed
    int phase = 0;
    TimerScript::Clock::duration since{};
    CDialogJindu* dialog = nullptr;

    TimerScript script(
        [&](TimerScript::Clock::duration elapsed) {
            switch (phase) {
            case 0:  // the work has reported 5 of 3
                dialog = OpenJindu();
                if (dialog && state.Pos().load() == 5) {
                    dialog->Bind(wxEVT_SHOW, [&](wxShowEvent& event) {
                        hides += event.IsShown() ? 0 : 1;
                        event.Skip();
                    });
                    since = elapsed;
                    phase = 1;
                }
                return false;
            case 1:  // three ticks have seen it
                if (elapsed - since < 3 * tick)
                    return false;
                openPastTotal = OpenJindu() == dialog && hides == 0;
                if (OpenJindu() != dialog)
                    return true;  // gone: nothing left to press keys on
                for (const int key : {WXK_ESCAPE, WXK_RETURN, WXK_NUMPAD_ENTER}) {
                    wxKeyEvent press(wxEVT_CHAR_HOOK);
                    press.m_keyCode = key;
                    press.SetEventObject(dialog);
                    dialog->GetEventHandler()->ProcessEvent(press);
                }
                for (const int id : {wxID_OK, wxID_CANCEL}) {
                    wxCommandEvent click(wxEVT_BUTTON, id);
                    click.SetEventObject(dialog);
                    dialog->GetEventHandler()->ProcessEvent(click);
                }
                dialog->Close();
                dialog->SetFocus();
                {
                    wxUIActionSimulator keys;
                    keys.Char(WXK_ESCAPE);
                    keys.Char(WXK_RETURN);
                }
                since = elapsed;
                phase = 2;
                return false;
            default:  // two more ticks
                if (elapsed - since < 2 * tick)
                    return false;
                openAfterKeys = OpenJindu() == dialog && hides == 0;
                return true;
            }
        },
        [&] { release = true; });
    RunWithJindu(
        nullptr, state,
        [&](JinduState& progress) {
            progress.Step(5);
            WaitFor(release);
            // Still busy after the last report: the starter must wait for this.
            std::this_thread::sleep_for(300ms);
            workReturned = true;
        },
        3);
    script.Finish();

    EXPECT_TRUE(openPastTotal);
    EXPECT_TRUE(openAfterKeys);
    EXPECT_TRUE(workReturned);
    EXPECT_EQ(OpenJindu(), nullptr);
    EXPECT_EQ(state.Pos().load(), 0);
    EXPECT_EQ(state.Max().load(), 0);
}

// A task that allows it is offered 取消 (the button, or Escape): the work
// hears the request and ends itself, the dialog staying until it has. A task
// that does not allow it shows no button.
TEST(Jindu, ACancelAsksTheWorkToStopAndTheDialogWaitsForIt)
{
    for (const int how : {0, 1, 2}) {  // the button, Escape, not offered
        SCOPED_TRACE(how);
        OwnJinduState state;
        if (how < 2)
            state.AllowCancel();
        bool offered = false;
        bool openAfterRequest = false;
        std::atomic<bool> release{false};
        std::atomic<bool> heard{false};
        TimerScript script(
            [&](TimerScript::Clock::duration) {
                CDialogJindu* dialog = OpenJindu();
                if (!dialog)
                    return false;
                offered = testsupport::FindControl<wxButton>(dialog, CDialogJindu::IDC_STOP) != nullptr;
                if (how == 0) {
                    testsupport::PressButton(*dialog, CDialogJindu::IDC_STOP);
                } else {
                    wxKeyEvent press(wxEVT_CHAR_HOOK);
                    press.m_keyCode = WXK_ESCAPE;
                    press.SetEventObject(dialog);
                    dialog->GetEventHandler()->ProcessEvent(press);
                }
                openAfterRequest = OpenJindu() == dialog;
                return true;
            },
            [&] { release = true; });
        RunWithJindu(nullptr, state, [&](JinduState& progress) {
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            while (!progress.CancelRequested() && !release.load() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(5ms);
            heard = progress.CancelRequested();
        });
        script.Finish();
        EXPECT_EQ(offered, how < 2);
        EXPECT_EQ(heard.load(), how < 2);
        EXPECT_TRUE(openAfterRequest);
        EXPECT_EQ(OpenJindu(), nullptr);
    }
}

TEST(Jindu, TheWorksExceptionReachesTheStarterAfterTheDialogIsGone)
{
    OwnJinduState state;
    bool caught = false;
    try {
        RunWithJindu(
            nullptr, state,
            [](JinduState& progress) {
                progress.SetCaption("读取");
                progress.Step();
                std::this_thread::sleep_for(400ms);
                throw platform::CodePageError("磁盘已满");
            },
            4);
    } catch (const platform::CodePageError& e) {
        caught = true;
        EXPECT_STREQ(e.what(), "磁盘已满");
        EXPECT_EQ(OpenJindu(), nullptr);
    }
    EXPECT_TRUE(caught);
    EXPECT_EQ(state.Pos().load(), 0);
    EXPECT_EQ(state.Max().load(), 0);
    EXPECT_EQ(state.Caption(), "");
}

// The bar shows the caption, the dots that change every tick and the
// percentage; the work here reports through the application's own members.
TEST(Jindu, ShowsCaptionDotsAndPositionFromTheApplicationsCounters)
{
    auto& app = wxGetApp();
    std::atomic<bool> release{false};
    std::vector<wxString> shown;
    int barPos = -1, barUpper = -1;
    TimerScript::Clock::duration since{};

    TimerScript script(
        [&](TimerScript::Clock::duration elapsed) {
            CTextProgressCtrl* bar = OpenJindu() ? BarOf(OpenJindu()) : nullptr;
            if (!bar)
                return false;
            if (barPos < 0) {
                if (!bar->GetDisplayText().StartsWith(platform::ToWx("读取工程数据")) ||
                    !bar->GetDisplayText().EndsWith("67%"))
                    return false;
                barPos = bar->GetPos();
                barUpper = bar->GetUpper();
                since = elapsed;
            }
            if (shown.empty() || shown.back() != bar->GetLabel())
                shown.push_back(bar->GetLabel());
            return elapsed - since > 6 * std::chrono::milliseconds(CDialogJindu::kIntervalMs);
        },
        [&] { release = true; });
    RunWithJindu(nullptr, [&](JinduState& progress) {
        progress.SetTotal(3);
        progress.SetCaption("读取工程数据");
        progress.Step(2);
        WaitFor(release);
    });
    script.Finish();

    EXPECT_EQ(barPos, 2);
    EXPECT_EQ(barUpper, 3);
    ASSERT_GE(shown.size(), 3u) << "the dots move with the ticks";
    for (const wxString& label : shown) {
        wxString dots;
        ASSERT_TRUE(label.StartsWith(platform::ToWx("读取工程数据"), &dots)) << label;
        bool known = false;
        for (int tick = 0; tick < 5; ++tick)
            known = known || dots == CDialogJindu::Dots(tick);
        EXPECT_TRUE(known) << label;
    }
    EXPECT_EQ(CDialogJindu::Dots(4), platform::ToWx("······"));
    EXPECT_EQ(CDialogJindu::Dots(5), platform::ToWx("·"));
    EXPECT_EQ(app.m_iJinduPos.load(), 0);
    EXPECT_EQ(app.m_iJinduMax.load(), 0);
    EXPECT_EQ(app.GetJinduText(), "");
}

// A task that ends within the delay never shows the dialog, nor serves an
// event meanwhile; one that runs longer shows it and is waited for.
TEST(Jindu, OnlyATaskThatRunsPastTheDelayShowsTheDialog)
{
    // Sees every event the program handles while a task runs.
    class Watch : public wxEventFilter {
    public:
        Watch() { wxEvtHandler::AddFilter(this); }
        ~Watch() override { wxEvtHandler::RemoveFilter(this); }
        int FilterEvent(wxEvent& event) override
        {
            ++handled;
            if (dynamic_cast<CDialogJindu*>(event.GetEventObject()))
                dialogShown = true;
            return Event_Skip;
        }
        int handled = 0;
        bool dialogShown = false;
    };
    struct Case {
        const char* what;
        std::chrono::milliseconds runs;
        bool shows;
    };
    const Case cases[] = {
        {"short", 0ms, false},
        {"long", std::chrono::milliseconds(3 * CDialogJindu::kShowDelayMs), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::RunEventLoopFor(20ms);
        OwnJinduState state;
        bool returned = false;
        Watch watch;
        RunWithJindu(nullptr, state, [&](JinduState&) {
            std::this_thread::sleep_for(c.runs);
            returned = true;
        });
        EXPECT_TRUE(returned);
        EXPECT_EQ(watch.dialogShown, c.shows);
        if (!c.shows) {
            EXPECT_EQ(watch.handled, 0);
        }
        EXPECT_EQ(OpenJindu(), nullptr);
        EXPECT_FALSE(IsJinduRunning());
    }
}

// A worker that asks the user is answered while the dialog waits.
TEST(Jindu, AQuestionOfTheWorkIsAnsweredUnderTheDialog)
{
    platform::MessageRecorder messages;
    messages.Answer(platform::MessageAnswer::Yes);
    OwnJinduState state;
    bool answer = false;
    RunWithJindu(nullptr, state, [&](JinduState&) {
        answer = platform::AskYesNo(platform::ToWx("继续导出吗？"));
    });
    EXPECT_TRUE(answer);
    EXPECT_EQ(messages.Texts(), std::vector<wxString>{platform::ToWx("继续导出吗？")});
}

// While a task runs its worker owns records that other windows show: those
// windows take no input, neither the user's own click on the screen nor what
// reaches them through the toolkit, yet are not greyed (greying repaints them
// whole); actions of the user deferred before or during the task are dropped
// rather than run inside its wait or on records it has changed. After the
// task the same click and an action deferred then take effect.
TEST(Jindu, OtherWindowsTakeNoInputAndDeferredUserActionsAroundATaskAreDropped)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "records", wxPoint(40, 40), wxSize(600, 400));
    auto* button = new wxButton(frame, wxID_ANY, "records", wxPoint(10, 10), wxSize(120, 40));
    int presses = 0;
    button->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++presses; });
    frame->Show();
    testsupport::RunEventLoopFor(200ms);
    const auto click = [button] {
        wxUIActionSimulator user;
        user.MouseMove(button->GetScreenRect().GetPosition() + wxPoint(20, 20));
        user.MouseClick();
    };
    std::vector<std::string> ran;
    DeferUserAction(*frame, [&] { ran.push_back("before"); });
    std::atomic<bool> release{false};
    bool runningInside = false;
    bool frameEnabledInside = false, pointerReachedInside = true;
    std::optional<TimerScript::Clock::duration> clicked;
    TimerScript script(
        [&](TimerScript::Clock::duration elapsed) {
            if (!OpenJindu())
                return false;
            if (clicked)  // the click's events served by now
                return elapsed - *clicked > 300ms;
            runningInside = IsJinduRunning();
            frameEnabledInside = frame->IsEnabled();
            pointerReachedInside = testsupport::PointerReaches(*frame);
            DeferUserAction(*frame, [&] { ran.push_back("during"); });
            click();
            clicked = elapsed;
            return false;
        },
        [&] { release = true; });
    OwnJinduState state;
    RunWithJindu(frame, state, [&](JinduState&) { WaitFor(release); });
    script.Finish();

    EXPECT_TRUE(runningInside);
    EXPECT_TRUE(frameEnabledInside);
    EXPECT_FALSE(pointerReachedInside);
    EXPECT_EQ(presses, 0);
    EXPECT_FALSE(IsJinduRunning());
    EXPECT_TRUE(testsupport::PointerReaches(*frame));
    DeferUserAction(*frame, [&] { ran.push_back("after"); });
    testsupport::RunEventLoopFor(50ms);
    EXPECT_EQ(ran, std::vector<std::string>{"after"});
    click();
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return presses == 1; }, 2s));
    frame->Destroy();
    testsupport::RunEventLoopFor(20ms);
}

// A long task keeps its worker busy from the first moment: the screen must
// show the strip painted at once, with the caption and the bar, and the
// picture must keep moving (the dots, and the pulsing block while the total
// is unknown).
TEST(Jindu, ALongTaskShowsItsCaptionAndBarOnTheScreen)
{
    struct Case {
        const char* what;
        int total;
        int steps;
    };
    const Case cases[] = {
        {"known total", 10, 4},
        {"unknown total", 0, 0},
    };
    const auto tick = std::chrono::milliseconds(CDialogJindu::kIntervalMs);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnJinduState state;
        std::atomic<bool> started{false};
        std::atomic<bool> release{false};
        std::vector<wxImage> pictures;
        wxColour background, bar, text;
        std::optional<TimerScript::Clock::duration> since;

        TimerScript script(
            [&](TimerScript::Clock::duration elapsed) {
                CDialogJindu* dialog = OpenJindu();
                if (!dialog || !started.load())
                    return false;
                if (!since)
                    since = elapsed;
                // The first picture two ticks after the dialog opened, the
                // second two ticks later.
                if (elapsed - *since < static_cast<int>(2 * (pictures.size() + 1)) * tick)
                    return false;
                pictures.push_back(testsupport::ScreenPicture(dialog->GetScreenRect()));
                background = BarOf(dialog)->GetBkColour();
                bar = BarOf(dialog)->GetBarColour();
                text = BarOf(dialog)->GetTextColour();
                return pictures.size() == 2;
            },
            [&] { release = true; });
        RunWithJindu(
            nullptr, state,
            [&](JinduState& progress) {
                progress.SetCaption("正在读取图元信息");
                progress.Step(c.steps);
                started = true;
                WaitFor(release);  // no report for a long while, as a large drawing's reader
            },
            c.total);
        script.Finish();

        ASSERT_EQ(pictures.size(), 2u);
        const wxImage& first = pictures[0];
        ASSERT_TRUE(first.IsOk()) << "the display can be read";
        const int area = first.GetWidth() * first.GetHeight();
        EXPECT_GT(testsupport::CountColour(first, background), area / 3) << "the strip is painted";
        EXPECT_GT(testsupport::CountColour(first, bar), area / 50) << "the bar is there";
        const int textPixels = testsupport::CountColour(first, text, 96);
        EXPECT_GT(textPixels, 20) << "the caption is there";
        EXPECT_LT(textPixels, area / 5) << "not a strip of one colour";
        EXPECT_FALSE(testsupport::SamePicture(first, pictures[1])) << "the picture moves";
    }
}

// A file taken in under the dialog takes the place of the one in use only
// when its check passed and the user did not stop it meanwhile; no copy is
// left beside it either way.
TEST(Jindu, AFileTakenInChangesTheFileOnlyWhenItsCheckPassedAndWasNotStopped)
{
    enum class Check { Passes, Refuses, StoppedAtItsEnd, StoppedMidway };
    const struct {
        const char* what;
        Check check;
        bool taken;
        bool thrown;
    } cases[] = {
        {"the check passes", Check::Passes, true, false},
        {"the check refuses", Check::Refuses, false, true},
        {"取消 while a check that cannot stop runs", Check::StoppedAtItsEnd, false, false},
        {"取消 stops the check", Check::StoppedMidway, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::filesystem::path from = dir.Write("chosen", "new");
        const std::filesystem::path to = dir.Write("in use", "old");
        bool thrown = false;
        bool taken = false;
        try {
            taken = ReplaceFileUnderJindu(nullptr, "正在检查", from, to,
                                          [&](const std::filesystem::path& copy, JinduState& progress) {
                                              EXPECT_EQ(platform::ReadWholeFile(copy), "new");
                                              if (c.check == Check::Refuses)
                                                  throw std::runtime_error("damaged");
                                              if (c.check != Check::Passes)
                                                  progress.RequestCancel();  // as the 取消 button does
                                              if (c.check == Check::StoppedMidway)
                                                  throw std::runtime_error("interrupted");
                                          });
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(thrown, c.thrown);
        EXPECT_EQ(platform::ReadWholeFile(to), c.taken ? "new" : "old");
        size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            ++files;
        EXPECT_EQ(files, 2u);
    }
}

}  // namespace
