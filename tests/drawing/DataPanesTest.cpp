// The drawing window's data panes: a fixture project whose drawing has
// rows (related-item rows too, one in another drawing, two with the same
// order number) opened as a double click in the tree opens it.
#include "app/manager/ManagerFixture.h"
#include "drawing/ChildFrame.h"
#include "drawing/JisuanshiShow.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/control/AttributeBox.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/vuravo/VuRaVOSetup.h"

#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <mutex>

using namespace managertest;

namespace {

std::unique_ptr<RowData> PanesRow(int id, int order, const std::string& name, const std::string& drawing)
{
    auto row = std::make_unique<RowData>();
    row->iCount = id;
    row->iShunxu = order;
    row->strMingcheng = name;
    row->strDrawName = drawing;
    row->strXishu = "1";
    return row;
}

RowData& PanesChild(RowData& parent, int id, const std::string& name)
{
    auto child = std::make_unique<RowData>();
    child->iCount = id;
    child->strMingcheng = name;
    child->strDrawName = parent.strDrawName;
    return parent.AddChild(std::move(child));
}

class DataPanesTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        a = MakeProject("A", {"一层", "二层"});
        WriteRegister([&](platform::Database& db) { AddRoot(db, a); });
        Project project;
        project.strFolder = a;
        ManageFile store(Folder().string());
        store.Access_Open(project);
        auto wall = PanesRow(10, 3, "墙面", "一层");
        auto floor = PanesRow(11, 1, "地面", "一层");
        PanesChild(*floor, 21, "踢脚");
        PanesChild(*floor, 22, "防水");
        floor->strGong = "3*4=12";
        floor->strDinge = "2";
        floor->strQingdan = "1+1";
        floor->strXishu = "2";
        auto ceiling = PanesRow(13, 2, "顶棚", "一层");
        auto upstairs = PanesRow(12, 0, "楼梯", "二层");
        for (const auto* row : {wall.get(), floor.get(), ceiling.get(), upstairs.get()})
            store.Access_AddRow(project.Db(), *row);
        for (const auto& [id, order, name] : extraRows)
            store.Access_AddRow(project.Db(), *PanesRow(id, order, name, "一层"));
        for (const auto& [id, order, name] : secondFloorRows)
            store.Access_AddRow(project.Db(), *PanesRow(id, order, name, "二层"));
        // Two area elements of the drawing, not linked to any row.
        for (const auto& [number, area] : {std::pair{1, "12.5"}, std::pair{2, "3"}}) {
            CCeliangLine element;
            element.iNum = number;
            element.iFlag = 30;
            element.strS = area;
            element.strX = "1";
            element.strDrawName = "一层";
            store.Access_AddCL(project.Db(), element, "一层");
        }
        const std::string categories[] = {"门窗"};
        const ZJ_Val values[] = {{"门窗", "M1", "1.5", "", 1}};
        store.Access_WriteZJ(project.Db(), categories, values);
        if (refuseOrderOf15)
            project.Db()
                .Prepare("CREATE TRIGGER refuse BEFORE UPDATE OF iShunxu ON Row WHEN NEW.iCount = 15 "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                .Run();
        store.Access_Close(project);
    }

