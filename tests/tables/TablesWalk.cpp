// A seeded random walk over one project's open tables: two to four of them
// open while the estimator renames a line in the quantity summary, picks or
// types a bill code in the bill summary, runs 自动套清单定额, enters and
// leaves review, deletes a row in a drawing window, restores a backup, marks
// lines, types a confirmed quantity, links the submitted project and unlinks
// a line, each through the command the user gives. After every action each
// open table, once activated, shows the lines a freshly opened window of its
// kind shows (which then takes its place), and a workbook written as shown
// right then holds its grid.
//
// Every question is answered (Yes) by the action's own recorder; a dialog
// the action did not expect is ended after a few seconds and fails the
// seed, and an action that takes far too long ends the run with its list.
// A failure prints the seed and the actions so far ("Name draws;"), which
// replay as a case of their own below.
//
// BREVANTA_WALK_SEEDS=first:count and BREVANTA_WALK_STEPS=n choose the
// seeds and the length of each walk (scripts/walk-tables.sh).
#include "tables/WorkbookExportFixture.h"

#include "app/manager/ManageTreeWnd.h"
#include "app/manager/WindowOpeners.h"
#include "app/project/DialogBeifen.h"
#include "drawing/ChildFrame.h"
#include "drawing/panes/OutputWnd.h"
#include "libraries/DialogZidongDinge.h"
#include "libraries/records/AutoAssignTemplates.h"
#include "platform/Message.h"
#include "platform/WxText.h"
#include "support/NormLibraryFile.h"
#include "support/OnModalDialog.h"
#include "support/WalkDraws.h"
#include "support/WorkbookDump.h"
#include "support/WxTestUtil.h"
#include "tables/TableFrame.h"
#include "tables/fill/TableKinds.h"
#include "ui/CommandIds.h"
#include "ui/FileDialogs.h"
#include "ui/ProGridButton.h"

#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

using namespace reconciletest;
using panestest::ItemNamed;
using panestest::MenuItems;
using testsupport::Draws;
using testsupport::IsNumberText;
using testsupport::WalkRandom;

namespace {

using Cells = std::vector<std::vector<std::string>>;

const char* const kKinds[] = {kSummaryTable, kBillSummaryTable, kStatisticsTable, kDetailTable};
const char* const kNames[] = {"地砖楼地面", "踢脚线", "灯具", "乳胶漆墙面", "吊顶"};
const char* const kTypedCodes[] = {"011102003001", "011105003001", "030412001001", "011407001002", ""};
const char* const kConfirmed[] = {"12", "0.5", "30.125", ""};
// 清单库: one volume, one chapter, these items (code, name).
const std::pair<const char*, const char*> kBillItems[] = {
    {"011102003", "块料楼地面"}, {"011105003", "块料踢脚线"}, {"030412001", "普通灯具"}, {"011407001", "墙面喷刷涂料"}};
// What an action may take before the run is ended, and a dialog it did not
// answer before it is ended.
constexpr auto kActionLimit = std::chrono::seconds(120);
constexpr auto kDialogLimit = std::chrono::seconds(5);


std::string Letters(std::size_t col)
{
    std::string letters;
    for (++col; col > 0; col = (col - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (col - 1) % 26));
    return letters;
}


// Ends the run when an action takes far too long (a loop that never returns
// to the event loop, which the dialog watch cannot reach): the seed and its
// actions are printed first.
class Watchdog {
public:
    Watchdog()
        : m_thread([this] {
              std::unique_lock lock(m_mutex);
              while (!m_stop) {
                  if (m_armed && std::chrono::steady_clock::now() > m_deadline) {
                      std::fprintf(stderr, "\n[ walk     ] an action took over %lld s; %s\n",
                                   static_cast<long long>(kActionLimit.count()), m_log.c_str());
                      std::fflush(stderr);
                      std::_Exit(3);
                  }
                  m_wake.wait_for(lock, std::chrono::milliseconds(500));
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void Arm(std::string log)
    {
        std::lock_guard lock(m_mutex);
        m_log = std::move(log);
        m_deadline = std::chrono::steady_clock::now() + kActionLimit;
        m_armed = true;
    }
    void Disarm()
    {
        std::lock_guard lock(m_mutex);
        m_armed = false;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::chrono::steady_clock::time_point m_deadline;
    std::string m_log;
    bool m_armed = false;
    bool m_stop = false;
    std::thread m_thread;
};

// Ends every modal dialog that stays up longer than kDialogLimit while it
// lives (no action of the walk leaves one to the user) and names it.
class DialogWatch {
public:
    DialogWatch()
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Look(); });
        m_timer.Start(250);
    }
    const std::vector<std::string>& Ended() const { return m_ended; }

private:
    void Look()
    {
        const auto now = std::chrono::steady_clock::now();
        // A dialog gone may leave its address to the next one.
        for (auto it = m_seen.begin(); it != m_seen.end();) {
            const bool shown = std::find(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), it->first) !=
                               wxTopLevelWindows.end();
            it = shown && it->first->IsModal() ? std::next(it) : m_seen.erase(it);
        }
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<wxDialog*>(window);
            if (!dialog || !dialog->IsModal())
                continue;
            const auto [seen, fresh] = m_seen.try_emplace(dialog, now);
            if (now - seen->second < kDialogLimit)
                continue;
            m_ended.push_back(std::string(typeid(*dialog).name()) + " \"" + platform::ToUtf8(dialog->GetTitle()) +
                              "\"");
            m_seen.erase(seen);
            dialog->EndModal(wxID_CANCEL);
            return;
        }
    }

