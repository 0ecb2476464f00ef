// 添加工程量 (33023): the page and the current measurement become a row
// with its related-item rows, stored whole or not at all, and one undo step;
// related items added to an existing row; the D value from the norm library,
// else the item templates; the page and the table floated, and the window's
// Enter key.
#include "drawing/RowsWindowFixture.h"
#include "app/VeltranoApp.h"
#include "calc/IncrementVariables.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/Chexiao.h"
#include "drawing/ChildFrame.h"
#include "libraries/records/Xgx.h"
#include "libraries/records/LibraryRecords.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/UndoPayloads.h"
#include "platform/Message.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "support/NormLibraryFile.h"
#include "tables/fill/TableFill.h"
#include "ui/CommandIds.h"

#include <wx/aui/floatpane.h>
#include <wx/aui/framemanager.h>
#include <wx/datetime.h>
#include <wx/grid.h>
#include <wx/propgrid/propgrid.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace managertest {
namespace {

// The fixture's tests share one pattern: fill the page with SetCell and TickItems, give it a
// formula, take a Dump of what is stored, run the add, then compare the Dump, the id counter, the
// recorded messages and the undo list. The page and the table are windows of the frame that the
// base fixture opens, so the two pointers are valid from the end of SetUp until the base's
// TearDown.
class AddDataTest : public UndoReplayWindowTest {
protected:
    void SetUp() override
    {
        UndoReplayWindowTest::SetUp();
        // Open contains fatal assertions of its own, and those return only from Open. The wrapper
        // stops SetUp as well, so the frame is not dereferenced below when opening failed.
        ASSERT_NO_FATAL_FAILURE(Open());
        page = frame->m_wndAddPage;
        table = frame->m_wndOutput;
    }
    void TearDown() override
    {
        // The list of related items belongs to the application object, which outlives the single
        // test. Without this the items of one test would still be there for the next.
        wxGetApp().m_listXgx.clear();
        UndoReplayWindowTest::TearDown();
    }

    // Two measured areas, 10 and 5.5, and the page formula over them.
    std::vector<CCeliangLine*> MeasureTwoAreas()
    {
        // The returned pointers refer to elements the canvas side keeps. Tests hold on to them to
        // see what an add, or a refused add, does to the very same objects, for instance whether
        // iRowNum changes from -1 to a row's id.
        std::vector<CCeliangLine*> made;
        {
            // The lock covers creating the elements and setting their texts, and its block ends
            // before the page formula is refreshed, so the refresh runs with complete elements and
            // without this lock held.
            const auto lock = cad->LockData();
            for (const char* area : {"10", "5.5"}) {
                CCeliangLine* e = Current();
                e->strS = area;
                e->strX = "1";
                made.push_back(e);
            }
        }
        view->RefreshAddPageFormula();
        return made;
    }
    // The related-item grid shows these items (name, rule), all ticked.
    void TickItems(const std::vector<std::pair<const char*, const char*>>& items)
    {
        // A null rule or name is not possible here because the texts are copied into strings; an
        // empty one is, and tests use it to provoke a refusal. An empty list leaves the grid with
        // its header row alone, so the add makes no related rows.
        std::vector<std::shared_ptr<Xgx>> list;
        for (const auto& [name, rule] : items) {
            auto record = std::make_shared<Xgx>();
            record->strName = name;
            record->strGuize = rule;
            record->strDanwei = "m";
            list.push_back(record);
        }
        wxGetApp().m_listXgx = list;
        // Cutting the grid to one row keeps the header and drops the rows of an earlier call, so
        // calling this twice replaces the items and does not add to them.
        page->RelatedGrid().RowSetCount(1);
        page->FillRelatedItemGrid();
        // Row 0 is the header, so the items start at row 1, which is also the number the refusal
        // messages give them. Column 1 holds the tick.
        for (long row = 1; row < page->RelatedGrid().RowGetCount(); ++row)
            page->RelatedGrid().CellSetChecked(row, 1, 1);
    }
    void SetCell(wxPGProperty* cell, const char* text) { page->SetPropertyText(cell, wxString::FromUTF8(text)); }
    // Needs at least one row in the project, as back() on an empty list is undefined. The list
    // keeps ownership of the row. The last row in the list is the one added last, which need not
    // be the one with the highest order number.
    RowData* LastRow() const { return view->m_pProject->pTable->listRow.back().get(); }
    // The counter holds the last id handed out. Rows and related rows draw from the same counter:
    // with the counter at n, a row with two related items takes n+1, n+2 and n+3.
    int Counter() const { return view->m_pProject->pTable->iRowCount; }
    // 添加页上勾选的相关项添加到本组, in the data table's context menu on the row's line.
    void AddTickedItemsToTheGroupOf(const RowData& row)
    {
        ChooseInContextMenu(table->LineOfRow(&row), cmd::ID_TABLE_RELATED_TO_GROUP);
    }
    // How often the settings remember the rule as a related item's.
    static int Remembered(const char* rule)
    {
        // The count query yields a row even when nothing matches, giving 0. The -1 therefore
        // stands for a query that gave no row, and cannot be mistaken for a rule that is not
        // remembered.
        auto q = wxGetApp().m_dbSet->Prepare("SELECT COUNT(*) FROM Set_Guize WHERE strGuize=? AND strFlag='相关项'");
        q.Bind(1, std::string(rule));
        return q.Step() ? q.GetInt(0) : -1;
    }

