// Copy and paste from the control's keys, the element paste placement, how
// a tool operation ends, the drawing switch's hand-over and the control's
// context menu, on a real control driven through the X server.
#include "ToolTestSupport.h"

#include "Ordaline/CadEntities.h"
#include "Ordaline/control/AttributeBox.h"
#include "Ordaline/control/PasteTools.h"

#include <cairo.h>

#include <string>

namespace {

using namespace std::chrono_literals;

class PasteToolTest : public tooltest::ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        AddText({400, 400}, "配电箱AL1");
        AddLine({100, 50}, {700, 50});
        m_text = &Model().m_arrEntities[0];
        m_line = &Model().m_arrEntities[1];
        Show();
        m_added = Element(100, 7, false);
        m_loose = Element(200, -1, false);
        m_current = Element(300, -1, true);
        m_second.strName = "二层";
        m_second.pCadManage = std::make_unique<CCadManage>(std::string());
        // As the view: whether pasting is offered (303), and what it sees
        // of the control when it pastes (302).
        m_log->onEvent = [this](DrawingEvent& e) {
            if (e.GetCode() == 303)
                m_ctl->SetElementsCopied(m_copied);
            if (e.GetCode() == 302) {
                m_atPaste = {static_cast<float>(m_ctl->PickedPoint().x), static_cast<float>(m_ctl->PickedPoint().y),
                             static_cast<float>(m_ctl->PasteState())};
                // The view selects what it pasted.
                m_ctl->SelectElements({m_loose}, COrdaline::SelectHow::Replace);
            }
        };
    }

    CAD_META& AddText(CadPoint at, const char* text)
    {
        auto e = std::make_unique<CAD_TEXT>();
        e->id = Model().NewId();
        e->strLayer = "0";
        e->ptInsert = at;
        e->dbHeight = 20;
        e->strText = text;
        Model().m_arrEntities.push_back(CAD_META{CAD_KIND_TEXT, std::move(e)});
        return Model().m_arrEntities.back();
    }
    // A line from (100,y) to (300,y): stored (linked to `row` or not) or
    // in the current measurement.
    CCeliangLine* Element(double y, int row, bool current)
    {
        CCeliangLine* e = Model().NewCeliang();
        e->iRowNum = row;
        e->dbBx = 100, e->dbBy = y, e->dbEx = 300, e->dbEy = y;
        e->dbPosX = 200, e->dbPosY = y;
        if (current)
            m_ctl->AddToCurrentMeasurement(e);
        else
            Model().m_mapCeliang[e->iNum] = e;
        m_ctl->ElementsChanged();
        return e;
    }
    void Chord(int key, int modifiers)
    {
        m_ctl->SetFocus();
        testsupport::RunEventLoopFor(30ms);
        wxUIActionSimulator().Char(key, modifiers);
        testsupport::RunEventLoopFor(80ms);
    }
    // How many pixels of the active tool's feedback are lit on a window
    // column between two rows.
    int LitInColumn(int x, int y1, int y2)
    {
        cairo_surface_t* surface =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_ctl->Transform().m_iWidth, m_ctl->Transform().m_iHeight);
        cairo_t* cr = cairo_create(surface);
        m_ctl->ActiveTool()->PaintOverlay(*m_ctl, cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        int lit = 0;
        for (int y = y1; y <= y2; ++y) {
            const auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
            lit += (reinterpret_cast<const std::uint32_t*>(row)[x] >> 24) != 0;
        }
        cairo_surface_destroy(surface);
        return lit;
    }
    ordaline::ToolPoint At(double x, double y)
    {
        ordaline::ToolPoint p;
        p.world = p.snapped = {x, y};
        m_ctl->Transform().WorldToScreen(x, y, p.sx, p.sy);
        return p;
    }
    std::vector<int> MenuCodes(const std::vector<ordaline::ContextMenuEntry>& entries)
    {
        std::vector<int> codes;
        for (const auto& e : entries)
            codes.push_back(e.code);
        return codes;
    }

    Drawing m_second;
    CAD_META* m_text = nullptr;
    CAD_META* m_line = nullptr;
    CCeliangLine* m_added = nullptr;
    CCeliangLine* m_loose = nullptr;
    CCeliangLine* m_current = nullptr;
    int m_copied = 1;
    std::vector<float> m_atPaste;   // pick x, pick y, paste state when the view pasted
};

