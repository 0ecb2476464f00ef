// Records two drawing windows of one project share: the increment variables,
// the added items, the related items and the value lists of 配置文件管理器. Each window saves
// its own change through its own dialog; the store and both windows then
// hold both changes, and a row counting with a variable counts with both.
#include "support/WxTestUtil.h"
#include "drawing/DrawingWindowFixture.h"
#include "app/VeltranoApp.h"
#include "drawing/panes/PropertiesWnd.h"
#include "libraries/DialogAddedItems.h"
#include "libraries/DialogMobanZj.h"
#include "libraries/records/Xgx.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/WxText.h"
#include "settings/DialogPeizhi.h"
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
    CVuRaVOEvent event(type, gridId);
    event.nRow = row;
    event.nCol = col;
    event.nType = 1;
    event.iChecked = value;
    dialog.GetEventHandler()->ProcessEvent(event);
}

void Typed(wxWindow& dialog, CVuRaVO& grid, int gridId, long row, long col, const char* text)
{
    grid.CellSetValue(row, col, U(text));
    SendGridEvent(dialog, gridId, EVT_VURAVO_CELL_END_EDIT, row, col);
}

void Ticked(wxWindow& dialog, CVuRaVO& grid, int gridId, long row, long col)
{
    grid.CellSetChecked(row, col, 1);
    SendGridEvent(dialog, gridId, EVT_VURAVO_CELL_CHECKBOX_CHECKED, row, col, 1);
}

void Tool(wxWindow& dialog, int command)
{
    wxCommandEvent click(wxEVT_TOOL, command);
    dialog.GetEventHandler()->ProcessEvent(click);
}

Texts GridColumn(const CVuRaVO& grid, long column)
{
    Texts texts;
    for (long row = 1; row < grid.RowGetCount(); ++row)
        texts.push_back(platform::ToUtf8(grid.CellGetValue(row, column)));
    return texts;
}

long RowOf(const CVuRaVO& grid, long column, const char* text)
{
    for (long row = 1; row < grid.RowGetCount(); ++row)
        if (grid.CellGetValue(row, column) == U(text))
            return row;
    return -1;
}

Texts Sorted(Texts texts)
{
    std::sort(texts.begin(), texts.end());
    return texts;
}