    CPropertiesWnd* page = nullptr;
    COutputWnd* table = nullptr;
};

TEST_F(AddDataTest, ThePageBecomesARowWithItsRelatedRowsAndUndoTakesItAllBack)
{
    const std::vector<CCeliangLine*> measured = MeasureTwoAreas();
    ASSERT_EQ(page->FormulaText()->GetValue(), "10.00+5.50=15.50");
    // The rule's keyword is replaced by the measured values, in brackets when there are several,
    // so that the factor applies to the whole sum: 面积*2 becomes (10.00+5.50)*2=31.00, where
    // 10.00+5.50*2 would give 21.00.
    TickItems({{"刷漆", "面积*2"}, {"保温", "面积"}});
    SetCell(page->m_propName, "镀锌钢管");
    // One cell carries two values: the text before the full-width colon becomes strGuige and the
    // number after it strXR. The related rows are expected to carry the same 25.
    SetCell(page->m_propLocation, "镀锌钢管：25");
    SetCell(page->m_propFloor, "一层");
    // Taken after the page is filled and before the command, so that the comparison after the undo
    // covers exactly what the add changed.
    const std::string before = Dump();
    const int counter = Counter();

    platform::MessageRecorder messages;
    Command(frame, 33023);   // 功能 > 添加数据到工程
    EXPECT_TRUE(messages.Texts().empty());
    RowData& row = *LastRow();
    EXPECT_EQ(row.strMingcheng, "镀锌钢管");
    EXPECT_EQ(row.strGuige, "镀锌钢管");
    EXPECT_EQ(row.strXR, "25");
    EXPECT_EQ(row.strGong, "10.00+5.50=15.50");
    EXPECT_EQ(row.iCount, counter + 1);
    // The project opens with three top-level rows, so the new one is fourth. This is the order
    // number shown in front of the line, and is independent of the id in iCount checked above.
    EXPECT_EQ(row.iShunxu, 4);
    // A row refers to its elements by number. The numbers are read after the add and compared with
    // the row's list in the order of measuring; the related rows refer to the same two elements.
    const std::vector<int> numbers{measured[0]->iNum, measured[1]->iNum};
    EXPECT_EQ(row.listCL, numbers);
    ASSERT_EQ(row.listChild.size(), 2u);
    const struct {
        const char* name;
        const char* formula;
    } children[] = {{"刷漆", "(10.00+5.50)*2=31.00"}, {"保温", "(10.00+5.50)=15.50"}};
    for (std::size_t i = 0; i < 2; ++i) {
        const RowData& child = *row.listChild[i];
        EXPECT_EQ(child.strMingcheng, children[i].name);
        EXPECT_EQ(child.strGong, children[i].formula);
        EXPECT_EQ(child.iCount, counter + 2 + static_cast<int>(i));
        EXPECT_EQ(child.listCL, numbers);
        EXPECT_EQ(child.strFenbu, "一层");
        EXPECT_EQ(child.strXR, "25");
        EXPECT_EQ(StoredText("RowChild", "strGong", child.iCount), children[i].formula);
    }
    // One row and two related rows used three ids. The stored counter is compared too, a few lines
    // below, because ids would be handed out twice after reopening if the stored one lagged
    // behind.
    EXPECT_EQ(Counter(), counter + 3);
    EXPECT_EQ(StoredText("Row", "strGuige", row.iCount), "镀锌钢管");
    EXPECT_EQ(StoredLinks(row.iCount), (std::set<int>(numbers.begin(), numbers.end())));
    EXPECT_EQ(ManageFile(view->m_strAppFolderA).Access_ReadRowCount(Db()), counter + 3);
    for (CCeliangLine* e : measured) {
        // The plan now holds the very objects that were measured, keyed by their number, and not
        // copies of them. In turn each element names its row by the row's id, not by its order
        // number.
        EXPECT_EQ(Plan().m_mapCeliang.at(e->iNum), e);
        EXPECT_EQ(e->iRowNum, row.iCount);
    }
    EXPECT_TRUE(!cad->HoldsCurrentElements());
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"4 镀锌钢管", "4.1 刷漆", "4.2 保温"}));
    // After a successful add the formula goes, since its elements now belong to a row, while the
    // name stays for the next measurement.
    EXPECT_EQ(page->FormulaText()->GetValue(), "");
    EXPECT_EQ(page->PropertyText(page->m_propName), "镀锌钢管");
    EXPECT_EQ(ManageFile(view->m_strAppFolderA).Access_ReadValues(Db(), ValueList::Fenbu),
              std::vector<std::string>{"一层"});
    ASSERT_EQ(Undo().size(), 1u);

    UndoCommand();
    EXPECT_TRUE(messages.Texts().empty());
    EXPECT_EQ(Dump(), before);
    RedoCommand();
    // The undo keeps the row object alive and the redo puts the same object back, which is why the
    // reference taken before the undo can still be compared here. Other undo steps that point to
    // the row rely on the address staying the same.
    EXPECT_EQ(LastRow(), &row);
    EXPECT_EQ(StoredLinks(row.iCount), (std::set<int>(numbers.begin(), numbers.end())));
}

TEST_F(AddDataTest, ARefusedAddLeavesPageMeasurementRowUnderChangeAndDatabaseAsTheyWere)
{
    const std::vector<CCeliangLine*> measured = MeasureTwoAreas();
    // Any stored row serves here. It is put in m_pRowBeingModified before each add to show that a
    // refusal does not drop the row under change.
    const RowData* wall = Row(10);
    // Balanced, but deeper than the evaluator goes.
    const std::string deep = std::string(1001, '(') + "1" + std::string(1001, ')');
    // The cases cover the page's own fields, then the formula, then the related items. In
    // (1+2))*(3 the brackets are equal in number, two of each, but the second closing one comes
    // before its opening one, so a check that merely compares the totals would let it pass.
    // 1e300*1e300 has two valid factors whose product, 1e600, exceeds what a double can hold.
    const struct {
        const char* name;
        const char* formula;
        std::vector<std::pair<const char*, const char*>> items;
        const char* message;
    } cases[] = {
        {"", "10.00+5.50=15.50", {}, "项目名称、工程量项不能为空！"},
        // Full-width blanks, as a Chinese input method types them, name nothing either.
        {"\u3000", "10.00+5.50=15.50", {}, "项目名称、工程量项不能为空！"},
        {" \u3000\u3000 ", "10.00+5.50=15.50", {}, "项目名称、工程量项不能为空！"},
        {"镀锌钢管", "", {}, "项目名称、工程量项不能为空！"},
        {"镀锌钢管", "[1+2", {}, "注释中的符号不匹配！"},
        {"镀锌钢管", "(1+2", {}, "主项公式中的括号不匹配！"},
        {"镀锌钢管", "(1+2))*(3", {}, "主项公式中的括号不匹配！"},
        {"镀锌钢管", deep.c_str(), {}, "主项公式的括号嵌套超过1000层！"},
        {"镀锌钢管", "(1+2)*<(>3+", {}, "主项公式错误！"},
        {"镀锌钢管", "1/0", {}, "除数为0！"},
        {"镀锌钢管", "1e300*1e300", {}, "主项公式的数值太大！"},
        {"镀锌钢管", "2*Q", {}, "主项公式中有没有值的名称！"},
        {"镀锌钢管", "10.00+5.50=15.50", {{"刷漆", "面积"}, {"保温", ""}}, "相关项序号2，名称和计算规则不能为空！"},
        {"镀锌钢管", "10.00+5.50=15.50", {{"", "面积"}}, "相关项序号1，名称和计算规则不能为空！"},
        {"镀锌钢管", "10.00+5.50=15.50", {{"\u3000", "面积"}}, "相关项序号1，名称和计算规则不能为空！"},
    };
    // Each pass sets the items, the name, the formula and the row under change anew, so that no
    // case depends on what the one before left on the page.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message + std::string(" ") + c.formula);
        TickItems(c.items);
        SetCell(page->m_propName, c.name);
        // ChangeValue sets the text without sending a text event, so the page gets the formula
        // exactly as given and no handler reacts to it.
        page->FormulaText()->ChangeValue(c.formula);
        page->m_pRowBeingModified = const_cast<RowData*>(wall);
        const std::string before = Dump();
        const int counter = Counter();
        platform::MessageRecorder messages;
        page->OnAddDataToProject();
        // Comparing the whole list checks two things at once: the wording, and that a single
        // message appears even where a page could be faulted in more than one way.
        EXPECT_EQ(messages.Texts(), std::vector<wxString>{wxString::FromUTF8(c.message)});
        EXPECT_EQ(Dump(), before);
        EXPECT_EQ(Counter(), counter);
        EXPECT_EQ(page->m_pRowBeingModified, wall);
        EXPECT_EQ(page->FormulaText()->GetValue(), c.formula);
        EXPECT_TRUE(Undo().empty());
    }
    // The pointer was set by hand and not by the command that takes a row into the page, so it is
    // cleared by hand; otherwise the add below would still count as changing the wall row.
    page->m_pRowBeingModified = nullptr;
    for (CCeliangLine* e : measured)
        EXPECT_EQ(e->iRowNum, -1);
    // The floors typed so far are remembered although nothing was added.
    SetCell(page->m_propFloor, "三层");
    page->FormulaText()->ChangeValue("1/0");
    platform::MessageRecorder messages;
    page->OnAddDataToProject();
    EXPECT_EQ(ManageFile(view->m_strAppFolderA).Access_ReadValues(Db(), ValueList::Fenbu),
              std::vector<std::string>{"三层"});
}

