// The model side of the drawing control's base-drawing commands: hiding and
// showing entities and layers, exploding block references, scaling a whole
// drawing, and the visibility of measurement elements.
#include "Ordaline/BaseDrawingOps.h"
#include "Ordaline/CadGeometry.h"
#include "Ordaline/CadModel.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;
using ordaline::Affine2;

namespace {

// Tolerance for coordinates and lengths worked out by hand. Angles get 1e-7 and flattened curves
// 1e-3 or 1e-2, since those results carry larger rounding or chord errors.
constexpr double kEps = 1e-9;

// Appends a new entity with a fresh id to the given list, which may be the drawing's own array or
// a block's parts. The returned reference is to the heap object, so it stays good when the list
// grows. The address of its CAD_META entry does not, because growth moves the entries.
template <class T>
T& Add(std::vector<CAD_META>& list, DissectCadFile& d, const std::string& layer = "0") {
    auto e = std::make_unique<T>();
    e->id = d.NewId();
    e->strLayer = layer;
    T& ref = *e;
    CAD_META meta;
    // The kind has to match the concrete type: the tests choose their static_cast by iKind, and a
    // wrong pair would make that cast undefined.
    meta.iKind = T::kKind;
    meta.pEntity = std::move(e);
    list.push_back(std::move(meta));
    return ref;
}

// The drawing's block map owns the block, and the returned reference lasts as long as the entry
// does. Adding a second block under the same name destroys the first and leaves earlier references
// to it dangling.
CAD_BLOCK& AddBlock(DissectCadFile& d, const std::string& name, CadPoint base = {}) {
    auto block = std::make_unique<CAD_BLOCK>();
    block->strName = name;
    block->basePoint = base;
    CAD_BLOCK& ref = *block;
    d.m_mapBlocks[name] = std::move(block);
    return ref;
}

// Picks entries the way the control does: mark and list.
std::vector<CAD_META*> Pick(DissectCadFile& d, std::initializer_list<size_t> indexes) {
    std::vector<CAD_META*> picked;
    for (size_t i : indexes) {
        // Flag and list are set together because the commands under test are expected to keep the
        // two in step: what leaves the list must lose its m_bPicked too.
        d.m_arrEntities[i].pEntity->m_bPicked = 1;
        // This address points into m_arrEntities, so pick after the last Add. A later append may
        // move the array and leave the pointer stale.
        picked.push_back(&d.m_arrEntities[i]);
    }
    return picked;
}

std::set<size_t> HiddenIndexes(const DissectCadFile& d) {
    std::set<size_t> out;
    // Asks the model's IsShown rather than reading m_bHidden, so an entity that is gone because
    // its layer is off counts as well as one hidden by itself.
    for (size_t i = 0; i < d.m_arrEntities.size(); ++i)
        if (!d.IsShown(d.m_arrEntities[i])) out.insert(i);
    return out;
}

// Looks at the entries of m_arrEntities alone. Marks on the parts inside a block are not seen here
// and need their own check.
bool AnyMarkedPicked(const DissectCadFile& d) {
    return std::any_of(d.m_arrEntities.begin(), d.m_arrEntities.end(),
                       [](const CAD_META& m) { return m.pEntity && m.pEntity->m_bPicked; });
}

// A small drawing: two lines and a circle on A, a line on B, two texts of
// different heights on T and one on A, two references to BLK1 and one to
// BLK2 on I. Layer A is in the table, the others are not.
struct VisibilityDrawing {
    DissectCadFile d;
    VisibilityDrawing() {
        // With just A in the table, a case that picks entities 0 and 3 takes the layer commands
        // through both situations: a layer that already has an entry and one (B) that has none.
        d.m_mapLayers["A"].strName = "A";
        auto& list = d.m_arrEntities;
        Add<CAD_LINE>(list, d, "A");                       // 0
        Add<CAD_LINE>(list, d, "A");                       // 1
        Add<CAD_CIRCLE>(list, d, "A");                     // 2
        Add<CAD_LINE>(list, d, "B");                       // 3
        Add<CAD_TEXT>(list, d, "T").dbHeight = 2.5;        // 4
        Add<CAD_TEXT>(list, d, "T").dbHeight = 5;          // 5
        Add<CAD_TEXT>(list, d, "t").dbHeight = 2.5;        // 6 (layer names compare without case)
        Add<CAD_INSERT>(list, d, "I").strBlockName = "BLK1";  // 7
        Add<CAD_INSERT>(list, d, "I").strBlockName = "BLK1";  // 8
        Add<CAD_INSERT>(list, d, "I").strBlockName = "BLK2";  // 9
        Add<CAD_TEXT>(list, d, "A").dbHeight = 2.5;        // 10
        // The index maps ids to addresses of array entries, so it is built after the last Add,
        // when the entries no longer move.
        d.RebuildIndex();
    }
};

// Each row of the table runs one command on a fresh drawing. Three things are then compared: which
// indexes are hidden, what is left in the pick list, and whether the m_bPicked marks agree with
// that list.
TEST(BaseVisibility, EachCommandHidesOrShowsWhatItSaysAndNothingHiddenStaysPicked) {
    using Op = bool (*)(DissectCadFile&, std::vector<CAD_META*>&);
    struct Case {
        const char* name;
        Op op;
        std::vector<size_t> picks;
        std::set<size_t> hidden;     // not shown afterwards
        bool picksRemain;            // the show commands keep the picks
    };
    // Expected sets follow from the eleven entities. Picking 0 and 3 for their layers takes A (0,
    // 1, 2, 10) and B (3). Picking text 4 for its like takes 4 and 6, both 2.5 high on T in either
    // case, but not 5, which is 5 high, nor 10, which is on A. Showing only the layers of 3 and 7
    // leaves B and I, that is 3, 7, 8 and 9.
    const std::vector<Case> cases = {
        {"hide picked", ordaline::HidePicked, {0, 9}, {0, 9}, false},
        {"hide layers (in the table and not)", ordaline::HideLayersOfPicked, {0, 3}, {0, 1, 2, 3, 10}, false},
        {"hide layer of a text, case folded", ordaline::HideLayersOfPicked, {4}, {4, 5, 6}, false},
        {"hide same: a line hides the lines of its layer", ordaline::HideSameAsPicked, {0}, {0, 1}, false},
        {"hide same: a reference hides those of its block", ordaline::HideSameAsPicked, {7}, {7, 8}, false},
        {"hide same: a text hides texts of its height and layer", ordaline::HideSameAsPicked, {4}, {4, 6}, false},
        {"show only picked", ordaline::ShowOnlyPicked, {1, 5}, {0, 2, 3, 4, 6, 7, 8, 9, 10}, true},
        {"show only their layers", ordaline::ShowOnlyLayersOfPicked, {3, 7}, {0, 1, 2, 4, 5, 6, 10}, true},
        {"show only picked without picks changes nothing", ordaline::ShowOnlyPicked, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VisibilityDrawing v;
        std::vector<CAD_META*> picked;
        for (size_t i : c.picks) {
            // Pick takes an initializer list, which can't be made from a vector at run time, so
            // the indexes go in one by one.
            auto one = Pick(v.d, {i});
            picked.push_back(one.front());
        }
        c.op(v.d, picked);
        EXPECT_EQ(HiddenIndexes(v.d), c.hidden);
        // The hide commands must empty the list, since what was picked is now hidden. The show
        // commands leave it alone, as the picked entities are among those still shown.
        EXPECT_EQ(picked.size(), c.picksRemain ? c.picks.size() : 0u);
        // The second condition is for the row without picks: its picks remain in principle, but
        // there are none to be marked.
        EXPECT_EQ(AnyMarkedPicked(v.d), c.picksRemain && !c.picks.empty());
        for (const CAD_META* meta : picked) EXPECT_TRUE(v.d.IsShown(*meta));
    }
}

// Hides one entity through its layer and one by itself, so that the captured state has to hold
// both kinds. It then shows everything and applies that state again.
TEST(BaseVisibility, ShowAllBringsBackHiddenEntitiesAndLayersAndTheSavedStateRoundTrips) {
    VisibilityDrawing v;
    auto picked = Pick(v.d, {3});
    ordaline::HideLayersOfPicked(v.d, picked);
    picked = Pick(v.d, {0});
    ordaline::HidePicked(v.d, picked);
    // Kept in a local copy and not in the drawing's m_savedState, so showing everything in between
    // can't alter what is applied later.
    const BaseDrawingState saved = v.d.CaptureBaseState();
    ASSERT_EQ(HiddenIndexes(v.d), (std::set<size_t>{0, 3}));

    EXPECT_TRUE(ordaline::ShowAllBase(v.d));
    EXPECT_TRUE(HiddenIndexes(v.d).empty());

    // Back to the saved state while the entity on B is picked: it is hidden
    // again and leaves the picks.
    picked = Pick(v.d, {3, 2});
    // ApplyBaseState is given no pick list, so DropHiddenPicks must follow it. Otherwise entity 3
    // would be hidden and still picked, and the next command would act on something the user can't
    // see.
    v.d.ApplyBaseState(saved);
    ordaline::DropHiddenPicks(v.d, picked);
    EXPECT_EQ(HiddenIndexes(v.d), (std::set<size_t>{0, 3}));
    ASSERT_EQ(picked.size(), 1u);
    // Entity 2 stays picked: it lies on A, which was not switched off, and is not itself in the
    // hidden set.
    EXPECT_EQ(picked.front(), &v.d.m_arrEntities[2]);
    EXPECT_FALSE(v.d.m_arrEntities[3].pEntity->m_bPicked);
}

TEST(BaseVisibility, UnpickingADimensionUnmarksItsDrawnParts) {
    DissectCadFile d;
    CAD_BLOCK& block = AddBlock(d, "*D1");
    // Marked by hand, because Pick marks just the top entry. HidePicked has to find this part
    // through the dimension's block to clear its mark.
    Add<CAD_LINE>(block.listEntities, d).m_bPicked = 1;
    auto& dim = Add<CAD_DIMENSION>(d.m_arrEntities, d);
    dim.strBlockName = "*D1";
    // Linking comes after strBlockName is set, since the name is what ties the dimension to its
    // block.
    d.LinkBlocks();
    auto picked = Pick(d, {0});
    ordaline::HidePicked(d, picked);
    EXPECT_FALSE(block.listEntities[0].pEntity->m_bPicked);
    EXPECT_TRUE(d.m_arrEntities[0].pEntity->m_bHidden);
}

// ---- exploding ------------------------------------------------------------------------------

// Distance from p to the nearest segment of a run of points.
double DistanceToPath(CadPoint p, const std::vector<CadPoint>& path) {
    // Starts at infinity, so an empty path is infinitely far from any point and fails each
    // tolerance instead of passing by default.
    double best = INFINITY;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const CadPoint a = path[i], b = path[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        // t is the place of the foot of the perpendicular along the segment. For p (1,1) and the
        // segment (0,0)-(4,0) it is 4/16 = 0.25, and the distance is 1. A segment of no length has
        // no direction, so t is 0 and the distance is taken to its single point.
        double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
        // Keeps the foot on the segment: for p (5,0) and (0,0)-(4,0) t would be 1.25 and the
        // distance 0, but the nearest point is the end (4,0), 1 away.
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
    }
    // A single point makes no segment, so the loop above did not run and the result would still be
    // infinite.
    if (path.size() == 1) best = std::hypot(p.x - path[0].x, p.y - path[0].y);
    return best;
}

// The exploded part traces the source under t: every point of each lies
// on the other (so an arc that turns the wrong way or a bulge of the wrong
// sign fails).
void ExpectSameCurve(const CAD_META& source, const CAD_META& part, const Affine2& t, double tol) {
    std::vector<CadPoint> a, b;
    // Both paths are requested at 1e-4, well below the tolerances the callers pass, so the
    // flattening takes up little of the allowed error. A failed ASSERT here leaves this helper
    // alone; the calling test goes on.
    ASSERT_TRUE(ordaline::EntityPath(*source.pEntity, source.iKind, 1e-4, a));
    ASSERT_TRUE(ordaline::EntityPath(*part.pEntity, part.iKind, 1e-4, b));
    std::vector<CadPoint> mapped;
    for (const auto& p : a) mapped.push_back(t.Apply(p));
    // Both directions are needed. A full circle in place of a quarter arc misses no source point
    // and shows up in off alone; half of an expected arc has no point off the source and shows up
    // in missing alone.
    double missing = 0, off = 0;
    for (const auto& p : mapped) missing = std::max(missing, DistanceToPath(p, b));
    for (const auto& p : b) off = std::max(off, DistanceToPath(p, mapped));
    EXPECT_LT(missing, tol) << "a point of the source is not on the part (kind " << part.iKind << ")";
    EXPECT_LT(off, tol) << "a point of the part is off the source (kind " << part.iKind << ")";
}

// A block of every curve kind plus a text; base point (1, 1).
struct ExplodeDrawing {
    DissectCadFile d;
    // Borrowed from the drawing's block map, which owns it. The tests read the source parts and
    // the base point through it.
    CAD_BLOCK* block = nullptr;
    ExplodeDrawing() {
        block = &AddBlock(d, "B", {1, 1});
        // The order is relied on by index: line, arc, circle, ellipse, polyline, text. The text
        // comes last so that loops over the curves can stop one short of the end.
        auto& list = block->listEntities;
        auto& line = Add<CAD_LINE>(list, d);
        line.ptBegin = {1, 1};
        line.ptEnd = {3, 1};
        auto& arc = Add<CAD_ARC>(list, d);
        arc.ptCenter = {1, 1};
        arc.dbRadius = 1;
        arc.dbStartAngle = 0;
        arc.dbEndAngle = 90;
        auto& circle = Add<CAD_CIRCLE>(list, d);
        circle.ptCenter = {2, 2};
        circle.dbRadius = 0.5;
        auto& ellipse = Add<CAD_ELLIPSE>(list, d);
        ellipse.ptCenter = {0, 3};
        ellipse.ptMajor = {1, 0.5};
        ellipse.dbRatio = 0.4;
        ellipse.dbStartParam = 0.3;
        ellipse.dbEndParam = 2.0;
        auto& poly = Add<CAD_LWPOLYLINE>(list, d);
        // The third value of a point is its bulge. One is positive and one negative, so a sign
        // lost or wrongly turned under a mirror shows on at least one segment.
        poly.listPoints = {{0, 0, 1, 0.1, 0.2}, {2, 0, 0, 0, 0}, {2, 2, -0.4, 0, 0}, {0, 2, 0, 0, 0}};
        auto& text = Add<CAD_TEXT>(list, d);
        text.ptInsert = {1, 1};
        text.dbHeight = 1;
        text.strText = "ab";
    }
    // Adds a reference to the block and brings the model up to date: names are linked to blocks
    // first, then the index takes the entries' new addresses, then the extents are computed. An
    // Add made after this call needs RebuildIndex again.
    CAD_INSERT& Insert(CadPoint at, double angle, double sx, double sy, int cols = 1, int rows = 1, double colSp = 0,
                       double rowSp = 0) {
        auto& ins = Add<CAD_INSERT>(d.m_arrEntities, d, "I");
        ins.strBlockName = "B";
        ins.ptInsert = at;
        ins.dbAngle = angle;
        ins.dbScaleX = sx;
        ins.dbScaleY = sy;
        ins.iCols = cols;
        ins.iRows = rows;
        ins.dbColSpacing = colSp;
        ins.dbRowSpacing = rowSp;
        d.LinkBlocks();
        d.RebuildIndex();
        d.ComputeExtents();
        return ins;
    }
};

TEST(Explode, ARotatedMirroredArrayBecomesItsPartsAtTheirPlacesAndThePicksAreTheParts) {
    ExplodeDrawing x;
    // At (10,20), turned 90°, scaled by (2,-2), two columns 5 apart and one row. The scales have
    // equal size, so arcs can stay arcs, while the opposite signs make it a mirror.
    x.Insert({10, 20}, 90, 2, -2, 2, 1, 5, 0);
    auto picked = Pick(x.d, {0});
    const std::uint64_t insertId = x.d.m_arrEntities[0].pEntity->id;

    ASSERT_EQ(ordaline::ExplodePicked(x.d, picked), 1);

    const size_t perCell = x.block->listEntities.size();
    // Six parts in each of two cells after the reference give 13 entries: the first cell takes
    // indexes 1 to 6, the second 7 to 12.
    ASSERT_EQ(x.d.m_arrEntities.size(), 1 + 2 * perCell);
    // The reference stays, hidden and unpicked; the picks are exactly the parts.
    const CAD_META& insert = x.d.m_arrEntities[0];
    EXPECT_EQ(insert.pEntity->id, insertId);
    EXPECT_TRUE(insert.pEntity->m_bHidden);
    EXPECT_FALSE(insert.pEntity->m_bPicked);
    ASSERT_EQ(picked.size(), 2 * perCell);
    for (size_t i = 0; i < picked.size(); ++i) {
        EXPECT_EQ(picked[i], &x.d.m_arrEntities[1 + i]);  // into the grown array
        EXPECT_TRUE(picked[i]->pEntity->m_bPicked);
        EXPECT_EQ(x.d.m_mapIndex.at(picked[i]->pEntity->id), picked[i]);
    }
    // A set drops duplicates, so equal sizes mean that no part shares an id with another part or
    // with the reference. The id index needs this, as it holds one entry for an id.
    std::set<std::uint64_t> ids;
    for (const auto& meta : x.d.m_arrEntities) ids.insert(meta.pEntity->id);
    EXPECT_EQ(ids.size(), x.d.m_arrEntities.size());

    // The line of each cell, worked out by hand: (1,1)-(3,1) less the base
    // point, scaled by (2,-2), moved 5 per column, turned 90°, at (10,20).
    for (int col = 0; col < 2; ++col) {
        SCOPED_TRACE(col);
        const auto& line = static_cast<const CAD_LINE&>(*x.d.m_arrEntities[1 + col * perCell].pEntity);
        // Traced for the second column: less the base the line is (0,0)-(2,0), scaled (0,0)-(4,0),
        // moved (5,0)-(9,0), turned (0,5)-(0,9), placed (10,25)-(10,29). The spacing is applied
        // before the turn, so columns step along y.
        EXPECT_NEAR(line.ptBegin.x, 10, kEps);
        EXPECT_NEAR(line.ptBegin.y, 20 + 5 * col, kEps);
        EXPECT_NEAR(line.ptEnd.x, 10, kEps);
        EXPECT_NEAR(line.ptEnd.y, 24 + 5 * col, kEps);
        // The box must be measured again for the new place. A part that kept the box of its block
        // entity would be looked for where it is not drawn.
        EXPECT_NEAR(line.x1, 10, kEps);
        EXPECT_NEAR(line.y1, 20 + 5 * col, kEps);
        EXPECT_NEAR(line.y2, 24 + 5 * col, kEps);
        // The mirrored quarter arc: from (10,22) to (12,20) about (10,20),
        // which counter-clockwise runs from 0° to 90°.
        const CAD_META& arcMeta = x.d.m_arrEntities[2 + col * perCell];
        ASSERT_EQ(arcMeta.iKind, CAD_KIND_ARC);
        const auto& arc = static_cast<const CAD_ARC&>(*arcMeta.pEntity);
        EXPECT_NEAR(arc.ptCenter.x, 10, kEps);
        EXPECT_NEAR(arc.ptCenter.y, 20 + 5 * col, kEps);
        EXPECT_NEAR(arc.dbRadius, 2, kEps);
        // remainder folds an angle into -180 to 180, so 360 passes as 0. The start and end have to
        // change places under the mirror: the source's start lands at 90° and its end at 0°.
        EXPECT_NEAR(std::remainder(arc.dbStartAngle, 360), 0, 1e-7);
        EXPECT_NEAR(std::remainder(arc.dbEndAngle, 360), 90, 1e-7);
        // The text: twice the height, along the turned baseline, mirrored.
        const auto& text = static_cast<const CAD_TEXT&>(*x.d.m_arrEntities[perCell + col * perCell].pEntity);
        EXPECT_NEAR(text.ptInsert.x, 10, kEps);
        EXPECT_NEAR(text.ptInsert.y, 20 + 5 * col, kEps);
        EXPECT_NEAR(text.dbHeight, 2, kEps);
        // Height and width both grow by 2, so their ratio, which the width factor holds, stays 1.
        EXPECT_NEAR(text.dbWidthFactor, 1, kEps);
        EXPECT_NEAR(std::remainder(text.dbAngle, 360), 90, 1e-7);
        EXPECT_EQ(text.iGenerationFlags & 4, 4);
        // Every curve traces its block entity through the cell's transform.
        const Affine2 t = ordaline::InsertTransform(static_cast<const CAD_INSERT&>(*insert.pEntity), *x.block, col, 0);
        // Stops before the text, the last part, which is checked by its fields above and not as a
        // curve.
        for (size_t k = 0; k < perCell - 1; ++k)
            ExpectSameCurve(x.block->listEntities[k], x.d.m_arrEntities[1 + col * perCell + k], t, 1e-3);
    }
    // The drawing's extents take the parts in (the second cell's line ends at y 29).
    EXPECT_NEAR(x.d.dbMaxY, 29, 1e-6);
}

// A circle under unequal scales is no longer a circle, so arc and circle must change kind. Angles
// 0 and 30 and both signs of the y scale cover the turned and the mirrored forms.
TEST(Explode, UnevenScalesTurnCirclesAndArcsIntoEllipsesOnTheSameCurve) {
    for (double angle : {0.0, 30.0}) {
        for (double sy : {1.0, -0.5}) {
            SCOPED_TRACE(testing::Message() << "angle " << angle << " sy " << sy);
            ExplodeDrawing x;
            x.Insert({-4, 7}, angle, 3, sy);
            auto picked = Pick(x.d, {0});
            ASSERT_EQ(ordaline::ExplodePicked(x.d, picked), 1);
            const Affine2 t =
                ordaline::InsertTransform(static_cast<const CAD_INSERT&>(*x.d.m_arrEntities[0].pEntity), *x.block, 0, 0);
            EXPECT_EQ(x.d.m_arrEntities[2].iKind, CAD_KIND_ELLIPSE);  // the arc
            EXPECT_EQ(x.d.m_arrEntities[3].iKind, CAD_KIND_ELLIPSE);  // the circle
            // Bulged polyline segments are flattened to a thousandth of their radius.
            for (size_t k = 0; k < 5; ++k) ExpectSameCurve(x.block->listEntities[k], x.d.m_arrEntities[1 + k], t, 1e-2);
            const auto& ellipse = static_cast<const CAD_ELLIPSE&>(*x.d.m_arrEntities[3].pEntity);
            // The ratio is the short axis over the long one. The circle of radius 0.5 scaled by 3
            // and 1 has half axes 1.5 and 0.5, a ratio of 1/3; picking the axes the other way
            // round would give 3.
            EXPECT_LE(ellipse.dbRatio, 1.0);
        }
    }
}

// The boundary of every hatch edge kind keeps its shape and its way round
// under mirrors and uneven scales.
TEST(Explode, HatchBoundariesFollowTheTransformEdgeByEdge) {
    CAD_HATCH hatch;
    CAD_HATCH_LOOP loop;
    CAD_HATCH_EDGE line;
    line.iType = 1;
    line.pt1 = {0, 0};
    line.pt2 = {4, 0};
    // Runs counter-clockwise from 270° to 90° about (4,1), that is from (4,0), where the line
    // ended, to (4,2).
    CAD_HATCH_EDGE ccw;
    ccw.iType = 2;
    ccw.ptCenter = {4, 1};
    ccw.dbRadius = 1;
    ccw.dbStartAngle = 270;
    ccw.dbEndAngle = 90;
    ccw.bCcw = 1;
    CAD_HATCH_EDGE cw;
    cw.iType = 2;
    cw.ptCenter = {2, 2};
    cw.dbRadius = 1;
    cw.dbStartAngle = 0;
    cw.dbEndAngle = 180;
    cw.bCcw = 0;
    // Starts at the centre plus the major axis, (0,2), and ends half a turn on at (0,0), where the
    // line of this loop began.
    CAD_HATCH_EDGE ellipse;
    ellipse.iType = 3;
    ellipse.ptCenter = {0, 1};
    ellipse.ptMajor = {0, 1};
    ellipse.dbRatio = 0.5;
    ellipse.dbStartAngle = 0;
    ellipse.dbEndAngle = 180;
    ellipse.bCcw = 1;
    loop.listEdges = {line, ccw, cw, ellipse};
    CAD_HATCH_LOOP poly;
    CAD_HATCH_EDGE vertices;
    // This kind of edge carries a whole run of vertices by itself. Its bulges, 0.7 and -0.3,
    // differ in sign for the same reason as those of the polyline.
    vertices.iType = 0;
    vertices.listVertices = {{0, -3, 0.7, 0, 0}, {3, -3, 0, 0, 0}, {3, -1, -0.3, 0, 0}};
    poly.listEdges = {vertices};
    hatch.listLoops = {loop, poly};
    // In a product the rightmost transform acts first: scale, then turn, then move. The first has
    // scales of equal size, so circular arcs can stay circular; the other two have not. The first
    // and third mirror, the second does not.
    const std::vector<std::pair<const char*, Affine2>> transforms = {
        {"turned and mirrored", Affine2::Translate(5, -2) * Affine2::Rotate(30) * Affine2::Scale(2, -2)},
        {"uneven", Affine2::Rotate(20) * Affine2::Scale(3, 1)},
        {"uneven and mirrored", Affine2::Translate(-1, 1) * Affine2::Scale(-1.5, 0.5)},
    };
    for (const auto& [name, t] : transforms) {
        SCOPED_TRACE(name);
        CAD_META meta;
        meta.iKind = CAD_KIND_HATCH;
        // A new copy for each transform, because TransformEntity changes the entity in place and
        // the comparison needs the untouched original.
        meta.pEntity = std::make_unique<CAD_HATCH>(hatch);
        ASSERT_TRUE(ordaline::TransformEntity(meta, t));
        const auto& moved = static_cast<const CAD_HATCH&>(*meta.pEntity);
        for (size_t i = 0; i < hatch.listLoops.size(); ++i) {
            std::vector<CadPoint> before, after;
            ordaline::AppendHatchLoop(before, hatch.listLoops[i], 1e-4);
            ordaline::AppendHatchLoop(after, moved.listLoops[i], 1e-4);
            for (auto& p : before) p = t.Apply(p);
            double missing = 0, off = 0;
            for (const auto& p : before) missing = std::max(missing, DistanceToPath(p, after));
            for (const auto& p : after) off = std::max(off, DistanceToPath(p, before));
            // Bulges under an uneven scale are flattened to a thousandth of their radius.
            EXPECT_LT(missing, 1e-2) << "loop " << i;
            EXPECT_LT(off, 1e-2) << "loop " << i;
            // The loop is walked the same way: its first and last points map.
            EXPECT_NEAR(after.front().x, before.front().x, 1e-6) << "loop " << i;
            EXPECT_NEAR(after.front().y, before.front().y, 1e-6) << "loop " << i;
            // The distances above don't depend on direction, so a loop walked backwards would pass
            // them. It could even begin at the same point, but then the point next to the end
            // would differ.
            EXPECT_NEAR(after[after.size() - 2].x, before[before.size() - 2].x, 1e-6) << "loop " << i;
            EXPECT_NEAR(after[after.size() - 2].y, before[before.size() - 2].y, 1e-6) << "loop " << i;
        }
    }
}

TEST(Explode, PartsOnLayerZeroOrByBlockTakeTheReferencesAndOthersKeepTheirOwn) {
    DissectCadFile d;
    CAD_BLOCK& block = AddBlock(d, "B");
    auto& byBlock = Add<CAD_LINE>(block.listEntities, d, "0");
    // Colour 0, line type ByBlock and weight -2 each ask for the reference's value, so this line
    // must come out with 5, CENTER and 50.
    byBlock.iColor = 0;
    byBlock.strLineType = "ByBlock";
    byBlock.iLineWeight = -2;
    auto& own = Add<CAD_LINE>(block.listEntities, d, "X");
    own.iColor = 3;
    own.strLineType = "DASHED";
    own.iLineWeight = 13;
    auto& trueColour = Add<CAD_LINE>(block.listEntities, d, "0");
    trueColour.iColor = 0;
    // Colour 0 alone would bring in the reference's true colour. A true colour of its own must
    // hold against that, while layer 0 is still replaced by I.
    trueColour.iTrueColor = 0x112233;
    auto& ins = Add<CAD_INSERT>(d.m_arrEntities, d, "I");
    ins.strBlockName = "B";
    ins.iColor = 5;
    ins.iTrueColor = 0xABCDEF;
    ins.strLineType = "CENTER";
    ins.iLineWeight = 50;
    d.LinkBlocks();

    // ExplodeInsert hands the parts back as a list and takes no picks, so the inherited properties
    // can be checked apart from what ExplodePicked does with the array and the selection.
    const std::vector<CAD_META> parts = ordaline::ExplodeInsert(d, d.m_arrEntities[0]);
    ASSERT_EQ(parts.size(), 3u);
    const CAD_ENTITY& a = *parts[0].pEntity;
    EXPECT_EQ(a.strLayer, "I");
    EXPECT_EQ(a.iColor, 5);
    EXPECT_EQ(a.iTrueColor, 0xABCDEF);
    EXPECT_EQ(a.strLineType, "CENTER");
    EXPECT_EQ(a.iLineWeight, 50);
    const CAD_ENTITY& b = *parts[1].pEntity;
    EXPECT_EQ(b.strLayer, "X");
    EXPECT_EQ(b.iColor, 3);
    EXPECT_EQ(b.strLineType, "DASHED");
    EXPECT_EQ(b.iLineWeight, 13);
    EXPECT_EQ(parts[2].pEntity->iTrueColor, 0x112233);  // its own true colour wins
    EXPECT_EQ(parts[2].pEntity->strLayer, "I");
    // The parts are new entities and need ids of their own; this compares them with the id of the
    // block's first line.
    for (const auto& p : parts) EXPECT_NE(p.pEntity->id, block.listEntities[0].pEntity->id);
}

// The world points of a reference's lines, every nesting level expanded.
void WorldLines(const DissectCadFile& d, const CAD_META& meta, const Affine2& t, int depth,
                std::vector<std::pair<CadPoint, CadPoint>>& out) {
    if (meta.iKind == CAD_KIND_LINE) {
        const auto& l = static_cast<const CAD_LINE&>(*meta.pEntity);
        out.push_back({t.Apply(l.ptBegin), t.Apply(l.ptEnd)});
    }
    // Lines have been taken above and leave here, like the other kinds that are not references.
    // The depth limit lets levels 0 to 4 expand and ends the recursion for a block that refers to
    // itself.
    if (meta.iKind != CAD_KIND_INSERT || depth > 4) return;
    const auto& ins = static_cast<const CAD_INSERT&>(*meta.pEntity);
    // Each name reached must be in the block table, as the result is used straight away.
    const CAD_BLOCK* block = d.FindBlock(ins.strBlockName);
    // In the recursion the accumulated transform stands on the left, so a point passes through the
    // innermost reference first and then through those around it.
    for (int c = 0; c < ins.iCols; ++c)
        for (int r = 0; r < ins.iRows; ++r)
            for (const auto& part : block->listEntities)
                WorldLines(d, part, t * ordaline::InsertTransform(ins, *block, c, r), depth + 1, out);
}

// Takes copies, since both lists are rounded and sorted here. The order of the lines is free, but
// each line's direction counts: one with its ends exchanged does not match.
void ExpectSameLines(std::vector<std::pair<CadPoint, CadPoint>> a, std::vector<std::pair<CadPoint, CadPoint>> b) {
    ASSERT_EQ(a.size(), b.size());
    const auto less = [](const auto& p, const auto& q) {
        return std::tie(p.first.x, p.first.y, p.second.x, p.second.y) < std::tie(q.first.x, q.first.y, q.second.x, q.second.y);
    };
    // Rounding to 1e-6 comes before sorting. Two lines whose first x is 1 in one list and
    // 0.9999999999 in the other could otherwise sort differently and be compared with the wrong
    // partners.
    const auto round = [](auto& v) {
        for (auto& [p, q] : v)
            for (CadPoint* c : {&p, &q}) {
                c->x = std::round(c->x * 1e6) / 1e6;
                c->y = std::round(c->y * 1e6) / 1e6;
            }
    };
    round(a);
    round(b);
    std::sort(a.begin(), a.end(), less);
    std::sort(b.begin(), b.end(), less);
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i].first.x, b[i].first.x, 1e-6);
        EXPECT_NEAR(a[i].first.y, b[i].first.y, 1e-6);
        EXPECT_NEAR(a[i].second.x, b[i].second.x, 1e-6);
        EXPECT_NEAR(a[i].second.y, b[i].second.y, 1e-6);
    }
}