    // Opens the drawing "一层" with every data column shown.
    void OpenFirstFloor(bool expectMessages = false)
    {
        Start();
        if (m_programSize.IsFullySpecified())
            m_mainFrame->SetSize(0, 0, m_programSize.x, m_programSize.y);
        SetRow& widths = App().AppSettings.m_setRow;
        for (int SetRow::*width : {&SetRow::iMingcheng, &SetRow::iGong, &SetRow::iDinge, &SetRow::iQingdan,
                                   &SetRow::iXiaoji, &SetRow::iBeishu})
            widths.*width = 60;
        ASSERT_TRUE(Find({"A", "一层"}).IsOk()) << testing::PrintToString(Labels(Find({"A"})));
        // The project opens (its rows read behind the progress dialog) on a click first.
        Click(Find({"A"}));
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] {
            const Project* project = FindProject("A");
            return project && project->database && project->pTable->listRow.size() >= 3;
        }, 10s));
        DoubleClick(Find({"A", "一层"}));
        testsupport::RunEventLoopUntil([&] {
            for (wxMDIChildFrame* child : m_mainFrame->ChildFrames())
                if (auto* f = dynamic_cast<CChildFrame*>(child))
                    frame = f;
            return frame != nullptr;
        }, 10s);
        if (!expectMessages)
            for (const auto& shown : m_messages.Shown())
                ADD_FAILURE() << shown.text;
        ASSERT_NE(frame, nullptr);
        testsupport::RunEventLoopFor(100ms);
        view = dynamic_cast<CVeltranoView*>(frame->GetView());
        ASSERT_NE(view, nullptr);
        table = frame->m_wndOutput;
        ASSERT_NE(table, nullptr);
    }

    long Column(const char* header) { return platform::FindVuRaVOColumn(table->Grid(), wxString::FromUTF8(header), 1); }

    // Each data line as "number name", and whether the row → line map agrees
    // with the rows the lines carry.
    std::vector<std::string> Lines()
    {
        CVuRaVO& grid = table->Grid();
        std::vector<std::string> lines;
        for (long line = 1; line < grid.RowGetCount(); ++line) {
            lines.push_back(platform::ToUtf8(grid.CellGetValue(line, 0) + " " + grid.CellGetValue(line, Column("项目名称"))));
            EXPECT_EQ(table->LineOfRow(table->RowOfLine(line)), line) << lines.back();
        }
        return lines;
    }

    RowData* Row(int id) { return view->m_pProject->pTable->FindRow(id); }

    // Row id and order number as stored.
    std::vector<std::pair<int, int>> StoredOrder()
    {
        auto query = view->m_pProject->Db().Prepare("SELECT iCount, iShunxu FROM Row ORDER BY iCount");
        std::vector<std::pair<int, int>> stored;
        while (query.Step())
            stored.emplace_back(query.GetInt("iCount"), query.GetInt("iShunxu"));
        return stored;
    }

    std::vector<std::tuple<int, int, std::string>> extraRows, secondFloorRows;
    bool refuseOrderOf15 = false;
    std::string a;
    CChildFrame* frame = nullptr;
    CVeltranoView* view = nullptr;
    COutputWnd* table = nullptr;
    // The main frame's size before the window opens, when set.
    wxSize m_programSize{-1, -1};
};

TEST_F(DataPanesTest, TheThreePanesAreDockedWithTheirCaptions)
{
    // A window opened in a program of a usual size shows its panes at their
    // best sizes, not squeezed to the size the frame had while it was made.
    m_programSize = wxSize(1400, 900);
    ASSERT_NO_FATAL_FAILURE(OpenFirstFloor());
    testsupport::RunEventLoopFor(300ms);
    EXPECT_GE(frame->m_wndAddPage->GetSize().x, 200);
    EXPECT_GE(frame->m_wndOutput->GetSize().y, 200);
    EXPECT_GT(frame->m_wndOutput->GetSize().x, 2 * frame->m_wndJisuanshi->GetSize().x);
    struct Case {
        const char* name;
        wxWindow* window;
        const char* caption;
        int direction;
    };
    const Case cases[] = {
        {"150", frame->m_wndAddPage, "数据添加页", wxAUI_DOCK_RIGHT},
        {"149", frame->m_wndOutput, "数据窗口", wxAUI_DOCK_BOTTOM},
        {"220", frame->m_wndJisuanshi, "选中行计算式显示窗口", wxAUI_DOCK_BOTTOM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.window, nullptr);
        const wxAuiPaneInfo& pane = frame->GetAuiManager().GetPane(c.name);
        ASSERT_TRUE(pane.IsOk());
        EXPECT_EQ(pane.window, c.window);
        EXPECT_EQ(pane.caption, wxString::FromUTF8(c.caption));
        EXPECT_EQ(pane.dock_direction, c.direction);
        EXPECT_TRUE(pane.IsShown());
        EXPECT_EQ(c.window->GetId(), std::stoi(c.name));
    }
    // The formula pane stands beside the data table, on its right.
    const wxAuiPaneInfo& data = frame->GetAuiManager().GetPane("149");
    const wxAuiPaneInfo& formula = frame->GetAuiManager().GetPane("220");
    EXPECT_EQ(formula.dock_row, data.dock_row);
    EXPECT_GT(formula.window->GetScreenPosition().x, data.window->GetScreenPosition().x);
}