// A bracket the user left open (or closed twice) in the page's rule: the
// formula the page builds from it cannot be counted, and the refusal names
// 计算规则, where the user typed it, not the formula the page made of it.
TEST_F(AddDataTest, ABracketLeftOpenInThePagesRuleIsRefusedNamingTheRule)
{
    MeasureTwoAreas();
    TickItems({});
    SetCell(page->m_propName, "镀锌钢管");
    // Balanced, but deeper than the evaluator goes.
    const std::string deep = std::string(1001, '(') + "面积" + std::string(1001, ')');
    // The first two cases fail by bracket count, one too few and one too many. The third is
    // balanced with 1001 levels, one more than the 1000 the message allows.
    const std::pair<std::string, const char*> cases[] = {
        {"面积*(2", "计算规则中的括号不匹配！"},
        {"(面积*2))", "计算规则中的括号不匹配！"},
        {deep, "计算规则的括号嵌套超过1000层！"},
    };
    for (const auto& [rule, message] : cases) {
        // The third rule is over two thousand characters long; its first 20 are enough to tell the
        // cases apart in a failure report.
        SCOPED_TRACE(rule.substr(0, 20));
        SetCell(page->m_propRule, rule.c_str());
        // Setting the cell's text does not by itself count as the user leaving the cell. Ending
        // the edit is what makes the page build its formula from the new rule.
        page->m_propRule->OnEndEdit();
        const std::string before = Dump();
        platform::MessageRecorder messages;
        Command(frame, cmd::ID_ADD_DATA);
        EXPECT_EQ(messages.Texts(), std::vector<wxString>{wxString::FromUTF8(message)})
            << platform::ToUtf8(page->FormulaText()->GetValue()).substr(0, 40);
        EXPECT_EQ(Dump(), before);
        EXPECT_TRUE(Undo().empty());
    }
}

