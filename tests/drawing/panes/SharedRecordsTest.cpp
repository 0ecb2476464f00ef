// Records two drawing windows of one project share: the increment variables,
// the added items, the related items and the value lists of 配置文件管理器;
// and what the windows of every project share: the item templates
// ("模板.de35") and the common groups ("配置/Changyong.cy"). Each window saves
// its own change through its own dialog; the store and both windows then
// hold both changes, and a row counting with a variable counts with both.
#include "support/WxTestUtil.h"
#include "drawing/DrawingWindowFixture.h"
#include "app/VeltranoApp.h"
#include "app/manager/ManageTreeWnd.h"
#include "app/project/ProjectCommands.h"
#include "drawing/panes/PropertiesWnd.h"
#include "libraries/DialogAddedItems.h"
#include "libraries/DialogChangyong.h"
#include "libraries/DialogMoban.h"
#include "libraries/DialogMobanZj.h"
#include "libraries/records/CommonGroups.h"
#include "libraries/records/TemplateFile.h"
#include "libraries/records/Xgx.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/Sqlite.h"
#include "platform/WxText.h"
#include "settings/DialogPeizhi.h"
#include "ui/FileChoosers.h"
#include "ui/TickList.h"

#include <wx/grid.h>
#include <wx/radiobut.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace managertest {
namespace {

using testsupport::U;
using Texts = std::vector<std::string>;

// A grid event as the grid sends it after the user's edit or tick.
void SendGridEvent(wxWindow& dialog, int gridId, wxEventType type, long row, long col, long value = 0)
{
    // Does not touch the grid: the callers set the text or the tick first and then report it. The
    // value travels as iChecked and matters only for ticks.
    CVuRaVOEvent event(type, gridId);
    event.nRow = row;
    event.nCol = col;
    event.nType = 1;
    event.iChecked = value;
    dialog.GetEventHandler()->ProcessEvent(event);
}

void Typed(wxWindow& dialog, CVuRaVO& grid, int gridId, long row, long col, const char* text)
{
    // The cell is filled first, because the event names the place but not the text.
    grid.CellSetValue(row, col, U(text));
    SendGridEvent(dialog, gridId, EVT_VURAVO_CELL_END_EDIT, row, col);
}

void Ticked(wxWindow& dialog, CVuRaVO& grid, int gridId, long row, long col)
{
    // The box and the event must agree, so the box is set before the event reports a 1.
    grid.CellSetChecked(row, col, 1);
    SendGridEvent(dialog, gridId, EVT_VURAVO_CELL_CHECKBOX_CHECKED, row, col, 1);
}

void Tool(wxWindow& dialog, int command)
{
    wxCommandEvent click(wxEVT_TOOL, command);
    dialog.GetEventHandler()->ProcessEvent(click);
}

// Starts at row 1 to leave out the header, so a grid without records gives an empty list.
Texts GridColumn(const CVuRaVO& grid, long column)
{
    Texts texts;
    for (long row = 1; row < grid.RowGetCount(); ++row)
        texts.push_back(platform::ToUtf8(grid.CellGetValue(row, column)));
    return texts;
}

// Returns the first match. Searching for an empty text finds the row that an add command has just
// made, which is how the cases reach a new row without knowing its position.
long RowOf(const CVuRaVO& grid, long column, const char* text)
{
    for (long row = 1; row < grid.RowGetCount(); ++row)
        if (grid.CellGetValue(row, column) == U(text))
            return row;
    return -1;
}

// Takes its own copy, so the caller's list keeps its order. Used wherever the order of the texts
// is not part of the expectation.
Texts Sorted(Texts texts)
{
    std::sort(texts.begin(), texts.end());
    return texts;
}

// SetUp builds two projects on disk, starts the program and sorts the three open windows into
// frames, which the tests address by index. Open sends a page the command of a dialog and returns
// that dialog; Shown reads a figure from a window's data table. WriteTemplates and WriteGroups put
// the shared files back to a known state and make each window read them again, so cases that use
// them do not depend on earlier ones.
class SharedRecordsTest : public DrawingWindowTest {
public:
    // Project A with the drawings 一层 and 二层 of one plan; the variables
    // 人工 (系数 1.2, 工日 8); on each drawing a row "10" with the increment
    // {人工&系数}; the added main and related items 甲 and 乙; the value "原"
    // in each of the seven lists. Both drawings open, each in its window.
    void SetUp() override
    {
        // All data is written before Start further down, so the program finds it when it reads its
        // projects.
        ManagerTest::SetUp();
        MakePlan({{"墙", {0, 0}, {1000, 0}}});
        WriteToPlan([this](ManageFile& store, platform::Database& db) {
            // This is only the entry in the database. The file YZN2 it names is made further down
            // as a copy of YZN1.
            Drawing second;
            second.strName = "二层";
            second.strFileName = "YZN2";
            store.Access_AddDraw(db, second);
            store.Access_WriteZJ(db, std::vector<std::string>{"人工"},
                                 std::vector<ZJ_Val>{{"人工", "系数", "1.2", "", 0}, {"人工", "工日", "8", "", 1}});
            // The rows get the numbers 10 for 一层 and 11 for 二层. Shown relies on this when it looks
            // up 10 + window.
            int id = 10;
            for (const char* drawing : {"一层", "二层"}) {
                RowData row;
                row.iCount = id;
                row.iShunxu = id++;
                row.strMingcheng = "墙";
                row.strDrawName = drawing;
                row.strGong = "10";
                // The row counts its 10 plus the variable, times 1: with 系数 at 1.2 the subtotal is
                // 11.20.
                row.strDinge = "{人工&系数}";
                row.strXishu = "1";
                store.Access_AddRow(db, row);
            }
            for (const char* name : {"甲", "乙"}) {
                const std::string n = name;
                store.Access_WriteQingdanDingeAdded(db, n, "", "", "", "m");
                store.Access_WriteXiangguanxiangAdded(db, n, "", "", "", "", "", "个", "");
            }
            // Six of the seven lists share one call; the seventh, Liguan, has a call of its own.
            for (ValueList list : {ValueList::Fenbu, ValueList::Buwei, ValueList::Yongtu, ValueList::Beishu,
                                   ValueList::Miaoshu, ValueList::Find})
                store.Access_WriteValue(db, list, "原");
            store.Access_WriteLiguan(db, "", "原");
        });
        // The copy must exist before the window of 二层 is opened.
        fs::copy_file(fs::path(a) / "YZN1", fs::path(a) / "YZN2");
        // A second project of the same type, for what every project shares.
        const std::string b = MakeProject("B", {"一层"});
        WriteRegister([&](platform::Database& db) { AddRoot(db, b); });
        SetRow& widths = wxGetApp().AppSettings.m_setRow;
        // widths refers to the program's own settings, so the old values are kept before they are
        // changed and TearDown puts them back for the tests that follow.
        m_savedWidths = widths;
        widths.iGong = widths.iDinge = widths.iXiaoji = widths.iBeishu = 60;
        ASSERT_NO_FATAL_FAILURE(Start());
        Click(Find({"A"}));
        // The project's data is not there as soon as the click returns. The loop runs until the
        // database is open and both rows are read, or gives up after ten seconds; the pointer and
        // the database are tested before the rows are touched.
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] {
            const Project* project = FindProject("A");
            return project && project->database && project->pTable->listRow.size() == 2;
        }, 10s));
        project = FindProject("A");
        for (const char* drawing : {"一层", "二层"}) {
            DoubleClick(Find({"A", drawing}));
            // Lets the events of the double click run, so this window has opened before the next
            // one is asked for.
            testsupport::RunEventLoopFor(100ms);
        }
        Click(Find({"B"}));
        DoubleClick(Find({"B", "一层"}));
        testsupport::RunEventLoopFor(100ms);
        // The windows are told apart by project and drawing name, not by the order they were
        // opened in. A window of another project goes to index 2; within project A, 一层 is 0 and
        // the other drawing is 1.
        for (wxMDIChildFrame* child : m_mainFrame->ChildFrames())
            if (auto* f = dynamic_cast<CChildFrame*>(child)) {
                auto* view = dynamic_cast<CVeltranoView*>(f->GetView());
                ASSERT_NE(view, nullptr);
                if (view->m_pProject != project)
                    frames[2] = f;
                else
                    (view->m_pDrawing->strName == "一层" ? frames[0] : frames[1]) = f;
            }
        // The tests use frames without checking them, so a window that did not open has to stop
        // the setup here.
        ASSERT_NE(frames[0], nullptr);
        ASSERT_NE(frames[1], nullptr);
        ASSERT_NE(frames[2], nullptr);
    }

    void TearDown() override
    {
        // Put back before the base class tears down, while the settings are still in reach.
        wxGetApp().AppSettings.m_setRow = m_savedWidths;
        DrawingWindowTest::TearDown();
    }

    CPropertiesWnd& Page(int window) { return *frames[window]->m_wndAddPage; }

    // The page's dialog of the command, opened as its toolbar button does.
    template <class Dialog>
    Dialog& Open(int window, int command, wxWindow* CPropertiesWnd::*member)
    {
        // member is the page's pointer that the command has to fill. The cast checks that a dialog
        // of the wanted kind was opened. The page keeps the pointer, so later steps can reach the
        // same dialog without opening it again.
        wxCommandEvent click(wxEVT_TOOL, command);
        Page(window).GetEventHandler()->ProcessEvent(click);
        auto* dialog = dynamic_cast<Dialog*>(Page(window).*member);
        EXPECT_NE(dialog, nullptr);
        return *dialog;
    }

    // What the data table of the window shows in the column for the row of its drawing.
    std::string Shown(int window, const char* header)
    {
        COutputWnd& table = *frames[window]->m_wndOutput;
        // Window 0 has row 10 and window 1 has row 11. Window 2 belongs to another project and has
        // no row here, so it must not be asked for.
        const RowData* row = project->pTable->FindRow(10 + window);
        const long line = table.LineOfRow(row);
        const int column = table.FindColumnByHeader(U(header));
        if (line < 0 || column < 0)
            return "(not shown)";
        // A row or column that is missing gives a text instead of a failure, so the caller's
        // comparison prints the reason.
        return platform::ToUtf8(table.Grid().CellGetValue(line, column));
    }

    // Item templates of the type 装修 with these categories.
    static LibraryMap Categories(std::initializer_list<const char*> names)
    {
        LibraryMap library;
        auto type = std::make_unique<FENLEI>();
        type->strName = "装修";
        for (const char* name : names) {
            auto category = std::make_unique<LEIBIE>();
            category->strName = name;
            // The back pointer stays valid when the type is moved into the map, because only the
            // unique_ptr moves and not the object it owns.
            category->pFenlei = type.get();
            type->listLeibie.push_back(std::move(category));
        }
        library["装修"] = std::move(type);
        return library;
    }

    // The item templates as another program leaves them: the type 装修 with
    // the categories A and B; each window takes them as when it opens, its
    // editor open on them.
    void WriteTemplates()
    {
        // The file is written once, before any window loads it, so all three start from the same
        // two categories.
        SaveItemTemplateLibrary(Folder() / fs::path(u8"模板.de35"), Categories({"A", "B"}));
        for (int w = 0; w < 3; ++w) {
            // Load first, then fill: the editor may still be open from an earlier case, and its
            // tree would otherwise keep the old categories.
            LoadItemTemplateFile(*frames[w]);
            Open<CDialogMoban>(w, 33006, &CPropertiesWnd::m_pDlgMoban).FillTemplateTree();
        }
    }

    // The window's template editor with the categories in its grid.
    CDialogMoban& TemplatesAtRoot(int window)
    {
        auto& editor = dynamic_cast<CDialogMoban&>(*Page(window).m_pDlgMoban);
        // With the root selected the grid lists the categories. The handler is called directly, so
        // the grid is filled even when the root was selected already.
        editor.m_pTree->SelectItem(editor.m_pTree->GetRootItem());
        editor.OnTreeSelChanged();
        return editor;
    }

    // The common groups 甲 and 乙 of the type 装修 as stored; each window's
    // groups dialog open on them.
    void WriteGroups()
    {
        // The dialogs are opened before the tables are rewritten, and the loop at the end makes
        // each one read the new content.
        for (int w = 0; w < 3; ++w)
            Open<CDialogChangyong>(w, 37349, &CPropertiesWnd::m_pDlgChangyong);
        {
            platform::Database db = OpenCommonGroups(CommonGroupsPath(Folder()));
            // Both tables are emptied, so groups saved by an earlier case cannot turn up in the
            // next one.
            db.Prepare("DELETE FROM Xiangguanxiang").Run();
            db.Prepare("DELETE FROM Zhuxiang").Run();
            int number = 0;
            for (const char* name : {"甲", "乙"}) {
                ++number;
                db.Prepare("INSERT INTO Zhuxiang (iCount, iShunxu, strMingcheng, strProjectType) VALUES (?, ?, ?, ?)")
                    .BindAll(number, number, std::string(name), std::string("装修"))
                    .Run();
                // iZhuCount holds the iCount of the group the item belongs to, here 1 for 甲 and 2
                // for 乙, so each group gets one related item.
                db.Prepare("INSERT INTO Xiangguanxiang (iCount, iZhuCount, strMingcheng, strProjectType) "
                           "VALUES (0, ?, ?, ?)")
                    .BindAll(number, std::string(name) + "相关", std::string("装修"))
                    .Run();
            }
        }
        // Runs after the block above has released its database, so the dialogs read what is
        // finished.
        for (int w = 0; w < 3; ++w)
            dynamic_cast<CDialogChangyong&>(*Page(w).m_pDlgChangyong).LoadCommonGroups();
    }

    // Not owned. It is fetched again once the project is loaded, and SetUp compares it with the
    // project of each view.
    Project* project = nullptr;
    // Project A's 一层 and 二层, project B's 一层.
    CChildFrame* frames[3] = {nullptr, nullptr, nullptr};
    SetRow m_savedWidths;
};

