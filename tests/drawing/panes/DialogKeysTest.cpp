// Esc and Enter from the keyboard on the dialogs the data-add page and the
// project manager open: Esc closes each as its close box does (with the
// question that close asks), Enter is the recycle-bin manager's OK.
#include "support/WxTestUtil.h"
#include "LibraryPageFixture.h"
#include "app/drawings/DeleteDrawings.h"
#include "app/drawings/DialogLaji.h"
#include "app/manager/ManageTreeWnd.h"
#include "app/project/DialogBeifen.h"
#include "app/project/DialogGongju.h"
#include "app/project/ProjectCommands.h"
#include "drawing/ChildFrame.h"
#include "drawing/DialogCeng.h"
#include "drawing/VeltranoView.h"
#include "libraries/DialogAddedItems.h"
#include "libraries/DialogChangyong.h"
#include "libraries/DialogMoban.h"
#include "libraries/DialogMobanZj.h"
#include "libraries/DialogQingdanDinge.h"
#include "libraries/DialogXiangGuanli.h"
#include "Ordaline/ManageFile.h"
#include "platform/Message.h"
#include "settings/DialogPeizhi.h"
#include "tables/reconcile/DuiliangShowNo.h"
#include "ui/CommandIds.h"

#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/grid.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <chrono>
#include <functional>
#include <vector>

namespace managertest {
namespace {

using namespace std::chrono_literals;
using testsupport::U;

// The shown top-level window of class T; null when there is none.
template <class T>
T* ShownWindow()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* found = dynamic_cast<T*>(window); found && found->IsShown())
            return found;
    return nullptr;
}

// Steps run one per tick of a timer from whatever loop is running (a modal
// dialog's included), so that a step can press a key and a later one see
// what it did. A step returning false runs again at the next tick. Past the
// time limit every modal dialog is ended, so a key that closes nothing
// fails the test instead of hanging it.
class KeyScript {
public:
    void Add(std::function<bool()> step) { m_steps.push_back(std::move(step)); }

    void Start()
    {
        m_started = std::chrono::steady_clock::now();
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
        m_timer.Start(100);
    }
    bool Done() const { return m_next == m_steps.size(); }
    bool TimedOut() const { return m_timedOut; }
    size_t StepsRun() const { return m_next; }

private:
    void Tick()
    {
        if (Done() || m_timedOut) {
            m_timer.Stop();
            return;
        }
        if (std::chrono::steady_clock::now() - m_started > 20s) {
            m_timedOut = true;
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal())
                    dialog->EndModal(wxID_ABORT);
            return;
        }
        if (m_steps[m_next]())
            ++m_next;
    }

    std::vector<std::function<bool()>> m_steps;
    size_t m_next = 0;
    bool m_timedOut = false;
    std::chrono::steady_clock::time_point m_started;
    wxTimer m_timer;
};

// Puts the keyboard into `window` as a user's click would: raised, the
// pointer over it, its grid (or itself) focused.
void FocusForKeys(wxTopLevelWindow& window)
{
    window.Raise();
    const wxRect rect = window.GetScreenRect();
    wxUIActionSimulator().MouseMove(rect.x + rect.width / 2, rect.y + rect.height / 2);
    wxWindow* target = &window;
    for (wxWindow* child : window.GetChildren())
        if (dynamic_cast<wxGrid*>(child))
            target = child;
    target->SetFocus();
}

// A step that presses `key` as the user does.
std::function<bool()> Press(int key)
{
    return [key] {
        wxUIActionSimulator().Char(key);
        return true;
    };
}

class DialogKeysTest : public LibraryPageTest {
protected:
    void SetUp() override
    {
        LibraryPageTest::SetUp();
        RegisterDrawingBinCommands();
        RegisterProjectCommands();
    }

    void OpenPage()
    {
        ASSERT_NO_FATAL_FAILURE(OpenLibraryPage());
        ManageFile store(Folder().string());
        for (const char* name : {"甲", "乙", "丙"}) {
            const std::string n = name;
            store.Access_WriteQingdanDingeAdded(Db(), n, n + "位", n + "清", n + "定", "m");
            store.Access_WriteXiangguanxiangAdded(Db(), n, n + "位", n + "规", n + "特", n + "增", n + "减", "个",
                                                  n + "厚");
        }
    }

