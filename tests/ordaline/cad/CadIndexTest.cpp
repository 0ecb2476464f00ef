// The drawing control's geometry, spatial indexes, picking and snaps: curve
// geometry of the model, picks of base entities (inside block references
// too) and of measurement elements, window and crossing boxes, every snap
// kind, and the cost of a query in a drawing of 200,000 entities.
#include "Ordaline/CadGeometry.h"
#include "Ordaline/CadModel.h"
#include "Ordaline/Records.h"
#include "Ordaline/control/CadIndex.h"
#include "Ordaline/control/CadSnap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace ordaline;

namespace {

constexpr double kEps = 1e-9;

void ExpectNear(CadPoint got, CadPoint want, double eps = 1e-6) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
}

// A drawing built entity by entity; Ready() links blocks, measures extents
// and builds the indexes as the control does after loading.
struct TestDrawing {
    DissectCadFile d;
    BaseEntityIndex index;
    ElementIndex elements;

    template <class T>
    T& Add(std::vector<CAD_META>& list, const std::string& layer = "A") {
        auto e = std::make_unique<T>();
        e->id = d.NewId();
        e->strLayer = layer;
        T& ref = *e;
        list.push_back({T::kKind, std::move(e)});
        return ref;
    }
    template <class T>
    T& Add(const std::string& layer = "A") {
        return Add<T>(d.m_arrEntities, layer);
    }
    CAD_LINE& Line(std::vector<CAD_META>& list, double x1, double y1, double x2, double y2,
                   const std::string& layer = "A") {
        auto& l = Add<CAD_LINE>(list, layer);
        l.ptBegin = {x1, y1};
        l.ptEnd = {x2, y2};
        return l;
    }
    CAD_LINE& Line(double x1, double y1, double x2, double y2, const std::string& layer = "A") {
        return Line(d.m_arrEntities, x1, y1, x2, y2, layer);
    }
    CAD_BLOCK& Block(const std::string& name, CadPoint base = {}) {
        auto block = std::make_unique<CAD_BLOCK>();
        block->strName = name;
        block->basePoint = base;
        CAD_BLOCK& ref = *block;
        d.m_mapBlocks[name] = std::move(block);
        return ref;
    }
    CAD_INSERT& Insert(const std::string& block, CadPoint at, std::vector<CAD_META>* list = nullptr) {
        auto& ins = Add<CAD_INSERT>(list ? *list : d.m_arrEntities);
        ins.strBlockName = block;
        ins.ptInsert = at;
        return ins;
    }
    CCeliangLine& Element(int kind) {
        CCeliangLine* el = d.NewCeliang();
        el->iFlag = kind;
        d.m_mapCeliang[el->iNum] = el;
        return *el;
    }
    void LayerOff(const std::string& name) {
        CAD_LAYER layer;
        layer.strName = name;
        layer.bOn = 0;
        d.m_mapLayers[name] = layer;
    }
    void Ready() {
        d.LinkBlocks();
        d.ComputeExtents();
        index.Build(d);
        elements.Build({&d.m_mapCeliang});
    }
    const CAD_ENTITY* Pick(CadPoint at, double aperture) {
        CAD_META* meta = PickEntity(d, index, at, aperture);
        return meta ? meta->pEntity.get() : nullptr;
    }
    std::vector<const CAD_ENTITY*> BoxPick(const WorldBox& box, bool crossing) {
        std::vector<const CAD_ENTITY*> out;
        for (CAD_META* meta : BoxPickEntities(d, index, box, crossing)) out.push_back(meta->pEntity.get());
        return out;
    }
    SnapResult Snap(CadPoint at, double aperture, unsigned kinds = SNAP_ALL, const CadPoint* from = nullptr) {
        return FindSnap(d, index, elements, at, aperture, kinds, from);
    }
};

// ---- curve geometry ------------------------------------------------------------

TEST(CadGeometry, BulgeArcCentreAndDirectionForBothSigns) {
    // Chord (0,0)→(2,0): a positive bulge turns counter-clockwise (bowing
    // below the chord), a negative one clockwise (above it).
    struct Case {
        double bulge;
        CadPoint center;
        double radius;
        CadPoint middle;   // the arc's point halfway
    };
    const Case cases[] = {
        {1.0, {1, 0}, 1.0, {1, -1}},
        {-1.0, {1, 0}, 1.0, {1, 1}},
        {0.5, {1, 0.75}, 1.25, {1, -0.5}},
        {-0.5, {1, -0.75}, 1.25, {1, 0.5}},
        {2.0, {1, -0.75}, 1.25, {1, -2}},   // more than a half turn: centre beyond the chord
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("bulge " + std::to_string(c.bulge));
        CadPoint center;
        double radius = 0, start = 0, end = 0;
        ASSERT_TRUE(BulgeArc({0, 0}, {2, 0}, c.bulge, center, radius, start, end));
        ExpectNear(center, c.center);
        EXPECT_NEAR(radius, c.radius, kEps);
        // Start and end are counter-clockwise: the arc from start to end
        // passes the expected middle.
        double sweep = std::fmod(end - start + 720, 360.0);
        const double mid = (start + sweep / 2) * M_PI / 180;
        ExpectNear({center.x + radius * std::cos(mid), center.y + radius * std::sin(mid)}, c.middle);

        std::vector<CadPoint> pts{{0, 0}};
        AppendBulge(pts, {0, 0}, {2, 0}, c.bulge, 1e-4);
        ExpectNear(pts.back(), {2, 0}, kEps);
        double best = 1e9;
        for (const auto& p : pts) best = std::min(best, std::hypot(p.x - c.middle.x, p.y - c.middle.y));
        EXPECT_LT(best, 1e-2);
        for (const auto& p : pts) EXPECT_NEAR(std::hypot(p.x - center.x, p.y - center.y), radius, 1e-9);
    }
    CadPoint center;
    double radius = 0, start = 0, end = 0;
    EXPECT_FALSE(BulgeArc({0, 0}, {2, 0}, 0, center, radius, start, end));
}

