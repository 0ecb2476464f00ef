// The grid's data as CVuRaVO keeps it, shared with its window and its
// printouts (not part of the public interface).
//
// Memory: a row is one vector of UTF-8 texts plus a few numbers; whatever a
// cell carries beyond its text (control, colours, item data, ...) is a
// CellExtra in a small vector that only rows with such cells have. So a row
// of plain texts costs its texts and nothing more, and everything a cell
// carries moves with its row when rows are inserted, deleted or sorted.
#pragma once

#include "platform/vuravo/VuRaVOMarkup.h"

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/string.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CDiDaTree;

namespace platform::vuravo {

constexpr ColorRef kNoColour = 0xFFFFFFFFu;

struct CellBorder {
    int flags = 0;  // 1 left, 2 top, 4 right, 8 bottom
    int style = 0;  // 0 solid, 1 dashes, 2 dots
    int width = 1;
    ColorRef colour = 0;
};

struct CellExtra {
    int col = 0;
    ColorRef back = kNoColour;
    ColorRef text = kNoColour;
    signed char align = -1;     // kit alignment code, -1 unset
    signed char readOnly = -1;  // -1 unset
    signed char wrap = -1;      // -1 unset
    bool checked = false;
    std::int64_t data = 0;
    std::shared_ptr<const CellControl> control;
    std::unique_ptr<CellBorder> border;
    CDiDaTree* tree = nullptr;  // the tree whose root this cell is
};

struct Row {
    std::vector<std::string> cells;
    std::unique_ptr<std::vector<CellExtra>> extras;  // sorted by column
    ColorRef back = kNoColour;
    int height = -1;           // -1: the grid's default
    short level = -1;          // depth in a tree, -1 when not a tree row
    short treeCol = -1;        // the column of that tree
    bool expanded = true;      // tree node open
    bool hidden = false;       // below a closed tree node
    // A row appended as one of the owner's lines (GridData::lineTexts) shows
    // that line's texts and holds none of its own (`cells` empty) until one
    // of its texts is set; `line` stays its line's number either way.
    bool ownTexts = true;
    int line = -1;
};

struct Column {
    int width = -1;  // -1: the grid's default
    ColorRef text = kNoColour;
    int align = -1;
    bool readOnly = false;
    bool wrap = false;
    int font = -1;      // index into GridData::fonts
    int sortType = -1;  // -1 not set, 0 text, 1 numbers
};

struct Merge {
    int row = 0, col = 0, rows = 1, cols = 1;
    bool Contains(int r, int c) const { return r >= row && r < row + rows && c >= col && c < col + cols; }
};

struct PrintSettings {
    wxString headerLeft;
    wxString footerCenter;
    wxString previewTitle;
    int repeatFirst = -1;
    int repeatLast = -1;
    long repeatFlags = 0;
    // Millimetres: top, bottom, left, right, header, footer.
    std::array<int, 6> margins{10, 10, 10, 10, 5, 5};
};

struct GridData {
    std::vector<Row> rows;
    int cols = 0;
    std::vector<Column> columns;
    int fixedRows = 0;
    int fixedCols = 0;
    int freezeCols = 0;

    // Look.
    ColorRef gridBack = Rgb(255, 255, 255);
    ColorRef fixedBack = Rgb(235, 235, 235);
    ColorRef fixedSelBack = Rgb(255, 220, 97);
    ColorRef fixedLine = Rgb(177, 181, 186);
    ColorRef fixedSelLine = Rgb(194, 138, 48);
    ColorRef selBack = Rgb(144, 219, 255);
    ColorRef gridLine = Rgb(185, 185, 185);
    int selBoxWidth = 1;
    bool drawTopLeft = true;
    bool drawFreezeLine = true;
    wxString fontName;
    int fontSize = 9;
    int defaultRowHeight = 22;
    int defaultColWidth = 80;
    std::vector<ColumnFont> fonts;
    wxString skinDir;
    std::vector<wxBitmap> images;