TEST_F(DataPanesTest, TheDrawingsRowsShowInOrderWithRelatedRowsUnderTheirRow)
{
    ASSERT_NO_FATAL_FAILURE(OpenFirstFloor());
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 地面", "1.1 踢脚", "1.2 防水", "2 顶棚", "3 墙面"}));
    // 3*4 with the increment 2 and the deduction (1+1), times the multiple 2.
    const long floorLine = table->LineOfRow(Row(11));
    CVuRaVO& grid = table->Grid();
    EXPECT_EQ(grid.CellGetValue(floorLine, Column("计算式")), "3*4");
    EXPECT_EQ(grid.CellGetValue(floorLine, Column("小计")), "12.00");
    EXPECT_EQ(grid.CellGetValue(floorLine, Column("合计")), "24.00");
    EXPECT_EQ(grid.CellGetValue(floorLine, Column("关联")), wxString::FromUTF8("☆"));
    EXPECT_EQ(grid.CellGetValue(floorLine + 1, Column("关联")), "");

    // The formula pane shows the row picked by its id, and the line is selected.
    table->ShowRowFormula(11);
    EXPECT_EQ(frame->m_wndJisuanshi->FormulaText()->GetValue(), "3*4");
    long top = 0, left = 0, bottom = 0, right = 0;
    grid.GridGetSelectRange(&top, &left, &bottom, &right);
    EXPECT_EQ(top, floorLine);

    // Rebuilt, the same lines come back and the line of the row with the same id is selected.
    RowData sameId;
    sameId.iCount = 13;
    table->RebuildDataTable(&sameId);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 地面", "1.1 踢脚", "1.2 防水", "2 顶棚", "3 墙面"}));
    grid.GridGetSelectRange(&top, &left, &bottom, &right);
    EXPECT_EQ(top, table->LineOfRow(Row(13)));
    EXPECT_TRUE(m_messages.Shown().empty());
}

TEST_F(DataPanesTest, IncrementAndDeductionVariablesAreExpandedInTheSubtotal)
{
    ASSERT_NO_FATAL_FAILURE(OpenFirstFloor());
    const struct {
        const char* increment;
        const char* deduction;
        const char* subtotal;
        const char* total;
    } cases[] = {
        {"2", "1+1", "12.00", "24.00"},           // 3*4+2-(1+1)
        {"", "{门窗&M1}", "10.50", "21.00"},       // 3*4-1.5
        {"{门窗&M1}*2", "", "15.00", "30.00"},     // 3*4+1.5*2
        {"", "{门窗&M9}", "(减)错误：门窗&M9没有匹配值", "0.00"},
        {"{门窗&M1", "", "(增)错误：括号不匹配", "0.00"},
    };
    int id = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.increment) + " / " + c.deduction);
        ++id;
        auto row = PanesRow(id, id, "门洞", "一层");
        row->strGong = "3*4=12";
        row->strDinge = c.increment;
        row->strQingdan = c.deduction;
        row->strXishu = "2";
        RowData* shown = row.get();
        view->m_pProject->pTable->listRow.push_back(std::move(row));
        table->AddRowToTable(shown);
        const long line = table->LineOfRow(shown);
        EXPECT_EQ(table->Grid().CellGetValue(line, Column("小计")), wxString::FromUTF8(c.subtotal));
        EXPECT_EQ(table->Grid().CellGetValue(line, Column("合计")), c.total);
    }
}

