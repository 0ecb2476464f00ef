// The drawing control's base-drawing and element commands on a real
// control showing a drawing of a real project: picks made with the
// pointer, the picture read back from the screen, the entity file and the
// project database read back after the commands.
#include "Ordaline/DrawingEvent.h"
#include "Ordaline/BaseDrawingOps.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "Ordaline/control/Ordaline.h"
#include "Ordaline/control/OrdalineOperations.h"
#include "app/shell/ScreenPicture.h"
#include "ordaline/StoreFixture.h"
#include "platform/Message.h"
#include "support/WxTestUtil.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace std::chrono_literals;
using testsupport::RunEventLoopFor;
using testsupport::RunEventLoopUntil;

namespace {

// The control's parent: it records the codes of the drawing events.
class EventRecorder : public wxWindow {
public:
    explicit EventRecorder(wxWindow* parent) : wxWindow(parent, wxID_ANY)
    {
        Bind(EVT_DRAWING_EVENT, [this](DrawingEvent& e) {
            codes.push_back(e.GetCode());
            payloads.push_back(e.GetPayload());
        });
    }
    int Count(int code) const { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }
    void Clear()
    {
        codes.clear();
        payloads.clear();
    }
    std::vector<int> codes;
    std::vector<std::intptr_t> payloads;
};

template <class T>
T& AddTo(std::vector<CAD_META>& list, DissectCadFile& d, const std::string& layer, int colour)
{
    auto e = std::make_unique<T>();
    e->id = d.NewId();
    e->strLayer = layer;
    e->iColor = colour;
    T& ref = *e;
    list.push_back(CAD_META{T::kKind, std::move(e)});
    return ref;
}

CAD_LINE& Line(DissectCadFile& d, const std::string& layer, int colour, CadPoint a, CadPoint b)
{
    auto& line = AddTo<CAD_LINE>(d.m_arrEntities, d, layer, colour);
    line.ptBegin = a;
    line.ptEnd = b;
    return line;
}

// Pixels of the control whose colour is mostly the given channel (0 red,
// 1 green, 2 blue): antialiased edges count, black and white do not.
int CountChannel(const wxImage& image, int channel)
{
    int count = 0;
    const unsigned char* rgb = image.GetData();
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i, rgb += 3) {
        const int main = rgb[channel], other = std::max(rgb[(channel + 1) % 3], rgb[(channel + 2) % 3]);
        count += main > 90 && other < main / 3;
    }
    return count;
}

// A project "一号楼" with the drawing "一层" (entity file YZN1): two red
// lines on layer 红, a green line on 绿, a blue block reference (its parts
// BYBLOCK) on I; stored elements: a line and two risers of heights 3 and 4.5.
class BaseCommandsTest : public ordaline_test::StoreTest {
protected:
    void SetUp() override
    {
        auto drawing = std::make_unique<Drawing>();
        drawing->strName = "一层";
        drawing->strFileName = "YZN1";
        m_drawing = &project.AddDrawing(std::move(drawing));
        {
            CCadManage manage(std::string{});
            DissectCadFile& d = manage.Dissect();
            const auto layer = [](const char* name, int colour) {
                CAD_LAYER l;
                l.strName = name;
                l.iColor = colour;
                return l;
            };
            d.m_mapLayers["红"] = layer("红", 1);
            d.m_mapLayers["绿"] = layer("绿", 3);
            d.m_mapLayers["I"] = layer("I", 5);
            m_red = Line(d, "红", 1, {100, 100}, {400, 100}).id;
            Line(d, "红", 1, {100, 200}, {400, 200});
            m_green = Line(d, "绿", 3, {100, 400}, {400, 400}).id;
            auto block = std::make_unique<CAD_BLOCK>();
            block->strName = "B";
            AddTo<CAD_LINE>(block->listEntities, d, "0", 0).ptEnd = {200, 0};
            auto& circle = AddTo<CAD_CIRCLE>(block->listEntities, d, "0", 0);
            circle.ptCenter = {100, 100};
            circle.dbRadius = 60;
            d.m_mapBlocks["B"] = std::move(block);
            auto& insert = AddTo<CAD_INSERT>(d.m_arrEntities, d, "I", 5);
            insert.strBlockName = "B";
            insert.ptInsert = {600, 300};
            m_insert = insert.id;
            Line(d, "绿", 3, {0, 0}, {1, 0});
            Line(d, "绿", 3, {1000, 600}, {999, 600});
            d.LinkBlocks();
            d.RebuildIndex();
            d.ComputeExtents();
            m_drawing->dbMinX = d.dbMinX;
            m_drawing->dbMaxX = d.dbMaxX;
            m_drawing->dbMinY = d.dbMinY;
            m_drawing->dbMaxY = d.dbMaxY;
            store.WriteDrawingFile(folder / "YZN1", d);
        }
        const auto element = [&](int num, int flag, CadPoint a, CadPoint b, const std::string& x) {
            CCeliangLine e;
            e.iNum = num;
            e.iFlag = flag;
            e.dbBx = a.x;
            e.dbBy = a.y;
            e.dbEx = b.x;
            e.dbEy = b.y;
            e.dbPosX = a.x;
            e.dbPosY = a.y;
            e.strX = x;
            store.Access_AddCL(Db(), e, "一层");
        };
        element(1, 0, {100, 520}, {300, 520}, "");
        element(2, 2, {500, 520}, {500, 520}, "3");
        element(3, 2, {550, 520}, {550, 520}, "4.5");
        m_drawing->iCLJNum = 4;
        store.Access_AddDraw(Db(), *m_drawing);

        m_frame = new wxFrame(nullptr, wxID_ANY, "cad", wxPoint(40, 40), wxSize(900, 640));
        m_log = new EventRecorder(m_frame);
        m_ctl = new COrdaline();
        ASSERT_TRUE(m_ctl->Create(wxRect(0, 0, 800, 500), m_log, 1035, 0x5081000D));
        m_frame->Show();
        ASSERT_TRUE(RunEventLoopUntil([&] { return m_ctl->IsShownOnScreen(); }));
        ASSERT_TRUE(m_ctl->ShowDrawing(*m_drawing, ordaline_test::Utf8(ordaline_test::ProgramDir()),
                                       ordaline_test::Utf8(folder)));
        RunEventLoopFor(200ms);
    }
    void TearDown() override
    {
        // The window goes before the project and its drawing: it must not
        // paint a model that is gone.
        wxWeakRef<wxFrame> frame(m_frame);
        m_frame->Destroy();
        ASSERT_TRUE(RunEventLoopUntil([&] { return !frame; }));
    }

