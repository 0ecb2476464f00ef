// 打印预览 and 打印 of a quantity table: the table is copied into a hidden
// print grid, which lays the pages out for both, so the preview shows the
// pages the print gives.
#include "tables/TableView.h"

#include "tables/fill/TableFill.h"
#include "tables/fill/TableKinds.h"
#include "Ordaline/Records.h"
#include "platform/Message.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOPrint.h"
#include "tables/DialogGrid.h"
#include "tables/TableFrame.h"

#include <wx/print.h>

#include <array>
#include <string>
#include <string_view>

namespace {

constexpr unsigned kPrintBorderColour = 0x969696;
constexpr long kAllBorders = 15;
// Columns whose texts wrap anyway print a little narrower than on screen.
constexpr std::array<std::string_view, 3> kNarrowerPrintColumns = {"项目特征", "扣减", "增量"};
constexpr long kNarrowerBy = 10;
// Millimetres by the grid's margin codes: top, bottom, left, right, header,
// footer.
constexpr std::array<std::pair<short, long>, 6> kPrintMargins = {
    {{1, 20}, {2, 15}, {4, 5}, {8, 5}, {16, 5}, {32, 5}}};

}  // namespace

CVuRaVO& CTableView::PrintGrid()
{
    return m_pGridDialog->m_wndGrid;
}

void CTableView::PreparePrintGrid()
{
    CVuRaVO& print = PrintGrid();
    print.GridSetAllowDraw(0);
    print.GridDeleteAllCells();
    print.GridSetAllowAutoSizeRow(1);
    const long rows = m_Grid.RowGetCount();
    const long cols = m_Grid.ColumnGetCount();
    const bool statistics = TableKind() == kStatisticsTable;
    print.ColumnSetCount(cols);
    print.RowSetCount(rows);
    // Every column wraps in the print, set before the texts so that the
    // grid fits each row to the lines its texts take.
    for (long col = 0; col < cols; ++col) {
        long width = m_Grid.ColumnGetWidth(col);
        const std::string title = platform::ToUtf8(m_Grid.CellGetValue(0, col));
        for (std::string_view narrower : kNarrowerPrintColumns)
            if (title == narrower)
                width -= kNarrowerBy;
        print.ColumnSetWidth(col, width);
        print.ColumnGetObject(col).SetiTextWrap(1);
    }
    for (long row = 0; row < rows; ++row) {
        for (long col = 0; col < cols; ++col) {
            print.CellSetBorder(row, col, kAllBorders, 0, kPrintBorderColour, 1);
            // The statistics' grid numbers its item rows and not its foot row.
            if (col == 0 && !statistics)
                print.CellSetValue(row, 0, row == 0 ? wxString::FromUTF8("序号") : wxString::Format("%ld", row));
            else
                print.CellSetValue(row, col, m_Grid.CellGetValue(row, col));
            // Placed as the table shows it: numbers at the right of their
            // column, titles centred.
            print.CellSetAlign(row, col, m_Grid.CellGetAlign(row, col));
        }
        // The print keeps the one colour that says something: a row that
        // counts a calculation row 0 for want of a value.
        if (row > 0 && m_Grid.CellGetItemData(row, 0) == kUnevaluatedRowMark)
            print.RowSetBackColor(row, kUnevaluatedBack);
    }
    print.GridSetAllowDraw(1);
    // Rows as high as the table shows them, and higher where the print
    // wraps a text the screen shows on one line: a row left at its screen
    // height cuts the lines off at its borders.
    for (long row = 0; row < rows; ++row)
        print.RowSetHeight(row, m_Grid.RowGetHeight(row));
}

namespace {

// What preview and print put around the table alike; the header names the
// project and the table printed.
void SetTablePrintFrame(CVuRaVO& print, const TableClass* table, const std::string& kind)
{
    const std::string name = table && table->pProject ? table->pProject->strName : std::string();
    print.PRTSetPreviewWndTitle(wxString::FromUTF8("打印预览窗口"));
    print.PRTSetRepeatRange("0", 1);
    print.PRTSetHeaderLeft(wxString::FromUTF8("工程名称：") + platform::ToWx(name + " - " + kind));
    print.PRTSetFooterCenter(wxString::FromUTF8("&[页码]/&[总页数]"));
    for (const auto& [position, millimetres] : kPrintMargins)
        print.PRTSetPageMargin(position, millimetres);
}

}  // namespace

void CTableView::OnFilePrintPreview()
{
    // The grid dialog goes only with the frame, after the last command.
    if (!m_pGridDialog)
        return;
    PreparePrintGrid();
    CVuRaVO& print = PrintGrid();
    SetTablePrintFrame(print, GetTable(), TableKind());
    if (!print.PRTPopupPreview())
        platform::ShowMessage(wxString::FromUTF8("无法打印预览：没有可用的打印机设置。"), platform::MessageButtons::Ok,
                              platform::MessageIcon::Warning, GetFrame());
}

void CTableView::OnFilePrint()
{
    if (!m_pGridDialog)
        return;
    PreparePrintGrid();
    CVuRaVO& print = PrintGrid();
    // The pages printed are the pages the preview showed.
    SetTablePrintFrame(print, GetTable(), TableKind());
    if (!print.PRTPrint() && wxPrinter::GetLastError() == wxPRINTER_ERROR)
        platform::ShowMessage(wxString::FromUTF8("打印没有完成：打印机或输出文件不可用。"), platform::MessageButtons::Ok,
                              platform::MessageIcon::Error, GetFrame());
}