TEST_F(DataPanesTest, AddUpdateAndRemoveKeepTheLinesAndTheNumbering)
{
    ASSERT_NO_FATAL_FAILURE(OpenFirstFloor());
    auto added = PanesRow(30, 4, "吊顶", "一层");
    PanesChild(*added, 31, "龙骨");
    RowData* row = added.get();
    view->m_pProject->pTable->listRow.push_back(std::move(added));

    table->AddRowToTable(row);
    const std::vector<std::string> withAdded{"1 地面", "1.1 踢脚", "1.2 防水", "2 顶棚", "3 墙面", "4 吊顶", "4.1 龙骨"};
    EXPECT_EQ(Lines(), withAdded);
    table->AddRowToTable(row);
    EXPECT_EQ(Lines(), withAdded) << "a row is never shown twice";

    Row(13)->strMingcheng = "顶棚抹灰";
    Row(11)->listChild[1]->strMingcheng = "防水层";
    table->UpdateRowInTable(Row(11), table->LineOfRow(Row(11)));
    table->UpdateRowInTable(Row(13), table->LineOfRow(Row(13)));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 地面", "1.1 踢脚", "1.2 防水层", "2 顶棚抹灰", "3 墙面",
                                                 "4 吊顶", "4.1 龙骨"}));

    // A main row takes its related rows along; a related row goes alone.
    table->RemoveRowFromTable(Row(11));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 顶棚抹灰", "2 墙面", "3 吊顶", "3.1 龙骨"}));
    EXPECT_EQ(table->LineOfRow(Row(11)), -1);
    table->RemoveRowFromTable(row->listChild[0].get());
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 顶棚抹灰", "2 墙面", "3 吊顶"}));
}

