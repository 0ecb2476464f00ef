// 查找 of the data table: the wildcard scan, the lines each range and rule
// mark, the history of searched texts, and the jump to a row id.
#include "drawing/RowsWindowFixture.h"
#include "platform/WxText.h"

#include <wx/combobox.h>
#include <wx/frame.h>

namespace managertest {
namespace {

constexpr unsigned kFound = 0x0080FF;

TEST(DataTableFindPattern, ScansLeftToRightTakingTheFirstPlaceOfEachPart)
{
    wxFrame owner(nullptr, wxID_ANY, "find");
    COutputWnd pane(&owner, 149);
    pane.SplitFindPattern("**a*bc");
    EXPECT_EQ(pane.m_listFindTokens, (std::vector<std::string>{"*", "*", "a", "*", "bc"}));

    struct Case {
        const char* pattern;
        const char* text;
        bool fits;
    };
    const Case cases[] = {
        {"ab*cd", "abXcd", true},
        {"ab*cd", "abcd", true},
        {"ab*cd", "abcdcd", false},  // the first "cd" is taken, and text follows it
        {"ab*cd", "XabXcd", false},  // a leading part stands at the start
        {"*a", "bca", true},
        {"*a", "aba", false},
        {"a*", "abc", true},
        {"a*", "ba", false},
        {"*a*", "xxaxx", true},
        {"*a*", "xyz", false},
        {"**a", "ba", true},
        {"*", "", true},
        {"门*", "门窗", true},
        {"*窗", "门窗", true},
        {"*窗", "窗门", false},
    };
    for (const Case& c : cases) {
        pane.SplitFindPattern(c.pattern);
        EXPECT_EQ(pane.MatchFindPattern(c.text), c.fits) << c.pattern << " / " << c.text;
    }
}

class DataTableFindTest : public RowsWindowTest {
protected:
    void Find(const char* range, const char* rule, const char* text)
    {
        table->FindRangeBox().SetValue(wxString::FromUTF8(range));
        table->FindRuleBox().SetValue(wxString::FromUTF8(rule));
        table->FindTextBox().SetValue(wxString::FromUTF8(text));
        wxCommandEvent click(wxEVT_MENU, 37440);
        table->GetEventHandler()->ProcessEvent(click);
    }
    // The ids of the rows whose lines are marked.
    std::vector<int> Marked() const
    {
        std::vector<int> ids;
        for (long line = 1; line < table->Grid().RowGetCount(); ++line)
            if (table->Grid().RowGetBackColor(line) == kFound)
                ids.push_back(table->RowOfLine(line)->iCount);
        return ids;
    }
};

TEST_F(DataTableFindTest, EachRangeAndRuleMarksTheLinesWhoseFieldFits)
{
    ASSERT_NO_FATAL_FAILURE(Open([](Project& project) {
        RowData& wall = *project.pTable->listRow[0];  // 10 墙面 with 20 踢脚
        wall.strGuige = "内墙";
        wall.strBeizhu = "门厅";
        wall.listChild[0]->strGuige = "abXcd";
        RowData& ceiling = *project.pTable->listRow[2];  // 12 顶棚 with 21 清理, 22 找平
        ceiling.strQingdan = "门洞";
        ceiling.listChild[0]->strGuige = "清理地面";
        ceiling.listChild[1]->strGuige = "abcdcd";
        project.pTable->listRow[1]->strGuige = "地面";  // 11 地面
    }));
    struct Case {
        const char* range;
        const char* rule;
        const char* text;
        std::vector<int> marked;
    };
    const Case cases[] = {
        {"全部", "包含", "门", {10, 12}},
        {"全部", "包含", "", {10, 20, 11, 12, 21, 22}},
        {"项目位置", "包含", "地面", {11, 21}},  // the marks of the find before are gone
        {"项目位置", "完全匹配", "地面", {11}},
        {"项目名称", "完全匹配", "顶", {}},
        {"项目位置", "包含", "ab*cd", {20}},
        {"项目名称", "包含", "*", {10, 20, 11, 12, 21, 22}},
        {"项目名称", "包含", "地*", {11}},
        {"描述", "包含", "门", {10}},
        {"名称 规格", "包含", "墙面", {}},
        {"名称 规格", "包含", "墙面*", {10}},
        {"名称 规格", "完全匹配", "墙面 内墙", {10}},
        {"全部", "开头", "门", {}},
        {"颜色", "包含", "门", {}},
        {"全部", "包含", "门", {10, 12}},
    };
    for (const Case& c : cases) {
        Find(c.range, c.rule, c.text);
        EXPECT_EQ(Marked(), c.marked) << c.range << " " << c.rule << " " << c.text;
    }
    // Each text searched is offered again once; the empty one is not.
    const wxArrayString history = table->FindTextBox().GetStrings();
    std::vector<std::string> texts;
    for (const wxString& text : history)
        texts.push_back(platform::ToUtf8(text));
    EXPECT_EQ(texts, (std::vector<std::string>{"门", "地面", "顶", "ab*cd", "*", "地*", "墙面", "墙面*", "墙面 内墙"}));
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(DataTableFindTest, IdJumpsToItsRowOrSaysThereIsNone)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Find("项目名称", "包含", "墙");
    ASSERT_EQ(Marked(), (std::vector<int>{10}));

    // The whole id, whatever the rule: "1" is no row's id, "12" is.
    Find("ID", "开头", "12");
    EXPECT_TRUE(Marked().empty());
    long line = -1, column = -1;
    ASSERT_TRUE(table->Grid().GridGetSelectedCell(0, &line, &column));
    EXPECT_EQ(table->RowOfLine(line), Row(12));
    EXPECT_TRUE(m_messages.Texts().empty());
    // A related row's id selects its own line.
    Find("ID", "完全匹配", "21");
    ASSERT_TRUE(table->Grid().GridGetSelectedCell(0, &line, &column));
    EXPECT_EQ(table->RowOfLine(line), Row(12)->listChild[0].get());
    EXPECT_TRUE(m_messages.Texts().empty());

    Find("ID", "包含", "1");
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{wxString::FromUTF8("没有找到这个ID号对应的数据行！")}));
}

}  // namespace
}  // namespace managertest
