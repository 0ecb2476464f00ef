/*
 * Breaks a drawing entity down into the parts it draws, and turns parts and measurement elements
 * into runs, closed fills and points that can be measured. ForEachPart sets up a Walker for one
 * call; it descends through block references and dimension blocks, multiplying transforms and
 * passing the effective layer down, and hands each part it keeps to the callback with its
 * transform. PartShape or ElementShape then fills a Shape, which ShapeDistance measures from a
 * point and ShapeMeetsBox tests against a box. Box tests, array cell ranges and, when an index is
 * given, a block's own grid cut branches off before they are walked.
 */
#include "Ordaline/control/CadParts.h"

#include "Ordaline/Records.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ordaline::cadparts {
namespace {

// Nested references deeper than this are not followed (the model measures
// blocks to the same depth; a cycle must end).
constexpr int kMaxDepth = 32;
// A walk stops after this many entities: blocks that each hold several
// references to the next could otherwise branch into billions of parts.
constexpr std::size_t kMaxVisits = std::size_t{1} << 20;

// The block's extent in its own coordinates (its entities' boxes).
WorldBox BlockBox(const CAD_BLOCK& block, bool& any) {
    // While `any` is false the box is only its zero default and must not be used. Hidden entities
    // count too, which can only make the extent larger and so keep more array cells than needed.
    WorldBox box;
    any = false;
    for (const auto& meta : block.listEntities) {
        if (!meta.pEntity) continue;
        const CAD_ENTITY& e = *meta.pEntity;
        const WorldBox b{e.x1, e.y1, e.x2, e.y2};
        if (!IsFiniteBox(b)) continue;
        // The corners go in one at a time because an entity's x1 may be greater than its x2; Add
        // sorts that out for the second corner.
        box.Add({b.x1, b.y1}, any);
        box.Add({b.x2, b.y2}, any);
    }
    return box;
}

// The inclusive range of array cells k (0 … count−1) whose copy of [lo, hi]
// shifted by k·spacing meets [qlo, qhi].
void CellRange(double lo, double hi, double qlo, double qhi, double spacing, int count, int& from, int& to) {
    // Starts from the whole array, so the early return for bounds that are not finite leaves every
    // cell in.
    from = 0;
    to = std::max(count, 1) - 1;
    if (spacing == 0 || !std::isfinite(spacing)) {
        to = 0;  // every copy lies on the first: one is enough to measure
        return;
    }
    // Copy k covers lo + k·spacing to hi + k·spacing. With [0, 2], spacing 10 and a query of [25,
    // 41] the bounds are 2.3 and 4.1, so cells 3 and 4 remain. Dividing by a negative spacing
    // turns the inequalities round, hence the swap.
    double kmin = (qlo - hi) / spacing, kmax = (qhi - lo) / spacing;
    if (spacing < 0) std::swap(kmin, kmax);
    if (!std::isfinite(kmin) || !std::isfinite(kmax)) return;
    // Clamped while still a double, since converting a value outside int's range is undefined. The
    // limits reach one past either end so that a miss gives from > to and the caller's loop runs
    // zero times: with 5 cells and bounds 7 and 8, from is 5 and to is 4. `to` must still hold
    // count − 1 here, so this line comes before the next.
    from = static_cast<int>(std::clamp(std::ceil(kmin), 0.0, static_cast<double>(to) + 1));
    to = static_cast<int>(std::clamp(std::floor(kmax), -1.0, static_cast<double>(to)));
}

bool AffineFinite(const Affine2& m) {
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
           std::isfinite(m.tx) && std::isfinite(m.ty);
}

// Holds the state of one walk: the visit budget and the chain of open blocks. The box and the
// callback are kept by reference, so both must outlive the walker.
class Walker {
public:
    Walker(const DissectCadFile& d, const BaseEntityIndex* index, const WorldBox& near, const PartFn& fn,
           bool references)
        : m_d(d), m_index(index), m_near(near), m_fn(fn), m_references(references) {}