TEST(CadGeometry, InsertTransformRotationScaleMirrorBaseAndArray) {
    struct Case {
        const char* name;
        CadPoint base;
        CadPoint at;
        double sx, sy, angle, colSpacing, rowSpacing;
        int col, row;
        CadPoint blockPoint, want;
        bool mirrored;
    };
    const Case cases[] = {
        {"plain", {0, 0}, {10, 20}, 1, 1, 0, 0, 0, 0, 0, {1, 2}, {11, 22}, false},
        {"base point", {1, 1}, {10, 20}, 1, 1, 0, 0, 0, 0, 0, {2, 1}, {11, 20}, false},
        {"rotation", {0, 0}, {10, 20}, 1, 1, 90, 0, 0, 0, 0, {1, 0}, {10, 21}, false},
        {"scale", {0, 0}, {10, 20}, 2, 3, 0, 0, 0, 0, 0, {1, 1}, {12, 23}, false},
        {"mirrored", {1, 1}, {10, 20}, -1, 1, 0, 0, 0, 0, 0, {2, 1}, {9, 20}, true},
        // (2,1) − base → (1,0), scaled (2,0), cell (1,1) shift (5,7) → (7,7),
        // turned 90° → (−7,7), at the insertion point → (3,27).
        {"array", {1, 1}, {10, 20}, 2, 3, 90, 5, 7, 1, 1, {2, 1}, {3, 27}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAD_BLOCK block;
        block.basePoint = c.base;
        CAD_INSERT ins;
        ins.ptInsert = c.at;
        ins.dbScaleX = c.sx;
        ins.dbScaleY = c.sy;
        ins.dbAngle = c.angle;
        ins.dbColSpacing = c.colSpacing;
        ins.dbRowSpacing = c.rowSpacing;
        const Affine2 xf = InsertTransform(ins, block, c.col, c.row);
        ExpectNear(xf.Apply(c.blockPoint), c.want);
        EXPECT_EQ(xf.Mirrored(), c.mirrored);
        ExpectNear(xf.Inverse().Apply(c.want), c.blockPoint);
    }
}

TEST(CadGeometry, ClampedSplinePassesThroughItsEndControlPoints) {
    struct Case {
        std::vector<double> knots;
        std::vector<CadPoint> ctrl;
        std::vector<double> weights;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0}, {1, 3}, {4, 3}, {5, 0}}, {}},
        {{0, 0, 0, 0, 0.3, 0.6, 1, 1, 1, 1}, {{-2, 1}, {0, 4}, {2, -1}, {4, 5}, {6, 0}, {9, 2}}, {}},
        {{2, 2, 2, 5, 5, 5}, {{1, 1}, {3, 7}, {6, 1}}, {1, 3, 1}},   // rational, degree 2
    };
    for (const Case& c : cases) {
        CAD_SPLINE s;
        s.iDegree = static_cast<int>(c.knots.size() - c.ctrl.size()) - 1;
        s.listKnots = c.knots;
        s.listControlPoints = c.ctrl;
        s.listWeights = c.weights;
        std::vector<CadPoint> pts;
        AppendSpline(pts, s, 1e-3);
        ASSERT_GE(pts.size(), 3u);
        ExpectNear(pts.front(), c.ctrl.front());
        ExpectNear(pts.back(), c.ctrl.back());
    }
}

TEST(CadGeometry, SplineOfPointsThatAreNoNumbersAddsNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CAD_SPLINE s;
    s.iDegree = 3;
    s.listKnots = {0, 0, 0, 0, 1, 1, 1, 1};
    s.listControlPoints = {{nan, 0}, {nan, 1}, {nan, 2}, {nan, 3}};
    std::vector<CadPoint> pts{{7, 7}};
    AppendSpline(pts, s, 1e-3);
    ASSERT_EQ(pts.size(), 1u);   // the point before it stays as it was
    ExpectNear(pts[0], {7, 7});
}

TEST(CadGeometry, ClockwiseHatchArcEdgeRunsClockwiseThroughMirroredAngles) {
    // A clockwise edge from 0° to 90° in the file's mirrored angles is the
    // quarter below the x axis, traversed from (1,0) to (0,−1).
    CAD_HATCH_EDGE edge;
    edge.iType = 2;
    edge.ptCenter = {0, 0};
    edge.dbRadius = 1;
    edge.dbStartAngle = 0;
    edge.dbEndAngle = 90;
    edge.bCcw = 0;
    CAD_HATCH_LOOP loop;
    loop.listEdges.push_back(edge);
    std::vector<CadPoint> ring;
    AppendHatchLoop(ring, loop, 1e-3);
    ASSERT_GE(ring.size(), 4u);
    ExpectNear(ring.front(), {1, 0});
    ExpectNear(ring[ring.size() - 2], {0, -1});
    ExpectNear(ring.back(), ring.front());   // closed
    for (size_t i = 0; i + 1 < ring.size(); ++i) EXPECT_LE(ring[i].y, 1e-12);

    edge.bCcw = 1;   // the same angles counter-clockwise: the quarter above
    loop.listEdges = {edge};
    ring.clear();
    AppendHatchLoop(ring, loop, 1e-3);
    ExpectNear(ring.front(), {1, 0});
    ExpectNear(ring[ring.size() - 2], {0, 1});
}

// ---- picking -------------------------------------------------------------------

