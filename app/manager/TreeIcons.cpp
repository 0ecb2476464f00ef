/*
 * Builds the project tree's pictures from SVG text held in the program itself, so no image file is
 * read. The constants hold one drawing each, and the function at the end turns them into bitmap
 * bundles. A picture is known only by its position in the returned vector, which has to agree with
 * TreeImage.
 */
#include "app/manager/TreeIcons.h"

#include "app/manager/TreeNodes.h"

namespace {

// The default size, used at normal scale; it equals the width, height and viewBox of the drawings,
// so one SVG unit is then one pixel.
const wxSize kImageSize(16, 16);

// Root: a house, the whole decoration work.
constexpr const char* kRootSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
<path d="M1.5 8 L8 2 L14.5 8" fill="none" stroke="#8a3b12" stroke-width="1.6" stroke-linejoin="round"/>
<rect x="3.5" y="7.5" width="9" height="7" fill="#f3d9a4" stroke="#8a3b12"/>
<rect x="7" y="10" width="2.5" height="4.5" fill="#8a3b12"/>
</svg>)";

// Project: a folder holding a sheet.
constexpr const char* kProjectSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
<path d="M1.5 3.5 h5 l1.5 1.5 h6.5 v9 h-13 z" fill="#f2c14e" stroke="#a0741b"/>
<rect x="5.5" y="6.5" width="6" height="6" fill="#ffffff" stroke="#2f6db5"/>
<path d="M7 8.5 h3 M7 10.5 h3" stroke="#2f6db5"/>
</svg>)";

// Table: a small grid with a header row.
constexpr const char* kTableSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
<rect x="1.5" y="2.5" width="13" height="11" fill="#ffffff" stroke="#2e7d32"/>
<rect x="2" y="3" width="12" height="2.5" fill="#81c784"/>
<path d="M1.5 8.5 h13 M1.5 11 h13 M6 5.5 v8 M10 5.5 v8" stroke="#2e7d32"/>
</svg>)";

// Drawing: a plan sheet with a folded corner.
constexpr const char* kDrawingSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
<path d="M2.5 1.5 h8 l3 3 v10 h-11 z" fill="#dbe9f7" stroke="#2f5f9a"/>
<path d="M10.5 1.5 v3 h3" fill="none" stroke="#2f5f9a"/>
<path d="M4.5 7 h7 v5 h-7 z M8 7 v5" fill="none" stroke="#2f5f9a"/>
</svg>)";

// Directory: an empty folder.
constexpr const char* kDirectorySvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
<path d="M1.5 3.5 h5 l1.5 1.5 h6.5 v9 h-13 z" fill="#f7d77a" stroke="#a0741b"/>
<path d="M1.5 6.5 h13" stroke="#a0741b"/>
</svg>)";

// Drawing of a project in review mode: the sheet with a red check mark.
constexpr const char* kDrawingReviewSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
<path d="M2.5 1.5 h8 l3 3 v10 h-11 z" fill="#fde8e8" stroke="#9a2f2f"/>
<path d="M10.5 1.5 v3 h3" fill="none" stroke="#9a2f2f"/>
<path d="M4.5 9 l2.5 2.5 l4.5 -5" fill="none" stroke="#d32f2f" stroke-width="1.8" stroke-linecap="round"/>
</svg>)";

}  // namespace

wxVector<wxBitmapBundle> ManageTreeImages()
{
    // Position is the link to TreeImage: kDrawingReviewSvg stands at index 5, which is
    // IMAGE_DRAWING_REVIEW. Swapped entries still compile but show wrong pictures, and raising
    // IMAGE_COUNT without adding a drawing leaves a null pointer at the end.
    const char* const sources[IMAGE_COUNT] = {kRootSvg,  kProjectSvg,   kTableSvg,
                                              kDrawingSvg, kDirectorySvg, kDrawingReviewSvg};
    wxVector<wxBitmapBundle> images;
    // A drawing that cannot be parsed gives an empty bundle, which is still appended, so the later
    // indexes do not shift.
    for (const char* svg : sources)
        images.push_back(wxBitmapBundle::FromSVG(svg, kImageSize));
    return images;
}