// Ctrl+V: the copy's frame follows the pointer with its lower left corner
// on it; the click hands the point to the view and the placement is over
// before the view pastes, so what it selects stays selected.
TEST_F(PasteToolTest, CtrlVPlacesTheCopyWhereTheUserClicks)
{
    m_ctl->SetPasteFrame({1000, 1100, 2000, 2050});
    Chord('v', wxMOD_CONTROL);
    EXPECT_EQ(m_log->Codes(), (std::vector<int>{303}));
    EXPECT_EQ(m_ctl->PasteState(), 1);
    EXPECT_EQ(m_ctl->Operation(), kOpPastePlacement);

    // Window rows: drawing y 450 is row 50, y 400 row 100 (zoom 1, Y up).
    MoveTo(500, 400);
    EXPECT_GT(LitInColumn(500, 55, 95), 10);    // the frame's left side
    EXPECT_GT(LitInColumn(600, 55, 95), 10);    // its right side
    EXPECT_EQ(LitInColumn(550, 55, 95), 0);
    MoveTo(200, 300);
    EXPECT_EQ(LitInColumn(500, 55, 95), 0);
    EXPECT_GT(LitInColumn(200, 155, 195), 10);

    Click(250, 350);
    EXPECT_EQ(m_log->Codes(), (std::vector<int>{303, 302}));
    EXPECT_EQ(m_atPaste, (std::vector<float>{250, 350, 0}));
    EXPECT_EQ(m_ctl->PasteState(), 0);
    EXPECT_EQ(m_ctl->OperationRunning(), 0);
    EXPECT_EQ(m_ctl->SelectedElements(), (std::vector<CCeliangLine*>{m_loose}));
}

