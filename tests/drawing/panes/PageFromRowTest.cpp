// A data row into the data-add page: 提取 (33017) copies what the
// extraction settings take, 修改选中行 (32996) moves the row itself out of
// the table into the page as one undo step.
#include "app/MainFrame.h"
#include "app/VeltranoApp.h"
#include "ui/MainToolBar.h"
#include "ui/ToolBarButtons.h"
#include "drawing/RowsWindowFixture.h"
#include "drawing/panes/PropertiesWnd.h"
#include "libraries/records/Xgx.h"
#include "drawing/ChildFrame.h"
#include "platform/WxText.h"

#include <iterator>
#include <mutex>
#include <utility>
#include <string>
#include <vector>

#include <wx/propgrid/propgrid.h>

namespace managertest {
namespace {

class PageFromRowTest : public UndoReplayWindowTest {
protected:
    CPropertiesWnd& Page() const { return *frame->m_wndAddPage; }

    // The data table's line of the row selected, then its command as the
    // pane's toolbar gives it.
    void OnLine(const RowData* row, int command)
    {
        ASSERT_NE(row, nullptr);
        table->Grid().GridSelectRow(table->LineOfRow(row));
        wxCommandEvent event(wxEVT_MENU, command);
        table->GetEventHandler()->ProcessEvent(event);
    }

    std::string Text(const wxPGProperty* property) const { return Page().PropertyText(property); }

    // One related item in the page's grid, ticked.
    void TickedRelatedItem(const char* name)
    {
        auto record = std::make_shared<Xgx>();
        record->strName = name;
        record->iNum = 1;
        wxGetApp().m_listXgx = {record};
        Page().RelatedGrid().RowSetCount(1);
        Page().FillRelatedItemGrid();
        Page().RelatedGrid().CellSetChecked(1, 1, 1);
    }
};

TEST_F(PageFromRowTest, ExtractionTakesWhatTheSettingsAskFor)
{
    ASSERT_NO_FATAL_FAILURE(Open([](Project& project) {
        RowData& wall = *project.pTable->listRow[0];
        wall.strGuige = "1层";
        wall.strFenbu = "F1";
        wall.strDian = "3";
        wall.strBeizhu = "墙用";
    }));
    Row(10)->strGong = "2+3=5";
    CPropertiesWnd& page = Page();
    SetTiqu& take = wxGetApp().AppSettings.m_setTiqu;
    int& dShown = wxGetApp().AppSettings.m_setZhuxiang.iD;
    struct Case {
        const char* name;
        std::vector<int SetTiqu::*> flags;
        int dShown;
        const char* dValue;   // the row's strXR
        // name, location, D value, rule, floor, decimals, use, formula
        std::vector<std::string> page;
    };
    const std::string old = "旧";
    const Case cases[] = {
        {"only the name", {&SetTiqu::iMingcheng}, 0, "3.2", {"墙面", old, old, old, old, old, old, old}},
        {"the D value after a colon", {&SetTiqu::iGuige}, 0, "3.2", {old, "1层:3.2", old, old, old, old, old, old}},
        {"the D value in its own cell", {&SetTiqu::iGuige}, 1, "3.2", {old, "1层", "3.2", old, old, old, old, old}},
        {"no D value leaves its cell", {&SetTiqu::iGuige}, 1, "", {old, "1层", old, old, old, old, old, old}},
        {"rule, floor, decimals, use and formula",
         {&SetTiqu::iGuize, &SetTiqu::iFenbu, &SetTiqu::iXiaoshu, &SetTiqu::iYongtu, &SetTiqu::iJisuanshi},
         0,
         "",
         {old, old, old, "长度", "F1", "3", "墙用", "2+3=5"}},
    };
    const std::vector<wxPGProperty*> shown = {page.m_propName,  page.m_propLocation, page.m_propDValue,
                                              page.m_propRule,  page.m_propFloor,    page.m_propDecimals,
                                              page.m_propUse};
    for (const Case& c : cases) {
        take = SetTiqu{};
        for (int SetTiqu::*flag : c.flags)
            take.*flag = 1;
        dShown = c.dShown;
        Row(10)->strXR = c.dValue;
        for (wxPGProperty* property : shown)
            page.SetPropertyText(property, platform::ToWx(old));
        page.FormulaText()->ChangeValue(platform::ToWx(old));
        TickedRelatedItem("踢脚");
        // A related line of the row extracts its main row.
        OnLine(Row(10)->listChild[0].get(), 33017);
        std::vector<std::string> got;
        for (wxPGProperty* property : shown)
            got.push_back(Text(property));
        got.push_back(platform::ToUtf8(page.FormulaText()->GetValue()));
        EXPECT_EQ(got, c.page) << c.name;
        EXPECT_EQ(page.RelatedGrid().CellGetChecked(1, 1), 0) << c.name << ": the related items are unticked";
    }
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_NE(Row(10), nullptr) << "extraction leaves the row where it is";
}

TEST_F(PageFromRowTest, ModifyingTakesTheRowIntoThePageAndUndoPutsItBack)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    RowData* floor = Row(11);
    floor->strFenbu = "F2";
    const std::string before = Dump();
    const CeliangColor colour = element[3]->color;
    TickedRelatedItem("踢脚");
    const std::vector<std::string> lines = Lines();

