// The view's handlers that tie the drawing's selection to the rows of the
// data table: a picked element's part of a formula (1), the data-add page
// filled from the first selected element's row (160), the selection widened
// to a row's elements (165, 526) and the table narrowed to the rows of the
// elements selected on the drawing (505). The fixture's drawing has rows
// with linked area elements; a row the test adds after the table was filled
// has no line in it.
#include "drawing/DrawingWindowFixture.h"
#include "drawing/JisuanshiShow.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/control/Ordaline.h"

#include <wx/propgrid/property.h>
#include <wx/textctrl.h>


using namespace managertest;

namespace {

class SelectionRowsTest : public DrawingWindowTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        MakePlan({{"墙", {0, 0}, {1000, 0}}});
        Start();
        frame = OpenPlan();
        ASSERT_NE(frame, nullptr);
        view = dynamic_cast<CVeltranoView*>(frame->GetView());
        ASSERT_NE(view, nullptr);
        cad = view->m_wndCad;
        ASSERT_NE(cad->Dissect(), nullptr);
        table = frame->m_wndOutput;
        page = frame->m_wndAddPage;
        ASSERT_NE(table, nullptr);
        ASSERT_NE(page, nullptr);
    }

    // An area element of the drawing (in its element map), not linked.
    CCeliangLine* Area(const char* area, int kind = 30)
    {
        CCeliangLine* e = cad->NewElement(kind);
        e->strS = area;
        e->strX = "1";
        cad->Dissect()->m_mapCeliang[e->iNum] = e;
        return e;
    }
    // A main row of the drawing, rule 面积, linking these elements.
    RowData& Row(int id, int order, const char* name, const std::vector<CCeliangLine*>& elements)
    {
        auto row = std::make_unique<RowData>();
        row->iCount = id;
        row->iShunxu = order;
        row->strMingcheng = name;
        row->strDrawName = "一层";
        row->strXGongshi = "面积";
        row->strDian = "2";
        row->strXishu = "1";
        for (CCeliangLine* e : elements) {
            row->listCL.push_back(e->iNum);
            e->iRowNum = id;
        }
        view->m_pProject->pTable->listRow.push_back(std::move(row));
        return *view->m_pProject->pTable->listRow.back();
    }
    // Exactly these elements selected, in this order.
    void Select(const std::vector<CCeliangLine*>& elements)
    {
        cad->SelectElements({}, COrdaline::SelectHow::Replace);
        cad->SelectElements(elements, COrdaline::SelectHow::Add);
    }
    std::vector<CCeliangLine*> Selected()
    {
        std::vector<CCeliangLine*> selected = cad->SelectedElements();
        for (const CCeliangLine* e : selected)
            EXPECT_EQ(e->m_bSelected, 1) << "element " << e->iNum;
        return selected;
    }
    // Each character of a formula text: r highlighted, b plain black.
    static std::string Colours(wxTextCtrl& text)
    {
        std::string marks;
        for (long at = 0; at < text.GetLastPosition(); ++at) {
            wxTextAttr style;
            text.GetStyle(at, style);
            marks += style.GetTextColour() == *wxBLACK ? 'b' : 'r';
        }
        return marks;
    }
    long SelectedLine()
    {
        long top = -1, left = 0, bottom = 0, right = 0;
        table->Grid().GridGetSelectRange(&top, &left, &bottom, &right);
        return top;
    }
    std::vector<const RowData*> Lines()
    {
        std::vector<const RowData*> lines;
        for (long line = 1; line < table->Grid().RowGetCount(); ++line)
            lines.push_back(table->RowOfLine(line));
        return lines;
    }

    CChildFrame* frame = nullptr;
    CVeltranoView* view = nullptr;
    COrdaline* cad = nullptr;
    COutputWnd* table = nullptr;
    CPropertiesWnd* page = nullptr;
};

