// Draws the base drawing and the measurement elements with cairo. It is not
// a window: the control paints into its cached picture and onto its window
// with it, tests paint into an image and read the pixels back.
#pragma once

#include "Ordaline/CadModel.h"
#include "Ordaline/control/ViewTransform.h"

#include <cairo.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CCeliangLine;

namespace ordaline {

class BaseEntityIndex;

// How the base drawing is painted.
struct BaseStyle {
    std::uint32_t background = 0x000000;  // 0xRRGGBB; the picture is cleared to it
    int grey = 0;                         // DissectCadFile::m_iGrey: 1 paints everything in baseRgb
    std::uint32_t baseRgb = 0x808080;     // the settings' base colour
    std::string pictureFolder;            // where a CAD_PICTURE's file lies (the project folder)
    bool antialias = true;
};

// The measurement elements' sizes (the drawing's six sizes) and state.
struct ElementStyle {
    double lineWidth = 1;        // s1, pixels
    double markSize = 0;         // s4: count-mark and riser symbol size, drawing units (0: 12 px)
    double textSize = 0;         // s5: label text height, drawing units (0: 12 px)
    double descriptionSize = 0;  // s6: description text height, drawing units (0: 14 px)
    bool labels = true;          // draw the L/S/X labels at dbPosX/Y
};

enum class ElementRole {
    Stored,    // in the drawing's element map
    Current,   // in the current measurement (drawn thicker)
    Preview,   // being drawn (rubber band)
};

// Marker glyphs of the snap kinds (see CadSnap.h for the kinds).
void DrawSnapMarker(cairo_t* cr, double sx, double sy, unsigned snapKind);

// A picture of w × h pixels (cairo_image_surface_create's), its memory in
// huge pages where the system gives them: a window-sized picture is
// megabytes of fresh memory, a few faults instead of thousands when first
// painted. Its status tells a failure, as cairo's own.
cairo_surface_t* NewPicture(cairo_format_t format, int w, int h);

class CadRenderer {
public:
    CadRenderer();
    ~CadRenderer();
    CadRenderer(const CadRenderer&) = delete;
    CadRenderer& operator=(const CadRenderer&) = delete;

    // Paints the background and every shown base entity of `d` (not hidden,
    // layer on and thawed; block contents through their layers) at `view`
    // into `cr`, which covers the view's client size. With an index only the
    // entities whose boxes meet the client area are visited.
    void DrawBase(cairo_t* cr, const DissectCadFile& d, const ViewTransform& view, const BaseStyle& style,
                  const BaseEntityIndex* index = nullptr);
    // The picked entities highlighted (dashed, bright) over the picture.
    void DrawPicked(cairo_t* cr, const DissectCadFile& d, const std::vector<CAD_META*>& picked,
                    const ViewTransform& view);
    // One measurement element: colour = its colour, skipped when not shown;
    // review-deleted ones (iDelFlag 1) dashed; selected ones with grips.
    void DrawElement(cairo_t* cr, const CCeliangLine& element, const ViewTransform& view, const ElementStyle& style,
                     ElementRole role);
    // Every element of a map that lies in view.
    void DrawElements(cairo_t* cr, const std::map<int, CCeliangLine*>& elements, const ViewTransform& view,
                      const ElementStyle& style, ElementRole role);

    // Drops cached pictures (raster files) and text layouts.
    void ClearCaches();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The colour an entity is painted in (0xRRGGBB): its true colour, else its
// index; BYLAYER through its layer (an entity on layer "0" inside a block
// takes the layer of the reference), BYBLOCK the reference's colour
// `byBlockRgb` (white at the top level).
std::uint32_t AciRgb(int index);
std::uint32_t EntityRgb(const CAD_ENTITY& e, const DissectCadFile& d, std::uint32_t byBlockRgb,
                        const std::string& insertLayer);

// The four corners of a text's box in drawing units, as the renderer lays
// it out (font, height, width factor, rotation, justification); MTEXT
// wrapped to its width. Also sets the entity's extent box (x1 … y2).
void MeasureText(CAD_TEXT& text, CadPoint corners[4]);
void MeasureText(CAD_MTEXT& text, CadPoint corners[4]);

}  // namespace ordaline
