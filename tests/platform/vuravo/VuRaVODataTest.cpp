// CVuRaVO without a window: the data, the markups, the common set-up.
#include "support/BuildPaths.h"
#include "platform/vuravo/VuRaVO.h"
#include "platform/vuravo/VuRaVOMarkup.h"
#include "platform/vuravo/VuRaVOSetup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

using platform::Rgb;

namespace {

// A grid of a header row and `rows` data rows, column 0 holding "r<row>".
void Fill(CVuRaVO& grid, int rows, int cols = 3)
{
    grid.ColumnSetCount(cols);
    grid.RowSetCount(1);
    grid.RowSetFixedCount(1);
    for (int c = 0; c < cols; ++c)
        grid.CellSetValue(0, c, wxString::Format("h%d", c));
    for (int r = 1; r <= rows; ++r) {
        ASSERT_EQ(platform::AppendVuRaVORow(grid), r);
        grid.CellSetValue(r, 0, wxString::Format("r%d", r));
    }
}

std::vector<wxString> Column(const CVuRaVO& grid, int col)
{
    std::vector<wxString> texts;
    for (long r = 0; r < grid.RowGetCount(); ++r)
        texts.push_back(grid.CellGetValue(r, col));
    return texts;
}

TEST(VuRaVOMarkupTest, TheProgramsMarkupsGiveTheirControls)
{
    using Kind = platform::CellControl::Kind;
    const auto tick = platform::ParseControlMarkup(platform::kVuRaVOTickBox);
    ASSERT_TRUE(tick);
    EXPECT_EQ(tick->kind, Kind::CheckBox);
    EXPECT_EQ(tick->displayStyle, 2);
    EXPECT_EQ(tick->sideColour, Rgb(97, 97, 97));
    EXPECT_EQ(tick->tickColour, Rgb(0, 115, 170));
    EXPECT_FALSE(tick->initiallyChecked);
    EXPECT_EQ(tick->boxSize, 12);

    const auto ticked = platform::ParseControlMarkup(platform::kVuRaVOTickBoxTicked);
    ASSERT_TRUE(ticked);
    EXPECT_TRUE(ticked->initiallyChecked);
    const auto plain = platform::ParseControlMarkup(
        L"<control controltype = \"checkbox\" displaystyle = \"1\" setcheck = \"1\" size = \"13\" "
        L"align = \"10\" ></control>");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->displayStyle, 1);
    EXPECT_TRUE(plain->initiallyChecked);

    const auto drop = platform::ParseControlMarkup(platform::kVuRaVODropDownButton);
    ASSERT_TRUE(drop);
    EXPECT_EQ(drop->kind, Kind::Button);
    EXPECT_EQ(drop->buttonWidth, 10);
    EXPECT_EQ(drop->align, 2);
    EXPECT_EQ((std::vector<int>{drop->imageNormal, drop->imageFocused, drop->imagePressed, drop->imageHot,
                                drop->imageDisabled}),
              (std::vector<int>{0, 1, 2, 1, 2}));

    const auto backup = platform::ParseControlMarkup(platform::kVuRaVOBackupButton);
    ASSERT_TRUE(backup);
    EXPECT_EQ(backup->buttonText, L"恢复此备份");
    EXPECT_EQ(backup->buttonWidth, 78);
    EXPECT_FALSE(backup->HasImages());
    const auto recycle = platform::ParseControlMarkup(platform::kVuRaVORecycleButton);
    ASSERT_TRUE(recycle);
    EXPECT_EQ(recycle->buttonText, L"恢复到原工程");
    EXPECT_EQ(recycle->buttonWidth, 108);

    const auto combo = platform::ParseControlMarkup(L"<control controltype='combobox' items='甲|乙|丙'/>");
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->kind, Kind::ComboBox);
    ASSERT_EQ(combo->items.size(), 3u);
    EXPECT_EQ(combo->items[1], L"乙");

    const auto font = platform::ParseFontMarkup(platform::kVuRaVOFontYouyuan);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->faceName, L"幼圆");
    EXPECT_EQ(font->pointSize, 10);
}

