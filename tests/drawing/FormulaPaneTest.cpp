// The formula pane of the drawing window: the text and the element spans
// built for a row, the highlighting of a picked element's terms, the
// elements found from a selection in the text, and the button that shows
// or hides the pane and remembers it for the windows to come.
#include "drawing/RowsWindowFixture.h"
#include "settings/store/SettingsDatabase.h"
#include "drawing/ChildFrame.h"
#include "drawing/JisuanshiShow.h"
#include "drawing/panes/OutputWnd.h"
#include "platform/WxText.h"

#include <wx/aui/auibar.h>
#include <wx/textctrl.h>

#include <memory>
#include <string>
#include <vector>

using namespace managertest;

namespace {

struct FormulaPaneElement {
    int number;
    const char* s;
    const char* l;
    const char* w;
    const char* x;
    const char* note;
    int deleted;
};

// A term as the test expects it: the element and the text its span covers.
struct FormulaPaneTerm {
    int number;
    const char* text;
};

struct FormulaPaneCase {
    const char* name;
    const char* rule;
    const char* decimals;
    std::vector<int> linked;
    bool child;      // the row is a related-item row of the row linking them
    bool review;     // the project is under review
    bool describe;   // descriptions in formulas
    const char* text;
    std::vector<FormulaPaneTerm> terms;
};

// Elements 7 (S 3.5, L 1.5), 4 (S 2, X 2), 5 (L 2+1, W 3, described), 9 (no
// multiple), 6 (deleted in review, described), 8 (S -1, X 1+1).
const FormulaPaneElement kFormulaPaneElements[] = {
    {7, "3.5", "1.5", "", "1", "", 0},   {4, "2", "4", "0.5", "2", "", 0},
    {5, "6", "2+1", "3", "1", "东墙", 0}, {9, "8", "8", "8", "", "", 0},
    {6, "1", "1", "1", "1", "旧门", 1},   {8, "-1", "", "", "1+1", "", 0},
};

const FormulaPaneCase kFormulaPaneCases[] = {
    {"keyword with a factor and strX", "面积*2", "2", {7, 4}, false, false, false, "(2.00*2+3.50)*2",
     {{4, "2.00*2"}, {7, "3.50"}}},
    {"the bare keyword", "面积", "2", {7, 4}, false, false, false, "2.00*2+3.50", {{4, "2.00*2"}, {7, "3.50"}}},
    {"an empty rule is an area", "", "1", {4}, false, false, false, "2.0*2", {{4, "2.0*2"}}},
    {"full-width signs and digits", "长度×２", "0", {7, 4}, false, false, false, "(4*2+1)*2",
     {{4, "4*2"}, {7, "1"}}},
    {"only the part in braces", "{长度}*0.5", "1", {4, 7}, false, false, false, "4.0*2+1.5",
     {{4, "4.0*2"}, {7, "1.5"}}},
    {"length by height, signs in parentheses", "长度*高度+1", "0", {5, 4}, false, false, false,
     "(4*0.5*2+(2+1)*3)+1", {{4, "4*0.5*2"}, {5, "(2+1)*3"}}},
    {"volume and count", "体积", "1", {4, 5}, false, false, false, "2.0*0.5*2+6.0*3", {{4, "2.0*0.5*2"}, {5, "6.0*3"}}},
    {"count", "个数*3", "2", {4, 5}, false, false, false, "(1*2+1)*3", {{4, "1*2"}, {5, "1"}}},
    {"Chinese before the keyword", "内墙面积*2", "2", {7, 4}, false, false, false, "内墙(2.00*2+3.50)*2",
     {{4, "2.00*2"}, {7, "3.50"}}},
    {"signs in a value and in strX", "面积", "0", {8, 7}, false, false, false, "3+(-1)*(1+1)",
     {{7, "3"}, {8, "(-1)*(1+1)"}}},
    {"no strX: no term, still parentheses", "面积*2", "2", {4, 9}, false, false, false, "(2.00*2)*2",
     {{4, "2.00*2"}}},
    {"a related-item row takes its main row's elements", "长度*1.1", "1", {7, 4}, true, false, false,
     "(4.0*2+1.5)*1.1", {{4, "4.0*2"}, {7, "1.5"}}},
    {"deleted in review is left out", "面积", "0", {4, 6}, false, true, false, "2*2", {{4, "2*2"}}},
    {"deleted, outside review, is shown", "面积", "0", {4, 6}, false, false, false, "2*2+1",
     {{4, "2*2"}, {6, "1"}}},
    {"a description belongs to its term", "面积*2", "0", {5, 7}, false, false, true, "(6[东墙]+3)*2",
     {{5, "6[东墙]"}, {7, "3"}}},
    {"no keyword: the descriptions alone", "L*2", "0", {5, 6}, false, false, true, "[东墙]+[旧门]",
     {{5, "[东墙]"}, {6, "[旧门]"}}},
};

TEST(FormulaPaneText, TheTextAndEachElementsSpanOfARow)
{
    std::vector<std::unique_ptr<CCeliangLine>> owned;
    calc::ElementMap elements;
    for (const FormulaPaneElement& e : kFormulaPaneElements) {
        auto element = std::make_unique<CCeliangLine>();
        element->iNum = e.number;
        element->strS = e.s;
        element->strL = e.l;
        element->strW = e.w;
        element->strX = e.x;
        element->strBeizhu = e.note;
        element->iDelFlag = e.deleted;
        elements[e.number] = element.get();
        owned.push_back(std::move(element));
    }
    for (const FormulaPaneCase& c : kFormulaPaneCases) {
        SCOPED_TRACE(c.name);
        Project project;
        project.iShenji = c.review ? 1 : 0;
        RowData main;
        main.listCL = c.linked;
        main.strXGongshi = "个数";
        RowData* row = &main;
        if (c.child)
            row = &main.AddChild(std::make_unique<RowData>());
        row->strXGongshi = c.rule;
        row->strDian = c.decimals;
        std::vector<JISUANSHI_WEIZHI> spans{{{99}, 0, 1}};
        const wxString text = platform::ToWx(BuildFormulaText(project, elements, *row, c.describe, spans));
        EXPECT_EQ(platform::ToUtf8(text), c.text);
        ASSERT_EQ(spans.size(), c.terms.size());
        for (std::size_t i = 0; i < spans.size(); ++i) {
            EXPECT_EQ(spans[i].listNum, std::vector<int>{c.terms[i].number}) << i;
            EXPECT_EQ(platform::ToUtf8(text.Mid(spans[i].iStart, spans[i].iEnd - spans[i].iStart)), c.terms[i].text)
                << i;
        }
    }
}

TEST(FormulaPaneText, ARowWithoutElementsShowsItsStoredFormula)
{
    Project project;
    RowData row;
    row.strXGongshi = "面积*2";
    row.strGong = "3*4=12";
    std::vector<JISUANSHI_WEIZHI> spans{{{1}, 0, 1}};
    EXPECT_EQ(BuildFormulaText(project, {}, row, false, spans), "3*4");
    EXPECT_TRUE(spans.empty());
}

TEST(FormulaPaneSetting, IsStoredAsOneRowAndTakenOnlyOnceStored)
{
    testsupport::TempFolder folder;
    platform::Database db = platform::Database::Open(folder.Path() / "Set.vt", platform::OpenMode::ReadWriteCreate);
    db.Execute("CREATE TABLE Set_JisuanshiShow (strVal TEXT DEFAULT '')");
    const auto stored = [&] {
        std::vector<std::string> values;
        auto query = db.Prepare("SELECT strVal FROM Set_JisuanshiShow");
        while (query.Step())
            values.push_back(query.GetText(0));
        return values;
    };
    SettingsBlock settings;
    // A file that lost its row gets it back; afterwards the row is rewritten.
    StoreJisuanshiShow(db, settings, false);
    EXPECT_EQ(stored(), std::vector<std::string>{"0"});
    EXPECT_EQ(settings.m_setJisuanshiShow.strVal, "0");
    StoreJisuanshiShow(db, settings, true);
    EXPECT_EQ(stored(), std::vector<std::string>{"1"});
    EXPECT_EQ(settings.m_setJisuanshiShow.strVal, "1");
    // Unwritable: the setting in memory stays as it was.
    db.Execute("DROP TABLE Set_JisuanshiShow");
    EXPECT_THROW(StoreJisuanshiShow(db, settings, false), platform::DbError);
    EXPECT_EQ(settings.m_setJisuanshiShow.strVal, "1");
}

// Row 10 "(2.00+3.00)*2" over elements 1 and 2, row 11 over elements 3 and 4.
class FormulaPaneTest : public RowsWindowTest {
protected:
    void OpenWithFormulas()
    {
        Open([](Project& project) {
            for (const auto& row : project.pTable->listRow) {
                row->strXGongshi = "长度*2";
                row->strDian = "2";
            }
        });
        pane = frame->m_wndJisuanshi;
        ASSERT_NE(pane, nullptr);
        text = pane->FormulaText();
        ASSERT_EQ(text->GetId(), CJisuanshiShow::kTextId);
        table->ShowRowFormula(10);
        ASSERT_EQ(text->GetValue(), "(2.00+3.00)*2");
    }