    wxTimer m_timer;
    std::map<wxDialog*, std::chrono::steady_clock::time_point> m_seen;
    std::vector<std::string> m_ended;
};

class TablesWalk : public WorkbookExportTest {
protected:
    void SetUp() override
    {
        WorkbookExportTest::SetUp();
        const std::vector<panestest::PaneRow> rows = {
            {"地砖楼地面", "30", "1F", "客厅", "一层", "", "800*800"},
            {"地砖楼地面", "20+4", "2F", "卧室", "二层", "", "800*800"},
            {"踢脚线", "12", "1F", "客厅"},
            {"踢脚线", "8.5", "2F", "卧室", "二层"},
            {"灯具", "2", "1F", "客厅", "一层", "", "", "2"},
            {"灯具", "3", "2F", "卧室", "二层"},
            {"乳胶漆墙面", "2*长", "1F", "客厅"},
            {"乳胶漆墙面", "15", "2F", "卧室"},
            {"防水涂料", "1.005", "1F", "卫生间"}};
        StoreRows(rows);
        StoreRows({rows[0], rows[2], rows[4], rows[8]}, submitted);
        for (const std::string& in : {folder, submitted}) {
            auto db = platform::Database::Open(fs::path(in) / fs::path(u8"装修工程.vt"), platform::OpenMode::ReadWrite);
            db.Execute("UPDATE Row SET strDanwei='m2', strQingdanCode='011102003001', strDingeCode='1-1' "
                       "WHERE strMingcheng='地砖楼地面'");
            db.Execute("UPDATE Row SET strDanwei='m', strQingdanCode='011105003001' WHERE strMingcheng='踢脚线'");
            db.Execute("UPDATE Row SET strDanwei='套', strQingdanCode='030412001001' WHERE strMingcheng='灯具'");
            db.Execute("UPDATE Row SET strDian='3' WHERE strMingcheng='防水涂料'");
        }
        testsupport::WriteNormLibrary(fs::path(folder) / "安装定额.bj", testsupport::SmallNormLibrary());
        WriteAssignTemplates();
        ProjectCommandChoosers choosers;
        choosers.saveFile = [this](wxWindow*, const wxString&, const wxString&) { return chosen; };
        choosers.chooseFolder = [this](wxWindow*, const wxString&) { return fs::path(submitted); };
        SetProjectCommandChoosers(choosers);
        // No file dialog of the toolkit waits for a user.
        m_previousFileAnswer =
            frame::SetFileDialogAnswer([](const frame::FileRequest&) { return std::vector<fs::path>{}; });
    }
    void TearDown() override
    {
        frame::SetFileDialogAnswer(m_previousFileAnswer);
        WorkbookExportTest::TearDown();
    }

    // The templates 自动套清单定额 offers: one category, 装修.
    static void WriteAssignTemplates()
    {
        const auto rule = [](const char* keywords, const char* bill, const char* name, const char* norm) {
            auto made = std::make_unique<ZIDONG_QD_DE>();
            made->strData = keywords;
            made->strQingdanNum = bill;
            made->strQingdanName = name;
            made->strVal = norm;
            return made;
        };
        auto category = std::make_unique<ZIDONG_QD_DE_FENLEI>();
        category->strLeibie = "装修";
        category->listRule.push_back(rule("地砖", "011102003", "块料楼地面", "1-1"));
        category->listRule.push_back(rule("踢脚线", "011105003", "块料踢脚线", ""));
        category->listRule.push_back(rule("灯具", "030412001", "普通灯具", "2-3"));
        category->listRule.push_back(rule("防水", "010904002", "涂膜防水", ""));
        AutoAssignTemplates templates;
        templates.push_back(std::move(category));
        platform::Database db = OpenAutoAssignDatabase(AutoAssignDatabasePath());
        WriteAutoAssignTemplates(db, templates);
    }

    // The program started with 清单库 and the confirmed quantity shown.
    void StartProgram()
    {
        Start();
        App().AppSettings.m_setHuizong.iQueren = 1;
        SetBillLibrary(std::vector<std::pair<const char*, const char*>>(std::begin(kBillItems), std::end(kBillItems)));
    }