    // Handles one entity at any level: `xf` takes its coordinates to the drawing's, `layer` is the
    // layer it counts as after inheritance, and `depth` is the number of blocks around it.
    // Recursion runs Entity, Insert, Block, BlockParts and back to Entity.
    void Entity(const CAD_ENTITY& e, int kind, const Affine2& xf, const std::string& layer, int depth) {
        // Counts entities the box test then rejects as well, across all nesting levels together.
        if (++m_visits > kMaxVisits) return;
        if (kind == CAD_KIND_INSERT && m_references) {
            // A reference's insertion point may lie outside what it draws.
            const CadPoint at = xf.Apply(static_cast<const CAD_INSERT&>(e).ptInsert);
            if (at.x >= m_near.x1 && at.x <= m_near.x2 && at.y >= m_near.y1 && at.y <= m_near.y2) m_fn(e, kind, xf);
        }
        bool finite = true;
        const WorldBox box = PartBox(e, xf, &finite);
        // A box that is not finite can't rule the entity out, so such an entity goes on.
        if (finite && !box.Meets(m_near)) return;
        if (kind == CAD_KIND_INSERT) {
            const auto& ins = static_cast<const CAD_INSERT&>(e);
            if (!ins.pBlock) {
                // With m_references set, the insertion point was already offered above; calling
                // again would report it twice.
                if (!m_references) m_fn(e, kind, xf);  // nothing drawn but its insertion point
                return;
            }
            Insert(ins, xf, layer, depth);
            return;
        }
        if (kind == CAD_KIND_DIMENSION) {
            const auto& dim = static_cast<const CAD_DIMENSION&>(e);
            // At the depth limit a dimension is handed over as a part itself, whereas a reference
            // at that depth yields nothing.
            if (dim.pBlock && depth < kMaxDepth) {
                // A dimension's block holds its drawn parts where they lie.
                Block(*dim.pBlock, xf, layer, depth + 1);
                return;
            }
        }
        m_fn(e, kind, xf);
    }

private:
    void Insert(const CAD_INSERT& ins, const Affine2& xf, const std::string& layer, int depth) {
        if (depth >= kMaxDepth) return;
        const CAD_BLOCK& block = *ins.pBlock;
        int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
        // Counts of zero or less mean a single cell, which keeps the ranges at 0 to 0 and skips
        // the array work.
        const int cols = std::max(ins.iCols, 1), rows = std::max(ins.iRows, 1);
        if (cols > 1 || rows > 1) ArrayCells(ins, xf, cols, rows, c0, c1, r0, r1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) {
                // The parent transform stands on the left, so a point goes from the block to this
                // cell first and then on to the drawing.
                const Affine2 cell = xf * InsertTransform(ins, block, c, r);
                if (!AffineFinite(cell)) continue;
                Block(block, cell, layer, depth + 1);
            }
    }

    // The cells of an array that can meet the box: both measured in the
    // reference's rotated, unscaled frame, where the cells are a grid.
    void ArrayCells(const CAD_INSERT& ins, const Affine2& xf, int cols, int rows, int& c0, int& c1, int& r0, int& r1) {
        const CAD_BLOCK& block = *ins.pBlock;
        // The full ranges stand whenever a return below gives up on narrowing them. Along an axis
        // with zero spacing all copies coincide, so one cell is enough.
        c0 = r0 = 0;
        c1 = ins.dbColSpacing == 0 ? 0 : cols - 1;
        r1 = ins.dbRowSpacing == 0 ? 0 : rows - 1;
        bool any = false;
        const WorldBox bb = BlockBox(block, any);
        const Affine2 frame = xf * Affine2::Translate(ins.ptInsert.x, ins.ptInsert.y) * Affine2::Rotate(ins.dbAngle);
        if (!any || frame.Determinant() == 0) return;
        const Affine2 toFrame = frame.Inverse();
        const double sx = ins.dbScaleX == 0 ? 1 : ins.dbScaleX, sy = ins.dbScaleY == 0 ? 1 : ins.dbScaleY;
        WorldBox cellBox, nearBox;
        bool anyCell = false, anyNear = false;
        // The box of cell 0 about the block's base point, scaled but not rotated. All corners go
        // through Add because a negative scale swaps left and right or top and bottom.
        for (double x : {bb.x1, bb.x2})
            for (double y : {bb.y1, bb.y2})
                cellBox.Add({(x - block.basePoint.x) * sx, (y - block.basePoint.y) * sy}, anyCell);
        // Under rotation this is the box around the turned query box, so it may admit cells that
        // miss the query; Entity's box test drops their parts later.
        for (double x : {m_near.x1, m_near.x2})
            for (double y : {m_near.y1, m_near.y2}) nearBox.Add(toFrame.Apply(x, y), anyNear);
        if (!IsFiniteBox(nearBox) || !IsFiniteBox(cellBox)) return;
        CellRange(cellBox.x1, cellBox.x2, nearBox.x1, nearBox.x2, ins.dbColSpacing, cols, c0, c1);
        CellRange(cellBox.y1, cellBox.y2, nearBox.y1, nearBox.y2, ins.dbRowSpacing, rows, r0, r1);
    }