class SharedRecordsTest : public DrawingWindowTest {
public:
    // Project A with the drawings 一层 and 二层 of one plan; the variables
    // 人工 (系数 1.2, 工日 8); on each drawing a row "10" with the increment
    // {人工&系数}; the added main and related items 甲 and 乙; the value "原"
    // in each of the seven lists. Both drawings open, each in its window.
    void SetUp() override
    {
        ManagerTest::SetUp();
        MakePlan({{"墙", {0, 0}, {1000, 0}}});
        WriteToPlan([this](ManageFile& store, platform::Database& db) {
            Drawing second;
            second.strName = "二层";
            second.strFileName = "YZN2";
            store.Access_AddDraw(db, second);
            store.Access_WriteZJ(db, std::vector<std::string>{"人工"},
                                 std::vector<ZJ_Val>{{"人工", "系数", "1.2", "", 0}, {"人工", "工日", "8", "", 1}});
            int id = 10;
            for (const char* drawing : {"一层", "二层"}) {
                RowData row;
                row.iCount = id;
                row.iShunxu = id++;
                row.strMingcheng = "墙";
                row.strDrawName = drawing;
                row.strGong = "10";
                row.strDinge = "{人工&系数}";
                row.strXishu = "1";
                store.Access_AddRow(db, row);
            }
            for (const char* name : {"甲", "乙"}) {
                const std::string n = name;
                store.Access_WriteQingdanDingeAdded(db, n, "", "", "", "m");
                store.Access_WriteXiangguanxiangAdded(db, n, "", "", "", "", "", "个", "");
            }
            for (ValueList list : {ValueList::Fenbu, ValueList::Buwei, ValueList::Yongtu, ValueList::Beishu,
                                   ValueList::Miaoshu, ValueList::Find})
                store.Access_WriteValue(db, list, "原");
            store.Access_WriteLiguan(db, "", "原");
        });
        fs::copy_file(fs::path(a) / "YZN1", fs::path(a) / "YZN2");
        SetRow& widths = wxGetApp().AppSettings.m_setRow;
        m_savedWidths = widths;
        widths.iGong = widths.iDinge = widths.iXiaoji = widths.iBeishu = 60;
        ASSERT_NO_FATAL_FAILURE(Start());
        Click(Find({"A"}));
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] {
            const Project* project = FindProject("A");
            return project && project->database && project->pTable->listRow.size() == 2;
        }, 10s));
        project = FindProject("A");
        for (const char* drawing : {"一层", "二层"}) {
            DoubleClick(Find({"A", drawing}));
            testsupport::RunEventLoopFor(100ms);
        }
        for (wxMDIChildFrame* child : m_mainFrame->ChildFrames())
            if (auto* f = dynamic_cast<CChildFrame*>(child)) {
                auto* view = dynamic_cast<CVeltranoView*>(f->GetView());
                ASSERT_NE(view, nullptr);
                (view->m_pDrawing->strName == "一层" ? frames[0] : frames[1]) = f;
            }
        ASSERT_NE(frames[0], nullptr);
        ASSERT_NE(frames[1], nullptr);
    }

    void TearDown() override
    {
        wxGetApp().AppSettings.m_setRow = m_savedWidths;
        DrawingWindowTest::TearDown();
    }

    CPropertiesWnd& Page(int window) { return *frames[window]->m_wndAddPage; }

    // The page's dialog of the command, opened as its toolbar button does.
    template <class Dialog>
    Dialog& Open(int window, int command, wxWindow* CPropertiesWnd::*member)
    {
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
        const RowData* row = project->pTable->FindRow(10 + window);
        const long line = table.LineOfRow(row);
        const int column = table.FindColumnByHeader(U(header));
        if (line < 0 || column < 0)
            return "(not shown)";
        return platform::ToUtf8(table.Grid().CellGetValue(line, column));
    }

    Project* project = nullptr;
    CChildFrame* frames[2] = {nullptr, nullptr};
    SetRow m_savedWidths;
};

// ---- the increment variables, each window's editor with its own edit -----

void SelectCategory(CDialogMobanZj& editor, const char* name)
{
    wxTreeCtrl& tree = *editor.m_pTree;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree.GetFirstChild(tree.GetRootItem(), cookie); c.IsOk();
         c = tree.GetNextChild(tree.GetRootItem(), cookie))
        if (tree.GetItemText(c) == U(name)) {
            tree.SelectItem(c);
            editor.OnTreeSelChanged();
            return;
        }
    ADD_FAILURE() << "no category " << name;
}

