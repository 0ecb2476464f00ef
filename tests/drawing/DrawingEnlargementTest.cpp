// 放大底图及底图上的测量图元 in a drawing window, walked as a user walks it:
// a row "墙" measures a stored 5 m line, the user measures another line with
// the ruler, enlarges the drawing and presses 撤销. The base drawing, the
// elements, their values, the row, the drawing record and the entity file
// change together, exactly, and the undo history starts afresh; a refused
// store changes nothing at all.
#include "drawing/DrawingWindowFixture.h"
#include "calc/Formula.h"
#include "drawing/Chexiao.h"
#include "drawing/ChildFrame.h"
#include "drawing/VeltranoView.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/panes/PropertiesWnd.h"
#include "Ordaline/CadEntities.h"
#include "Ordaline/EntityFile.h"
#include "Ordaline/control/Ordaline.h"
#include "Ordaline/control/OrdalineOperations.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "ui/CommandIds.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

using namespace managertest;

namespace {

constexpr int kWallRow = 10;
constexpr int kWallLine = 1;

std::string EnlargedFileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class DrawingEnlargementTest : public DrawingWindowTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        // A wall along the x axis, a riser line up from its end, and a line
        // whose coordinates no factor scales and scales back exactly.
        MakePlan({{"0", {0, 0}, {5000, 0}}, {"0", {5000, 0}, {5000, 3000}}, {"0", {0.1, 700.7}, {1000.3, 700.7}}});
        WriteToPlan([](ManageFile& store, platform::Database& db) {
            RowData row;
            row.iCount = row.iShunxu = kWallRow;
            row.strMingcheng = "墙";
            row.strXGongshi = "长度";
            row.strXishu = "1";
            row.strDrawName = "一层";
            row.listCL = {kWallLine};
            CCeliangLine e;
            e.iNum = kWallLine;
            e.iFlag = 0;
            e.dbEx = 5000;
            e.dbPosX = 2500;
            e.strL = "5.000000";
            e.strX = "1";
            e.iRowNum = kWallRow;
            e.strDrawName = "一层";
            store.Access_AddCL(db, e, "一层");
            row.strGong = "5.000000=5.00";
            store.Access_AddRow(db, row);
            store.Access_UpdataProjieRowCount(db, kWallRow);
            store.Access_UpdataCLCount(db, "一层", 2);
        });
        Start();
        PlanWindow opened;
        ASSERT_NO_FATAL_FAILURE(OpenLoadedPlan([](const Project& p) { return p.pTable->FindRow(kWallRow); }, opened));
        frame = opened.frame;
        view = opened.view;
        cad = opened.cad;
        ScaleOneToOne(*view);
        m_messages.Clear();
    }

    // The user's ruler line up the riser line; its step is the history's newest.
    CCeliangLine* MeasureUpTheRiserLine()
    {
        cad->SetFocus();
        m_mouse.Char(WXK_F4);
        EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return cad->MouseMode() == 4; }, 3s));
        ClickOver(*cad, 5000, 0);
        ClickOver(*cad, 5000, 3000);
        EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return cad->CurrentElements().size() == 1; }, 3s));
        m_mouse.Char(WXK_ESCAPE);
        testsupport::RunEventLoopFor(50ms);
        const std::vector<CCeliangLine*> current = cad->CurrentElements();
        return current.size() == 1 ? current.front() : nullptr;
    }

    // 放大底图及底图上的测量图元 from the menu, the factor typed.
    void Enlarge(const char* factor)
    {
        ordaline::ScopedScaleFactorChooser chooser([factor](wxWindow*, wxString& text) {
            text = factor;
            return true;
        });
        Command(frame, cmd::ID_ENLARGE_BASE);
        testsupport::RunEventLoopFor(50ms);
    }

    RowData* Row() { return view->m_pProject->pTable->FindRow(kWallRow); }
    const CAD_LINE& BaseLine(std::size_t i)
    {
        return static_cast<const CAD_LINE&>(*cad->Dissect()->m_arrEntities.at(i).pEntity);
    }
    fs::path EntityFile() const { return fs::path(a) / "YZN1"; }
    std::string Total(const std::string& formula)
    {
        std::string value;
        EvaluateExpression(nullptr, formula.substr(0, formula.find('=')), 1.0, value, 2);
        return value;
    }
    // The stored line's end, length and its row's formula, as the store has them.
    std::tuple<double, std::string, std::string> StoredLineAndRow()
    {
        auto q = view->m_pProject->Db().Prepare(
            "SELECT c.dbEx, c.strL, r.strGong FROM celiangbiao c, Row r WHERE c.iNum=? AND r.iCount=?");
        q.BindAll(kWallLine, kWallRow);
        if (!q.Step())
            return {};
        return {q.GetDouble(0), q.GetText(1), q.GetText(2)};
    }
    // The wall's 5 m line at twice its size, in memory and in the store,
    // and its row counting 10 m in both.
    void ExpectWallLineDoubled(const CCeliangLine& line)
    {
        EXPECT_EQ(line.dbEx, 10000);
        EXPECT_EQ(line.strL, "10.000000");
        EXPECT_EQ(Total(Row()->strGong), "10.00") << Row()->strGong;
        const auto [storedEnd, storedLength, storedFormula] = StoredLineAndRow();
        EXPECT_EQ(storedEnd, 10000);
        EXPECT_EQ(storedLength, "10.000000");
        EXPECT_EQ(Total(storedFormula), "10.00") << storedFormula;
    }
    double StoredDrawingMaxX()
    {
        auto q = view->m_pProject->Db().Prepare("SELECT dbMaxX FROM Drawing WHERE strName='一层'");
        return q.Step() ? q.GetDouble(0) : -1;
    }

    CChildFrame* frame = nullptr;
    CVeltranoView* view = nullptr;
    COrdaline* cad = nullptr;
};

