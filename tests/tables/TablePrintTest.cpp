// 打印预览 and 打印 of a quantity table: the preview window, and a real print
// through the toolkit's "Print to File" printer into a PDF that poppler
// renders and reads back.
#include "TablePanesFixture.h"

#include "PrintToPdf.h"
#include "platform/vuravo/VuRaVOPrint.h"

#include <wx/dcsvg.h>
#include <wx/print.h>
#include <wx/weakref.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace panestest;
using namespace printtest;

namespace {

wxString U8(const char* text)
{
    return wxString::FromUTF8(text);
}

// Rows of a page rendered in grey at 50 dpi that a dark line crosses for
// more than half the page's width: the table's horizontal grid lines.
int RuledLines(const fs::path& pdf, int page, const fs::path& folder)
{
    const fs::path prefix = folder / ("page" + std::to_string(page));
    CommandOutput("pdftoppm -gray -r 50 -singlefile -f " + std::to_string(page) + " -l " + std::to_string(page) +
                  " " + Quoted(pdf) + " " + Quoted(prefix));
    std::ifstream in(prefix.string() + ".pgm", std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    in.get();
    if (magic != "P5" || width <= 0 || height <= 0)
        return 0;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height);
    in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    int lines = 0;
    for (int y = 0; y < height; ++y) {
        int run = 0, longest = 0;
        for (int x = 0; x < width; ++x) {
            run = pixels[static_cast<std::size_t>(y) * width + x] < 235 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        if (longest > width / 2)
            ++lines;
    }
    return lines;
}

class TablePrintTest : public TablePanesTest {
protected:
    void TearDown() override
    {
        platform::SharedGridPrinterSetup() = platform::GridPrinterSetup();
        TablePanesTest::TearDown();
    }

    // A 13-column bill summary of project A with `rows` numbered rows,
    // written as its layout writes it.
    CTableView* OpenThirteenColumns(int rows)
    {
        Start();
        CTableView* view = OpenTableOfKind(kBillSummaryTable);
        if (!view)
            return nullptr;
        projectName = FindProject("A")->strName;
        const char* titles[] = {"编号", "项目名称", "项目特征", "单位", "增量", "扣减", "楼层",
                                "房号", "系统", "项目位置", "计算规则", "工程量", "确认量"};
        CVuRaVO& grid = view->m_Grid;
        grid.ColumnSetCount(13);
        grid.RowSetCount(rows + 1);
        for (long col = 0; col < 13; ++col) {
            grid.ColumnSetWidth(col, 60);
            grid.CellSetValue(0, col, U8(titles[col]));
        }
        for (long row = 1; row <= rows; ++row) {
            grid.CellSetValue(row, 0, "x");
            grid.CellSetValue(row, 1, wxString::Format(U8("管道%ld"), row));
            grid.CellSetValue(row, 11, wxString::Format("%ld.00", row));
        }
        for (long row = 0; row <= rows; ++row)
            grid.RowSetHeight(row, 20);
        return view;
    }

    static void Command(CTableView* view, int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        view->GetFrame()->GetEventHandler()->ProcessEvent(event);
    }

    std::string projectName;
};

}  // namespace

TEST_F(TablePrintTest, PreviewAndPrintGiveTheSamePagesWithHeaderFooterAndGridLines)
{
    constexpr int kRows = 75;  // between one and two pages of A4 or Letter
    CTableView* view = OpenThirteenColumns(kRows);
    ASSERT_NE(view, nullptr);

    Command(view, 33083);
    // The print grid is the table's copy: its own numbers in column 0 under
    // 序号, the wrapping columns 10 pixels narrower.
    CVuRaVO& print = view->PrintGrid();
    ASSERT_EQ(print.ColumnGetCount(), 13);
    ASSERT_EQ(print.RowGetCount(), kRows + 1);
    EXPECT_EQ(platform::ToUtf8(print.CellGetValue(0, 0)), "序号");
    EXPECT_EQ(print.CellGetValue(1, 0), "1");
    EXPECT_EQ(print.CellGetValue(kRows, 0), wxString::Format("%d", kRows));
    EXPECT_EQ(platform::ToUtf8(print.CellGetValue(3, 1)), "管道3");
    for (long col = 0; col < 13; ++col) {
        const std::string title = platform::ToUtf8(print.CellGetValue(0, col));
        const bool narrower = title == "项目特征" || title == "增量" || title == "扣减";
        EXPECT_EQ(print.ColumnGetWidth(col), narrower ? 50 : 60) << title;
    }

    wxPreviewFrame* preview = nullptr;
    testsupport::RunEventLoopUntil([&] {
        for (wxWindow* window : wxTopLevelWindows)
            if (window->GetLabel() == U8("打印预览窗口"))
                preview = dynamic_cast<wxPreviewFrame*>(window);
        return preview != nullptr;
    });
    ASSERT_NE(preview, nullptr);
    wxPrintPreviewBase* printPreview = nullptr;
    for (wxWindow* child : preview->GetChildren())
        if (auto* bar = dynamic_cast<wxPreviewControlBar*>(child))
            printPreview = bar->GetPrintPreview();
    ASSERT_NE(printPreview, nullptr);
    auto* shown = dynamic_cast<platform::GridPrintout*>(printPreview->GetPrintout());
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return shown->PageCount() > 0; }, 5s));
    const int previewPages = shown->PageCount();
    EXPECT_EQ(previewPages, 2);
    EXPECT_EQ(printPreview->GetMaxPage(), previewPages);

    // The first page as the preview draws it: the project's name at the top
    // left and "1/2" at the bottom.
    testsupport::TempFolder out;
    {
        const fs::path svg = out.Path() / "page1.svg";
        auto printout = print.PRTCreatePrintout();
        auto* page = dynamic_cast<platform::GridPrintout*>(printout.get());
        ASSERT_NE(page, nullptr);
        {
            // The file is written when the DC goes.
            wxSVGFileDC dc(svg.string(), 1240, 1754);
            page->SetDC(&dc);
            page->SetPageSizeMM(210, 297);
            page->SetPageSizePixels(1240, 1754);
            page->SetPaperRectPixels(wxRect(0, 0, 1240, 1754));
            page->SetPPIPrinter(150, 150);
            page->OnPreparePrinting();
            ASSERT_TRUE(page->OnPrintPage(1));
            page->SetDC(nullptr);
        }
        std::ifstream in(svg);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("工程名称：" + projectName), std::string::npos);
        EXPECT_NE(text.find(">1/" + std::to_string(page->PageCount()) + "<"), std::string::npos);
    }
    wxWeakRef<wxWindow> previewRef(preview);
    preview->Close(true);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return !previewRef; }, 5s));

    // 打印 to the toolkit's file printer, chosen in the print dialog; the
    // test machine has no print server to ask for printers.
    const fs::path pdf = out.Path() / "表.pdf";
    int presses = 0;
    ASSERT_TRUE(ChooseFilePrinter(pdf, presses));
    Command(view, 33084);
    EXPECT_EQ(presses, 1);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return PdfPages(pdf) > 0; }, 20s));
    EXPECT_TRUE(m_messages.Texts().empty());

    // As many pages as the preview, each ruled, with the header row again on
    // the second page and every row number.
    EXPECT_EQ(PdfPages(pdf), previewPages);
    for (int page = 1; page <= PdfPages(pdf); ++page)
        EXPECT_GT(RuledLines(pdf, page, out.Path()), 10) << "page " << page;
    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find("工程名称：" + projectName), std::string::npos) << text;
    EXPECT_NE(text.find("2/2"), std::string::npos);
    std::size_t headers = 0;
    for (std::size_t at = text.find("序号"); at != std::string::npos; at = text.find("序号", at + 1))
        ++headers;
    EXPECT_EQ(headers, 2u);
    // Each row's line starts with its number.
    for (int row : {1, 40, kRows}) {
        const auto at = text.find("管道" + std::to_string(row) + " ");
        ASSERT_NE(at, std::string::npos) << row;
        const auto lineStart = text.rfind('\n', at) + 1;
        std::istringstream line(text.substr(lineStart, at - lineStart));
        std::string number;
        line >> number;
        EXPECT_EQ(number, std::to_string(row));
    }
}