TEST(VuRaVOMarkupTest, MalformedMarkupsAreRefused)
{
    const wchar_t* bad[] = {
        L"",
        L"control controltype=\"checkbox\"",                     // no element
        L"<control controltype=\"checkbox\"",                    // never closed
        L"<control controltype=\"slider\"></control>",           // unknown kind
        L"<font fontname=\"x\"></font>",                          // another element
        L"<control controltype=checkbox></control>",             // value without quotes
        L"<control controltype=\"checkbox\"></other>",           // wrong closing tag
        L"<control controltype=\"checkbox\"></control> trailing",
    };
    for (const wchar_t* text : bad) {
        SCOPED_TRACE(wxString(text).utf8_str().data());
        EXPECT_FALSE(platform::ParseControlMarkup(text));
    }
    EXPECT_EQ(platform::ParseMarkupColour("RGB(1,2,3)"), Rgb(1, 2, 3));
    EXPECT_EQ(platform::ParseMarkupColour("#010203"), Rgb(1, 2, 3));
    EXPECT_FALSE(platform::ParseMarkupColour("RGB(1,2,300)"));
    EXPECT_FALSE(platform::ParseMarkupColour("RGB(1,2)"));

    // A refused markup leaves the cell as it was.
    CVuRaVO grid;
    Fill(grid, 1);
    ASSERT_EQ(grid.CellSetControl(1, 1, platform::kVuRaVOTickBoxTicked), 1);
    EXPECT_EQ(grid.CellSetControl(1, 1, L"<control controltype=\"slider\"></control>"), 0);
    EXPECT_EQ(grid.CellGetChecked(1, 1), 1);
    // An empty text takes the control away.
    EXPECT_EQ(grid.CellSetControl(1, 1, L""), 1);
    EXPECT_EQ(grid.CellGetChecked(1, 1), 0);
}

TEST(VuRaVODataTest, CellTextsRoundTrip)
{
    CVuRaVO grid;
    Fill(grid, 2);
    const std::vector<wxString> texts = {
        L"",
        L"工程量汇总表",
        L"a\nb\r\nc",
        wxString::FromUTF8("\xF0\x9F\x98\x80 emoji outside the basic plane"),
        wxString(L'x', 5000),
        L"'quotes' \"and\" <markup/>",
    };
    for (const wxString& text : texts) {
        ASSERT_EQ(grid.CellSetValue(2, 1, text), 1);
        EXPECT_EQ(grid.CellGetValue(2, 1), text);
    }
    // Out of range: refused and empty, never a crash.
    for (auto [r, c] : std::vector<std::pair<long, long>>{{-1, 0}, {3, 0}, {0, -1}, {0, 3}, {1000000, 7}}) {
        EXPECT_EQ(grid.CellSetValue(r, c, "x"), 0);
        EXPECT_EQ(grid.CellGetValue(r, c), "");
        EXPECT_EQ(grid.CellGetItemData(r, c), 0);
        EXPECT_EQ(grid.CellGetChecked(r, c), 0);
        grid.CellSetItemData(r, c, 1);
        grid.CellSetChecked(r, c, 1);
    }
}

TEST(VuRaVODataTest, ItemDataHoldsA64BitPointerAndMovesWithItsRow)
{
    struct Record {
        int id;
    };
    std::vector<Record> records{{1}, {2}, {3}};
    CVuRaVO grid;
    Fill(grid, 3);
    for (int r = 1; r <= 3; ++r)
        grid.CellSetItemPtr(r, 1, &records[r - 1]);
    const CVuRaVO::ItemData big = std::numeric_limits<std::int64_t>::max() - 5;
    grid.CellSetItemData(0, 1, big);
    EXPECT_EQ(grid.CellGetItemData(0, 1), big);
    EXPECT_EQ(grid.CellGetItemPtr<Record>(2, 1), &records[1]);
    EXPECT_EQ(grid.CellGetItemData(2, 2), 0);  // never set

    // Rows inserted above and a row deleted: the data stays with its row.
    grid.RowInsert(1, 2, 0);
    EXPECT_EQ(grid.CellGetItemPtr<Record>(4, 1)->id, 2);
    EXPECT_EQ(grid.RowDelete(3, 1), 1);
    EXPECT_EQ(grid.CellGetItemPtr<Record>(3, 1)->id, 2);
    EXPECT_EQ(grid.CellGetValue(3, 0), "r2");

    // Sorting moves whole rows.
    grid.GridSortColumn(0, 0);
    EXPECT_EQ(grid.CellGetValue(1, 0), "r3");
    EXPECT_EQ(grid.CellGetItemPtr<Record>(1, 1)->id, 3);
    EXPECT_EQ(grid.CellGetItemData(0, 1), big);  // the header row stays

    // So does a given order, which must name every row below the header once.
    grid.RowSetBackColor(1, Rgb(1, 2, 3));
    // (Four rows now: r3, r2 and the two inserted empty ones.)
    ASSERT_EQ(grid.RowGetCount(), 5);
    for (const std::vector<long>& wrong : {std::vector<long>{3, 2}, {3, 3, 1, 2}, {0, 2, 3, 1}, {5, 2, 1, 3}})
        EXPECT_EQ(grid.RowSetOrder(wrong), 0);
    EXPECT_EQ(grid.CellGetValue(1, 0), "r3");
    ASSERT_EQ(grid.RowSetOrder({2, 3, 1, 4}), 1);
    EXPECT_EQ(grid.CellGetValue(3, 0), "r3");
    EXPECT_EQ(grid.CellGetItemPtr<Record>(3, 1)->id, 3);
    EXPECT_EQ(grid.RowGetBackColor(3), static_cast<long>(Rgb(1, 2, 3)));
    EXPECT_EQ(grid.CellGetItemData(0, 1), big);
}