TEST_F(SelectionRowsTest, APickedElementShowsItsPartOfThePageFormulaOrOfItsRowsFormula)
{
    CCeliangLine* big = Area("12.5");
    CCeliangLine* small = Area("3");
    RowData& floor = Row(1, 1, "地面", {big, small});
    Row(2, 2, "墙面", {Area("7")});
    table->RefreshDataTable();
    // The current measurement; the page's formula reads the drawing's
    // element map, so its elements stand there as well.
    CCeliangLine* measured1 = Area("2");
    CCeliangLine* measured2 = Area("4");
    cad->AddToCurrentMeasurement(measured1);
    cad->AddToCurrentMeasurement(measured2);
    // The pick selected the one element.
    Select({measured2});
    view->RefreshAddPageFormula();
    wxTextCtrl& pageText = *page->FormulaText();
    ASSERT_EQ(pageText.GetValue(), "2.00+4.00=6.00");
    wxTextCtrl& rowText = *frame->m_wndJisuanshi->FormulaText();

    // An element of the current measurement: its part of the page's formula.
    EXPECT_TRUE(view->OnDrawingEvent(1, reinterpret_cast<std::intptr_t>(measured2)));
    EXPECT_EQ(Colours(pageText), "bbbbbrrrrbbbbb");
    EXPECT_EQ(rowText.GetValue(), "");

    // A linked element: its row's line is selected and its part of the row's
    // formula shown (the bare keyword takes no parentheses in the pane).
    EXPECT_TRUE(view->OnDrawingEvent(1, reinterpret_cast<std::intptr_t>(small)));
    EXPECT_EQ(SelectedLine(), table->LineOfRow(&floor));
    EXPECT_EQ(rowText.GetValue(), "12.50+3.00");
    EXPECT_EQ(Colours(rowText), "bbbbbbrrrr");
    EXPECT_EQ(Colours(pageText), "bbbbbrrrrbbbbb");

    // Neither in the measurement nor linked, in no map at all, or nothing:
    // both formulas and the table stay as they are.
    CCeliangLine* loose = Area("5");
    CCeliangLine* unknown = cad->NewElement(30);
    for (CCeliangLine* picked : {loose, unknown, static_cast<CCeliangLine*>(nullptr)}) {
        EXPECT_TRUE(view->OnDrawingEvent(1, reinterpret_cast<std::intptr_t>(picked)));
        EXPECT_EQ(rowText.GetValue(), "12.50+3.00");
        EXPECT_EQ(Colours(rowText), "bbbbbbrrrr");
        EXPECT_EQ(Colours(pageText), "bbbbbrrrrbbbbb");
        EXPECT_EQ(SelectedLine(), table->LineOfRow(&floor));
    }
}