// ---- the increment variables, each window's editor with its own edit -----

void SelectCategory(CDialogMobanZj& editor, const char* name)
{
    // Walks only the direct children of the root; the cookie holds the place between the calls.
    // The handler is called by hand after the selection, so the grid lists the variables of the
    // category when this returns.
    wxTreeCtrl& tree = *editor.m_pTree;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree.GetFirstChild(tree.GetRootItem(), cookie); c.IsOk();
         c = tree.GetNextChild(tree.GetRootItem(), cookie))
        if (tree.GetItemText(c) == U(name)) {
            tree.SelectItem(c);
            editor.OnTreeSelChanged();
            return;
        }
    // Reports the missing category without stopping, so the caller goes on with whatever the grid
    // shows.
    ADD_FAILURE() << "no category " << name;
}

// Runs a list of cases through the same steps. The second window changes something and holds it
// unsaved while the first window changes and saves; then the second saves from a dialog that was
// filled before that. A save that wrote back the whole dialog would undo the first window's work.
// The cases run in order on one set of data, and some build on the one before.
TEST_F(SharedRecordsTest, EachWindowsSaveKeepsWhatTheOtherSaved)
{
    // 10 + 1.2, times 1. This is the figure before any change, so the 12.00 at the end can only
    // come from the saves.
    ASSERT_EQ(Shown(0, "小计"), "11.20");
    ManageFile store;
    using Page = CPropertiesWnd;
    // The cases are filled in by position, so the order of these members matters. The last three
    // have defaults and can be left out.
    struct Case {
        std::string name;
        // The second window's change made first and left unsaved, the first
        // window's change made and saved, then the second window's saved.
        std::function<void(SharedRecordsTest&, int window)> change;
        std::function<void(SharedRecordsTest&, int window)> save;
        // What the store holds after both saves, and what each window's
        // dialog shows after both.
        std::function<Texts()> stored;
        // May return more than the expected texts, unless exact is set.
        std::function<Texts(SharedRecordsTest&, int window)> shown;
        Texts expected;
        // The window that saves second: 1 of the same project, 2 of the other.
        int second = 1;
        // Whether each window shows exactly the expected texts.
        bool exact = false;
        // Run before the changes: what both windows then read.
        std::function<void(SharedRecordsTest&)> prepare;
    };
    // Reads the store anew at each call. The cases hold it and run later in this function, so
    // store and this lambda must be declared before them.
    const auto variables = [&] {
        Texts texts;
        for (const ZJ_Val& v : store.Access_ReadZJVal(project->Db()))
            texts.push_back(v.strLeibie + "&" + v.strName + "=" + v.strVal);
        return texts;
    };
    // The cases are only collected here; nothing in them runs before the loop at the end.
    std::vector<Case> cases;
    cases.push_back(
        {"系数 set in one window, 工日 in the other",
         [](SharedRecordsTest& t, int w) {
             auto& editor = t.Open<CDialogMobanZj>(w, 37537, &Page::m_pDlgMobanZj);
             SelectCategory(editor, "人工");
             // Column 2 holds the name and column 3 the value. Each window edits a different
             // variable of the same category.
             const long row = RowOf(editor.m_Grid, 2, w == 0 ? "系数" : "工日");
             Typed(editor, editor.m_Grid, CTemplateEditorDialog::IDC_GRID, row, 3, w == 0 ? "2" : "9");
         },
         [](SharedRecordsTest& t, int w) {
             Tool(*t.Page(w).m_pDlgMobanZj, frame::kTickSave);
         },
         variables,
         [](SharedRecordsTest& t, int w) {
             Texts texts;
             // The page's own map is listed as well as the editor's grid. Its keys join category
             // and name, as in 人工&系数.
             for (const auto& [key, value] : t.Page(w).m_mapIncrementValues.values)
                 texts.push_back(key + "=" + value);
             auto& editor = *dynamic_cast<CDialogMobanZj*>(t.Page(w).m_pDlgMobanZj);
             const Texts names = GridColumn(editor.m_Grid, 2), values = GridColumn(editor.m_Grid, 3);
             for (size_t i = 0; i < names.size(); ++i)
                 texts.push_back("shown " + names[i] + "=" + values[i]);
             return Sorted(texts);
         },
         {"人工&系数=2", "人工&工日=9"}});
    cases.push_back(
        {"a category added in one window, a variable renamed in the other",
         [](SharedRecordsTest& t, int w) {
             // The editor is not opened again: this case uses the one the case before left on the
             // page, together with its values 2 and 9.
             auto& editor = *dynamic_cast<CDialogMobanZj*>(t.Page(w).m_pDlgMobanZj);
             if (w == 0) {
                 // With the root selected, a new row is a category and not a variable. It is the
                 // last row of the grid, and its name goes into column 2.
                 editor.m_pTree->SelectItem(editor.m_pTree->GetRootItem());
                 editor.OnTreeSelChanged();
                 Tool(editor, frame::kTickAdd);
                 Typed(editor, editor.m_Grid, CTemplateEditorDialog::IDC_GRID, editor.m_Grid.RowGetCount() - 1, 2,
                       "材料");
             } else {
                 // Only the name changes. The value 9 has to stay with the variable, so 人工&工时=9 is
                 // expected.
                 SelectCategory(editor, "人工");
                 Typed(editor, editor.m_Grid, CTemplateEditorDialog::IDC_GRID, RowOf(editor.m_Grid, 2, "工日"), 2,
                       "工时");
             }
         },
         [](SharedRecordsTest& t, int w) { Tool(*t.Page(w).m_pDlgMobanZj, frame::kTickSave); },
         [&] {
             Texts texts = variables();
             // Categories are read apart from the variables, because 材料 has no variable and would
             // not show up among them.
             for (const std::string& c : store.Access_ReadZJLeibie(project->Db()))
                 texts.push_back("category " + c);
             return texts;
         },
         [](SharedRecordsTest& t, int w) {
             Texts texts;
             for (const auto& [key, value] : t.Page(w).m_mapIncrementValues.values)
                 texts.push_back(key + "=" + value);
             // The page keeps its categories in a list beside the values, and both have to follow
             // a save made in the other window.
             for (const auto& c : t.Page(w).m_listIncrementCategories)
                 texts.push_back("category " + c->strName);
             return Sorted(texts);
         },
         {"人工&系数=2", "人工&工时=9", "category 人工", "category 材料"}});
    // Both commands open the same kind of dialog. They differ in the page's pointer, in the column
    // of the name and in the table behind them.
    for (const int command : {32790, 33008}) {
        const bool main = command == 32790;
        wxWindow* Page::*member = main ? &Page::m_pDlgQingdanDingeAdded : &Page::m_pDlgXiangAdded;
        const long nameColumn = main ? 2 : 3;
        // main is captured by value, because the case runs after this loop has ended. The same
        // holds for the other values taken from the loop.
        const auto items = [&store, this, main] {
            Texts texts;
            if (main)
                for (const auto& r : store.Access_ReadQingdanDingeAdded(project->Db()))
                    texts.push_back(r[0]);
            else
                for (const auto& r : store.Access_ReadXiangguanxiangAdded(project->Db()))
                    texts.push_back(r[0]);
            return texts;
        };
        cases.push_back(
            {main ? "an added item deleted in one window, another renamed in the other"
                  : "an added related item deleted in one window, another renamed in the other",
             [command, member, nameColumn](SharedRecordsTest& t, int w) {
                 auto& dialog = t.Open<CDialogAddedItems>(w, command, member);
                 if (w == 0) {
                     // A delete needs the box ticked first; the command then takes the ticked
                     // rows. The change reaches the store only with the save.
                     Ticked(dialog, dialog.m_Grid, dialog.m_Grid.GetWindow()->GetId(),
                            RowOf(dialog.m_Grid, nameColumn, "甲"), 1);
                     Tool(dialog, frame::kTickDelete);
                 } else {
                     // This window still lists 甲 when it saves. Only 乙二 may remain: its save must
                     // not bring the deleted 甲 back.
                     Typed(dialog, dialog.m_Grid, dialog.m_Grid.GetWindow()->GetId(),
                           RowOf(dialog.m_Grid, nameColumn, "乙"), nameColumn, "乙二");
                 }
             },
             [member](SharedRecordsTest& t, int w) { Tool(*(t.Page(w).*member), frame::kTickSave); },
             items,
             [member, nameColumn](SharedRecordsTest& t, int w) {
                 return GridColumn(dynamic_cast<CDialogAddedItems&>(*(t.Page(w).*member)).m_Grid, nameColumn);
             },
             {"乙二"}});
    }
    // There is nothing to save later here, since the command writes at once. The change step is
    // therefore empty and the command stands in the save step.
    cases.push_back(
        {"a related item added in each window",
         [](SharedRecordsTest&, int) {},
         [](SharedRecordsTest& t, int w) {
             // The table is empty before, so the first window's row gets the number 1 and the
             // second window's gets 2.
             wxCommandEvent click(wxEVT_TOOL, 33020);   // 增加相关项
             t.Page(w).GetEventHandler()->ProcessEvent(click);
         },
         [this] {
             Texts numbers;
             auto query = App().m_dbSet->Prepare("SELECT iNum FROM Xiangguanxiang ORDER BY iShunxu, rowid");
             while (query.Step())
                 numbers.push_back(std::to_string(query.GetInt(0)));
             return numbers;
         },
         [](SharedRecordsTest& t, int w) {
             // The program's list every page shows holds both.
             Texts numbers;
             // Looks at the program's list too, so that a record missing or doubled there is
             // noticed even if the grids look right.
             for (const auto& record : wxGetApp().m_listXgx)
                 numbers.push_back(std::to_string(record->iNum));
             EXPECT_EQ(Sorted(numbers), (Texts{"1", "2"})) << "the program's list";
             numbers.clear();
             // Rows without a record are passed over; a missing number then shows up in the
             // comparison with 1 and 2.
             for (long row = 1; row < t.Page(w).RelatedGrid().RowGetCount(); ++row)
                 if (const Xgx* record = t.Page(w).RelatedRecord(row))
                     numbers.push_back(std::to_string(record->iNum));
             return numbers;
         },
         {"1", "2"}});
    using L = CDialogPeizhi::ConfigList;
    // One case for each of the seven lists, all through the same dialog. list is captured by
    // value, because the lambdas outlive this loop.
    for (const L list : {L::Fenbu, L::Buwei, L::Yongtu, L::Liguan, L::Beishu, L::Miaoshu, L::Find}) {
        const auto stored = [&store, this, list] {
            switch (list) {
            case L::Fenbu: return store.Access_ReadValues(project->Db(), ValueList::Fenbu);
            case L::Buwei: return store.Access_ReadValues(project->Db(), ValueList::Buwei);
            case L::Yongtu: return store.Access_ReadValues(project->Db(), ValueList::Yongtu);
            case L::Liguan: return store.Access_ReadLiguan(project->Db());
            case L::Beishu: return store.Access_ReadValues(project->Db(), ValueList::Beishu);
            case L::Miaoshu: return store.Access_ReadValues(project->Db(), ValueList::Miaoshu);
            // Find leaves the switch and is read after it, so the lambda returns a value on every
            // path.
            case L::Find: break;
            }
            return store.Access_ReadValues(project->Db(), ValueList::Find);
        };
        cases.push_back(
            {"the configuration list " + std::to_string(static_cast<int>(list)) + ", a value added in each window",
             [list](SharedRecordsTest& t, int w) {
                 auto& lists = t.Open<CDialogPeizhi>(w, 37422, &Page::m_pDlgPeizhi);
                 wxRadioButton* radio = lists.Radio(list);
                 // SetValue moves the mark but sends no event, so the click is sent by hand;
                 // without it the dialog would not switch to the list.
                 radio->SetValue(true);
                 wxCommandEvent clicked(wxEVT_RADIOBUTTON, radio->GetId());
                 clicked.SetEventObject(radio);
                 radio->GetEventHandler()->ProcessEvent(clicked);
                 Tool(lists, frame::kTickAdd);
                 // The add command makes a row with an empty value, and searching for the empty
                 // text finds it. 原 was in the list from the start, so three values are expected.
                 Typed(lists, lists.Grid(), CDialogPeizhi::IDC_GRID, RowOf(lists.Grid(), CDialogPeizhi::kValueColumn, ""),
                       CDialogPeizhi::kValueColumn, w == 0 ? "一" : "二");
             },
             [](SharedRecordsTest& t, int w) { Tool(*t.Page(w).m_pDlgPeizhi, frame::kTickSave); },
             [stored] { return Sorted(stored()); },
             [](SharedRecordsTest& t, int w) {
                 return Sorted(GridColumn(dynamic_cast<CDialogPeizhi&>(*t.Page(w).m_pDlgPeizhi).Grid(),
                                      CDialogPeizhi::kValueColumn));
             },
             {"一", "二", "原"}});
    }

    // ---- the program's files: every window of every project ----------------
    const auto templatesStored = [this] {
        Texts names;
        // Loads the file again at each call, so the check sees what was written and not what a
        // window holds in memory.
        const LibraryMap library = LoadItemTemplateLibrary(Folder() / fs::path(u8"模板.de35"));
        if (const auto type = library.find("装修"); type != library.end())
            for (const auto& category : type->second->listLeibie)
                names.push_back(category->strName);
        return names;
    };
    // Reads the direct children of the editor's tree. The editing was done in the grid, so the
    // tree has to follow the saves.
    const auto templatesShown = [](SharedRecordsTest& t, int w) {
        Texts names;
        wxTreeCtrl& tree = *dynamic_cast<CDialogMoban&>(*t.Page(w).m_pDlgMoban).m_pTree;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree.GetFirstChild(tree.GetRootItem(), cookie); c.IsOk();
             c = tree.GetNextChild(tree.GetRootItem(), cookie))
            names.push_back(platform::ToUtf8(tree.GetItemText(c)));
        return names;
    };
    const auto saveTemplates = [](SharedRecordsTest& t, int w) { Tool(*t.Page(w).m_pDlgMoban, frame::kTickSave); };
    // The same change twice: the second window is once 二层 of project A and once a window of
    // project B, because the template file belongs to the program and not to a project.
    for (const int second : {1, 2})
        cases.push_back({second == 1 ? "template categories renamed in two windows of one project"
                                     : "template categories renamed in windows of two projects",
                         [](SharedRecordsTest& t, int w) {
                             // Window 0 renames A to A1 and the second window B to B1. Each still
                             // shows the other's old name until the saves.
                             CDialogMoban& editor = t.TemplatesAtRoot(w);
                             Typed(editor, editor.m_Grid, CTemplateEditorDialog::IDC_GRID,
                                   RowOf(editor.m_Grid, 2, w == 0 ? "A" : "B"), 2, w == 0 ? "A1" : "B1");
                         },
                         saveTemplates, templatesStored, templatesShown, {"A1", "B1"}, second, true,
                         [](SharedRecordsTest& t) { t.WriteTemplates(); }});
    // Starts again from A and B. One window adds C, the other deletes B, so A and C must remain:
    // the second save may neither lose C nor keep B.
    cases.push_back({"a template category added in one window, another deleted in the other",
                     [](SharedRecordsTest& t, int w) {
                         CDialogMoban& editor = t.TemplatesAtRoot(w);
                         if (w == 0) {
                             Tool(editor, frame::kTickAdd);
                             Typed(editor, editor.m_Grid, CTemplateEditorDialog::IDC_GRID, RowOf(editor.m_Grid, 2, ""),
                                   2, "C");
                         } else {
                             // The box is ticked before the command, which takes the ticked rows.
                             Ticked(editor, editor.m_Grid, CTemplateEditorDialog::IDC_GRID,
                                    RowOf(editor.m_Grid, 2, "B"), 1);
                             Tool(editor, frame::kTickDelete);
                         }
                     },
                     saveTemplates, templatesStored, templatesShown, {"A", "C"}, 1, true,
                     [](SharedRecordsTest& t) { t.WriteTemplates(); }});
    const auto groupsStored = [this] {
        Texts names;
        platform::Database db = OpenCommonGroups(CommonGroupsPath(Folder()));
        // The rows come in no fixed order, which is enough because the loop below sorts both
        // sides.
        auto query = db.Prepare("SELECT strMingcheng FROM Zhuxiang WHERE strProjectType = '装修'");
        while (query.Step())
            names.push_back(query.GetText(0));
        return names;
    };
    // Column 3 of the main grid holds the names of the groups.
    const auto groupsShown = [](SharedRecordsTest& t, int w) {
        return GridColumn(dynamic_cast<CDialogChangyong&>(*t.Page(w).m_pDlgChangyong).m_gridMain, 3);
    };
    const auto saveGroups = [](SharedRecordsTest& t, int w) { Tool(*t.Page(w).m_pDlgChangyong, frame::kTickSave); };
    // Gives three cases: a rename within one project, a rename across two projects and a delete
    // within one. The fourth pairing is skipped.
    for (const bool rename : {true, false})
        for (const int second : {1, 2}) {
            if (!rename && second == 2)
                continue;
            cases.push_back(
                {std::string("a common group added in one window, another ") + (rename ? "renamed" : "deleted") +
                     (second == 1 ? " in the other of one project" : " in a window of another project"),
                 [rename](SharedRecordsTest& t, int w) {
                     // WriteGroups has opened the dialog in each window, so it is taken from the
                     // page here.
                     auto& groups = dynamic_cast<CDialogChangyong&>(*t.Page(w).m_pDlgChangyong);
                     const int grid = CDialogChangyong::IDC_GRID_MAIN;
                     if (w == 0) {
                         // The new group's row is found by its empty name, as with the other
                         // lists.
                         Tool(groups, frame::kTickAdd);
                         Typed(groups, groups.m_gridMain, grid, RowOf(groups.m_gridMain, 3, ""), 3, "丙");
                     } else if (rename) {
                         Typed(groups, groups.m_gridMain, grid, RowOf(groups.m_gridMain, 3, "乙"), 3, "乙二");
                     } else {
                         // Deletes 甲 while the other window adds 丙, so 乙 and 丙 are expected.
                         Ticked(groups, groups.m_gridMain, grid, RowOf(groups.m_gridMain, 3, "甲"), 1);
                         Tool(groups, frame::kTickDelete);
                     }
                 },
                 saveGroups, groupsStored, groupsShown,
                 rename ? Texts{"甲", "乙二", "丙"} : Texts{"乙", "丙"}, second, true,
                 [](SharedRecordsTest& t) { t.WriteGroups(); }});
        }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.prepare)
            c.prepare(*this);
        // In the first case the second window types 9 for 工日 before the first window saves 2 for
        // 系数. Its editor still holds 1.2 for 系数 when it saves, and the store must end with 2 and
        // 9.
        c.change(*this, c.second);
        c.change(*this, 0);
        c.save(*this, 0);
        c.save(*this, c.second);
        // The store is compared as a whole in every case, so a text too many fails as well as one
        // that is missing.
        EXPECT_EQ(Sorted(c.stored()), Sorted(c.expected));
        for (const int w : {0, c.second}) {
            const Texts shown = c.shown(*this, w);
            // Only the cases marked exact compare everything a window shows. For the others each
            // expected text must be found, and further texts are let through.
            if (c.exact)
                EXPECT_EQ(Sorted(shown), Sorted(c.expected)) << "window " << w;
            for (const std::string& text : c.expected)
                EXPECT_NE(std::find_if(shown.begin(), shown.end(),
                                       [&](const std::string& s) { return s == text || s == "shown " + text; }),
                          shown.end())
                    << "window " << w << " misses " << text;
        }
    }
    // The variable editors confirm their saves; nothing else is said.
    for (const wxString& text : m_messages.Texts())
        EXPECT_EQ(text, U("保存完毕"));
    // Each window's row counts 10 + 系数 as the other window saved it.
    for (const int w : {0, 1}) {
        // 10 + 2, times 1. 系数 was saved by window 0, so window 1 can show 12.00 only if it took
        // over the other window's value.
        EXPECT_EQ(Shown(w, "小计"), "12.00") << "window " << w;
        EXPECT_EQ(Shown(w, "合计"), "12.00") << "window " << w;
    }
}