    DissectCadFile& Model() { return *m_ctl->Dissect(); }
    CAD_META* Entity(std::uint64_t id) { return Model().m_mapIndex.at(id); }
    wxPoint Screen(double x, double y) const
    {
        double sx = 0, sy = 0;
        m_ctl->Transform().WorldToScreen(x, y, sx, sy);
        return m_ctl->ClientToScreen(wxPoint(static_cast<int>(std::lround(sx)), static_cast<int>(std::lround(sy))));
    }
    void Click(const wxPoint& at)
    {
        wxUIActionSimulator sim;
        sim.MouseMove(at);
        RunEventLoopFor(40ms);
        sim.MouseClick();
        RunEventLoopFor(450ms);  // no double click with the next one
    }
    // What the control shows, once the toolkit has painted it.
    wxImage Picture()
    {
        RunEventLoopFor(250ms);
        return testsupport::ScreenPicture(wxRect(m_ctl->ClientToScreen(wxPoint(0, 0)), m_ctl->GetClientSize()));
    }
    // Reads the drawing again from the project as opening its window does.
    void Reload()
    {
        std::unique_ptr<CCadManage> old = std::move(m_drawing->pCadManage);
        ASSERT_TRUE(m_ctl->ShowDrawing(*m_drawing, ordaline_test::Utf8(ordaline_test::ProgramDir()),
                                       ordaline_test::Utf8(folder)));
        ASSERT_NE(m_drawing->pCadManage.get(), old.get());
        RunEventLoopFor(100ms);
    }

    Drawing* m_drawing = nullptr;
    std::uint64_t m_red = 0, m_green = 0, m_insert = 0;
    wxFrame* m_frame = nullptr;
    EventRecorder* m_log = nullptr;
    COrdaline* m_ctl = nullptr;
};

TEST_F(BaseCommandsTest, APickedEntitysLayerIsHiddenAndStaysHiddenOnceSavedAndReadAgain)
{
    ASSERT_GT(CountChannel(Picture(), 0), 100);
    m_ctl->SetMouseMode(8);
    Click(Screen(250, 100));
    ASSERT_EQ(m_ctl->PickedEntities(), (std::vector<CAD_META*>{Entity(m_red)}));

    m_log->Clear();
    m_ctl->DiTu_YinchangTuceng();
    EXPECT_TRUE(m_ctl->PickedEntities().empty());
    EXPECT_FALSE(Entity(m_red)->pEntity->m_bPicked);
    EXPECT_EQ(m_log->Count(318), 1);
    wxImage shown = Picture();
    EXPECT_EQ(CountChannel(shown, 0), 0);   // both red lines are gone
    EXPECT_GT(CountChannel(shown, 1), 100); // the green one stays
    // A click where the red line was picks nothing.
    Click(Screen(250, 100));
    EXPECT_TRUE(m_ctl->PickedEntities().empty());

    m_ctl->SaveNowDituZhuangtai();
    Reload();
    ASSERT_NE(Model().FindLayer("红"), nullptr);
    EXPECT_EQ(Model().FindLayer("红")->bOn, 0);
    EXPECT_EQ(CountChannel(Picture(), 0), 0);

    // Everything shows on demand; going back to the saved state hides the layer again.
    m_ctl->DiTu_ShowAll();
    EXPECT_GT(CountChannel(Picture(), 0), 100);
    m_ctl->HuifuDituZhuangtai();
    EXPECT_EQ(CountChannel(Picture(), 0), 0);
}