// Every way out of the placement drops it: nothing is pasted and the
// commands are free again.
TEST_F(PasteToolTest, ThePlacementEndsWithoutPastingOnEscRightClickAndSwitches)
{
    struct Case {
        const char* name;
        std::function<void()> leave;
    };
    const std::vector<Case> cases = {
        {"Esc", [&] { Key(WXK_ESCAPE); }},
        {"right click", [&] { Click(400, 200, wxMOUSE_BTN_RIGHT); }},
        {"mode switch", [&] { m_ctl->SetMouseMode(8); }},
        {"drawing switch", [&] { m_ctl->ShowDrawing(m_second, "", ""); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        m_ctl->SetMouseMode(0);
        Chord('v', wxMOD_CONTROL);
        ASSERT_EQ(m_ctl->PasteState(), 1);
        k.leave();
        EXPECT_EQ(m_ctl->PasteState(), 0);
        EXPECT_EQ(m_ctl->OperationRunning(), 0);
        EXPECT_EQ(m_ctl->Operation(), kOpNone);
        EXPECT_EQ(m_ctl->PreviousOperation(), kOpPastePlacement);
        EXPECT_TRUE(m_atPaste.empty());
    }
}

TEST_F(PasteToolTest, CopyAndPasteKeysSendWhatTheModeAndTheSelectionAllow)
{
    struct Case {
        const char* name;
        int mode;
        bool select, pickText, pickLine;
        int copied;
        int key, modifiers;
        std::vector<int> codes;
        bool placing;
    };
    const std::vector<Case> cases = {
        {"copy the selection", 0, true, false, false, 1, 'c', wxMOD_CONTROL, {301}, false},
        {"copy nothing", 0, false, false, false, 1, 'c', wxMOD_CONTROL, {}, false},
        {"copy picked texts", 0, false, true, false, 1, 'c', wxMOD_CONTROL, {301}, false},
        {"copy a picked line", 0, false, false, true, 1, 'c', wxMOD_CONTROL, {}, false},
        {"paste, nothing copied", 0, false, false, false, 0, 'v', wxMOD_CONTROL, {303}, false},
        {"paste into the rows", 0, false, false, false, 1, 'v', wxMOD_CONTROL | wxMOD_SHIFT, {303, 320}, false},
        {"paste into the rows, nothing copied", 0, false, false, false, 0, 'v', wxMOD_CONTROL | wxMOD_SHIFT, {303},
         false},
        {"copy base entities", 8, false, true, false, 1, 'c', wxMOD_CONTROL, {322}, false},
        {"copy no base entity", 8, true, false, false, 1, 'c', wxMOD_CONTROL, {}, false},
        {"paste base entities", 8, false, false, false, 1, 'v', wxMOD_CONTROL, {323}, false},
        {"plain V", 0, true, false, false, 1, 'v', wxMOD_NONE, {}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        m_ctl->SetMouseMode(k.mode);
        m_ctl->QuXiaoXuanZe();
        if (k.select)
            m_ctl->SelectElements({m_added}, COrdaline::SelectHow::Replace);
        if (k.pickText)
            m_ctl->PickEntities({m_text}, COrdaline::SelectHow::Add);
        if (k.pickLine)
            m_ctl->PickEntities({m_line}, COrdaline::SelectHow::Add);
        m_copied = k.copied;
        m_log->events.clear();
        Chord(k.key, k.modifiers);
        EXPECT_EQ(m_log->Codes(), k.codes);
        EXPECT_EQ(m_ctl->PasteState(), k.placing ? 1 : 0);
    }

    // While a copy is placed the keys do nothing more.
    m_ctl->SetMouseMode(0);
    m_ctl->SelectElements({m_added}, COrdaline::SelectHow::Replace);
    Chord('v', wxMOD_CONTROL);
    m_log->events.clear();
    Chord('c', wxMOD_CONTROL);
    Chord('v', wxMOD_CONTROL);
    EXPECT_TRUE(m_log->Codes().empty());
    EXPECT_EQ(m_ctl->PasteState(), 1);
}

// A stand-in operation tool that counts what reaches it; it may end the
// operation from its own click and go on using itself afterwards.
class ProbeTool : public ordaline::CadTool {
public:
    ProbeTool(int& cancels, bool endOnClick) : m_cancels(cancels), m_bEndOnClick(endOnClick) {}
    void OnLeftDown(COrdaline& ctl, const ordaline::ToolPoint&) override
    {
        if (m_bEndOnClick)
            ctl.EndOperation();
        m_strSeen += "click";   // the tool is still alive here
    }
    void Cancel(COrdaline&) override { ++m_cancels; }

private:
    int& m_cancels;
    bool m_bEndOnClick;
    std::string m_strSeen;
};

TEST_F(PasteToolTest, AnOperationEndsOnceByEscModeSwitchDrawingSwitchOrItself)
{
    struct Case {
        const char* name;
        bool endOnClick;
        std::function<void()> end;
        bool selectionKept;
    };
    const std::vector<Case> cases = {
        {"Esc", false, [&] { Key(WXK_ESCAPE); }, true},
        {"mode switch", false, [&] { m_ctl->SetMouseMode(3); }, true},
        {"drawing switch", false, [&] { m_ctl->ShowDrawing(m_second, "", ""); }, false},
        {"EndOperation", false, [&] { m_ctl->EndOperation(); }, false},
        {"its own click", true, [&] { Click(500, 250); }, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(m_ctl->ShowDrawing(m_drawing, "", ""));
        m_ctl->SetMouseMode(0);
        m_ctl->SelectElements({m_added}, COrdaline::SelectHow::Replace);
        int cancels = 0;
        auto tool = std::make_unique<ProbeTool>(cancels, k.endOnClick);
        const ordaline::CadTool* probe = tool.get();
        m_ctl->BeginOperation(kOpBreak, std::move(tool));
        ASSERT_EQ(m_ctl->ActiveTool(), probe);
        k.end();
        EXPECT_EQ(cancels, 1);
        EXPECT_EQ(m_ctl->OperationRunning(), 0);
        EXPECT_EQ(m_ctl->Operation(), kOpNone);
        EXPECT_EQ(m_ctl->PreviousOperation(), kOpBreak);
        EXPECT_NE(m_ctl->ActiveTool(), probe);
        EXPECT_EQ(m_ctl->SelectionCount(), k.selectionKept ? 1u : 0u);
        if (m_ctl->ShownDrawing() == &m_drawing) {   // the marks of a drawing no longer shown are left alone
            EXPECT_EQ(m_added->m_bSelected, k.selectionKept ? 1 : 0);
        }
    }
}

// The switch hands the view a clean control: the current measurement,
// the selection, the operation and the attribute box of the former drawing
// are gone before the view hears of the new drawing, settings last.
TEST_F(PasteToolTest, ADrawingSwitchHandsOverACleanControlThen197_196_314)
{
    m_ctl->SelectElements({m_added, m_current}, COrdaline::SelectHow::Replace);
    m_ctl->ShuxingShowBegin();
    int cancels = 0;
    m_ctl->BeginOperation(kOpBreak, std::make_unique<ProbeTool>(cancels, false));
    std::vector<std::string> seen;
    m_log->onEvent = [&](DrawingEvent& e) {
        seen.push_back(std::to_string(e.GetCode()) + " " + m_ctl->DrawingName() + " current " +
                       std::to_string(m_ctl->CurrentCount()) + " selected " +
                       std::to_string(m_ctl->SelectionCount()) + " box " +
                       (ordaline::AttributeBox::Of(*m_ctl, false)->IsShown() ? "shown" : "hidden"));
    };
    m_log->events.clear();
    ASSERT_TRUE(m_ctl->ShowDrawing(m_second, "", ""));
    EXPECT_EQ(seen, (std::vector<std::string>{"197 二层 current 0 selected 0 box hidden",
                                              "196 二层 current 0 selected 0 box hidden",
                                              "314 二层 current 0 selected 0 box hidden"}));
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(m_ctl->PasteState(), 0);
}

TEST_F(PasteToolTest, ContextMenuOffersWhatIsUnderThePointer)
{
    m_copied = 0;
    m_ctl->SelectElements({m_added, m_loose}, COrdaline::SelectHow::Replace);
    m_ctl->PickEntities({m_text, m_line}, COrdaline::SelectHow::Add);
    struct Case {
        const char* name;
        int mode;
        CadPoint at;
        std::vector<int> codes;
    };
    const std::vector<Case> cases = {
        {"selected added element", 0, {200, 100}, {160, 165, 600}},
        {"selected element not added", 0, {200, 200}, {}},
        {"element not selected", 0, {200, 300}, {}},
        {"empty space", 0, {600, 450}, {}},
        {"picked text", 8, {410, 405}, {175, 176, 177, 178, 179, 180, 650, 652}},
        {"picked line", 8, {500, 50}, {192, 193, 194, 195, 652}},
        {"nothing picked there", 8, {600, 450}, {652}},
        {"drawing mode", 3, {200, 100}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        m_ctl->SetMouseMode(k.mode);
        EXPECT_EQ(MenuCodes(ordaline::ContextMenuEntries(*m_ctl, At(k.at.x, k.at.y))), k.codes);
    }
    // With a copy there, mode 0 offers to paste it: the copy is placed.
    m_copied = 1;
    m_ctl->SetMouseMode(0);
    const auto withCopy = ordaline::ContextMenuEntries(*m_ctl, At(200, 100));
    EXPECT_EQ(MenuCodes(withCopy), (std::vector<int>{160, 165, 600, 302}));
    EXPECT_EQ(MenuCodes(ordaline::ContextMenuEntries(*m_ctl, At(600, 450))), (std::vector<int>{302}));
    // Under review deleted data can be restored from the drawing.
    Project review;
    review.iShenji = 1;
    m_ctl->SetCurrentProject(&review);
    EXPECT_EQ(MenuCodes(ordaline::ContextMenuEntries(*m_ctl, At(600, 450))), (std::vector<int>{302, 653}));
    m_ctl->SetCurrentProject(nullptr);
    ordaline::RunContextMenuEntry(*m_ctl, withCopy.back());
    EXPECT_EQ(m_ctl->PasteState(), 1);
    EXPECT_TRUE(ordaline::ContextMenuEntries(*m_ctl, At(600, 450)).empty());
    m_ctl->EndOperation();
    m_ctl->SelectElements({m_added, m_loose}, COrdaline::SelectHow::Replace);

    m_ctl->SetMouseMode(8);
    m_ctl->PickEntities({m_text, m_line}, COrdaline::SelectHow::Replace);
    m_ctl->PickEntities({m_line}, COrdaline::SelectHow::Toggle);
    EXPECT_EQ(MenuCodes(ordaline::ContextMenuEntries(*m_ctl, At(500, 50))), (std::vector<int>{652}));

    // The chosen entry hands the view the text or the entity.
    m_log->events.clear();
    std::vector<std::string> texts;
    std::vector<std::intptr_t> payloads;
    m_log->onEvent = [&](DrawingEvent& e) {
        if (e.GetCode() >= 175 && e.GetCode() <= 180)
            texts.emplace_back(reinterpret_cast<const char*>(e.GetPayload()));
        payloads.push_back(e.GetPayload());
    };
    const auto textEntries = ordaline::ContextMenuEntries(*m_ctl, At(410, 405));
    ASSERT_EQ(textEntries.size(), 8u);
    EXPECT_EQ(textEntries[2].group + ">" + textEntries[2].text, wxString::FromUTF8("设为>房号"));
    ordaline::RunContextMenuEntry(*m_ctl, textEntries[2]);
    ordaline::RunContextMenuEntry(*m_ctl, textEntries[6]);
    EXPECT_EQ(texts, (std::vector<std::string>{"配电箱AL1"}));
    m_ctl->PickEntities({m_line}, COrdaline::SelectHow::Add);
    const auto lineEntries = ordaline::ContextMenuEntries(*m_ctl, At(500, 50));
    ASSERT_EQ(lineEntries.size(), 5u);
    EXPECT_EQ(lineEntries[1].text, wxString::FromUTF8("取消主管"));
    ordaline::RunContextMenuEntry(*m_ctl, lineEntries[1]);
    EXPECT_EQ(m_log->Codes(), (std::vector<int>{177, 650, 193}));
    EXPECT_EQ(payloads[1], 0);
    EXPECT_EQ(payloads[2], reinterpret_cast<std::intptr_t>(m_line));
}

}  // namespace