    platform::Database& Db() { return page->View()->m_pProject->Db(); }
    size_t StoredRelated() { return ManageFile(Folder().string()).Access_ReadXiangguanxiangAdded(Db()).size(); }

    void PageCommand(int command)
    {
        wxCommandEvent click(wxEVT_TOOL, command);
        page->GetEventHandler()->ProcessEvent(click);
    }

    // The steps that press `key` on the shown dialog `find` gives and wait
    // for it to be gone or hidden; `dialog` follows it.
    static void PressAndWaitClosed(KeyScript& script, wxWeakRef<wxDialog>& dialog,
                                   const std::function<wxDialog*()>& find, int key)
    {
        script.Add([&dialog, find] {
            dialog = find();
            if (!dialog)
                return false;
            FocusForKeys(*dialog);
            return true;
        });
        script.Add(Press(key));
        script.Add([&dialog] { return !dialog || !dialog->IsShown(); });
    }

    // Runs `open` (which returns only when a modal dialog it shows ended)
    // with the script running, then waits for the script's end.
    static void RunWith(KeyScript& script, const std::function<void()>& open)
    {
        script.Start();
        open();
        EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return script.Done() || script.TimedOut(); }, 30s));
        EXPECT_FALSE(script.TimedOut()) << "stuck at step " << script.StepsRun();
    }
};