TEST(VuRaVODataTest, RowsColumnsAndFixedCountsStayConsistent)
{
    CVuRaVO grid;
    Fill(grid, 3);
    grid.CellSetControl(2, 1, platform::kVuRaVOTickBoxTicked);
    grid.CellSetBackColor(2, 2, Rgb(1, 2, 3));

    // Insert after, before, at the end; counts and positions.
    EXPECT_EQ(grid.RowInsert(1, 1, 1), 1);  // after row 1
    EXPECT_EQ(grid.RowInsert(0, 1, 0), 1);  // before the header
    EXPECT_EQ(grid.RowInsert(grid.RowGetCount() - 1, 1, 1), 1);
    EXPECT_EQ(grid.RowInsert(grid.RowGetCount() + 1, 1, 0), 0);
    EXPECT_EQ(grid.RowInsert(-1, 1, 0), 0);
    EXPECT_EQ(grid.RowInsert(1, 0, 1), 0);
    EXPECT_EQ(Column(grid, 0), (std::vector<wxString>{"", "h0", "r1", "", "r2", "r3", ""}));
    EXPECT_EQ(grid.CellGetChecked(4, 1), 1);
    EXPECT_EQ(grid.CellGetBackColor(4, 2), static_cast<long>(Rgb(1, 2, 3)));

    // Deleting more rows than there are deletes up to the end.
    EXPECT_EQ(grid.RowDelete(5, 10), 2);
    EXPECT_EQ(grid.RowDelete(0, 1), 1);  // a fixed row goes: none is left
    EXPECT_EQ(grid.RowDelete(7, 1), 0);
    EXPECT_EQ(Column(grid, 0), (std::vector<wxString>{"h0", "r1", "", "r2"}));

    // Columns: deleting shifts what the later columns carry.
    grid.ColumnSetFixedCount(1);
    EXPECT_EQ(grid.ColumnDelete(0, 1), 1);
    EXPECT_EQ(grid.ColumnGetCount(), 2);
    EXPECT_EQ(grid.CellGetChecked(3, 0), 1);
    EXPECT_EQ(grid.CellGetBackColor(3, 1), static_cast<long>(Rgb(1, 2, 3)));
    EXPECT_EQ(grid.ColumnDelete(5, 1), 0);
    EXPECT_EQ(grid.ColumnSetCount(1), 1);
    EXPECT_EQ(grid.CellGetChecked(3, 0), 1);
    EXPECT_EQ(grid.ColumnSetCount(-1), 0);

    // Fixed counts larger than the grid grow it; RowSetCount(0) empties it.
    EXPECT_EQ(grid.RowSetFixedCount(6), 1);
    EXPECT_EQ(grid.RowGetCount(), 6);
    EXPECT_EQ(grid.RowSetCount(0), 1);
    EXPECT_EQ(grid.RowGetCount(), 0);
    EXPECT_EQ(platform::AppendVuRaVORow(grid), 0);

    grid.GridDeleteAllCells();
    grid.RowResetFixed();
    EXPECT_EQ(grid.RowGetCount(), 0);
    EXPECT_EQ(grid.ColumnGetCount(), 0);
}