// Measure, enlarge twice over, 撤销: everything is twice as large, exactly,
// the lengths and the row follow (5 m becomes 10 m in memory, in the store
// and in the data table), and 撤销 takes back nothing, since every step
// recorded places at the old size.
TEST_F(DrawingEnlargementTest, EnlargingScalesEverythingTogetherAndUndoTakesNothingBack)
{
    CCeliangLine* measured = MeasureUpTheRiserLine();
    ASSERT_NE(measured, nullptr);
    EXPECT_EQ(measured->strL, "3.000000");
    ASSERT_FALSE(view->m_pChexiao->UndoList(0).empty());
    const double maxX = cad->Dissect()->dbMaxX;

    Enlarge("2");
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(BaseLine(0).ptEnd.x, 10000);
    EXPECT_EQ(BaseLine(1).ptEnd.y, 6000);
    EXPECT_EQ(BaseLine(2).ptBegin.x, 0.1 * 2);
    EXPECT_EQ(cad->Dissect()->dbMaxX, maxX * 2);
    EXPECT_EQ(view->m_pDrawing->dbMaxX, maxX * 2);
    EXPECT_EQ(StoredDrawingMaxX(), maxX * 2);
    EXPECT_EQ(EnlargedFileBytes(EntityFile()), ordaline::SerializeDrawing(*cad->Dissect()));

    const CCeliangLine& stored = *cad->Dissect()->m_mapCeliang.at(kWallLine);
    ExpectWallLineDoubled(stored);
    COutputWnd& table = *frame->m_wndOutput;
    const long line = table.LineOfRow(Row());
    ASSERT_GE(line, 1);
    EXPECT_EQ(table.Grid().CellGetValue(line, platform::FindVuRaVOColumn(table.Grid(), wxString::FromUTF8("合计"), 1)),
              "10.00");
    // The measurement the user holds is enlarged with the drawing.
    ASSERT_EQ(cad->CurrentElements(), std::vector<CCeliangLine*>{measured});
    EXPECT_EQ(measured->dbEy, 6000);
    EXPECT_EQ(measured->strL, "6.000000");
    EXPECT_TRUE(view->m_pChexiao->UndoList(0).empty());

    Command(frame, cmd::ID_UNDO);
    testsupport::RunEventLoopFor(50ms);
    EXPECT_EQ(cad->CurrentElements(), std::vector<CCeliangLine*>{measured});
    EXPECT_EQ(measured->dbEy, 6000);
    EXPECT_EQ(stored.dbEx, 10000);
    EXPECT_EQ(BaseLine(0).ptEnd.x, 10000);
    EXPECT_EQ(Total(Row()->strGong), "10.00");
    EXPECT_EQ(std::get<0>(StoredLineAndRow()), 10000);
}