TEST_F(AddDataTest, FiguresTheRowCouldNotBeCountedByAreRefusedNamingTheFieldAndNothingIsStored)
{
    MeasureTwoAreas();
    TickItems({});
    SetCell(page->m_propName, "镀锌钢管");
    // A plain integer can overflow too: a double ends near 1.8e308, so a number of 100000 digits
    // is beyond it. The long inputs also check that the message quotes 20 characters and an
    // ellipsis, not the entire text.
    const std::string nines(100000, '9');
    const std::string tooDeep = std::string(20000, '(') + "1" + std::string(20000, ')');
    const char* const noName = "中有没有值的名称！";
    const char* const tooBig = "的数值太大！";
    // The messages show what the figure checks must keep. The multiple is quoted in upper case, as
    // 1E400, while the increment keeps its letters, as 1e200*1e200. In 2/(1-1)*1e400 both a zero
    // divisor and an oversized number occur, and the zero divisor is the one reported. Decimals
    // are accepted from 0 to 5, so 6 and -1 are the nearest values outside. The variable 墙&抹灰 has
    // no value yet; it gets one further down.
    const struct {
        wxPGProperty* cell;
        std::string typed;
        std::string message;
    } cases[] = {
        // Letters are upper-cased as the row would store them.
        {page->m_propMultiple, "NaN", std::string("倍数“NAN”") + noName},
        {page->m_propMultiple, "1e400", std::string("倍数“1E400”") + tooBig},
        {page->m_propMultiple, "abc", std::string("倍数“ABC”") + noName},
        {page->m_propMultiple, nines, "倍数“" + std::string(20, '9') + "…”" + tooBig},
        {page->m_propMultiple, "1/0", "倍数“1/0”中的除数为0！"},
        {page->m_propMultiple, "2/(1-1)*1e400", "倍数“2/(1-1)*1E400”中的除数为0！"},
        {page->m_propMultiple, tooDeep, "倍数“" + std::string(20, '(') + "…”不是数字或算式！"},
        {page->m_propMultiple, "", "倍数不能为空！"},
        {page->m_propIncrement, "{墙&抹灰}", "增量中的变量“墙&抹灰”没有值！"},
        {page->m_propIncrement, "1+{墙&抹灰", "增量“1+{墙&抹灰”中的“{”没有对应的“}”！"},
        {page->m_propIncrement, "2*", "增量“2*”不是数字或算式！"},
        {page->m_propDeduction, "H", std::string("扣减“H”") + noName},
        {page->m_propIncrement, "1e200*1e200", std::string("增量“1e200*1e200”") + tooBig},
        {page->m_propDeduction, "[0.5", "扣减“[0.5”中的注释符号不匹配！"},
        {page->m_propDecimals, "abc", "小数点只能是0到5中的一个数字！"},
        {page->m_propDecimals, "99", "小数点只能是0到5中的一个数字！"},
        {page->m_propDecimals, "6", "小数点只能是0到5中的一个数字！"},
        {page->m_propDecimals, "-1", "小数点只能是0到5中的一个数字！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The cell's old text is put back at the end of the pass. Without that, the next case
        // would be refused for this one's figure.
        const std::string kept = page->PropertyText(c.cell);
        SetCell(c.cell, c.typed.c_str());
        const std::string before = Dump();
        const int counter = Counter();
        platform::MessageRecorder messages;
        Command(frame, 33023);   // 功能 > 添加数据到工程
        EXPECT_EQ(messages.Texts(), std::vector<wxString>{wxString::FromUTF8(c.message)});
        EXPECT_EQ(Dump(), before);
        EXPECT_EQ(Counter(), counter);
        // The project remembers multiples that were used, to offer them again. A refused one must
        // not get into that list, so the typed text is looked for in it.
        const std::vector<std::string> multiples =
            ManageFile(view->m_strAppFolderA).Access_ReadValues(Db(), ValueList::Beishu);
        EXPECT_EQ(std::count(multiples.begin(), multiples.end(), c.typed), 0);
        EXPECT_EQ(page->FormulaText()->GetValue(), "10.00+5.50=15.50");
        EXPECT_TRUE(Undo().empty());
        SetCell(c.cell, kept.c_str());
    }
    // A related item's own figures are checked as the row's.
    int& multipleShown = wxGetApp().AppSettings.m_setXiangguanxiang.iBeishu;
    const int shownBefore = std::exchange(multipleShown, 1);
    page->RebuildRelatedItemGrid();
    TickItems({{"刷漆", "面积"}});
    const int multipleColumn = page->FindColumnByHeader(wxString::FromUTF8("倍数"));
    // The setting goes back before the assertion below, which leaves the test when it fails; the
    // changed value would otherwise stay for later tests.
    multipleShown = shownBefore;
    ASSERT_GE(multipleColumn, 0);
    // The same check as for the row's multiple, but the message is prefixed with the item's number
    // and quotes abc as typed, not in upper case.
    page->RelatedGrid().CellSetValue(1, multipleColumn, "abc");
    {
        const std::string before = Dump();
        platform::MessageRecorder messages;
        Command(frame, 33023);
        EXPECT_EQ(messages.Texts(),
                  std::vector<wxString>{wxString::FromUTF8(std::string("相关项序号1，倍数“abc”") + noName)});
        EXPECT_EQ(Dump(), before);
    }
    // With the setting restored, the rebuild removes the extra column together with its bad value,
    // so that the good add below starts from an ordinary grid.
    page->RebuildRelatedItemGrid();
    TickItems({});

    // Good figures still make the row, counted with them and its 1 decimal:
    // 15.5 + 0.5 + 1.5 - 0.25 = 17.25 shows 17.3, twice 34.6.
    ManageFile(view->m_strAppFolderA)
        .Access_WriteZJ(Db(), std::vector<std::string>{"墙"}, std::vector<ZJ_Val>{{"墙", "抹灰", "1.5", "", 1}});
    SetCell(page->m_propMultiple, "2");
    SetCell(page->m_propIncrement, "0.5+{墙&抹灰}");
    SetCell(page->m_propDeduction, "0.25");
    SetCell(page->m_propDecimals, "1");
    // The number of decimals is part of the formula's text. The refresh rewrites 10.00+5.50=15.50
    // as 10.0+5.5=15.5 before the row takes it.
    view->RefreshAddPageFormula();
    platform::MessageRecorder messages;
    Command(frame, 33023);
    EXPECT_TRUE(messages.Texts().empty());
    const RowData& row = *LastRow();
    EXPECT_EQ(row.strGong, "10.0+5.5=15.5");
    // The three figures are stored as the texts the user typed, the variable by its name and not
    // by its value 1.5. The quantity is worked out from them when it is needed.
    EXPECT_EQ(StoredText("Row", "strXishu", row.iCount), "2");
    EXPECT_EQ(StoredText("Row", "strDinge", row.iCount), "0.5+{墙&抹灰}");
    EXPECT_EQ(StoredText("Row", "strDian", row.iCount), "1");
    IncrementVariables increments;
    LoadIncrementVariables(increments, *view->m_pProject);
    // The order of the steps shows in the result: 17.25 is rounded to 17.3 first and then doubled
    // to 34.6. Doubling first would give 34.5.
    EXPECT_EQ(SummaryRowQuantity(row, &view->m_pProject->m_mapVariables, increments, false), 34.6);
}

// An empty 小数点 writes the row's values with 2 decimals, as the row shows
// them everywhere once stored.
TEST_F(AddDataTest, AnEmptyDecimalsCellWritesTwoDecimals)
{
    // Emptied before measuring, because the refresh at the end of MeasureTwoAreas already writes
    // the formula with the number of decimals the cell asks for.
    SetCell(page->m_propDecimals, "");
    MeasureTwoAreas();
    EXPECT_EQ(page->FormulaText()->GetValue(), "10.00+5.50=15.50");
    TickItems({{"刷漆", "面积*2"}});
    SetCell(page->m_propName, "镀锌钢管");
    platform::MessageRecorder messages;
    Command(frame, 33023);   // 功能 > 添加数据到工程
    EXPECT_TRUE(messages.Texts().empty());
    const RowData& row = *LastRow();
    // The two decimals are a fallback while the formula is written. The row itself keeps the empty
    // text, so it still records that nothing was entered.
    EXPECT_EQ(row.strDian, "");
    EXPECT_EQ(StoredText("Row", "strGong", row.iCount), "10.00+5.50=15.50");
    ASSERT_EQ(row.listChild.size(), 1u);
    EXPECT_EQ(StoredText("RowChild", "strGong", row.listChild[0]->iCount), "(10.00+5.50)*2=31.00");
}

TEST_F(AddDataTest, ARuleThatGivesTheMeasurementNoQuantityIsRefusedWithTheRuleThatFits)
{
    TickItems({});
    SetCell(page->m_propName, "踢脚线");
    // Kinds: 0 a measured line, 30 an area, 3 a count mark.
    const struct {
        const char* rule;
        std::vector<int> kinds;
        const char* message;
    } cases[] = {
        {"面积", {0}, "计算规则“面积”从选中的测量图元得不出工程量：线请用“长度”！"},
        {"长度", {30}, "计算规则“长度”从选中的测量图元得不出工程量：面积请用“面积”！"},
        {"体积", {0, 3}, "计算规则“体积”从选中的测量图元得不出工程量：线请用“长度”，计数标记请用“个数”！"},
        // A rule that is a formula failing for its own cause is told that cause.
        {"1/0", {0}, "计算规则“1/0”中的除数为0！"},
        {"1e400", {30}, "计算规则“1E400”的数值太大！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        {
            const auto lock = cad->LockData();
            // Removes the elements of the previous case; a leftover line would make 长度 fit and the
            // case would no longer be refused.
            cad->ClearCurrentMeasurement();
            for (int kind : c.kinds) {
                CCeliangLine* e = Current();
                e->iFlag = kind;
                e->strX = "1";
                (kind == 30 ? e->strS : e->strL) = kind == 3 ? "" : "4";
            }
        }
        SetCell(page->m_propRule, c.rule);
        view->RefreshAddPageFormula();
        // The empty formula shows that the refusal comes from the rule. An empty formula alone
        // would otherwise lead to the general message about missing name or quantity.
        ASSERT_EQ(page->FormulaText()->GetValue(), "");
        const std::string before = Dump();
        platform::MessageRecorder messages;
        Command(frame, 33023);
        EXPECT_EQ(messages.Texts(), std::vector<wxString>{wxString::FromUTF8(c.message)});
        EXPECT_EQ(Dump(), before);
    }

    // A rule without a keyword is no refusal: the page shows what 重新计算
    // gives such a row over the measured line ("2" counts 2).
    {
        const auto lock = cad->LockData();
        cad->ClearCurrentMeasurement();
        CCeliangLine* e = Current();
        e->iFlag = 0;
        e->strX = "1";
        e->strL = "4";
    }
    SetCell(page->m_propRule, "2");
    view->RefreshAddPageFormula();
    EXPECT_EQ(page->FormulaText()->GetValue(), "2=2.00");

    // A related item whose rule gives the measured line nothing adds no row without a formula.
    SetCell(page->m_propRule, "长度");
    view->RefreshAddPageFormula();
    ASSERT_EQ(page->FormulaText()->GetValue(), "4.00=4.00");
    // The row itself is fine now, with 4.00=4.00, and just the related item asks for an area the
    // line does not have. The whole add is refused, not merely this item, as the unchanged Dump
    // shows.
    TickItems({{"刷漆", "面积*2"}});
    const std::string before = Dump();
    platform::MessageRecorder messages;
    Command(frame, 33023);
    EXPECT_EQ(messages.Texts(), std::vector<wxString>{wxString::FromUTF8(
                                    "相关项序号1，计算规则“面积*2”从选中的测量图元得不出工程量：线请用“长度”！")});
    EXPECT_EQ(Dump(), before);
    // With the rule that fits, the row and its related row are added.
    TickItems({{"刷漆", "长度*2"}});
    Command(frame, 33023);
    // The recorder still holds the message of the refused attempt, so a count of one means that
    // the second attempt gave none.
    EXPECT_EQ(messages.Texts().size(), 1u);
    ASSERT_EQ(LastRow()->listChild.size(), 1u);
    EXPECT_EQ(LastRow()->strGong, "4.00=4.00");
    EXPECT_EQ(LastRow()->listChild[0]->strGong, "4.00*2=8.00");
}

TEST_F(AddDataTest, TheRowTakesThePagesCleanedTextsAndInReviewIsFlaggedAdded)
{
    // Both this flag and the setting below are switched on for the add alone and reset right after
    // it, before any assertion can end the test.
    view->m_pProject->iShenji = 1;
    wxGetApp().AppSettings.m_setBeishu.iBeishu = 1;
    TickItems({{"刷漆", "面积"}});
    // The texts are cleaned on their way into the row: outer blanks go, the single quote becomes a
    // double one, and in the multiple below the full-width signs and brackets become plain ones,
    // so that 2×（1＋1） is stored as 2*(1+1).
    SetCell(page->m_propName, " 镀锌'钢管 ");
    SetCell(page->m_propMultiple, "2×（1＋1）");
    // An empty date does not stay empty: the row gets today's, in the form year, month, day
    // without leading zeros. wxDateTime counts months from 0, hence the 1 added in the
    // expectation.
    SetCell(page->m_propDate, "");
    page->FormulaText()->ChangeValue("2*3");
    platform::MessageRecorder messages;
    page->OnAddDataToProject();
    wxGetApp().AppSettings.m_setBeishu.iBeishu = 0;
    view->m_pProject->iShenji = 0;
    EXPECT_TRUE(messages.Texts().empty());
    const RowData& row = *LastRow();
    EXPECT_EQ(row.strMingcheng, "镀锌\"钢管");
    EXPECT_EQ(row.strXishu, "2*(1+1)");
    const wxDateTime today = wxDateTime::Today();
    EXPECT_EQ(row.strShijian,
              platform::ToUtf8(wxString::Format(wxString::FromUTF8("%d年%d月%d日"), today.GetYear(),
                                                static_cast<int>(today.GetMonth()) + 1, today.GetDay())));
    EXPECT_EQ(row.iDelFlag, 2);
    ASSERT_EQ(row.listChild.size(), 1u);
    // The related row carries the same flag as its row, in memory and in the database, and also
    // the same cleaned multiple.
    EXPECT_EQ(row.listChild[0]->iDelFlag, 2);
    EXPECT_EQ(row.listChild[0]->strXishu, "2*(1+1)");
    EXPECT_EQ(StoredText("Row", "iDelFlag", row.iCount), "2");
    EXPECT_EQ(StoredText("RowChild", "iDelFlag", row.listChild[0]->iCount), "2");
    // The multiple on the page goes back to 1 after the add, so that it does not silently multiply
    // the next measurement.
    EXPECT_EQ(page->PropertyText(page->m_propMultiple), "1");
}

TEST_F(AddDataTest, AFailingDatabaseGivesOneMessageAndStoresNothing)
{
    const std::vector<CCeliangLine*> measured = MeasureTwoAreas();
    TickItems({{"刷漆", "面积"}});
    SetCell(page->m_propName, "镀锌钢管");
    SetCell(page->m_propFloor, "二层");
    // A copy, not a reference: the add may recolour the element, and a reference would follow that
    // change and compare the colour with itself.
    const CeliangColor colour = measured[0]->color;
    const auto sameColour = [&](const CCeliangLine& e) {
        return e.color.red == colour.red && e.color.green == colour.green && e.color.blue == colour.blue;
    };
    // Read-only, or refusing the row itself after the remembered values went in.
    const char* const faults[] = {
        "PRAGMA query_only=1",
        "CREATE TEMP TRIGGER refuse BEFORE INSERT ON Row BEGIN SELECT RAISE(ABORT, 'refused'); END",
    };
    for (const char* fault : faults) {
        SCOPED_TRACE(fault);
        Db().Execute(fault);
        const std::string before = Dump();
        const int counter = Counter();
        platform::MessageRecorder messages;
        page->OnAddDataToProject();
        EXPECT_EQ(messages.Texts().size(), 1u);
        // Both faults are lifted whichever was set; IF EXISTS keeps the DROP from failing in the
        // pass that made no trigger. It happens before the checks so that the next pass and the
        // final add start with a database that takes writes.
        Db().Execute("PRAGMA query_only=0");
        Db().Execute("DROP TRIGGER IF EXISTS temp.refuse");
        EXPECT_EQ(Dump(), before);
        EXPECT_EQ(Counter(), counter);
        EXPECT_EQ(page->FormulaText()->GetValue(), "10.00+5.50=15.50");
        // The header and one item are still there. The page is cleared after the store has
        // succeeded, so a failure leaves the user's input ready for another attempt.
        EXPECT_EQ(page->RelatedGrid().RowGetCount(), 2);
        for (CCeliangLine* e : measured) {
            // The elements are not assigned to a row and keep their colour: what an add does to
            // the drawing must be held back, or taken back, when storing fails.
            EXPECT_EQ(e->iRowNum, -1);
            EXPECT_TRUE(sameColour(*e));
        }
        EXPECT_TRUE(Undo().empty());
    }
    // Once the database takes it, the same page adds.
    page->OnAddDataToProject();
    EXPECT_EQ(LastRow()->strMingcheng, "镀锌钢管");
}

TEST_F(AddDataTest, ARowTakenOutForChangeComesBackWithItsIdAndOrder)
{
    MeasureTwoAreas();
    TickItems({});
    SetCell(page->m_propName, "地面");
    // 修改选中行 took row 11 into the page, the row staying stored.
    table->Grid().GridSelectRow(table->LineOfRow(Row(11)));
    TableCommand(cmd::ID_TABLE_MODIFY_SELECTED);
    RowData* const inChange = Row(11);
    ASSERT_NE(inChange, nullptr);
    // The row stays in the project's list while it is changed, and the page points to it. That
    // pointer is what makes the next add replace this row where it would otherwise create one.
    ASSERT_EQ(page->m_pRowBeingModified, inChange);
    // Entered again because the command has taken row 11 into the page, replacing the name set
    // before it.
    SetCell(page->m_propName, "地面");
    const int counter = Counter();

    // A ticked item without rule refuses the add and keeps the row under change.
    TickItems({{"刷漆", ""}});
    platform::MessageRecorder messages;
    page->OnAddDataToProject();
    // The failed attempt must not lose the pointer to the row. If it did, the corrected second
    // attempt would add a new row beside the old one.
    EXPECT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(page->m_pRowBeingModified, inChange);
    EXPECT_EQ(Counter(), counter);

    TickItems({});
    page->OnAddDataToProject();
    EXPECT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(page->m_pRowBeingModified, nullptr);
    // The changed row is found at the end of the list although its order number is 2, so a
    // position in the list does not tell a row's place in the table; iShunxu does. The row is
    // fetched anew and the pointer taken earlier is not used again.
    RowData& row = *LastRow();
    EXPECT_EQ(row.iCount, 11);
    EXPECT_EQ(row.iShunxu, 2);
    // The row keeps id 11, so no id is taken from the counter, and whatever refers to the row by
    // id remains right.
    EXPECT_EQ(Counter(), counter);
    EXPECT_EQ(StoredText("Row", "iShunxu", 11), "2");
    EXPECT_EQ(StoredText("Row", "strMingcheng", 11), "地面");
}

TEST_F(AddDataTest, TheLocationCarriesTheDValueOrTheLibrariesGiveIt)
{
    // The item templates: 镀锌钢管 of size A:B1 with increment 0.5 has the D
    // value 32, of size C1 the D value 15.
    auto library = std::make_unique<LibraryMap>();
    // The library is a tree in which each level owns the next through unique pointers. It is built
    // from the leaf up, and each node is moved into its parent once it is filled, after which the
    // local pointer is empty.
    auto type = std::make_unique<FENLEI>();
    auto category = std::make_unique<LEIBIE>();
    auto item = std::make_unique<MINGCHENG>();
    item->strName = "镀锌钢管";
    for (const auto& [size, increment, d] :
         {std::tuple{"A:B1", "0.5", ""}, std::tuple{"A:B1", "0.5", "32"}, std::tuple{"C1", "0.5", "15"}}) {
        auto spec = std::make_unique<GUIGE>();
        spec->strGuige = size;
        spec->strZengjia = increment;
        spec->strD = d;
        item->listGuige.push_back(std::move(spec));
    }
    category->listMingcheng.push_back(std::move(item));
    type->listLeibie.push_back(std::move(category));
    (*library)["装修"] = std::move(type);
    // The frame takes over the tree, and the add looks in it when the project's norm library has
    // no answer.
    frame->m_pTemplateLibrary = std::move(library);
    // The project's norm library knows A:B1 with another D value, and B2,
    // which the templates do not.
    testsupport::WriteNormLibrary(
        std::filesystem::path(a) / std::filesystem::path("安装定额.bj"),
        {{"第二册 管道",
          {{"第一章 给水", {{"镀锌钢管", "m", "030801001", {{"A:B1", "0.5", "40"}, {"B2", "0.5", "50"}}}}}}}});
    // The lookup key is the name, the size and the increment together. The entries in both
    // libraries carry 0.5, so the page must carry it too.
    SetCell(page->m_propIncrement, "0.5");
    TickItems({});

    // A separator followed by a number gives the D value directly, and plain colon, full-width
    // colon and full-width semicolon are alike: 镀锌钢管；25 gives 25. In A；B1 no number follows, so
    // the whole is a size, stored as A:B1, and the libraries are asked. A:B1 is in both and gets
    // 40 from the norm library, not the templates' 32; B2 is in the norm library alone, C1 in the
    // templates alone. With nothing after the colon, the D value stays empty.
    const struct {
        const char* location;
        const char* stored;
        const char* d;
    } cases[] = {
        {"镀锌钢管:25", "镀锌钢管", "25"}, {"镀锌钢管：2.5", "镀锌钢管", "2.5"}, {"镀锌钢管；25", "镀锌钢管", "25"},
        {"镀锌钢管:", "镀锌钢管", ""},     {"A:B1", "A:B1", "40"},          {"A；B1", "A:B1", "40"},
        {"B2", "B2", "50"},               {"C1", "C1", "15"},              {"A'B", "A\"B", ""},
    };
    platform::MessageRecorder messages;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        SetCell(page->m_propName, "镀锌钢管");
        SetCell(page->m_propLocation, c.location);
        // A typed formula without elements is stored as typed.
        page->FormulaText()->ChangeValue("2*3");
        page->OnAddDataToProject();
        const RowData& row = *LastRow();
        EXPECT_EQ(row.strGuige, c.stored);
        EXPECT_EQ(row.strXR, c.d);
        EXPECT_EQ(row.strGong, "2*3");
        EXPECT_TRUE(row.listCL.empty());
    }
    EXPECT_TRUE(messages.Texts().empty());
    // The size exists with increment 0.5 but not with 0.4, and the answer is empty, not the
    // nearest entry's value.
    EXPECT_EQ(page->FindLibraryCode("镀锌钢管", "A:B1", "0.4"), "");
}

