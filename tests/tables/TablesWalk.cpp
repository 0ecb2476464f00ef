// A seeded random walk over one project's open tables: two to four of them
// open while the estimator renames a line in the quantity summary, picks or
// types a bill code in the bill summary, picks a norm, runs 自动套清单定额,
// enters and leaves review, deletes a row or types its name, decimals,
// increment, multiple, feature or unit in a drawing window, restores a
// backup, marks lines, types a confirmed quantity or a feature, switches the summary mode and 名称+位置, filters (数据过滤, the
// panel's lists), links a line by hand in the match tree,
// sorts by a title or by the saved order, cuts and pastes lines, links the
// submitted project, its workbook or a workbook of its own and unlinks a
// line, writes 带明细导出, 所有数据分页输出 and 计价格式导出 and prints (打印),
// each through the command the user gives.
//
// After every action each open table, activated, has its lines and totals
// held against sums the walk makes itself from the stored rows
// (tables/RowSums.h: a plain read of table Row, its own evaluator and
// rounding, each row at its own decimals), a filtered table against the
// rows its filter keeps; a summary linked to the walk's own workbook shows
// the submitted figures, differences and ratios the walk works out from
// what it wrote. Every few actions, after those that may leave an open
// window apart from a fresh one and at the end (the listed action Fresh),
// each open table also shows the lines a freshly opened window of its kind
// and mode shows (which then takes its place), and a workbook written as
// shown right then holds its grid. An export or print an action makes is
// read back against the grid and the stored rows.
//
// Every question is answered (Yes) by the action's own recorder; a dialog
// the action did not expect is ended after a few seconds and fails the
// seed, and an action that takes far too long ends the run with its list.
// A failure prints the seed and the actions so far ("Name draws;"), which
// replay as a case of their own below.
//
// BREVANTA_WALK_SEEDS=first:count and BREVANTA_WALK_STEPS=n choose the
// seeds and the length of each walk (scripts/walk-tables.sh),
// BREVANTA_WALK_FRESH_EVERY=n how many actions at most go between two
// comparisons with fresh windows (8); BREVANTA_WALK_TIMES=1 prints what each
// action and its checks took.
#include "tables/WorkbookExportFixture.h"

#include "tables/PrintToPdf.h"
#include "tables/RowSums.h"

#include "app/manager/ManageTreeWnd.h"
#include "app/manager/WindowOpeners.h"
#include "app/project/DialogBeifen.h"
#include "drawing/ChildFrame.h"
#include "drawing/panes/OutputWnd.h"
#include "libraries/DialogZidongDinge.h"
#include "libraries/records/AutoAssignTemplates.h"
#include "platform/Message.h"
#include "platform/WxText.h"
#include "support/DataTableInput.h"
#include "support/HandMadeWorkbook.h"
#include "support/NormLibraryFile.h"
#include "support/OnModalDialog.h"
#include "support/WalkDraws.h"
#include "support/WorkbookDump.h"
#include "support/WxTestUtil.h"
#include "tables/DialogGrid.h"
#include "tables/DialogHuizong.h"
#include "tables/DialogHuizongGuolv.h"
#include "tables/TableFrame.h"
#include "tables/TablePanes.h"
#include "tables/fill/SummaryEntries.h"
#include "tables/fill/TableKinds.h"
#include "ui/CommandIds.h"
#include "ui/FileDialogs.h"
#include "ui/ProGridButton.h"

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <array>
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
#include <set>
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