// The wall's row taken into the page by 修改选中行, then the drawing
// enlarged: the change ends first, so the wall's line is enlarged as a
// stored element, its record and the row with it. Kept in change, only the
// page's copy grew; the record stayed at 5 m, and ending the change put the
// line back at its old size under the enlarged plan.
TEST_F(DrawingEnlargementTest, EnlargingEndsTheChangeOfARowAndEnlargesItsElements)
{
    COutputWnd& table = *frame->m_wndOutput;
    table.Grid().GridSelectRow(table.LineOfRow(Row()));
    wxCommandEvent modify(wxEVT_MENU, cmd::ID_TABLE_MODIFY_SELECTED);
    table.GetEventHandler()->ProcessEvent(modify);
    ASSERT_EQ(frame->m_wndAddPage->m_pRowBeingModified, Row());
    ASSERT_EQ(cad->Dissect()->m_mapCeliang.count(kWallLine), 0u);

    // The change would be lost: the user is asked, and 否 changes nothing.
    const std::string formula = Row()->strGong;
    m_messages.Clear();
    m_messages.Answer(platform::MessageAnswer::No);
    Enlarge("2");
    ASSERT_EQ(m_messages.Texts().size(), 1u);
    EXPECT_EQ(m_messages.Texts().front(),
              wxString::FromUTF8("数据行“墙”（" + formula +
                                 "）正在修改，没有添加到工程。工程中此行保持修改前的样子，所作修改不保留。"
                                 "是否继续放大底图？"));
    EXPECT_EQ(frame->m_wndAddPage->m_pRowBeingModified, Row());
    EXPECT_EQ(BaseLine(0).ptEnd.x, 5000);
    EXPECT_EQ(Row()->strGong, formula);

    m_messages.Answer(platform::MessageAnswer::Yes);
    Enlarge("2");
    EXPECT_EQ(frame->m_wndAddPage->m_pRowBeingModified, nullptr);
    EXPECT_TRUE(cad->CurrentElements().empty());
    ASSERT_EQ(cad->Dissect()->m_mapCeliang.count(kWallLine), 1u);
    const CCeliangLine& line = *cad->Dissect()->m_mapCeliang.at(kWallLine);
    EXPECT_EQ(line.iRowNum, kWallRow);
    ExpectWallLineDoubled(line);
}