    // The row stays the table's and the store's, its elements' records
    // its own there, until its change is added.
    OnLine(Row(11), 32996);
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Row(11), floor);
    EXPECT_EQ(StoredRows(), (std::set<int>{10, 11, 12}));
    EXPECT_EQ(Lines(), lines);
    EXPECT_EQ(Keys(cad->CurrentMeasurement()), (std::set<int>{3, 4}));
    EXPECT_EQ(StoredLinks(11), (std::set<int>{3, 4}));
    for (int n : {3, 4}) {
        EXPECT_EQ(Plan().m_mapCeliang.count(n), 0u) << n;
        EXPECT_EQ(element[n]->iRowNum, -1) << n;
        EXPECT_EQ(element[n]->color.green, 255) << n;
        EXPECT_EQ(element[n]->color.red, 0) << n;
    }
    EXPECT_EQ(floor->listCL, (std::vector<int>{3, 4})) << "the row still names its elements";
    EXPECT_EQ(Page().m_pRowBeingModified, floor);
    EXPECT_EQ(Text(Page().m_propName), "地面");
    EXPECT_EQ(Text(Page().m_propFloor), "F2");
    EXPECT_EQ(Page().RelatedGrid().CellGetChecked(1, 1), 0);
    const CMFCToolBarMenuColorButton& button = wxGetApp().GetMainFrame()->GetMainToolBar().GetColorButton();
    EXPECT_EQ((std::vector<int>{button.red, button.green, button.blue}),
              (std::vector<int>{colour.red, colour.green, colour.blue}));
    ASSERT_EQ(Undo().size(), 1u);
    EXPECT_EQ(Undo().front()->m_iKind, 3);
    const std::string takenOut = Dump();

    UndoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(Row(11), floor);
    EXPECT_EQ(Page().m_pRowBeingModified, nullptr);
    RedoCommand();
    EXPECT_EQ(Dump(), takenOut);
    EXPECT_EQ(Page().m_pRowBeingModified, floor);

    // The row stays with a history that goes while the page names it.
    view->ClearUndoHistories();
    ASSERT_EQ(Page().m_pRowBeingModified, floor);
    EXPECT_EQ(Page().m_pRowBeingModified->iCount, 11);
    EXPECT_EQ(Page().m_pRowBeingModified->strFenbu, "F2");
}

TEST_F(PageFromRowTest, ACountRowTakesTheMeasuredLinesOutOfTheCurrentMeasurement)
{
    ASSERT_NO_FATAL_FAILURE(Open([this](Project&) { elements[2]->iFlag = 3; }));
    CCeliangLine* measured = Current();
    const std::string before = Dump();
    OnLine(Row(11), 32996);
    EXPECT_EQ(Keys(cad->CurrentMeasurement()), (std::set<int>{3, 4}));
    UndoCommand();
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(cad->CurrentElement(measured->iNum), measured);

    // A line row joins measured lines.
    OnLine(Row(10), 32996);
    EXPECT_EQ(Keys(cad->CurrentMeasurement()), (std::set<int>{1, 2, measured->iNum}));
}

TEST_F(PageFromRowTest, ModifyingChangesNothingInReviewAndWritesNothingToTheStore)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::string before = Dump();
    view->m_pProject->iShenji = 1;
    OnLine(Row(11), 32996);
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{wxString::FromUTF8("审核状态下不允许使用此功能！")});
    view->m_pProject->iShenji = 0;
    EXPECT_EQ(Dump(), before);

    // Taking a row into the page writes nothing: a store that refuses
    // every change of rows and elements does not stop it.
    m_messages.Clear();
    for (const char* table : {"Row", "RowChild", "celiangbiao"})
        for (const char* change : {"INSERT", "UPDATE", "DELETE"})
            Db().Prepare(std::string("CREATE TRIGGER refuse_") + change + "_" + table + " BEFORE " + change +
                         " ON " + table + " BEGIN SELECT RAISE(ABORT, 'refused'); END")
                .Run();
    OnLine(Row(11), 32996);
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Page().m_pRowBeingModified, Row(11));
    EXPECT_EQ(Text(Page().m_propName), "地面");
    EXPECT_EQ(StoredLinks(11), (std::set<int>{3, 4}));
}