    void Block(const CAD_BLOCK& block, const Affine2& xf, const std::string& parentLayer, int depth) {
        // A block inside itself (a damaged file) draws nothing more.
        if (std::find(m_open.begin(), m_open.end(), &block) != m_open.end()) return;
        // Only blocks currently open are barred, so the same block may still be drawn many times
        // side by side. The push and pop must stay paired around the walk.
        m_open.push_back(&block);
        BlockParts(block, xf, parentLayer, depth);
        m_open.pop_back();
    }

    void BlockParts(const CAD_BLOCK& block, const Affine2& xf, const std::string& parentLayer, int depth) {
        const auto part = [&](const CAD_META& meta) {
            // Hiding and layers are tested here, for the contents of blocks only. The entity given
            // to ForEachPart is not tested, so its caller has to do that.
            if (!meta.pEntity || meta.pEntity->m_bHidden) return;
            const std::string& own = meta.pEntity->strLayer;
            // Layer "0" takes the layer of the reference, through several levels if need be: a
            // part on "0" in a block referenced on "0" inside a block referenced on "Pipes" counts
            // as on "Pipes".
            const std::string& layer = own == "0" ? parentLayer : own;
            if (!m_d.IsLayerVisible(layer)) return;
            Entity(*meta.pEntity, meta.iKind, xf, layer, depth);
        };
        if (!m_index) {
            for (const auto& meta : block.listEntities) part(meta);
            return;
        }
        // The box in the block's coordinates, for the block's own grid.
        const Affine2 back = xf.Inverse();
        WorldBox local;
        bool any = false;
        for (double x : {m_near.x1, m_near.x2})
            for (double y : {m_near.y1, m_near.y2}) local.Add(back.Apply(x, y), any);
        // A flattening transform has no usable inverse, so the query is opened to the whole plane
        // and Entity's box test in drawing coordinates does the sorting.
        if (!IsFiniteBox(local) || xf.Determinant() == 0) {
            const double inf = std::numeric_limits<double>::infinity();
            local = {-inf, -inf, inf, inf};
        }
        // The callback may descend into further blocks, so these queries nest; m_open keeps the
        // same block from being queried again while its own query is running.
        m_index->QueryBlock(block, local, part);
    }

    const DissectCadFile& m_d;
    const BaseEntityIndex* m_index;
    const WorldBox& m_near;
    const PartFn& m_fn;
    const bool m_references;
    std::size_t m_visits = 0;
    std::vector<const CAD_BLOCK*> m_open;   // the blocks being walked, outermost first
};

// Point in the rings by the even-odd rule.
bool InsideRings(const std::vector<std::vector<CadPoint>>& rings, CadPoint p) {
    // One flag serves all rings, so a ring inside another cuts a hole: a point in the inner one
    // toggles twice and ends outside.
    bool inside = false;
    for (const auto& ring : rings) {
        const size_t n = ring.size();
        if (n < 3) continue;
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const CadPoint& a = ring[i];
            const CadPoint& b = ring[j];
            // Counts the edges crossed by a ray to the right. Testing y on one side strictly
            // counts a shared corner once and skips level edges, so the division never meets b.y
            // == a.y. For (1, 1) in a rectangle from (0, 0) to (4, 3) only the right edge toggles.
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
        }
    }
    return inside;
}

