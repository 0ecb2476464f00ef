// 打印预览 and 打印 of a quantity table: the preview window, and a real print
// through the toolkit's "Print to File" printer into a PDF that poppler
// renders and reads back.
#include "TablePanesFixture.h"

#include "PrintToPdf.h"
#include "platform/vuravo/VuRaVOPrint.h"
#include "settings/store/AppSettings.h"
#include "support/WxTestUtil.h"
#include "tables/fill/TableKinds.h"

#include <wx/dcsvg.h>
#include <wx/print.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <utility>
#include <vector>

using namespace panestest;
using namespace printtest;

namespace {

using testsupport::U;

// Rows of a page rendered in grey at 100 dpi that a dark line crosses for
// more than half the page's width: the table's horizontal grid lines, at
// their heights in points from the page's top.
std::vector<double> RuledLines(const fs::path& pdf, int page, const fs::path& folder)
{
    constexpr int kDpi = 100;
    const fs::path prefix = folder / ("page" + std::to_string(page));
    CommandOutput("pdftoppm -gray -r " + std::to_string(kDpi) + " -singlefile -f " + std::to_string(page) + " -l " +
                  std::to_string(page) + " " + Quoted(pdf) + " " + Quoted(prefix));
    std::ifstream in(prefix.string() + ".pgm", std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    in.get();
    std::vector<double> lines;
    if (magic != "P5" || width <= 0 || height <= 0)
        return lines;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height);
    in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    for (int y = 0; y < height; ++y) {
        int run = 0, longest = 0;
        for (int x = 0; x < width; ++x) {
            run = pixels[static_cast<std::size_t>(y) * width + x] < 235 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        if (longest > width / 2)
            lines.push_back((y + 0.5) * 72.0 / kDpi);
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
            grid.CellSetValue(0, col, U(titles[col]));
        }
        for (long row = 1; row <= rows; ++row) {
            grid.CellSetValue(row, 0, "x");
            grid.CellSetValue(row, 1, wxString::Format(U("管道%ld"), row));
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

    // 打印预览 as the estimator presses it: waits for the preview window,
    // draws the first page of the print grid's printout as the preview
    // draws it (into an SVG file, whose texts and lines say where each
    // thing went) and closes the window again. Empty when no preview shows.
    std::string PreviewFirstPage(CTableView* view, const fs::path& svg)
    {
        Command(view, 33083);
        wxPreviewFrame* preview = nullptr;
        testsupport::RunEventLoopUntil([&] {
            for (wxWindow* window : wxTopLevelWindows)
                if (window->GetLabel() == U("打印预览窗口"))
                    preview = dynamic_cast<wxPreviewFrame*>(window);
            return preview != nullptr;
        });
        if (!preview)
            return {};
        auto printout = view->PrintGrid().PRTCreatePrintout();
        auto* page = dynamic_cast<platform::GridPrintout*>(printout.get());
        if (page) {
            wxSVGFileDC dc(svg.string(), 1240, 1754);
            page->SetDC(&dc);
            page->SetPageSizeMM(210, 297);
            page->SetPageSizePixels(1240, 1754);
            page->SetPaperRectPixels(wxRect(0, 0, 1240, 1754));
            page->SetPPIPrinter(150, 150);
            page->OnPreparePrinting();
            page->OnPrintPage(1);
            page->SetDC(nullptr);
        }
        wxWeakRef<wxWindow> previewRef(preview);
        preview->Close(true);
        testsupport::RunEventLoopUntil([&] { return !previewRef; }, 5s);
        std::ifstream in(svg);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::string projectName;
};

// A text the page drew: where it starts, its width and baseline, in the
// printout's own units; and the lines of the cell borders.
struct PageText {
    double x = 0, y = 0, width = 0;
    std::string text;
};
struct PageLine {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
struct PrintedPage {
    std::vector<PageText> texts;
    std::vector<PageLine> lines;

    static PrintedPage Read(const std::string& svg)
    {
        PrintedPage page;
        static const std::regex text(
            R"re(<text x="([-0-9.]+)" y="([-0-9.]+)" textLength="([-0-9.]+)"[^>]*>([^<]*)</text>)re");
        static const std::regex line(R"re(<path d="M([-0-9.]+) ([-0-9.]+) L([-0-9.]+) ([-0-9.]+)")re");
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator(); ++it)
            page.texts.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), (*it)[4]});
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), line); it != std::sregex_iterator(); ++it)
            page.lines.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
        return page;
    }
    std::vector<const PageText*> Find(const std::string& wanted) const
    {
        std::vector<const PageText*> found;
        for (const PageText& t : texts)
            if (t.text == wanted)
                found.push_back(&t);
        return found;
    }
    // The room between a text and the borders of its cell, left and right.
    std::pair<double, double> Margins(const PageText& t) const
    {
        double left = -1e9, right = 1e9;
        for (const PageLine& l : lines) {
            if (l.x1 != l.x2 || t.y < std::min(l.y1, l.y2) || t.y > std::max(l.y1, l.y2))
                continue;
            if (l.x1 <= t.x + 0.5)
                left = std::max(left, l.x1);
            if (l.x1 >= t.x + t.width - 0.5)
                right = std::min(right, l.x1);
        }
        return {t.x - left, right - (t.x + t.width)};
    }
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
            if (window->GetLabel() == U("打印预览窗口"))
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
        EXPECT_GT(RuledLines(pdf, page, out.Path()).size(), 10u) << "page " << page;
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