TEST(Explode, NestedReferencesStayReferencesWithTheComposedTransformOrAreExplodedWhenSkewed) {
    struct Case {
        const char* name;
        double outerAngle, outerSx, outerSy;
        bool staysReference;
    };
    // A reference can hold an angle and two scales but no skew. With the inner turned 90°, the
    // outer (3,1) just stretches its other axis: 1.5 stays 1.5 and 1 becomes 3. At 30° the axes
    // (0.866,0.5) and (-0.5,0.866) become (2.598,0.5) and (-1.5,0.866), no longer at right angles.
    const std::vector<Case> cases = {
        {"turned and mirrored outer", 90, -2, 2, true},
        {"uneven outer, inner turned a right angle", 0, 3, 1, true},
        {"uneven outer, inner turned 30°: a skew", 0, 3, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DissectCadFile d;
        CAD_BLOCK& inner = AddBlock(d, "IN", {0.5, 0});
        auto& l1 = Add<CAD_LINE>(inner.listEntities, d);
        l1.ptBegin = {0.5, 0};
        l1.ptEnd = {1.5, 0.25};
        auto& l2 = Add<CAD_LINE>(inner.listEntities, d);
        l2.ptBegin = {0, 1};
        l2.ptEnd = {2, 1};
        CAD_BLOCK& outer = AddBlock(d, "OUT", {1, 1});
        auto& nested = Add<CAD_INSERT>(outer.listEntities, d, "0");
        nested.strBlockName = "IN";
        nested.ptInsert = {2, 3};
        // The inner angle is read from the case's name: 30 when the name contains it, otherwise
        // 90. Rewording a name can therefore change what the case tests.
        nested.dbAngle = std::string(c.name).find("30") != std::string::npos ? 30 : 90;
        nested.dbScaleX = 1.5;
        nested.dbScaleY = -1;
        nested.iCols = 2;
        nested.dbColSpacing = 4;
        auto& ins = Add<CAD_INSERT>(d.m_arrEntities, d, "I");
        ins.strBlockName = "OUT";
        ins.ptInsert = {100, -50};
        ins.dbAngle = c.outerAngle;
        ins.dbScaleX = c.outerSx;
        ins.dbScaleY = c.outerSy;
        d.LinkBlocks();

        std::vector<std::pair<CadPoint, CadPoint>> expected;
        // The expected lines come from expanding the nesting directly, taken before exploding.
        // InsertTransform is used on both routes; its results are checked against hand-made
        // numbers in the array test.
        WorldLines(d, d.m_arrEntities[0], Affine2{}, 0, expected);

        const std::vector<CAD_META> parts = ordaline::ExplodeInsert(d, d.m_arrEntities[0]);
        std::vector<std::pair<CadPoint, CadPoint>> got;
        // The same expansion serves both outcomes: a part that is still a reference is expanded
        // again, and a part that is a line goes in as it is.
        for (const auto& part : parts) WorldLines(d, part, Affine2{}, 0, got);
        ExpectSameLines(expected, got);
        if (c.staysReference) {
            ASSERT_EQ(parts.size(), 1u);
            ASSERT_EQ(parts[0].iKind, CAD_KIND_INSERT);
            const auto& r = static_cast<const CAD_INSERT&>(*parts[0].pEntity);
            EXPECT_EQ(r.strBlockName, "IN");
            EXPECT_EQ(r.strLayer, "I");  // layer "0" took the outer reference's
            EXPECT_EQ(r.iCols, 2);
        } else {
            EXPECT_EQ(parts.size(), 4u);  // two lines in each of two cells
            for (const auto& part : parts) EXPECT_EQ(part.iKind, CAD_KIND_LINE);
        }
    }
}

TEST(Explode, ADimensionInTheBlockBecomesItsDrawnPartsAndPicksThatAreNoReferenceStay) {
    DissectCadFile d;
    CAD_BLOCK& dimBlock = AddBlock(d, "*D7");
    auto& dl = Add<CAD_LINE>(dimBlock.listEntities, d, "0");
    dl.ptBegin = {0, 0};
    dl.ptEnd = {10, 0};
    dl.iColor = 0;
    CAD_BLOCK& block = AddBlock(d, "B");
    auto& dim = Add<CAD_DIMENSION>(block.listEntities, d, "DIM");
    dim.strBlockName = "*D7";
    dim.iColor = 0;
    Add<CAD_LINE>(d.m_arrEntities, d, "L");
    auto& ins = Add<CAD_INSERT>(d.m_arrEntities, d, "I");
    ins.strBlockName = "B";
    ins.ptInsert = {0, 5};
    ins.iColor = 4;
    d.LinkBlocks();
    d.RebuildIndex();
    // The reference is picked before the line. Afterwards the line is expected first and the new
    // part second, so picks that are kept come ahead of the parts.
    auto picked = Pick(d, {1, 0});
    // Compared by id later, because appending the part may move the array and make the old entry
    // address useless.
    const std::uint64_t lineId = d.m_arrEntities[0].pEntity->id;

    // The count is of references exploded, not of parts or of picks: the line among the picks
    // doesn't add to it.
    ASSERT_EQ(ordaline::ExplodePicked(d, picked), 1);
    ASSERT_EQ(d.m_arrEntities.size(), 3u);
    const CAD_META& part = d.m_arrEntities[2];
    ASSERT_EQ(part.iKind, CAD_KIND_LINE);
    const auto& l = static_cast<const CAD_LINE&>(*part.pEntity);
    EXPECT_NEAR(l.ptBegin.y, 5, kEps);
    EXPECT_NEAR(l.ptEnd.x, 10, kEps);
    EXPECT_EQ(l.strLayer, "DIM");  // through the dimension
    EXPECT_EQ(l.iColor, 4);        // BYBLOCK through the dimension to the reference
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_EQ(picked[0]->pEntity->id, lineId);
    EXPECT_EQ(picked[1], &d.m_arrEntities[2]);
}

TEST(Explode, WithoutAPickedReferenceNothingChangesAndGoingBackToTheSavedStateUndoesIt) {
    ExplodeDrawing x;
    x.Insert({0, 0}, 0, 1, 1);
    Add<CAD_LINE>(x.d.m_arrEntities, x.d, "L");
    // Insert built the index before this line was added, and the append may have moved the
    // reference's entry.
    x.d.RebuildIndex();
    auto picked = Pick(x.d, {1});
    EXPECT_EQ(ordaline::ExplodePicked(x.d, picked), 0);
    EXPECT_EQ(x.d.m_arrEntities.size(), 2u);
    EXPECT_EQ(picked.size(), 1u);

    // Clears the line's mark along with the list; without this it would stay marked while the new
    // list holds just the reference.
    ordaline::UnpickAll(picked);
    picked = Pick(x.d, {0});
    ASSERT_EQ(ordaline::ExplodePicked(x.d, picked), 1);
    EXPECT_EQ(HiddenIndexes(x.d), std::set<size_t>{0});
    // The state saved before shows the reference and none of its parts.
    x.d.ApplyBaseState(x.d.m_savedState);
    std::set<size_t> parts;
    // The parts begin at 2, after the reference and the line, and run to 7 for the block's six
    // entities.
    for (size_t i = 2; i < x.d.m_arrEntities.size(); ++i) parts.insert(i);
    EXPECT_EQ(HiddenIndexes(x.d), parts);
}

TEST(Explode, AReferenceThatGivesNoPartsStaysAsItIsAndPicked) {
    struct Case {
        const char* name;
        int cols, rows;
        bool emptyBlock, missingBlock;
    };
    // The first row multiplies 2000 columns by 1000 rows by one line. Such an array is refused as
    // a whole and not cut short, so no partial result is left beside the reference.
    const std::vector<Case> cases = {
        {"an array of two million parts", 2000, 1000, false, false},
        {"an empty block", 1, 1, true, false},
        {"no such block", 1, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DissectCadFile d;
        CAD_BLOCK& block = AddBlock(d, "B");
        if (!c.emptyBlock) Add<CAD_LINE>(block.listEntities, d).ptEnd = {1, 0};
        auto& ins = Add<CAD_INSERT>(d.m_arrEntities, d, "I");
        ins.strBlockName = c.missingBlock ? "NONE" : "B";
        ins.iCols = c.cols;
        ins.iRows = c.rows;
        ins.dbColSpacing = ins.dbRowSpacing = 2;
        d.LinkBlocks();
        d.RebuildIndex();
        auto picked = Pick(d, {0});
        // A count of 0 has to mean that nothing was touched: hiding a reference that gave no parts
        // would make it vanish with nothing in its place.
        EXPECT_EQ(ordaline::ExplodePicked(d, picked), 0);
        EXPECT_EQ(d.m_arrEntities.size(), 1u);
        EXPECT_FALSE(ins.m_bHidden);
        EXPECT_EQ(picked, (std::vector<CAD_META*>{&d.m_arrEntities[0]}));
        EXPECT_TRUE(ins.m_bPicked);
    }
}

// ---- saved state in the entity file --------------------------------------------------------

TEST(BaseState, HiddenEntitiesAndLayersOffSurviveTheEntityFile) {
    VisibilityDrawing v;
    auto picked = Pick(v.d, {3});
    ordaline::HideLayersOfPicked(v.d, picked);
    picked = Pick(v.d, {0, 7});
    ordaline::HidePicked(v.d, picked);
    // Captured after both commands and before the write, so the state holds the layer switched off
    // through entity 3 and the entities 0 and 7 hidden singly.
    v.d.m_savedState = v.d.CaptureBaseState();

    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("base_state_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "YZN1";
    ManageFile store;
    store.WriteDrawingFile(file, v.d);
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    Drawing drawing;
    store.ReadDrawing(bytes, drawing, "");
    // Removed before the checks, so a failed ASSERT does not leave the folder behind.
    fs::remove_all(folder);

    ASSERT_TRUE(drawing.pCadManage);
    const DissectCadFile& back = drawing.pCadManage->Dissect();
    EXPECT_EQ(HiddenIndexes(back), (std::set<size_t>{0, 3, 7}));
    // B had no table entry to begin with. Switching it off has to create one that reaches the
    // file, or the layer would show again on reading. A stays on, although entity 0 on it is
    // hidden.
    ASSERT_NE(back.FindLayer("B"), nullptr);
    EXPECT_EQ(back.FindLayer("B")->bOn, 0);
    EXPECT_EQ(back.FindLayer("A")->bOn, 1);
}

// ---- whole-drawing scale -----------------------------------------------------------------------

TEST(ScaleDrawing, TheFactorMustBeANumberAboveZero) {
    // An empty optional means refused. Blanks around the number and a leading plus are accepted,
    // but the whole text must be used up, which rules out 2x and 1,5. The value must also be
    // finite, which rules out inf, nan and 1e400, too large for a double.
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"2", 2.0},      {" 1.5 ", 1.5}, {"+3", 3.0},  {"0.25", 0.25}, {"1e2", 100.0},
        {"0", {}},       {"-1", {}},     {"abc", {}},  {"2x", {}},     {"", {}},
        {"   ", {}},     {"inf", {}},    {"nan", {}},  {"1,5", {}},    {"1e400", {}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(ordaline::ParseScaleFactor(text), expected) << text;
}

TEST(ScaleDrawing, EverythingScalesAboutTheOriginWhileBlocksKeepTheirUnits) {
    DissectCadFile d;
    CAD_BLOCK& block = AddBlock(d, "B", {1, 1});
    auto& inBlock = Add<CAD_LINE>(block.listEntities, d);
    inBlock.ptEnd = {3, 0};
    CAD_BLOCK& dimBlock = AddBlock(d, "*D1");
    auto& dimLine = Add<CAD_LINE>(dimBlock.listEntities, d);
    dimLine.ptBegin = {1, 1};
    dimLine.ptEnd = {4, 1};
    auto& line = Add<CAD_LINE>(d.m_arrEntities, d);
    line.ptBegin = {1, 2};
    line.ptEnd = {3, -4};
    auto& arc = Add<CAD_ARC>(d.m_arrEntities, d);
    arc.ptCenter = {2, 2};
    arc.dbRadius = 1;
    arc.dbStartAngle = 10;
    arc.dbEndAngle = 100;
    auto& text = Add<CAD_TEXT>(d.m_arrEntities, d);
    text.ptInsert = {5, 5};
    text.dbHeight = 2;
    text.dbWidthFactor = 0.8;
    text.strText = "X";
    auto& ins = Add<CAD_INSERT>(d.m_arrEntities, d);
    ins.strBlockName = "B";
    ins.ptInsert = {6, 7};
    ins.dbAngle = 30;
    ins.dbScaleX = 2;
    ins.dbScaleY = -1;
    ins.iCols = 3;
    ins.dbColSpacing = 4;
    auto& dim = Add<CAD_DIMENSION>(d.m_arrEntities, d);
    dim.strBlockName = "*D1";
    dim.ptDefinition = {1, 1};
    d.dbDimTextHeight = 2.5;
    d.LinkBlocks();
    d.RebuildIndex();
    d.ComputeExtents();
    // Kept before the call, which overwrites them. The factor is applied about the origin, so each
    // bound is simply multiplied, whatever its sign.
    const double minX = d.dbMinX, maxY = d.dbMaxY;
    const double lineX2 = line.x2;

    ordaline::ScaleDrawing(d, 2.5);

    EXPECT_NEAR(line.ptBegin.x, 2.5, kEps);
    EXPECT_NEAR(line.ptEnd.y, -10, kEps);
    EXPECT_NEAR(line.x2, lineX2 * 2.5, kEps);
    EXPECT_NEAR(arc.ptCenter.x, 5, kEps);
    EXPECT_NEAR(arc.dbRadius, 2.5, kEps);
    EXPECT_NEAR(arc.dbStartAngle, 10, 1e-7);
    EXPECT_NEAR(arc.dbEndAngle, 100, 1e-7);
    EXPECT_NEAR(text.dbHeight, 5, kEps);
    EXPECT_NEAR(text.dbWidthFactor, 0.8, kEps);
    EXPECT_NEAR(text.ptInsert.y, 12.5, kEps);
    EXPECT_NEAR(ins.ptInsert.x, 15, kEps);
    // The factor goes into the reference's scales, 2 to 5 and -1 to -2.5, and so reaches the
    // block's contents when they are drawn. Scaling the block as well would apply it twice, 6.25
    // in all.
    EXPECT_NEAR(ins.dbScaleX, 5, kEps);
    EXPECT_NEAR(ins.dbScaleY, -2.5, kEps);
    EXPECT_NEAR(ins.dbAngle, 30, 1e-7);
    EXPECT_NEAR(ins.dbColSpacing, 10, kEps);
    EXPECT_NEAR(inBlock.ptEnd.x, 3, kEps);     // block units unchanged
    EXPECT_NEAR(dimLine.ptEnd.x, 10, kEps);    // a dimension's parts are in drawing units
    EXPECT_NEAR(dim.ptDefinition.x, 2.5, kEps);
    EXPECT_NEAR(d.dbMinX, minX * 2.5, kEps);
    EXPECT_NEAR(d.dbMaxY, maxY * 2.5, kEps);
    EXPECT_NEAR(d.dbDimTextHeight, 6.25, kEps);
    // The stored extents are those the drawing now has.
    const double scaledMaxY = d.dbMaxY;
    // ScaleDrawing's extents are compared with a fresh computation, to show that they agree with
    // the geometry and were not just multiplied by themselves.
    d.ComputeExtents();
    EXPECT_NEAR(d.dbMaxY, scaledMaxY, 1e-6);

    CCeliangLine element;
    element.dbBx = 1;
    element.dbEy = -2;
    element.dbRadii = 3;
    element.dbPosX = 4;
    element.dbBEy = 5;
    element.listPoints = {{1, 2}, {3, 4}};
    ordaline::ScaleElement(element, 2.5);
    // Exact comparison works here: 2.5 and the small whole numbers have exact binary forms, and so
    // do their products.
    EXPECT_EQ(element.dbBx, 2.5);
    EXPECT_EQ(element.dbEy, -5);
    EXPECT_EQ(element.dbRadii, 7.5);
    EXPECT_EQ(element.dbPosX, 10);
    EXPECT_EQ(element.dbBEy, 12.5);
    EXPECT_EQ(element.listPoints[1].y, 10);
}

TEST(ScaleDrawing, APictureDrawingCannotBeScaled) {
    DissectCadFile d;
    Add<CAD_LINE>(d.m_arrEntities, d);
    EXPECT_TRUE(ordaline::CanScaleDrawing(d));
    // One picture is enough to refuse, even beside entities that could be scaled.
    Add<CAD_PICTURE>(d.m_arrEntities, d);
    EXPECT_FALSE(ordaline::CanScaleDrawing(d));
}

// ---- measurement elements -----------------------------------------------------------------------

struct Elements {
    // Owns the elements; the two maps and the pointers handed out by Make borrow them. Each is
    // allocated separately, so those pointers survive the growth of the pool.
    std::vector<std::unique_ptr<CCeliangLine>> pool;
    std::map<int, CCeliangLine*> stored, current;
    CCeliangLine* Make(std::map<int, CCeliangLine*>& map, int flag, const std::string& x) {
        pool.push_back(std::make_unique<CCeliangLine>());
        CCeliangLine* e = pool.back().get();
        // Counted over the pool after the element is added, so numbers start at 1 and run on
        // across both maps. An expected set of numbers therefore names elements of either map
        // without confusion.
        e->iNum = static_cast<int>(pool.size());
        e->iFlag = flag;
        e->strX = x;
        map[e->iNum] = e;
        return e;
    }
    std::set<int> Shown() const {
        std::set<int> out;
        for (const auto& e : pool)
            if (e->m_bShown) out.insert(e->iNum);
        return out;
    }
};

TEST(ElementVisibility, ShowOnlyTheSelectionOrEverythingWhenNothingIsSelected) {
    Elements el;
    CCeliangLine* a = el.Make(el.stored, 0, "");
    el.Make(el.stored, 3, "");
    CCeliangLine* c = el.Make(el.current, 0, "");
    el.Make(el.current, 2, "3");
    ordaline::ShowOnlySelectedElements({&el.stored, &el.current}, {a, c});
    EXPECT_EQ(el.Shown(), (std::set<int>{1, 3}));
    // An empty selection means everything is shown, not nothing. This call follows one that hid
    // elements 2 and 4, so it must bring them back.
    ordaline::ShowOnlySelectedElements({&el.stored, &el.current}, {});
    EXPECT_EQ(el.Shown(), (std::set<int>{1, 2, 3, 4}));
}

TEST(ElementVisibility, SameRisersAreThoseOfTheFirstSelectedRisersHeight) {
    Elements el;
    CCeliangLine* line = el.Make(el.stored, 0, "3");
    CCeliangLine* r3 = el.Make(el.stored, 2, "3");
    el.Make(el.stored, 2, "4.5");
    el.Make(el.current, 2, "3");
    CCeliangLine* r45 = el.Make(el.current, 2, "4.5");
    // The line stands first and its strX is also 3, but it is no riser, so r3 sets the height.
    // Element 4 then shows without being selected, while the selected line and r45 are hidden.
    std::list<CCeliangLine*> selected{line, r3, r45};
    for (auto* e : selected) e->m_bSelected = 1;
    ASSERT_TRUE(ordaline::ShowSameRisers({&el.stored, &el.current}, selected));
    EXPECT_EQ(el.Shown(), (std::set<int>{2, 4}));
    // What is hidden leaves the selection.
    EXPECT_EQ(selected, (std::list<CCeliangLine*>{r3}));
    EXPECT_EQ(line->m_bSelected, 0);
    EXPECT_EQ(r45->m_bSelected, 0);

    std::list<CCeliangLine*> noRiser{line};
    // With no riser in the selection there is no height to go by, and the call reports false.
    EXPECT_FALSE(ordaline::ShowSameRisers({&el.stored, &el.current}, noRiser));
}

}  // namespace
