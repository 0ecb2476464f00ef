// The floating attribute box of the selected measurement elements: what it
// shows, how an edit reaches the elements and the view, and when it shows.
#include "ToolTestSupport.h"

#include "Ordaline/ElementEdit.h"
#include "Ordaline/control/AttributeBox.h"
#include "platform/WxText.h"

#include <wx/checkbox.h>
#include <wx/propgrid/propgrid.h>

#include <string>
#include <tuple>

namespace {

using namespace std::chrono_literals;
using ordaline::AttributeBox;

// An entry of the edit record of 30, as the view received it.
struct EditSeen {
    std::string attribute;
    std::vector<std::tuple<CCeliangLine*, std::string, std::string>> entries;   // element, old, new
};

class AttributeBoxTest : public tooltest::ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        Show();
        m_row.iCount = 7;
        m_row.strMingcheng = "灯具";
        m_row.strGuige = "走廊";
        // As the view: rows by id (506), the value evaluated (509), the
        // edit record kept (30).
        m_log->onEvent = [this](DrawingEvent& e) {
            if (e.GetCode() == 506) {
                auto* query = reinterpret_cast<RowQuery*>(e.GetPayload());
                if (query->iCount == m_row.iCount)
                    query->pRow = &m_row;
            } else if (e.GetCode() == 509) {
                auto* probe = reinterpret_cast<CCeliangLine*>(e.GetPayload());
                m_evaluated.push_back({probe->m_strAttrName, probe->strX + "|" + probe->strL});
                m_valuesAt509.clear();
                for (CCeliangLine* el : {m_a, m_b})
                    m_valuesAt509.push_back(el->strX + "|" + el->strL);
                probe->m_strAttrValue = m_answer;
            } else if (e.GetCode() == 30) {
                const auto* record = reinterpret_cast<ElementEditRecord*>(e.GetPayload());
                EditSeen seen{record->strAttribute, {}};
                for (const auto& [key, entry] : record->entries)
                    seen.entries.emplace_back(entry->pElement, entry->strOld, entry->strNew);
                m_edits.push_back(seen);
            }
        };
        m_a = Stored(100, "1", "10", 3, "甲");
        m_b = Stored(200, "3", "10", 3, "乙");
        m_c = Stored(300, "5", "20", 1, "丙");
    }

    CCeliangLine* Stored(double y, const char* x, const char* l, int lines, const char* note)
    {
        CCeliangLine* e = Model().NewCeliang();
        e->iFlag = 0;
        e->iRowNum = 7;
        e->dbBx = 100, e->dbBy = y, e->dbEx = 300, e->dbEy = y;
        e->dbPosX = 200, e->dbPosY = y;
        e->strX = x, e->strL = l, e->iLineCount = lines, e->strBeizhu = note;
        Model().m_mapCeliang[e->iNum] = e;
        m_ctl->ElementsChanged();
        return e;
    }
    AttributeBox* Box() { return AttributeBox::Of(*m_ctl, false); }
    wxPropertyGrid* Grid() { return testsupport::FindControl<wxPropertyGrid>(Box(), AttributeBox::IDC_GRID); }
    // The shown text of a value; "?" when the selected elements differ.
    std::string Shown(const char* member)
    {
        wxPGProperty* p = Grid()->GetPropertyByName(member);
        return p->IsValueUnspecified() ? "?" : platform::ToUtf8(p->GetValueAsString());
    }
    void Select(std::vector<CCeliangLine*> elements)
    {
        m_ctl->SelectElements(elements, COrdaline::SelectHow::Replace);
    }
    // Types a value into the box as the user does: the grid's change event.
    void Edit(const char* member, const wxVariant& value)
    {
        Grid()->ChangePropertyValue(member, value);
        testsupport::RunEventLoopFor(30ms);
    }

    RowData m_row;
    std::string m_answer;
    std::vector<std::pair<std::string, std::string>> m_evaluated;   // name, strX|strL of the probe
    std::vector<std::string> m_valuesAt509;                          // strX|strL of a and b at 509
    std::vector<EditSeen> m_edits;
    CCeliangLine* m_a = nullptr;
    CCeliangLine* m_b = nullptr;
    CCeliangLine* m_c = nullptr;
};

