// What the drawing control's base-drawing and element commands do to the
// model, without a window: hiding and showing base entities, exploding block
// references, scaling a whole drawing, and the visibility of measurement
// elements. The control calls these under its lock and repaints afterwards.
//
// `picked` is always the control's picked list (top-level entries of the
// drawing's entity array, each with its picked mark set); a routine that
// changes it keeps the marks and the list in step.
#pragma once

#include "Ordaline/CadGeometry.h"
#include "Ordaline/CadModel.h"

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CCeliangLine;

namespace ordaline {

// ---- picks -------------------------------------------------------------------

// Clears the picked mark of every entry (a dimension's drawn parts too) and
// empties the list.
void UnpickAll(std::vector<CAD_META*>& picked);
// Drops the entries that are no longer shown (hidden, or on a layer that is
// off): nothing hidden stays picked.
void DropHiddenPicks(const DissectCadFile& d, std::vector<CAD_META*>& picked);

// ---- base-drawing visibility ----------------------------------------------------
// The hiding routines unpick everything afterwards. Each returns whether it
// changed anything.

// Hides the picked entities.
bool HidePicked(DissectCadFile& d, std::vector<CAD_META*>& picked);
// Switches off the layers of the picked entities (a layer the table lacks is
// added to it, switched off).
bool HideLayersOfPicked(DissectCadFile& d, std::vector<CAD_META*>& picked);
// Hides every entity of the same kind and layer as a picked one; block
// references must also have the same block, texts the same height.
bool HideSameAsPicked(DissectCadFile& d, std::vector<CAD_META*>& picked);
// Hides every top-level entity but the picked ones (nothing without picks).
bool ShowOnlyPicked(DissectCadFile& d, std::vector<CAD_META*>& picked);
// Switches every layer off but those of the picked entities, which are
// switched on (nothing without picks). Layers entities use that the table
// lacks are added to it.
bool ShowOnlyLayersOfPicked(DissectCadFile& d, std::vector<CAD_META*>& picked);
// Shows every entity and switches every layer on. Frozen layers stay frozen:
// freezing is the drawing file's, not a state the user can save.
bool ShowAllBase(DissectCadFile& d);

// ---- transforms --------------------------------------------------------------------

// Puts an entity through an affine transform in place. A circle or arc under
// a transform that is not a similarity becomes an ellipse (the entry's kind
// changes); bulges of such a polyline or hatch boundary are flattened. A
// block reference keeps its block: false when the transform with the
// reference's own cannot be written as an insertion point, angle, scales
// and spacings (a skew), and then the entity is left as it was. Pictures
// cannot be transformed (false).
bool TransformEntity(CAD_META& meta, const Affine2& t);

// ---- exploding ------------------------------------------------------------------------

// The parts of a block reference: a clone of every entity of its block per
// array cell under the cell's transform, with new identifiers. Entities on
// layer "0" and BYBLOCK colours, line types and weights take the
// reference's. Nested references stay references (with the composed
// transform) unless the composition is a skew, when they are exploded in
// turn; a dimension becomes the parts of its block (a dimension without a
// block is transformed). Extent boxes are not computed. Empty for an entry
// that is not a reference to an existing block, and when the parts would
// be more than a million.
std::vector<CAD_META> ExplodeInsert(DissectCadFile& d, const CAD_META& insert);

// Explodes every picked block reference: its parts join the drawing, the
// reference stays in it hidden (so the saved state and the entity file keep
// it), the index and extents are rebuilt, and the picked list holds the
// parts and the other picked entities again (pointers into the grown
// array). A reference that gives no parts stays as it is, picked. The
// saved state lists the parts as hidden, so that going back to it brings
// the reference back instead of drawing it twice. Returns the number of
// references exploded (0: nothing changed).
int ExplodePicked(DissectCadFile& d, std::vector<CAD_META*>& picked);

// ---- whole-drawing scale ----------------------------------------------------------------

// The factor typed by the user: a finite number above 0, blanks around it
// allowed; nothing for anything else.
std::optional<double> ParseScaleFactor(const std::string& text);
// Whether scaling by `factor` keeps the drawing's extents and every
// element's coordinates (the stored ones and `current`) within
// kFarCoordinate, which the drawing reader accepts: past it the drawing
// could not be shown, nor read again.
bool ScaleStaysInReach(const DissectCadFile& d, const std::vector<CCeliangLine*>& current, double factor);
// Whether a drawing can be scaled: a picture drawing cannot (its picture is
// one drawing unit per pixel).
bool CanScaleDrawing(const DissectCadFile& d);

class DrawingScaleKeep;
// Scales the base drawing about the origin by `factor`: every top-level
// entity, the parts of top-level dimensions (their blocks are drawn in
// drawing units), the extent boxes, the drawing's extents and its
// dimension text height. Blocks keep their units; references scale their
// insertion points, scale factors and spacings. With `keep`, what it
// changes is copied there first.
void ScaleDrawing(DissectCadFile& d, double factor, DrawingScaleKeep* keep = nullptr);

// What a scale of the base drawing changed, kept to be put back exactly: a
// scale by 1/factor would leave every coordinate off by its rounding.
class DrawingScaleKeep {
public:
    // Each entity ScaleDrawing changed and the drawing's extents as they
    // were; the entity array must not have changed in between.
    void Restore(DissectCadFile& d);

private:
    friend void ScaleDrawing(DissectCadFile& d, double factor, DrawingScaleKeep* keep);
    std::vector<std::pair<CAD_META*, std::unique_ptr<CAD_ENTITY>>> m_entities;
    double m_minX = 0, m_minY = 0, m_maxX = 0, m_maxY = 0, m_dimTextHeight = 0;
    bool m_kept = false;
};

// The whole-drawing enlargement the control asks for and hands over unmade
// (317): the drawing window scales the base drawing and the elements and
// stores them in one transaction.
struct DrawingEnlargement {
    double factor = 1;
};

// Scales an element's geometry about the origin (points, radius, outline).
void ScaleElement(CCeliangLine& element, double factor);

// ---- measurement-element visibility ------------------------------------------------------

using ElementMaps = std::vector<std::map<int, CCeliangLine*>*>;

// Shows only the selected elements of the maps; every element when nothing
// is selected.
void ShowOnlySelectedElements(const ElementMaps& maps, const std::list<CCeliangLine*>& selected);
// Shows only the risers (kind 2) whose coefficient text equals that of the
// first selected riser; hidden elements leave the selection. False (nothing
// changed) when no riser is selected.
bool ShowSameRisers(const ElementMaps& maps, std::list<CCeliangLine*>& selected);

}  // namespace ordaline