TEST_F(SelectionRowsTest, TheFirstSelectedElementsRowFillsThePageAndWidensTheSelectionWithoutDuplicates)
{
    CCeliangLine* a1 = Area("1");
    CCeliangLine* a2 = Area("2");
    CCeliangLine* a3 = Area("3");
    RowData& box = Row(1, 1, "配电箱", {a1, a2, a3});
    box.strNeirong = "暗装";
    box.strGuige = "AL1";
    box.strXR = "600*800";
    box.strDinge = "0.5";
    box.strQingdan = "0.1";
    box.strDanwei = "台";
    box.strBuwei = "101";
    box.strXitong = "照明";
    box.strZhilu = "WL1";
    box.strXGongshi = "数量";
    box.strDian = "0";
    box.strFenbu = "一层";
    box.strBeizhu = "安装";
    box.strXishu = "3";
    table->RefreshDataTable();
    // A row of the drawing the table does not show.
    CCeliangLine* b1 = Area("4");
    CCeliangLine* b2 = Area("5");
    Row(2, 2, "吸顶灯", {b1, b2});
    ASSERT_LT(table->LineOfRow(view->m_pProject->pTable->FindRow(2)), 0);

    // Every field but the multiple is taken; the page hides the D value.
    SetTiqu& take = App().AppSettings.m_setTiqu;
    for (int SetTiqu::*flag : {&SetTiqu::iTezheng, &SetTiqu::iMingcheng, &SetTiqu::iGuige, &SetTiqu::iQingdan,
                               &SetTiqu::iDinge, &SetTiqu::iDanwei, &SetTiqu::iGuize, &SetTiqu::iXiaoshu,
                               &SetTiqu::iYongtu, &SetTiqu::iFenbu, &SetTiqu::iBuwei, &SetTiqu::iXitong,
                               &SetTiqu::iZhilu})
        take.*flag = 1;
    take.iBeishu = 0;
    App().AppSettings.m_setZhuxiang.iD = 0;

    // 160: nothing selected, or the first selected element's row not in the table: the page stays.
    Select({});
    EXPECT_TRUE(view->OnDrawingEvent(160, 0));
    Select({b1, a1});
    EXPECT_TRUE(view->OnDrawingEvent(160, 0));
    EXPECT_EQ(page->PropertyText(page->m_propName), "");
    EXPECT_EQ(page->PropertyText(page->m_propRule), "面积");

    Select({a2, b1});
    EXPECT_TRUE(view->OnDrawingEvent(160, 0));
    const struct {
        wxPGProperty* property;
        const char* text;
    } filled[] = {
        {page->m_propFeature, "暗装"}, {page->m_propName, "配电箱"},   {page->m_propLocation, "AL1:600*800"},
        {page->m_propDValue, ""},      {page->m_propIncrement, "0.5"}, {page->m_propDeduction, "0.1"},
        {page->m_propUnit, "台"},      {page->m_propRoom, "101"},      {page->m_propSystem, "照明"},
        {page->m_propBranch, "WL1"},   {page->m_propRule, "数量"},     {page->m_propDecimals, "0"},
        {page->m_propFloor, "一层"},   {page->m_propUse, "安装"},      {page->m_propMultiple, "1"},
    };
    for (const auto& f : filled)
        EXPECT_EQ(page->PropertyText(f.property), f.text) << f.property->GetName();
    // Where the page shows the D value, it goes there and the location stays bare.
    App().AppSettings.m_setZhuxiang.iD = 1;
    EXPECT_TRUE(view->OnDrawingEvent(160, 0));
    EXPECT_EQ(page->PropertyText(page->m_propLocation), "AL1");
    EXPECT_EQ(page->PropertyText(page->m_propDValue), "600*800");

    // 165: the first selected element's row; neither it nor one already selected comes twice.
    Select({a2, a3});
    EXPECT_TRUE(view->OnDrawingEvent(165, 0));
    EXPECT_EQ(Selected(), (std::vector<CCeliangLine*>{a2, a3, a1}));
    EXPECT_TRUE(view->OnDrawingEvent(165, 0));
    EXPECT_EQ(Selected(), (std::vector<CCeliangLine*>{a2, a3, a1}));
    Select({b1});
    EXPECT_TRUE(view->OnDrawingEvent(165, 0));
    EXPECT_EQ(Selected(), (std::vector<CCeliangLine*>{b1}));

    // 526: the given element's row, the element itself last and only when not yet selected.
    Select({a3});
    EXPECT_TRUE(view->OnDrawingEvent(526, reinterpret_cast<std::intptr_t>(a1)));
    EXPECT_EQ(Selected(), (std::vector<CCeliangLine*>{a3, a2, a1}));
    for (CCeliangLine* again : {a1, a2})
        EXPECT_TRUE(view->OnDrawingEvent(526, reinterpret_cast<std::intptr_t>(again)));
    EXPECT_EQ(Selected(), (std::vector<CCeliangLine*>{a3, a2, a1}));
    Select({a1});
    EXPECT_TRUE(view->OnDrawingEvent(526, reinterpret_cast<std::intptr_t>(b2)));
    EXPECT_EQ(Selected(), (std::vector<CCeliangLine*>{a1}));
    EXPECT_EQ(b1->m_bSelected, 0);
}

TEST_F(SelectionRowsTest, TheTableShowsOnlyTheRowsOfTheElementsSelectedOnTheDrawing)
{
    CCeliangLine* a1 = Area("1");
    CCeliangLine* a2 = Area("2");
    CCeliangLine* b1 = Area("3");
    CCeliangLine* note = Area("", 9);
    CCeliangLine* c1 = Area("4");
    RowData& floor = Row(1, 3, "地面", {a1, a2});
    auto skirting = std::make_unique<RowData>();
    skirting->iCount = 5;
    skirting->strMingcheng = "踢脚";
    skirting->strDrawName = "一层";
    RowData& child = floor.AddChild(std::move(skirting));
    RowData& wall = Row(2, 1, "墙面", {b1});
    Row(3, 2, "说明", {note});
    Row(4, 4, "顶棚", {c1});
    table->RefreshDataTable();
    ASSERT_EQ(Lines().size(), 5U);

    // Drawing-selected: both of one row, one of another, a description and an unlinked element.
    CCeliangLine* loose = Area("5");
    for (CCeliangLine* e : {a1, a2, b1, note, loose})
        e->m_bDrawSelected = 1;
    EXPECT_TRUE(view->OnDrawingEvent(505, 0));
    EXPECT_EQ(Lines(), (std::vector<const RowData*>{&wall, &floor, &child}));
    std::vector<int> ids;
    for (const auto& [id, row] : table->m_mapSelectionRows)
        ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<int>{1, 2}));
}

}  // namespace