TEST_F(SharedRecordsTest, EachWindowsSaveKeepsWhatTheOtherSaved)
{
    ASSERT_EQ(Shown(0, "小计"), "11.20");
    ManageFile store;
    using Page = CPropertiesWnd;
    struct Case {
        std::string name;
        // The second window's change made first and left unsaved, the first
        // window's change made and saved, then the second window's saved.
        std::function<void(SharedRecordsTest&, int window)> change;
        std::function<void(SharedRecordsTest&, int window)> save;
        // What the store holds after both saves, and what each window's
        // dialog shows after both.
        std::function<Texts()> stored;
        std::function<Texts(SharedRecordsTest&, int window)> shown;
        Texts expected;
    };
    const auto variables = [&] {
        Texts texts;
        for (const ZJ_Val& v : store.Access_ReadZJVal(project->Db()))
            texts.push_back(v.strLeibie + "&" + v.strName + "=" + v.strVal);
        return texts;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"系数 set in one window, 工日 in the other",
         [](SharedRecordsTest& t, int w) {
             auto& editor = t.Open<CDialogMobanZj>(w, 37537, &Page::m_pDlgMobanZj);
             SelectCategory(editor, "人工");
             const long row = RowOf(editor.m_Grid, 2, w == 0 ? "系数" : "工日");
             Typed(editor, editor.m_Grid, CTemplateEditorDialog::IDC_GRID, row, 3, w == 0 ? "2" : "9");
         },
         [](SharedRecordsTest& t, int w) {
             Tool(*t.Page(w).m_pDlgMobanZj, frame::kTickSave);
         },
         variables,
         [](SharedRecordsTest& t, int w) {
             Texts texts;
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
             auto& editor = *dynamic_cast<CDialogMobanZj*>(t.Page(w).m_pDlgMobanZj);
             if (w == 0) {
                 editor.m_pTree->SelectItem(editor.m_pTree->GetRootItem());
                 editor.OnTreeSelChanged();
                 Tool(editor, frame::kTickAdd);
                 Typed(editor, editor.m_Grid, CTemplateEditorDialog::IDC_GRID, editor.m_Grid.RowGetCount() - 1, 2,
                       "材料");
             } else {
                 SelectCategory(editor, "人工");
                 Typed(editor, editor.m_Grid, CTemplateEditorDialog::IDC_GRID, RowOf(editor.m_Grid, 2, "工日"), 2,
                       "工时");
             }
         },
         [](SharedRecordsTest& t, int w) { Tool(*t.Page(w).m_pDlgMobanZj, frame::kTickSave); },
         [&] {
             Texts texts = variables();
             for (const std::string& c : store.Access_ReadZJLeibie(project->Db()))
                 texts.push_back("category " + c);
             return texts;
         },
         [](SharedRecordsTest& t, int w) {
             Texts texts;
             for (const auto& [key, value] : t.Page(w).m_mapIncrementValues.values)
                 texts.push_back(key + "=" + value);
             for (const auto& c : t.Page(w).m_listIncrementCategories)
                 texts.push_back("category " + c->strName);
             return Sorted(texts);
         },
         {"人工&系数=2", "人工&工时=9", "category 人工", "category 材料"}});
    for (const int command : {32790, 33008}) {
        const bool main = command == 32790;
        wxWindow* Page::*member = main ? &Page::m_pDlgQingdanDingeAdded : &Page::m_pDlgXiangAdded;
        const long nameColumn = main ? 2 : 3;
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
                     Ticked(dialog, dialog.m_Grid, dialog.m_Grid.GetWindow()->GetId(),
                            RowOf(dialog.m_Grid, nameColumn, "甲"), 1);
                     Tool(dialog, frame::kTickDelete);
                 } else {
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
    cases.push_back(
        {"a related item added in each window",
         [](SharedRecordsTest&, int) {},
         [](SharedRecordsTest& t, int w) {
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
             for (const auto& record : wxGetApp().m_listXgx)
                 numbers.push_back(std::to_string(record->iNum));
             EXPECT_EQ(Sorted(numbers), (Texts{"1", "2"})) << "the program's list";
             numbers.clear();
             for (long row = 1; row < t.Page(w).RelatedGrid().RowGetCount(); ++row)
                 if (const Xgx* record = t.Page(w).RelatedRecord(row))
                     numbers.push_back(std::to_string(record->iNum));
             return numbers;
         },
         {"1", "2"}});
    using L = CDialogPeizhi::ConfigList;
    for (const L list : {L::Fenbu, L::Buwei, L::Yongtu, L::Liguan, L::Beishu, L::Miaoshu, L::Find}) {
        const auto stored = [&store, this, list] {
            switch (list) {
            case L::Fenbu: return store.Access_ReadValues(project->Db(), ValueList::Fenbu);
            case L::Buwei: return store.Access_ReadValues(project->Db(), ValueList::Buwei);
            case L::Yongtu: return store.Access_ReadValues(project->Db(), ValueList::Yongtu);
            case L::Liguan: return store.Access_ReadLiguan(project->Db());
            case L::Beishu: return store.Access_ReadValues(project->Db(), ValueList::Beishu);
            case L::Miaoshu: return store.Access_ReadValues(project->Db(), ValueList::Miaoshu);
            case L::Find: break;
            }
            return store.Access_ReadValues(project->Db(), ValueList::Find);
        };
        cases.push_back(
            {"the configuration list " + std::to_string(static_cast<int>(list)) + ", a value added in each window",
             [list](SharedRecordsTest& t, int w) {
                 auto& lists = t.Open<CDialogPeizhi>(w, 37422, &Page::m_pDlgPeizhi);
                 wxRadioButton* radio = lists.Radio(list);
                 radio->SetValue(true);
                 wxCommandEvent clicked(wxEVT_RADIOBUTTON, radio->GetId());
                 clicked.SetEventObject(radio);
                 radio->GetEventHandler()->ProcessEvent(clicked);
                 Tool(lists, frame::kTickAdd);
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

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(*this, 1);
        c.change(*this, 0);
        c.save(*this, 0);
        c.save(*this, 1);
        EXPECT_EQ(Sorted(c.stored()), Sorted(c.expected));
        for (const int w : {0, 1}) {
            const Texts shown = c.shown(*this, w);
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
        EXPECT_EQ(Shown(w, "小计"), "12.00") << "window " << w;
        EXPECT_EQ(Shown(w, "合计"), "12.00") << "window " << w;
    }
}

// The manager opened on 楼层, the page adds a row with the floor 二层 (which
// puts 二层 into the floors); a plain switch to 房号 changed nothing, so it
// writes nothing, and 二层 stays.
TEST_F(SharedRecordsTest, APlainSwitchOfListsKeepsAFloorThePageAddedMeanwhile)
{
    using Page = CPropertiesWnd;
    auto& lists = Open<CDialogPeizhi>(0, 37422, &Page::m_pDlgPeizhi);
    ASSERT_EQ(GridColumn(lists.Grid(), CDialogPeizhi::kValueColumn), Texts{"原"});

    CPropertiesWnd& page = *frames[0]->m_wndAddPage;
    COrdaline* cad = frames[0]->GetCadControl();
    ASSERT_NE(cad, nullptr);
    for (int i = 0; i < 2; ++i)
        cad->AddToCurrentMeasurement(cad->NewElement(element_kind::kCount));
    page.SetPropertyText(page.m_propName, U("插座"));
    page.SetPropertyText(page.m_propRule, U("个数"));
    page.SetPropertyText(page.m_propFloor, U("二层"));
    page.View()->RefreshAddPageFormula();
    auto* bar = dynamic_cast<wxToolBar*>(page.FindWindow(CPropertiesWnd::kAddBarId));
    ASSERT_NE(bar, nullptr);
    wxCommandEvent add(wxEVT_TOOL, 33023);   // 添加工程量
    add.SetEventObject(bar);
    bar->GetEventHandler()->ProcessEvent(add);
    ManageFile store;
    ASSERT_EQ(store.Access_ReadValues(project->Db(), ValueList::Fenbu), (Texts{"原", "二层"}));

    wxRadioButton* radio = lists.Radio(CDialogPeizhi::ConfigList::Buwei);
    radio->SetValue(true);
    wxCommandEvent clicked(wxEVT_RADIOBUTTON, radio->GetId());
    clicked.SetEventObject(radio);
    radio->GetEventHandler()->ProcessEvent(clicked);
    EXPECT_EQ(store.Access_ReadValues(project->Db(), ValueList::Fenbu), (Texts{"原", "二层"}));
    EXPECT_EQ(GridColumn(lists.Grid(), CDialogPeizhi::kValueColumn), Texts{"原"});
}

}  // namespace
}  // namespace managertest
