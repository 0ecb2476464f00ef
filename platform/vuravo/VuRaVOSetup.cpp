/*
 * Gives a grid the look, images and switches its owners share, lays out its columns, and helps
 * them find columns, add rows and copy a selection. The functions keep no state of their own;
 * everything goes into the grid passed in. Row 0 ties them together: the layout writes the headers
 * there and the column search reads them back, so a search by header needs the layout first.
 */
#include "platform/vuravo/VuRaVOSetup.h"

#include "platform/Clipboard.h"
#include "platform/ProgramFolder.h"
#include "platform/TabText.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVO.h"

#include <algorithm>
#include <string>

namespace platform {

void SetUpVuRaVO(CVuRaVO& grid)
{
    grid.GridSetTextFontName(wxString::FromUTF8("宋体"));
    grid.GridSetTextFontSize(9);

    grid.GridSetFixedColBgColor(Rgb(235, 235, 235));
    grid.GridSetFixedColSelColor(Rgb(255, 220, 97));
    grid.GridSetFixedLineColor(Rgb(177, 181, 186));
    grid.GridSetFixedSelLineColor(Rgb(194, 138, 48));

    grid.GridSetSkinDir(PathToWx(ProgramPath("BMP")) + "/");
    // Their order makes them images 0, 1 and 2 of the drop-down button.
    for (const char* image : kVuRaVOSkinImages)
        grid.GridAddImage(PathToWx(ProgramPath(std::string("BMP/") + image)));

    // The program's own clipboard commands work on the cells; the grid's own stay off.
    grid.GridSetAllowDragRow(0);
    grid.GridSetAllowCut(0);
    grid.GridSetAllowCopy(0);
    grid.GridSetAllowPaste(0);
    grid.GridSetCopyFlags(1);

    grid.GridSetSelColor(Rgb(144, 219, 255));
    grid.GridSetVirtualLineColor(Rgb(185, 185, 185));
    grid.GridSetAllowDragAndDrop(0);
}

void LayOutVuRaVO(CVuRaVO& grid, const std::vector<VuRaVOColumn>& columns, int fixedColumns, int fixedRows)
{
    // Drawing stays off until the last line, so the steps between are not painted one by one.
    grid.GridSetAllowDraw(0);
    grid.GridSetAllowAutoSizeRow(1);
    grid.ColumnSetCount(static_cast<long>(columns.size()));
    grid.RowSetCount(1);
    grid.ColumnSetFixedCount(fixedColumns);
    grid.RowSetFixedCount(fixedRows);
    grid.GridSetBackColor(Rgb(255, 255, 255));
    grid.GridSetDrawTopLeftMost(0);
    grid.GridSetSelBoxLineWidth(2);
    for (size_t col = 0; col < columns.size(); ++col) {
        grid.CellSetValue(0, static_cast<long>(col), columns[col].header);
        grid.ColumnSetWidth(static_cast<long>(col), columns[col].width);
    }
    grid.GridSetAllowDraw(1);
}

long FindVuRaVOColumn(const CVuRaVO& grid, const wxString& header, long firstColumn)
{
    const long count = grid.ColumnGetCount();
    // A negative start counts as column 0; a start past the last column finds nothing and gives
    // -1.
    for (long col = std::max(0L, firstColumn); col < count; ++col) {
        if (grid.CellGetValue(0, col) == header)
            return col;
    }
    return -1;
}

long AppendVuRaVORow(CVuRaVO& grid)
{
    const long row = grid.RowGetCount();
    // The row count read before the insert is the new row's index: with 5 rows the insert goes
    // after row 4 and the answer is 5. A refused insert gives -1.
    return grid.RowInsert(row - 1, 1, 1) ? row : -1;
}

bool CopyVuRaVOSelection(const CVuRaVO& grid)
{
    long firstRow = -1, firstColumn = -1, lastRow = -1, lastColumn = -1;
    if (!grid.GridGetSelectRange(&firstRow, &firstColumn, &lastRow, &lastColumn) || firstRow < 0 ||
        firstColumn < 0 || firstRow > lastRow || firstColumn > lastColumn)
        return false;
    TabTextRows rows;
    for (long line = firstRow; line <= lastRow && line < grid.RowGetCount(); ++line) {
        std::vector<std::string>& cells = rows.emplace_back();
        for (long column = firstColumn; column <= lastColumn && column < grid.ColumnGetCount(); ++column)
            cells.push_back(ToUtf8(grid.CellGetValue(line, column)));
    }
    const std::string text = JoinTabText(rows);
    // An empty text is not written, so the clipboard keeps what it holds and the answer is false.
    return !text.empty() && WriteClipboardText(text);
}

}  // namespace platform
