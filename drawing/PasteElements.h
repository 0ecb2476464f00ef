// Copy and paste of measurement elements with their rows (events 301, 302
// and 320 of the drawing control), and the copy of picked drawing texts as
// a table on the clipboard.
//
// The copy buffer is the program's (ProgramState::m_mapCopyElements
// and m_mapCopyRows): it outlives the window it came from, each copy
// replaces it whole and a paste never changes it, so one copy can be pasted
// many times, each time as new elements and rows with new numbers and ids.
#pragma once

#include <string>
#include <vector>

class CDialogZhantieSet;
class CVeltranoView;
class RowData;

// 301: the control's selected elements with their rows into the buffer; with
// no selected element the picked single-line texts go to the clipboard as a
// table instead, and the buffer keeps what it holds.
void CopyElementsWithRows(CVeltranoView& view);
// 302: the buffer at the control's pick point as new elements and new rows
// after the highest order number, the rows' texts optionally re-set through
// 数据设置; one undo step.
void PasteElementsWithRows(CVeltranoView& view);
// 320: the buffered linked elements at the pick point as further elements of
// the rows they came from, when the copy was made in this drawing.
void PasteElementsIntoRows(CVeltranoView& view);

// One picked text with its box in drawing units.
struct PasteTextCell {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    std::string text;
};
// The texts as a table: texts whose vertical extents overlap form a row
// (rows from the top down), texts whose horizontal extents overlap a column;
// cells separated by "\t", every row ended by "\r\n", every row as many
// cells as there are columns. Empty for no text.
std::string PasteTextTable(const std::vector<PasteTextCell>& texts);

// The multiple of a pasted row re-set to `value`: added to or multiplied
// with the old one (a compound old multiple in parentheses), or replaced.
std::string PasteResetMultiple(const std::string& old, const std::string& value, bool add, bool multiply);
// The fields of a pasted row (or related row) that the dialog's answers
// re-set after "重新设置".
void PasteResetRow(const CDialogZhantieSet& answers, RowData& row);
