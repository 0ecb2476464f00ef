// The data-add page's formula over the current measurement: its text, the
// span of each element's term, and the ties between the text and the drawing.
#include "drawing/RowsWindowFixture.h"
#include "app/VeltranoApp.h"
#include "drawing/panes/PropertiesWnd.h"
#include "platform/Message.h"

#include <wx/textctrl.h>

#include <mutex>
#include <utility>
#include <vector>

namespace managertest {
namespace {

class PageFormulaTest : public RowsWindowTest {
protected:
    void SetUp() override
    {
        RowsWindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Open());
        page = frame->m_wndAddPage;
    }
    void TearDown() override
    {
        wxGetApp().AppSettings.m_setCeliang.iMiaoshu = 0;
        RowsWindowTest::TearDown();
    }

    struct Measured {
        const char* s = "";
        const char* l = "";
        const char* w = "";
        const char* x = "1";
        const char* description = "";
        int deleted = 0;
    };
    // The current measurement becomes exactly these elements, in ascending numbers.
    std::vector<CCeliangLine*> Measure(const std::vector<Measured>& list)
    {
        const auto lock = cad->LockData();
        cad->ClearCurrentMeasurement();
        std::vector<CCeliangLine*> made;
        for (const Measured& m : list) {
            CCeliangLine* e = Current();
            e->strS = m.s;
            e->strL = m.l;
            e->strW = m.w;
            e->strX = m.x;
            e->strBeizhu = m.description;
            e->iDelFlag = m.deleted;
            e->color = CeliangColor{1, 2, 3};
            made.push_back(e);
        }
        return made;
    }
    void SetRule(const char* rule, const char* decimals = "2")
    {
        page->SetPropertyText(page->m_propRule, wxString::FromUTF8(rule));
        page->SetPropertyText(page->m_propDecimals, decimals);
    }
    std::vector<std::pair<long, long>> Spans() const
    {
        std::vector<std::pair<long, long>> spans;
        for (const JISUANSHI_WEIZHI& s : page->m_listPageSpans)
            spans.emplace_back(s.iStart, s.iEnd);
        return spans;
    }
    // Each character of the edit: h highlighted (bold, 15 points, blue), b
    // plain (black, 10 points, not bold), ? anything else.
    std::string Marks() const
    {
        wxTextCtrl& edit = *page->FormulaText();
        std::string marks;
        for (long at = 0; at < edit.GetLastPosition(); ++at) {
            wxTextAttr style;
            edit.GetStyle(at, style);
            const bool bold = style.GetFontWeight() == wxFONTWEIGHT_BOLD;
            if (bold && style.GetTextColour() == wxColour(0, 0, 255) && style.GetFontSize() == 15)
                marks += 'h';
            else if (!bold && style.GetTextColour() == *wxBLACK && style.GetFontSize() == 10)
                marks += 'b';
            else
                marks += '?';
        }
        return marks;
    }

    static bool IsGreen(const CCeliangLine& e)
    {
        return e.color.red == 0 && e.color.green == 255 && e.color.blue == 0;
    }