    TableClass* Rows()
    {
        Project* project = FindProject("A");
        return project && project->database ? project->pTable.get() : nullptr;
    }
    std::vector<CTableView*> OpenTables()
    {
        std::vector<CTableView*> views;
        if (TableClass* rows = Rows())
            for (CTableFrame* frame : CTableFrame::OpenOver(rows))
                if (auto* view = dynamic_cast<CTableView*>(frame->GetView());
                    view && !wxTheApp->IsScheduledForDestruction(frame))
                    views.push_back(view);
        return views;
    }
    std::vector<std::string> Kinds()
    {
        std::vector<std::string> kinds;
        for (CTableView* view : OpenTables())
            kinds.push_back(view->TableKind());
        return kinds;
    }
    CTableView* OpenOfKind(const std::string& kind)
    {
        for (CTableView* view : OpenTables())
            if (view->TableKind() == kind)
                return view;
        return nullptr;
    }
    static void Activate(CTableView* view)
    {
        FrameOf(view)->Activate();
        testsupport::RunEventLoopFor(30ms);
    }
    // A table of the project opened as the user opens it: a double click
    // on its node in the project tree (which reads the project first when
    // it is not).
    CTableView* Open(const char* kind)
    {
        Tree()->Expand(Find({"A"}));
        const wxTreeItemId node = Find({"A", kind});
        if (!node.IsOk())
            return nullptr;
        DoubleClick(node);
        return OpenOfKind(kind);
    }
    static void Shut(CTableView* view)
    {
        FrameOf(view)->Close(true);
        testsupport::RunEventLoopFor(30ms);
    }
    // The table of a kind in front: opened (another closed first when four
    // are open) when it is not.
    CTableView* InFront(const char* kind, Draws& d)
    {
        CTableView* view = OpenOfKind(kind);
        if (!view) {
            const std::vector<CTableView*> open = OpenTables();
            if (open.size() >= 4)
                Shut(open[static_cast<std::size_t>(d.Below(static_cast<int>(open.size())))]);
            view = Open(kind);
        }
        if (view)
            Activate(view);
        return view;
    }
    // Two tables open again after the project's windows closed.
    void ReopenTwo(Draws& d)
    {
        if (!OpenOfKind(kSummaryTable))
            Open(kSummaryTable);
        while (OpenTables().size() < 2)
            if (!Open(kKinds[1 + d.Below(3)]))
                break;
    }