// Maps the whole vector in place and adds no points; callers pass a vector holding just the new
// curve.
void AppendTransformed(std::vector<CadPoint>& pts, const Affine2& xf) {
    if (xf.IsIdentity()) return;
    for (auto& p : pts) p = xf.Apply(p);
}

// A closed ring of the four corners of a local rectangle under xf.
std::vector<CadPoint> RectRing(double x1, double y1, double x2, double y2, const Affine2& xf) {
    // The first corner is repeated because the distance and box tests only join successive points;
    // without it the fourth edge would be missing.
    return {xf.Apply(x1, y1), xf.Apply(x2, y1), xf.Apply(x2, y2), xf.Apply(x1, y2), xf.Apply(x1, y1)};
}

}  // namespace

bool IsFinitePoint(const CadPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool IsFiniteBox(const WorldBox& b) {
    return std::isfinite(b.x1) && std::isfinite(b.y1) && std::isfinite(b.x2) && std::isfinite(b.y2);
}

// The upright box of the entity under `xf`, with its corners put in order. All four corners are
// mapped, since a turn changes which are extreme: (0, 0)–(2, 1) turned by 90° becomes (−1, 0)–(0,
// 2).
WorldBox PartBox(const CAD_ENTITY& e, const Affine2& xf, bool* finite) {
    WorldBox local{std::min(e.x1, e.x2), std::min(e.y1, e.y2), std::max(e.x1, e.x2), std::max(e.y1, e.y2)};
    const bool ok = IsFiniteBox(local);
    if (finite) *finite = ok;
    if (!ok || xf.IsIdentity()) return local;
    WorldBox box;
    bool any = false;
    for (double x : {local.x1, local.x2})
        for (double y : {local.y1, local.y2}) box.Add(xf.Apply(x, y), any);
    // A finite box can overflow under the transform, so the answer is renewed for the box actually
    // returned.
    if (finite) *finite = IsFiniteBox(box);
    return box;
}

void ForEachPart(const DissectCadFile& d, const BaseEntityIndex* index, const CAD_META& meta, const WorldBox& near,
                 const PartFn& fn, bool references) {
    if (!meta.pEntity) return;
    Walker walker(d, index, near, fn, references);
    walker.Entity(*meta.pEntity, meta.iKind, Affine2{}, meta.pEntity->strLayer, 0);
}

// Adds to `out` without clearing it. Fills gathered in one Shape are tested together by the
// even-odd rule, so overlapping ones cancel where they overlap.
void PartShape(const CAD_ENTITY& e, int kind, const Affine2& xf, double tol, Shape& out) {
    // Curves are flattened in the part's own coordinates at the tolerance
    // the transform shrinks or stretches to `tol`.
    const double scale = xf.ScaleFactor();
    // With tol 0.5 and a scale of 10 the curve is flattened to 0.05, which the transform stretches
    // back to 0.5.
    const double localTol = scale > 0 && std::isfinite(scale) ? tol / scale : tol;
    switch (kind) {
    case CAD_KIND_LINE: case CAD_KIND_ARC: case CAD_KIND_CIRCLE: case CAD_KIND_ELLIPSE:
    case CAD_KIND_LWPOLYLINE: case CAD_KIND_SPLINE: {
        std::vector<CadPoint> pts;
        EntityPath(e, kind, localTol, pts);
        AppendTransformed(pts, xf);
        if (!pts.empty()) out.runs.push_back(std::move(pts));
        break;
    }
    case CAD_KIND_SOLID: {
        // Corners in file order; the format draws them 1-2-4-3.
        const auto& s = static_cast<const CAD_SOLID&>(e);
        // Corners (0, 0), (1, 0), (0, 1), (1, 1) taken in file order would cross over like a bow
        // tie; swapping the last two gives the square.
        out.fills.push_back({xf.Apply(s.pt[0]), xf.Apply(s.pt[1]), xf.Apply(s.pt[3]), xf.Apply(s.pt[2]), xf.Apply(s.pt[0])});
        break;
    }
    case CAD_KIND_HATCH: {
        const auto& h = static_cast<const CAD_HATCH&>(e);
        // Each loop becomes a ring of its own, so islands in a solid hatch come out as holes.
        for (const auto& loop : h.listLoops) {
            std::vector<CadPoint> ring;
            AppendHatchLoop(ring, loop, localTol);
            AppendTransformed(ring, xf);
            if (ring.empty()) continue;
            // A pattern hatch shows its boundary; a solid one its inside.
            if (h.bSolid) out.fills.push_back(std::move(ring));
            else out.runs.push_back(std::move(ring));
        }
        break;
    }
    case CAD_KIND_TEXT: case CAD_KIND_MTEXT:
        // The text's box as the model (and the renderer, when it lays the
        // text out) keeps it.
        if (IsFiniteBox({e.x1, e.y1, e.x2, e.y2})) out.fills.push_back(RectRing(e.x1, e.y1, e.x2, e.y2, xf));
        break;
    case CAD_KIND_PICTURE: {
        const auto& p = static_cast<const CAD_PICTURE&>(e);
        out.fills.push_back(RectRing(0, 0, p.iWidth, p.iHeight, xf));
        break;
    }
    case CAD_KIND_INSERT:
        out.points.push_back(xf.Apply(static_cast<const CAD_INSERT&>(e).ptInsert));
        break;
    case CAD_KIND_DIMENSION: {
        // Without its block a dimension is its definition points.
        const auto& dim = static_cast<const CAD_DIMENSION&>(e);
        out.points.push_back(xf.Apply(dim.ptDefinition));
        out.points.push_back(xf.Apply(dim.ptTextMid));
        // A point at exactly (0, 0) counts as not set and adds nothing.
        for (const CadPoint* p : {&dim.pt1, &dim.pt2, &dim.pt3, &dim.pt4})
            if (p->x != 0 || p->y != 0) out.points.push_back(xf.Apply(*p));
        break;
    }
    default:
        break;
    }
}

void ElementShape(const CCeliangLine& el, double tol, Shape& out, double markRadius) {
    const CadPoint b{el.dbBx, el.dbBy}, e{el.dbEx, el.dbEy};
    switch (el.iFlag) {
    case element_kind::kRiser:
    case element_kind::kCount:
    case element_kind::kDescription:
    case element_kind::kTrayRiser:
        // The position is added even with a disc, so a box around the centre alone still meets the
        // mark.
        out.points.push_back({el.dbPosX, el.dbPosY});
        if (markRadius > 0 && std::isfinite(markRadius)) {
            std::vector<CadPoint> ring;
            AppendCircle(ring, {el.dbPosX, el.dbPosY}, markRadius, tol);
            out.fills.push_back(std::move(ring));
        }
        return;
    case element_kind::kArea: {
        std::vector<CadPoint> ring;
        for (const auto& p : el.listPoints) ring.push_back({p.x, p.y});
        if (ring.empty()) return;
        ring.push_back(ring.front());
        out.fills.push_back(std::move(ring));
        return;
    }
    case element_kind::kArc: {
        CadPoint c;
        double r = 0, a0 = 0, a1 = 0;
        std::vector<CadPoint> pts;
        // An arc without a usable circle is measured as the straight line between its ends.
        if (ElementArc(el, c, r, a0, a1)) AppendArc(pts, c, r, a0, a1, tol);
        else pts = {b, e};
        out.runs.push_back(std::move(pts));
        break;
    }
    default:
        out.runs.push_back({b, e});
        break;
    }
    // The two bits are independent, so a value of 3 adds both extra segments. Marks and areas have
    // returned by now and get neither.
    if (el.iPointFlag & 1) out.runs.push_back({b, {el.dbBBx, el.dbBBy}});
    if (el.iPointFlag & 2) out.runs.push_back({e, {el.dbBEx, el.dbBEy}});
}

double SegmentDistance(CadPoint p, CadPoint a, CadPoint b, CadPoint* foot) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // t is the foot's place along the segment, held to 0 … 1 so that points beyond an end measure
    // to that end. For (7, 4) and the segment (0, 0)–(4, 0), t is 1.75, cut to 1, and the distance
    // is 5. A segment of no length uses its start.
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const CadPoint q{a.x + t * dx, a.y + t * dy};
    if (foot) *foot = q;
    return std::hypot(p.x - q.x, p.y - q.y);
}

