// The reconciliation tests' fixture: a summary window over an own project
// with a submitted one beside it, the window's commands, the workbook import
// driven through its two dialogs, and the grid and DL_ tables read back.
#pragma once

#include "support/BuildPaths.h"
#include "tables/TablePanesFixture.h"
#include "app/manager/ManagerFixture.h"
#include "app/project/ProjectCommands.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "tables/reconcile/DuiliangDaoru.h"
#include "tables/TableFrame.h"
#include "tables/TableView.h"

#include <wx/aui/framemanager.h>
#include <wx/listbox.h>
#include <wx/timer.h>

#include <fstream>
#include <functional>

namespace reconciletest {

using namespace managertest;


// An own row: name, location and formula, on 一层 in 1F 卫生间.
inline panestest::PaneRow Own(const char* name, const char* location, const char* formula)
{
    return {name, formula, "1F", "卫生间", "一层", "", location};
}

class ReconcileTest : public panestest::TablePanesTest {
protected:
    void SetUp() override
    {
        TablePanesTest::SetUp();
        submitted = MakeProject("S", {"一层"});
    }
    void TearDown() override
    {
        SetProjectCommandChoosers({});
        TablePanesTest::TearDown();
    }

    void Close(CTableView* view)
    {
        FrameOf(view)->Close(true);
        testsupport::RunEventLoopFor(100ms);
    }
    static void Command(CTableView* view, int id)
    {
        wxCommandEvent command(wxEVT_MENU, id);
        FrameOf(view)->GetEventHandler()->ProcessEvent(command);
    }

    // Runs `act` on the first modal dialog of type T once it is shown
    // (looked for every 20 ms, for at most 10 s).
    template <class T>
    static void OnModal(const std::function<void(T&)>& act)
    {
        auto* timer = new wxTimer();
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        timer->Bind(wxEVT_TIMER, [timer, act, deadline](wxTimerEvent&) {
            T* shown = nullptr;
            for (wxWindow* top : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<T*>(top); dialog && dialog->IsModal())
                    shown = dialog;
            if (!shown && std::chrono::steady_clock::now() < deadline)
                return;
            timer->Stop();
            // `act` belongs to this handler: the timer goes only after it
            // returned, as `act` may run the event loop itself.
            if (shown)
                act(*shown);
            wxTheApp->CallAfter([timer] { delete timer; });
        });
        timer->Start(20);
    }

    // Ends every modal T shown while it lives (looked for every 20 ms) with
    // Cancel, and notes that one was shown.
    template <class T>
    class Unwanted {
    public:
        Unwanted()
        {
            m_watch.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
                for (wxWindow* top : wxTopLevelWindows)
                    if (auto* dialog = dynamic_cast<T*>(top); dialog && dialog->IsModal()) {
                        shown = true;
                        dialog->EndModal(wxID_CANCEL);
                    }
            });
            m_watch.Start(20);
        }
        bool shown = false;

    private:
        wxTimer m_watch;
    };

    // 37502 with the workbook chosen, its first sheet picked; `check` sees
    // the rows dialog before 导入数据 is pressed. The test's own choosers
    // (where it saves, which folder it picks) are back afterwards.
    void ImportWorkbook(CTableView* view, const fs::path& workbook,
                        const std::function<void(CDuiliangDaoru&)>& check = {})
    {
        ProjectCommandChoosers choosers = SetProjectCommandChoosers({});
        const ProjectCommandChoosers previous = choosers;
        choosers.openFile = [workbook](wxWindow*, const wxString&) { return workbook; };
        SetProjectCommandChoosers(choosers);
        struct Restore {
            const ProjectCommandChoosers& previous;
            ~Restore() { SetProjectCommandChoosers(previous); }
        } restore{previous};
        OnModal<CDuiliangDaoruSelect>([check](CDuiliangDaoruSelect& select) {
            OnModal<CDuiliangDaoru>([check](CDuiliangDaoru& rows) {
                if (check)
                    check(rows);
                rows.OnImportRows();
            });
            select.GetSheetList()->SetSelection(0);
            select.OnClickedOk();
        });
        Command(view, 37502);
    }

    static fs::path Workbook(const char* name) { return fs::path(BREVANTA_TEST_DATA_DIR) / "workbooks" / name; }

    // After refused workbooks: the sound .xls imports (once its formula
    // cell without a value is let through), with that one question.
    void ExpectTheSoundXlsImports(CTableView* view)
    {
        m_messages.Clear();
        m_messages.Answer(platform::MessageAnswer::Yes);
        ImportWorkbook(view, Workbook("submitted.xls"));
        EXPECT_EQ(Stored("SELECT iNum, strMingcheng FROM DL_Row ORDER BY iNum"),
                  (std::vector<std::string>{"2|镀锌钢管", "3|灯具", "4|配电箱"}));
        EXPECT_EQ(m_messages.Texts().size(), 1u);
    }

    static std::vector<std::string> Row(const CVuRaVO& grid, long row, std::initializer_list<const char*> titles)
    {
        std::vector<std::string> texts;
        for (const char* title : titles) {
            const long col = platform::FindVuRaVOColumn(grid, wxString::FromUTF8(title), 1);
            texts.push_back(col < 0 ? "<none>" : platform::ToUtf8(grid.CellGetValue(row, col)));
        }
        return texts;
    }
    // One query's rows, each as its columns joined by "|".
    std::vector<std::string> Stored(const std::string& sql)
    {
        auto db = platform::Database::Open(fs::path(folder) / fs::path(u8"装修工程.vt"), platform::OpenMode::ReadOnly);
        std::vector<std::string> rows;
        auto query = db.Prepare(sql);
        while (query.Step()) {
            std::string joined;
            for (int c = 0; c < query.ColumnCount(); ++c)
                joined += (c ? "|" : "") + query.GetText(c);
            rows.push_back(joined);
        }
        return rows;
    }

    std::string submitted;
};

inline const std::initializer_list<const char*> kLinkTitles = {"(送审)工程量", "审核增减量", "审核增减比例", "(送审)名称",
                                                         "(送审)规格", "(送审)单位"};

}  // namespace reconciletest