// Rows appended as the owner's lines show the owner's texts as they are
// now, keep their line wherever they move, and keep what they showed once a
// text of theirs is set, a column goes or another owner's lines come.
TEST(VuRaVODataTest, RowsOfTheOwnersLinesShowItsTextsUntilTheirOwnAreSet)
{
    std::vector<std::vector<std::string>> lines = {{"a0", "a1"}, {"b0", "b1"}, {"c0", "c1"}};
    const auto texts = [&lines](long line, long col) {
        return col < 2 ? std::string_view(lines[static_cast<size_t>(line)][static_cast<size_t>(col)]) : std::string_view();
    };
    CVuRaVO grid;
    Fill(grid, 1);
    EXPECT_EQ(grid.RowAppendLines(0, 3, nullptr), 0);
    EXPECT_EQ(grid.RowAppendLines(-1, 3, texts), 0);
    ASSERT_EQ(grid.RowAppendLines(0, 3, texts), 1);
    EXPECT_EQ(Column(grid, 0), (std::vector<wxString>{"h0", "r1", "a0", "b0", "c0"}));
    EXPECT_EQ(Column(grid, 2), (std::vector<wxString>{"h2", "", "", "", ""}));
    EXPECT_EQ(grid.CellGetText(3, 1), "b1");
    lines[2][1] = "c1 now";
    EXPECT_EQ(grid.CellGetValue(4, 1), "c1 now");

    // A text set: the row holds its line's other texts as its own.
    ASSERT_EQ(grid.CellSetValue(2, 1, "own"), 1);
    lines[0][0] = "a0 later";
    EXPECT_EQ(grid.CellGetValue(2, 0), "a0");
    EXPECT_EQ(grid.CellGetValue(2, 1), "own");

    // The line goes with its row, deleted above or sorted.
    ASSERT_EQ(grid.RowDelete(3, 1), 1);
    grid.GridSortColumn(1, 1);
    std::vector<long> order;
    for (long r = 0; r < grid.RowGetCount(); ++r)
        order.push_back(grid.RowGetLine(r));
    EXPECT_EQ(order, (std::vector<long>{-1, -1, 2, 0}));
    EXPECT_EQ(Column(grid, 1), (std::vector<wxString>{"h1", "", "c1 now", "own"}));

    // Columns deleted or added: what each row showed stays in its column,
    // and a new column starts empty.
    ASSERT_EQ(grid.ColumnDelete(0, 1), 1);
    lines[2][1] = "c1 last";
    ASSERT_EQ(grid.ColumnSetCount(3), 1);
    EXPECT_EQ(Column(grid, 0), (std::vector<wxString>{"h1", "", "c1 now", "own"}));
    EXPECT_EQ(Column(grid, 2), (std::vector<wxString>{"", "", "", ""}));

    // Lines of another owner: the rows of the first keep their texts.
    std::vector<std::string> other = {"x0"};
    ASSERT_EQ(grid.RowAppendLines(0, 1, [&other](long, long col) { return col == 0 ? std::string_view(other[0]) : std::string_view(); }), 1);
    lines.clear();
    EXPECT_EQ(Column(grid, 0), (std::vector<wxString>{"h1", "", "c1 now", "own", "x0"}));
    EXPECT_EQ(grid.RowGetLine(4), 0);
}

TEST(VuRaVODataTest, ColoursResolveCellRowColumnAndGrid)
{
    CVuRaVO grid;
    Fill(grid, 2);
    grid.ColumnSetFixedCount(1);
    grid.GridSetFixedColBgColor(Rgb(235, 235, 235));
    EXPECT_EQ(grid.CellGetBackColor(1, 1), static_cast<long>(Rgb(255, 255, 255)));
    EXPECT_EQ(grid.CellGetBackColor(0, 1), static_cast<long>(Rgb(235, 235, 235)));  // header row
    EXPECT_EQ(grid.CellGetBackColor(1, 0), static_cast<long>(Rgb(235, 235, 235)));  // fixed column

    // wxColour and COLORREF name the same colour.
    grid.CellSetBackColor(1, 1, wxColour(0xF0, 0xB0, 0xF9));
    EXPECT_EQ(grid.CellGetBackColor(1, 1), 0xF9B0F0);
    // A row colour comes over earlier cell colours; a later cell colour wins.
    grid.RowSetBackColor(1, 0xFFFF96);
    EXPECT_EQ(grid.CellGetBackColor(1, 1), 0xFFFF96);
    EXPECT_EQ(grid.RowGetBackColor(1), 0xFFFF96);
    grid.CellSetBackColor(1, 2, 0x00FFFF);
    EXPECT_EQ(grid.CellGetBackColor(1, 2), 0x00FFFF);
    EXPECT_EQ(grid.RowGetBackColor(2), 0xFFFFFF);

    // Fonts: the grid's, or the column's markup.
    grid.GridSetTextFontName(L"宋体");
    grid.GridSetTextFontSize(9);
    EXPECT_EQ(grid.CellGetTextFontProperty(0, 0, "fontname"), L"宋体");
    EXPECT_EQ(grid.CellGetTextFontProperty(0, 0, "fontsize"), "9");
    grid.ColumnGetObject(2).SetFont(platform::kVuRaVOFontXinwei);
    EXPECT_EQ(grid.CellGetTextFontProperty(1, 2, "fontname"), L"华文新魏");
    EXPECT_EQ(grid.CellGetTextFontProperty(1, 2, "FontSize"), "10");
    EXPECT_FALSE(grid.ColumnGetObject(9).IsValid());
    grid.ColumnGetObject(9).SetnAlign(5);  // harmless
}

