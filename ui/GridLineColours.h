// The background colours (COLORREF 0x00BBGGRR) a grid line takes from its
// tick box, from a cut, from its place in the stripes or from a review: the
// tick lists, the data table, the related-item grid, the floor list and the
// table window all paint with these, so a ticked, a cut or a reviewed line
// looks the same in every window.
#pragma once

namespace frame {

inline constexpr unsigned kTickedLineColour = 0x00FFFF;  // yellow: the line's tick box is ticked
inline constexpr unsigned kPlainLineColour = 0xFFFFFF;   // white: neither ticked nor cut
inline constexpr unsigned kCutLineColour = 0xC8C8C8;     // grey: cut lines waiting for the paste that moves them
inline constexpr unsigned kStripeLineColour = 0xFFFF96;  // every second line of a striped grid (the others white)

// What review mode marks, in the data table and the table window.
inline constexpr unsigned kDeletedLineColour = 0x9E9E9E;  // grey: a row deleted in review
inline constexpr unsigned kAddedLineColour = 0xB3FF66;    // green: a row added in review
inline constexpr unsigned kChangedCellColour = 0xF0B0F9;  // a cell whose value the review changed

}  // namespace frame