TEST_F(BaseCommandsTest, ExplodingAPickedReferenceLeavesItsPartsPickedWhereItWasDrawn)
{
    const int blueBefore = CountChannel(Picture(), 2);
    ASSERT_GT(blueBefore, 100);
    m_ctl->SetMouseMode(8);
    Click(Screen(700, 300));  // on the block's line
    ASSERT_EQ(m_ctl->PickedEntities(), (std::vector<CAD_META*>{Entity(m_insert)}));

    m_log->Clear();
    m_ctl->ZhakaiZuheTuyuan();
    EXPECT_EQ(m_log->Count(318), 1);
    const std::vector<CAD_META*> picks = m_ctl->PickedEntities();
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_EQ(picks[0]->iKind, CAD_KIND_LINE);
    EXPECT_EQ(picks[1]->iKind, CAD_KIND_CIRCLE);
    for (CAD_META* part : picks) {
        EXPECT_TRUE(part->pEntity->m_bPicked);
        EXPECT_EQ(part->pEntity->iColor, 5);        // BYBLOCK took the reference's blue
        EXPECT_EQ(part->pEntity->strLayer, "I");    // layer 0 took the reference's layer
        EXPECT_EQ(Entity(part->pEntity->id), part); // the index knows the parts
    }
    const auto& circle = static_cast<const CAD_CIRCLE&>(*picks[1]->pEntity);
    EXPECT_NEAR(circle.ptCenter.x, 700, 1e-9);
    EXPECT_NEAR(circle.ptCenter.y, 400, 1e-9);
    EXPECT_TRUE(Entity(m_insert)->pEntity->m_bHidden);

    // The parts are drawn as the reference was, and a click picks a part.
    m_ctl->QuXiaoXuanZe();
    const int blueAfter = CountChannel(Picture(), 2);
    EXPECT_NEAR(blueAfter, blueBefore, blueBefore / 10);
    Click(Screen(700, 300));
    ASSERT_EQ(m_ctl->PickCount(), 1u);
    EXPECT_EQ(m_ctl->PickedEntities()[0], picks[0]);
}

// 放大底图及底图上的测量图元 asks for a factor until one is a number above 0
// and hands it over (317) for the drawing window to make: the control
// itself scales and stores nothing, so a refused enlargement leaves nothing
// to take back. Cancelled, nothing is handed over.
TEST_F(BaseCommandsTest, TheWholeDrawingScaleIsAskedAndHandedOverUnmade)
{
    platform::MessageRecorder messages;
    std::vector<wxString> answers = {"abc", "0", " 2 "};
    ordaline::ScopedScaleFactorChooser chooser([&](wxWindow*, wxString& text) {
        if (answers.empty())
            return false;
        text = answers.front();
        answers.erase(answers.begin());
        return true;
    });
    m_log->Clear();
    m_ctl->ZhengtiFangda();
    // Two refusals, then the factor 2.
    EXPECT_EQ(messages.Shown().size(), 2u);
    EXPECT_TRUE(answers.empty());
    ASSERT_EQ(m_log->codes, std::vector<int>{317});
    // The recorder took the event: the payload is the test's to free.
    const std::unique_ptr<ordaline::DrawingEnlargement> enlargement(
        reinterpret_cast<ordaline::DrawingEnlargement*>(m_log->payloads.back()));
    ASSERT_NE(enlargement, nullptr);
    EXPECT_EQ(enlargement->factor, 2.0);

    const auto& red = static_cast<const CAD_LINE&>(*Entity(m_red)->pEntity);
    EXPECT_EQ(red.ptEnd.x, 400);
    EXPECT_EQ(Model().m_mapCeliang.at(1)->dbEx, 300);
    EXPECT_EQ(m_drawing->dbMaxX, Model().dbMaxX);
    EXPECT_NEAR(store.Access_ReadDraw(Db(), "一层")->dbMaxX, Model().dbMaxX, 1e-6);
    for (const auto& e : store.Access_ReadCL(Db(), "一层")) {
        if (e->iNum == 1) {
            EXPECT_EQ(e->dbEx, 300);
        }
    }
    Reload();
    EXPECT_EQ(static_cast<const CAD_LINE&>(*Entity(m_red)->pEntity).ptEnd.x, 400);

    // Cancelled: nothing is handed over.
    m_log->Clear();
    m_ctl->ZhengtiFangda();
    EXPECT_TRUE(m_log->codes.empty());
}