struct SortCase {
    const char* name;
    std::vector<const char*> texts;
    int sortType;  // -1 never set
    short ascending;
    std::vector<const char*> expected;
};

class VuRaVOSortTest : public testing::TestWithParam<SortCase> {};

TEST_P(VuRaVOSortTest, SortsTheRowsBelowTheHeader)
{
    const SortCase& c = GetParam();
    CVuRaVO grid;
    Fill(grid, static_cast<int>(c.texts.size()), 2);
    for (size_t i = 0; i < c.texts.size(); ++i) {
        grid.CellSetValue(static_cast<long>(i + 1), 1, wxString::FromUTF8(c.texts[i]));
        grid.CellSetValue(static_cast<long>(i + 1), 0, wxString::Format("%zu", i));
    }
    if (c.sortType >= 0)
        grid.GridSetColumnSortType(1, static_cast<short>(c.sortType));
    ASSERT_EQ(grid.GridSortColumn(1, c.ascending), 1);
    std::vector<wxString> expected{"h1"};
    for (const char* text : c.expected)
        expected.push_back(wxString::FromUTF8(text));
    EXPECT_EQ(Column(grid, 1), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VuRaVOSortTest,
    testing::Values(
        SortCase{"numbers", {"10", "9", "2.5", "abc", "-1", ""}, 1, 1, {"-1", "abc", "", "2.5", "9", "10"}},
        SortCase{"texts", {"10", "9", "2.5", "b", "B"}, 0, 1, {"10", "2.5", "9", "B", "b"}},
        SortCase{"unset: numbers first, then texts", {"b", "10", "a", "9", "1.5"}, -1, 1, {"1.5", "9", "10", "a", "b"}},
        SortCase{"descending", {"3", "1", "2"}, 1, 0, {"3", "2", "1"}},
        SortCase{"chinese by character code", {"楼", "一", "层"}, 0, 1, {"一", "层", "楼"}},
        SortCase{"equal keys keep their order", {"x", "x", "a"}, 0, 1, {"a", "x", "x"}}),
    [](const testing::TestParamInfo<SortCase>& info) { return std::to_string(info.index); });

TEST(VuRaVOSortTest, EqualKeysKeepTheirRowOrder)
{
    CVuRaVO grid;
    Fill(grid, 4, 2);
    const char* keys[] = {"b", "a", "b", "a"};
    for (int r = 1; r <= 4; ++r)
        grid.CellSetValue(r, 1, keys[r - 1]);
    grid.GridSortColumn(1, 1);
    EXPECT_EQ(Column(grid, 0), (std::vector<wxString>{"h0", "r2", "r4", "r1", "r3"}));
    grid.GridSortColumn(1, 0);
    EXPECT_EQ(Column(grid, 0), (std::vector<wxString>{"h0", "r1", "r3", "r2", "r4"}));
}

TEST(VuRaVODataTest, TreesAddNodesUnderTheirParents)
{
    CVuRaVO grid;
    Fill(grid, 3, 2);
    CDiDaTree* tree = grid.GridAddTree(1, 0);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(grid.GridAddTree(1, 0), tree);  // one tree per cell
    const long a = tree->AddNode(-1, L"甲");
    const long b = tree->AddNode(1, L"乙");
    const long a1 = tree->AddNode(a, L"甲一");
    EXPECT_EQ((std::vector<long>{a, b, a1}), (std::vector<long>{2, 3, 3}));  // a1 goes under a, before b
    EXPECT_EQ(Column(grid, 0), (std::vector<wxString>{"h0", "r1", L"甲", L"甲一", L"乙", "r2", "r3"}));
    EXPECT_EQ(tree->GetRootRow(), 1);
    EXPECT_EQ(tree->GetNodeCount(), 3);
    EXPECT_EQ(tree->GetChildCount(1), 2);
    EXPECT_EQ(tree->GetChildCount(2), 1);
    EXPECT_EQ(tree->GetLevel(3), 2);
    EXPECT_EQ(tree->GetParentRow(3), 2);
    EXPECT_EQ(tree->GetParentRow(4), 1);
    EXPECT_EQ(tree->GetLevel(5), -1);  // a plain row below the tree
    EXPECT_EQ(tree->AddNode(5, L"x"), -1);

    // Any node leads to its tree; a plain cell to none.
    EXPECT_EQ(grid.GridGetTreeEx(3, 0), tree);
    EXPECT_EQ(grid.GridGetTreeEx(1, 0), tree);
    EXPECT_EQ(grid.GridGetTreeEx(3, 1), nullptr);
    EXPECT_EQ(grid.GridGetTreeEx(5, 0), nullptr);

    // Closing a node hides its rows; a node closed inside stays closed.
    EXPECT_TRUE(tree->Collapse(2));
    EXPECT_FALSE(tree->IsExpanded(2));
    EXPECT_TRUE(tree->Collapse(1));
    EXPECT_TRUE(tree->Expand(1));
    EXPECT_TRUE(tree->IsExpanded(1));
    // Rows above it moved the tree: it finds its root again.
    grid.RowInsert(0, 1, 1);
    EXPECT_EQ(tree->GetRootRow(), 2);
    EXPECT_EQ(tree->GetNodeCount(), 3);
    // Its root row deleted: the tree answers nothing more.
    grid.RowDelete(2, 1);
    EXPECT_EQ(tree->GetRootRow(), -1);
    EXPECT_EQ(tree->AddNode(-1, L"x"), -1);
    EXPECT_FALSE(tree->Expand(2));
}

TEST(VuRaVODataTest, CommonSetUpAndColumnLookUp)
{
    CVuRaVO grid;
    platform::SetUpVuRaVO(grid);
    platform::LayOutVuRaVO(grid, {{L"序", 25}, {L"选", 21}, {L"项目名称", 85}, {L"单位", 80}, {L"项目名称", 60}}, 1);
    EXPECT_EQ(grid.RowGetCount(), 1);
    EXPECT_EQ(grid.ColumnGetCount(), 5);
    EXPECT_EQ(grid.ColumnGetWidth(2), 85);
    EXPECT_EQ(grid.CellGetTextFontProperty(0, 0, "fontname"), L"宋体");

    // The three skin images are there, in the order the button markup needs.
    EXPECT_EQ(grid.GridAddImage(L"/no/such/image.jpg"), -1);
    EXPECT_EQ(grid.GridAddImage(L"C:\\no\\such.jpg"), -1);

    // The first column with that header, from the first data column on.
    EXPECT_EQ(platform::FindVuRaVOColumn(grid, L"项目名称", 1), 2);
    EXPECT_EQ(platform::FindVuRaVOColumn(grid, L"单位", 1), 3);
    EXPECT_EQ(platform::FindVuRaVOColumn(grid, L"序", 1), -1);
    EXPECT_EQ(platform::FindVuRaVOColumn(grid, L"序", 0), 0);
    EXPECT_EQ(platform::FindVuRaVOColumn(grid, L"项目名称 ", 1), -1);
    EXPECT_EQ(platform::FindVuRaVOColumn(grid, L"缺", 0), -1);
}

TEST(VuRaVODataTest, SkinImagesOfTheProgramFolderLoad)
{
    // Each image the set-up takes is in the program folder and loads: a
    // missing or unreadable one answers -1.
    ASSERT_EQ(std::size(platform::kVuRaVOSkinImages), 3u);
    CVuRaVO grid;
    long number = 0;
    for (const char* image : platform::kVuRaVOSkinImages)
        EXPECT_EQ(grid.GridAddImage(wxString::FromUTF8(BREVANTA_TEST_PROGRAM_DIR) + "/BMP/" + image), number++)
            << image;
    // The set-up's own images take numbers 0 to 2.
    CVuRaVO setUp;
    platform::SetUpVuRaVO(setUp);
    EXPECT_EQ(setUp.GridAddImage(wxString::FromUTF8(BREVANTA_TEST_PROGRAM_DIR) + "/BMP/xiala.jpg"), 3);
}

}  // namespace