TEST_F(DialogKeysTest, EscapeClosesEachDialogAsItsCloseBoxAndEnterIsTheBinManagersOk)
{
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    const struct {
        const char* name;
        int key;
        std::function<void()> open;
        std::function<wxDialog*()> find;
        std::vector<const char*> asked;  // what closing asks (answered No)
    } cases[] = {
        {"回收站管理器", WXK_ESCAPE, [&] { Pane()->RunCommandHandler(cmd::ID_RECYCLE_BIN); }, ShownWindow<CDialogLaji>, {}},
        {"回收站管理器 Enter", WXK_RETURN, [&] { Pane()->RunCommandHandler(cmd::ID_RECYCLE_BIN); },
         ShownWindow<CDialogLaji>, {}},
        {"模板", WXK_ESCAPE, [&] { PageCommand(cmd::ID_PAGE_TEMPLATES); }, ShownWindow<CDialogMoban>, {}},
        {"相关项模板", WXK_ESCAPE, [&] { PageCommand(cmd::ID_RELATED_TEMPLATES); }, ShownWindow<CDialogMoban>, {}},
        {"增减模板", WXK_ESCAPE, [&] { PageCommand(cmd::ID_PAGE_VARIABLE_TEMPLATES); }, ShownWindow<CDialogMobanZj>, {}},
        {"已添加数据", WXK_ESCAPE, [&] { PageCommand(cmd::ID_PAGE_ADDED_ITEMS); },
         ShownWindow<CDialogQingdanDingeAdded>, {}},
        {"已添加相关项", WXK_ESCAPE, [&] { PageCommand(cmd::ID_RELATED_ADDED_ITEMS); }, ShownWindow<CDialogXiangAdded>,
         {}},
        {"相关项管理", WXK_ESCAPE, [&] { PageCommand(cmd::ID_RELATED_MANAGER); }, ShownWindow<CDialogXiangGuanli>,
         {"是否要保存相关项？"}},
        {"清单定额选择", WXK_ESCAPE, [&] { PageCommand(cmd::ID_PAGE_LIBRARY_PICK); }, ShownWindow<CDialogQingdanDinge>,
         {}},
        {"组", WXK_ESCAPE, [&] { PageCommand(cmd::ID_PAGE_GROUPS); }, ShownWindow<CDialogChangyong>, {}},
        {"配置文件管理器", WXK_ESCAPE, [&] { PageCommand(cmd::ID_PAGE_CONFIG_FILES); }, ShownWindow<CDialogPeizhi>, {}},
        {"批量移除工程", WXK_ESCAPE, [&] { Pane()->RunCommandHandler(CManageTreeWnd::ID_BATCH_REMOVE); },
         ShownWindow<CDialogBeifen>, {}},
        {"本工程资料", WXK_ESCAPE,
         [&] {
             Pane()->m_pCurProject = page->View()->m_pProject;
             Pane()->RunCommandHandler(CManageTreeWnd::ID_PROJECT_DOCUMENTS);
         },
         ShownWindow<CDialogGongju>, {}},
        // Modeless: Esc hides it, as its close box does.
        {"图层选择管理器", WXK_ESCAPE,
         [&] {
             for (wxWindow* w = page; w; w = w->GetParent())
                 if (auto* frame = dynamic_cast<CChildFrame*>(w)) {
                     wxCommandEvent command(wxEVT_MENU, 37520);
                     frame->GetEventHandler()->ProcessEvent(command);
                     return;
                 }
             ADD_FAILURE() << "the page has no drawing window";
         },
         ShownWindow<CDialogCeng>, {}},
        // Made as the reconciliation makes it, over no rows.
        {"被审工程未匹配项显示", WXK_ESCAPE,
         [&] {
             CDuiliangShowNo dialog(page, {}, 0);
             dialog.ShowModal();
         },
         ShownWindow<CDuiliangShowNo>, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.Clear();
        for (size_t i = 0; i < c.asked.size(); ++i)
            m_messages.Answer(platform::MessageAnswer::No);
        KeyScript script;
        wxWeakRef<wxDialog> dialog;
        PressAndWaitClosed(script, dialog, c.find, c.key);
        RunWith(script, c.open);
        std::vector<wxString> asked;
        for (const char* text : c.asked)
            asked.push_back(U(text));
        std::vector<wxString> questions;
        for (const platform::ShownMessage& m : m_messages.Shown())
            if (m.icon == platform::MessageIcon::Question)
                questions.push_back(m.text);
        EXPECT_EQ(questions, asked);
    }
    EXPECT_EQ(StoredRelated(), 3u);
}

// Esc after an edit asks the save question; Esc on the question itself
// neither saves nor loses: the manager stays open with its edit. No then
// leaves the table as it was.
TEST_F(DialogKeysTest, EscapeOnTheManagersSaveQuestionKeepsTheDialogAndItsEdits)
{
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    // The real question box, to be answered from the keyboard.
    platform::MessageHandler recorder = platform::SetMessageHandler({});
    KeyScript script;
    wxWeakRef<wxDialog> manager;
    wxWeakRef<wxGenericMessageDialog> box;
    wxString asked;
    int rowsWhileAsked = -1;
    bool openAfterEscape = false;
    size_t storedAfterEscape = 0;
    auto findBox = [&] {
        box = ShownWindow<wxGenericMessageDialog>();
        if (!box || !box->IsModal())
            return false;
        asked = box->GetMessage();
        FocusForKeys(*box);
        return true;
    };
    script.Add([&] {
        manager = ShownWindow<CDialogXiangGuanli>();
        if (!manager)
            return false;
        auto& dialog = static_cast<CDialogXiangGuanli&>(*manager);
        testsupport::PressButton(dialog, CDialogXiangGuanli::IDC_ADD_ROW);
        FocusForKeys(dialog);
        return true;
    });
    script.Add(Press(WXK_ESCAPE));
    script.Add(findBox);
    script.Add([&] {
        rowsWhileAsked = static_cast<CDialogXiangGuanli&>(*manager).m_Grid.GetRowCount();
        wxUIActionSimulator().Char(WXK_ESCAPE);
        return true;
    });
    script.Add([&] {
        if (box)
            return false;
        openAfterEscape = manager && manager->IsShown() && manager->IsModal() &&
                          static_cast<CDialogXiangGuanli&>(*manager).m_Grid.GetRowCount() == rowsWhileAsked;
        storedAfterEscape = StoredRelated();
        FocusForKeys(*manager);
        return true;
    });
    script.Add(Press(WXK_ESCAPE));
    script.Add(findBox);
    script.Add([&] {
        box->EndModal(wxID_NO);
        return true;
    });
    script.Add([&] { return !manager; });
    RunWith(script, [&] { PageCommand(cmd::ID_RELATED_MANAGER); });
    platform::SetMessageHandler(std::move(recorder));

    EXPECT_EQ(asked, U("是否要保存相关项？"));
    EXPECT_EQ(rowsWhileAsked, 5);  // header, three rows, the added one
    EXPECT_TRUE(openAfterEscape);
    EXPECT_EQ(storedAfterEscape, 3u);
    EXPECT_EQ(StoredRelated(), 3u);
}

}  // namespace
}  // namespace managertest