    // Each character of the pane's text: h highlighted (blue and bold), p plain.
    std::string Marks() const
    {
        std::string marks;
        for (long at = 0; at < text->GetLastPosition(); ++at) {
            wxTextAttr style;
            text->GetStyle(at, style);
            const bool bold = style.HasFontWeight() && style.GetFontWeight() == wxFONTWEIGHT_BOLD;
            if (style.GetTextColour() == wxColour(0, 0, 255) && bold)
                marks += 'h';
            else if (style.GetTextColour() == *wxBLACK && !bold)
                marks += 'p';
            else
                marks += '?';
        }
        return marks;
    }

    // The user lets the mouse button go over the text holding this selection.
    void ReleaseOver(long from, long to)
    {
        text->SetSelection(from, to);
        wxMouseEvent up(wxEVT_LEFT_UP);
        up.SetEventObject(text);
        text->GetEventHandler()->ProcessEvent(up);
    }

    wxAuiToolBar* TableToolBar() const
    {
        for (wxWindow* child : frame->m_wndOutput->GetChildren())
            if (auto* bar = dynamic_cast<wxAuiToolBar*>(child))
                return bar;
        return nullptr;
    }

    CJisuanshiShow* pane = nullptr;
    wxTextCtrl* text = nullptr;
};

TEST_F(FormulaPaneTest, APickedElementHighlightsTheTermsOfItsRowsSelectedElements)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithFormulas());
    EXPECT_EQ(table->m_listFormulaSpans,
              (std::vector<JISUANSHI_WEIZHI>{{{1}, 1, 5}, {{2}, 6, 10}}));
    EXPECT_EQ(Marks(), "ppppppppppppp");

    // Element 2 picked: its term only.
    Select({element[2]});
    EXPECT_TRUE(view->OnDrawingEvent(1, reinterpret_cast<std::intptr_t>(element[2])));
    EXPECT_EQ(Marks(), "pppppphhhhppp");

    // Both elements of the row selected, and one of another row: the row's two terms.
    Select({element[3], element[1], element[2]});
    EXPECT_TRUE(view->OnDrawingEvent(1, reinterpret_cast<std::intptr_t>(element[1])));
    EXPECT_EQ(text->GetValue(), "(2.00+3.00)*2");
    EXPECT_EQ(Marks(), "phhhhphhhhppp");

    // The text is rebuilt in the plain format for another row.
    table->ShowRowFormula(11);
    EXPECT_EQ(text->GetValue(), "(4.00+5.00)*2");
    EXPECT_EQ(Marks(), "ppppppppppppp");
    EXPECT_TRUE(m_messages.Shown().empty());
}

