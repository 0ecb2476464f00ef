// A project with rows on two drawings, opened as a quantity summary window,
// for the tests of the panes, the panel and the summary filter dialog.
#pragma once

#include "support/GridClipboard.h"
#include "app/manager/ManagerFixture.h"
#include "tables/DialogHuizong.h"
#include "tables/TableFrame.h"
#include "tables/TablePanes.h"
#include "tables/TableView.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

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
            row.strXishu = "1";
            row.strFenbu = given.floor;
            row.strBuwei = given.room;
            row.strXitong = given.system;
            row.strGuige = given.location;
            row.strDrawName = given.drawing;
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
    static void Select(CVuRaVO& grid, long top, long left, long bottom, long right)
    {
        testsupport::SelectGridBlock(*grid.GetWindow(), top, left, bottom, right);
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