// 导入模板文件 reaches every open window of every project at once: each
// template editor shows the imported categories, with no save or reopen.
TEST_F(SharedRecordsTest, AnImportedTemplateFileReachesEveryOpenWindowAtOnce)
{
    // All three editors start with A and B open, so what they show at the end must come from the
    // import.
    WriteTemplates();
    const fs::path file = Folder() / "in.mb";
    // The file has none of the categories A and B, so a window that was not reached is easy to
    // tell.
    SaveItemTemplateLibrary(file, Categories({"C", "D"}));

    RegisterProjectCommands();
    // The first chooser returns the file instead of asking the user. It refers to the local file,
    // so the previous choosers have to be back in place before this function ends.
    const ProjectCommandChoosers previous =
        SetProjectCommandChoosers({[&](wxWindow*, const wxString&) { return file; }, {}, {}, {}});
    const bool chosen = ChooseTreeCommand(Tree()->GetRootItem(), CManageTreeWnd::ID_IMPORT_TEMPLATE);
    // Done before the result is asserted, because a failed assertion leaves the function and would
    // skip it.
    SetProjectCommandChoosers(previous);
    ASSERT_TRUE(chosen);
    // Exactly one message, although three windows are updated.
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{U("模板文件导入完毕")});
    for (int w = 0; w < 3; ++w) {
        Texts names;
        wxTreeCtrl& tree = *dynamic_cast<CDialogMoban&>(*Page(w).m_pDlgMoban).m_pTree;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree.GetFirstChild(tree.GetRootItem(), cookie); c.IsOk();
             c = tree.GetNextChild(tree.GetRootItem(), cookie))
            names.push_back(platform::ToUtf8(tree.GetItemText(c)));
        // The order counts here, and A and B must be gone: the import replaces the categories and
        // does not add to them.
        EXPECT_EQ(names, (Texts{"C", "D"})) << "window " << w;
    }
}