TEST_F(AddDataTest, RelatedItemsJoinAnExistingRowAndTheStepTakesThemBack)
{
    TickItems({{"刷漆", "长度*2"}, {"保温", "长度"}});
    const std::string before = Dump();
    const int counter = Counter();
    RowData& floor = *Row(11);   // elements 3 and 4, lengths 4 and 5
    // Two decimals for the row give the related rows' formulas two as well: lengths 4 and 5 appear
    // as 4.00 and 5.00.
    floor.strDian = "2";
    platform::MessageRecorder messages;
    AddTickedItemsToTheGroupOf(floor);
    EXPECT_TRUE(messages.Texts().empty());

    ASSERT_EQ(floor.listChild.size(), 2u);
    EXPECT_EQ(floor.listChild[0]->strGong, "(4.00+5.00)*2=18.00");
    EXPECT_EQ(floor.listChild[1]->strGong, "(4.00+5.00)=9.00");
    // The row exists already and keeps its id, so the first new id goes to the first related item
    // and the counter rises by two, not three.
    EXPECT_EQ(floor.listChild[0]->iCount, counter + 1);
    EXPECT_EQ(floor.listChild[1]->iCount, counter + 2);
    EXPECT_EQ(StoredText("RowChild", "strMingcheng", counter + 2), "保温");
    EXPECT_EQ(ManageFile(view->m_strAppFolderA).Access_ReadRowCount(Db()), counter + 2);
    ASSERT_EQ(Undo().size(), 1u);
    const CBu& step = *Undo().front();
    EXPECT_EQ(step.m_iKind, undo_kind::kAdd);
    ASSERT_NE(step.Payload<UndoAddPayload>(), nullptr);
    EXPECT_EQ(step.Payload<UndoAddPayload>()->iVariant, 6);
    // The step lists just the two related rows and not the row they joined, so an undo takes them
    // away and leaves the row standing. It points to the same objects the group owns.
    EXPECT_EQ(step.Payload<UndoAddPayload>()->rows, (std::vector<RowData*>{floor.listChild[0].get(), floor.listChild[1].get()}));
    // The group's line is selected.
    long top = -1, left = -1, bottom = -1, right = -1;
    table->Grid().GridGetSelectRange(&top, &left, &bottom, &right);
    EXPECT_EQ(top, table->LineOfRow(&floor));
    // The rule is remembered in the settings database, the item in the project's own. The two are
    // separate, which matters when the project's part is rolled back.
    EXPECT_EQ(Remembered("长度*2"), 1);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM XiangguanxiangAdded WHERE strName='保温'"), std::set<int>{1});

    UndoCommand();
    EXPECT_EQ(Dump(), before);
    // Added again: the rule and the item are remembered once.
    AddTickedItemsToTheGroupOf(floor);
    // Two and not four: the undo really removed the first pair from the group before the second
    // add.
    EXPECT_EQ(floor.listChild.size(), 2u);
    EXPECT_EQ(Remembered("长度*2"), 1);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM XiangguanxiangAdded WHERE strName='保温'"), std::set<int>{1});
}

