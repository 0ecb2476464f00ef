// The formula pane of a drawing window (pane 220 "选中行计算式显示窗口"):
// the formula of the selected data row, read-only, with the part of each
// linked element findable so that picking an element highlights its part.
#pragma once

#include "calc/RowFormula.h"

#include <wx/panel.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

class wxTextCtrl;

// Character spans (start, end) of a formula, per element number.
using FormulaSpans = std::map<int, std::vector<std::pair<long, long>>>;

// The row's formula from its rule and linked elements (BuildRowExpression),
// with the span of characters each element's term takes in it. A rule
// without a quantity keyword gives the row's stored formula and no spans.
std::string BuildFormulaWithSpans(const Project& project, const calc::ElementMap& elements, const RowData& row,
                                  FormulaSpans& spans);

// Shows the formula in a rich text in the pane's font, "宋体" 10 points black.
void ResetFormulaFont(wxTextCtrl& text);
// Colours the element's spans red in a text ResetFormulaFont styled.
void ColourFormulaSpans(wxTextCtrl& text, const FormulaSpans& spans, int element);

class CJisuanshiShow : public wxPanel {
public:
    CJisuanshiShow(wxWindow* parent, int id);

    // Shows the row's formula and records each linked element's span;
    // returns the text shown.
    wxString BuildFormulaText(const Project& project, const calc::ElementMap& elements, const RowData& row);
    // Highlights the span of the shown formula that belongs to the element.
    void HighlightElementFormula(int element);

    wxTextCtrl* FormulaText() const { return m_wndText; }

private:
    wxTextCtrl* m_wndText = nullptr;
    FormulaSpans m_spans;
};
