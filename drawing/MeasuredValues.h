// The measured values of elements: lengths, areas and perimeters from an
// element's geometry and the drawing's scale texts, and the height text of
// the main toolbar's height box.
#pragma once

#include <wx/string.h>

#include <optional>
#include <string>
#include <string_view>

class CCeliangLine;
class CVeltranoView;
class Drawing;

// The area of an outline (shoelace formula fanned from the first point);
// fewer than three points enclose nothing.
double PolygonArea(const double* x, const double* y, int n);

// A height text as it is stored: blanks removed, "'" kept apart from the
// formula quotes as "’", full-width signs, stops and digits in ASCII
// ("３．５" gives "3.5", "÷" gives "//").
std::string FoldHeightText(std::string_view text);

// How a length is measured.
struct LengthMode {
    bool picture = false;   // a picture drawing with both scale texts: each axis by its own scale
    bool straight = false;  // the straight distance between the outer ends
};

// The length of a line (kinds 0, 8) or an arc (kind 1) in metres; none when
// the drawing's scale texts give no finite result.
std::optional<double> MeasuredLength(const CCeliangLine& e, const Drawing& drawing, LengthMode mode);

// The perimeter (metres) and area (square metres) of an area outline; none
// when the scale texts give no finite result.
struct AreaValues {
    double perimeter = 0;
    double area = 0;
};
std::optional<AreaValues> MeasuredArea(const CCeliangLine& e, const Drawing& drawing);

// The control's scale factor b / a of a scale text "a:b"; none unless the
// text is two positive numbers around ":".
std::optional<double> ScaleTextFactor(std::string_view scale);

// Shows the text in pane 0 of the main frame's status bar.
void ShowDrawingStatus(const wxString& text);

// "%f" of a value, the form of the element's value texts.
std::string MeasureValueText(double value);

// The value text of a line or an arc that its measured length goes into
// (CVeltranoView::LengthTextUnder): by the rule of its row, or of the
// data-add page while it belongs to no row.
std::string& LengthTextOf(CVeltranoView& view, CCeliangLine& e);

// The data-add page's rule, as typed.
std::string PageRuleOf(CVeltranoView& view);

// The rule an element's measured length follows, as typed: its row's (the
// main row's), or the data-add page's while it belongs to no row.
std::string RuleOfElement(CVeltranoView& view, const CCeliangLine& e);