// 修改选中行, then 添加工程量 as the user does: the row comes back under its
// id and order with its elements, and the page names no row any more.
TEST_F(PageFromRowTest, AModifiedRowIsAddedBackUnderItsIdAndOrder)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const int order = Row(11)->iShunxu;
    OnLine(Row(11), 32996);
    ASSERT_EQ(Page().m_pRowBeingModified, Row(11));
    ASSERT_FALSE(Page().FormulaText()->GetValue().empty());
    Command(frame, 33023);
    EXPECT_TRUE(m_messages.Shown().empty());
    ASSERT_NE(Row(11), nullptr);
    EXPECT_EQ(Row(11)->iShunxu, order);
    EXPECT_EQ(Row(11)->strMingcheng, "地面");
    EXPECT_EQ(StoredRows(), (std::set<int>{10, 11, 12}));
    for (int n : {3, 4}) {
        EXPECT_EQ(element[n]->iRowNum, 11) << n;
        EXPECT_EQ(StoredElements().count(n), 1u) << n;
    }
    EXPECT_EQ(Page().m_pRowBeingModified, nullptr);
}

TEST_F(PageFromRowTest, TheRowsChildRowsBecomeTickedRelatedItems)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TickedRelatedItem("清理");
    const int name = Page().FindColumnByHeader(wxString::FromUTF8("项目名称"));
    ASSERT_GT(name, 1);
    CVuRaVO& grid = Page().RelatedGrid();

    // Extraction: the children on top, ticked; the same item below goes.
    wxGetApp().AppSettings.m_setTiqu = SetTiqu{};
    wxGetApp().AppSettings.m_setTiqu.iXiang = 1;
    wxGetApp().AppSettings.m_setTiqu.iMingcheng = 1;
    OnLine(Row(12)->listChild[0].get(), 33017);
    ASSERT_EQ(grid.RowGetCount(), 3);
    for (long line : {1, 2})
        EXPECT_EQ(grid.CellGetChecked(line, 1), 1) << line;
    EXPECT_EQ(grid.CellGetValue(1, name), wxString::FromUTF8("清理"));
    EXPECT_EQ(grid.CellGetValue(2, name), wxString::FromUTF8("找平"));

    // Modifying: the same again, whatever the settings say.
    wxGetApp().AppSettings.m_setTiqu = SetTiqu{};
    TickedRelatedItem("踢脚");
    OnLine(Row(10), 32996);
    ASSERT_GE(grid.RowGetCount(), 2);
    EXPECT_EQ(grid.CellGetValue(1, name), wxString::FromUTF8("踢脚"));
    EXPECT_EQ(grid.CellGetChecked(1, 1), 1);
}

// The user's related-item template as stored and as the program holds it
// (name/rule), in its order.
std::vector<std::string> StoredTemplate()
{
    std::vector<std::string> items;
    auto q = wxGetApp().m_dbSet->Prepare("SELECT strName, strGuize FROM Xiangguanxiang ORDER BY iShunxu");
    while (q.Step())
        items.push_back(q.GetText(0) + "/" + q.GetText(1));
    return items;
}
std::vector<std::string> HeldTemplate()
{
    std::vector<std::string> items;
    for (const auto& record : wxGetApp().m_listXgx)
        items.push_back(record->strName + "/" + record->strGuize);
    return items;
}