bool SegmentMeetsBox(CadPoint a, CadPoint b, const WorldBox& box) {
    if (!IsFinitePoint(a) || !IsFinitePoint(b)) return false;
    // Liang–Barsky clipping of the segment to the box.
    double t0 = 0, t1 = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    // Each call cuts the stretch t0 … t1 by one side of the box; q is negative when `a` lies
    // outside that side. For (0, 0)–(4, 0) and a box from (1, −1) to (2, 1), the left side raises
    // t0 to 0.25 and the right lowers t1 to 0.5, so they meet.
    const auto clip = [&](double p, double q) {
        // Parallel to this side: the segment is within it throughout or not at all, and touching
        // counts as within.
        if (p == 0) return q >= 0;
        const double r = q / p;
        if (p < 0) {
            if (r > t1) return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0) return false;
            t1 = std::min(t1, r);
        }
        return true;
    };
    return clip(-dx, a.x - box.x1) && clip(dx, box.x2 - a.x) && clip(-dy, a.y - box.y1) && clip(dy, box.y2 - a.y);
}

// The distance is to the nearest outline or point even when `at` lies in a fill; `inside` is
// reported apart so the caller can weigh it. An empty shape is infinitely far.
double ShapeDistance(const Shape& s, CadPoint at, bool* inside) {
    if (inside) *inside = !s.fills.empty() && InsideRings(s.fills, at);
    double best = std::numeric_limits<double>::infinity();
    const auto runs = [&](const std::vector<std::vector<CadPoint>>& list) {
        for (const auto& run : list) {
            // A run of one point has no segments, so the loop below would miss it.
            if (run.size() == 1) best = std::min(best, std::hypot(at.x - run[0].x, at.y - run[0].y));
            for (size_t i = 1; i < run.size(); ++i) best = std::min(best, SegmentDistance(at, run[i - 1], run[i]));
        }
    };
    runs(s.runs);
    runs(s.fills);
    for (const auto& p : s.points) best = std::min(best, std::hypot(at.x - p.x, at.y - p.y));
    return std::isnan(best) ? std::numeric_limits<double>::infinity() : best;
}

// Expects an ordered box, x1 <= x2 and y1 <= y2; touching its edge counts. Edges are tried before
// the fill test at the end, which relies on none of them meeting the box.
bool ShapeMeetsBox(const Shape& s, const WorldBox& box) {
    const auto inBox = [&](CadPoint p) { return p.x >= box.x1 && p.x <= box.x2 && p.y >= box.y1 && p.y <= box.y2; };
    const auto runs = [&](const std::vector<std::vector<CadPoint>>& list) {
        for (const auto& run : list) {
            if (run.size() == 1 && inBox(run[0])) return true;
            for (size_t i = 1; i < run.size(); ++i)
                if (SegmentMeetsBox(run[i - 1], run[i], box)) return true;
        }
        return false;
    };
    if (runs(s.runs) || runs(s.fills)) return true;
    for (const auto& p : s.points)
        if (inBox(p)) return true;
    // A fill whose edges miss the box either covers it or lies apart.
    return !s.fills.empty() && InsideRings(s.fills, {(box.x1 + box.x2) / 2, (box.y1 + box.y2) / 2});
}

}  // namespace ordaline::cadparts
