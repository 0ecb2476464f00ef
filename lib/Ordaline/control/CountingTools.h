// The counting tools of the drawing control: what they find in the base
// drawing (block references by name, texts) and the small dialog that asks
// for a text. The operations themselves are COrdaline's (CountingOperations.cpp).
#pragma once

#include "Ordaline/CadModel.h"

#include <wx/dialog.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class COrdaline;
class wxCheckBox;
class wxComboBox;
class wxTextCtrl;

namespace ordaline {
class ItemPicker;
}

// The batch count's question before it counts (324, answered in place):
// the item name the data-add page gives a count of one block, "" for none.
struct CountItemQuery {
    std::string name;
};

namespace ordaline::counting {

// Points of which no two lie within the tolerance of each other: a hash grid
// of cells a few tolerances wide, so a point meets only its neighbours.
// A tolerance of 0 (or less) keeps every point but exact repeats.
class PointSieve {
public:
    // `expected`: how many points will be offered, when known.
    explicit PointSieve(double tolerance, std::size_t expected = 0);
    // Keeps `p` unless a kept point lies within the tolerance; true when kept.
    bool Add(CadPoint p);

private:
    std::pair<std::int64_t, std::int64_t> CellOf(CadPoint p) const;
    // The head of the cell's chain; `make` adds the cell (its head -1).
    int* Slot(std::int64_t cx, std::int64_t cy, bool make);
    double m_tol;
    double m_cell;
    // The kept points, chained per cell: a cell's newest point, then m_next.
    std::vector<CadPoint> m_points;
    std::vector<int> m_next;
    std::vector<int> m_slots;   // open addressing: a cell's newest point, -1 free
    std::size_t m_used = 0;
};

// The insertion point of every array cell of a block reference (one for a
// plain reference; an array is bounded to 1000 × 1000 cells).
void InsertPoints(const CAD_INSERT& insert, std::vector<CadPoint>& out);

// The names of the blocks the picks stand for, each once, in pick order: a
// picked shown block reference of the model space gives its block's name; a
// picked part of a block (a reference nested in another one, or a piece of
// it) stands for the outermost block that holds it and is referenced in the
// model space, because a device drawn inside a counted block counts as that
// block.
std::vector<std::string> PickedBlockNames(const DissectCadFile& d, const std::vector<CAD_META*>& picked);

// For each name, the insertion points of the shown block references of that
// name in the model space (array cells each), in drawing order, without a
// second point within `tolerance` of one already taken. References nested
// in other blocks are not counted apart: they count as their holder. One
// pass over the drawing for all names together.
std::map<std::string, std::vector<CadPoint>> CountBlocks(const DissectCadFile& d,
                                                         const std::vector<std::string>& names, double tolerance);

// The centres of the shown TEXT and MTEXT entities of the model space whose
// text (blanks at both ends ignored) equals `text`, or holds it when
// `contains`, without a second centre within `tolerance`; in drawing order.
std::vector<CadPoint> CountTexts(const DissectCadFile& d, const std::string& text, bool contains,
                                 double tolerance);

// Asks the text to count, prefilled, and whether a text holding it counts
// too; the row's item name (the common items counted in pieces, 305), its
// location (the item's templates, 306) and unit (306, 307) may be chosen.
class CDialogCountText : public wxDialog {
public:
    enum ControlId { IDC_TEXT = 1001, IDC_CONTAINS = 1002, IDC_ITEM = 1003, IDC_LOCATION = 1004, IDC_UNIT = 1005 };
    CDialogCountText(wxWindow* parent, COrdaline& ctl, const wxString& text);
    ~CDialogCountText() override;
    // After ShowModal() returned wxID_OK; an empty item name is the text's.
    wxString m_strText, m_strItemName, m_strLocation, m_strUnit;
    bool m_bContains = false;

private:
    bool TransferDataFromWindow() override;
    wxTextCtrl* m_pText = nullptr;
    wxCheckBox* m_pContains = nullptr;
    wxComboBox *m_pItem = nullptr, *m_pLocation = nullptr;
    wxTextCtrl* m_pUnit = nullptr;
    std::unique_ptr<ItemPicker> m_picker;
};

}  // namespace ordaline::counting