// The manager opened on 楼层, the page adds a row with the floor 二层 (which
// puts 二层 into the floors); a plain switch to 房号 changed nothing, so it
// writes nothing, and 二层 stays.
TEST_F(SharedRecordsTest, APlainSwitchOfListsKeepsAFloorThePageAddedMeanwhile)
{
    using Page = CPropertiesWnd;
    auto& lists = Open<CDialogPeizhi>(0, 37422, &Page::m_pDlgPeizhi);
    // The dialog reads the floors now, before the page adds one. From here on its grid is older
    // than the store.
    ASSERT_EQ(GridColumn(lists.Grid(), CDialogPeizhi::kValueColumn), Texts{"原"});

    CPropertiesWnd& page = *frames[0]->m_wndAddPage;
    COrdaline* cad = frames[0]->GetCadControl();
    ASSERT_NE(cad, nullptr);
    // Two count elements give the row something to measure under the rule 个数.
    for (int i = 0; i < 2; ++i)
        cad->AddToCurrentMeasurement(cad->NewElement(element_kind::kCount));
    page.SetPropertyText(page.m_propName, U("插座"));
    page.SetPropertyText(page.m_propRule, U("个数"));
    page.SetPropertyText(page.m_propFloor, U("二层"));
    // The elements and fields were set by code, so the formula is brought up to date by hand
    // before the row is added.
    page.View()->RefreshAddPageFormula();
    auto* bar = dynamic_cast<wxToolBar*>(page.FindWindow(CPropertiesWnd::kAddBarId));
    ASSERT_NE(bar, nullptr);
    wxCommandEvent add(wxEVT_TOOL, 33023);   // 添加工程量
    // The event names the toolbar as its source and goes through the toolbar's handler, as a click
    // on the button would.
    add.SetEventObject(bar);
    bar->GetEventHandler()->ProcessEvent(add);
    ManageFile store;
    // The floor has to be stored by now, or the check after the switch would prove nothing. The
    // dialog is still open and has not been touched.
    ASSERT_EQ(store.Access_ReadValues(project->Db(), ValueList::Fenbu), (Texts{"原", "二层"}));

    wxRadioButton* radio = lists.Radio(CDialogPeizhi::ConfigList::Buwei);
    // Sends no event, so the click below is what makes the dialog switch.
    radio->SetValue(true);
    wxCommandEvent clicked(wxEVT_RADIOBUTTON, radio->GetId());
    clicked.SetEventObject(radio);
    radio->GetEventHandler()->ProcessEvent(clicked);
    // A switch that saved the grid as it was read, with 原 alone, would have removed 二层.
    EXPECT_EQ(store.Access_ReadValues(project->Db(), ValueList::Fenbu), (Texts{"原", "二层"}));
    // The grid now shows the other list, which holds 原 from the setup; 二层 must not appear in it.
    EXPECT_EQ(GridColumn(lists.Grid(), CDialogPeizhi::kValueColumn), Texts{"原"});
}

}  // namespace
}  // namespace managertest