TEST_F(AttributeBoxTest, ShowsSharedValuesBlankWhereTheyDifferAndTheRowOfOneRow)
{
    Select({m_a, m_b});
    m_ctl->ShuxingShowBegin();
    ASSERT_NE(Box(), nullptr);
    EXPECT_TRUE(Box()->IsShown());
    EXPECT_EQ(Box()->GetTitle(), wxString::FromUTF8("测量图元属性"));
    EXPECT_EQ(Shown("strX"), "?");
    EXPECT_EQ(Shown("strL"), "10");
    EXPECT_EQ(Shown("iLineCount"), "3");
    EXPECT_EQ(Shown("strBeizhu"), "?");
    EXPECT_EQ(Shown("strMingcheng"), "灯具");
    EXPECT_EQ(Shown("strGuige"), "走廊");
    // The view places the box the first time only.
    EXPECT_EQ(m_log->Codes(), (std::vector<int>{506, 166}));

    m_c->iRowNum = 8;
    Select({m_c});
    m_ctl->ShuxingShowBegin();
    EXPECT_EQ(Shown("strX"), "5");
    EXPECT_EQ(Shown("iLineCount"), "1");
    EXPECT_EQ(Shown("strBeizhu"), "丙");
    EXPECT_EQ(Shown("strMingcheng"), "");
    EXPECT_EQ(m_log->Codes(), (std::vector<int>{506, 166, 506}));

    m_ctl->MoveShuxingWeizhi(120, 90);
    EXPECT_EQ(Box()->GetPosition(), wxPoint(120, 90));
    m_ctl->ShuxingHideBegin();
    EXPECT_FALSE(Box()->IsShown());
}

// An edit goes to every selected element: values the view evaluates are
// evaluated on a copy first (509), then the view gets the edit with every
// element's old and new value (30).
TEST_F(AttributeBoxTest, AnEditReachesEverySelectedElementAndTheViewGetsOldAndNew)
{
    using Entry = std::tuple<CCeliangLine*, std::string, std::string>;   // element, old, new
    struct Case {
        const char* name;
        const char* member;
        wxVariant typed;
        std::string answer;                 // the view's evaluation at 509
        std::vector<std::string> evaluated; // name and strX|strL of the copy at 509
        std::vector<int> codes;             // 506: the box shows the result
        std::string after;                  // the value of a and b afterwards
        std::vector<Entry> entries;         // of the record of 30
    };
    const std::vector<Case> cases = {
        {"coefficient, evaluated", "strX", wxVariant(wxString("1+1")), "2", {"系数", "1+1|10"}, {509, 30, 506}, "2",
         {{m_a, "1", "2"}, {m_b, "3", "2"}}},
        {"length, the view gives nothing", "strL", wxVariant(wxString("12")), "", {"长度", "2|12"}, {509, 30, 506}, "12",
         {{m_a, "10", "12"}, {m_b, "10", "12"}}},
        {"description one of them has", "strBeizhu", wxVariant(wxString::FromUTF8("甲")), "", {}, {30, 506}, "甲",
         {{m_b, "乙", "甲"}}},
        {"description, as typed", "strBeizhu", wxVariant(wxString::FromUTF8("走廊灯")), "", {}, {30, 506}, "走廊灯",
         {{m_a, "甲", "走廊灯"}, {m_b, "甲", "走廊灯"}}},
        {"line count", "iLineCount", wxVariant(4L), "", {}, {30, 506}, "4", {{m_a, "3", "4"}, {m_b, "3", "4"}}},
    };
    Select({m_a, m_b});
    m_ctl->ShuxingShowBegin();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        m_log->events.clear();
        m_evaluated.clear();
        m_edits.clear();
        m_answer = k.answer;
        const std::string before = m_a->strX + "|" + m_a->strL;
        Edit(k.member, k.typed);
        EXPECT_EQ(m_log->Codes(), k.codes);
        if (!k.evaluated.empty()) {
            ASSERT_EQ(m_evaluated.size(), 1u);
            EXPECT_EQ(m_evaluated[0].first, k.evaluated[0]);
            EXPECT_EQ(m_evaluated[0].second, k.evaluated[1]);
            // No element held the typed text while the view evaluated it.
            EXPECT_EQ(m_valuesAt509[0], before);
        }
        const std::string member = k.member;
        const auto value = [&](const CCeliangLine* e) {
            return member == "iLineCount" ? std::to_string(e->iLineCount)
                 : member == "strX"       ? e->strX
                 : member == "strL"       ? e->strL
                                          : e->strBeizhu;
        };
        EXPECT_EQ(value(m_a), k.after);
        EXPECT_EQ(value(m_b), k.after);
        EXPECT_NE(value(m_c), k.after);   // not selected: untouched
        ASSERT_EQ(m_edits.size(), 1u);
        EXPECT_EQ(m_edits[0].attribute, k.member);
        EXPECT_EQ(m_edits[0].entries, k.entries);
        // The box shows the result.
        EXPECT_EQ(Shown(k.member), k.after);
    }
}