    // Behaviour.
    bool editable = true;
    bool readOnly = false;
    bool allowDraw = true;
    bool autoSizeRows = false;
    bool allowDragRow = false;
    bool allowDragAndDrop = false;
    bool allowCopy = false;
    bool allowCut = false;
    bool allowPaste = false;
    int copyFlags = 0;

    std::vector<Merge> merges;
    std::vector<std::unique_ptr<CDiDaTree>> trees;
    std::map<wxString, std::shared_ptr<const CellControl>> markups;
    PrintSettings print;
    // The texts of the owner's lines that rows without texts of their own
    // show: column c of line l.
    std::function<std::string_view(long l, long c)> lineTexts;

    bool ValidRow(int r) const { return r >= 0 && r < static_cast<int>(rows.size()); }
    bool ValidCell(int r, int c) const { return ValidRow(r) && c >= 0 && c < cols; }
    int RowCount() const { return static_cast<int>(rows.size()); }
    bool IsFixed(int r, int c) const { return r < fixedRows || c < fixedCols; }

    Row MakeRow() const;
    const CellExtra* FindExtra(int r, int c) const;
    CellExtra* FindExtra(int r, int c);
    // The cell's record, made when missing.
    CellExtra& Extra(int r, int c);

    // The cell's text, the row's own or its line's.
    std::string_view CellText(int r, int c) const
    {
        const Row& row = rows[r];
        return row.ownTexts ? std::string_view(row.cells[c]) : lineTexts(row.line, c);
    }
    wxString Text(int r, int c) const;
    void SetText(int r, int c, const wxString& text);
    void SetText(int r, int c, std::string_view utf8) { OwnTexts(r)[c].assign(utf8); }
    // The row's own texts, its line's copied in first if it showed a line.
    std::vector<std::string>& OwnTexts(int r);

    // Height in layout: 0 for a hidden row.
    int LayoutHeight(int r) const;
    int StoredHeight(int r) const { return rows[r].height >= 0 ? rows[r].height : defaultRowHeight; }
    int ColWidth(int c) const { return columns[c].width >= 0 ? columns[c].width : defaultColWidth; }

    // Rows, columns and what is keyed by their positions.
    void InsertRows(int pos, int count);
    // `count` rows at the end showing lines first, first + 1, ...
    void AppendLines(long first, int count);
    void DeleteRows(int pos, int count);
    void SetColumnCount(int count);
    void DeleteColumns(int pos, int count);
    void Clear();

    // The merge the cell belongs to, or null.
    const Merge* FindMerge(int r, int c) const;

    bool IsCheckBox(int r, int c) const;
    bool IsTreeCell(int r, int c) const { return rows[r].level >= 0 && rows[r].treeCol == c; }
    bool HasTreeChildren(int r) const;
    // Resolved cell properties.
    ColorRef BackColour(int r, int c) const;
    ColorRef TextColour(int r, int c) const;
    int Align(int r, int c) const;
    bool Wraps(int r, int c) const;
    // Text editing is refused.
    bool TextReadOnly(int r, int c) const;
    // A tick box may be ticked by the user.
    bool TickAllowed(int r, int c) const;
    wxFont CellFont(int r, int c) const;
    // What CellFont's font is made of (face and size) as a text: two cells
    // with the same key are measured alike.
    std::string CellFontKey(int c) const;
    wxFont GridFont() const;

    // Opens or closes a tree node and updates which rows below it are hidden;
    // answers the rows whose hidden state changed.
    std::vector<int> SetExpanded(int r, bool expanded);
};

// Text kept as UTF-8, and back.
void ToUtf8Into(const wxString& text, std::string& out);
inline wxString FromUtf8(std::string_view text)
{
    return wxString::FromUTF8(text.data(), text.size());
}

// The grid's alignment code as wx alignment flags.
int HorizontalAlign(int code);
int VerticalAlign(int code);

}  // namespace platform::vuravo
