// Drawing of cell contents, shared by the grid window and its printout (not
// part of the public interface).
#pragma once

#include "platform/vuravo/VuRaVOData.h"

#include <wx/arrstr.h>
#include <wx/dc.h>

class wxWindow;

namespace platform::vuravo {

// The lines a text takes in the given width: broken at line feeds, then
// wherever the next character would pass the width (between words where
// there are blanks, between any two characters of text without them, as
// Chinese text is).
wxArrayString WrapText(wxDC& dc, const wxString& text, int width);

// The text in the rectangle with the grid's alignment code, on one line or
// wrapped; clipped to the rectangle. lineHeight is the DC font's character
// height when the caller knows it (measuring costs a text layout), else 0.
void DrawCellText(wxDC& dc, const wxString& text, const wxRect& rect, int align, bool wrap, int lineHeight = 0);

// A tick box of the markup centred in the cell; window null when printing.
void DrawTickBox(wxDC& dc, wxWindow* window, const CellControl& control, bool checked,
                 const wxRect& cell, double scale = 1.0);

// The border lines a cell was given.
void DrawCellBorder(wxDC& dc, const CellBorder& border, const wxRect& cell, double scale = 1.0);

}  // namespace platform::vuravo
