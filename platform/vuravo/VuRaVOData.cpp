/*
 * Keeps the grid's rows, columns, merged blocks and tree levels, and works out how a cell looks
 * and whether it may be edited. A row either holds its own UTF-8 texts or only the number of an
 * owner's line, whose texts come through lineTexts until the first write copies them. Cells with
 * more than text have a record in their row's extras, and the look-up methods try that record
 * before falling back to column, row or grid settings. Inserting and deleting also keep merges,
 * fixed counts and tree columns in step with the new numbering. Row and column numbers are used
 * unchecked, so they must already be in range.
 */
#include "platform/vuravo/VuRaVOData.h"

#include "platform/SideBySide.h"
#include "platform/vuravo/VuRaVO.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <iterator>
#include <type_traits>

namespace platform::vuravo {

// Replaces whatever out held but can reuse its memory, so one string can serve many conversions.
void ToUtf8Into(const wxString& text, std::string& out)
{
    // Direct encoding from the string's own characters: the fill of a big
    // grid converts millions of texts, and going through wxString's
    // conversion would allocate a buffer for each.
    static_assert(std::is_same_v<wxStringCharType, wchar_t> && sizeof(wchar_t) == 4,
                  "text storage expected as 32-bit wide characters");
    out.clear();
    const wchar_t* p = text.wx_str();
    const size_t n = text.length();
    // One byte per character is exact for ASCII; other text makes the string grow as it is
    // written.
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        auto c = static_cast<std::uint32_t>(p[i]);
        // Surrogates and values past the Unicode range have no UTF-8 form; the replacement
        // character takes their place, so the stored text stays valid UTF-8.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // Example: U+5E7C splits into 5, 0x39 and 0x3C, giving the bytes E5 B9 BC.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
}

int HorizontalAlign(int code)
{
    // Only the low two bits count here: code 6 gives 2, right. The unused value 3 also ends up
    // right.
    switch (code & 3) {
    case 0:
        return wxALIGN_LEFT;
    case 1:
        return wxALIGN_CENTRE;
    default:
        return wxALIGN_RIGHT;
    }
}

int VerticalAlign(int code)
{
    // The centre bit wins when both 4 and 8 are set.
    if (code & 4)
        return wxALIGN_CENTRE;
    if (code & 8)
        return wxALIGN_BOTTOM;
    return wxALIGN_TOP;
}

Row GridData::MakeRow() const
{
    Row row;
    row.cells.resize(cols);
    return row;
}

const CellExtra* GridData::FindExtra(int r, int c) const
{
    const auto& extras = rows[r].extras;
    if (!extras)
        return nullptr;
    // The records are sorted by column, so the search can stop at the first one past c.
    for (const CellExtra& x : *extras) {
        if (x.col == c)
            return &x;
        if (x.col > c)
            break;
    }
    return nullptr;
}

CellExtra* GridData::FindExtra(int r, int c)
{
    return const_cast<CellExtra*>(static_cast<const GridData*>(this)->FindExtra(r, c));
}

// Finds the cell's record or inserts a blank one at its sorted place, which FindExtra relies on.
// The reference is good only until the row's records change: a later insertion may move them all.
CellExtra& GridData::Extra(int r, int c)
{
    auto& extras = rows[r].extras;
    if (!extras) {
        extras = std::make_unique<std::vector<CellExtra>>();
        // Rows that carry something usually carry it in two cells (a row's
        // number and its tick box): room for both at once.
        extras->reserve(2);
    }
    auto it = std::lower_bound(extras->begin(), extras->end(), c,
                               [](const CellExtra& x, int col) { return x.col < col; });
    if (it == extras->end() || it->col != c) {
        CellExtra fresh;
        fresh.col = c;
        it = extras->insert(it, std::move(fresh));
    }
    return *it;
}

wxString GridData::Text(int r, int c) const
{
    return FromUtf8(CellText(r, c));
}

// The gateway for every change to a row's texts. A row still showing an owner's line has its texts
// copied for all columns, not just the one being written, because once ownTexts is set the line is
// no longer asked. It must run while cols and lineTexts still match what the row shows.
std::vector<std::string>& GridData::OwnTexts(int r)
{
    Row& row = rows[r];
    if (!row.ownTexts) {
        row.cells.resize(cols);
        for (int c = 0; c < cols; ++c)
            row.cells[c].assign(lineTexts(row.line, c));
        row.ownTexts = true;
    }
    return row.cells;
}

void GridData::SetText(int r, int c, const wxString& text)
{
    ToUtf8Into(text, OwnTexts(r)[c]);
}

int GridData::LayoutHeight(int r) const
{
    // A hidden row takes no space but keeps its stored height, so it comes back at the same size.
    return rows[r].hidden ? 0 : StoredHeight(r);
}

void GridData::InsertRows(int pos, int count)
{
    // Thousands of new rows are made side by side: each is a fresh block of
    // empty cells, and the time goes in first touches of new memory.
    constexpr std::size_t kPerPart = 512;
    constexpr std::size_t kMostParts = 4;
    if (count == 1) {
        rows.insert(rows.begin() + pos, MakeRow());
    } else {
        std::vector<Row> fresh(static_cast<std::size_t>(std::max(count, 0)));
        platform::ForEachSideBySide(fresh.size(), kPerPart, kMostParts,
                                    [&](std::size_t i) { fresh[i] = MakeRow(); });
        rows.insert(rows.begin() + pos, std::make_move_iterator(fresh.begin()),
                    std::make_move_iterator(fresh.end()));
    }
    // A merged block the new rows split is given up; blocks below move down.
    std::erase_if(merges, [&](const Merge& m) { return m.row < pos && pos < m.row + m.rows; });
    // Example: for a block on rows 5 to 7, inserting at 5 moves it down, at 6 or 7 drops it, and
    // at 8 leaves it alone.
    for (Merge& m : merges) {
        if (m.row >= pos)
            m.row += count;
    }
}

// Stores just a line number per row and leaves cells empty; OwnTexts fills them on the first
// write. Rows go at the end, so no merged block needs to move.
void GridData::AppendLines(long first, int count)
{
    rows.reserve(rows.size() + static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        Row& row = rows.emplace_back();
        row.ownTexts = false;
        row.line = static_cast<int>(first + i);
    }
}

// The range pos to pos + count must lie within the rows, as erase does not check it.
void GridData::DeleteRows(int pos, int count)
{
    rows.erase(rows.begin() + pos, rows.begin() + pos + count);
    // Only deleted rows that were fixed reduce the count: with 3 fixed rows, deleting 5 from row 1
    // takes off min(5, 2) and leaves 1.
    if (pos < fixedRows)
        fixedRows -= std::min(count, fixedRows - pos);
    // A block that loses even one row is dropped whole rather than shrunk.
    std::erase_if(merges, [&](const Merge& m) { return m.row < pos + count && pos < m.row + m.rows; });
    for (Merge& m : merges) {
        if (m.row >= pos + count)
            m.row -= count;
    }
}

void GridData::SetColumnCount(int count)
{
    // A line's texts stay in the columns they showed in: the rows showing
    // lines take them as their own first, and new columns start empty.
    for (int r = 0; r < RowCount(); ++r)
        OwnTexts(r);
    for (Row& row : rows) {
        row.cells.resize(count);
        if (row.extras && count < cols)
            std::erase_if(*row.extras, [&](const CellExtra& x) { return x.col >= count; });
        // A row whose tree column is gone stops being a tree node.
        if (row.treeCol >= count)
            row.level = row.treeCol = -1;
    }
    columns.resize(count);
    cols = count;
    fixedCols = std::min(fixedCols, count);
    std::erase_if(merges, [&](const Merge& m) { return m.col + m.cols > count; });
}

void GridData::DeleteColumns(int pos, int count)
{
    // Lines are asked by column number, so their texts must be copied before the columns shift;
    // afterwards the numbers would name different texts.
    for (int r = 0; r < RowCount(); ++r)
        OwnTexts(r);
    for (Row& row : rows) {
        row.cells.erase(row.cells.begin() + pos, row.cells.begin() + pos + count);
        if (row.extras) {
            // Removal must come before the shift: when columns 2 and 3 go, a record in column 5
            // becomes 3 and would otherwise be taken for a deleted one.
            std::erase_if(*row.extras, [&](const CellExtra& x) { return x.col >= pos && x.col < pos + count; });
            for (CellExtra& x : *row.extras) {
                if (x.col >= pos + count)
                    x.col -= count;
            }
        }
        if (row.treeCol >= pos && row.treeCol < pos + count)
            row.level = row.treeCol = -1;
        else if (row.treeCol >= pos + count)
            row.treeCol = static_cast<short>(row.treeCol - count);
    }
    columns.erase(columns.begin() + pos, columns.begin() + pos + count);
    cols -= count;
    if (pos < fixedCols)
        fixedCols -= std::min(count, fixedCols - pos);
    std::erase_if(merges, [&](const Merge& m) { return m.col < pos + count && pos < m.col + m.cols; });
    for (Merge& m : merges) {
        if (m.col >= pos + count)
            m.col -= count;
    }
}

// Empties the contents but keeps the grid-wide settings, such as colours, fonts and the editing
// flags. The line source goes together with the rows that needed it.
void GridData::Clear()
{
    rows.clear();
    columns.clear();
    cols = 0;
    fixedRows = 0;
    fixedCols = 0;
    merges.clear();
    trees.clear();
    lineTexts = nullptr;
}

const Merge* GridData::FindMerge(int r, int c) const
{
    for (const Merge& m : merges) {
        if (m.Contains(r, c))
            return &m;
    }
    return nullptr;
}

bool GridData::IsCheckBox(int r, int c) const
{
    const CellExtra* x = FindExtra(r, c);
    return x && x->control && x->control->kind == CellControl::Kind::CheckBox;
}

bool GridData::HasTreeChildren(int r) const
{
    // Nodes lie in depth-first order, so a node's first child can only be the very next row, one
    // level or more deeper in the same tree column.
    return r + 1 < RowCount() && rows[r + 1].treeCol == rows[r].treeCol && rows[r + 1].level > rows[r].level;
}

ColorRef GridData::BackColour(int r, int c) const
{
    const CellExtra* x = FindExtra(r, c);
    if (x && x->back != kNoColour)
        return x->back;
    // Fixed cells are settled before the row's colour is looked at, so colouring a row leaves its
    // fixed cells grey unless a cell has its own colour.
    if (IsFixed(r, c))
        return fixedBack;
    if (rows[r].back != kNoColour)
        return rows[r].back;
    return gridBack;
}

ColorRef GridData::TextColour(int r, int c) const
{
    // Column properties style the column's cells below the header rows: a
    // header keeps the look of the fixed cells unless the cell itself is
    // given another.
    const CellExtra* x = FindExtra(r, c);
    if (x && x->text != kNoColour)
        return x->text;
    if (columns[c].text != kNoColour && r >= fixedRows)
        return columns[c].text;
    return 0;
}

int GridData::Align(int r, int c) const
{
    const CellExtra* x = FindExtra(r, c);
    // Negative means not set, since 0 is a real code (top left).
    if (x && x->align >= 0)
        return x->align;
    // Header rows skip the column's code, while fixed columns below them honour it: in a column
    // set to 6, the header is drawn with 5 and the cells below with 6.
    if (r < fixedRows)
        return 5;
    if (columns[c].align >= 0)
        return columns[c].align;
    return c < fixedCols ? 5 : 4;
}

bool GridData::Wraps(int r, int c) const
{
    const CellExtra* x = FindExtra(r, c);
    // A cell's own 0 turns wrapping off even in a column that wraps; only a negative value defers
    // to the column.
    if (x && x->wrap >= 0)
        return x->wrap != 0;
    return columns[c].wrap;
}

bool GridData::TextReadOnly(int r, int c) const
{
    // These locks are tested first, so a cell's own setting can add a lock but never lift one.
    if (IsFixed(r, c) || !editable || readOnly || columns[c].readOnly)
        return true;
    const CellExtra* x = FindExtra(r, c);
    return x && (x->readOnly == 1 || (x->control && x->control->kind == CellControl::Kind::CheckBox));
}

bool GridData::TickAllowed(int r, int c) const
{
    // Ticks are not text: a grid whose texts are locked still takes ticks,
    // but a cell or column made read-only does not.
    if (columns[c].readOnly)
        return false;
    const CellExtra* x = FindExtra(r, c);
    return !(x && x->readOnly == 1);
}

wxFont GridData::GridFont() const
{
    wxFontInfo info(fontSize > 0 ? fontSize : 9);
    if (!fontName.empty())
        info.FaceName(fontName);
    return wxFont(info);
}

// The size falls back from the column's font to the grid's and then to 9. An empty face name does
// not fall back to the grid's face.
wxFont GridData::CellFont(int /*r*/, int c) const
{
    const int index = columns[c].font;
    if (index < 0 || index >= static_cast<int>(fonts.size()))
        return GridFont();
    const ColumnFont& font = fonts[index];
    wxFontInfo info(font.pointSize > 0 ? font.pointSize : (fontSize > 0 ? fontSize : 9));
    if (!font.faceName.empty())
        info.FaceName(font.faceName);
    return wxFont(info);
}

// Must follow the same fallbacks as CellFont, so that equal keys stand for equal fonts. A column
// font of 10 points in 幼圆 gives "10/幼圆".
std::string GridData::CellFontKey(int c) const
{
    const int index = columns[c].font;
    if (index < 0 || index >= static_cast<int>(fonts.size()))
        return std::to_string(fontSize > 0 ? fontSize : 9) + "/" + fontName.utf8_string();
    const ColumnFont& font = fonts[index];
    return std::to_string(font.pointSize > 0 ? font.pointSize : (fontSize > 0 ? fontSize : 9)) + "/" +
           font.faceName.utf8_string();
}

// Records the open state and answers the rows below whose visibility changed, so the caller need
// update only those. Opening a node that is itself hidden shows nothing yet; its flag takes effect
// when a closed node above it opens.
std::vector<int> GridData::SetExpanded(int r, bool expanded)
{
    std::vector<int> changed;
    rows[r].expanded = expanded;
    const int level = rows[r].level;
    const int col = rows[r].treeCol;
    // Rows deeper than closedBelow are hidden; a visible closed node below
    // hides its own subtree in turn.
    int closedBelow = (!rows[r].hidden && expanded) ? INT_MAX : level;
    for (int j = r + 1; j < RowCount() && rows[j].treeCol == col && rows[j].level > level; ++j) {
        Row& row = rows[j];
        // A row no deeper than the closed node has left that node's subtree, so the limit is
        // reset. Example: opening a level 0 root over rows of levels 1 (closed), 2 and 1 sets the
        // limit to 1 after the first, hides the second, then resets and shows the third.
        if (row.level <= closedBelow)
            closedBelow = (!rows[r].hidden && expanded) ? INT_MAX : level;
        const bool hide = row.level > closedBelow;
        if (hide != row.hidden) {
            row.hidden = hide;
            changed.push_back(j);
        }
        if (!hide && !row.expanded)
            closedBelow = std::min(closedBelow, static_cast<int>(row.level));
    }
    return changed;
}

}  // namespace platform::vuravo