    // A line of `view` (from 1) showing a text under `title` (and a unit,
    // so no heading), drawn; 0 when none.
    static long AnyLine(CTableView* view, const char* title, Draws& d, bool needUnit = true)
    {
        std::vector<long> lines;
        const long col = view->FindViewColumnByHeader(wxString::FromUTF8(title));
        const long unit = view->FindViewColumnByHeader(wxString::FromUTF8("单位"));
        for (long line = 1; col >= 0 && line < view->m_Grid.RowGetCount(); ++line)
            if (!view->m_Grid.CellGetValue(line, col).empty() &&
                (!needUnit || unit < 0 || !view->m_Grid.CellGetValue(line, unit).empty()) &&
                view->m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1))
                lines.push_back(line);
        return lines.empty() ? 0 : lines[static_cast<std::size_t>(d.Below(static_cast<int>(lines.size())))];
    }
    // The bill summary's bill and unbilled lines (no norm line, no heading).
    static long AnyBillLine(CTableView* view, Draws& d)
    {
        std::vector<long> lines;
        const long name = view->FindViewColumnByHeader(wxString::FromUTF8("项目名称"));
        for (long line = 1; name >= 0 && line < view->m_Grid.RowGetCount(); ++line)
            if (const auto* entry = view->m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1);
                entry && !entry->bNormLine && !view->m_Grid.CellGetValue(line, name).empty())
                lines.push_back(line);
        return lines.empty() ? 0 : lines[static_cast<std::size_t>(d.Below(static_cast<int>(lines.size())))];
    }

    // ---- the actions: each returns what it did for the log's comment,
    // empty when it found nothing to do ----

    using Action = std::string (TablesWalk::*)(Draws&);
    struct Named {
        const char* name;
        int weight;
        Action act;
        // A fault still open that the action meets: the walk leaves it out
        // unless BREVANTA_WALK_KNOWN is set.
        const char* knownAs = nullptr;
    };

    // The quantity summary and another table: how every walk begins.
    std::string Begin(Draws& d)
    {
        ReopenTwo(d);
        return "open " + Text(Kinds());
    }
    std::string OpenTable(Draws& d)
    {
        const char* kind = kKinds[d.Below(4)];
        if (OpenTables().size() >= 4 || OpenOfKind(kind))
            return {};
        return Open(kind) ? std::string("open ") + kind : std::string();
    }
    std::string CloseTable(Draws& d)
    {
        const std::vector<CTableView*> open = OpenTables();
        if (open.size() <= 2)
            return {};
        CTableView* view = open[static_cast<std::size_t>(d.Below(static_cast<int>(open.size())))];
        const std::string kind = view->TableKind();
        Shut(view);
        return "close " + kind;
    }
    // A text typed into a cell of a line of the quantity summary (or of a
    // bill or unbilled line of the bill summary).
    std::string TypeInSummary(Draws& d, const char* title, const std::string& text, const char* kind = kSummaryTable)
    {
        CTableView* view = InFront(kind, d);
        const bool bill = std::string(kind) == kBillSummaryTable;
        const long line = !view ? 0 : bill ? AnyBillLine(view, d) : AnyLine(view, "项目名称", d);
        if (!line || view->FindViewColumnByHeader(wxString::FromUTF8(title)) < 0)
            return {};
        const std::string was = Cell(view, line, title);
        Edit(view, line, title, text.c_str());
        return std::string(title) + " of " + kind + " line " + std::to_string(line) + " (" + Cell(view, line, "项目名称") +
            ": " + was + ") to " + text;
    }
    std::string RenameInSummary(Draws& d)
    {
        return TypeInSummary(d, "项目名称", "项目" + std::to_string(++m_fresh));
    }
    std::string MergeInSummary(Draws& d)
    {
        return TypeInSummary(d, "项目名称", kNames[d.Below(std::size(kNames))]);
    }
    std::string UnitInSummary(Draws& d) { return TypeInSummary(d, "单位", "单位" + std::to_string(++m_fresh)); }
    // The quantity summary shows 确认量 only when it keys by location too;
    // the bill summary always.
    std::string ConfirmQuantity(Draws& d)
    {
        const char* kind = d.Below(3) ? kBillSummaryTable : kSummaryTable;
        return TypeInSummary(d, "确认量", kConfirmed[d.Below(std::size(kConfirmed))], kind);
    }

    // 项目编码 ▾ → 清单库 → an item, on a bill or unbilled line.
    std::string PickBillCode(Draws& d)
    {
        CTableView* view = InFront(kBillSummaryTable, d);
        const long line = view ? AnyBillLine(view, d) : 0;
        const long col = line ? view->FindViewColumnByHeader(wxString::FromUTF8("项目编码")) : -1;
        if (col < 0)
            return {};
        const auto& picked = kBillItems[d.Below(std::size(kBillItems))];
        const char* const code = picked.first;
        const char* const name = picked.second;
        view->OnGridCellButtonDown(line, col);
        CProGridButton* picker = view->m_pPicker;
        if (!picker || !picker->IsShown())
            return {};
        testsupport::RunEventLoopFor(50ms);
        wxTreeCtrl* tree = picker->Tree(CProGridButton::IDC_TREE_DEDUCTION);
        std::function<wxTreeItemId(const wxTreeItemId&)> find = [&](const wxTreeItemId& at) -> wxTreeItemId {
            if (platform::ToUtf8(tree->GetItemText(at)).find(name) != std::string::npos)
                return at;
            tree->Expand(at);
            wxTreeItemIdValue cookie;
            for (wxTreeItemId child = tree->GetFirstChild(at, cookie); child.IsOk();
                 child = tree->GetNextChild(at, cookie))
                if (const wxTreeItemId found = find(child); found.IsOk())
                    return found;
            return {};
        };
        const wxTreeItemId item = tree && !tree->IsEmpty() ? find(tree->GetRootItem()) : wxTreeItemId();
        wxRect rect;
        if (!item.IsOk()) {
            picker->Hide();
            return {};
        }
        tree->EnsureVisible(item);
        testsupport::RunEventLoopFor(50ms);
        if (!tree->GetBoundingRect(item, rect, true)) {
            picker->Hide();
            return {};
        }
        const std::string was = Cell(view, line, "项目名称");
        picker->ClickTreeAt(CProGridButton::IDC_TREE_DEDUCTION,
                            rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
        testsupport::RunEventLoopFor(50ms);
        return std::string("picked ") + code + " " + name + " for bill line " + std::to_string(line) + " (" + was + ")";
    }
    // A code typed in 编辑状态 (or one deleted).
    std::string TypeBillCode(Draws& d)
    {
        CTableView* view = InFront(kBillSummaryTable, d);
        const long line = view ? AnyBillLine(view, d) : 0;
        if (!line)
            return {};
        const char* code = kTypedCodes[d.Below(std::size(kTypedCodes))];
        if (view->m_iEditable != 1) {
            wxCommandEvent editState(wxEVT_MENU, cmd::ID_EDIT_STATE);
            FrameOf(view)->GetEventHandler()->ProcessEvent(editState);
        }
        const std::string was = Cell(view, line, "项目名称");
        Edit(view, line, "项目编码", code);
        return "typed code \"" + std::string(code) + "\" for bill line " + std::to_string(line) + " (" + was + ")";
    }
    // 自动套清单定额 in the quantity or the bill summary, 装修 ticked.
    std::string AutoAssign(Draws& d)
    {
        CTableView* view = InFront(d.Below(2) ? kBillSummaryTable : kSummaryTable, d);
        if (!view)
            return {};
        testsupport::OnModalDialog<CDialogZDSelect> chooser([](CDialogZDSelect& dialog) {
            for (long row = 1; row < dialog.m_Grid.RowGetCount(); ++row)
                if (dialog.m_Grid.CellGetValue(row, 2) == wxString::FromUTF8("装修"))
                    dialog.m_Grid.CellSetChecked(row, 1, 1);
            wxKeyEvent enter(wxEVT_CHAR_HOOK);
            enter.m_keyCode = WXK_RETURN;
            dialog.GetEventHandler()->ProcessEvent(enter);
        });
        view->OnAutoApplyNorms();
        testsupport::RunEventLoopFor(50ms);
        return "自动套清单定额 in " + view->TableKind();
    }
    std::string ReviewOnOff(Draws& d)
    {
        Project* project = FindProject("A");
        const bool on = project && project->iShenji == 1;
        if (!ChooseTreeCommand(Find({"A"}), CManageTreeWnd::ID_SWITCH_REVIEW))
            return {};
        testsupport::RunEventLoopFor(100ms);
        ReopenTwo(d);
        return on ? "review off" : "review on";
    }
    // A drawing window of the project, opened or found.
    COutputWnd* DataTable(Draws& d)
    {
        Project* project = FindProject("A");
        if (!project || !project->database)
            return nullptr;
        const char* name = d.Below(2) ? "二层" : "一层";
        auto* drawing = dynamic_cast<CChildFrame*>(OpenDrawingWindow(m_mainFrame, project->FindDrawing(name), nullptr));
        if (!drawing)
            return nullptr;
        testsupport::RunEventLoopFor(50ms);
        return drawing->m_wndOutput;
    }
    // A row of the data table, drawn; 0 when it lists none.
    long AnyRowLine(COutputWnd& table, Draws& d)
    {
        std::vector<long> lines;
        if (TableClass* rows = Rows())
            for (const auto& row : rows->listRow)
                if (const long line = table.LineOfRow(row.get()); line > 0)
                    lines.push_back(line);
        std::sort(lines.begin(), lines.end());
        return lines.empty() ? 0 : lines[static_cast<std::size_t>(d.Below(static_cast<int>(lines.size())))];
    }
    // A row's line selected and 删除选中行 in a drawing window.
    std::string DeleteInDrawing(Draws& d)
    {
        COutputWnd* table = DataTable(d);
        const long line = table ? AnyRowLine(*table, d) : 0;
        if (!line)
            return {};
        table->Grid().GridSelectRow(line);
        wxCommandEvent event(wxEVT_MENU, cmd::ID_TABLE_DELETE_SELECTED);
        table->GetEventHandler()->ProcessEvent(event);
        return "deleted data table line " + std::to_string(line);
    }
    // A name typed into a row of a drawing window's data table.
    std::string RenameInDrawing(Draws& d)
    {
        COutputWnd* table = DataTable(d);
        const long line = table ? AnyRowLine(*table, d) : 0;
        const long column = line ? table->FindColumnByHeader(wxString::FromUTF8("项目名称")) : -1;
        if (column <= 0)
            return {};
        const std::string name = d.Below(2) ? kNames[d.Below(std::size(kNames))] : "项目" + std::to_string(++m_fresh);
        table->Grid().CellSetValue(line, column, wxString::FromUTF8(name));
        CVuRaVOEvent typed(EVT_VURAVO_CELL_END_EDIT, COutputWnd::kGridId);
        typed.nRow = line;
        typed.nCol = column;
        typed.nType = 1;
        table->GetEventHandler()->ProcessEvent(typed);
        return "renamed data table line " + std::to_string(line) + " to " + name;
    }
    // 备份管理 → the newest backup restored.
    std::string RestoreBackup(Draws& d)
    {
        testsupport::OnModalDialog<CDialogBeifen> restore([](CDialogBeifen& dialog) { dialog.RestoreBackup(1); });
        if (!ChooseTreeCommand(Find({"A"}), CManageTreeWnd::ID_BACKUP_MANAGER) || !restore.Ran())
            return {};
        testsupport::RunEventLoopFor(100ms);
        ReopenTwo(d);
        return "restored the newest backup";
    }
    // A double click on a summary line's 序号 marks it or takes its mark.
    std::string Mark(Draws& d)
    {
        CTableView* view = InFront(kSummaryTable, d);
        const long line = view ? AnyLine(view, "项目名称", d) : 0;
        if (!line)
            return {};
        Send(view->m_Grid, EVT_VURAVO_DBLCLICK, line, 0);
        return "double click on 序号 of summary line " + std::to_string(line);
    }
    // Lines selected and Escape: their marks go.
    std::string ClearMarks(Draws& d)
    {
        CTableView* view = InFront(d.Below(2) ? kBillSummaryTable : kSummaryTable, d);
        const long rows = view ? view->m_Grid.RowGetCount() : 0;
        if (rows < 2)
            return {};
        const long first = 1 + d.Below(static_cast<int>(rows - 1));
        const long last = first + d.Below(static_cast<int>(rows - first));
        Select(view->m_Grid, first, 0, last, 1);
        Send(view->m_Grid, EVT_VURAVO_KEY_PRESS, first, 0, WXK_ESCAPE);
        return "Escape over lines " + std::to_string(first) + " to " + std::to_string(last) + " of " + view->TableKind();
    }
    // 导入送审工程: the submitted project linked.
    std::string Link(Draws& d)
    {
        CTableView* view = InFront(kSummaryTable, d);
        if (!view)
            return {};
        Command(view, cmd::ID_IMPORT_REVIEW_PROJECT);
        testsupport::RunEventLoopFor(50ms);
        return "导入送审工程";
    }
    // 删除本行对应关系 on a linked line, or 清除对量.
    std::string Unlink(Draws& d)
    {
        CTableView* view = InFront(kSummaryTable, d);
        if (!view || view->m_iReconcileMode != 1)
            return {};
        if (d.Below(3) == 0) {
            Command(view, cmd::ID_CLEAR_RECONCILIATION);
            return "清除对量";
        }
        const long line = AnyLine(view, "(送审)名称", d, false);
        if (!line)
            return {};
        const MenuItems items = RightClickOver(view->m_Grid, line, 1, ItemNamed("删除本行对应关系"));
        return "删除本行对应关系 on line " + std::to_string(line) + (items.empty() ? " (no menu)" : "");
    }
    std::string Resummarize(Draws& d)
    {
        const std::vector<CTableView*> open = OpenTables();
        if (open.empty())
            return {};
        CTableView* view = open[static_cast<std::size_t>(d.Below(static_cast<int>(open.size())))];
        Activate(view);
        PressResummarize(view);
        return "重新汇总 in " + view->TableKind();
    }

    static const std::vector<Named>& Actions()
    {
        static const std::vector<Named> actions = {
            {"Begin", 0, &TablesWalk::Begin},
            {"OpenTable", 4, &TablesWalk::OpenTable},
            {"CloseTable", 2, &TablesWalk::CloseTable},
            {"RenameInSummary", 4, &TablesWalk::RenameInSummary},
            {"MergeInSummary", 2, &TablesWalk::MergeInSummary},
            {"UnitInSummary", 2, &TablesWalk::UnitInSummary},
            {"PickBillCode", 4, &TablesWalk::PickBillCode},
            {"TypeBillCode", 3, &TablesWalk::TypeBillCode},
            {"AutoAssign", 2, &TablesWalk::AutoAssign},
            {"ReviewOnOff", 2, &TablesWalk::ReviewOnOff},
            {"DeleteInDrawing", 2, &TablesWalk::DeleteInDrawing},
            {"RenameInDrawing", 2, &TablesWalk::RenameInDrawing},
            {"RestoreBackup", 1, &TablesWalk::RestoreBackup},
            {"Mark", 3, &TablesWalk::Mark},
            {"ClearMarks", 1, &TablesWalk::ClearMarks},
            {"ConfirmQuantity", 3, &TablesWalk::ConfirmQuantity},
            {"Link", 2, &TablesWalk::Link},
            {"Unlink", 2, &TablesWalk::Unlink},
            {"Resummarize", 2, &TablesWalk::Resummarize},
        };
        return actions;
    }
    static const Named* ActionNamed(const std::string& name) { return testsupport::ActionNamed(Actions(), name); }

    // ---- the checks ----

    static Cells GridCells(const CVuRaVO& grid)
    {
        Cells cells;
        for (long r = 0; r < grid.RowGetCount(); ++r) {
            auto& row = cells.emplace_back();
            for (long c = 0; c < grid.ColumnGetCount(); ++c)
                row.push_back(platform::ToUtf8(grid.CellGetValue(r, c)));
        }
        return cells;
    }
    // A cell as compared: after 自动套清单定额 the summary's 工程量 shows
    // the item's name before the figure, which the window that ran it keeps
    // until it is filled again (and no export writes).
    static std::string Figure(const std::string& title, const std::string& cell)
    {
        const std::size_t space = cell.rfind(' ');
        if (title == "工程量" && space != std::string::npos && IsNumberText(cell.substr(space + 1)))
            return cell.substr(space + 1);
        return cell;
    }
    // The lines a table shows, in one order (an edit leaves a renamed line
    // where it stood, a fill places it by its name), 序号 read as a number
    // or a mark.
    static Cells Lines(Cells cells)
    {
        if (cells.empty())
            return cells;
        for (std::size_t r = 1; r < cells.size(); ++r)
            for (std::size_t c = 0; c < cells[r].size(); ++c) {
                if (c == 0 && IsNumberText(cells[r][c]))
                    cells[r][c] = "#";
                if (c < cells[0].size())
                    cells[r][c] = Figure(cells[0][c], cells[r][c]);
            }
        std::sort(cells.begin() + 1, cells.end());
        return cells;
    }
    static std::string Text(const std::vector<std::string>& row)
    {
        std::string text;
        for (const std::string& cell : row)
            text += cell + "|";
        return text;
    }
    // Where two tables differ: both in full, the differing lines marked.
    static std::string Difference(const Cells& shown, const Cells& fresh)
    {
        if (shown == fresh)
            return {};
        std::string text = "shown | fresh:\n";
        for (std::size_t r = 0; r < std::max(shown.size(), fresh.size()); ++r) {
            const std::string a = r < shown.size() ? Text(shown[r]) : "(none)";
            const std::string b = r < fresh.size() ? Text(fresh[r]) : "(none)";
            text += (a == b ? "    " : "  ! ") + a + (a == b ? std::string() : "   |   " + b) + "\n";
        }
        return text;
    }

    // 输出到Excel表 as shown, read back against the grid it was made from.
    std::string ExportDifference(CTableView* view, const Cells& shown)
    {
        const fs::path book = ExportWorkbook(view, 37121);
        if (book.empty())
            return view->TableKind() + ": 输出到Excel表 wrote nothing\n";
        const std::vector<testsupport::DumpedSheet> sheets = testsupport::DumpWorkbook(book);
        if (sheets.size() != 1)
            return view->TableKind() + ": the workbook holds " + std::to_string(sheets.size()) + " sheets\n";
        for (std::size_t r = 0; r < shown.size(); ++r)
            for (std::size_t c = 0; c < shown[r].size(); ++c) {
                const std::string read = sheets[0].Value(Letters(c) + std::to_string(r + 1));
                const std::string cell = r > 0 ? Figure(shown[0][c], shown[r][c]) : shown[r][c];
                const bool same = r > 0 && IsNumberText(cell) && IsNumberText(read)
                    ? std::abs(std::strtod(cell.c_str(), nullptr) - std::strtod(read.c_str(), nullptr)) < 5e-6
                    : read == cell || (read.size() == cell.size() + 1 && read[0] == '\'' && read.substr(1) == cell);
                if (!same)
                    return view->TableKind() + ": the workbook's " + Letters(c) + std::to_string(r + 1) + " reads \"" +
                        read + "\" where the grid shows \"" + cell + "\"\n";
            }
        return {};
    }

    // Each open table activated against a fresh window of its kind, which
    // then stays open in its place; one drawn table's workbook against its
    // grid. Empty when all agree.
    std::string Check(Draws& d)
    {
        const std::vector<std::string> kinds = Kinds();
        if (kinds.size() < 2 || kinds.size() > 4)
            return std::to_string(kinds.size()) + " tables open\n";
        const std::size_t exported = static_cast<std::size_t>(d.Below(static_cast<int>(kinds.size())));
        std::string found;
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            const std::string& kind = kinds[k];
            CTableView* view = OpenOfKind(kind);
            if (!view)
                return found + kind + " closed on its own\n";
            Activate(view);
            const Cells shown = GridCells(view->m_Grid);
            if (k == exported)
                found += ExportDifference(view, shown);
            Shut(view);
            CTableView* fresh = Open(kind.c_str());
            if (!fresh)
                return found + kind + " does not open again\n";
            if (const std::string difference = Difference(Lines(shown), Lines(GridCells(fresh->m_Grid)));
                !difference.empty())
                found += kind + ": " + difference + "\n";
        }
        return found;
    }

    // ---- the walk ----

    struct Logged {
        std::string name;
        std::vector<int> draws;
        std::string did;
        std::vector<wxString> said;
    };
    std::vector<Logged> m_log;
    std::uint64_t m_seed = 0;
    std::size_t m_actions = 0;
    int m_fresh = 0;  // names and units given so far
    std::map<std::string, std::pair<int, int>> m_made;  // per action: made, tried

    // What the walk made of each action it tried, "Name made/tried".
    std::string MadeText() const
    {
        std::string text;
        for (const auto& [name, counts] : m_made)
            text += " " + name + " " + std::to_string(counts.first) + "/" + std::to_string(counts.second);
        return text;
    }
    frame::FileDialogAnswer m_previousFileAnswer;

    std::string LogText() const
    {
        std::ostringstream out;
        for (const Logged& l : m_log) {
            out << l.name;
            for (int v : l.draws)
                out << ' ' << v;
            out << ";  // " << l.did;
            for (const wxString& text : l.said)
                out << " [" << platform::ToUtf8(text) << "]";
            out << '\n';
        }
        return out.str();
    }

    // One action made and checked; false once a check failed.
    bool Step(const Named& action, Draws& draws, Watchdog& watchdog)
    {
        watchdog.Arm("seed " + std::to_string(m_seed) + ", action " + std::to_string(m_log.size() + 1) + " " +
                     action.name + " after:\n" + LogText());
        DialogWatch dialogs;
        std::string found;
        {
            // Every question of the action is answered Yes; what it says
            // goes into the log.
            platform::MessageRecorder answers(platform::MessageAnswer::Yes);
            const std::string did = (this->*action.act)(draws);
            testsupport::RunEventLoopFor(20ms);
            m_log.push_back({action.name, draws.Taken(), did.empty() ? "nothing to do" : did, answers.Texts()});
            auto& [made, tried] = m_made[action.name];
            made += did.empty() ? 0 : 1;
            ++tried;
        }
        ++m_actions;
        {
            platform::MessageRecorder answers(platform::MessageAnswer::Yes);
            found = Check(draws);
            m_log.back().draws = draws.Taken();
        }
        for (const std::string& dialog : dialogs.Ended())
            found += "a dialog waited unanswered: " + dialog + "\n";
        watchdog.Disarm();
        if (found.empty())
            return true;
        ADD_FAILURE() << "seed " << m_seed << ", after action " << m_log.size() << ":\n"
                      << found << "actions:\n"
                      << LogText();
        return false;
    }

    void Walk(std::uint64_t seed, std::size_t steps)
    {
        m_seed = seed;
        StartProgram();
        Watchdog watchdog;
        WalkRandom random(seed);
        // The quantity summary and one other table open first.
        Draws first(&random);
        if (!Step(*ActionNamed("Begin"), first, watchdog))
            return;
        for (std::size_t n = 0; n < steps; ++n) {
            const Named* chosen = &testsupport::PickWeighted(Actions(), random);
            if (chosen->knownAs && !testsupport::WalkKnownFaults())
                continue;
            Draws draws(&random);
            if (!Step(*chosen, draws, watchdog))
                return;
        }
    }

    // A list "Name d d;" as a failure printed it, replayed.
    void Replay(const std::string& actions)
    {
        StartProgram();
        Watchdog watchdog;
        for (testsupport::ListedAction& listed : testsupport::ReadWalkList(actions)) {
            const Named* action = ActionNamed(listed.name);
            ASSERT_NE(action, nullptr) << listed.name;
            Draws draws(std::move(listed.draws));
            if (!Step(*action, draws, watchdog))
                return;
        }
    }
};