TEST_F(BaseCommandsTest, CommandsWhoseFileCannotBeWrittenSaySoAndChangeNothing)
{
    // The entity file's place is taken by a folder: the file cannot be written.
    std::filesystem::create_directories(folder / "YZN9");
    m_drawing->strFileName = "YZN9";
    platform::MessageRecorder messages;

    // Saving the base state: the saved state stays what it was.
    m_ctl->SetMouseMode(8);
    Click(Screen(250, 400));
    ASSERT_EQ(m_ctl->PickedEntities(), (std::vector<CAD_META*>{Entity(m_green)}));
    m_ctl->DiTu_YinchangSelect();
    ASSERT_TRUE(Entity(m_green)->pEntity->m_bHidden);
    m_ctl->SaveNowDituZhuangtai();
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_TRUE(Model().m_savedState.listHidden.empty());
    m_ctl->HuifuDituZhuangtai();
    EXPECT_FALSE(Entity(m_green)->pEntity->m_bHidden);
}

TEST_F(BaseCommandsTest, ElementsAreHiddenShownAndFilteredByRiserHeight)
{
    auto& map = Model().m_mapCeliang;
    CCeliangLine *line = map.at(1), *riser3 = map.at(2), *riser45 = map.at(3);
    const auto shown = [&] {
        std::vector<int> out;
        for (auto& [num, e] : map)
            if (e->m_bShown)
                out.push_back(num);
        return out;
    };
    m_ctl->SetAddDataState(1);
    ASSERT_EQ(m_ctl->SelectionCount(), 1u);
    m_ctl->HideCeliangTuyuan();
    EXPECT_EQ(shown(), (std::vector<int>{2, 3}));
    EXPECT_TRUE(m_ctl->SelectedElements().empty());
    EXPECT_EQ(line->m_bSelected, 0);

    m_ctl->ShowCeliangTuyuan();  // nothing selected: everything
    EXPECT_EQ(shown(), (std::vector<int>{1, 2, 3}));
    m_ctl->SetAddDataState(3);
    m_ctl->ShowCeliangTuyuan();
    EXPECT_EQ(shown(), (std::vector<int>{3}));

    m_ctl->QuXiaoXuanZe();
    m_ctl->ShowCeliangTuyuan();
    m_ctl->SetAddDataState(2);
    m_ctl->ShowXiangtongLiguan();
    EXPECT_EQ(shown(), (std::vector<int>{2}));
    EXPECT_EQ(riser3->m_bShown, 1);
    EXPECT_EQ(riser45->m_bShown, 0);
}

// A text moved by the base paste gets its box again: the box moves with it.
TEST_F(BaseCommandsTest, AMovedTextIsMeasuredAgainWhereItNowIs)
{
    const auto expectMovedBy = [](const CAD_ENTITY& before, const CAD_ENTITY& after, double dx, double dy) {
        EXPECT_NEAR(after.x1, before.x1 + dx, 1e-6);
        EXPECT_NEAR(after.y1, before.y1 + dy, 1e-6);
        EXPECT_NEAR(after.x2, before.x2 + dx, 1e-6);
        EXPECT_NEAR(after.y2, before.y2 + dy, 1e-6);
    };
    CAD_TEXT text;
    text.ptInsert = {100, 100};
    text.dbHeight = 10;
    text.strText = "配电箱";
    m_ctl->ReaderText(&text);
    const CAD_TEXT first = text;
    EXPECT_GT(first.x2 - first.x1, 20);
    text.ptInsert = {500, 300};
    m_ctl->ReaderText(&text);
    expectMovedBy(first, text, 400, 200);

    CAD_MTEXT mtext;
    mtext.ptInsert = {50, 50};
    mtext.dbHeight = 5;
    mtext.strText = "一\n二";
    m_ctl->ReaderText(&mtext);
    const CAD_MTEXT firstM = mtext;
    EXPECT_GT(firstM.y2 - firstM.y1, 8);  // two lines
    mtext.ptInsert = {-20, 70};
    m_ctl->ReaderText(&mtext);
    expectMovedBy(firstM, mtext, -70, 20);
}

}  // namespace