// 添加页上勾选的相关项添加到勾选组: every ticked row's group once, in one
// step, or nothing when the store refuses a row; the settings' remembered
// rules stand either way.
TEST_F(AddDataTest, RelatedItemsJoinEveryTickedGroupInOneStepOrNone)
{
    TickItems({{"刷漆", "长度*2"}});
    // One tick is on the row 墙面 itself and one on 找平, a related row of 顶棚. A ticked related row
    // stands for the group it belongs to, so the groups 10 and 12 are meant.
    const auto tickWallAndLevelling = [this] {
        for (const RowData* row : {Row(10), Row(12)->listChild[1].get()})
            table->Grid().CellSetChecked(table->LineOfRow(row), 1, 1);
    };
    const std::string before = Dump();
    const int counter = Counter();
    platform::MessageRecorder messages;

    // Rows joining an existing group are inserted into RowChild, so the trigger is set on that
    // table. It makes the store fail in the middle of the work.
    Db().Prepare("CREATE TRIGGER refuse BEFORE INSERT ON RowChild BEGIN SELECT RAISE(ABORT, 'refused'); END").Run();
    tickWallAndLevelling();
    // The menu is opened on row 11, which has no tick. The targets come from the ticks and not
    // from the clicked line, so 地面 gains nothing in either attempt.
    ChooseInContextMenu(table->LineOfRow(Row(11)), cmd::ID_TABLE_RELATED_TO_TICKED);
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_TRUE(messages.Texts()[0].StartsWith(wxString::FromUTF8("相关项未能添加。")));
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(Counter(), counter);
    EXPECT_EQ(ManageFile(view->m_strAppFolderA).Access_ReadRowCount(Db()), counter);
    EXPECT_TRUE(Undo().empty());
    // The item's entry was part of the project's transaction and went with it. The rule on the
    // next line is kept by the settings database, which that rollback does not reach.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM XiangguanxiangAdded WHERE strName='刷漆'"), std::set<int>{0});
    EXPECT_EQ(Remembered("长度*2"), 1);
    Db().Prepare("DROP TRIGGER refuse").Run();
    messages.Clear();

    // No new ticking is done: the refused attempt left the ticks in place, so the user can simply
    // choose the command again.
    ChooseInContextMenu(table->LineOfRow(Row(11)), cmd::ID_TABLE_RELATED_TO_TICKED);
    EXPECT_TRUE(messages.Texts().empty());
    // In the groups' order, each over its own elements (墙面 2 and 3, 顶棚 6).
    const struct {
        int group;
        const char* formula;
    } made[] = {{10, "(2.00+3.00)*2=10.00"}, {12, "6.00*2=12.00"}};
    for (std::size_t i = 0; i < std::size(made); ++i) {
        // The new row is the last of its group. The rule is worked out per group with that group's
        // elements: (2.00+3.00)*2=10.00 for the wall and 6.00*2=12.00 for the ceiling.
        const RowData& added = *Row(made[i].group)->listChild.back();
        EXPECT_EQ(added.strGong, made[i].formula);
        EXPECT_EQ(added.iCount, counter + 1 + static_cast<int>(i));
        EXPECT_EQ(StoredText("RowChild", "strGong", added.iCount), made[i].formula);
    }
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 墙面", "1.1 踢脚", "1.2 刷漆", "2 地面", "3 顶棚", "3.1 清理",
                                                 "3.2 找平", "3.3 刷漆"}));
    // The ticks that chose the groups go.
    EXPECT_TRUE(TickedLines().empty());
    ASSERT_EQ(Undo().size(), 1u);
    // Two rows in two groups, but a single step, so one undo takes both away.
    EXPECT_EQ(Undo().front()->Payload<UndoAddPayload>()->rows.size(), 2u);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM XiangguanxiangAdded WHERE strName='刷漆'"), std::set<int>{1});

    UndoCommand();
    EXPECT_EQ(Dump(), before);
}

