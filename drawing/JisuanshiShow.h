// The formula pane of a drawing window (pane 220 "选中行计算式显示窗口"):
// the formula text of one data row, read-only, knowing where each linked
// element's term stands in it. Picking an element highlights the terms of
// the picked elements of its row; selecting part of the text with the mouse
// selects the elements behind the selected terms and brings them into view.
// The spans of the shown text belong to the data table
// (COutputWnd::m_listFormulaSpans), which the pane reads.
#pragma once

#include "calc/RowFormula.h"

#include <wx/panel.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CChildFrame;
class wxTextCtrl;
class wxMouseEvent;

// The span of element terms in a shown formula text: the element numbers
// whose term it covers and its first and past-the-last character of the
// text as the text control counts them.
struct JISUANSHI_WEIZHI {
    std::vector<int> listNum;
    long iStart = 0;
    long iEnd = 0;

    bool operator==(const JISUANSHI_WEIZHI&) const = default;
};

// The formula pane's text of a row: its rule (full-width signs and digits
// folded, upper-cased, only the part in braces when it has one, "面积" when
// empty) with its quantity keyword replaced by the terms of the linked
// elements (a related-item row: its main row's elements) in ascending
// number, each followed by its "[description]" when `describe` is set; the
// sum is in parentheses when more than one element is linked and the rule
// is more than the keyword. `spans` gets one record per term, in text
// order. A rule without keyword gives only the descriptions. A row that
// links no element shows its stored formula (before "="), without spans:
// its rule alone would show a stray remainder such as "*2".
std::string BuildFormulaText(const Project& project, const calc::ElementMap& elements, const RowData& row,
                             bool describe, std::vector<JISUANSHI_WEIZHI>& spans);

// Characters of UTF-8 text as a text control counts its positions.
long FormulaChars(const std::string& text);
// The spans of a keyword expression's terms in text-control characters.
std::vector<JISUANSHI_WEIZHI> FormulaSpans(const std::string& text, const std::vector<KeywordTerm>& terms);

// The whole text in the plain format, "宋体" 10 points black, caret at 0.
void ResetFormulaFont(wxTextCtrl& text);

class CJisuanshiShow : public wxPanel {
public:
    // The window id of the pane's text.
    static constexpr int kTextId = 5001;

    CJisuanshiShow(wxWindow* parent, int id);

    // Shows the row's formula text (descriptions as the settings say) and
    // makes its spans the data table's; returns the text shown.
    wxString BuildFormulaText(const Project& project, const calc::ElementMap& elements, const RowData& row);
    // The same text for a row that changed while it was shown: the text is
    // written only when it reads otherwise, so a text that stays the same
    // keeps the terms the user highlighted in it.
    void FollowRow(const Project& project, const calc::ElementMap& elements, const RowData& row);
    // Shows no formula; the spans go with the text.
    void ClearFormula();
    // Highlights the terms of the selected elements that belong to the row
    // of this element, the element's own term among them.
    void HighlightElementFormula(int element);
    // The elements behind the terms the text's selection touches become the
    // drawing's selection and are brought into view; a plain click does nothing.
    void LocateElementFromFormula();

    wxTextCtrl* FormulaText() const { return m_wndText; }

private:
    // The row's text with its spans made the data table's; none without a
    // data table beside the pane.
    std::optional<wxString> RowText(const Project& project, const calc::ElementMap& elements,
                                    const RowData& row) const;
    // The span in the highlight format, the caret at its end or its start.
    void HighlightSpan(const JISUANSHI_WEIZHI& span, bool caretAtEnd);
    void OnTextLeftUp(wxMouseEvent& event);

    wxTextCtrl* m_wndText = nullptr;
};
