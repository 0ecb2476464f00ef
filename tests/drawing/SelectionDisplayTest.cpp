// The view's handlers that tie the control's selection and marks to the
// rows: the counts in the status bar, the maps of count and box marks, and
// the row lookups the control asks for.
#include "drawing/DrawingWindowFixture.h"
#include "app/MainFrame.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/ElementEdit.h"
#include "Ordaline/control/Ordaline.h"

#include <wx/statusbr.h>

using namespace managertest;

namespace {

// Each test opens a real drawing window, builds elements and rows in memory, sends the view an
// event number through OnDrawingEvent, and reads the outcome from the status bar, the control or
// the query it passed in. Elements and rows are tied from both sides by hand: Stored writes the
// row id into the element, Row writes the element numbers into the row. A test must therefore give
// both helpers the same id.
class SelectionDisplayTest : public DrawingWindowTest {
protected:
    void SetUp() override
    {
        // The plan must exist before the application starts and opens it. A failed ASSERT here
        // keeps the test body from running, so the tests use the three pointers unchecked.
        ManagerTest::SetUp();
        MakePlan({{"墙", {0, 0}, {1000, 0}}, {"门", {0, 600}, {1000, 600}}});
        Start();
        frame = OpenPlan();
        ASSERT_NE(frame, nullptr);
        view = dynamic_cast<CVeltranoView*>(frame->GetView());
        ASSERT_NE(view, nullptr);
        cad = view->m_wndCad;
        ASSERT_NE(cad->Dissect(), nullptr);
    }

    // A stored element of the drawing linked to row `row`.
    CCeliangLine* Stored(int kind, int row)
    {
        // A row of -1 stands for an element without a row.
        CCeliangLine* e = cad->NewElement(kind);
        e->iRowNum = row;
        cad->Dissect()->m_mapCeliang[e->iNum] = e;
        return e;
    }
    // A row of this drawing (or another) with these elements.
    RowData& Row(int id, const char* name, const char* location, std::vector<CCeliangLine*> elements,
                 const char* drawing = "一层")
    {
        auto row = std::make_unique<RowData>();
        row->iCount = id;
        row->strMingcheng = name;
        row->strGuige = location;
        row->strDrawName = drawing;
        for (CCeliangLine* e : elements)
            row->listCL.push_back(e->iNum);
        // The list holds owning pointers, so the returned reference survives later Row calls that
        // make the list grow.
        view->m_pProject->pTable->listRow.push_back(std::move(row));
        return *view->m_pProject->pTable->listRow.back();
    }
    wxString Status() const { return m_mainFrame->GetStatusBar()->GetStatusText(0); }

    CChildFrame* frame = nullptr;
    CVeltranoView* view = nullptr;
    COrdaline* cad = nullptr;
};

TEST_F(SelectionDisplayTest, TheStatusBarCountsTheSelectionAndThePicksByKind)
{
    // With nothing selected only the bare prefix is shown.
    view->OnDrawingEvent(318, 0);
    EXPECT_EQ(Status(), wxString::FromUTF8("选中  "));

    CCeliangLine* line1 = Stored(0, -1);
    CCeliangLine* line2 = Stored(0, -1);
    CCeliangLine* mark = Stored(3, -1);
    CCeliangLine* area = Stored(30, -1);
    cad->SelectElements({area, line1, mark, line2}, COrdaline::SelectHow::Replace);
    std::vector<CAD_META*> walls;
    // By reference, because the picks must point at the drawing's own entities, not at loop
    // copies.
    for (CAD_META& meta : cad->Dissect()->m_arrEntities)
        walls.push_back(&meta);
    cad->PickEntities(walls, COrdaline::SelectHow::Replace);
    view->OnDrawingEvent(318, 0);
    EXPECT_EQ(Status(), wxString::FromUTF8("选中  测量图元 测量线：2；计数：1；面积：1；底图 直线：2；"));
}

TEST_F(SelectionDisplayTest, CountMarksAndBoxMarksComeFromTheDrawingsCountRows)
{
    CCeliangLine* box1 = Stored(3, 1);
    CCeliangLine* box2 = Stored(3, 1);
    CCeliangLine* lamp = Stored(3, 2);
    CCeliangLine* cabinet = Stored(3, 3);
    CCeliangLine* line = Stored(0, 4);
    CCeliangLine* elsewhere = Stored(3, 5);
    Row(1, "配电箱", "AL1", {box1, box2});
    Row(2, "吸顶灯", "", {lamp});
    Row(3, "控制", "柜", {cabinet});
    // The location 箱 alone must not earn a box mark.
    Row(4, "电线", "箱", {line});            // not a count row: its first element is a line
    Row(5, "配电箱", "", {elsewhere}, "二层");   // another drawing's row
    // What an earlier collection left behind goes.
    CCeliangLine* gone = cad->NewElement(3);
    cad->SetCountMarks({}, {{gone->iNum, gone}});

    // Row 3 gets a box mark although only its location says 柜; lamp's row names no box and gets
    // just a count mark.
    view->OnDrawingEvent(651, 0);
    const auto numbers = [](const std::map<int, CCeliangLine*>& map) {
        std::vector<CCeliangLine*> list;
        // Iterates by ascending key, which fixes the order the lists are compared in.
        for (const auto& [n, e] : map)
            list.push_back(e);
        return list;
    };
    EXPECT_EQ(numbers(cad->BoxMarks()), (std::vector<CCeliangLine*>{box1, box2, cabinet}));
    EXPECT_EQ(numbers(cad->CountMarks()), (std::vector<CCeliangLine*>{box1, box2, lamp, cabinet}));
}

TEST_F(SelectionDisplayTest, TheControlFindsRowsByIdAndItsCurrentRow)
{
    RowData& row = Row(7, "吸顶灯", "", {});
    RowQuery query{7, nullptr};
    // The handler answers by writing pRow into the query behind the pointer.
    view->OnDrawingEvent(506, reinterpret_cast<std::intptr_t>(&query));
    EXPECT_EQ(query.pRow, &row);
    RowQuery missing{8, nullptr};
    view->OnDrawingEvent(506, reinterpret_cast<std::intptr_t>(&missing));
    EXPECT_EQ(missing.pRow, nullptr);

    CCeliangLine* linked = Stored(3, 7);
    CCeliangLine* loose = Stored(3, -1);
    // Row 7 lists no elements, so it can be reached only through the element's own iRowNum.
    view->OnDrawingEvent(601, reinterpret_cast<std::intptr_t>(linked));
    EXPECT_EQ(cad->CurrentRow(), &row);
    view->OnDrawingEvent(601, reinterpret_cast<std::intptr_t>(loose));
    EXPECT_EQ(cad->CurrentRow(), &row) << "an element without a row leaves the current row";
}

}  // namespace