// Pane plumbing: the page and the table floated out of the window, as a
// drag of their captions does, and the Enter key of the window.
class AddDataPanesTest : public AddDataTest {
protected:
    wxAuiManager& Docks() const { return frame->GetAuiManager(); }
    // The pane floated, as a drag of its caption leaves it.
    void Float(wxWindow* pane)
    {
        // The call on the pane info merely records the wish; Update carries it out and moves the
        // pane into a frame of its own. The short event loop afterwards lets that frame appear
        // before a test looks for it.
        Docks().GetPane(pane).Float().FloatingPosition(frame->GetScreenPosition() + wxPoint(40, 40));
        Docks().Update();
        testsupport::RunEventLoopFor(50ms);
    }
    // 添加工程量, the page's own button.
    void ClickAddButton()
    {
        // The bar is looked up from the page, so this works wherever the page is docked. An
        // assertion here ends this helper alone, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        auto* bar = dynamic_cast<wxToolBar*>(page->FindWindow(CPropertiesWnd::kAddBarId));
        ASSERT_NE(bar, nullptr);
        // The event is built as the toolbar would send it, with the bar as its source, and starts
        // at the bar's handler. It thus has to travel the way a real click does, also out of a
        // floating frame.
        wxCommandEvent click(wxEVT_TOOL, 33023);
        click.SetEventObject(bar);
        bar->GetEventHandler()->ProcessEvent(click);
    }
    std::size_t RowCount() const { return view->m_pProject->pTable->listRow.size(); }
    // The name of the data table's row typed into its cell's editor and
    // ended with Enter, as the user does (with editing switched on).
    void RenameWithEnter(const RowData* row, const char* name)
    {
        wxGrid* grid = table->Grid().GetWindow();
        // The column is found by its heading, not by a fixed number, so a different column layout
        // does not break the helper.
        const long column = platform::FindVuRaVOColumn(table->Grid(), wxString::FromUTF8("项目名称"), 1);
        grid->SetGridCursor(static_cast<int>(table->LineOfRow(row)), static_cast<int>(column));
        grid->EnableCellEditControl();
        ASSERT_TRUE(grid->IsCellEditControlShown());
        // GetCellEditor hands out a counted reference that the caller must release;
        // wxGridCellEditorPtr does so at the end of the statement. The text control itself stays
        // with the grid's editor.
        auto* cell = dynamic_cast<wxTextCtrl*>(
            wxGridCellEditorPtr(grid->GetCellEditor(grid->GetGridCursorRow(), grid->GetGridCursorCol()))->GetWindow());
        ASSERT_NE(cell, nullptr);
        cell->SetValue(wxString::FromUTF8(name));
        cell->SetFocus();
        // The simulator sends a real key press to whichever window has the focus, so the key
        // passes through the window's key handling. Calling the grid's handler directly would
        // bypass what these tests are about.
        wxUIActionSimulator().Char(WXK_RETURN);
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return !grid->IsCellEditControlShown(); }, 3s));
        // Time for a second effect of the same key. If Enter also reached the add command, the
        // extra row would be there before the caller counts the rows.
        testsupport::RunEventLoopFor(50ms);
    }
};

TEST_F(AddDataPanesTest, AFloatingPageAndTableAddAndNumberRowsAndRefreshAsDocked)
{
    Float(page);
    Float(table);
    for (wxWindow* pane : {static_cast<wxWindow*>(page), static_cast<wxWindow*>(table)}) {
        ASSERT_NE(dynamic_cast<wxAuiFloatingFrame*>(pane->GetParent()), nullptr);
        // The parent is now the floating frame, so code that took the parent for the main window
        // would go wrong. The lookup has to find the main frame from there.
        EXPECT_EQ(FrameOfPane(pane), frame);
    }
    const int counter = Counter();
    for (const char* name : {"镀锌钢管", "焊接钢管"}) {
        SCOPED_TRACE(name);
        // Measured anew for each name, because the add before it has handed the elements over to a
        // row.
        MeasureTwoAreas();
        ASSERT_EQ(page->FormulaText()->GetValue(), "10.00+5.50=15.50");
        SetCell(page->m_propName, name);
        ASSERT_NO_FATAL_FAILURE(ClickAddButton());
        EXPECT_TRUE(m_messages.Texts().empty());
        EXPECT_EQ(LastRow()->strMingcheng, name);
        EXPECT_TRUE(!cad->HoldsCurrentElements());
    }
    ASSERT_EQ(RowCount(), 5u);
    const auto& rows = view->m_pProject->pTable->listRow;
    for (std::size_t i : {3u, 4u}) {
        EXPECT_EQ(rows[i]->iShunxu, static_cast<int>(i) + 1);
        // No items are ticked, so the two rows take consecutive ids: index 3 gives the counter
        // plus 1, index 4 the counter plus 2.
        EXPECT_EQ(rows[i]->iCount, counter + static_cast<int>(i) - 2);
        EXPECT_EQ(StoredText("Row", "iShunxu", rows[i]->iCount), std::to_string(i + 1));
        EXPECT_EQ(StoredText("Row", "strGong", rows[i]->iCount), "10.00+5.50=15.50");
    }
    EXPECT_EQ(Undo().size(), 2u);
    Command(frame, 32940);   // 刷新
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 墙面", "1.1 踢脚", "2 地面", "3 顶棚", "3.1 清理", "3.2 找平",
                                                 "4 镀锌钢管", "5 焊接钢管"}));

    // The floating frame passes Enter on to the window's keys, and a cell
    // being edited there still keeps it.
    MeasureTwoAreas();
    TableCommand(37471);   // 编辑状态
    // Elements are pending again and the page still has a name, so an Enter that strayed to the
    // add command would make a sixth row.
    ASSERT_NO_FATAL_FAILURE(RenameWithEnter(Row(11), "楼地面"));
    EXPECT_EQ(StoredText("Row", "strMingcheng", 11), "楼地面");
    EXPECT_EQ(RowCount(), 5u);
    EXPECT_TRUE(m_messages.Texts().empty());
}

// A floating table's frame holds the keyboard with the cell being edited
// while the focus the toolkit last told of is the canvas in the main frame:
// Enter ends the edit and adds nothing; on the canvas it then adds as
// 添加工程量 does.
TEST_F(AddDataPanesTest, EnterEndingACellEditInTheFloatingTableOnlyEndsTheEdit)
{
    Float(table);
    const std::vector<CCeliangLine*> measured = MeasureTwoAreas();
    SetCell(page->m_propName, "镀锌钢管");
    const std::size_t rows = RowCount();
    TableCommand(37471);   // 编辑状态

    wxGrid* grid = table->Grid().GetWindow();
    const long column = platform::FindVuRaVOColumn(table->Grid(), wxString::FromUTF8("项目名称"), 1);
    grid->SetGridCursor(static_cast<int>(table->LineOfRow(Row(11))), static_cast<int>(column));
    grid->EnableCellEditControl();
    ASSERT_TRUE(grid->IsCellEditControlShown());
    auto* cell = dynamic_cast<wxTextCtrl*>(
        wxGridCellEditorPtr(grid->GetCellEditor(grid->GetGridCursorRow(), grid->GetGridCursorCol()))->GetWindow());
    ASSERT_NE(cell, nullptr);
    cell->SetValue(wxString::FromUTF8("楼地面"));
    cell->SetFocus();
    // Called after the cell's own SetFocus on purpose: this creates the situation in which the
    // toolkit's record of the focus names the canvas.
    cad->SetFocus();
    wxUIActionSimulator keys;
    testsupport::RunEventLoopFor(50ms);
    keys.Char(WXK_RETURN);
    // The key is handled by the event loop, so the test waits until the editor is gone, with a
    // limit of three seconds, and then a little longer for any unwanted add.
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return !grid->IsCellEditControlShown(); }, 3s));
    testsupport::RunEventLoopFor(50ms);
    EXPECT_EQ(StoredText("Row", "strMingcheng", 11), "楼地面");
    EXPECT_EQ(RowCount(), rows);
    EXPECT_EQ(cad->CurrentCount(), measured.size());
    // The one step is the edit of the cell. The add further down brings the second.
    EXPECT_EQ(Undo().size(), 1u);

    // On the canvas Enter adds the measurement, one step as the button's.
    keys.MouseMove(cad->GetScreenRect().GetPosition() + wxPoint(20, 20));
    cad->SetFocus();
    testsupport::RunEventLoopFor(50ms);
    keys.Char(WXK_RETURN);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return RowCount() == rows + 1; }, 3s));
    testsupport::RunEventLoopFor(50ms);
    EXPECT_EQ(RowCount(), rows + 1);
    EXPECT_EQ(LastRow()->strMingcheng, "镀锌钢管");
    EXPECT_EQ(LastRow()->listCL.size(), measured.size());
    EXPECT_EQ(StoredText("Row", "strGong", LastRow()->iCount), "10.00+5.50=15.50");
    EXPECT_TRUE(!cad->HoldsCurrentElements());
    EXPECT_EQ(Undo().size(), 2u);
    EXPECT_TRUE(m_messages.Texts().empty());
}