class TablesRandomWalk : public TablesWalk, public testing::WithParamInterface<std::uint64_t> {};

TEST_P(TablesRandomWalk, EveryOpenTableShowsWhatAFreshOneShows)
{
    Walk(GetParam(), testsupport::WalkNumber("BREVANTA_WALK_STEPS", 10));
    std::printf("walked seed %llu: %zu actions (made/tried:%s)\n", static_cast<unsigned long long>(GetParam()), m_actions,
                MadeText().c_str());
}

INSTANTIATE_TEST_SUITE_P(Seeds, TablesRandomWalk, testing::ValuesIn(testsupport::WalkSeeds(3)),
                         [](const testing::TestParamInfo<std::uint64_t>& info) {
                             return "seed" + std::to_string(info.param);
                         });

// Sequences a walk found, shortened: each replays as a case. A case whose
// fault is still open names it and is skipped until then.
using testsupport::FoundCase;

const FoundCase kFound[] = {
    // The two tables the walk opens first, and 重新汇总: the smallest walk.
    {"OpenTwoAndResummarize", "Begin 0; Resummarize 0;", nullptr},
    // Seed 1: a line renamed in the summary after 导入送审工程 kept its
    // link in the window, but not in the store: opened again it showed
    // none.
    {"ARenamedLineKeepsItsLink", "Begin 2 1; Link 1; RenameInSummary 0 0;", nullptr},
    // Seed 2: a summary line renamed to another line's name stayed a line
    // of its own until 重新汇总, where a fresh window shows one.
    {"ALineRenamedOntoAnotherIsOneLine", "Begin 1 0; MergeInSummary 3 1 1;", nullptr},
    // Seed 1002: Escape on a norm line of the bill summary took the mark
    // of its rows, which its bill line holds, but the bill line kept
    // showing it.
    {"EscapeOnANormLineUnmarksItsBillLine", "Begin 0 0; Mark 2 0; ClearMarks 1 1 0 0;", nullptr},
    // Seed 1003: two reconciled lines renamed into one showed both submitted
    // quantities added up, the table opened again only one of them.
    {"TwoReconciledLinesRenamedIntoOne", "Begin 1 0; Link 1; MergeInSummary 0 1 0;", nullptr},
    // Seed 2005: a row renamed in a drawing window to the name a submitted
    // row links to left the open summary without the link that the table
    // opened again showed.
    {"ARowRenamedInADrawingOntoALinkedName",
     "Begin 2 1; Mark 2 0; Unlink 0; Mark 2 0; RenameInSummary 0 1; RenameInSummary 0 0; DeleteInDrawing 1 1 1; "
     "ConfirmQuantity 0 3 1 1; Link 0; Resummarize 1 1; RenameInDrawing 1 0 1 1 1;",
     nullptr},
};

class FoundTablesSequence : public TablesWalk, public testing::WithParamInterface<FoundCase> {};

TEST_P(FoundTablesSequence, EveryOpenTableShowsWhatAFreshOneShows)
{
    if (GetParam().knownAs && !testsupport::WalkKnownFaults())
        GTEST_SKIP() << GetParam().knownAs;
    Replay(GetParam().actions);
}

INSTANTIATE_TEST_SUITE_P(Cases, FoundTablesSequence, testing::ValuesIn(kFound),
                         [](const testing::TestParamInfo<FoundCase>& info) { return std::string(info.param.name); });

}  // namespace