// Extracting rows again and again (33017) takes the items their children
// name up to the top each time, a shown item of the same name and location
// being the one taken, so the grid never shows an item twice; the user's
// template, stored and held, stays as it was throughout.
TEST_F(PageFromRowTest, ExtractingAgainNeverShowsARelatedItemTwiceNorStoresOne)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    CPropertiesWnd& page = Page();
    CVuRaVO& grid = page.RelatedGrid();
    wxGetApp().m_listXgx.clear();
    grid.RowSetCount(1);
    page.FillRelatedItemGrid();
    const int name = page.FindColumnByHeader(wxString::FromUTF8("项目名称"));
    ASSERT_GT(name, 1);
    // The user's own 保温 and 找平, added and named in the grid.
    for (const char* item : {"找平", "保温"}) {
        page.AddRelatedRowFromRow(grid.RowGetCount() - 1);
        grid.CellSetValue(grid.RowGetCount() - 1, name, wxString::FromUTF8(item));
        page.StoreRelatedRowCells(grid.RowGetCount() - 1, name);
    }
    const std::vector<std::string> userTemplate{"找平/", "保温/"};
    ASSERT_EQ(StoredTemplate(), userTemplate);
    wxGetApp().AppSettings.m_setTiqu = SetTiqu{};
    wxGetApp().AppSettings.m_setTiqu.iXiang = 1;
    wxGetApp().AppSettings.m_setTiqu.iMingcheng = 1;

    const auto shown = [&] {
        std::vector<std::string> lines;
        for (long line = 1; line < grid.RowGetCount(); ++line)
            lines.push_back(platform::ToUtf8(grid.CellGetValue(line, name)) +
                            (grid.CellGetChecked(line, 1) == 1 ? "+" : ""));
        return lines;
    };
    const struct {
        int row;   // 10: 踢脚; 12: 清理, 找平
        std::vector<std::string> lines;
    } steps[] = {
        {10, {"踢脚+", "找平", "保温"}},
        {10, {"踢脚+", "找平", "保温"}},
        {12, {"清理+", "找平+", "踢脚", "保温"}},
        {10, {"踢脚+", "清理", "找平", "保温"}},
        {12, {"清理+", "找平+", "踢脚", "保温"}},
        {10, {"踢脚+", "清理", "找平", "保温"}},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        OnLine(Row(steps[i].row), 33017);
        EXPECT_EQ(shown(), steps[i].lines);
        EXPECT_EQ(StoredTemplate(), userTemplate);
        EXPECT_EQ(HeldTemplate(), userTemplate);
    }
    EXPECT_TRUE(m_messages.Shown().empty());
}

// With the factory 提取 settings a row's related items come onto the page
// with their own rules, while the template item of the same name keeps the
// rule the user gave it, stored and held; the add then makes the row's
// related row as the page shows it, and undo leaves the template as it was.
TEST_F(PageFromRowTest, ExtractionWithTheFactorySettingsLeavesTheRelatedItemTemplateAlone)
{
    ASSERT_NO_FATAL_FAILURE(Open([](Project& project) {
        project.pTable->listRow[0]->listChild[0]->strXGongshi = "长度*0.15";
    }));
    const SetTiqu& take = wxGetApp().AppSettings.m_setTiqu;
    ASSERT_EQ(take.iXiang, 1) << "the factory settings take the related items";
    ASSERT_EQ(take.iGuize, 1) << "and their rules";
    CPropertiesWnd& page = Page();
    CVuRaVO& grid = page.RelatedGrid();
    wxGetApp().m_listXgx.clear();
    grid.RowSetCount(1);
    page.FillRelatedItemGrid();
    const int name = page.FindColumnByHeader(wxString::FromUTF8("项目名称"));
    const int rule = page.FindColumnByHeader(wxString::FromUTF8("计算规则"));
    ASSERT_GT(name, 1);
    ASSERT_GT(rule, 1);
    // The user's template item 踢脚 with rule 长度, typed into the grid.
    page.AddRelatedRowFromRow(0);
    for (const auto& [column, text] : {std::pair{name, "踢脚"}, std::pair{rule, "长度"}}) {
        grid.CellSetValue(1, column, wxString::FromUTF8(text));
        page.StoreRelatedRowCells(1, column);
    }
    const std::vector<std::string> userTemplate{"踢脚/长度"};
    ASSERT_EQ(StoredTemplate(), userTemplate);
    ASSERT_EQ(HeldTemplate(), userTemplate);

    OnLine(Row(10), 33017);   // 提取
    ASSERT_EQ(grid.RowGetCount(), 2) << "the item shown is the one taken";
    EXPECT_EQ(grid.CellGetValue(1, name), wxString::FromUTF8("踢脚"));
    EXPECT_EQ(grid.CellGetValue(1, rule), wxString::FromUTF8("长度*0.15"));
    EXPECT_EQ(grid.CellGetChecked(1, 1), 1);
    EXPECT_EQ(StoredTemplate(), userTemplate);
    EXPECT_EQ(HeldTemplate(), userTemplate);

    // The row's own item goes with the add; the template still stands.
    {
        const auto lock = cad->LockData();
        CCeliangLine* e = Current();
        e->strL = "4";
        e->strX = "1";
    }
    page.SetPropertyText(page.m_propRule, wxString::FromUTF8("长度"));
    view->RefreshAddPageFormula();
    Command(frame, 33023);   // 添加工程量
    EXPECT_TRUE(m_messages.Shown().empty());
    const RowData& added = *view->m_pProject->pTable->listRow.back();
    ASSERT_EQ(added.listChild.size(), 1u);
    EXPECT_EQ(added.listChild[0]->strXGongshi, "长度*0.15");
    UndoCommand();
    EXPECT_EQ(StoredTemplate(), userTemplate);
    EXPECT_EQ(HeldTemplate(), userTemplate);
}

}  // namespace
}  // namespace managertest