// Enter in the data table, floating or docked, with a cell only selected
// (no editor open) is the grid's: two lamps marked for 灯具 stay pending,
// and nothing is stored.
TEST_F(AddDataPanesTest, EnterOnASelectedCellOfTheTableNeverAddsTheMeasurement)
{
    // The floating pass comes first and docks the table again at its end, which leaves the second
    // pass with a docked one.
    for (const bool floating : {true, false}) {
        SCOPED_TRACE(floating ? "floating" : "docked");
        if (floating)
            Float(table);
        for (int i = 0; i < 2; ++i)
            cad->AddToCurrentMeasurement(cad->NewElement(element_kind::kCount));
        SetCell(page->m_propName, "灯具");
        SetCell(page->m_propRule, "个数");
        view->RefreshAddPageFormula();
        // Count marks enter the formula as whole ones, and just the total gets decimals. The
        // formula is asserted so that an add would really be possible, and its absence below means
        // something.
        ASSERT_EQ(page->FormulaText()->GetValue(), "1+1=2.00");
        const std::size_t rows = RowCount();
        const std::size_t steps = Undo().size();

        ASSERT_NO_FATAL_FAILURE(ClickCell(Row(11), "项目名称"));
        wxGrid* grid = table->Grid().GetWindow();
        ASSERT_FALSE(grid->IsCellEditControlShown());
        wxUIActionSimulator().Char(WXK_RETURN);
        // A fixed wait, because the test expects that nothing happens and so has no condition to
        // wait for.
        testsupport::RunEventLoopFor(200ms);

        EXPECT_FALSE(grid->IsCellEditControlShown());
        EXPECT_EQ(RowCount(), rows);
        EXPECT_EQ(Query("SELECT COUNT(*) FROM Row WHERE strMingcheng='灯具'"), std::set<int>{0});
        EXPECT_EQ(cad->CurrentCount(), 2u);
        EXPECT_EQ(Undo().size(), steps);
        EXPECT_TRUE(m_messages.Texts().empty());
        // The two marks were never added to a row. Without clearing them the second pass would
        // start with four and its formula would not be 1+1=2.00.
        cad->ClearCurrentMeasurement();
        if (floating) {
            Docks().GetPane(table).Dock();
            Docks().Update();
            testsupport::RunEventLoopFor(50ms);
        }
    }
}

TEST_F(AddDataPanesTest, ThePageAndTheTableStayOpenDockedOrFloating)
{
    for (wxWindow* pane : {static_cast<wxWindow*>(page), static_cast<wxWindow*>(table)}) {
        SCOPED_TRACE(pane->GetName());
        EXPECT_FALSE(Docks().GetPane(pane).HasCloseButton());
        Float(pane);
        auto* floating = dynamic_cast<wxAuiFloatingFrame*>(pane->GetParent());
        ASSERT_NE(floating, nullptr);
        // The pane's caption and the frame around it each could offer a close button, so both are
        // checked.
        EXPECT_FALSE(floating->HasFlag(wxCLOSE_BOX));
        // The window manager's close (Alt+F4) of the pane's frame.
        floating->Close();
        testsupport::RunEventLoopFor(50ms);
        // The close request is refused, not answered by hiding: the pane is still known as shown
        // to the manager and is visible on the screen.
        EXPECT_TRUE(Docks().GetPane(pane).IsShown());
        EXPECT_TRUE(pane->IsShownOnScreen());
    }
}

TEST_F(AddDataPanesTest, EnterAddsTheDataWhereTheFocusedWindowDoesNotTakeTheKey)
{
    // A complete page with pending elements: from here on any Enter that reached the add command
    // would make a row, so an unchanged row count proves that the focused control kept the key.
    MeasureTwoAreas();
    SetCell(page->m_propName, "镀锌钢管");
    const std::size_t rows = RowCount();
    wxUIActionSimulator keys;

    // A data table cell being edited: Enter ends the edit, which is stored.
    TableCommand(37471);   // 编辑状态
    ASSERT_NO_FATAL_FAILURE(RenameWithEnter(Row(11), "楼地面"));
    EXPECT_EQ(Row(11)->strMingcheng, "楼地面");
    EXPECT_EQ(StoredText("Row", "strMingcheng", 11), "楼地面");
    EXPECT_EQ(RowCount(), rows);

    // A cell of the page being typed into: Enter sets the cell.
    wxPropertyGrid* cells = page->PropertyGrid();
    cells->SelectProperty(page->m_propLocation, true);
    auto* box = dynamic_cast<wxTextCtrl*>(cells->GetEditorControl());
    ASSERT_NE(box, nullptr);
    box->SetFocus();
    // With everything selected, the typed text replaces what the cell held and is not appended to
    // it.
    box->SelectAll();
    keys.Text("DN25");
    testsupport::RunEventLoopFor(50ms);
    keys.Char(WXK_RETURN);
    // The typed text counts once the page's property has it, not when the box shows it, so the
    // wait looks at the property.
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return page->PropertyText(page->m_propLocation) == "DN25"; }, 3s));
    testsupport::RunEventLoopFor(50ms);
    EXPECT_EQ(RowCount(), rows);

    // On the canvas Enter first ends the line being drawn, then adds.
    cad->SetFocus();
    keys.Char(WXK_F4);
    // The mode is awaited before clicking; a click that came before the switch would be taken in
    // the old mode and draw no line.
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return cad->MouseMode() == 4; }, 3s));
    ClickOver(*cad, 0, 0);
    ClickOver(*cad, 1000, 0);
    // Two areas and the line make three: the line already belongs to the current measurement while
    // it is still being drawn.
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return cad->CurrentCount() == 3; }, 3s));
    ASSERT_FALSE(!cad->IsDrawingElement());
    // This Enter is used up by ending the line. The count of three and the unchanged rows below
    // show that the line was kept and nothing was added yet.
    keys.Char(WXK_RETURN);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return !cad->IsDrawingElement(); }, 3s));
    testsupport::RunEventLoopFor(50ms);
    EXPECT_EQ(RowCount(), rows);
    EXPECT_EQ(cad->CurrentCount(), 3u);
    keys.Char(WXK_RETURN);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return RowCount() == rows + 1; }, 3s));
    EXPECT_EQ(LastRow()->strMingcheng, "镀锌钢管");
    // DN25 has no separator, so all of it becomes the size.
    EXPECT_EQ(LastRow()->strGuige, "DN25");
    EXPECT_EQ(LastRow()->listCL.size(), 3u);
    EXPECT_EQ(StoredText("Row", "strMingcheng", LastRow()->iCount), "镀锌钢管");
    EXPECT_TRUE(!cad->HoldsCurrentElements());
    EXPECT_TRUE(m_messages.Texts().empty());
}

}  // namespace
}  // namespace managertest