// Two figures alike: as numbers when both are, to the fifth decimal.
bool SameNumber(const std::string& a, const std::string& b)
{
    return IsNumberText(a) && IsNumberText(b)
        ? std::abs(std::strtod(a.c_str(), nullptr) - std::strtod(b.c_str(), nullptr)) < 5e-6
        : a == b;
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
            {"灯具", "2", "1F", "客厅", "一层", "照明", "", "2"},
            {"灯具", "3", "2F", "卧室", "二层", "照明"},
            {"乳胶漆墙面", "2*长", "1F", "客厅"},
            {"乳胶漆墙面", "15", "2F", "卧室"},
            {"防水涂料", "1.005", "1F", "卫生间", "一层", "给排水"}};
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

    // What the filter of a table (by kind) leaves out, as the walk chose it:
    // rows of these floors, systems and names count in no line.
    struct LeftOut {
        std::set<std::string> floors, rooms, systems, names, drawings;
        // The systems unticked in the panel's list, which leave out names only.
        std::set<std::string> panelSystems;
        bool Any() const
        {
            return !floors.empty() || !rooms.empty() || !systems.empty() || !names.empty() || !drawings.empty();
        }
        bool Keeps(const rowsums::StoredRow& row) const
        {
            return !floors.count(row.floor) && !rooms.count(row.room) && !systems.count(row.system) &&
                !names.count(row.name) && !drawings.count(row.drawing);
        }
    };
    std::map<std::string, LeftOut> m_leftOut;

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
    // No action: its check compares the open tables with fresh windows too
    // (the walk takes it every few actions, after those that may leave an
    // open window apart from a fresh one, and at its end).
    std::string Fresh(Draws&) { return "compared with fresh windows"; }
    static bool MayLeaveWindowsApart(const std::string& action)
    {
        // The actions that gave a line another key while windows stayed
        // open: each fault an open window kept from a fresh one came after one.
        static const std::set<std::string> apart = {"RenameInSummary", "MergeInSummary", "UnitInSummary",
                                                    "RenameInDrawing", "UnitInDrawing"};
        return apart.count(action) > 0;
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
    std::string TypeInSummary(Draws& d, const char* title, const std::string& text, const char* kind = kSummaryTable,
                              const std::function<void(CTableView*, long)>& before = {})
    {
        CTableView* view = InFront(kind, d);
        const bool bill = std::string(kind) == kBillSummaryTable;
        const long line = !view ? 0 : bill ? AnyBillLine(view, d) : AnyLine(view, "项目名称", d);
        if (!line || view->FindViewColumnByHeader(wxString::FromUTF8(title)) < 0)
            return {};
        const std::string was = Cell(view, line, title);
        if (before)
            before(view, line);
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
    std::string UnitInSummary(Draws& d)
    {
        return TypeInSummary(d, "单位", "单位" + std::to_string(++m_fresh));
    }
    // The quantity summary shows 确认量 only when it keys by location too;
    // the bill summary always.
    // The walk remembers what it typed on which line (its key), which each
    // check then finds there.
    std::string ConfirmQuantity(Draws& d)
    {
        const char* kind = d.Below(3) ? kBillSummaryTable : kSummaryTable;
        const char* typed = kConfirmed[d.Below(std::size(kConfirmed))];
        return TypeInSummary(d, "确认量", typed, kind, [&](CTableView* view, long line) {
            const Cells cells = GridCells(view->m_Grid);
            const int mode = view->m_iLastFillMode;
            const Key key = LineKeys(cells, mode, kind == std::string(kBillSummaryTable))[static_cast<std::size_t>(line)];
            m_confirmedInModeOne = m_confirmedInModeOne || (kind == std::string(kSummaryTable) && mode == 1);
            std::erase_if(m_typed, [&](const TypedConfirmed& t) { return t.kind == kind && t.mode == mode && t.key == key; });
            m_typed.push_back({kind, mode, key, typed});
        });
    }

    // 项目编码 ▾ → 清单库 → an item, on a bill or unbilled line.
    std::string PickBillCode(Draws& d)
    {
        CTableView* view = InFront(kBillSummaryTable, d);
        const long line = view ? AnyBillLine(view, d) : 0;
        if (!line)
            return {};
        const auto& [code, name] = kBillItems[d.Below(std::size(kBillItems))];
        const std::string was = PickInTree(view, line, CProGridButton::IDC_TREE_DEDUCTION, name);
        return was.empty() ? std::string()
                           : std::string("picked ") + code + " " + name + " for bill line " + std::to_string(line) +
                                 " (" + was + ")";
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
        testsupport::EndCellEdit(*table, line, column, name.c_str());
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
    // One of the open tables, drawn and activated; null when none is open.
    CTableView* AnyOpen(Draws& d)
    {
        const std::vector<CTableView*> open = OpenTables();
        if (open.empty())
            return nullptr;
        CTableView* view = open[static_cast<std::size_t>(d.Below(static_cast<int>(open.size())))];
        Activate(view);
        return view;
    }
    std::string Resummarize(Draws& d)
    {
        CTableView* view = AnyOpen(d);
        if (!view)
            return {};
        PressResummarize(view);
        return "重新汇总 in " + view->TableKind();
    }

    // The panel's boxes ticked at random (楼层, 房号 and the third: 名称+位置
    // in the quantity summary, 普通 elsewhere), then 重新汇总.
    std::string SummaryMode(Draws& d)
    {
        CTableView* view = AnyOpen(d);
        if (!view)
            return {};
        const std::array<bool, 3> want = {d.Below(2) == 1, d.Below(2) == 1, d.Below(2) == 1};
        SetBoxes(view, want);
        return "mode " + std::to_string(view->m_iLastFillMode) + " in " + view->TableKind() + " (boxes " +
            std::to_string(want[0]) + std::to_string(want[1]) + std::to_string(want[2]) + ")";
    }
    // The panel's three boxes of a table: 楼层, 房号 and the third.
    static std::array<wxCheckBox*, 3> Boxes(CTableView* view)
    {
        CDialogHuizong& panel = *FrameOf(view)->GetFilterPane()->GetPanel();
        return {panel.FloorSwitch(), panel.RoomSwitch(), panel.LocationSwitch()};
    }
    static std::array<bool, 3> Ticks(CTableView* view)
    {
        const auto boxes = Boxes(view);
        return {boxes[0]->GetValue(), boxes[1]->GetValue(), boxes[2]->GetValue()};
    }
    // The boxes ticked as wanted, then 重新汇总.
    static void SetBoxes(CTableView* view, const std::array<bool, 3>& want)
    {
        CDialogHuizong& panel = *FrameOf(view)->GetFilterPane()->GetPanel();
        const auto boxes = Boxes(view);
        // Unticked first: in the statistics a ticked box unticks the others.
        for (const bool ticking : {false, true})
            for (std::size_t b = 0; b < 3; ++b)
                if (boxes[b]->IsEnabled() && boxes[b]->GetValue() != want[b] && want[b] == ticking)
                    testsupport::ClickCheckBox(panel, boxes[b]->GetId(), want[b]);
        PressResummarize(view);
    }
    // A click on a column's title: the summary sorts by it.
    std::string SortByTitle(Draws& d)
    {
        CTableView* view = InFront(d.Below(2) ? kBillSummaryTable : kSummaryTable, d);
        if (!view || view->m_Grid.ColumnGetCount() < 2)
            return {};
        const int col = 1 + d.Below(static_cast<int>(view->m_Grid.ColumnGetCount() - 1));
        const std::string title = platform::ToUtf8(view->m_Grid.CellGetValue(0, col));
        view->SortByColumnTitle(col);
        return "sorted " + view->TableKind() + " by " + title;
    }
    // 保存当前顺序, 排序 or 恢复数据默认排列顺序.
    std::string OrderCommand(Draws& d)
    {
        CTableView* view = InFront(d.Below(2) ? kBillSummaryTable : kSummaryTable, d);
        if (!view)
            return {};
        const std::pair<int, const char*> commands[] = {
            {cmd::ID_SAVE_ORDER, "保存当前顺序"}, {cmd::ID_SORT, "排序"}, {cmd::ID_RESTORE_ORDER, "恢复数据默认排列顺序"}};
        const auto& [id, name] = commands[d.Below(3)];
        Command(view, id);
        testsupport::RunEventLoopFor(30ms);
        return std::string(name) + " in " + view->TableKind();
    }
    // Lines cut (Ctrl+X) and pasted after another line (Ctrl+V).
    std::string CutAndPaste(Draws& d)
    {
        CTableView* view = InFront(kSummaryTable, d);
        const long rows = view ? view->m_Grid.RowGetCount() : 0;
        if (rows < 3)
            return {};
        const long first = 1 + d.Below(static_cast<int>(rows - 1));
        const long last = first + d.Below(std::min<int>(2, static_cast<int>(rows - first)));
        const long after = 1 + d.Below(static_cast<int>(rows - 1));
        Select(view->m_Grid, first, 1, last, 1);
        Send(view->m_Grid, EVT_VURAVO_KEY_PRESS, first, 1, 'X', CVuRaVOEvent::kKeyControl);
        Select(view->m_Grid, after, 1, after, 1);
        Send(view->m_Grid, EVT_VURAVO_KEY_PRESS, after, 1, 'V', CVuRaVOEvent::kKeyControl);
        testsupport::RunEventLoopFor(30ms);
        return "cut lines " + std::to_string(first) + " to " + std::to_string(last) + ", pasted at line " +
            std::to_string(after);
    }

    // A text typed into a cell of a row of a drawing window's data table.
    std::string TypeInDrawing(Draws& d, const char* title, const std::string& text)
    {
        COutputWnd* table = DataTable(d);
        const long line = table ? AnyRowLine(*table, d) : 0;
        const long column = line ? table->FindColumnByHeader(wxString::FromUTF8(title)) : -1;
        if (column <= 0)
            return {};
        testsupport::EndCellEdit(*table, line, column, text.c_str());
        return std::string(title) + " of data table line " + std::to_string(line) + " to \"" + text + "\"";
    }
    std::string DecimalsInDrawing(Draws& d)
    {
        const char* const decimals[] = {"0", "1", "2", "3", "4", "5", ""};
        return TypeInDrawing(d, "小数点", decimals[d.Below(std::size(decimals))]);
    }
    std::string IncrementInDrawing(Draws& d)
    {
        const char* const increments[] = {"1.5", "0.333", "2*0.25", "", "-0.005"};
        return TypeInDrawing(d, "增量", increments[d.Below(std::size(increments))]);
    }
    std::string MultipleInDrawing(Draws& d)
    {
        const char* const multiples[] = {"2", "1", "0.5", "3*2", "1.125"};
        return TypeInDrawing(d, "倍数", multiples[d.Below(std::size(multiples))]);
    }
    std::string FeatureInDrawing(Draws& d)
    {
        const char* const features[] = {"800*800", "防滑", ""};
        return TypeInDrawing(d, "项目特征", features[d.Below(std::size(features))]);
    }
    // A unit typed for one row, which parts it from its name's other rows.
    std::string UnitInDrawing(Draws& d)
    {
        const char* const units[] = {"m", "m2", "套", ""};
        return TypeInDrawing(d, "单位", units[d.Below(std::size(units))]);
    }
    // 项目特征 (项目特征描述 in the bill summary) typed on a summary line: its rows take it.
    std::string FeatureInSummary(Draws& d)
    {
        const char* const features[] = {"600*600", "防滑", ""};
        const char* kind = d.Below(2) ? kBillSummaryTable : kSummaryTable;
        const char* title = std::string(kind) == kBillSummaryTable ? "项目特征描述" : "项目特征";
        return TypeInSummary(d, title, features[d.Below(std::size(features))], kind);
    }

    // The ▾ of `line`'s cell under `title`, the node of tree `treeId` that
    // `choose` gives clicked. The line's name and code before, empty when
    // the picker did not show or gave no node.
    std::string PickInTree(CTableView* view, long line, const char* title, int treeId,
                           const std::function<wxTreeItemId(wxTreeCtrl&)>& choose)
    {
        const long col = view->FindViewColumnByHeader(wxString::FromUTF8(title));
        if (col < 0)
            return {};
        view->OnGridCellButtonDown(line, col);
        CProGridButton* picker = view->m_pPicker;
        if (!picker || !picker->IsShown())
            return {};
        testsupport::RunEventLoopFor(50ms);
        wxTreeCtrl* tree = picker->Tree(treeId);
        const wxTreeItemId item = tree && !tree->IsEmpty() ? choose(*tree) : wxTreeItemId();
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
        const std::string was = Cell(view, line, "项目名称") + " " + Cell(view, line, "项目编码") + " → " +
            platform::ToUtf8(tree->GetItemText(item));
        picker->ClickTreeAt(treeId, rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
        testsupport::RunEventLoopFor(50ms);
        if (picker->IsShown())
            picker->Hide();
        return was;
    }
    std::string PickInTree(CTableView* view, long line, int treeId, const char* node)
    {
        return PickInTree(view, line, "项目编码", treeId, [node](wxTreeCtrl& tree) { return NodeNamed(tree, node); });
    }
    // The first node whose text holds `node`, its parents expanded.
    static wxTreeItemId NodeNamed(wxTreeCtrl& tree, const char* node)
    {
        std::function<wxTreeItemId(const wxTreeItemId&)> find = [&](const wxTreeItemId& at) -> wxTreeItemId {
            if (platform::ToUtf8(tree.GetItemText(at)).find(node) != std::string::npos)
                return at;
            tree.Expand(at);
            wxTreeItemIdValue cookie;
            for (wxTreeItemId child = tree.GetFirstChild(at, cookie); child.IsOk(); child = tree.GetNextChild(at, cookie))
                if (const wxTreeItemId found = find(child); found.IsOk())
                    return found;
            return {};
        };
        return find(tree.GetRootItem());
    }
    // The nodes without children under the root (the submitted rows of
    // the match tree), their parents expanded.
    static std::vector<wxTreeItemId> Leaves(wxTreeCtrl& tree)
    {
        std::vector<wxTreeItemId> leaves;
        std::function<void(const wxTreeItemId&)> walk = [&](const wxTreeItemId& at) {
            tree.Expand(at);
            wxTreeItemIdValue cookie;
            wxTreeItemId child = tree.GetFirstChild(at, cookie);
            if (!child.IsOk() && at != tree.GetRootItem())
                leaves.push_back(at);
            for (; child.IsOk(); child = tree.GetNextChild(at, cookie))
                walk(child);
        };
        walk(tree.GetRootItem());
        return leaves;
    }
    // In a linked summary: (送审)名称 ▾ on a line, a submitted row of the
    // match tree clicked (a link made by hand).
    std::string LinkByHand(Draws& d)
    {
        CTableView* view = InFront(kSummaryTable, d);
        if (!view || view->m_iReconcileMode != 1)
            return {};
        const long line = AnyLine(view, "项目名称", d);
        if (!line)
            return {};
        const int at = d.Below(16);
        const std::string was = PickInTree(view, line, "(送审)名称", CProGridButton::IDC_TREE_MATCH,
                                           [at](wxTreeCtrl& tree) {
                                               const std::vector<wxTreeItemId> leaves = Leaves(tree);
                                               return leaves.empty() ? wxTreeItemId()
                                                                     : leaves[static_cast<std::size_t>(at) % leaves.size()];
                                           });
        return was.empty() ? std::string() : "linked summary line " + std::to_string(line) + " (" + was + ") by hand";
    }
    // 项目编码 ▾ on a norm line of the bill summary → 定额库 → a norm. A
    // norm another norm line of its bill holds only with the known faults.
    std::string PickNorm(Draws& d)
    {
        const std::pair<const char*, const char*> norms[] = {{"DN25 2-3", "2-3"}, {"DN32 2-4", "2-4"}, {"阀门", "8-1"}};
        const auto& [node, code] = norms[d.Below(std::size(norms))];
        CTableView* view = InFront(kBillSummaryTable, d);
        if (!view)
            return {};
        std::vector<long> lines;
        for (long line = 1; line < view->m_Grid.RowGetCount(); ++line)
            if (const auto* entry = view->m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1); entry && entry->bNormLine)
                lines.push_back(line);
        if (lines.empty())
            return {};
        const long line = lines[static_cast<std::size_t>(d.Below(static_cast<int>(lines.size())))];
        // The norm lines of the same bill line.
        long bill = line;
        while (bill > 1 && view->m_Grid.CellGetItemPtr<HUIZONG_VAL>(bill, 1) &&
               view->m_Grid.CellGetItemPtr<HUIZONG_VAL>(bill, 1)->bNormLine)
            --bill;
        for (long other = bill + 1; !testsupport::WalkKnownFaults() && other < view->m_Grid.RowGetCount(); ++other) {
            const auto* entry = view->m_Grid.CellGetItemPtr<HUIZONG_VAL>(other, 1);
            if (!entry || !entry->bNormLine)
                break;
            if (other != line && Cell(view, other, "项目编码") == code)
                return {};  // kNormPickJoins
        }
        const std::string was = PickInTree(view, line, CProGridButton::IDC_TREE_INCREMENT, node);
        return was.empty() ? std::string() : std::string("picked norm ") + code + " for norm line " +
            std::to_string(line) + " (" + was + ")";
    }

    // 数据过滤: one floor, room, system or drawing left out, 过滤.
    std::string FilterRows(Draws& d)
    {
        const char* kind = kKinds[d.Below(3)];
        CTableView* view = InFront(kind, d);
        if (!view)
            return {};
        using L = CDialogHuizongGuolv;
        // The dialog lists drawings, floors, rooms and systems.
        const L::Level levels[] = {L::Floors, L::Rooms, L::Systems, L::Drawings};
        const int pick = d.Below(4);
        const int at = d.Below(8);
        std::string value;
        bool applied = false;
        {
            testsupport::OnModalDialog<CDialogHuizongGuolv> filter([&](CDialogHuizongGuolv& dialog) {
                CVuRaVO& list = dialog.Grid(levels[pick]);
                const long count = list.RowGetCount() - 1;
                if (count < 1)
                    return;
                const long line = 1 + at % count;
                value = platform::ToUtf8(list.CellGetValue(line, 2));
                if (value == "空")
                    value.clear();
                list.CellSetChecked(line, 1, 0);
                dialog.Cascade(levels[pick]);
                applied = testsupport::PressButton(dialog, L::IDC_APPLY);
            });
            Command(view, cmd::ID_FILTER_DATA);
            testsupport::RunEventLoopFor(30ms);
        }
        if (!applied)
            return {};
        LeftOut& out = m_leftOut[kind];
        std::set<std::string>* sets[] = {&out.floors, &out.rooms, &out.systems, &out.drawings};
        const char* const what[] = {"floor", "room", "system", "drawing"};
        sets[pick]->insert(value);
        return std::string("数据过滤 in ") + kind + " leaves out " + what[pick] + " \"" + value + "\"";
    }

    // A value of the panel's name list (or its floor list while the floor
    // box is ticked, its system list while the quantity summary's 名称+位置
    // is) unticked, then 重新汇总.
    std::string FilterPanel(Draws& d)
    {
        const char* kind = kKinds[d.Below(3)];
        CTableView* view = InFront(kind, d);
        if (!view)
            return {};
        CDialogHuizong& panel = *FrameOf(view)->GetFilterPane()->GetPanel();
        const int pick = d.Below(3);
        const int at = d.Below(8);
        const bool floors = pick == 0 && panel.FloorSwitch()->GetValue();
        const bool systems = pick == 1 && panel.LocationSwitch()->GetValue() && std::string(kind) == kSummaryTable;
        CVuRaVO& list = floors ? panel.FloorList() : systems ? panel.SystemList() : panel.NameList();
        const long count = list.RowGetCount() - 1;
        if (count < 1)
            return {};
        const long line = 1 + at % count;
        const std::vector<std::string> values = CDialogHuizong::Values(list);
        if (static_cast<std::size_t>(line - 1) >= values.size())
            return {};
        const std::string value = values[static_cast<std::size_t>(line - 1)];
        list.CellSetChecked(line, 1, 0);
        Send(list, EVT_VURAVO_CELL_CHECKBOX_CHECKED, line, 1);
        testsupport::RunEventLoopFor(30ms);
        PressResummarize(view);
        // The panel's lists narrow the ones below them: a floor unticked
        // lists the names (and systems) of the floors left, all ticked; a
        // system unticked, by floor, the names with a row on a floor and a
        // system left, all ticked, and without the floor box all names the
        // table keeps. Only the names and floors reach the rows.
        LeftOut& out = m_leftOut[kind];
        if (floors) {
            out.floors.insert(value);
            out.names.clear();
            out.panelSystems.clear();
        } else if (systems) {
            out.panelSystems.insert(value);
            out.names.clear();
            if (panel.FloorSwitch()->GetValue()) {
                std::set<std::string> listed, all;
                for (const rowsums::StoredRow& row : StoredRows().rows) {
                    all.insert(row.name);
                    if (!out.floors.count(row.floor) && !out.panelSystems.count(row.system))
                        listed.insert(row.name);
                }
                for (const std::string& name : all)
                    if (!listed.count(name))
                        out.names.insert(name);
            }
        } else {
            out.names.insert(value);
        }
        return std::string("panel of ") + kind + " leaves out " + (floors ? "floor" : systems ? "system" : "name") +
            " \"" + value + "\"";
    }

    // The workbook a command of `view` writes, read back sheet by sheet.
    std::vector<Cells> WrittenSheets(CTableView* view, int id, bool paged)
    {
        const fs::path book = ExportWorkbook(view, id, paged);
        std::vector<Cells> sheets;
        if (book.empty())
            return sheets;
        for (const testsupport::DumpedSheet& sheet : testsupport::DumpWorkbook(book))
            sheets.push_back(SheetCells(sheet));
        return sheets;
    }
    static Cells SheetCells(const testsupport::DumpedSheet& sheet)
    {
        Cells cells;
        for (const auto& [at, cell] : sheet.cells) {
            std::size_t col = 0, i = 0;
            for (; i < at.size() && at[i] >= 'A' && at[i] <= 'Z'; ++i)
                col = col * 26 + static_cast<std::size_t>(at[i] - 'A' + 1);
            const std::size_t row = std::stoul(at.substr(i));
            cells.resize(std::max(cells.size(), row));
            cells[row - 1].resize(std::max(cells[row - 1].size(), col));
            std::string value = cell.value;
            if (row == 1 && !value.empty() && value[0] == '\'')
                value.erase(0, 1);
            cells[row - 1][col - 1] = value;
        }
        for (auto& row : cells)
            row.resize(cells.empty() ? 0 : cells[0].size());
        return cells;
    }
    // The numbered lines of a table, each as its name and quantity: a grid
    // line numbered, marked, or in the quantity summary moved (a moved line
    // shows no number until the next fill), a workbook's line numbered.
    static std::multiset<std::string> NumberedLines(const Cells& cells, bool moved)
    {
        std::multiset<std::string> lines;
        const long name = Col(cells, "项目名称"), quantity = Col(cells, "工程量");
        for (std::size_t r = 1; r < cells.size(); ++r)
            if (!At(cells, r, 0).empty() || (moved && !At(cells, r, name).empty()))
                lines.insert(At(cells, r, name) + " " + Milli5(Figure("工程量", At(cells, r, quantity))));
        return lines;
    }
    // A workbook's numbered lines against the grid's.
    static std::string NumberedAsGrid(const std::multiset<std::string>& written, const Cells& grid, bool summary,
                                      const std::string& what)
    {
        const std::multiset<std::string> shown = NumberedLines(grid, summary);
        if (written == shown)
            return {};
        std::string text = what + " writes other numbered lines (name and hundred-thousandths) than the grid shows:\n";
        for (const std::string& line : shown)
            if (!written.count(line))
                text += "  shown, not written: " + line + "\n";
        for (const std::string& line : written)
            if (!shown.count(line))
                text += "  written, not shown: " + line + "\n";
        return text;
    }
    // 带明细导出 of a summary, read back: its numbered lines are the grid's,
    // and its detail lines are the stored rows' figures, each once.
    std::string ExportWithDetails(Draws& d)
    {
        CTableView* view = InFront(d.Below(2) ? kBillSummaryTable : kSummaryTable, d);
        if (!view || m_leftOut[view->TableKind()].Any())
            return {};
        const Cells grid = GridCells(view->m_Grid);
        const std::vector<Cells> sheets = WrittenSheets(view, cmd::ID_EXPORT_WITH_DETAILS, false);
        if (sheets.size() != 1) {
            m_actionFault += "带明细导出 wrote " + std::to_string(sheets.size()) + " sheets\n";
            return "带明细导出";
        }
        const Cells& sheet = sheets[0];
        const long total = Col(sheet, "明细合计"), formula = Col(sheet, "计算式");
        std::multiset<std::string> numbered;
        std::multiset<std::string> details;
        for (std::size_t r = 1; r < sheet.size(); ++r) {
            if (At(sheet, r, total) == "合计")
                numbered.insert(At(sheet, r, Col(sheet, "项目名称")) + " " + Milli5(At(sheet, r, Col(sheet, "工程量"))));
            else if (!At(sheet, r, formula).empty() || !At(sheet, r, total).empty())
                details.insert(Milli5(At(sheet, r, total)));
        }
        m_actionFault += NumberedAsGrid(numbered, grid, view->TableKind() == kSummaryTable, "带明细导出");
        std::multiset<std::string> rows;
        const rowsums::StoredProject stored = StoredRows();
        for (const rowsums::StoredRow& row : stored.rows)
            if (!row.child)
                rows.insert(row.unevaluated ? Milli5("") : std::to_string(row.quantity));
        if (rows != details && view->TableKind() == kSummaryTable)
            m_actionFault += "带明细导出's detail lines are not the stored rows' figures\n";
        return "带明细导出 of " + view->TableKind();
    }
    // A figure in hundred-thousandths, as text ("" for no figure).
    static std::string Milli5(const std::string& text)
    {
        return IsNumberText(text) ? std::to_string(std::llround(std::strtod(text.c_str(), nullptr) * 1e5)) : "0";
    }
    // 所有数据分页输出 of a grouped summary, read back: its sheets hold
    // each line of the stored rows once with their sum.
    std::string ExportPaged(Draws& d)
    {
        CTableView* view = InFront(kSummaryTable, d);
        if (!view || view->m_iLastFillMode == 1 || m_leftOut[view->TableKind()].Any())
            return {};
        const std::vector<Cells> sheets = WrittenSheets(view, cmd::ID_EXPORT_TO_EXCEL, true);
        m_actionFault += SummaryAgainstRows(sheets, view->m_iLastFillMode, StoredRows(), true);
        return "所有数据分页输出 of " + view->TableKind() + " in mode " + std::to_string(view->m_iLastFillMode) + ", " +
            std::to_string(sheets.size()) + " sheets";
    }
    // 计价格式导出 written from its window, read back: each numbered line
    // of the grid with its quantity.
    std::string ExportPricing(Draws& d)
    {
        CTableView* view = InFront(d.Below(2) ? kBillSummaryTable : kSummaryTable, d);
        if (!view)
            return {};
        const Cells grid = GridCells(view->m_Grid);
        Command(view, cmd::ID_PRICING_EXPORT);
        testsupport::RunEventLoopFor(30ms);
        if (!view->m_pGridDialog) {
            m_actionFault += "计价格式导出 showed no window\n";
            return "计价格式导出";
        }
        chosen = out.Path() / ("pricing" + std::to_string(++m_books) + ".xlsx");
        wxCommandEvent command(wxEVT_MENU, cmd::ID_GRID_EXPORT);
        view->m_pGridDialog->GetEventHandler()->ProcessEvent(command);
        view->m_pGridDialog->Hide();
        if (!fs::exists(chosen)) {
            m_actionFault += "计价格式导出 wrote no workbook\n";
            return "计价格式导出";
        }
        const std::vector<testsupport::DumpedSheet> sheets = testsupport::DumpWorkbook(chosen);
        if (sheets.size() != 1) {
            m_actionFault += "计价格式导出 wrote " + std::to_string(sheets.size()) + " sheets\n";
            return "计价格式导出";
        }
        m_actionFault += NumberedAsGrid(NumberedLines(SheetCells(sheets[0]), false), grid,
                                        view->TableKind() == kSummaryTable, "计价格式导出");
        return "计价格式导出 of " + view->TableKind();
    }
    // 导入送审Excel汇总表: the quantity summary as written (输出到Excel表)
    // read back as the submitted side.
    std::string ImportSubmittedWorkbook(Draws& d)
    {
        CTableView* view = InFront(kSummaryTable, d);
        if (!view || view->m_iLastFillMode != 1)
            return {};
        const fs::path book = ExportWorkbook(view, cmd::ID_EXPORT_TO_EXCEL);
        if (book.empty())
            return {};
        const fs::path copy = out.Path() / ("submitted" + std::to_string(++m_books) + ".xlsx");
        fs::copy_file(book, copy);
        ImportWorkbook(view, copy);
        testsupport::RunEventLoopFor(50ms);
        return "导入送审Excel汇总表 of the summary as written";
    }

    // The stored rows the filter of a table (by kind) keeps.
    rowsums::StoredProject KeptRows(const std::string& kind)
    {
        rowsums::StoredProject kept = StoredRows();
        const LeftOut& leftOut = m_leftOut[kind];
        std::erase_if(kept.rows, [&](const rowsums::StoredRow& row) { return !leftOut.Keeps(row); });
        return kept;
    }
    // 打印 of an open table to the toolkit's file printer: the lines the
    // pages were laid out from (the print grid) against the walk's sums of
    // the rows the table keeps, and each of them in the PDF's text, its
    // name and figure on one printed line.
    std::string PrintTable(Draws& d)
    {
        CTableView* view = AnyOpen(d);
        if (!view)
            return {};
        const std::string kind = view->TableKind();
        const fs::path pdf = out.Path() / ("printed" + std::to_string(++m_books) + ".pdf");
        int presses = 0;
        if (!printtest::ChooseFilePrinter(pdf, presses)) {
            m_actionFault += "打印: the file printer cannot be chosen\n";
            return "打印";
        }
        Command(view, 33084);
        const bool printed = testsupport::RunEventLoopUntil([&] { return printtest::PdfPages(pdf) > 0; }, 20s);
        platform::SharedGridPrinterSetup() = platform::GridPrinterSetup();
        if (presses != 1 || !printed) {
            m_actionFault += "打印 of " + kind + " printed nothing (" + std::to_string(presses) + " presses)\n";
            return "打印 of " + kind;
        }
        const Cells print = GridCells(view->PrintGrid());
        if (const std::string wrong = AgainstRows(view, print, KeptRows(kind)); !wrong.empty())
            m_actionFault += "打印 of " + kind + " against the stored rows:\n" + wrong;
        m_actionFault += PrintedLines(print, printtest::PdfWords(pdf), "打印 of " + kind);
        return "打印 of " + kind + ", " + std::to_string(printtest::PdfPages(pdf)) + " pages";
    }
    // Each line of the print grid with a name and a figure in the printed
    // words: the figure after the name on one printed line where the name
    // prints whole (a narrow column wraps it), and every figure printed as
    // often as the lines hold it.
    static std::string PrintedLines(const Cells& print, const std::vector<printtest::PdfWord>& words,
                                    const std::string& what)
    {
        const long name = Col(print, "项目名称");
        long figure = Col(print, "工程量");
        if (figure < 0)
            figure = Col(print, "合计");
        if (name < 0 || figure < 0)
            return {};
        const std::vector<std::string> lines = printtest::PdfLines(words);
        std::map<std::string, int> tokens;
        for (const printtest::PdfWord& word : words)
            ++tokens[word.text];
        std::map<std::string, int> wanted;
        std::string found;
        for (std::size_t r = 1; r < print.size(); ++r) {
            const std::string shownName = At(print, r, name);
            const std::string shownFigure = Figure(print[0][static_cast<std::size_t>(figure)], At(print, r, figure));
            if (shownName.empty() || shownFigure.empty())
                continue;
            ++wanted[shownFigure];
            bool whole = false, beside = false;
            for (const std::string& line : lines)
                if (const std::size_t at = line.find(shownName); at != std::string::npos) {
                    whole = true;
                    beside = beside || line.find(" " + shownFigure, at + shownName.size()) != std::string::npos;
                }
            if (whole && !beside)
                found += what + ": line " + std::to_string(r) + " " + shownName + " prints without " + shownFigure + "\n";
        }
        for (const auto& [number, count] : wanted)
            if (tokens[number] < count)
                found += what + ": " + number + " is printed " + std::to_string(tokens[number]) + " times, " +
                    std::to_string(count) + " lines show it\n";
        if (found.empty())
            return found;
        found += "printed:\n";
        for (const std::string& line : lines)
            found += line + "\n";
        return found;
    }

    // 导入送审Excel汇总表 of a workbook the walk writes itself, into the
    // quantity summary by name: for each line (name and unit) of the stored
    // rows none, one or two submitted rows of figures it draws, one without
    // a unit, or one of the line's own sum; now and then a name no line has.
    std::string ImportOwnWorkbook(Draws& d)
    {
        CTableView* view = InFront(kSummaryTable, d);
        if (!view || view->m_iLastFillMode != 1 || view->FindViewColumnByHeader(wxString::FromUTF8("项目位置")) >= 0 ||
            m_leftOut[kSummaryTable].Any())
            return {};
        // A summary linked to the submitted project takes no workbook, and
        // links and correspondences made before would link the new rows
        // too: 清除对量 first, so the walk knows every link.
        if (view->m_iReconcileMode != 0) {
            Command(view, cmd::ID_CLEAR_RECONCILIATION);
            testsupport::RunEventLoopFor(30ms);
        }
        std::map<std::pair<std::string, std::string>, rowsums::Units> lines;
        for (const rowsums::StoredRow& row : StoredRows().rows)
            if (!row.name.empty())
                lines[{row.name, row.unit}] += row.quantity;
        const char* const figures[] = {"12.5", "7", "0", "100.25", "3.14"};
        std::vector<SubmittedRow> rows;
        const auto add = [&](const std::string& name, const std::string& unit, const std::string& text) {
            rows.push_back({name, unit, *rowsums::Rounded(std::strtod(text.c_str(), nullptr), 5), text});
        };
        for (const auto& [line, sum] : lines) {
            const auto& [name, unit] = line;
            switch (d.Below(5)) {
            case 1:
                add(name, unit, figures[d.Below(std::size(figures))]);
                break;
            case 2:
                add(name, unit, figures[d.Below(std::size(figures))]);
                add(name, unit, figures[d.Below(std::size(figures))]);
                break;
            case 3:
                add(name, "", figures[d.Below(std::size(figures))]);
                break;
            case 4:
                add(name, unit, rowsums::Shown(sum, 2));
                break;
            default:
                break;
            }
        }
        if (d.Below(2))
            add("送审另列", "m", "5");
        std::vector<std::array<std::string, 4>> sheet;
        for (const SubmittedRow& row : rows)
            sheet.push_back({row.name, "", row.unit, row.text});
        const fs::path book = out.Path() / ("own-submitted" + std::to_string(++m_books) + ".xlsx");
        testsupport::WriteSheet(book, sheet);
        ImportWorkbook(view, book);
        testsupport::RunEventLoopFor(50ms);
        const std::string did = "导入送审Excel汇总表 of the walk's own workbook, " + std::to_string(rows.size()) + " rows";
        // A workbook without a row is refused and leaves the earlier links
        // as they were: after 清除对量 above, none.
        if (rows.empty()) {
            m_submitted.reset();
            if (view->m_iReconcileMode != 0)
                m_actionFault += "导入送审Excel汇总表 of a workbook without a row linked the quantity summary\n";
            return did;
        }
        m_submitted = rows;
        return did;
    }

    static const std::vector<Named>& Actions()
    {
        static const std::vector<Named> actions = {
            {"Begin", 0, &TablesWalk::Begin},
            {"Fresh", 0, &TablesWalk::Fresh},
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
            {"SummaryMode", 4, &TablesWalk::SummaryMode},
            {"SortByTitle", 2, &TablesWalk::SortByTitle},
            {"OrderCommand", 2, &TablesWalk::OrderCommand},
            {"CutAndPaste", 2, &TablesWalk::CutAndPaste},
            {"DecimalsInDrawing", 2, &TablesWalk::DecimalsInDrawing},
            {"IncrementInDrawing", 1, &TablesWalk::IncrementInDrawing},
            {"MultipleInDrawing", 1, &TablesWalk::MultipleInDrawing},
            {"FeatureInDrawing", 1, &TablesWalk::FeatureInDrawing},
            {"UnitInDrawing", 1, &TablesWalk::UnitInDrawing},
            {"FeatureInSummary", 1, &TablesWalk::FeatureInSummary},
            {"PickNorm", 2, &TablesWalk::PickNorm},
            {"FilterRows", 2, &TablesWalk::FilterRows},
            {"FilterPanel", 2, &TablesWalk::FilterPanel},
            {"ExportWithDetails", 1, &TablesWalk::ExportWithDetails},
            {"ExportPaged", 1, &TablesWalk::ExportPaged},
            {"ExportPricing", 1, &TablesWalk::ExportPricing},
            {"ImportSubmittedWorkbook", 1, &TablesWalk::ImportSubmittedWorkbook},
            {"LinkByHand", 2, &TablesWalk::LinkByHand},
            {"PrintTable", 1, &TablesWalk::PrintTable},
            {"ImportOwnWorkbook", 2, &TablesWalk::ImportOwnWorkbook},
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
    static Cells Lines(Cells cells, bool summary = false)
    {
        if (cells.empty())
            return cells;
        const long name = Col(cells, "项目名称");
        for (std::size_t r = 1; r < cells.size(); ++r)
            for (std::size_t c = 0; c < cells[r].size(); ++c) {
                // A line moved in the quantity summary shows no number until the next fill.
                if (c == 0 && (IsNumberText(cells[r][c]) || (summary && cells[r][c].empty() && !At(cells, r, name).empty())))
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

    // ---- the sums of the stored rows ----

    using Key = std::vector<std::string>;
    struct Sum {
        rowsums::Units units = 0;
        int decimals = 2;  // the most of its rows', at least 2
        int rows = 0;
        bool unevaluated = false;
        void Add(const rowsums::StoredRow& row)
        {
            units += row.quantity;
            decimals = std::max(decimals, row.decimals);
            unevaluated = unevaluated || row.unevaluated;
            ++rows;
        }
        // Rounded once to `places`, or to the most decimals of its rows.
        std::string Text(int places = -1) const { return rowsums::Shown(units, places < 0 ? decimals : places); }
    };
    static std::string Joined(const Key& key)
    {
        std::string text;
        for (const std::string& part : key)
            text += (text.empty() ? "" : "|") + part;
        return text;
    }
    static long Col(const Cells& cells, const char* title)
    {
        if (cells.empty())
            return -1;
        for (std::size_t c = 0; c < cells[0].size(); ++c)
            if (cells[0][c] == title)
                return static_cast<long>(c);
        return -1;
    }
    static std::string At(const Cells& cells, std::size_t row, long col)
    {
        return col >= 0 && row < cells.size() && static_cast<std::size_t>(col) < cells[row].size() ? cells[row][col]
                                                                                                    : std::string();
    }
    // The group values of a mode: floor, room, system, as the mode groups.
    static Key GroupsOf(int mode, const rowsums::StoredRow& row)
    {
        Key key;
        if (ModeHasFloor(mode))
            key.push_back(row.floor);
        if (ModeHasRoom(mode))
            key.push_back(row.room);
        if (ModeHasSystem(mode))
            key.push_back(row.system);
        return key;
    }
    // The group columns' texts of a grid line, carried down from the line
    // that shows them ("空" reads as no value).
    class GroupCells {
    public:
        GroupCells(const Cells& cells, int mode)
        {
            if (ModeHasFloor(mode))
                m_cols.push_back(Col(cells, "楼层"));
            if (ModeHasRoom(mode))
                m_cols.push_back(Col(cells, "房号"));
            if (ModeHasSystem(mode))
                m_cols.push_back(Col(cells, "系统"));
            m_last.resize(m_cols.size());
        }
        Key Of(const Cells& cells, std::size_t row)
        {
            for (std::size_t i = 0; i < m_cols.size(); ++i)
                if (const std::string text = At(cells, row, m_cols[i]); !text.empty())
                    m_last[i] = text == "空" ? std::string() : text;
            return m_last;
        }
        bool Complete() const { return std::find(m_cols.begin(), m_cols.end(), -1) == m_cols.end(); }

    private:
        std::vector<long> m_cols;
        Key m_last;
    };

    // ---- the confirmed quantities the walk typed ----

    // A 确认量 typed on a summary line: the table's kind, its mode, the
    // line's key as shown (groups, then name, location and unit; in the
    // bill summary code, name, unit and feature) and the text typed.
    struct TypedConfirmed {
        std::string kind;
        int mode;
        Key key;
        std::string typed;
    };
    std::vector<TypedConfirmed> m_typed;
    // The actions after which each line keeps its key and its 确认量;
    // after any other the walk forgets what it typed.
    static bool KeepsTypedConfirmed(const std::string& action)
    {
        static const std::set<std::string> keeping = {
            "ConfirmQuantity", "OpenTable", "CloseTable", "Resummarize", "SummaryMode", "SortByTitle", "OrderCommand",
            "Mark", "ClearMarks", "Link", "Unlink", "LinkByHand", "ExportWithDetails", "ExportPaged",
            "ExportPricing", "ImportSubmittedWorkbook"};
        return keeping.count(action) > 0;
    }
    // Each grid line's key as TypedConfirmed holds it (by line, from 0).
    static std::vector<Key> LineKeys(const Cells& cells, int mode, bool bill)
    {
        std::vector<Key> keys(cells.size());
        GroupCells groups(cells, mode);
        const std::vector<const char*> titles = bill ? std::vector<const char*>{"项目编码", "项目名称", "计量单位", "项目特征描述"}
                                                     : std::vector<const char*>{"项目名称", "项目位置", "单位"};
        for (std::size_t r = 1; r < cells.size(); ++r) {
            keys[r] = groups.Of(cells, r);
            for (const char* title : titles)
                keys[r].push_back(At(cells, r, Col(cells, title)));
        }
        return keys;
    }
    // A shown 确认量 against the text typed: a number as shown with its
    // decimals, any other text as typed.
    static bool ShowsTyped(const std::string& shown, const std::string& typed)
    {
        if (!IsNumberText(shown) || !IsNumberText(typed))
            return shown == typed;
        const std::size_t point = shown.find('.');
        const int decimals = point == std::string::npos ? 0 : static_cast<int>(shown.size() - point - 1);
        return std::abs(std::strtod(shown.c_str(), nullptr) - std::strtod(typed.c_str(), nullptr)) <=
            0.5 * std::pow(10.0, -decimals) + 1e-9;
    }
    // The table's lines against what the walk typed on them: each key typed
    // on is one line showing the text typed.
    std::string TypedConfirmedShown(CTableView* view, const Cells& cells) const
    {
        const std::string kind = view->TableKind();
        const long col = Col(cells, "确认量");
        if (col < 0 || view->m_iFiltered != 0)
            return {};
        const int mode = view->m_iLastFillMode;
        const std::vector<Key> keys = LineKeys(cells, mode, kind == kBillSummaryTable);
        std::string found;
        for (const TypedConfirmed& t : m_typed) {
            if (t.kind != kind || t.mode != mode)
                continue;
            std::vector<std::string> shown;
            for (std::size_t r = 1; r < cells.size(); ++r)
                if (keys[r] == t.key)
                    shown.push_back(At(cells, r, col));
            if (shown.size() != 1 || !ShowsTyped(shown[0], t.typed))
                found += kind + ": 确认量 \"" + t.typed + "\" typed on " + Joined(t.key) + " shows on " +
                    std::to_string(shown.size()) + " lines" + (shown.empty() ? "" : " as \"" + shown[0] + "\"") + "\n";
        }
        return found;
    }

    // ---- the submitted workbook the walk wrote ----

    // A row of it: name, unit, its 工程量 in hundred-thousandths and as written.
    struct SubmittedRow {
        std::string name, unit;
        rowsums::Units quantity;
        std::string text;
    };
    // The rows of the workbook the walk imported last, while every link is
    // still the import's; unknown after any action that may link again.
    std::optional<std::vector<SubmittedRow>> m_submitted;
    // Once a 确认量 is typed on the quantity summary in mode 1, a line may
    // compare it instead of its 工程量.
    bool m_confirmedInModeOne = false;
    // The actions after which each submitted row stays linked to the line
    // it was: none renames, parts, joins, links or unlinks a line.
    static bool KeepsSubmittedLinks(const std::string& action)
    {
        static const std::set<std::string> keeping = {
            "OpenTable", "CloseTable", "Resummarize", "SortByTitle", "OrderCommand", "Mark", "ClearMarks",
            "ExportWithDetails", "ExportPaged", "ExportPricing", "PrintTable", "DecimalsInDrawing",
            "IncrementInDrawing", "MultipleInDrawing", "FeatureInDrawing", "FeatureInSummary", "PickBillCode",
            "TypeBillCode", "PickNorm", "AutoAssign", "ConfirmQuantity", "Fresh", "ImportOwnWorkbook"};
        return keeping.count(action) > 0;
    }
    // A name correspondence recorded in the store (own name, submitted name).
    std::set<std::pair<std::string, std::string>> NameCorrespondences() const
    {
        std::set<std::pair<std::string, std::string>> pairs;
        auto db = platform::Database::Open(fs::path(folder) / fs::path(u8"装修工程.vt"), platform::OpenMode::ReadOnly);
        auto query = db.Prepare("SELECT strMing, strMingS FROM DL_MingGui");
        while (query.Step())
            pairs.insert({query.GetText(0), query.GetText(1)});
        return pairs;
    }
    // A difference against its base as the reconciliation shows it: none
    // within 0.003, else two decimals, and its ratio to the base in
    // hundredths of a percent ("新增" over 0), each rounded half away from
    // zero on the decimal value.
    static std::pair<std::string, std::string> Compared(rowsums::Units difference, rowsums::Units base)
    {
        if (std::llabs(difference) <= 300)
            return {};
        if (base == 0)
            return {rowsums::Shown(difference, 2), "新增"};
        // The ratio in hundred-thousandths of a percent, then shown to two places.
        const long double ratio = static_cast<long double>(difference) * 100.0L * rowsums::kUnit / base;
        const rowsums::Units units = std::llround(ratio);
        return {rowsums::Shown(difference, 2), rowsums::Shown(units, 2) + "%"};
    }
    // The quantity summary by name linked to the walk's workbook: each line
    // that meets submitted rows of no other line shows their sum, its
    // difference and ratio, their name and unit; a line that meets none
    // shows no link. A submitted row meets a line of its name (or of a name
    // a correspondence gives it) whose unit is its own, or either has none.
    std::string SubmittedShown(CTableView* view, const Cells& cells, const rowsums::StoredProject& stored) const
    {
        if (!m_submitted || view->TableKind() != kSummaryTable || view->m_iLastFillMode != 1 ||
            Col(cells, "项目位置") >= 0 || view->m_iFiltered != 0)
            return {};
        using Line = std::pair<std::string, std::string>;
        std::map<Line, rowsums::Units> own;
        for (const rowsums::StoredRow& row : stored.rows)
            own[{row.name, row.unit}] += row.quantity;
        const std::set<std::pair<std::string, std::string>> pairs = NameCorrespondences();
        std::map<Line, std::vector<const SubmittedRow*>> linked;
        std::set<Line> unsure;
        for (const SubmittedRow& row : *m_submitted) {
            std::vector<Line> meets;
            for (const auto& [line, sum] : own)
                if ((line.first == row.name || pairs.count({line.first, row.name})) &&
                    (line.second == row.unit || line.second.empty() || row.unit.empty()))
                    meets.push_back(line);
            if (meets.size() == 1)
                linked[meets[0]].push_back(&row);
            else
                unsure.insert(meets.begin(), meets.end());
        }
        const long name = Col(cells, "项目名称"), unit = Col(cells, "单位"), quantity = Col(cells, "(送审)工程量"),
                   change = Col(cells, "审核增减量"), ratio = Col(cells, "审核增减比例"),
                   submittedName = Col(cells, "(送审)名称"), submittedUnit = Col(cells, "(送审)单位");
        if (quantity < 0 || change < 0 || ratio < 0 || submittedName < 0 || submittedUnit < 0)
            return "the quantity summary linked to the walk's workbook shows no (送审) columns\n";
        std::string found;
        for (std::size_t r = 1; r < cells.size(); ++r) {
            const Line line{At(cells, r, name), At(cells, r, unit)};
            if (line.first.empty() || unsure.count(line) || !own.count(line))
                continue;
            std::vector<std::string> want(5);
            if (const auto it = linked.find(line); it != linked.end()) {
                rowsums::Units submitted = 0;
                std::set<std::string> units;
                for (const SubmittedRow* row : it->second) {
                    submitted += row->quantity;
                    units.insert(row->unit);
                }
                // The own figure at the sheet's precision, two decimals here.
                const rowsums::Units ownShown =
                    *rowsums::Rounded(std::strtod(rowsums::Shown(own.at(line), 2).c_str(), nullptr), 5);
                const auto [difference, percent] = Compared(ownShown - submitted, submitted);
                want = {rowsums::Shown(submitted, 2), difference, percent, it->second.front()->name,
                        units.size() == 1 ? *units.begin() : At(cells, r, submittedUnit)};
                if (m_confirmedInModeOne) {
                    want[1] = At(cells, r, change);
                    want[2] = At(cells, r, ratio);
                }
            }
            const std::vector<std::string> shown = {At(cells, r, quantity), At(cells, r, change), At(cells, r, ratio),
                                                    At(cells, r, submittedName), At(cells, r, submittedUnit)};
            if (shown != want)
                found += "quantity summary line " + std::to_string(r) + " " + line.first + " " + line.second +
                    " (own " + rowsums::Shown(own.at(line), 2) + ") shows (送审)工程量, 审核增减量, 比例, 名称, 单位 " +
                    Text(shown) + " where the walk's workbook gives " + Text(want) + "\n";
        }
        return found;
    }

    // A group's column title in the statistics: its value, "空" for none.
    static std::string GroupTitle(const std::string& value) { return value.empty() ? "空" : value; }

    rowsums::StoredProject StoredRows() const
    {
        return rowsums::ReadStoredProject(fs::path(folder) / fs::path(u8"装修工程.vt"));
    }

    // Each expected key met once by a line showing its sum: what differs.
    struct Expected {
        // The summaries show 2 decimals; the statistics the most of a line's rows.
        int places = -1;
        // A workbook's numbers, read as numbers (a workbook drops trailing zeros).
        bool numeric = false;
        std::map<Key, Sum> sums;
        std::map<Key, int> seen;
        std::string found;
        void Line(std::size_t line, const Key& key, const std::string& shown, const char* what)
        {
            const auto it = sums.find(key);
            if (it == sums.end()) {
                found += std::string(what) + " line " + std::to_string(line) + " " + Joined(key) + " (" + shown +
                    ") belongs to no rows\n";
                return;
            }
            ++seen[key];
            if (numeric ? !SameNumber(shown, it->second.Text(places)) : shown != it->second.Text(places))
                found += std::string(what) + " line " + std::to_string(line) + " " + Joined(key) + " shows " + shown +
                    ", its " + std::to_string(it->second.rows) + " rows add up to " + it->second.Text(places) + "\n";
        }
        std::string Unseen(const char* what) const
        {
            std::string text;
            for (const auto& [key, sum] : sums)
                if (const auto it = seen.find(key); it == seen.end() || it->second != 1)
                    text += std::string(what) + " " + Joined(key) + " (" + sum.Text(places) + ") is shown on " +
                        std::to_string(it == seen.end() ? 0 : it->second) + " lines\n";
            return text;
        }
    };

    // The quantity summary: a line per groups, name, location (when shown)
    // and unit, showing its rows' sum.
    static std::string SummaryAgainstRows(const std::vector<Cells>& tables, int mode,
                                          const rowsums::StoredProject& stored, bool numeric = false)
    {
        Expected expected;
        expected.places = 2;
        expected.numeric = numeric;
        bool withLocation = false;
        for (const Cells& cells : tables)
            withLocation = withLocation || Col(cells, "项目位置") >= 0;
        for (const rowsums::StoredRow& row : stored.rows) {
            Key key = GroupsOf(mode, row);
            key.insert(key.end(), {row.name, withLocation ? row.location : "", row.unit});
            expected.sums[key].Add(row);
        }
        for (const Cells& cells : tables) {
            const long name = Col(cells, "项目名称"), location = Col(cells, "项目位置"), unit = Col(cells, "单位"),
                       quantity = Col(cells, "工程量");
            if (name < 0 || unit < 0 || quantity < 0)
                return "the quantity summary has no 项目名称, 单位 or 工程量\n";
            GroupCells groups(cells, mode);
            if (!groups.Complete())
                return "the quantity summary in mode " + std::to_string(mode) + " lacks a group column\n";
            for (std::size_t r = 1; r < cells.size(); ++r) {
                Key key = groups.Of(cells, r);
                if (At(cells, r, name).empty())
                    continue;
                key.insert(key.end(), {At(cells, r, name), At(cells, r, location), At(cells, r, unit)});
                expected.Line(r, key, Figure("工程量", At(cells, r, quantity)), "quantity summary");
            }
        }
        return expected.found + expected.Unseen("quantity summary");
    }

    // The bill summary: a bill line per groups, bill code, unit and feature, its norm
    // lines under it per norm code; the rows without a bill code after
    // 未套清单项目, per groups, name and unit.
    static std::string BillSummaryAgainstRows(const Cells& cells, int mode, const rowsums::StoredProject& stored)
    {
        const long code = Col(cells, "项目编码"), name = Col(cells, "项目名称"), unit = Col(cells, "计量单位"),
                   quantity = Col(cells, "工程量"), feature = Col(cells, "项目特征描述");
        if (code < 0 || name < 0 || unit < 0 || quantity < 0)
            return "the bill summary has no 项目编码, 项目名称, 计量单位 or 工程量\n";
        GroupCells groups(cells, mode);
        if (!groups.Complete())
            return "the bill summary in mode " + std::to_string(mode) + " lacks a group column\n";
        Expected bills, norms, unbilled;
        for (Expected* e : {&bills, &norms, &unbilled})
            e->places = 2;
        for (const rowsums::StoredRow& row : stored.rows) {
            Key key = GroupsOf(mode, row);
            if (row.bill.empty()) {
                key.insert(key.end(), {row.name, row.unit});
                unbilled.sums[key].Add(row);
                continue;
            }
            key.insert(key.end(), {row.bill, row.unit, row.feature});
            bills.sums[key].Add(row);
            key.push_back(row.norm);
            if (!row.norm.empty())
                norms.sums[key].Add(row);
        }
        std::string found;
        bool headed = false;
        std::optional<Key> bill;
        for (std::size_t r = 1; r < cells.size(); ++r) {
            Key key = groups.Of(cells, r);
            const std::string text = At(cells, r, code), figure = Figure("工程量", At(cells, r, quantity));
            if (text == "未套清单项目" || At(cells, r, name) == "未套清单项目") {
                headed = true;
                bill.reset();
                continue;
            }
            if (figure.empty()) {  // a group's line
                headed = false;
                bill.reset();
                continue;
            }
            if (!headed && text.size() == 12) {
                key.insert(key.end(), {text, At(cells, r, unit), At(cells, r, feature)});
                bills.Line(r, key, figure, "bill summary");
                bill = key;
            } else if (!headed && bill && !text.empty()) {
                Key normKey = *bill;
                normKey.push_back(text);
                norms.Line(r, normKey, figure, "bill summary norm");
            } else {
                bill.reset();
                key.insert(key.end(), {At(cells, r, name), At(cells, r, unit)});
                unbilled.Line(r, key, figure, "bill summary unbilled");
            }
        }
        return bills.found + norms.found + unbilled.found + bills.Unseen("bill summary bill") +
            norms.Unseen("bill summary norm") + unbilled.Unseen("bill summary unbilled");
    }

    // The statistics: a line per name, location and unit with its 合计 and,
    // by floor (mode 4) or room (mode 2), a column per group; a 合计 line per
    // unit.
    static std::string StatisticsAgainstRows(const Cells& cells, int mode, const rowsums::StoredProject& stored)
    {
        const long name = Col(cells, "项目名称"), location = Col(cells, "项目位置"), unit = Col(cells, "单位"),
                   total = Col(cells, "合计");
        if (name < 0 || location < 0 || unit < 0 || total < 0)
            return "the statistics has no 项目名称, 项目位置, 单位 or 合计\n";
        Expected lines, units, cellsByGroup;
        for (const rowsums::StoredRow& row : stored.rows) {
            lines.sums[{row.name, row.location, row.unit}].Add(row);
            units.sums[{row.unit}].Add(row);
            if (mode == 4 || mode == 2)
                cellsByGroup.sums[{row.name, row.location, row.unit, GroupTitle(mode == 4 ? row.floor : row.room)}]
                    .Add(row);
        }
        // The foot's figures take the most decimals of their lines'.
        for (std::size_t r = 1; r < cells.size(); ++r) {
            const std::string shownName = At(cells, r, name), shownLocation = At(cells, r, location),
                              shownUnit = At(cells, r, unit);
            if (shownName.empty() && shownUnit.empty())
                continue;
            if (shownName == "合计") {
                // With no row kept the foot says 0.
                if (!units.sums.empty() || !SameNumber(At(cells, r, total), "0"))
                    units.Line(r, {shownUnit}, At(cells, r, total), "statistics 合计");
                continue;
            }
            const Key shownKey{shownName, shownLocation, shownUnit};
            lines.Line(r, shownKey, At(cells, r, total), "statistics");
            for (std::size_t c = 0; c < cells[0].size(); ++c) {
                const std::string& title = cells[0][c];
                if (static_cast<long>(c) == total || static_cast<long>(c) == name ||
                    static_cast<long>(c) == location || static_cast<long>(c) == unit || c == 0 ||
                    At(cells, r, static_cast<long>(c)).empty() || (mode != 4 && mode != 2))
                    continue;
                // A cell shows the decimals of its line.
                const auto cell = cellsByGroup.sums.find({shownName, shownLocation, shownUnit, title});
                const auto line = lines.sums.find(shownKey);
                if (cell == cellsByGroup.sums.end() || line == lines.sums.end())
                    continue;
                if (const std::string want = rowsums::Shown(cell->second.units, line->second.decimals);
                    At(cells, r, static_cast<long>(c)) != want)
                    lines.found += "statistics line " + std::to_string(r) + " " + shownName + " in " + title + " shows " +
                        At(cells, r, static_cast<long>(c)) + ", its " + std::to_string(cell->second.rows) +
                        " rows add up to " + want + "\n";
            }
        }
        return lines.found + units.found + cellsByGroup.found + lines.Unseen("statistics") +
            units.Unseen("statistics 合计 of");
    }

    // The calculation detail: each row once, its 合计 the row's quantity
    // with its decimals.
    static std::string DetailAgainstRows(const Cells& cells, const rowsums::StoredProject& stored)
    {
        const long formula = Col(cells, "计算式"), unit = Col(cells, "单位"), total = Col(cells, "合计");
        if (formula < 0 || unit < 0 || total < 0)
            return "the calculation detail has no 计算式, 单位 or 合计\n";
        std::map<Key, int> expected, shown;
        for (const rowsums::StoredRow& row : stored.rows) {
            const bool deleted = stored.review && row.deleted == 1;
            const std::string cut = row.formula.substr(0, row.formula.find('='));
            ++expected[{deleted ? "（已删除）" + cut : cut, row.unit,
                        row.unevaluated ? std::string() : rowsums::Shown(row.quantity, row.decimals)}];
        }
        for (std::size_t r = 1; r < cells.size(); ++r)
            if (!At(cells, r, formula).empty() || !At(cells, r, total).empty())
                ++shown[{At(cells, r, formula), At(cells, r, unit), At(cells, r, total)}];
        std::string found;
        for (const auto& [key, count] : expected)
            if (const auto it = shown.find(key); it == shown.end() || it->second != count)
                found += "calculation detail: " + std::to_string(count) + " rows " + Joined(key) + ", shown on " +
                    std::to_string(it == shown.end() ? 0 : it->second) + " lines\n";
        for (const auto& [key, count] : shown)
            if (!expected.count(key))
                found += "calculation detail: " + std::to_string(count) + " lines " + Joined(key) +
                    " that no row gives\n";
        return found;
    }

    // An open table's lines and totals against the sums of the stored rows.
    static std::string AgainstRows(CTableView* view, const Cells& cells, const rowsums::StoredProject& stored)
    {
        const std::string kind = view->TableKind();
        const int mode = view->m_iLastFillMode;
        if (kind == kSummaryTable)
            return SummaryAgainstRows({cells}, mode, stored);
        if (kind == kBillSummaryTable)
            return BillSummaryAgainstRows(cells, mode, stored);
        if (kind == kStatisticsTable)
            return StatisticsAgainstRows(cells, mode, stored);
        if (kind == kDetailTable)
            return DetailAgainstRows(cells, stored);
        return {};
    }

    // Each open table activated and held against the walk's own sums of the
    // stored rows, what it typed and the submitted figures it knows; with
    // `fresh`, also against a fresh window of its kind, which then stays
    // open in its place, and one drawn table's workbook against its grid.
    // Empty when all agree. The drawn table is drawn either way, so a list
    // replays whichever steps it compared with fresh windows.
    std::string Check(Draws& d, bool fresh)
    {
        const std::vector<std::string> kinds = Kinds();
        if (kinds.size() < 2 || kinds.size() > 4)
            return std::to_string(kinds.size()) + " tables open\n";
        const std::size_t exported = static_cast<std::size_t>(d.Below(static_cast<int>(kinds.size())));
        std::string found;
        const rowsums::StoredProject stored = StoredRows();
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            const std::string& kind = kinds[k];
            CTableView* view = OpenOfKind(kind);
            if (!view)
                return found + kind + " closed on its own\n";
            Activate(view);
            Cells shown = GridCells(view->m_Grid);
            // A filtered table against the rows its filter keeps, then
            // against them all after 所有数据汇总.
            const rowsums::StoredProject kept = KeptRows(kind);
            const LeftOut leftOut = m_leftOut[kind];
            if (const std::string wrong = AgainstRows(view, shown, kept); !wrong.empty())
                found += kind + " against the stored rows" + (leftOut.Any() ? " its filter keeps" : "") + ":\n" +
                    wrong + Difference(Lines(shown), {}) + "\n";
            m_leftOut.erase(kind);
            if (leftOut.Any()) {
                Command(view, cmd::ID_SUMMARIZE_ALL);
                testsupport::RunEventLoopFor(30ms);
                shown = GridCells(view->m_Grid);
                if (const std::string wrong = AgainstRows(view, shown, stored); !wrong.empty())
                    found += kind + " after 所有数据汇总 against the stored rows:\n" + wrong +
                        Difference(Lines(shown), {}) + "\n";
            }
            found += TypedConfirmedShown(view, shown);
            found += SubmittedShown(view, shown, leftOut.Any() ? stored : kept);
            if (!fresh)
                continue;
            if (k == exported)
                found += ExportDifference(view, shown);
            const std::array<bool, 3> ticks = Ticks(view);
            Shut(view);
            CTableView* opened = Open(kind.c_str());
            if (!opened)
                return found + kind + " does not open again\n";
            // The fresh window in the mode the shown one was in.
            if (Ticks(opened) != ticks)
                SetBoxes(opened, ticks);
            const bool summary = kind == kSummaryTable;
            if (const std::string difference = Difference(Lines(shown, summary), Lines(GridCells(opened->m_Grid), summary));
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
    std::string m_actionFault;  // what an action's own read-back found wrong
    // A list without Fresh (written before the walk compared with fresh
    // windows only now and then) compares after every action.
    bool m_freshEveryStep = false;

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
        bool unchanged = false;
        const auto started = std::chrono::steady_clock::now();
        {
            // Every question of the action is answered Yes; what it says
            // goes into the log.
            platform::MessageRecorder answers(platform::MessageAnswer::Yes);
            const std::vector<std::string> kindsBefore = Kinds();
            const std::string did = (this->*action.act)(draws);
            // An action that found nothing to do and left the same tables
            // open changed nothing a check would find.
            unchanged = did.empty() && Kinds() == kindsBefore && m_actionFault.empty();
            testsupport::RunEventLoopFor(20ms);
            m_log.push_back({action.name, draws.Taken(), did.empty() ? "nothing to do" : did, answers.Texts()});
            auto& [made, tried] = m_made[action.name];
            made += did.empty() ? 0 : 1;
            ++tried;
            if (!did.empty() && !KeepsTypedConfirmed(action.name))
                m_typed.clear();
            if (!did.empty() && !KeepsSubmittedLinks(action.name))
                m_submitted.reset();
        }
        const bool compareOnly = std::string(action.name) == "Fresh";
        const bool fresh = m_freshEveryStep || compareOnly;
        if (!compareOnly)
            ++m_actions;
        const auto checking = std::chrono::steady_clock::now();
        {
            platform::MessageRecorder answers(platform::MessageAnswer::Yes);
            if (!unchanged)
                found = Check(draws, fresh);
            if (std::getenv("BREVANTA_WALK_TIMES"))
                std::fprintf(stderr, "[ times ] %s %lld ms, check %lld ms\n", action.name,
                             static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(checking - started).count()),
                             static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - checking).count()));
            m_log.back().draws = draws.Taken();
        }
        found.insert(0, m_actionFault);
        m_actionFault.clear();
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
        const std::size_t every = testsupport::WalkNumber("BREVANTA_WALK_FRESH_EVERY", 8);
        std::size_t sinceFresh = 0;
        const auto compareFresh = [&] {
            sinceFresh = 0;
            Draws draws(&random);
            return Step(*ActionNamed("Fresh"), draws, watchdog);
        };
        for (std::size_t n = 0; n < steps; ++n) {
            const Named* chosen = &testsupport::PickWeighted(Actions(), random);
            if (chosen->knownAs && !testsupport::WalkKnownFaults())
                continue;
            Draws draws(&random);
            if (!Step(*chosen, draws, watchdog))
                return;
            if ((++sinceFresh >= every || MayLeaveWindowsApart(chosen->name)) && !compareFresh())
                return;
        }
        if (sinceFresh > 0)
            compareFresh();
    }

    // A list "Name d d;" as a failure printed it, replayed.
    void Replay(const std::string& actions)
    {
        StartProgram();
        Watchdog watchdog;
        std::vector<testsupport::ListedAction> list = testsupport::ReadWalkList(actions);
        m_freshEveryStep = std::none_of(list.begin(), list.end(),
                                        [](const testsupport::ListedAction& a) { return a.name == "Fresh"; });
        for (testsupport::ListedAction& listed : list) {
            const Named* action = ActionNamed(listed.name);
            ASSERT_NE(action, nullptr) << listed.name;
            Draws draws(std::move(listed.draws));
            if (!Step(*action, draws, watchdog))
                return;
        }
        // BREVANTA_WALK_SHOW=1 prints what the actions did, while a list is shortened.
        if (std::getenv("BREVANTA_WALK_SHOW"))
            std::printf("%s", LogText().c_str());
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
    // Seed 113: a statistics whose panel has no box ticked kept showing a
    // line renamed in the quantity summary under its old name: with no box
    // its panel refilled nothing, on activation or on 重新汇总.
    {"AStatisticsWithNoBoxTickedFollowsARename", "Begin 1 0; SummaryMode 1 0 0 0 1; RenameInSummary 1 2;", nullptr},
    // Seeds 106, 3006: in a quantity summary by room linked to the
    // submitted project, a linked line renamed kept its link in the window;
    // the table opened again (by name first, then by room) showed none:
    // the rows were linked again by name, where the link made by room was
    // not found.
    {"ALinkedLineRenamedByRoomKeepsItsLink", "Begin 1 0; SummaryMode 0 0 1 0 0; Link 1; RenameInSummary 0 1;",
     nullptr},
    // Seed 2: 踢脚线 (m) renamed 乳胶漆墙面 (no unit) in the quantity
    // summary showed one line of 35.50 m where the rows give 20.50 m and
    // 15.00 without a unit.
    {"TwoUnitsUnderOneName", "Begin 1 0; MergeInSummary 3 1 0;", nullptr},
    // Seed 1009: a unit typed on a line of the summary by floor and room
    // reached one of 灯具's rows; by name alone both then added up under it.
    {"AUnitTypedOnALineOfOneRoom",
     "Begin 0 1; RenameInSummary 2 0; SummaryMode 0 1 1 1 0; UnitInSummary 0 1; SummaryMode 0 0 0 0 0;", nullptr},
    // Seed 2008: in a summary linked to its own workbook, a linked line
    // renamed onto another linked line's name.
    {"TwoWorkbookLinkedLinesRenamedIntoOne",
     "Begin 0 1; ConfirmQuantity 0 3 1 1; TypeBillCode 0 2 1; SummaryMode 1 0 0 1 1; RenameInSummary 1 1; "
     "PickBillCode 4 3 1; UnitInSummary 1 0; OpenTable 0 0; SummaryMode 1 0 1 1 1; DecimalsInDrawing 6 0 2 0; "
     "RenameInSummary 2 1; CloseTable 0; RenameInSummary 0 0; DeleteInDrawing 1 1 0; ImportSubmittedWorkbook 1; "
     "CutAndPaste 1 0 3 0; SummaryMode 0 0 1 0 1; RenameInSummary 3 1; DeleteInDrawing 0 0 1; Unlink 1; Link 0; "
     "OpenTable 0 1; PickBillCode 4 1 1; CutAndPaste 4 0 3 0; SummaryMode 0 0 0 1 0; FilterRows 2 1 1 1; "
     "FilterPanel 1 0 2 1; MergeInSummary 0 1 2;",
     nullptr},
    // Seed 3019: in a summary by name linked to the submitted project,
    // 踢脚线 (m) renamed 乳胶漆墙面 (which has a line without a unit): the
    // open window kept the link on the renamed line, the table opened again
    // put it on 乳胶漆墙面's line without a unit, which comes first (a
    // submitted row meets a line without a unit too).
    {"ALinkedLineRenamedOntoANameOfAnotherUnit", "Begin 1 0; Link 1; MergeInSummary 3 1 0;", nullptr},
    // Seeds 3005, 3009, 3018: the summary linked to its own workbook, a
    // line given another unit still showed its link to the submitted row
    // of the old unit, which the table opened again did not.
    {"ALinkedLineGivenAnotherUnit",
     "Begin 2 1; CutAndPaste 2 1 4 1; ImportSubmittedWorkbook 1; UnitInSummary 1 0;", nullptr},
    // Seeds 4400, 4401: a name unticked in the panel of the statistics (or
    // the calculation detail) with only its third box ticked stayed out
    // after 所有数据汇总, which a fresh window shows.
    {"AllDataSummedWithTheThirdBoxAlone", "Begin 1 1; SummaryMode 1 1 0 1 0; FilterPanel 2 2 6 0;", nullptr},
    // Seeds 5007, 5009: a submitted row without a unit linked to 灯具 (套)
    // showed on 灯具 (m) once 踢脚线 was renamed 灯具; 灯具 (套) renamed
    // took the row along in the store, while the open window still showed
    // it on 灯具 (m).
    {"ARenamedLineTakesARowShownOnItsNamesOtherUnit",
     "Begin 2 1; ImportOwnWorkbook 0 4 4 1 4 2 1 3 2 2 2 1 0; ImportOwnWorkbook 2 4 2 0 3 2 3 4 3 4 4 1 1; Mark 1 0; "
     "MergeInSummary 2 1 2; SortByTitle 0 8 2; RenameInSummary 1 0;",
     nullptr},
    // Seed 4301, the walk's own: a system unticked in the panel of the
    // summary by floor and location leaves out the names with no row on a
    // floor and system left, not the rows of that system (踢脚线's row of
    // 2F renamed 灯具 stays on 灯具's line of 2F).
    {"APanelSystemLeavesOutNamesOnly", "Begin 1 1; SummaryMode 0 1 0 1 0; RenameInDrawing 1 1 1 2 2; FilterPanel 0 1 6 2;",
     nullptr},
    // Seeds 6000, 6001, 6033, the walk's own: the statistics gives a line to
    // each location of a name and unit (地砖楼地面's 800*800 renamed
    // 乳胶漆墙面, then one row's unit taken away, stands beside 乳胶漆墙面
    // without a location), where the walk added them up on one line.
    {"TheStatisticsKeepsANamesLocationsApart", "Begin 1 0; MergeInSummary 3 2; UnitInDrawing 3 0 0;", nullptr},
    // Seed 6051: in a summary linked to its own workbook, 灯具's rows
    // renamed 吊顶 in the drawing windows left 灯具's link stored; the line
    // renamed 灯具 again in the summary showed no link where the table
    // opened again showed it.
    {"ALineRenamedBackOntoAStoredLink",
     "Begin 0 0; ImportSubmittedWorkbook 0; RenameInDrawing 0 2 1 4; RenameInDrawing 1 2 1 4; MergeInSummary 2 2;",
     nullptr},
    // Seed 7014: a submitted row without a unit, linked to a name whose
    // lines all have other units, showed on whichever of them came first:
    // the open window, its lines moved by a cut and paste, showed it on
    // another line than a fresh one.
    {"ARowWithoutAUnitKeepsItsLineWhateverTheOrder",
     "Begin 2 1; FeatureInSummary 1 0 1 2; UnitInSummary 2 2; Fresh 0; ExportPaged; "
     "DeleteInDrawing 0 2 1; IncrementInDrawing 2 0 0 1; Fresh 0; UnitInSummary 2 1; Fresh 2; "
     "OpenTable 1; RestoreBackup 2 0; OpenTable 3; AutoAssign 1 0; PrintTable 0 2; ReviewOnOff 1; "
     "TypeBillCode 2 0 2; SummaryMode 2 1 1 0 0; Fresh 1; DeleteInDrawing 0 3 0; CloseTable 2 1; "
     "PickBillCode 3 1 1; Resummarize 0 2; Unlink; ImportSubmittedWorkbook 2; SummaryMode 2 1 0 0 2; "
     "CloseTable 0 1; Fresh 0; UnitInDrawing 2 0 4 1; Fresh 0; MergeInSummary 3 2 0; Fresh 2; "
     "OrderCommand 0 2 1; Link 2; UnitInSummary 1 2; Fresh 0; PrintTable 2 2; ExportWithDetails 1 0; "
     "PickBillCode 7 1 2; OpenTable 2 3; AutoAssign 1 3; FilterRows 1 2 6 2; CloseTable 2 2; "
     "ImportSubmittedWorkbook 0; Fresh 1; OpenTable 0; UnitInSummary 2 3; Fresh 2; OrderCommand 0 2 1; "
     "UnitInSummary 1 1; Fresh 1; Link 3; OpenTable 1; OpenTable 2; ReviewOnOff 2 0; LinkByHand; "
     "CutAndPaste 0 1 2 0; PrintTable 0 0; RenameInSummary 1 0; Fresh 1;",
     nullptr},
    // Seed 9041, the walk's own: its workbook drawn without a row is
    // refused (the links stay as they were, after its 清除对量 none), where
    // the walk took the summary for linked to it.
    {"AWorkbookWithoutARowLinksNothing", "Begin 1 0; ImportOwnWorkbook 0 0 0 0 0 0 0;", nullptr},
    // Seed 93108: 防水涂料 (no unit) linked by hand to 灯具 套, beside 灯具
    // m, was kept under the name 灯具 alone; the table opened again gave it
    // to 灯具 m, which comes first, and 灯具 套 took the submitted 灯具.
    {"AHandLinkOnOneOfTwoLinesOfOneName",
     "Begin 1 0; FilterRows 2 1 2 1; CloseTable; FeatureInDrawing 2 1 2; CloseTable; Mark 2 0; CloseTable; "
     "ReviewOnOff 0; DeleteInDrawing 0 0 0; Fresh 1; RenameInSummary 1 1; Fresh 0; DeleteInDrawing 0 4 1; "
     "RenameInSummary 2 1; Fresh 0; DeleteInDrawing 0 0 0; OrderCommand 1 1 2; Mark 2 0; "
     "DecimalsInDrawing 3 0 2 2; PickNorm 0 0 1; OrderCommand 1 1 2; RenameInDrawing 1 0 1 2 1; Fresh 2; "
     "PickNorm 1 0 2; SummaryMode 0 0 1 0 1; CutAndPaste 5 1 5 1; CloseTable 2 0; OpenTable 3 2; Link 1; "
     "SummaryMode 2 0 0 0 1; OrderCommand 1 1 0; Fresh 2; ExportPaged 2; TypeBillCode 3 2 3; "
     "ConfirmQuantity 1 3 3 1; SortByTitle 0 2 1; MergeInSummary 2 1 2; Fresh 3; OrderCommand 0 2 1; "
     "DeleteInDrawing 1 0 0; RenameInDrawing 0 4 0 1; Fresh 3; Resummarize 2 1; ExportPaged 3; "
     "PickNorm 1 0 0; OrderCommand 0 0 3; FeatureInSummary 0 2 0; PickBillCode 0 0 3; Mark 4 0; "
     "SummaryMode 1 1 1 1 1; Fresh 2; TypeBillCode 3 1 1; UnitInDrawing 0 0 3 0; Fresh 1; ReviewOnOff 2 0; "
     "SortByTitle 1 2 0; PickNorm 0; DeleteInDrawing 1 1 1; SummaryMode 2 1 1 0 1; LinkByHand 1 5 2; "
     "ConfirmQuantity 2 2 2 2; PrintTable 0 0; Fresh 0;",
     nullptr},
    // Seed 93104: against a submitted project, 灯具's linked line renamed
    // 项目1 in the summary keeps its link; a row renamed 灯具 in a drawing
    // window then makes a line 灯具. A fresh window opens by name alone and
    // is set to the mode shown (by floor), where the link made by name alone
    // is not found: the new 灯具 line took the submitted 灯具 by its name
    // before 项目1 took it by the recorded correspondence.
    {"ACorrespondenceComesBeforeANameInAnotherMode",
     "Begin 1 0; MultipleInDrawing 0 0 4 0; SortByTitle 1 9 2; Link 1; RenameInSummary 0 2; Fresh 0; "
     "SummaryMode 0 1 0 0 2; ImportOwnWorkbook; RenameInDrawing 0 3 1 2 0; Fresh 0;",
     nullptr},
    // Seed 20171: a unit typed as 单位10 wraps in the printed calculation
    // detail's narrow 单位 column, its two lines half a line above and
    // below its row's other cells; poppler's layout of the page broke the
    // row over four lines, the figure apart from the name. (The print also
    // cut the two lines off at the row's borders.)
    {"AUnitWrappedInThePrintedDetail",
     "Begin 2 1; RenameInSummary 0 0; RenameInSummary 0 0; RenameInSummary 0 0; RenameInSummary 0 0; "
     "RenameInSummary 0 0; RenameInSummary 0 0; RenameInSummary 0 0; RenameInSummary 0 0; RenameInSummary 0 0; "
     "UnitInSummary 0 1; PrintTable 1;",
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

// BREVANTA_WALK_REPLAY="Begin 1 0; Link 1;" replays the actions given, as a
// failing walk printed them, while they are shortened by hand
// (BREVANTA_WALK_SHOW=1 prints what they did when none failed).
std::vector<std::string> GivenActions()
{
    const char* text = std::getenv("BREVANTA_WALK_REPLAY");
    return text && *text ? std::vector<std::string>{text} : std::vector<std::string>{};
}

class GivenTablesSequence : public TablesWalk, public testing::WithParamInterface<std::string> {};

TEST_P(GivenTablesSequence, EveryOpenTableShowsWhatAFreshOneShows)
{
    Replay(GetParam());
}

// Without actions given there is nothing to replay.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GivenTablesSequence);
INSTANTIATE_TEST_SUITE_P(Replay, GivenTablesSequence, testing::ValuesIn(GivenActions()));

}  // namespace
