// Printing a grid: pages, the repeated header rows, the shrinking of wide
// grids and the header and footer texts, without a printer.
#include "platform/vuravo/VuRaVO.h"
#include "platform/vuravo/VuRaVOPrint.h"

#include "support/WxTestUtil.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/print.h>
#include <wx/weakref.h>

#include <chrono>
#include <cmath>

using namespace std::chrono_literals;

namespace {

// A header row and `rows` data rows, every row 20 pixels high, A4 margins of
// the table window's print settings (top 20 mm, bottom 15 mm, the rest 5).
void Build(CVuRaVO& grid, int rows, int cols = 4, int width = 100)
{
    grid.ColumnSetCount(cols);
    grid.RowSetCount(rows + 1);
    grid.RowSetFixedCount(1);
    for (int c = 0; c < cols; ++c) {
        grid.ColumnSetWidth(c, width);
        grid.CellSetValue(0, c, wxString::Format(L"列%d", c));
    }
    for (int r = 0; r <= rows; ++r) {
        grid.RowSetHeight(r, 20);
        grid.CellSetValue(r, 0, r == 0 ? wxString(L"序号") : wxString::Format("%d", r));
        grid.CellSetBorder(r, 1, 15, 0, 0x969696, 1);
    }
    const int margins[][2] = {{1, 20}, {2, 15}, {4, 5}, {8, 5}, {16, 5}, {32, 5}};
    for (const auto& [pos, mm] : margins)
        EXPECT_EQ(grid.PRTSetPageMargin(static_cast<short>(pos), mm), 1);
}

std::unique_ptr<platform::GridPrintout> Paginate(const CVuRaVO& grid)
{
    std::unique_ptr<wxPrintout> printout = grid.PRTCreatePrintout();
    auto* typed = dynamic_cast<platform::GridPrintout*>(printout.get());
    EXPECT_NE(typed, nullptr);
    printout.release();
    std::unique_ptr<platform::GridPrintout> result(typed);
    result->SetPageSizeMM(210, 297);
    result->OnPreparePrinting();
    return result;
}

struct PageCase {
    int rows;
    bool repeat;
    int pages;
    int firstRowOfPage2;  // -1 when there is no page 2
};

class GridPaginationTest : public testing::TestWithParam<PageCase> {};

// The body between the margins is 262 mm: 990 pixels, 49 rows of 20. With
// the header repeated, later pages hold 48 rows below it.
TEST_P(GridPaginationTest, RowsRunOnWithTheHeaderOnEveryPage)
{
    const PageCase& c = GetParam();
    CVuRaVO grid;
    Build(grid, c.rows);
    if (c.repeat) {
        ASSERT_EQ(grid.PRTSetRepeatRange("0", 1), 1);
    }
    auto printout = Paginate(grid);
    EXPECT_EQ(printout->PageCount(), c.pages);
    int minPage = 0, maxPage = 0, from = 0, to = 0;
    printout->GetPageInfo(&minPage, &maxPage, &from, &to);
    EXPECT_EQ(maxPage, c.pages);
    EXPECT_EQ(printout->PageRows(1).front(), 0);
    if (c.firstRowOfPage2 >= 0) {
        EXPECT_EQ(printout->PageRows(2).front(), c.firstRowOfPage2);
    }
    // Every row is printed once, in order, and the header only on page 1.
    std::vector<int> all;
    for (int page = 1; page <= printout->PageCount(); ++page)
        all.insert(all.end(), printout->PageRows(page).begin(), printout->PageRows(page).end());
    ASSERT_EQ(static_cast<int>(all.size()), c.rows + 1);
    for (int i = 0; i <= c.rows; ++i) {
        EXPECT_EQ(all[i], i);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GridPaginationTest,
                         testing::Values(PageCase{0, true, 1, -1}, PageCase{48, true, 1, -1},
                                         PageCase{49, true, 2, 49}, PageCase{194, true, 5, 49},
                                         PageCase{194, false, 4, 49}));

TEST(GridPrintTest, HiddenRowsAreLeftOutAndWideGridsShrink)
{
    CVuRaVO grid;
    Build(grid, 60, 20, 100);
    CDiDaTree* tree = grid.GridAddTree(1, 1);
    ASSERT_NE(tree, nullptr);
    for (int i = 0; i < 10; ++i)
        tree->AddNode(-1, wxString::Format("n%d", i));
    tree->Collapse(1);
    auto printout = Paginate(grid);
    // 71 rows of which 10 hidden; 20 columns of 100 pixels on 200 mm shrink.
    int printed = 0;
    for (int page = 1; page <= printout->PageCount(); ++page) {
        for (int row : printout->PageRows(page)) {
            EXPECT_FALSE(row >= 2 && row <= 11) << row;
            ++printed;
        }
    }
    EXPECT_EQ(printed, 61);
    EXPECT_NEAR(printout->Scale(), 200 * 96 / 25.4 / 2000, 1e-6);
    EXPECT_EQ(printout->PageCount(), 1);  // shrunk rows fit one page
}

TEST(GridPrintTest, FooterShowsPageNumbersAndPagesDraw)
{
    EXPECT_EQ(platform::GridPrintout::FooterText(wxString::FromUTF8("&[页码]/&[总页数]"), 2, 5), "2/5");
    EXPECT_EQ(platform::GridPrintout::FooterText("Page &[Page] of &[Pages]", 1, 3), "Page 1 of 3");

    CVuRaVO grid;
    Build(grid, 120);
    grid.PRTSetRepeatRange("0", 1);
    grid.PRTSetHeaderLeft(wxString::FromUTF8("工程名称：测试"));
    grid.PRTSetFooterCenter(wxString::FromUTF8("&[页码]/&[总页数]"));
    grid.GridMergeCells(3, 1, 4, 2);
    auto printout = Paginate(grid);
    ASSERT_EQ(printout->PageCount(), 3);

    // Draw every page into a bitmap at 150 dpi: nothing needs a printer.
    wxBitmap bitmap(1240, 1754);
    wxMemoryDC dc(bitmap);
    printout->SetDC(&dc);
    printout->SetPPIScreen(96, 96);
    printout->SetPPIPrinter(150, 150);
    printout->SetPageSizePixels(1240, 1754);
    printout->SetPaperRectPixels(wxRect(0, 0, 1240, 1754));
    for (int page = 1; page <= 3; ++page) {
        dc.Clear();
        EXPECT_TRUE(printout->OnPrintPage(page));
    }
    EXPECT_FALSE(printout->OnPrintPage(4));
    EXPECT_EQ(grid.PRTSetRepeatRange("2-1", 1), 0);
    EXPECT_EQ(grid.PRTSetRepeatRange("x", 1), 0);
    EXPECT_EQ(grid.PRTSetPageMargin(3, 10), 0);
}

TEST(GridPrintTest, PreviewWindowShowsThePages)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "owner");
    CVuRaVO grid;
    ASSERT_TRUE(grid.Create(wxRect(0, 0, 400, 300), frame, 37438));
    Build(grid, 100);
    grid.PRTSetRepeatRange("0", 1);
    grid.PRTSetPreviewWndTitle(wxString::FromUTF8("打印预览窗口"));
    ASSERT_EQ(grid.PRTPopupPreview(), 1);
    wxPreviewFrame* preview = nullptr;
    testsupport::RunEventLoopUntil([&] {
        for (wxWindow* window : wxTopLevelWindows) {
            if (window->GetLabel() == wxString::FromUTF8("打印预览窗口"))
                preview = dynamic_cast<wxPreviewFrame*>(window);
        }
        return preview != nullptr;
    });
    ASSERT_NE(preview, nullptr);
    // The page count depends on the default paper of the print set-up; the
    // preview shows as many pages as the printout made for it.
    wxPrintPreviewBase* printPreview = nullptr;
    for (wxWindow* child : preview->GetChildren()) {
        if (auto* bar = dynamic_cast<wxPreviewControlBar*>(child))
            printPreview = bar->GetPrintPreview();
    }
    ASSERT_NE(printPreview, nullptr);
    auto* printout = dynamic_cast<platform::GridPrintout*>(printPreview->GetPrintout());
    ASSERT_NE(printout, nullptr);
    // The preview lays the pages out when it first shows one.
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return printout->PageCount() > 0; }, 5s));
    EXPECT_GE(printout->PageCount(), 2);
    EXPECT_EQ(printPreview->GetMaxPage(), printout->PageCount());

    // Closed as the user closes it: the preview gives the other windows back.
    wxWeakRef<wxWindow> previewRef(preview), frameRef(frame);
    preview->Close(true);
    frame->Destroy();
    wxWakeUpIdle();
    EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return !previewRef && !frameRef; }, 5s));
}

}  // namespace