// The preview names the project and the table, and places each figure as
// the table shows it: the quantities at the right of their columns (the
// confirmed quantity with the decimals of the quantity beside it), the
// names at the left.
TEST_F(TablePrintTest, ThePreviewNamesTheTableAndPlacesNumbersAsTheTableShowsThem)
{
    StoreRows({{"灯具", "12.5", "1F", "客厅"}, {"开关", "3", "1F", "卧室"}});
    Start();
    projectName = FindProject("A")->strName;
    struct Case {
        const char* kind;
        std::vector<const char*> rightAligned;  // texts at the right of their cells
    };
    // The calculation detail shows its figures where the plain style puts
    // them, at the left, and prints them so.
    const Case cases[] = {
        {kSummaryTable, {"12.50", "53.80"}},
        {kBillSummaryTable, {"12.50"}},
        {kStatisticsTable, {"12.50"}},
        {kDetailTable, {}},
    };
    testsupport::TempFolder out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CTableView* view = OpenTableOfKind(c.kind);
        ASSERT_NE(view, nullptr);
        if (std::string(c.kind) == kSummaryTable) {
            App().AppSettings.m_setHuizong = SetHuizong{};
            view->m_iNameWithLocation = 1;
            view->RefreshTableGrid();
            Edit(view, SummaryLine(view, "灯具"), "确认量", "53.8");
        }
        const PrintedPage page =
            PrintedPage::Read(PreviewFirstPage(view, out.Path() / (std::string(c.kind) + ".svg")));
        std::vector<std::string> headers;
        for (const PageText& t : page.texts)
            if (t.text.starts_with("工程名称："))
                headers.push_back(t.text);
        EXPECT_EQ(headers, std::vector<std::string>{"工程名称：" + projectName + " - " + c.kind});
        for (const char* number : c.rightAligned) {
            const auto found = page.Find(number);
            ASSERT_FALSE(found.empty()) << number;
            for (const PageText* t : found) {
                const auto [left, right] = page.Margins(*t);
                EXPECT_LE(right, 2) << number;
                EXPECT_GT(left, right + 2) << number;
            }
        }
        const auto names = page.Find("开关");
        ASSERT_FALSE(names.empty());
        for (const PageText* t : names) {
            const auto [left, right] = page.Margins(*t);
            EXPECT_LE(left, 3);
            EXPECT_GT(right, left);
        }
        EXPECT_TRUE(m_messages.Texts().empty());
    }
}

// A text the print wraps where the table shows it on one line (a long name,
// a unit in a narrow column) makes its printed row as high as its lines: a
// row left at the table's height cut them off at its borders. The row's
// other cells stay on one line, the figure beside the name.
TEST_F(TablePrintTest, ARowPrintsAsHighAsTheTextsItWraps)
{
    CTableView* view = OpenThirteenColumns(3);
    ASSERT_NE(view, nullptr);
    CVuRaVO& grid = view->m_Grid;
    grid.ColumnSetWidth(3, 40);
    grid.CellSetValue(1, 1, U("管道1和它的支架"));
    grid.CellSetValue(2, 3, U("单位11"));

    testsupport::TempFolder out;
    const fs::path pdf = out.Path() / "表.pdf";
    int presses = 0;
    ASSERT_TRUE(ChooseFilePrinter(pdf, presses));
    Command(view, 33084);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return PdfPages(pdf) > 0; }, 20s));

    const std::vector<PdfWord> words = PdfWords(pdf);
    const std::vector<double> rules = RuledLines(pdf, 1, out.Path());
    ASSERT_GT(rules.size(), 4u);
    for (const PdfWord& word : words)
        EXPECT_FALSE(std::any_of(rules.begin(), rules.end(),
                                 [&](double rule) { return rule > word.top + 1 && rule < word.bottom - 1; }))
            << word.text << " from " << word.top << " to " << word.bottom << " points is crossed by a grid line";
    const std::vector<std::string> lines = PdfLines(words);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "2 管道2 2.00"), lines.end()) << testing::PrintToString(lines);
}