TEST(CadPick, NearestOfCloseLinesAndOnlyWithinTheAperture) {
    TestDrawing t;
    const CAD_LINE& y0 = t.Line(0, 0, 10, 0);
    const CAD_LINE& y1 = t.Line(0, 1, 10, 1);
    const CAD_LINE& y2 = t.Line(0, 2, 10, 2);
    t.Ready();
    struct Case {
        CadPoint at;
        double aperture;
        const CAD_ENTITY* want;
    };
    const Case cases[] = {
        {{5, 0.9}, 0.5, &y1},  {{5, 0.4}, 0.5, &y0},  {{5, 1.6}, 0.5, &y2},
        {{5, 0.5}, 0.4, nullptr},   // halfway, neither within 0.4
        {{5, 0.5}, 0.6, &y1},       // equally near: the one drawn later (on top)
        {{10.3, 2}, 0.5, &y2},      // beyond the end, by its end point
        {{10.6, 2}, 0.5, nullptr},
        {{-3, 1}, 0.5, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
        EXPECT_EQ(t.Pick(c.at, c.aperture), c.want);
    }
}

TEST(CadPick, CurvesFillsAndTextsByTheirDrawnGeometry) {
    TestDrawing t;
    auto& circle = t.Add<CAD_CIRCLE>();
    circle.ptCenter = {0, 0};
    circle.dbRadius = 5;
    auto& arc = t.Add<CAD_ARC>();   // upper half only
    arc.ptCenter = {20, 0};
    arc.dbRadius = 5;
    arc.dbStartAngle = 0;
    arc.dbEndAngle = 180;
    auto& poly = t.Add<CAD_LWPOLYLINE>();   // a bulged segment bowing below its chord
    poly.listPoints = {{40, 0, 1}, {44, 0, 0}};
    auto& solid = t.Add<CAD_SOLID>();
    solid.pt[0] = {60, 0};
    solid.pt[1] = {64, 0};
    solid.pt[2] = {60, 4};
    solid.pt[3] = {64, 4};
    auto& hatch = t.Add<CAD_HATCH>();
    hatch.bSolid = 1;
    CAD_HATCH_EDGE e;
    e.iType = 0;
    e.listVertices = {{80, 0}, {90, 0}, {90, 10}, {80, 10}};
    hatch.listLoops.push_back({{e}});
    auto& pattern = t.Add<CAD_HATCH>();
    e.listVertices = {{100, 0}, {110, 0}, {110, 10}, {100, 10}};
    pattern.listLoops.push_back({{e}});
    auto& text = t.Add<CAD_TEXT>();
    text.ptInsert = {120, 0};
    text.dbHeight = 2;
    text.strText = "ABCDEFGHIJ";
    t.Ready();
    struct Case {
        const char* name;
        CadPoint at;
        const CAD_ENTITY* want;
    };
    const Case cases[] = {
        {"on the circle", {0, 5.05}, &circle},
        {"inside the circle's box, off the circle", {0.5, 0.5}, nullptr},
        {"on the arc", {20, 5.05}, &arc},
        {"where the arc does not run", {20, -5}, nullptr},
        {"on the bulge below the chord", {42, -2}, &poly},
        {"on the bulge's chord", {42, 0.5}, nullptr},
        {"inside the solid", {62, 2}, &solid},
        {"inside the solid hatch", {85, 5}, &hatch},
        {"inside a pattern hatch", {105, 5}, nullptr},
        {"on a pattern hatch's boundary", {110.05, 5}, &pattern},
        {"inside the text's box", {122, 1}, &text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(t.Pick(c.at, 0.1), c.want);
    }
}

TEST(CadPick, ALineOverAFillIsPickedBeforeTheFill) {
    TestDrawing t;
    auto& line = t.Line(0, 5, 10, 5);
    auto& hatch = t.Add<CAD_HATCH>();   // drawn after the line, under the whole of it
    hatch.bSolid = 1;
    CAD_HATCH_EDGE e;
    e.iType = 0;
    e.listVertices = {{-1, 0}, {11, 0}, {11, 10}, {-1, 10}};
    hatch.listLoops.push_back({{e}});
    auto& solid = t.Add<CAD_SOLID>();   // a later fill over part of the hatch
    solid.pt[0] = {6, 6};
    solid.pt[1] = {9, 6};
    solid.pt[2] = {6, 9};
    solid.pt[3] = {9, 9};
    t.Ready();
    EXPECT_EQ(t.Pick({5, 5.05}, 0.1), &line);
    EXPECT_EQ(t.Pick({2, 2}, 0.1), &hatch);
    EXPECT_EQ(t.Pick({7, 7}, 0.1), &solid);     // the fill drawn on top
    EXPECT_EQ(t.Pick({7, 6.05}, 0.1), &solid);  // on its edge
    EXPECT_EQ(t.Pick({8, 5.05}, 0.1), &line);   // nearer the line than the solid's edge
}

TEST(CadPick, InsideABlockReferenceReturnsTheReference) {
    TestDrawing t;
    CAD_BLOCK& b = t.Block("B", {1, 0});
    t.Line(b.listEntities, 1, 0, 3, 0, "0");         // takes the reference's layer
    t.Line(b.listEntities, 1, 1, 3, 1, "Off");       // on a layer that is off
    CAD_BLOCK& outer = t.Block("Outer");
    t.Insert("B", {0, 0}, &outer.listEntities);
    t.LayerOff("Off");
    // Turned 90°, scaled 2, an array of 3 columns 10 apart (in the turned
    // frame: along +y): the line runs from (100,100) to (100,104), (100,114) …
    CAD_INSERT& ins = t.Insert("B", {100, 100});
    ins.dbAngle = 90;
    ins.dbScaleX = ins.dbScaleY = 2;
    ins.iCols = 3;
    ins.dbColSpacing = 10;
    CAD_INSERT& mirrored = t.Insert("B", {200, 0});
    mirrored.dbScaleX = -1;   // the line runs from (200,0) to (198,0)
    CAD_INSERT& nested = t.Insert("Outer", {300, 0});
    t.Ready();
    struct Case {
        const char* name;
        CadPoint at;
        const CAD_ENTITY* want;
    };
    const Case cases[] = {
        {"first cell", {100.05, 102}, &ins},
        {"third cell", {100.05, 122}, &ins},
        {"past the last cell", {100.05, 132}, nullptr},
        {"where the unturned line would be", {102, 100}, nullptr},
        {"a part on a layer that is off", {98, 102}, nullptr},
        {"mirrored", {199, 0.05}, &mirrored},
        {"mirrored, where it would run unmirrored", {201, 0.05}, nullptr},
        {"nested reference", {301, 0.05}, &nested},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(t.Pick(c.at, 0.1), c.want);
    }
    // The reference's own layer switched off hides it, parts on "0" included.
    t.LayerOff("A");
    EXPECT_EQ(t.Pick({100.05, 102}, 0.1), nullptr);
}

TEST(CadPick, HiddenEntitiesAndLayersOffAreNotPicked) {
    TestDrawing t;
    auto& shown = t.Line(0, 0, 10, 0, "A");
    auto& hidden = t.Line(0, 0.2, 10, 0.2, "A");
    auto& off = t.Line(0, 0.4, 10, 0.4, "Off");
    auto& frozen = t.Line(0, 0.6, 10, 0.6, "Frozen");
    hidden.m_bHidden = 1;
    t.LayerOff("Off");
    CAD_LAYER f;
    f.strName = "Frozen";
    f.bFrozen = 1;
    t.d.m_mapLayers["Frozen"] = f;
    t.Ready();
    EXPECT_EQ(t.Pick({5, 0.6}, 0.7), &shown);   // the others are nearer but not shown
    EXPECT_EQ(t.Pick({5, 0.5}, 0.1), nullptr);
    EXPECT_EQ(t.BoxPick({-1, -1, 11, 1}, false), std::vector<const CAD_ENTITY*>{&shown});
    (void)off;
    (void)frozen;
}

TEST(CadPick, WindowTakesWhatLiesInsideCrossingAlsoWhatItMeets) {
    TestDrawing t;
    CAD_BLOCK& b = t.Block("B");
    t.Line(b.listEntities, 0, 0, 4, 0);
    auto& around = t.Add<CAD_CIRCLE>();
    around.ptCenter = {5, 5};
    around.dbRadius = 50;
    auto& cover = t.Add<CAD_HATCH>();
    cover.bSolid = 1;
    CAD_HATCH_EDGE e;
    e.iType = 0;
    e.listVertices = {{-100, -100}, {100, -100}, {100, 100}, {-100, 100}};
    cover.listLoops.push_back({{e}});
    auto& pattern = t.Add<CAD_HATCH>();
    pattern.listLoops.push_back({{e}});
    auto& text = t.Add<CAD_TEXT>();
    text.ptInsert = {8, 1};
    text.dbHeight = 1;
    text.strText = "LONG TEXT";
    auto& arc = t.Add<CAD_ARC>();   // the lower half of r 3 about (5,11): dips into the box
    arc.ptCenter = {5, 11};
    arc.dbRadius = 3;
    arc.dbStartAngle = 180;
    arc.dbEndAngle = 360;
    auto& arcAbove = t.Add<CAD_ARC>();   // a quarter about (13,13): its box meets the corner, the arc does not
    arcAbove.ptCenter = {13, 13};
    arcAbove.dbRadius = 4;
    arcAbove.dbStartAngle = 180;
    arcAbove.dbEndAngle = 270;
    struct Case {
        const char* name;
        const CAD_ENTITY* entity;
        bool window, crossing;
    };
    const Case cases[] = {
        {"line inside", &t.Line(2, 2, 4, 4), true, true},
        {"line across an edge", &t.Line(5, 5, 15, 5), false, true},
        {"line touching an edge from outside", &t.Line(10, 3, 14, 3), false, true},
        {"line outside", &t.Line(20, 20, 30, 30), false, false},
        {"line whose box meets the corner", &t.Line(9, 13, 13, 9), false, false},
        {"circle around the box", &around, false, false},
        {"solid hatch under the box", &cover, false, true},
        {"pattern hatch around the box", &pattern, false, false},
        {"text running out", &text, false, true},
        {"arc dipping in", &arc, false, true},
        {"arc passing the corner", &arcAbove, false, false},
        {"reference across an edge", &t.Insert("B", {8, 7}), false, true},
        {"reference outside", &t.Insert("B", {40, 7}), false, false},
        {"reference inside", &t.Insert("B", {1, 8}), true, true},
    };
    t.Ready();
    const WorldBox box{0, 0, 10, 10};
    for (const bool crossing : {false, true}) {
        SCOPED_TRACE(crossing ? "crossing" : "window");
        const auto got = t.BoxPick(box, crossing);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(std::count(got.begin(), got.end(), c.entity), (crossing ? c.crossing : c.window) ? 1 : 0);
        }
        // In drawing order.
        std::vector<const CAD_ENTITY*> inOrder;
        for (const auto& meta : t.d.m_arrEntities)
            if (std::count(got.begin(), got.end(), meta.pEntity.get())) inOrder.push_back(meta.pEntity.get());
        EXPECT_EQ(got, inOrder);
    }
}

TEST(CadPick, IndexTakesEntitiesAddedAfterItsBuildAndOddBoxes) {
    TestDrawing t;
    t.Line(0, 0, 10, 0);
    t.Line(990, 990, 1000, 1000);
    t.Ready();
    // Exploded parts are appended (the array may move in memory) and added:
    // 3,000 inside the built extent, 50 beyond it.
    const std::size_t before = t.d.m_arrEntities.size();
    for (int i = 0; i < 3000; ++i) {
        const double x = (i % 60) * 15.0, y = (i / 60) * 15.0 + 20;
        t.Line(x, y, x + 5, y + 5);
    }
    for (int i = 0; i < 50; ++i) t.Line(2000, 10 + i, 2010, 10 + i);
    t.d.ComputeExtents();
    for (std::size_t i = before; i < t.d.m_arrEntities.size(); ++i) t.index.Insert(t.d.m_arrEntities[i]);
    EXPECT_EQ(t.index.Count(), 3052u);
    t.index.ResetVisits();
    EXPECT_EQ(t.Pick({2.5 + 15 * 7, 22.5 + 15 * 11}, 0.1), t.d.m_arrEntities[before + 11 * 60 + 7].pEntity.get());
    EXPECT_LT(t.index.Visits(), 100u);   // the added parts sit in their cells, the far ones apart
    EXPECT_EQ(t.Pick({2005, 40.05}, 0.1), t.d.m_arrEntities[before + 3000 + 30].pEntity.get());
    EXPECT_EQ(t.Pick({2005, 70}, 0.1), nullptr);

    // A box that is no number cannot say where its entity lies: the entity
    // is measured by its geometry wherever the query is. A reversed box
    // is put right.
    auto& odd = t.Line(100, 0, 110, 0);
    auto& reversed = t.Line(200, 0, 210, 0);
    t.d.ComputeExtents();
    odd.x1 = std::numeric_limits<double>::quiet_NaN();
    odd.x2 = std::numeric_limits<double>::infinity();
    std::swap(reversed.x1, reversed.x2);
    t.index.Build(t.d);
    EXPECT_EQ(t.Pick({105, 0.05}, 0.1), &odd);
    EXPECT_EQ(t.Pick({205, 0.05}, 0.1), &reversed);
    EXPECT_EQ(t.Pick({150, 0.05}, 0.1), nullptr);
}

TEST(CadPick, FarAndHugeCoordinatesAreFoundAtTheirExactEdges) {
    // Survey coordinates (a plan a few hundred kilometres from its origin)
    // and values beyond any float: the query that just touches an entity's
    // edge takes it, the one just beside it does not.
    const double far = 412345.3, huge = 3e39;
    TestDrawing t;
    auto& nearOrigin = t.Line(far + 0.1, far + 0.7, far + 0.3, far + 0.7);
    auto& beyond = t.Line(huge, 0, huge * 1.5, 0);
    t.d.m_arrEntities.push_back({CAD_KIND_LINE, nullptr});  // an entry without its object
    t.Ready();
    EXPECT_EQ(t.BoxPick({far, far, far + 0.1, far + 1}, true), std::vector<const CAD_ENTITY*>{&nearOrigin});
    EXPECT_EQ(t.BoxPick({far + 0.3, far, far + 1, far + 1}, true), std::vector<const CAD_ENTITY*>{&nearOrigin});
    EXPECT_TRUE(t.BoxPick({far, far, far + 0.09, far + 1}, true).empty());
    EXPECT_EQ(t.Pick({far + 0.2, far + 0.7}, 1e-3), &nearOrigin);
    EXPECT_EQ(t.Pick({huge * 1.2, 0}, 1e30), &beyond);
    EXPECT_EQ(t.Pick({0, 0}, 1), nullptr);

    // A part appended after the entry without its object is still found
    // where it lies, and the others too.
    auto& added = t.Line(far - 5, far - 5, far - 4, far - 4);
    t.d.ComputeExtents();
    t.index.Insert(t.d.m_arrEntities.back());
    EXPECT_EQ(t.Pick({far - 4.5, far - 4.5}, 1e-3), &added);
    EXPECT_EQ(t.Pick({far + 0.2, far + 0.7}, 1e-3), &nearOrigin);
}

TEST(CadPick, DamagedDrawingsAnswerWithoutHarm) {
    TestDrawing t;
    // A block that holds two references to itself (a damaged file): the
    // walk ends, and what it found before stopping is picked.
    CAD_BLOCK& self = t.Block("Self");
    t.Line(self.listEntities, -1, 0, 1, 0);
    t.Insert("Self", {0, 0}, &self.listEntities);
    t.Insert("Self", {0, 0}, &self.listEntities);
    auto& ref = t.Insert("Self", {-50, 0});
    // Geometry that is no number, a block reference without its block.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto& broken = t.Line(nan, 0, 5, nan);
    auto& orphan = t.Insert("Missing", {20, 0});
    t.Ready();
    EXPECT_EQ(t.Pick({-50, 0.05}, 0.1), &ref);   // where the references to itself lie
    EXPECT_EQ(t.Pick({20.05, 0}, 0.1), &orphan);   // by its insertion point, all it has
    EXPECT_EQ(t.Snap({20.05, 0}, 0.1).kind, SNAP_INSERT);
    EXPECT_EQ(t.Pick({0, 0}, 5), nullptr);   // where the broken line's box lies
    EXPECT_TRUE(t.BoxPick({2, -10, 10, 10}, true).empty());
    EXPECT_FALSE(t.Snap({3, 0}, 0.5, SNAP_ALL & ~SNAP_INSERT).Found());
    EXPECT_EQ(PickEntity(t.d, t.index, {nan, 0}, 1), nullptr);
    EXPECT_FALSE(t.Snap({0, nan}, 1).Found());
    (void)broken;
}

TEST(CadPick, ElementsByTheirShapesWithTheAcceptPredicate) {
    TestDrawing t;
    auto& line = t.Element(0);
    line.dbBx = 0, line.dbBy = 0, line.dbEx = 10, line.dbEy = 0;
    line.iPointFlag = 1;   // the begin extension runs up to (0,5)
    line.dbBBx = 0, line.dbBBy = 5;
    auto& arc = t.Element(1);   // starts at (25,0) at 0° and sweeps 90°: centre (20,0)
    arc.dbBx = 25, arc.dbBy = 0, arc.dbEx = 20, arc.dbEy = 5;
    arc.dbRadii = 5, arc.dbBeginAngle = 0, arc.dbAngle = 90;
    auto& clockwise = t.Element(1);   // from (45,0) at 0° sweeping −90°: down to (40,−5)
    clockwise.dbBx = 45, clockwise.dbBy = 0, clockwise.dbEx = 40, clockwise.dbEy = -5;
    clockwise.dbRadii = 5, clockwise.dbBeginAngle = 0, clockwise.dbAngle = -90;
    auto& count = t.Element(3);
    count.dbPosX = 60, count.dbPosY = 0;
    auto& area = t.Element(30);
    area.listPoints = {{80, 0}, {90, 0}, {90, 10}, {80, 10}};
    auto& hidden = t.Element(0);
    hidden.dbBx = 0, hidden.dbBy = 1, hidden.dbEx = 10, hidden.dbEy = 1;
    hidden.m_bShown = 0;
    t.Ready();
    struct Case {
        const char* name;
        CadPoint at;
        const CCeliangLine* want;
    };
    const double r = 5 / std::sqrt(2.0);
    const Case cases[] = {
        {"on the line", {5, 0.05}, &line},
        {"on the begin extension", {0.05, 4}, &line},
        {"on the arc", {20 + r, r + 0.05}, &arc},
        {"where the arc does not run", {20 + r, -r}, nullptr},
        {"on the clockwise arc", {40 + r, -r - 0.05}, &clockwise},
        {"at the count mark", {60.05, 0}, &count},
        {"inside the area", {85, 5}, &area},
        {"near a hidden element only", {5, 0.95}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PickElement(t.elements, c.at, 0.1, {}), c.want);
    }
    // A mark is picked on its symbol when the index knows the symbol's size.
    EXPECT_EQ(PickElement(t.elements, {61.5, 0}, 0.1, {}), nullptr);
    t.elements.Build({&t.d.m_mapCeliang}, 2);
    EXPECT_EQ(PickElement(t.elements, {61.5, 0}, 0.1, {}), &count);
    EXPECT_EQ(PickElement(t.elements, {62.05, 0}, 0.1, {}), &count);
    EXPECT_EQ(PickElement(t.elements, {62.5, 0}, 0.1, {}), nullptr);
    EXPECT_EQ(BoxPickElements(t.elements, {57, -1, 63, 1}, true, {}), std::vector<CCeliangLine*>{&count});
    EXPECT_TRUE(BoxPickElements(t.elements, {59, -3, 63, 3}, false, {}).empty());   // the disc sticks out
    t.elements.Build({&t.d.m_mapCeliang});

    // The predicate refuses what the tool does not take.
    const auto onlyCounts = [](const CCeliangLine& el) { return el.iFlag == 3; };
    EXPECT_EQ(PickElement(t.elements, {5, 0.05}, 0.1, onlyCounts), nullptr);
    EXPECT_EQ(PickElement(t.elements, {60, 0.05}, 0.1, onlyCounts), &count);

    // Boxes: the window takes the arc whole, crossing also the line it cuts.
    const WorldBox box{4, -1, 30, 6};
    EXPECT_EQ(BoxPickElements(t.elements, box, false, {}), std::vector<CCeliangLine*>{&arc});
    EXPECT_EQ(BoxPickElements(t.elements, box, true, {}), (std::vector<CCeliangLine*>{&line, &arc}));
    EXPECT_EQ(BoxPickElements(t.elements, {82, 2, 84, 4}, true, {}), std::vector<CCeliangLine*>{&area});
    EXPECT_TRUE(BoxPickElements(t.elements, {82, 2, 84, 4}, false, {}).empty());
}

TEST(CadPick, ElementBoxesByKind) {
    CCeliangLine line;
    line.dbBx = 0, line.dbBy = 0, line.dbEx = 10, line.dbEy = 2;
    line.iPointFlag = 2;
    line.dbBEx = 12, line.dbBEy = -3;
    WorldBox b = ElementBox(line);
    EXPECT_DOUBLE_EQ(b.x1, 0);
    EXPECT_DOUBLE_EQ(b.y1, -3);
    EXPECT_DOUBLE_EQ(b.x2, 12);
    EXPECT_DOUBLE_EQ(b.y2, 2);

    CCeliangLine arc;   // a half turn from (25,0) over the top to (15,0)
    arc.iFlag = 1;
    arc.dbBx = 25, arc.dbBy = 0, arc.dbEx = 15, arc.dbEy = 0;
    arc.dbRadii = 5, arc.dbBeginAngle = 0, arc.dbAngle = 180;
    b = ElementBox(arc);
    EXPECT_NEAR(b.x1, 15, 0.01);
    EXPECT_NEAR(b.x2, 25, 0.01);
    EXPECT_NEAR(b.y1, 0, 0.01);
    EXPECT_NEAR(b.y2, 5, 0.01);

    CCeliangLine riser;
    riser.iFlag = 2;
    riser.dbPosX = 7, riser.dbPosY = 8;
    riser.dbBx = 100;   // not where a riser is
    b = ElementBox(riser);
    EXPECT_DOUBLE_EQ(b.x1, 7);
    EXPECT_DOUBLE_EQ(b.x2, 7);
    EXPECT_DOUBLE_EQ(b.y1, 8);
}

// ---- snaps ---------------------------------------------------------------------

TEST(CadSnap, EachKindLandsWhereExpected) {
    TestDrawing t;
    t.Line(0, 0, 10, 0);                  // ends (0,0) (10,0), middle (5,0)
    t.Line(7, -5, 7, 3);                  // crosses the first at (7,0)
    auto& arc = t.Add<CAD_ARC>();         // upper half of r 5 about (20,0)
    arc.ptCenter = {20, 0};
    arc.dbRadius = 5;
    arc.dbStartAngle = 0;
    arc.dbEndAngle = 180;
    t.Line(12, 3, 30, 3);                 // meets the arc at (16,3) and (24,3)
    auto& circle = t.Add<CAD_CIRCLE>();
    circle.ptCenter = {40, 0};
    circle.dbRadius = 2;
    auto& text = t.Add<CAD_TEXT>();
    text.ptInsert = {50, 0};
    text.dbHeight = 1;
    text.strText = "T";
    auto& poly = t.Add<CAD_LWPOLYLINE>();
    poly.listPoints = {{0, 20, 0}, {10, 20, 0}, {10, 30, 0}};
    CAD_BLOCK& b = t.Block("B", {1, 0});
    t.Line(b.listEntities, 2, 0, 5, 0);
    CAD_BLOCK& x = t.Block("X");
    t.Line(x.listEntities, 0, -1, 2, 1);
    t.Line(x.listEntities, 0, 1, 4, -1);
    auto& ins = t.Insert("B", {60, 0});   // turned: the line runs from (60,1) to (60,4)
    ins.dbAngle = 90;
    auto& cross = t.Insert("X", {70, 0}); // scaled 2: its lines cross at (72⅔,⅔), not halfway
    cross.dbScaleX = cross.dbScaleY = 2;
    CAD_BLOCK& q = t.Block("Q");
    auto& quarter = t.Add<CAD_ARC>(q.listEntities);   // 0° to 90° of r 1
    quarter.dbRadius = 1;
    quarter.dbStartAngle = 0;
    quarter.dbEndAngle = 90;
    t.Insert("Q", {100, 50}).dbScaleX = -1;   // mirrored: the quarter from 90° to 180°
    auto& el = t.Element(0);
    el.dbBx = 0, el.dbBy = 40, el.dbEx = 10, el.dbEy = 40;
    auto& elArc = t.Element(1);           // centre (20,40), from 0° a quarter turn
    elArc.dbBx = 25, elArc.dbBy = 40, elArc.dbEx = 20, elArc.dbEy = 45;
    elArc.dbRadii = 5, elArc.dbBeginAngle = 0, elArc.dbAngle = 90;
    auto& mark = t.Element(3);
    mark.dbPosX = 30, mark.dbPosY = 40;
    t.Ready();

    const CadPoint fromBelow{21.5, -10};
    struct Case {
        const char* name;
        CadPoint cursor;
        unsigned kinds;
        const CadPoint* from;
        unsigned wantKind;
        CadPoint want;
    };
    const Case cases[] = {
        {"end", {0.1, 0.1}, SNAP_ALL, nullptr, SNAP_END, {0, 0}},
        {"middle", {5.1, 0.1}, SNAP_ALL, nullptr, SNAP_MID, {5, 0}},
        {"line with line", {7.1, 0.2}, SNAP_ALL, nullptr, SNAP_INTERSECTION, {7, 0}},
        {"line with arc", {16.2, 3.1}, SNAP_ALL, nullptr, SNAP_INTERSECTION, {16, 3}},
        {"arc end", {25.1, 0.1}, SNAP_ALL, nullptr, SNAP_END, {25, 0}},
        {"arc middle", {20.1, 4.9}, SNAP_MID, nullptr, SNAP_MID, {20, 5}},
        {"centre", {20.1, 0.1}, SNAP_ALL, nullptr, SNAP_CENTER, {20, 0}},
        {"quadrant", {40.1, 2.1}, SNAP_ALL, nullptr, SNAP_QUADRANT, {40, 2}},
        {"perpendicular", {21.6, 3.1}, SNAP_ALL, &fromBelow, SNAP_PERPENDICULAR, {21.5, 3}},
        {"text insertion", {50.1, 0}, SNAP_ALL, nullptr, SNAP_INSERT, {50, 0}},
        {"nearest", {3, 0.2}, SNAP_ALL, nullptr, SNAP_NEAREST, {3, 0}},
        {"a point beats the nearest", {0.3, 0}, SNAP_ALL, nullptr, SNAP_END, {0, 0}},
        {"only the kinds asked for", {0.3, 0}, SNAP_NEAREST, nullptr, SNAP_NEAREST, {0.3, 0}},
        {"closest point wins", {9.7, 0.1}, SNAP_ALL, nullptr, SNAP_END, {10, 0}},
        {"polyline vertex", {10.1, 20.2}, SNAP_ALL, nullptr, SNAP_END, {10, 20}},
        {"polyline segment middle", {10.1, 25.1}, SNAP_ALL, nullptr, SNAP_MID, {10, 25}},
        {"reference's insertion point", {60.05, 0.05}, SNAP_ALL, nullptr, SNAP_INSERT, {60, 0}},
        {"end inside a reference", {60.1, 3.9}, SNAP_ALL, nullptr, SNAP_END, {60, 4}},
        {"intersection inside a reference", {72.7, 0.7}, SNAP_ALL, nullptr, SNAP_INTERSECTION, {70 + 8 / 3.0, 2 / 3.0}},
        {"arc end in a mirrored reference", {99.1, 50.1}, SNAP_ALL, nullptr, SNAP_END, {99, 50}},
        {"arc middle in a mirrored reference", {99.3, 50.7}, SNAP_ALL, nullptr, SNAP_MID,
         {100 - std::sqrt(0.5), 50 + std::sqrt(0.5)}},
        {"no quadrant where the mirrored arc does not run", {101, 50.1}, SNAP_QUADRANT, nullptr, SNAP_NONE, {0, 0}},
        {"element end", {9.9, 40.1}, SNAP_ALL, nullptr, SNAP_END, {10, 40}},
        {"element arc centre", {20.1, 40.1}, SNAP_ALL, nullptr, SNAP_CENTER, {20, 40}},
        {"element mark", {30.1, 40.1}, SNAP_ALL, nullptr, SNAP_INSERT, {30, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SnapResult r = t.Snap(c.cursor, 0.5, c.kinds, c.from);
        EXPECT_EQ(r.kind, c.wantKind);
        ExpectNear(r.pt, c.want);
    }
    EXPECT_FALSE(t.Snap({100, 100}, 0.5).Found());
    EXPECT_FALSE(t.Snap({25.1, 0.1}, 0.5, SNAP_NONE).Found());
}

TEST(CadSnap, HiddenEntitiesLayersOffAndHiddenElementsAreSkipped) {
    TestDrawing t;
    auto& hidden = t.Line(0, 0, 10, 0, "A");
    t.Line(20, 0, 30, 0, "Off");
    CAD_BLOCK& b = t.Block("B");
    t.Line(b.listEntities, 0, 0, 5, 0, "Off");
    t.Insert("B", {40, 0});
    auto& el = t.Element(0);
    el.dbBx = 50, el.dbBy = 0, el.dbEx = 60, el.dbEy = 0;
    el.m_bShown = 0;
    hidden.m_bHidden = 1;
    t.LayerOff("Off");
    t.Ready();
    for (const CadPoint at : {CadPoint{0.1, 0.1}, CadPoint{20.1, 0.1}, CadPoint{45.1, 0.1}, CadPoint{50.1, 0.1}})
        EXPECT_FALSE(t.Snap(at, 0.5, SNAP_ALL & ~SNAP_INSERT).Found()) << at.x;
}

// ---- a big drawing -------------------------------------------------------------

TEST(CadIndexScale, QueriesInABigDrawingVisitOnlyWhatIsNear) {
    // 200,000 short lines on a 1,000 × 200 lattice with a few drawing-wide
    // lines (a frame) and one reference of a block of 2,000 lines.
    TestDrawing t;
    t.d.m_arrEntities.reserve(200'010);
    for (int i = 0; i < 200'000; ++i) {
        const double x = (i % 1000) * 10.0, y = (i / 1000) * 10.0;
        t.Line(x, y, x + 6, y + 3);
    }
    t.Line(-5, -5, 10'005, -5);
    t.Line(-5, -5, -5, 2'005);
    CAD_BLOCK& b = t.Block("Big");
    for (int i = 0; i < 2000; ++i) t.Line(b.listEntities, i * 5.0, 0, i * 5.0 + 1, 1);
    t.Insert("Big", {0, 3'000});
    t.Ready();
    EXPECT_EQ(t.index.Count(), 200'003u);

    t.index.ResetVisits();
    const CAD_ENTITY* picked = t.Pick({5'003, 1'001.5}, 0.5);   // on the line from (5000,1000)
    ASSERT_NE(picked, nullptr);
    EXPECT_DOUBLE_EQ(static_cast<const CAD_LINE*>(picked)->ptBegin.x, 5'000);
    EXPECT_LT(t.index.Visits(), 100u);

    t.index.ResetVisits();
    const SnapResult r = t.Snap({5'006.1, 1'003.1}, 0.5);
    EXPECT_EQ(r.kind, SNAP_END);
    ExpectNear(r.pt, {5'006, 1'003});
    EXPECT_LT(t.index.Visits(), 100u);

    // The reference is one entry of the index, its block of 2,000 lines has
    // a grid of its own: only the parts near the point are looked at.
    t.index.ResetVisits();
    EXPECT_EQ(t.Pick({5'000.5, 3'000.5}, 0.1), t.d.m_arrEntities.back().pEntity.get());
    EXPECT_LT(t.index.Visits(), 100u);
    t.index.ResetVisits();
    const SnapResult inBlock = t.Snap({5'001.1, 3'001.1}, 0.5);
    EXPECT_EQ(inBlock.kind, SNAP_END);
    ExpectNear(inBlock.pt, {5'001, 3'001});
    EXPECT_LT(t.index.Visits(), 100u);

    // A window over a corner visits what lies there, not the drawing.
    t.index.ResetVisits();
    EXPECT_EQ(t.BoxPick({-1, -1, 50, 20}, false).size(), 10u);   // 5 × 2 lines wholly inside
    EXPECT_LT(t.index.Visits(), 200u);
}

TEST(CadIndexScale, LongLinesAndBigEntitiesDoNotCostEveryQuery) {
    // 20,000 short lines, 2,000 walls and axes running across the whole
    // drawing (each direction), 200 big squares, 20 drawing-sized frames.
    TestDrawing t;
    for (int i = 0; i < 20'000; ++i) {
        const double x = (i % 200) * 50.0, y = (i / 200) * 50.0;
        t.Line(x, y, x + 20, y + 10);
    }
    for (int i = 0; i < 1000; ++i) {
        t.Line(0, i * 5.0 + 2, 10'000, i * 5.0 + 2);
        t.Line(i * 10.0 + 3, 0, i * 10.0 + 3, 5'000);
    }
    for (int i = 0; i < 200; ++i) {
        auto& square = t.Add<CAD_LWPOLYLINE>();
        square.iFlags = 1;
        const double x = (i % 20) * 500.0, y = (i / 20) * 500.0;
        square.listPoints = {{x, y}, {x + 400, y}, {x + 400, y + 400}, {x, y + 400}};
    }
    for (int i = 0; i < 20; ++i) {
        auto& frame = t.Add<CAD_LWPOLYLINE>();
        frame.iFlags = 1;
        frame.listPoints = {{-i - 1.0, -i - 1.0}, {10'001.0 + i, -i - 1.0}, {10'001.0 + i, 5'001.0 + i}, {-i - 1.0, 5'001.0 + i}};
    }
    t.Ready();
    t.index.ResetVisits();
    const CAD_ENTITY* picked = t.Pick({5'010, 2'505}, 0.4);   // on the line from (5000,2500)
    ASSERT_NE(picked, nullptr);
    EXPECT_DOUBLE_EQ(static_cast<const CAD_LINE*>(picked)->ptBegin.y, 2'500);
    // What lies there: a few short lines, the walls and axes crossing the
    // spot's cells, the squares and frames of the coarse levels.
    EXPECT_LT(t.index.Visits(), 150u);
}

TEST(CadIndexScale, AnArrayOfAMillionCellsIsMeasuredOnlyWhereTheQueryIs) {
    TestDrawing t;
    CAD_BLOCK& b = t.Block("Cell");
    t.Line(b.listEntities, 0, 0, 1, 1);
    auto& grid = t.Insert("Cell", {0, 0});
    grid.iCols = grid.iRows = 1000;
    grid.dbColSpacing = grid.dbRowSpacing = 20;
    grid.dbAngle = 30;
    t.Ready();
    // Cell (900, 800): its line starts at the turned (18000, 16000).
    const Affine2 cell = InsertTransform(grid, b, 900, 800);
    const CadPoint on = cell.Apply(0.5, 0.5);
    t.index.ResetVisits();
    EXPECT_EQ(t.Pick(on, 0.1), &grid);
    EXPECT_LT(t.index.Visits(), 10u);
    t.index.ResetVisits();
    const SnapResult r = t.Snap(cell.Apply(1.02, 1), 0.1);
    EXPECT_EQ(r.kind, SNAP_END);
    ExpectNear(r.pt, cell.Apply(1, 1));
    EXPECT_LT(t.index.Visits(), 10u);
    // Between the cells nothing is drawn.
    EXPECT_EQ(t.Pick(cell.Apply(10, 10), 0.1), nullptr);
}

}  // namespace
