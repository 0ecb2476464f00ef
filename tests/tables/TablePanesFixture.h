// A project with rows on two drawings, opened as a quantity summary window,
// for the tests of the panes, the panel and the summary filter dialog.
#pragma once

#include "support/GridClipboard.h"
#include "app/manager/ManagerFixture.h"
#include "libraries/records/LibraryRecords.h"
#include "tables/DialogHuizong.h"
#include "tables/DialogHuizongGuolv.h"
#include "tables/TableFrame.h"
#include "tables/TablePanes.h"
#include "tables/TableView.h"
#include "ui/CommandIds.h"
#include "ui/FileChoosers.h"
#include "ui/FileDialogs.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace panestest {

using namespace managertest;

// One stored main row.
struct PaneRow {
    const char* name;
    const char* formula;
    const char* floor;
    const char* room;
    const char* drawing = "一层";
    const char* system = "";
    const char* location = "";
    const char* multiple = "1";
    const char* increment = "";
    const char* unit = "";
};

// The items of a popup menu as shown: text and whether it is enabled
// (separators left out).
using MenuItems = std::vector<std::pair<std::string, bool>>;

// Which item of a popup menu to choose, by its text.
using MenuChoice = std::function<bool(const std::string& text)>;
inline MenuChoice ItemNamed(std::string name)
{
    return [name = std::move(name)](const std::string& text) { return text == name; };
}

// Reads the first popup menu that opens while it is installed and then
// chooses the first enabled item `choose` takes with the keyboard, as the
// user does (Escape when there is none).
class PopupMenuReader : public wxEventFilter {
public:
    explicit PopupMenuReader(MenuChoice choose) : m_choose(std::move(choose))
    {
        wxEvtHandler::AddFilter(this);
        m_keys.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { PressKeys(); });
    }
    ~PopupMenuReader() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_MENU_CLOSE && m_opened)
            closed = true;
        if (event.GetEventType() != wxEVT_MENU_OPEN || m_opened)
            return Event_Skip;
        wxMenu* menu = static_cast<wxMenuEvent&>(event).GetMenu();
        if (!menu)
            return Event_Skip;
        m_opened = true;
        int downs = 0;
        for (const wxMenuItem* item : menu->GetMenuItems()) {
            if (item->IsSeparator())
                continue;
            const std::string text = platform::ToUtf8(item->GetItemLabelText());
            items.emplace_back(text, item->IsEnabled());
            if (m_downs == 0 && item->IsEnabled()) {
                ++downs;
                if (m_choose && m_choose(text))
                    m_downs = downs;
            }
        }
        // The keys go once the menu stands and holds the keyboard.
        m_keys.StartOnce(150);
        return Event_Skip;
    }

    // Whether a menu opened; whether it closed again.
    bool Opened() const { return m_opened; }
    MenuItems items;
    bool closed = false;

private:
    void PressKeys()
    {
        wxUIActionSimulator sim;
        if (m_downs == 0) {
            sim.Char(WXK_ESCAPE);
            return;
        }
        for (int i = 0; i < m_downs; ++i)
            sim.Char(WXK_DOWN);
        sim.Char(WXK_RETURN);
    }

    MenuChoice m_choose;
    int m_downs = 0;
    bool m_opened = false;
    wxTimer m_keys;
};

class TablePanesTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        folder = MakeProject("A", {"一层", "二层"});
        other = MakeProject("B", {"一层"});
        WriteRegister([&](platform::Database& db) {
            AddRoot(db, folder);
            AddRoot(db, other);
        });
    }

    void StoreRows(const std::vector<PaneRow>& rows, const std::string& in = {})
    {
        Project project;
        project.strFolder = in.empty() ? folder : in;
        ManageFile store(Folder().string());
        store.Access_Open(project);
        int id = 0;
        for (const PaneRow& given : rows) {
            RowData row;
            row.iCount = ++id;
            row.iShunxu = id;
            row.strMingcheng = given.name;
            row.strGong = given.formula;
            row.strXishu = given.multiple;
            row.strDinge = given.increment;
            row.strFenbu = given.floor;
            row.strBuwei = given.room;
            row.strXitong = given.system;
            row.strGuige = given.location;
            row.strDrawName = given.drawing;
            row.strDanwei = given.unit;
            store.Access_AddRow(project.Db(), row);
        }
        store.Access_Close(project);
    }

    // Starts the program (once) with these detail widths and opens the summary.
    CTableView* OpenSummary(const SetRow& widths = DefaultWidths())
    {
        if (!m_started)
            Start();
        App().AppSettings.m_setRow = widths;
        return OpenTableOfKind(kSummaryTable);
    }

    // The application's bill library (清单库): one volume of these items
    // (code, name).
    void SetBillLibrary(const std::vector<std::pair<const char*, const char*>>& items)
    {
        auto volume = std::make_unique<FENLEI>();
        volume->strName = "第01册 建筑装饰";
        auto chapter = std::make_unique<LEIBIE>();
        chapter->pFenlei = volume.get();
        for (const auto& [code, name] : items) {
            auto item = std::make_unique<MINGCHENG>();
            item->strNum = code;
            item->strName = name;
            item->pLeibie = chapter.get();
            chapter->listMingcheng.push_back(std::move(item));
        }
        volume->listLeibie.push_back(std::move(chapter));
        App().m_listFenlei.push_back(std::move(volume));
    }

    // Project A's table window of a kind, in a program already started.
    CTableView* OpenTableOfKind(const char* kind)
    {
        DoubleClick(Find({"A", "一层"}));
        Project* project = FindProject("A");
        if (!project || !project->database)
            return nullptr;
        auto* frame = dynamic_cast<CTableFrame*>(OpenTableWindow(m_mainFrame, project->pTable.get(), kind));
        testsupport::RunEventLoopFor(50ms);
        return frame ? dynamic_cast<CTableView*>(frame->GetView()) : nullptr;
    }

    // Project B opened and taken as the view's submitted project, its rows
    // linked to `link` and listed in the review pane; null when B does not
    // open.
    CShenRow* ListSubmittedProject(CTableView* view, DUILIANG_ROW& link)
    {
        DoubleClick(Find({"B", "一层"}));
        Project* submitted = FindProject("B");
        if (!submitted || !submitted->database)
            return nullptr;
        view->m_iReconcileMode = 1;
        view->m_pReviewedProject = submitted;
        for (const auto& row : submitted->pTable->listRow)
            link.listRow.push_back(row.get());
        CShenRow* pane = FrameOf(view)->GetReviewRowPane();
        pane->SetupReviewRowColumns(*FindProject("A"));
        pane->ListRows(&link, link.listRow);
        return pane;
    }

    static SetRow DefaultWidths()
    {
        SetRow w;
        w.iFenbu = 40;
        w.iBuwei = 40;
        w.iYongtu = 60;
        w.iMingcheng = 80;
        w.iXiaoji = 60;
        return w;
    }

    // The summary row of an item name, -1 when none.
    static long SummaryLine(CTableView* view, const char* name)
    {
        for (long line = 1; line < view->m_Grid.RowGetCount(); ++line)
            if (platform::ToUtf8(view->m_Grid.CellGetValue(line, 1)) == name)
                return line;
        return -1;
    }

    static CTableFrame* FrameOf(CTableView* view) { return dynamic_cast<CTableFrame*>(view->GetFrame()); }

    // Types a text into the summary cell under `title` and ends the edit as
    // the grid reports it.
    static void Edit(CTableView* view, long line, const char* title, const char* text)
    {
        const long col = view->FindViewColumnByHeader(wxString::FromUTF8(title));
        ASSERT_GE(col, 0) << title;
        view->m_Grid.CellSetText(line, col, text);
        Send(view->m_Grid, EVT_VURAVO_CELL_END_EDIT, line, col);
    }
    // The summary cell under `title`; "(none)" when no column has it.
    static std::string Cell(CTableView* view, long line, const char* title)
    {
        const long col = view->FindViewColumnByHeader(wxString::FromUTF8(title));
        return col < 0 ? std::string("(none)") : platform::ToUtf8(view->m_Grid.CellGetValue(line, col));
    }
    // Opens 数据过滤 and runs `act` on the dialog while it is shown; a
    // dialog left open is cancelled.
    void WithFilterDialog(CTableView* view, const std::function<void(CDialogHuizongGuolv&)>& act)
    {
        bool ran = false;
        wxTheApp->CallAfter([&] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<CDialogHuizongGuolv*>(window); dialog && dialog->IsModal()) {
                    ran = true;
                    act(*dialog);
                    if (dialog->IsModal())
                        dialog->EndModal(wxID_CANCEL);
                }
        });
        wxCommandEvent command(wxEVT_MENU, 37353);
        FrameOf(view)->GetEventHandler()->ProcessEvent(command);
        EXPECT_TRUE(ran);
    }

    // A press on the filter pane's button 重新汇总.
    static void PressResummarize(CTableView* view)
    {
        CTableGuolv* pane = FrameOf(view)->GetFilterPane();
        auto* button = dynamic_cast<wxButton*>(
            pane->FindWindowByName(wxString::Format("%d", static_cast<int>(cmd::ID_RESUMMARIZE)), pane));
        ASSERT_NE(button, nullptr);
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    }

    static std::vector<std::string> Row(const CVuRaVO& grid, long row)
    {
        std::vector<std::string> texts;
        for (long col = 0; col < grid.ColumnGetCount(); ++col)
            texts.push_back(platform::ToUtf8(grid.CellGetValue(row, col)));
        return texts;
    }
    static std::vector<std::string> Column(const CVuRaVO& grid, long col)
    {
        std::vector<std::string> texts;
        for (long row = 1; row < grid.RowGetCount(); ++row)
            texts.push_back(platform::ToUtf8(grid.CellGetValue(row, col)));
        return texts;
    }
    // A grid event as the grid reports it to its parent.
    static void Send(CVuRaVO& grid, wxEventType type, long row, long col, long key = 0, long flags = 0)
    {
        // Grids numbered above the window ids report their own number.
        wxWindow* parent = grid.GetWindow()->GetParent();
        int id = grid.GetWindow()->GetId();
        if (dynamic_cast<CTableRow*>(parent))
            id = CTableRow::IDC_GRID;
        else if (dynamic_cast<CShenRow*>(parent))
            id = CShenRow::IDC_GRID;
        else if (id < 0)
            id = CTableView::IDC_TABLE_GRID;
        CVuRaVOEvent event(type, id);
        event.nRow = row;
        event.nCol = col;
        event.nChar = key;
        event.nFlags = flags;
        grid.GetWindow()->GetParent()->GetEventHandler()->ProcessEvent(event);
    }
    // A right click with the mouse over a cell of `grid`, as the user gives
    // it, so the release passes the main frame's right-button filter; the
    // menu it opens is read and its item `choose` chosen (see
    // PopupMenuReader). What the menu showed, empty when none opened.
    static MenuItems RightClickOver(CVuRaVO& grid, long row, long col, const MenuChoice& choose = {})
    {
        wxGrid* window = grid.GetWindow();
        window->MakeCellVisible(static_cast<int>(row), static_cast<int>(col));
        testsupport::RunEventLoopFor(50ms);
        long l = 0, t = 0, r = 0, b = 0;
        grid.CellGetRect(row, col, &l, &t, &r, &b);
        PopupMenuReader reader(choose);
        wxUIActionSimulator sim;
        sim.MouseMove(window->ClientToScreen(wxPoint((l + r) / 2, (t + b) / 2)));
        testsupport::RunEventLoopFor(30ms);
        sim.MouseClick(wxMOUSE_BTN_RIGHT);
        // A busy machine may be slow to open the menu: it is waited for a
        // while, and once open until it closes.
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            testsupport::RunEventLoopFor(20ms);
            const auto waited = std::chrono::steady_clock::now() - start;
            if (reader.closed || (!reader.Opened() && waited > 1500ms) || waited > 10s)
                break;
        }
        // The chosen item's command.
        testsupport::RunEventLoopFor(100ms);
        return reader.items;
    }
    static void Select(CVuRaVO& grid, long top, long left, long bottom, long right)
    {
        testsupport::SelectGridBlock(*grid.GetWindow(), top, left, bottom, right);
    }
    // Runs `command` with `workbook` as the answer to its file question.
    static void AnsweringWith(const fs::path& workbook, const std::function<void()>& command)
    {
        const ProjectCommandChoosers previousChoosers = SetProjectCommandChoosers({});
        const frame::FileDialogAnswer previousAnswer =
            frame::SetFileDialogAnswer([&](const frame::FileRequest&) { return std::vector<fs::path>{workbook}; });
        command();
        frame::SetFileDialogAnswer(previousAnswer);
        SetProjectCommandChoosers(previousChoosers);
    }
    static void SetClipboard(const wxString& text) { testsupport::SetClipboardText(text); }
    static std::string Clipboard() { return testsupport::ClipboardText(); }
    // One column of the stored rows of a project, by row id.
    std::vector<std::string> Stored(const char* column, const std::string& in = {})
    {
        auto db = platform::Database::Open(fs::path(in.empty() ? folder : in) / fs::path(u8"装修工程.vt"),
                                           platform::OpenMode::ReadOnly);
        std::vector<std::string> values;
        auto query = db.Prepare(std::string("SELECT ") + column + " FROM Row ORDER BY iCount");
        while (query.Step())
            values.push_back(query.GetText(0));
        return values;
    }

    std::string folder;
    std::string other;
};

}  // namespace panestest
