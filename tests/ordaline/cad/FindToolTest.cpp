// The find window: the shown base texts that contain the searched text are
// listed, picked one by one (framed) or all together, and turned into data
// rows with 650; every new search text goes into the view's history.
#include "ToolTestSupport.h"

#include "Ordaline/CadEntities.h"
#include "Ordaline/control/FindWindow.h"
#include "Ordaline/control/ToolWindowOf.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/listbox.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using tooltest::ToolTest;
using testsupport::U;

// Searches depth first through the descendants of `parent`, not `parent` itself, and returns the
// first button whose label matches exactly, or null if there is none.
wxButton* FindButton(wxWindow* parent, const wxString& label)
{
    for (wxWindow* child : parent->GetChildren()) {
        if (auto* b = dynamic_cast<wxButton*>(child); b && b->GetLabel() == label)
            return b;
        if (wxButton* b = FindButton(child, label))
            return b;
    }
    return nullptr;
}

// Sends the button a hand-made click through its own event handler. ProcessEvent runs the handlers
// before it returns, so a test can check the result on the next line. ASSERT_NE leaves only this
// helper: after a missing label the test is marked failed but its body goes on.
void PressButton(wxWindow* window, const char* label)
{
    wxButton* button = FindButton(window, U(label));
    ASSERT_NE(button, nullptr) << label;
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

class FindTool : public ToolTest {
protected:
    // Returns the stored entry, so a test can still change it after adding, as the hidden texts do
    // with m_bHidden.
    CAD_META& AddText(int kind, const char* text, double x, double y, const char* layer = "0")
    {
        CAD_META meta;
        meta.iKind = kind;
        if (kind == CAD_KIND_TEXT) {
            auto e = std::make_unique<CAD_TEXT>();
            e->ptInsert = {x, y};
            e->dbHeight = 20;
            e->strText = text;
            meta.pEntity = std::move(e);
        } else {
            // Every kind other than CAD_KIND_TEXT lands here while iKind keeps the value passed
            // in, so pass only the two text kinds.
            auto e = std::make_unique<CAD_MTEXT>();
            e->ptInsert = {x, y};
            e->dbHeight = 20;
            e->strText = text;
            e->strRawText = text;
            meta.pEntity = std::move(e);
        }
        meta.pEntity->id = Model().NewId();
        meta.pEntity->strLayer = layer;
        Model().m_arrEntities.push_back(std::move(meta));
        return Model().m_arrEntities.back();
    }
};

// The steps share one window and one set of picks, so their order matters: the final search must
// leave both hits listed before the click, and the click decides the pick order checked after it.
TEST_F(FindTool, ListsPicksFramesAndMakesRowsOfTheShownTextsFound)
{
    // AL4 contains the searched text and is not hidden itself; its layer entry is what must keep
    // it out of the hits.
    Model().m_mapLayers["冻结"] = CAD_LAYER{"冻结", 7, -1, "", -1, 1, 1, 0};
    AddText(CAD_KIND_TEXT, "配电箱AL1", 100, 100);
    AddText(CAD_KIND_TEXT, "插座", 200, 100);
    AddText(CAD_KIND_MTEXT, "照明配电箱\nAL2", 600, 400);
    AddText(CAD_KIND_TEXT, "配电箱AL3", 300, 300).pEntity->m_bHidden = 1;
    AddText(CAD_KIND_TEXT, "配电箱AL4", 400, 300, "冻结");
    AddLine({0, 0}, {800, 0});
    Show();
    // Indexes follow the order of the AddText calls: 0 is AL1, 1 is 插座, 2 is the multi-line text.
    const std::uint64_t al1 = Model().m_arrEntities[0].pEntity->id;
    const std::uint64_t al2 = Model().m_arrEntities[2].pEntity->id;

    std::vector<std::string> written;
    m_ctl->SetFindHistory([] { return std::vector<std::string>{"插座"}; },
                          [&](const std::string& text) {
                              written.push_back(text);
                              return true;
                          });
    std::vector<std::string> textsAt650;
    // The found texts are copied while 650 is being handled and compared after the press.
    m_log->onEvent = [&](DrawingEvent& e) {
        if (e.GetCode() == 650)
            { const auto found = m_ctl->FoundTexts(); textsAt650.assign(found.begin(), found.end()); }
    };

    m_ctl->FindBegin();
    auto& window = ordaline::ToolWindowOf<ordaline::FindWindow>(*m_ctl);
    ASSERT_TRUE(window.IsShown());
    // The single entry is the 插座 that the history's reader returns.
    EXPECT_EQ(window.TextBox()->GetCount(), 1u);

    window.TextBox()->SetValue(U("配电箱"));
    PressButton(&window, "查找");
    // Two of five texts remain: 插座 does not match, AL3 is hidden and AL4 is on the layer 冻结. The
    // second hit has the searched text in its middle, so a match need not start the text.
    ASSERT_EQ(window.HitList()->GetCount(), 2u);
    EXPECT_EQ(window.HitList()->GetString(0), U("配电箱AL1"));
    EXPECT_EQ(window.HitList()->GetString(1), U("照明配电箱\nAL2"));
    // A text searched again is not written twice.
    PressButton(&window, "查找");
    EXPECT_EQ(written, std::vector<std::string>{"配电箱"});
    EXPECT_NE(window.TextBox()->FindString(U("配电箱"), true), wxNOT_FOUND);
    // A text the history refuses to keep is searched, but not offered as kept.
    window.TextBox()->SetValue(U("AL1"));
    m_ctl->SetFindHistory([] { return std::vector<std::string>{"插座"}; }, [](const std::string&) { return false; });
    PressButton(&window, "查找");
    EXPECT_EQ(window.HitList()->GetCount(), 1u);
    EXPECT_EQ(window.TextBox()->FindString(U("AL1"), true), wxNOT_FOUND);
    m_ctl->SetFindHistory([] { return std::vector<std::string>{"插座"}; }, [&](const std::string& text) {
        written.push_back(text);
        return true;
    });
    // Brings back the two hits, since the search for AL1 left only one in the list.
    window.TextBox()->SetValue(U("配电箱"));
    PressButton(&window, "查找");
    ASSERT_EQ(window.HitList()->GetCount(), 2u);

    // A click on a hit picks it alone and brings it to the middle of the drawing.
    m_log->events.clear();
    window.HitList()->SetSelection(1);
    // SetSelection sends no event in wxWidgets, so the selection event is built by hand with the
    // hit's index.
    wxCommandEvent select(wxEVT_LISTBOX, window.HitList()->GetId());
    select.SetEventObject(window.HitList());
    select.SetInt(1);
    window.HitList()->GetEventHandler()->ProcessEvent(select);
    ASSERT_EQ(m_ctl->PickCount(), 1u);
    const CAD_ENTITY& picked = *m_ctl->PickedEntities()[0]->pEntity;
    EXPECT_EQ(picked.id, al2);
    EXPECT_EQ(picked.m_bPicked, 1);
    double sx = 0, sy = 0;
    // The middle of the picked text's box, converted to screen pixels, must lie within 2 pixels of
    // the window's centre.
    m_ctl->Transform().WorldToScreen((picked.x1 + picked.x2) / 2, (picked.y1 + picked.y2) / 2, sx, sy);
    const wxSize client = m_ctl->GetClientSize();
    EXPECT_NEAR(sx, client.x / 2.0, 2);
    EXPECT_NEAR(sy, client.y / 2.0, 2);
    EXPECT_GT(m_ctl->Transform().m_dZoom, 1.0);
    EXPECT_EQ(m_log->Codes(), (std::vector<int>{318, 525}));

    PressButton(&window, "全部选中");
    std::vector<std::uint64_t> ids;
    for (const CAD_META* meta : m_ctl->PickedEntities())
        ids.push_back(meta->pEntity->id);
    // AL2 was already picked by the click, so it stays first and is not added twice; AL1 follows.
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{al2, al1}));

    m_log->events.clear();
    PressButton(&window, "生成数据行");
    ASSERT_EQ(m_log->Codes(), std::vector<int>{650});
    EXPECT_EQ(m_log->events[0].payload, 1);
    // The texts come in list order, AL1 first, although the picks now hold AL2 first.
    EXPECT_EQ(textsAt650, (std::vector<std::string>{"配电箱AL1", "照明配电箱\nAL2"}));

    // Closing hides the window; the next Ctrl+F shows the same one.
    window.Close();
    EXPECT_FALSE(window.IsShown());
    m_ctl->FindBegin();
    EXPECT_EQ(&ordaline::ToolWindowOf<ordaline::FindWindow>(*m_ctl), &window);
    EXPECT_TRUE(window.IsShown());
}

// One text does not match and the other is hidden. The log is not cleared after FindBegin, so
// opening the window must send nothing either.
TEST_F(FindTool, NothingFoundPicksNothingAndSendsNothing)
{
    AddText(CAD_KIND_TEXT, "插座", 200, 100);
    AddText(CAD_KIND_TEXT, "配电箱AL3", 300, 300).pEntity->m_bHidden = 1;
    Show();
    m_ctl->FindBegin();
    auto& window = ordaline::ToolWindowOf<ordaline::FindWindow>(*m_ctl);
    window.TextBox()->SetValue(U("配电箱"));
    PressButton(&window, "查找");
    PressButton(&window, "全部选中");
    PressButton(&window, "生成数据行");
    EXPECT_EQ(window.HitList()->GetCount(), 0u);
    EXPECT_TRUE(m_ctl->PickedEntities().empty());
    EXPECT_TRUE(m_log->Codes().empty());
}

}  // namespace