// A store that refuses the writes, and an entity file that cannot be
// replaced (its place taken by a folder): one message each, and the
// drawing, its elements, the row, the record, the file and the history
// are exactly as they were, to the last bit of a coordinate that a
// scale by 3 and back by 1/3 would not give again.
TEST_F(DrawingEnlargementTest, ARefusedEnlargementChangesNothing)
{
    CCeliangLine* measured = MeasureUpTheRiserLine();
    ASSERT_NE(measured, nullptr);
    const std::size_t steps = view->m_pChexiao->UndoList(0).size();
    const CCeliangLine& stored = *cad->Dissect()->m_mapCeliang.at(kWallLine);
    const std::string formula = Row()->strGong;
    const std::string fileBefore = EnlargedFileBytes(EntityFile());
    const auto storedBefore = StoredLineAndRow();
    const double recordMaxX = view->m_pDrawing->dbMaxX, planMaxX = cad->Dissect()->dbMaxX;
    const double storedMaxX = StoredDrawingMaxX();

    const struct {
        const char* refusal;
        std::function<void()> refuse, allow;
    } cases[] = {
        {"a read-only store",
         [&] { view->m_pProject->Db().Prepare("PRAGMA query_only=ON").Run(); },
         [&] { view->m_pProject->Db().Prepare("PRAGMA query_only=OFF").Run(); }},
        {"an entity file that cannot be replaced",
         [&] {
             fs::create_directories(fs::path(a) / "YZN9");
             view->m_pDrawing->strFileName = "YZN9";
         },
         [&] { view->m_pDrawing->strFileName = "YZN1"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        m_messages.Clear();
        c.refuse();
        Enlarge("3");
        c.allow();
        ASSERT_EQ(m_messages.Texts().size(), 1u);
        EXPECT_TRUE(m_messages.Texts().front().StartsWith(wxString::FromUTF8("图纸没有放大。")))
            << m_messages.Texts().front();
        EXPECT_EQ(BaseLine(0).ptEnd.x, 5000);
        EXPECT_EQ(BaseLine(2).ptBegin.x, 0.1);
        EXPECT_EQ(BaseLine(2).ptEnd.x, 1000.3);
        EXPECT_EQ(BaseLine(2).ptEnd.y, 700.7);
        EXPECT_EQ(view->m_pDrawing->dbMaxX, recordMaxX);
        EXPECT_EQ(cad->Dissect()->dbMaxX, planMaxX);
        EXPECT_EQ(stored.dbEx, 5000);
        EXPECT_EQ(stored.strL, "5.000000");
        EXPECT_EQ(measured->dbEy, 3000);
        EXPECT_EQ(measured->strL, "3.000000");
        EXPECT_EQ(cad->CurrentElements(), std::vector<CCeliangLine*>{measured});
        EXPECT_EQ(Row()->strGong, formula);
        EXPECT_EQ(StoredLineAndRow(), storedBefore);
        EXPECT_EQ(StoredDrawingMaxX(), storedMaxX);
        EXPECT_EQ(EnlargedFileBytes(EntityFile()), fileBefore);
        EXPECT_EQ(view->m_pChexiao->UndoList(0).size(), steps) << "a refused enlargement keeps the history";
    }
}

// A factor whose drawing would reach past what the drawing reader accepts
// ("1e300" gives infinite coordinates; "3e6" takes the 5 m wall past the
// reader's limit) is refused with one message and asked for again (the
// user cancels), and in review the command is refused before it asks: the
// drawing, its elements, the row, the file and the history stay.
TEST_F(DrawingEnlargementTest, AFactorPastTheReadersReachOrInReviewChangesNothing)
{
    CCeliangLine* measured = MeasureUpTheRiserLine();
    ASSERT_NE(measured, nullptr);
    const std::size_t steps = view->m_pChexiao->UndoList(0).size();
    const std::string formula = Row()->strGong;
    const std::string fileBefore = EnlargedFileBytes(EntityFile());
    const auto storedBefore = StoredLineAndRow();
    const double planMaxX = cad->Dissect()->dbMaxX;
    const struct {
        const char* factor;
        bool review;
        const char* message;
    } cases[] = {
        {"1e300", false, "放大倍数太大"},
        {"3e6", false, "放大倍数太大"},
        {"2", true, "审核状态下不允许使用此功能！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        m_messages.Clear();
        view->m_pProject->iShenji = c.review ? 1 : 0;
        int asked = 0;
        {
            ordaline::ScopedScaleFactorChooser chooser([&](wxWindow*, wxString& text) {
                text = c.factor;
                return ++asked == 1;   // the second time the user cancels
            });
            Command(frame, cmd::ID_ENLARGE_BASE);
            testsupport::RunEventLoopFor(50ms);
        }
        view->m_pProject->iShenji = 0;
        EXPECT_EQ(asked, c.review ? 0 : 2);
        ASSERT_EQ(m_messages.Texts().size(), 1u);
        EXPECT_TRUE(m_messages.Texts().front().StartsWith(wxString::FromUTF8(c.message)))
            << m_messages.Texts().front();
        EXPECT_EQ(BaseLine(0).ptEnd.x, 5000);
        EXPECT_EQ(cad->Dissect()->dbMaxX, planMaxX);
        EXPECT_EQ(cad->Dissect()->m_mapCeliang.at(kWallLine)->dbEx, 5000);
        EXPECT_EQ(measured->dbEy, 3000);
        EXPECT_EQ(Row()->strGong, formula);
        EXPECT_EQ(StoredLineAndRow(), storedBefore);
        EXPECT_EQ(EnlargedFileBytes(EntityFile()), fileBefore);
        EXPECT_EQ(view->m_pChexiao->UndoList(0).size(), steps);
    }
}

}  // namespace