TEST_F(DataPanesTest, PickedTextsGoIntoThePagesProperties)
{
    ASSERT_NO_FATAL_FAILURE(OpenFirstFloor());
    CPropertiesWnd* page = frame->m_wndAddPage;
    const struct {
        int code;
        wxPGProperty* property;
        const char* text;
    } cases[] = {
        {175, page->m_propName, "踢脚线"}, {176, page->m_propLocation, "客厅"}, {177, page->m_propRoom, "101"},
        {178, page->m_propSystem, "给水"}, {179, page->m_propBranch, "WL1"},   {180, page->m_propUse, "卫生间"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_TRUE(view->OnDrawingEvent(c.code, reinterpret_cast<std::intptr_t>(c.text)));
        EXPECT_EQ(page->PropertyText(c.property), c.text);
    }
    // Only the system cell took the text, not the feature cell; no event sets the floor.
    EXPECT_EQ(page->PropertyText(page->m_propFeature), "");
    EXPECT_EQ(page->PropertyText(page->m_propFloor), "");
    // An event without a text, or with bytes that are no text, changes nothing.
    EXPECT_TRUE(view->OnDrawingEvent(175, 0));
    EXPECT_TRUE(view->OnDrawingEvent(175, reinterpret_cast<std::intptr_t>("\xff\xfe")));
    EXPECT_EQ(page->PropertyText(page->m_propName), "踢脚线");
}

TEST_F(DataPanesTest, ThePageFormulaIsBuiltOverTheCurrentMeasurementAndShowsEachElementsPart)
{
    ASSERT_NO_FATAL_FAILURE(OpenFirstFloor());
    COrdaline* cad = view->m_wndCad;
    ASSERT_NE(cad, nullptr);
    ASSERT_NE(cad->Model(), nullptr);
    {
        const auto lock = cad->LockData();
        for (const auto& [number, element] : cad->Model()->Dissect().m_mapCeliang)
            cad->AddToCurrentMeasurement(element);
    }
    CPropertiesWnd* page = frame->m_wndAddPage;
    view->RefreshAddPageFormula();
    wxTextCtrl& text = *page->FormulaText();
    EXPECT_EQ(text.GetValue(), "12.50+3.00=15.50");

    // The colour of each character: h for highlighted, b for black.
    const auto colours = [&] {
        std::string marks;
        for (long at = 0; at < text.GetLastPosition(); ++at) {
            wxTextAttr style;
            text.GetStyle(at, style);
            marks += style.GetTextColour() == *wxBLACK ? 'b' : 'h';
        }
        return marks;
    };
    page->HighlightElementInFormula(2);
    EXPECT_EQ(colours(), "bbbbbbhhhhbbbbbb");
    page->HighlightElementInFormula(1);
    EXPECT_EQ(colours(), "hhhhhbbbbbbbbbbb");
    // The control's 111 sets both formula texts back to black.
    EXPECT_TRUE(view->OnDrawingEvent(111, 0));
    EXPECT_EQ(colours(), "bbbbbbbbbbbbbbbb");
}

TEST_F(DataPanesTest, TheAttributeBoxIsPlacedAboveThePagesToolbar)
{
    ASSERT_NO_FATAL_FAILURE(OpenFirstFloor());
    EXPECT_TRUE(view->OnDrawingEvent(166, 0));
    ordaline::AttributeBox* box = ordaline::AttributeBox::Of(*view->m_wndCad, false);
    ASSERT_NE(box, nullptr);
    const wxRect bar = frame->m_wndAddPage->ToolBar()->GetScreenRect();
    EXPECT_EQ(box->GetPosition(), wxPoint(bar.GetLeft(), bar.GetTop() - 20));
}

class DataPanesRepairTest : public DataPanesTest {
protected:
    void SetUp() override
    {
        // Two more rows repeat the order numbers 2 and 3.
        extraRows = {{14, 2, "门套"}, {15, 3, "窗套"}};
        DataPanesTest::SetUp();
    }
};

TEST_F(DataPanesRepairTest, ARepeatedOrderNumberTakesTheNextFreeOneAndIsStored)
{
    ASSERT_NO_FATAL_FAILURE(OpenFirstFloor());
    const std::vector<std::string> repaired{"1 地面", "1.1 踢脚", "1.2 防水", "2 顶棚", "3 墙面", "4 门套", "5 窗套"};
    EXPECT_EQ(Lines(), repaired);
    EXPECT_EQ(Row(14)->iShunxu, 4);
    EXPECT_EQ(Row(15)->iShunxu, 5);
    EXPECT_EQ(StoredOrder(),
              (std::vector<std::pair<int, int>>{{10, 3}, {11, 1}, {12, 0}, {13, 2}, {14, 4}, {15, 5}}));

    // Shown again, the order is the same and nothing more is repaired.
    table->RefreshDataTable();
    EXPECT_EQ(Lines(), repaired);
    EXPECT_EQ(Row(14)->iShunxu, 4);
    EXPECT_TRUE(m_messages.Shown().empty());
}

// A file of an older version numbers rows per drawing: 二层 has a row 15
// of its own, which the repair of 一层's row 15 leaves as it is.
class DataPanesSharedIdRepairTest : public DataPanesRepairTest {
protected:
    void SetUp() override
    {
        secondFloorRows = {{15, 9, "栏杆"}};
        DataPanesRepairTest::SetUp();
    }
};

TEST_F(DataPanesSharedIdRepairTest, TheRepairRenumbersOnlyTheRowOfTheDrawingShown)
{
    ASSERT_NO_FATAL_FAILURE(OpenFirstFloor());
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 地面", "1.1 踢脚", "1.2 防水", "2 顶棚", "3 墙面", "4 门套",
                                                 "5 窗套"}));
    auto query = view->m_pProject->Db().Prepare(
        "SELECT strDrawName, iShunxu FROM Row WHERE iCount = 15 ORDER BY strDrawName");
    std::vector<std::pair<std::string, int>> stored;
    while (query.Step())
        stored.emplace_back(query.GetText(0), query.GetInt(1));
    // The repair's next number lies above 二层's 9 too.
    EXPECT_EQ(stored, (std::vector<std::pair<std::string, int>>{{"一层", 11}, {"二层", 9}}));
    EXPECT_TRUE(m_messages.Shown().empty());
}

// The store refuses the new order number of row 15.
class DataPanesRefusedRepairTest : public DataPanesRepairTest {
protected:
    void SetUp() override
    {
        refuseOrderOf15 = true;
        DataPanesRepairTest::SetUp();
    }
};

TEST_F(DataPanesRefusedRepairTest, ARepairTheStoreRefusesChangesNoOrderNumber)
{
    ASSERT_NO_FATAL_FAILURE(OpenFirstFloor(/*expectMessages=*/true));
    // One message; the repair of row 14 went back with the refused one of row 15.
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_TRUE(m_messages.Shown()[0].text.Contains("refused"));
    EXPECT_EQ(StoredOrder(),
              (std::vector<std::pair<int, int>>{{10, 3}, {11, 1}, {12, 0}, {13, 2}, {14, 2}, {15, 3}}));
    EXPECT_EQ(Row(14)->iShunxu, 2);
    EXPECT_EQ(Row(15)->iShunxu, 3);
    // The rows are still all shown, in the order they are stored in.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 地面", "1.1 踢脚", "1.2 防水", "2 顶棚", "3 门套", "4 墙面",
                                                 "5 窗套"}));
}

}  // namespace