TEST_F(FormulaPaneTest, ASelectionInTheTextSelectsTheElementsOfTheTermsItTouches)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithFormulas());
    Select({element[5]});

    // Over the end of one term and the start of the next: both elements.
    ReleaseOver(3, 7);
    EXPECT_EQ(Selected(), (std::vector<CCeliangLine*>{element[1], element[2]}));
    EXPECT_EQ(element[1]->m_bSelected, 1);
    EXPECT_EQ(Marks(), "phhhhphhhhppp");

    // A plain click changes nothing.
    ReleaseOver(8, 8);
    EXPECT_EQ(Selected(), (std::vector<CCeliangLine*>{element[1], element[2]}));

    // Inside the second term only.
    ReleaseOver(7, 8);
    EXPECT_EQ(Selected(), (std::vector<CCeliangLine*>{element[2]}));
    EXPECT_EQ(Marks(), "pppppphhhhppp");

    // Outside every term: the selection is cleared and the text plain.
    ReleaseOver(10, 13);
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(element[2]->m_bSelected, 0);
    EXPECT_EQ(Marks(), "ppppppppppppp");
    EXPECT_TRUE(m_messages.Shown().empty());
}

TEST_F(FormulaPaneTest, TheButtonShowsOrHidesThePaneForTheWindowsToCome)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    wxAuiToolBar* bar = TableToolBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->FindTool(37492), nullptr);
    const auto click = [&] {
        wxCommandEvent event(wxEVT_TOOL, 37492);
        event.SetEventObject(bar);
        bar->GetEventHandler()->ProcessEvent(event);
    };
    const auto shown = [](CChildFrame* f) { return f->GetAuiManager().GetPane("220").IsShown(); };
    ASSERT_TRUE(shown(frame));

    click();
    EXPECT_FALSE(shown(frame));
    EXPECT_EQ(App().AppSettings.m_setJisuanshiShow.strVal, "0");
    EXPECT_EQ(Column("SELECT strVal FROM Set_JisuanshiShow"), (std::vector<std::string>{"0"}));

    // After a restart the setting holds and a new window starts without the pane.
    Stop();
    Start();
    PlanWindow again;
    ASSERT_NO_FATAL_FAILURE(
        OpenLoadedPlan([](const Project& project) { return project.pTable->listRow.size() == 3; }, again));
    CChildFrame* reopened = again.frame;
    EXPECT_EQ(App().AppSettings.m_setJisuanshiShow.strVal, "0");
    EXPECT_FALSE(shown(reopened));

    frame = reopened;
    bar = TableToolBar();
    ASSERT_NE(bar, nullptr);
    click();
    EXPECT_TRUE(shown(reopened));
    EXPECT_EQ(Column("SELECT strVal FROM Set_JisuanshiShow"), (std::vector<std::string>{"1"}));
    EXPECT_TRUE(m_messages.Shown().empty());
}

}  // namespace
