// What the joint tools of the drawing control measure, apart from the
// control: the duplicate search works on any set of elements, so that the
// benchmark can hold it against the plain pairwise scan.
#pragma once

#include <vector>

class CCeliangLine;

namespace ordaline::joint {

// Whether `b` repeats `a`: the same kind, and for marks (risers, counts,
// tray risers) positions within `tolerance`; for lines and trays both ends
// within it in either direction; for arcs the ends likewise and the middle
// points; for areas every vertex, in the same or the reverse order.
bool SameElement(const CCeliangLine& a, const CCeliangLine& b, double tolerance);

// The repeats among `elements`, in element-number order: of a set of
// elements that repeat each other the one of the lowest number is kept and
// the others are listed. Elements are found through a grid of the kept
// elements' points, never by comparing every pair.
std::vector<CCeliangLine*> FindDuplicates(std::vector<CCeliangLine*> elements, double tolerance);

}  // namespace ordaline::joint