TEST_F(AttributeBoxTest, AutoShowFollowsTheSelectionOnlyWhenTicked)
{
    // Before the box was ever opened the selection does not open it.
    Select({m_a});
    m_ctl->ShuxingShowBeginCheck();
    EXPECT_EQ(Box(), nullptr);

    m_ctl->ShuxingShowBegin();
    auto* tick = testsupport::FindControl<wxCheckBox>(Box(), AttributeBox::IDC_AUTO_SHOW);
    ASSERT_NE(tick, nullptr);
    EXPECT_EQ(tick->GetLabel(), wxString::FromUTF8("自动显示"));
    struct Case {
        const char* name;
        bool ticked;
        std::vector<CCeliangLine*> selection;
        bool shown;
        std::string x;   // shown strX when shown
    };
    const std::vector<Case> cases = {
        {"ticked, one selected", true, {m_b}, true, "3"},
        {"ticked, selection changed", true, {m_c}, true, "5"},
        {"ticked, nothing selected", true, {}, false, ""},
        {"ticked, selected again", true, {m_a}, true, "1"},
        {"not ticked", false, {m_b}, false, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        tick->SetValue(k.ticked);
        Select(k.selection);
        m_ctl->ShuxingShowBeginCheck();
        EXPECT_EQ(Box()->IsShown(), k.shown);
        if (k.shown) {
            EXPECT_EQ(Shown("strX"), k.x);
        }
    }

    // F7 inside the box asks the view to show it again.
    m_log->events.clear();
    wxKeyEvent f7(wxEVT_CHAR_HOOK);
    f7.m_keyCode = WXK_F7;
    Box()->GetEventHandler()->ProcessEvent(f7);
    EXPECT_EQ(m_log->Codes(), (std::vector<int>{161}));
}

// The view opens the box on the element double-clicked in mode 0.
TEST_F(AttributeBoxTest, DoubleClickOnAnElementOpensItsValues)
{
    m_log->onEvent = [this, previous = m_log->onEvent](DrawingEvent& e) {
        previous(e);
        if (e.GetCode() == 149)
            m_ctl->ShuxingShowBegin();
    };
    DoubleClick(150, 300);
    ASSERT_NE(Box(), nullptr);
    EXPECT_TRUE(Box()->IsShown());
    EXPECT_EQ(Shown("strX"), "5");
    EXPECT_EQ(Shown("strBeizhu"), "丙");
}

}  // namespace