    CPropertiesWnd* page = nullptr;
};

TEST_F(PageFormulaTest, TheRuleOverTheCurrentMeasurementGivesTheFormulaTheSpansAndTheGreenOfCountedElements)
{
    const struct {
        const char* rule;
        std::vector<Measured> elements;
        const char* formula;
        std::vector<std::pair<long, long>> spans;
        std::vector<bool> counted;
        int review = 0;
        int describe = 0;
    } cases[] = {
        {"面积*2", {{"10"}, {"5.5"}}, "(10.00+5.50)*2=31.00", {{1, 6}, {7, 11}}, {true, true}},
        {"面积", {{"10"}, {"5.5"}}, "10.00+5.50=15.50", {{0, 5}, {6, 10}}, {true, true}},
        // Full-width signs and digits fold; the remark stays and evaluation ignores it.
        {"【说明】面积×２", {{"10"}}, "[说明]10.00*2=20.00", {{4, 9}}, {true}},
        // A factor in parentheses; an element without factor gives nothing.
        {"面积", {{"10", "", "", "2+1"}, {"4", "", "", ""}}, "10.00*(2+1)=30.00", {{0, 11}}, {true, false}},
        {"面积", {{"3+4"}}, "(3+4)=7.00", {{0, 5}}, {true}},
        {"长度*高度", {{"", "2", "3"}, {"", "4", ""}}, "2.00*3=6.00", {{0, 6}}, {true, false}},
        {"个数", {{}, {}, {}}, "1+1+1=3.00", {{0, 1}, {2, 3}, {4, 5}}, {true, true, true}},
        {"面积+面积*2", {{"10"}, {"5.5"}}, "(10.00+5.50)+(10.00+5.50)*2=46.50", {{1, 6}, {7, 11}}, {true, true}},
        // Deleted in review: neither counted nor coloured.
        {"面积", {{"10"}, {"5", "", "", "1", "", 1}}, "10.00=10.00", {{0, 5}}, {true, false}, 1},
        // Descriptions as remarks.
        {"面积", {{"10", "", "", "1", "墙"}}, "10.00[墙]=10.00", {{0, 8}}, {true}, 0, 1},
        // Without a keyword the rule reads the elements' variables, as 重新计算
        // builds such a row: here the areas' factors X. No term is one
        // element's span.
        {"x", {{"10", "", "", "1", "甲"}, {"5", "", "", "1", "乙"}}, "1.00*2=2.00", {}, {true, true}, 0, 1},
        {"x", {{"10"}}, "1.00=1.00", {}, {true}},
        {"x", {{"10"}, {"5", "", "", "1", "", 1}}, "1.00=1.00", {}, {true, false}, 1},
        {"面积", {}, "", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule + std::string(" ") + c.formula);
        view->m_pProject->iShenji = c.review;
        wxGetApp().AppSettings.m_setCeliang.iMiaoshu = c.describe;
        SetRule(c.rule);
        const std::vector<CCeliangLine*> elements = Measure(c.elements);
        EXPECT_EQ(page->RebuildPageFormula(), c.formula);
        EXPECT_EQ(Spans(), c.spans);
        for (std::size_t i = 0; i < elements.size(); ++i)
            EXPECT_EQ(IsGreen(*elements[i]), c.counted[i]) << i;
    }
    view->m_pProject->iShenji = 0;
}

TEST_F(PageFormulaTest, ARelatedItemsExpressionIsTheRuleOverTheMeasurementOrTheRowsElements)
{
    platform::MessageRecorder messages;
    Measure({{"", "2"}, {"", "3"}});
    EXPECT_EQ(page->BuildRelatedItemExpression("长度", "2"), "(2.00+3.00)");
    EXPECT_EQ(page->BuildRelatedItemExpression("长度*2", "1"), "(2.0+3.0)*2");
    Measure({{"", "2"}});
    EXPECT_EQ(page->BuildRelatedItemExpression("长度", "2"), "2.00");
    // Row 11 links elements 3 and 4 (lengths 4 and 5), row 12 element 6.
    EXPECT_EQ(page->BuildRelatedItemExpressionForRow(*Row(11), "长度", "2"), "(4.00+5.00)");
    EXPECT_EQ(page->BuildRelatedItemExpressionForRow(*Row(12), "长度+1", "0"), "6+1");
    EXPECT_TRUE(messages.Texts().empty());
    EXPECT_EQ(page->BuildRelatedItemExpression("X", "2"), "");
    EXPECT_EQ(page->BuildRelatedItemExpressionForRow(*Row(11), "X", "2"), "");
    const wxString refusal = wxString::FromUTF8("计算规则只能是面积、长度、长度*高度、体积、个数中的一个！");
    EXPECT_EQ(messages.Texts(), (std::vector<wxString>{refusal, refusal}));
}

TEST_F(PageFormulaTest, SelectingATermTakesItsElementAndPickingAnElementHighlightsItsTerm)
{
    SetRule("面积*2");
    const std::vector<CCeliangLine*> elements = Measure({{"10"}, {"5.5"}});
    view->RefreshAddPageFormula();
    wxTextCtrl& edit = *page->FormulaText();
    ASSERT_EQ(edit.GetValue(), "(10.00+5.50)*2=31.00");
    EXPECT_EQ(Marks(), std::string(20, 'b'));

    // A caret without a selection changes nothing.
    cad->SelectElements({elements[0]}, COrdaline::SelectHow::Replace);
    edit.SetSelection(8, 8);
    page->LocateFormulaElement();
    EXPECT_EQ(Selected(), std::vector<CCeliangLine*>{elements[0]});

    // "5.50" selected: that element alone becomes the selection, its term highlighted.
    edit.SetSelection(7, 11);
    page->LocateFormulaElement();
    EXPECT_EQ(Selected(), std::vector<CCeliangLine*>{elements[1]});
    EXPECT_EQ(Marks(), "bbbbbbbhhhhbbbbbbbbb");
    // Across both terms: both.
    edit.SetSelection(3, 9);
    page->LocateFormulaElement();
    EXPECT_EQ(Selected(), elements);
    EXPECT_EQ(Marks(), "bhhhhhbhhhhbbbbbbbbb");
    // Between the terms and after them: no element, the text plain again.
    edit.SetSelection(11, 14);
    page->LocateFormulaElement();
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(Marks(), std::string(20, 'b'));

    // Picking an element highlights its term; the text of another is plain.
    cad->SelectElements({elements[0]}, COrdaline::SelectHow::Replace);
    page->HighlightElementInFormula(elements[0]->iNum);
    EXPECT_EQ(Marks(), "bhhhhhbbbbbbbbbbbbbb");
    EXPECT_EQ(edit.GetInsertionPoint(), 6);
    // An element in no span leaves the text plain.
    page->HighlightElementInFormula(element[1]->iNum);
    EXPECT_EQ(Marks(), std::string(20, 'b'));

    // Typed over, the text is shorter than the spans: they are skipped.
    edit.ChangeValue("(10");
    edit.SetSelection(0, 3);
    page->LocateFormulaElement();
    EXPECT_TRUE(Selected().empty());
    page->HighlightElementInFormula(elements[1]->iNum);
    EXPECT_EQ(Marks(), "bbb");
}

}  // namespace
}  // namespace managertest
