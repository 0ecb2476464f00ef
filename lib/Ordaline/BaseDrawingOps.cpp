/*
 * Hides, shows, transforms, explodes and scales the entities of a base drawing, and shows or hides
 * the measurement elements drawn with it. Visibility rests on two independent marks, m_bHidden on
 * an entity and bOn on its layer; the routines that change them report whether anything changed.
 * TransformEntity is the shared core: ExplodeInsert reaches it through AppendParts and
 * AppendInsert, which call each other for nested blocks, and ScaleDrawing calls it directly. Pick
 * lists hold pointers into m_arrEntities, so ExplodePicked, which grows that array, carries the
 * picks over by id. ScaleDrawing checks nothing itself: ScaleStaysInReach and CanScaleDrawing are
 * separate questions to ask before it, and DrawingScaleKeep takes its work back.
 */
#include "Ordaline/BaseDrawingOps.h"

#include "Ordaline/DxfReader.h"
#include "Ordaline/Records.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace ordaline {

// Helpers of this file only; a named namespace, as unity builds put several
// sources into one translation unit.
namespace baseops {

constexpr double kPi = 3.14159265358979323846;
// Nested references deeper than this are not followed (a cycle must end).
constexpr int kMaxDepth = 32;
// More parts than this from one reference (a huge array, arrays nested in
// arrays) is not exploded: the drawing would not fit in memory.
constexpr size_t kMaxParts = 1'000'000;

double Rad(double deg) { return deg * kPi / 180; }
double Deg(double rad) { return rad * 180 / kPi; }
double Dot(CadPoint u, CadPoint v) { return u.x * v.x + u.y * v.y; }
double Cross(CadPoint u, CadPoint v) { return u.x * v.y - u.y * v.x; }
double Length(CadPoint v) { return std::hypot(v.x, v.y); }
CadPoint Dir(double deg) { return {std::cos(Rad(deg)), std::sin(Rad(deg))}; }
// Direction of a vector in degrees.
double Angle(CadPoint v) { return Deg(std::atan2(v.y, v.x)); }
// The tolerance is relative to scale but never below 1e-9: a scale of 1000 allows 1e-6, a scale of
// 0.01 still allows 1e-9. Callers pass squared lengths as the scale when they compare dot
// products.
bool Near(double value, double scale) { return std::fabs(value) <= 1e-9 * std::max(1.0, scale); }

// Compares byte by byte without regard to case. The casts to unsigned char are needed because
// tolower is undefined for negative char values, which bytes above 127 can be.
bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Whether the linear part keeps angles (a rotation and a uniform scale,
// mirrored or not).
bool IsSimilarity(const Affine2& t) {
    // c1 and c2 are the images of the unit x and y vectors. Angles survive when these are
    // perpendicular and equally long: scaling by (2, 2) gives a dot product of 0 and 4 - 4 = 0,
    // while (2, 1) gives 4 - 1 = 3 against a sum of 5 and fails.
    const CadPoint c1{t.a, t.b}, c2{t.c, t.d};
    const double s = Dot(c1, c1) + Dot(c2, c2);
    return Near(Dot(c1, c2), s) && Near(Dot(c1, c1) - Dot(c2, c2), s);
}

// The mean length scale of the transform (exact for a similarity).
double MeanScale(const Affine2& t) { return t.ScaleFactor(); }

// An ellipse given by conjugate semi-diameters U, V (point(t) = C + U cos t
// + V sin t) written with its axes: point(t) = centre + major cos u +
// ratio·perp(major) sin u with u = sigma·(t − t0).
struct EllipseAxes {
    // The vector from the centre to the end of the longer axis; ratio is the shorter axis over it,
    // at most 1. t0 is the old parameter at which the curve reaches major, and sigma is -1 when
    // the old parameter runs clockwise.
    CadPoint major;
    double ratio = 1;
    double t0 = 0;
    double sigma = 1;
};

EllipseAxes Axes(CadPoint u, CadPoint v) {
    EllipseAxes e;
    const double uu = Dot(u, u), vv = Dot(v, v), uv = Dot(u, v);
    // For U = (1, 0) and V = (0, 2) this is 0.5 * atan2(0, -3) = pi/2, so major becomes V = (0,
    // 2), minor (-1, 0), the ratio 0.5 and sigma 1.
    e.t0 = 0.5 * std::atan2(2 * uv, uu - vv);  // where |U cos t + V sin t| is largest
    const double c = std::cos(e.t0), s = std::sin(e.t0);
    e.major = {u.x * c + v.x * s, u.y * c + v.y * s};
    // The point a quarter turn of the parameter after major; at this t0 the two are perpendicular.
    const CadPoint minor{-u.x * s + v.x * c, -u.y * s + v.y * c};
    const double lm = Length(e.major);
    // The cap absorbs rounding when both axes are equally long. An ellipse collapsed to a point
    // has no axis to divide by and gets ratio 1.
    e.ratio = lm > 0 ? std::min(1.0, Length(minor) / lm) : 1;
    e.sigma = Cross(e.major, minor) < 0 ? -1 : 1;
    return e;
}

// fmod keeps the sign of its first argument, so a negative rest is lifted by one turn: -pi/2
// becomes 3pi/2.
double NormalizeRad(double a) {
    a = std::fmod(a, 2 * kPi);
    return a < 0 ? a + 2 * kPi : a;
}

// Counter-clockwise sweep in (0, 360] as the geometry routines read an arc.
double SweepDeg(double startDeg, double endDeg) {
    // From 350 to 10 fmod gives -340, which becomes a sweep of 20. Equal angles give 0 and so 360:
    // an arc that ends where it starts is read as a full circle, not as an empty one.
    double s = std::fmod(endDeg - startDeg, 360.0);
    if (s <= 1e-12) s += 360;
    return s;
}

// The arc of a circle of radius r about c from `fromDeg` sweeping `sweepDeg`
// (signed), put through t: as an ellipse, its first parameter and signed
// parameter sweep (radians).
struct EllipticArc {
    CadPoint center;
    EllipseAxes axes;
    double u0 = 0, sweep = 0;
};

EllipticArc ArcThrough(const Affine2& t, CadPoint c, double r, double fromDeg, double sweepDeg) {
    EllipticArc out;
    out.center = t.Apply(c);
    // The circle is c + (r, 0) cos t + (0, r) sin t, so the images of these two radii are
    // conjugate semi-diameters and t is still the circle's own angle. ApplyVector leaves the
    // translation out; the centre alone carries it.
    out.axes = Axes(t.ApplyVector({r, 0}), t.ApplyVector({0, r}));
    // The old start angle restated as a parameter of the new axes. With sigma -1 both start and
    // sweep change sign, so a mirrored arc comes out with a negative sweep.
    out.u0 = out.axes.sigma * (Rad(fromDeg) - out.axes.t0);
    out.sweep = out.axes.sigma * Rad(sweepDeg);
    return out;
}

EllipticArc EllipseThrough(const Affine2& t, CadPoint c, CadPoint major, double ratio, double fromRad,
                           double sweepRad) {
    EllipticArc out;
    out.center = t.Apply(c);
    // The minor semi-axis is major turned by 90 degrees times ratio. After t the two may no longer
    // be perpendicular, which is why Axes works the true axes out again.
    out.axes = Axes(t.ApplyVector(major), t.ApplyVector({-major.y * ratio, major.x * ratio}));
    out.u0 = out.axes.sigma * (fromRad - out.axes.t0);
    out.sweep = out.axes.sigma * sweepRad;
    return out;
}

std::unique_ptr<CAD_ELLIPSE> MakeEllipse(const CAD_ENTITY& from, const EllipticArc& arc) {
    auto e = std::make_unique<CAD_ELLIPSE>();
    // Copies the whole common part, so the ellipse keeps the id, layer, colour, line type, marks
    // and extent box of the entity it replaces.
    static_cast<CAD_ENTITY&>(*e) = from;
    e->ptCenter = arc.center;
    e->ptMajor = arc.axes.major;
    e->dbRatio = arc.axes.ratio;
    // Counter-clockwise from the lower parameter.
    const double start = arc.sweep >= 0 ? arc.u0 : arc.u0 + arc.sweep;
    // A negative sweep is walked from its far end: u0 = 1 with sweep -0.5 gives 0.5 to 1. The end
    // is the start plus the length of the sweep, so it may exceed 2pi but is never below the
    // start.
    e->dbStartParam = NormalizeRad(start);
    e->dbEndParam = e->dbStartParam + std::min(std::fabs(arc.sweep), 2 * kPi);
    return e;
}

// A polyline's vertices through t. Under a similarity bulges keep their
// size and change sign with a mirror; otherwise a bulged segment (an
// elliptic arc now) becomes short straight ones.
std::vector<CAD_LPLINE_POS> Vertices(const std::vector<CAD_LPLINE_POS>& in, bool closed, const Affine2& t) {
    const bool similar = IsSimilarity(t);
    const double s = MeanScale(t);
    const double sign = t.Mirrored() ? -1 : 1;
    std::vector<CAD_LPLINE_POS> out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        const CAD_LPLINE_POS& v = in[i];
        CAD_LPLINE_POS w = v;
        const CadPoint p = t.Apply(v.x, v.y);
        w.x = p.x;
        w.y = p.y;
        w.dbStartWidth = v.dbStartWidth * s;
        w.dbEndWidth = v.dbEndWidth * s;
        // The last vertex of an open polyline has no segment after it, so its bulge must not be
        // flattened towards the first vertex.
        const bool lastOpen = !closed && i + 1 == in.size();
        if (similar || v.dbBulge == 0 || lastOpen) {
            w.dbBulge = lastOpen && !similar ? 0 : v.dbBulge * sign;
            out.push_back(w);
            continue;
        }
        // The index wraps round, so in a closed polyline the last vertex's bulge spans back to the
        // first vertex.
        const CAD_LPLINE_POS& q = in[(i + 1) % in.size()];
        CadPoint center;
        double radius = 0, a0 = 0, a1 = 0;
        std::vector<CadPoint> pts;
        // The arc is flattened in source coordinates and its points are put through t afterwards,
        // as the image is no longer circular. The tolerance passed follows the radius. When
        // BulgeArc yields no arc, pts stays empty and the segment becomes one straight piece.
        if (BulgeArc({v.x, v.y}, {q.x, q.y}, v.dbBulge, center, radius, a0, a1))
            AppendBulge(pts, {v.x, v.y}, {q.x, q.y}, v.dbBulge, radius * 1e-3);
        w.dbBulge = 0;
        // The pieces below are copies of w, so the whole flattened segment carries its start
        // width.
        w.dbEndWidth = w.dbStartWidth;
        out.push_back(w);
        // The points after v up to q; q itself is the next vertex.
        for (size_t k = 0; k + 1 < pts.size(); ++k) {
            CAD_LPLINE_POS m = w;
            const CadPoint pm = t.Apply(pts[k]);
            m.x = pm.x;
            m.y = pm.y;
            out.push_back(m);
        }
    }
    return out;
}

void TransformArcEdge(CAD_HATCH_EDGE& edge, const Affine2& t) {
    // Where the edge starts and which way it turns, as the loop routine
    // walks it: a clockwise edge runs from −start down to −end.
    const double from = edge.bCcw ? edge.dbStartAngle : -edge.dbStartAngle;
    // A clockwise edge stored as 10 to 50 starts at -10 and has a sweep of -SweepDeg(-50, -10) =
    // -40, which takes it to -50.
    const double sweep = edge.bCcw ? SweepDeg(edge.dbStartAngle, edge.dbEndAngle)
                                   : -SweepDeg(-edge.dbEndAngle, -edge.dbStartAngle);
    double from2 = 0, sweep2 = 0;
    if (IsSimilarity(t)) {
        edge.ptCenter = t.Apply(edge.ptCenter);
        edge.dbRadius *= MeanScale(t);
        // Under a similarity the start direction alone has to be mapped: the sweep keeps its size
        // and changes sign with a mirror.
        from2 = Angle(t.ApplyVector(Dir(from)));
        sweep2 = t.Mirrored() ? -sweep : sweep;
    } else {
        const EllipticArc arc = ArcThrough(t, edge.ptCenter, edge.dbRadius, from, sweep);
        // The circle has become an ellipse, so the edge changes to the type TransformHatch treats
        // as elliptic. Its angles are from now on ellipse parameters in degrees, measured from
        // ptMajor.
        edge.iType = 3;
        edge.ptCenter = arc.center;
        edge.ptMajor = arc.axes.major;
        edge.dbRatio = arc.axes.ratio;
        from2 = Deg(arc.u0);
        sweep2 = Deg(arc.sweep);
    }
    // Writes the signed result back in the stored form, where a clockwise edge keeps its angles
    // negated. A counter-clockwise 10 to 50 mirrored in the x axis has from2 = -10 and sweep2 =
    // -40 and is stored as clockwise 10 to 50.
    edge.bCcw = sweep2 >= 0 ? 1 : 0;
    edge.dbStartAngle = edge.bCcw ? from2 : -from2;
    edge.dbEndAngle = edge.bCcw ? from2 + sweep2 : -(from2 + sweep2);
}

void TransformEllipseEdge(CAD_HATCH_EDGE& edge, const Affine2& t) {
    // Equal angles stand for the whole ellipse. The other two cases measure the sweep in the
    // direction the edge turns, as TransformArcEdge does.
    const double span = edge.dbStartAngle == edge.dbEndAngle ? 360
                        : edge.bCcw                        ? SweepDeg(edge.dbStartAngle, edge.dbEndAngle)
                                                           : SweepDeg(-edge.dbEndAngle, -edge.dbStartAngle);
    const double from = edge.bCcw ? edge.dbStartAngle : -edge.dbStartAngle;
    const double sweep = edge.bCcw ? span : -span;
    const EllipticArc arc = EllipseThrough(t, edge.ptCenter, edge.ptMajor, edge.dbRatio, Rad(from), Rad(sweep));
    edge.ptCenter = arc.center;
    edge.ptMajor = arc.axes.major;
    edge.dbRatio = arc.axes.ratio;
    const double from2 = Deg(arc.u0), sweep2 = Deg(arc.sweep);
    edge.bCcw = sweep2 >= 0 ? 1 : 0;
    edge.dbStartAngle = edge.bCcw ? from2 : -from2;
    edge.dbEndAngle = edge.bCcw ? from2 + sweep2 : -(from2 + sweep2);
    // Equal angles are the form that the first case of span reads back as 360 degrees, so a whole
    // ellipse survives repeated transforms.
    if (std::fabs(span) >= 360) edge.dbEndAngle = edge.dbStartAngle;  // stays whole
}

void TransformHatch(CAD_HATCH& h, const Affine2& t) {
    for (auto& loop : h.listLoops)
        for (auto& edge : loop.listEdges) {
            switch (edge.iType) {
            case 0:
                // A boundary loop is passed as closed, so a bulge on the last vertex is followed
                // back to the first one.
                edge.listVertices = Vertices(edge.listVertices, true, t);
                break;
            case 1:
                edge.pt1 = t.Apply(edge.pt1);
                edge.pt2 = t.Apply(edge.pt2);
                break;
            case 2:
                TransformArcEdge(edge, t);
                break;
            case 3:
                TransformEllipseEdge(edge, t);
                break;
            case 4:
                // Moving the control and fit points is enough, because an affine map of a
                // B-spline's control points maps the curve itself.
                for (auto& p : edge.listControlPoints) p = t.Apply(p);
                for (auto& p : edge.listFitPoints) p = t.Apply(p);
                break;
            default:
                break;
            }
        }
    h.ptOrigin = t.Apply(h.ptOrigin);
    // The pattern has one scale and one angle, so an uneven transform is met by its mean scale and
    // by where the pattern's direction goes.
    h.dbScale *= MeanScale(t);
    h.dbAngle = Angle(t.ApplyVector(Dir(h.dbAngle)));
}

// A text's baseline frame through t: the new angle, height (measured
// square to the baseline), width factor and oblique angle, and whether the
// glyphs come out mirrored.
struct TextFrame {
    double angle = 0, height = 0, widthScale = 1, oblique = 0;
    double baseline = 1;  // how a length along the baseline scales
    bool mirrored = false;
};

TextFrame TextThrough(const Affine2& t, double angleDeg, double height, double obliqueDeg) {
    TextFrame f;
    const CadPoint dir = Dir(angleDeg), up = Dir(angleDeg + 90);
    // The slant is how far a glyph leans along the baseline per unit of height. Oblique angles of
    // 85 degrees and more count as upright, as the tangent grows without bound towards 90.
    const double slant = std::fabs(obliqueDeg) < 85 ? std::tan(Rad(obliqueDeg)) : 0;
    const CadPoint d2 = t.ApplyVector(dir);
    const CadPoint v2 = t.ApplyVector({up.x + slant * dir.x, up.y + slant * dir.y});  // a glyph's upright per unit height
    const double len = Length(d2);
    // A baseline squeezed to a point has no direction, so the text keeps its old angle, height and
    // oblique angle.
    if (len == 0) return {angleDeg, height, 1, obliqueDeg, 1, false};
    const CadPoint dn{d2.x / len, d2.y / len};
    // The part of the glyph's upright that stands square to the new baseline, on its left side. It
    // turns negative when the transform mirrors, as the upright then falls on the other side.
    double h = Dot(v2, {-dn.y, dn.x});
    f.mirrored = h < 0;
    h = std::fabs(h);
    f.angle = Angle(d2);
    f.baseline = len;
    f.height = height * h;
    // Glyph width is height times width factor, so the factor must make up for the difference
    // between the two scales. Scaling horizontal text by (2, 1) gives len = 2 and h = 1: the
    // height stays and the width factor doubles. An oblique angle of 45 degrees becomes atan(2),
    // about 63.4.
    f.widthScale = h > 0 ? len / h : 1;
    f.oblique = h > 0 ? Deg(std::atan(Dot(v2, dn) / h)) : obliqueDeg;
    return f;
}

bool TransformInsert(CAD_INSERT& ins, const Affine2& t) {
    // A scale of 0 is read as 1.
    const double sx = ins.dbScaleX == 0 ? 1 : ins.dbScaleX;
    const double sy = ins.dbScaleY == 0 ? 1 : ins.dbScaleY;
    Affine2 m = t;
    // The translation is cleared so that l holds the pure linear map of the block's axes; the
    // insertion point takes the full t further down.
    m.tx = m.ty = 0;
    const Affine2 rotated = m * Affine2::Rotate(ins.dbAngle);
    const Affine2 l = rotated * Affine2::Scale(sx, sy);
    const CadPoint c1{l.a, l.b}, c2{l.c, l.d};
    const double norm = Dot(c1, c1) + Dot(c2, c2);
    // A reference can hold one angle and two scales, so its axes must stay perpendicular. One
    // turned by 45 degrees and scaled by (2, 1) gets a dot product of -2 + 0.5 = -1.5 and is
    // refused, while an unturned one fits.
    if (!Near(Dot(c1, c2), norm)) return false;
    // The reference's own mirror stays in its X scale where it was.
    const double phi = ins.dbScaleX < 0 ? std::atan2(-c1.y, -c1.x) : std::atan2(c1.y, c1.x);
    // y lies to the left of x, so a mirror shows up as a negative dbScaleY below: flipping y on an
    // unscaled, unturned reference gives c2 = (0, -1) and a Y scale of -1.
    const CadPoint x{std::cos(phi), std::sin(phi)}, y{-std::sin(phi), std::cos(phi)};
    double colSpacing = ins.dbColSpacing, rowSpacing = ins.dbRowSpacing;
    if (ins.iCols > 1 || ins.iRows > 1) {
        // The array's steps run along the reference's axes and must still.
        const CadPoint v1 = rotated.ApplyVector({ins.dbColSpacing, 0});
        const CadPoint v2 = rotated.ApplyVector({0, ins.dbRowSpacing});
        if (!Near(Dot(v1, y), Dot(v1, v1)) || !Near(Dot(v2, x), Dot(v2, v2))) return false;
        // The spacings are signed: a step that runs against the new axis becomes a negative
        // spacing.
        colSpacing = Dot(v1, x);
        rowSpacing = Dot(v2, y);
    } else {
        colSpacing *= MeanScale(t);
        rowSpacing *= MeanScale(t);
    }
    // Nothing is written before this point, so a refusal above leaves the reference as it was.
    ins.ptInsert = t.Apply(ins.ptInsert);
    ins.dbAngle = Deg(phi);
    ins.dbScaleX = Dot(c1, x);
    ins.dbScaleY = Dot(c2, y);
    ins.dbColSpacing = colSpacing;
    ins.dbRowSpacing = rowSpacing;
    return true;
}

// What a part of a block takes from the reference (or dimension) it is
// drawn through.
void ResolveByBlock(CAD_ENTITY& part, const CAD_ENTITY& owner) {
    // Colour 0 without a true colour, layer "0", line type BYBLOCK and line weight -2 each mean
    // "as the owner has it". An owner that is itself nested must be resolved first, so that the
    // values pass down through all levels.
    if (part.iColor == 0 && part.iTrueColor < 0) {
        part.iColor = owner.iColor;
        part.iTrueColor = owner.iTrueColor;
    }
    if (part.strLayer == "0") part.strLayer = owner.strLayer;
    if (SameText(part.strLineType, "BYBLOCK")) part.strLineType = owner.strLineType;
    if (part.iLineWeight == -2) part.iLineWeight = owner.iLineWeight;
}

// Declared ahead because AppendInsert and AppendParts call each other.
void AppendParts(DissectCadFile& d, const CAD_BLOCK& block, const Affine2& t, const CAD_ENTITY& owner, int depth,
                 std::vector<CAD_META>& out);

// A nested reference (already resolved against its owner) put through t: a
// reference when that can be written, else its own parts.
void AppendInsert(DissectCadFile& d, const CAD_INSERT& nested, const Affine2& t, int depth,
                  std::vector<CAD_META>& out) {
    // Works on a clone, so the untouched nested reference is still there for the fallback when
    // TransformInsert refuses.
    auto clone = std::make_unique<CAD_INSERT>(nested);
    if (TransformInsert(*clone, t)) {
        clone->id = d.NewId();
        CAD_META meta;
        meta.iKind = CAD_KIND_INSERT;
        meta.pEntity = std::move(clone);
        out.push_back(std::move(meta));
        return;
    }
    // Without a linked block, or at the depth limit, the nested reference contributes nothing. The
    // limit is what ends a block that contains itself.
    if (!nested.pBlock || depth >= kMaxDepth) return;
    // Counts of 0 or less are treated as one cell. In the product below InsertTransform acts first
    // and t afterwards, and the nested reference becomes the owner its parts are resolved against.
    for (int col = 0; col < std::max(1, nested.iCols); ++col)
        for (int row = 0; row < std::max(1, nested.iRows); ++row)
            AppendParts(d, *nested.pBlock, t * InsertTransform(nested, *nested.pBlock, col, row), nested, depth + 1,
                        out);
}

void AppendParts(DissectCadFile& d, const CAD_BLOCK& block, const Affine2& t, const CAD_ENTITY& owner, int depth,
                 std::vector<CAD_META>& out) {
    for (const CAD_META& src : block.listEntities) {
        // The list may grow to one entry past the limit before this stops it. ExplodeInsert relies
        // on that extra entry to tell an overrun from a result that just fits.
        if (out.size() > kMaxParts) return;
        if (!src.pEntity || src.iKind == CAD_KIND_PICTURE) continue;
        // The block is shared by its references, so its entities are cloned and never changed
        // here.
        std::unique_ptr<CAD_ENTITY> copy = src.pEntity->Clone();
        ResolveByBlock(*copy, owner);
        copy->m_bPicked = 0;
        copy->m_bHidden = 0;
        if (src.iKind == CAD_KIND_INSERT) {
            AppendInsert(d, static_cast<const CAD_INSERT&>(*copy), t, depth, out);
            continue;
        }
        if (src.iKind == CAD_KIND_DIMENSION) {
            // A dimension is drawn by its block, in its owner's units: its
            // parts are what the user saw.
            const auto& dim = static_cast<const CAD_DIMENSION&>(*copy);
            // The same t is passed on, with no insertion transform. A dimension without a block,
            // or one at the depth limit, falls through and is transformed as a dimension.
            if (dim.pBlock && depth < kMaxDepth) {
                AppendParts(d, *dim.pBlock, t, dim, depth + 1, out);
                continue;
            }
        }
        CAD_META meta;
        meta.iKind = src.iKind;
        meta.pEntity = std::move(copy);
        // Kinds that TransformEntity refuses are left out, and an id is taken only for a part that
        // stays.
        if (!TransformEntity(meta, t)) continue;
        meta.pEntity->id = d.NewId();
        out.push_back(std::move(meta));
    }
}

bool IsPickable(const CAD_META* meta) { return meta && meta->pEntity; }

// Unpicks one entry (and a dimension's drawn parts, which its pick marks too).
void Unpick(CAD_META& meta) {
    if (!meta.pEntity) return;
    meta.pEntity->m_bPicked = 0;
    if (meta.iKind == CAD_KIND_DIMENSION)
        if (CAD_BLOCK* block = static_cast<CAD_DIMENSION&>(*meta.pEntity).pBlock)
            for (auto& part : block->listEntities)
                if (part.pEntity) part.pEntity->m_bPicked = 0;
}

// The layer entry of a name, added (as the layer reads from the file's
// defaults) when the table lacks it.
CAD_LAYER& LayerEntry(DissectCadFile& d, const std::string& name) {
    if (CAD_LAYER* layer = d.FindLayer(name)) return *layer;
    CAD_LAYER& layer = d.m_mapLayers[name];
    layer.strName = name;
    return layer;
}

double TextHeight(const CAD_META& meta) {
    // The entity must be present and its kind TEXT or MTEXT: anything that is not TEXT is cast to
    // CAD_MTEXT unchecked.
    if (meta.iKind == CAD_KIND_TEXT) return static_cast<const CAD_TEXT&>(*meta.pEntity).dbHeight;
    return static_cast<const CAD_MTEXT&>(*meta.pEntity).dbHeight;
}

// Whether `other` is of the same sort as the picked `model` for hiding alike.
bool SameSort(const CAD_META& model, const CAD_META& other) {
    // Both entries must hold an entity. Layer names are compared without regard to case, the block
    // names below exactly.
    if (model.iKind != other.iKind || !SameText(model.pEntity->strLayer, other.pEntity->strLayer)) return false;
    if (model.iKind == CAD_KIND_INSERT)
        return static_cast<const CAD_INSERT&>(*model.pEntity).strBlockName ==
               static_cast<const CAD_INSERT&>(*other.pEntity).strBlockName;
    if (model.iKind == CAD_KIND_TEXT || model.iKind == CAD_KIND_MTEXT) {
        const double a = TextHeight(model), b = TextHeight(other);
        // The tolerance is relative to the larger height, about 2.5e-9 for a height of 2.5; two
        // heights of 0 count as equal.
        return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b));
    }
    return true;
}

// Scales about the origin. A positive f keeps the order of the box's corners.
void ScaleBox(CAD_ENTITY& e, double f) {
    e.x1 *= f;
    e.y1 *= f;
    e.x2 *= f;
    e.y2 *= f;
}

}  // namespace baseops

// ---- picks ------------------------------------------------------------------------------------

void UnpickAll(std::vector<CAD_META*>& picked) {
    for (CAD_META* meta : picked)
        if (meta) baseops::Unpick(*meta);
    picked.clear();
}

void DropHiddenPicks(const DissectCadFile& d, std::vector<CAD_META*>& picked) {
    // The pick marks are cleared before an entry leaves the list, so no entity stays marked
    // without being listed. Null entries are dropped as well.
    std::erase_if(picked, [&](CAD_META* meta) {
        if (meta && d.IsShown(*meta)) return false;
        if (meta) baseops::Unpick(*meta);
        return true;
    });
}

// ---- base-drawing visibility -------------------------------------------------------------------

bool HidePicked(DissectCadFile&, std::vector<CAD_META*>& picked) {
    bool changed = false;
    for (CAD_META* meta : picked)
        if (baseops::IsPickable(meta) && !meta->pEntity->m_bHidden) {
            meta->pEntity->m_bHidden = 1;
            changed = true;
        }
    UnpickAll(picked);
    return changed;
}

bool HideLayersOfPicked(DissectCadFile& d, std::vector<CAD_META*>& picked) {
    bool changed = false;
    for (CAD_META* meta : picked) {
        if (!baseops::IsPickable(meta)) continue;
        CAD_LAYER& layer = baseops::LayerEntry(d, meta->pEntity->strLayer);
        // The old state is read before the layer is switched off, so further picks on the same
        // layer add no change.
        changed |= layer.bOn != 0;
        layer.bOn = 0;
    }
    UnpickAll(picked);
    return changed;
}

bool HideSameAsPicked(DissectCadFile& d, std::vector<CAD_META*>& picked) {
    // Null and empty picks are left out here because SameSort dereferences both of its arguments.
    std::vector<const CAD_META*> models;
    for (CAD_META* meta : picked)
        if (baseops::IsPickable(meta)) models.push_back(meta);
    bool changed = false;
    for (auto& meta : d.m_arrEntities) {
        // The loop covers the whole entity array, so a picked entity is hidden through matching
        // itself; entities already hidden don't count as a change.
        if (!meta.pEntity || meta.pEntity->m_bHidden) continue;
        for (const CAD_META* model : models)
            if (baseops::SameSort(*model, meta)) {
                meta.pEntity->m_bHidden = 1;
                changed = true;
                break;
            }
    }
    UnpickAll(picked);
    return changed;
}

bool ShowOnlyPicked(DissectCadFile& d, std::vector<CAD_META*>& picked) {
    // Entries are recognised by address, so the picks must point into m_arrEntities itself.
    std::unordered_set<const CAD_META*> keep;
    for (CAD_META* meta : picked)
        if (baseops::IsPickable(meta)) keep.insert(meta);
    // With nothing picked the loop below would hide the whole drawing.
    if (keep.empty()) return false;
    bool changed = false;
    for (auto& meta : d.m_arrEntities) {
        if (!meta.pEntity) continue;
        // Works both ways: a picked entity that was hidden is shown again. Layers are not touched,
        // and the picks stay as they are.
        const unsigned char hidden = keep.count(&meta) ? 0 : 1;
        changed |= meta.pEntity->m_bHidden != hidden;
        meta.pEntity->m_bHidden = hidden;
    }
    return changed;
}

bool ShowOnlyLayersOfPicked(DissectCadFile& d, std::vector<CAD_META*>& picked) {
    std::vector<std::string> keep;
    for (CAD_META* meta : picked)
        if (baseops::IsPickable(meta)) keep.push_back(meta->pEntity->strLayer);
    if (keep.empty()) return false;
    // Every layer an entity uses gets an entry, so that "off" can be said of it.
    for (const auto& meta : d.m_arrEntities)
        if (meta.pEntity) baseops::LayerEntry(d, meta.pEntity->strLayer);
    bool changed = false;
    for (auto& [name, layer] : d.m_mapLayers) {
        // Layer names are matched without regard to case, so an entity's spelling of the name may
        // differ from the table's key.
        const bool on = std::any_of(keep.begin(), keep.end(),
                                    [&name = name](const std::string& k) { return baseops::SameText(k, name); });
        changed |= (layer.bOn != 0) != on;
        layer.bOn = on ? 1 : 0;
    }
    // A layer switched on does not lift an entity's own m_bHidden, so a pick can still be
    // invisible and must leave the list.
    DropHiddenPicks(d, picked);
    return changed;
}

bool ShowAllBase(DissectCadFile& d) {
    bool changed = false;
    for (auto& meta : d.m_arrEntities)
        if (meta.pEntity && meta.pEntity->m_bHidden) {
            meta.pEntity->m_bHidden = 0;
            changed = true;
        }
    // Both marks have to be lifted, since either one alone can keep an entity from being seen.
    for (auto& [name, layer] : d.m_mapLayers) {
        changed |= layer.bOn == 0;
        layer.bOn = 1;
    }
    return changed;
}

// ---- transforms ---------------------------------------------------------------------------------

bool TransformEntity(CAD_META& meta, const Affine2& t) {
    // An empty entry counts as done. A false result means the entity was not changed. The extent
    // box x1 to y2 is not updated here; ScaleDrawing does that with ScaleBox.
    if (!meta.pEntity) return true;
    CAD_ENTITY& e = *meta.pEntity;
    const double s = baseops::MeanScale(t);
    switch (meta.iKind) {
    case CAD_KIND_LINE: {
        auto& l = static_cast<CAD_LINE&>(e);
        l.ptBegin = t.Apply(l.ptBegin);
        l.ptEnd = t.Apply(l.ptEnd);
        return true;
    }
    case CAD_KIND_ARC: {
        auto& a = static_cast<CAD_ARC&>(e);
        // Taken before the angles are overwritten below.
        const double sweep = baseops::SweepDeg(a.dbStartAngle, a.dbEndAngle);
        if (!baseops::IsSimilarity(t)) {
            // The ellipse is built completely before the assignment frees the old arc, so a and e
            // must not be used after this line.
            meta.pEntity = baseops::MakeEllipse(a, baseops::ArcThrough(t, a.ptCenter, a.dbRadius, a.dbStartAngle, sweep));
            meta.iKind = CAD_KIND_ELLIPSE;
            return true;
        }
        // A mirror turns the arc the other way: it now runs counter-clockwise
        // from the image of its end.
        const double from = baseops::Angle(t.ApplyVector(baseops::Dir(t.Mirrored() ? a.dbEndAngle : a.dbStartAngle)));
        // Example: an arc from 0 to 90 mirrored in the y axis starts at the image of its 90 degree
        // end, which is still 90, and runs to 180.
        a.ptCenter = t.Apply(a.ptCenter);
        a.dbRadius *= s;
        a.dbStartAngle = from;
        a.dbEndAngle = from + sweep;
        return true;
    }
    case CAD_KIND_CIRCLE: {
        auto& c = static_cast<CAD_CIRCLE&>(e);
        if (!baseops::IsSimilarity(t)) {
            meta.pEntity = baseops::MakeEllipse(c, baseops::ArcThrough(t, c.ptCenter, c.dbRadius, 0, 360));
            meta.iKind = CAD_KIND_ELLIPSE;
            return true;
        }
        c.ptCenter = t.Apply(c.ptCenter);
        c.dbRadius *= s;
        return true;
    }
    case CAD_KIND_ELLIPSE: {
        auto& el = static_cast<CAD_ELLIPSE&>(e);
        // Equal parameters, or a difference of a whole turn, mean the full ellipse, as for arcs.
        double span = std::fmod(el.dbEndParam - el.dbStartParam, 2 * baseops::kPi);
        if (span <= 1e-12) span += 2 * baseops::kPi;
        meta.pEntity =
            baseops::MakeEllipse(el, baseops::EllipseThrough(t, el.ptCenter, el.ptMajor, el.dbRatio, el.dbStartParam, span));
        return true;
    }
    case CAD_KIND_LWPOLYLINE: {
        auto& p = static_cast<CAD_LWPOLYLINE&>(e);
        p.listPoints = baseops::Vertices(p.listPoints, p.IsClosed(), t);
        p.dbWidth *= s;
        return true;
    }
    case CAD_KIND_DIMENSION: {
        auto& dim = static_cast<CAD_DIMENSION&>(e);
        dim.ptDefinition = t.Apply(dim.ptDefinition);
        dim.ptTextMid = t.Apply(dim.ptTextMid);
        // A point at exactly (0, 0) counts as not set and stays there. The dimension's drawn parts
        // live in its block and do not move with this call.
        for (CadPoint* p : {&dim.pt1, &dim.pt2, &dim.pt3, &dim.pt4})
            if (p->x != 0 || p->y != 0) *p = t.Apply(*p);
        dim.dbAngle = baseops::Angle(t.ApplyVector(baseops::Dir(dim.dbAngle)));
        dim.dbLeader *= s;
        return true;
    }
    case CAD_KIND_TEXT: {
        auto& text = static_cast<CAD_TEXT&>(e);
        const baseops::TextFrame f = baseops::TextThrough(t, text.dbAngle, text.dbHeight, text.dbOblique);
        text.ptInsert = t.Apply(text.ptInsert);
        text.ptAlign = t.Apply(text.ptAlign);
        text.dbAngle = f.angle;
        text.dbHeight = f.height;
        // Multiplied, not replaced, because f.widthScale is the change relative to the old factor.
        text.dbWidthFactor *= f.widthScale;
        text.dbOblique = f.oblique;
        // Mirrored glyphs are the same glyphs upside down along the new baseline.
        if (f.mirrored) text.iGenerationFlags ^= 4;
        return true;
    }
    case CAD_KIND_MTEXT: {
        // Paragraph text has no mirrored form; it stays readable along its
        // new baseline.
        auto& text = static_cast<CAD_MTEXT&>(e);
        const baseops::TextFrame f = baseops::TextThrough(t, text.dbAngle, text.dbHeight, 0);
        text.ptInsert = t.Apply(text.ptInsert);
        // The column width runs along the baseline: scaling unturned text by (2, 1) doubles it and
        // leaves the height alone.
        text.dbWidth *= f.baseline;
        text.dbAngle = f.angle;
        text.dbHeight = f.height;
        return true;
    }
    case CAD_KIND_INSERT:
        return baseops::TransformInsert(static_cast<CAD_INSERT&>(e), t);
    case CAD_KIND_SOLID: {
        auto& sol = static_cast<CAD_SOLID&>(e);
        for (auto& p : sol.pt) p = t.Apply(p);
        return true;
    }
    case CAD_KIND_SPLINE: {
        // A B-spline's image is the spline of its control points' images.
        auto& sp = static_cast<CAD_SPLINE&>(e);
        for (auto& p : sp.listControlPoints) p = t.Apply(p);
        for (auto& p : sp.listFitPoints) p = t.Apply(p);
        return true;
    }
    case CAD_KIND_HATCH:
        baseops::TransformHatch(static_cast<CAD_HATCH&>(e), t);
        return true;
    // Other kinds, pictures among them, are left as they are; AppendParts drops a part for which
    // this returns false.
    default:
        return false;
    }
}

// ---- exploding --------------------------------------------------------------------------------

std::vector<CAD_META> ExplodeInsert(DissectCadFile& d, const CAD_META& insert) {
    std::vector<CAD_META> parts;
    if (insert.iKind != CAD_KIND_INSERT || !insert.pEntity) return parts;
    const auto& ins = static_cast<const CAD_INSERT&>(*insert.pEntity);
    // The linked block comes first; the lookup by name serves references that have no link.
    const CAD_BLOCK* block = ins.pBlock ? ins.pBlock : d.FindBlock(ins.strBlockName);
    if (!block) return parts;
    const int cols = std::max(1, ins.iCols), rows = std::max(1, ins.iRows);
    // Computed in double because the product can overflow an int: 100000 columns by 100000 rows is
    // 1e10. It counts just the outer block's entries, so nested arrays need the second check after
    // the loop.
    if (static_cast<double>(cols) * rows * std::max<size_t>(1, block->listEntities.size()) > baseops::kMaxParts) return parts;
    for (int col = 0; col < cols; ++col)
        for (int row = 0; row < rows; ++row)
            baseops::AppendParts(d, *block, InsertTransform(ins, *block, col, row), ins, 0, parts);
    // An overrun yields no parts at all rather than a cut-off drawing.
    if (parts.size() > baseops::kMaxParts) parts.clear();
    return parts;
}

int ExplodePicked(DissectCadFile& d, std::vector<CAD_META*>& picked) {
    // Parts are collected apart from the drawing first: adding them to m_arrEntities while the
    // loop runs could move the array and leave the pointers in picked dangling.
    std::vector<CAD_META> parts;
    std::vector<std::uint64_t> kept;  // the other picks, by identifier: the array is about to move
    int exploded = 0;
    for (CAD_META* meta : picked) {
        if (!baseops::IsPickable(meta)) continue;
        if (meta->iKind != CAD_KIND_INSERT) {
            kept.push_back(meta->pEntity->id);
            continue;
        }
        std::vector<CAD_META> mine = ExplodeInsert(d, *meta);
        if (mine.empty()) {
            kept.push_back(meta->pEntity->id);  // no block, an empty one, or too many parts
            continue;
        }
        baseops::Unpick(*meta);
        // The exploded reference stays in the array, hidden, and is not erased.
        meta->pEntity->m_bHidden = 1;
        ++exploded;
        for (auto& part : mine) parts.push_back(std::move(part));
    }
    // Nothing was exploded, so the pick list is still valid and stays unchanged.
    if (exploded == 0) return 0;
    picked.clear();
    std::vector<std::uint64_t> partIds;
    partIds.reserve(parts.size());
    for (auto& part : parts) {
        part.pEntity->m_bPicked = 1;
        // The id is read before the move below, which leaves part without its entity; the saved
        // state's list therefore takes it from partIds.
        partIds.push_back(part.pEntity->id);
        d.m_arrEntities.push_back(std::move(part));
        d.m_savedState.listHidden.push_back(partIds.back());
    }
    // The index holds pointers into the array, so it is rebuilt once all parts are in and before
    // the picks are looked up again.
    d.RebuildIndex();
    d.ComputeExtents();
    for (std::uint64_t id : kept)
        if (auto it = d.m_mapIndex.find(id); it != d.m_mapIndex.end()) picked.push_back(it->second);
    for (std::uint64_t id : partIds)
        if (auto it = d.m_mapIndex.find(id); it != d.m_mapIndex.end()) picked.push_back(it->second);
    return exploded;
}

// ---- whole-drawing scale -----------------------------------------------------------------------

std::optional<double> ParseScaleFactor(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    const size_t last = text.find_last_not_of(" \t");
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    // The blanks were trimmed above because from_chars does not skip leading white space either. A
    // lone "+" leaves an empty range, which fails to parse.
    if (*begin == '+') ++begin;  // from_chars takes no plus sign
    double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // The whole text must be a number: "2,5" stops at the comma and is refused, while " +2.5 "
    // gives 2.5. Written as !(value > 0), the test turns down zero and negative values; "inf" and
    // "nan" fall to isfinite.
    if (ec != std::errc() || ptr != end || !std::isfinite(value) || !(value > 0)) return std::nullopt;
    return value;
}

bool ScaleStaysInReach(const DissectCadFile& d, const std::vector<CCeliangLine*>& current, double factor) {
    // The limit itself is still in reach. A NaN fails the comparison and so counts as out of
    // reach.
    const auto inReach = [factor](double v) { return std::fabs(v * factor) <= kFarCoordinate; };
    const auto elementInReach = [&](const CCeliangLine* e) {
        if (!e) return true;
        // These are the fields that ScaleElement multiplies; a field added there needs to be added
        // here too.
        for (double v : {e->dbBx, e->dbBy, e->dbEx, e->dbEy, e->dbPosX, e->dbPosY, e->dbRadii, e->dbBBx, e->dbBBy,
                         e->dbBEx, e->dbBEy})
            if (!inReach(v)) return false;
        return std::all_of(e->listPoints.begin(), e->listPoints.end(),
                           [&](const auto& p) { return inReach(p.x) && inReach(p.y); });
    };
    // The base drawing is judged by its extents, not entity by entity.
    for (double v : {d.dbMinX, d.dbMinY, d.dbMaxX, d.dbMaxY, d.dbDimTextHeight})
        if (!inReach(v)) return false;
    return std::all_of(d.m_mapCeliang.begin(), d.m_mapCeliang.end(),
                       [&](const auto& entry) { return elementInReach(entry.second); }) &&
           std::all_of(current.begin(), current.end(), elementInReach);
}

bool CanScaleDrawing(const DissectCadFile& d) {
    // ScaleDrawing passes over pictures, so one would keep its old size under the scaled entities.
    if (!d.m_strPicture.empty()) return false;
    return std::none_of(d.m_arrEntities.begin(), d.m_arrEntities.end(),
                        [](const CAD_META& m) { return m.iKind == CAD_KIND_PICTURE; });
}

void DrawingScaleKeep::Restore(DissectCadFile& d) {
    if (!m_kept) return;
    // Swaps the saved clones back into the same entries, so m_arrEntities and the block lists must
    // not have moved since ScaleDrawing. The kinds need no restoring, as an even scale never turns
    // an arc or circle into an ellipse. Changes made by ScaleElement are not covered.
    for (auto& [meta, entity] : m_entities) std::swap(meta->pEntity, entity);
    m_entities.clear();
    d.dbMinX = m_minX;
    d.dbMinY = m_minY;
    d.dbMaxX = m_maxX;
    d.dbMaxY = m_maxY;
    d.dbDimTextHeight = m_dimTextHeight;
    m_kept = false;
}

void ScaleDrawing(DissectCadFile& d, double factor, DrawingScaleKeep* keep) {
    const Affine2 t = Affine2::Scale(factor, factor);
    const auto scale = [&](CAD_META& meta) {
        // The clone is stored before the entity changes, so if cloning fails halfway, the entities
        // scaled so far can all be restored.
        if (keep) keep->m_entities.emplace_back(&meta, meta.pEntity->Clone());
        TransformEntity(meta, t);
        baseops::ScaleBox(*meta.pEntity, factor);
    };
    // Saved before any entity is touched, so Restore works from any later point.
    if (keep) {
        keep->m_minX = d.dbMinX;
        keep->m_minY = d.dbMinY;
        keep->m_maxX = d.dbMaxX;
        keep->m_maxY = d.dbMaxY;
        keep->m_dimTextHeight = d.dbDimTextHeight;
        keep->m_kept = true;
    }
    // A dimension's block holds its drawn parts in drawing units; a block
    // that a reference uses keeps its own units.
    std::unordered_set<CAD_BLOCK*> referenced, dimensionBlocks;
    const auto note = [&](const std::vector<CAD_META>& list, bool topLevel) {
        for (const auto& meta : list) {
            if (!meta.pEntity) continue;
            if (meta.iKind == CAD_KIND_INSERT) {
                if (auto* b = static_cast<const CAD_INSERT&>(*meta.pEntity).pBlock) referenced.insert(b);
            } else if (meta.iKind == CAD_KIND_DIMENSION) {
                // A dimension inside a block is drawn in that block's units, so its block counts
                // as referenced and is not scaled.
                if (auto* b = static_cast<const CAD_DIMENSION&>(*meta.pEntity).pBlock)
                    (topLevel ? dimensionBlocks : referenced).insert(b);
            }
        }
    };
    note(d.m_arrEntities, true);
    for (const auto& [name, block] : d.m_mapBlocks) note(block->listEntities, false);
    for (auto& meta : d.m_arrEntities) {
        if (!meta.pEntity || meta.iKind == CAD_KIND_PICTURE) continue;
        // For a reference this scales its insertion point and scale factors. Scaling its block as
        // well would count the factor twice: with factor 2, a line of 10 in the block would be
        // drawn 40 long instead of 20.
        scale(meta);
    }
    for (CAD_BLOCK* b : dimensionBlocks) {
        // A block that a reference uses as well keeps its units, even though a top-level dimension
        // is drawn by it.
        if (referenced.count(b)) continue;
        for (auto& part : b->listEntities) {
            if (!part.pEntity) continue;
            scale(part);
        }
    }
    d.dbMinX *= factor;
    d.dbMinY *= factor;
    d.dbMaxX *= factor;
    d.dbMaxY *= factor;
    d.dbDimTextHeight *= factor;
}

void ScaleElement(CCeliangLine& e, double f) {
    // Positions and the radius are scaled about the origin, as ScaleDrawing does with the
    // entities, so elements and drawing stay aligned when both get the same factor.
    for (double* v : {&e.dbBx, &e.dbBy, &e.dbEx, &e.dbEy, &e.dbPosX, &e.dbPosY, &e.dbRadii, &e.dbBBx, &e.dbBBy,
                      &e.dbBEx, &e.dbBEy})
        *v *= f;
    for (auto& p : e.listPoints) {
        p.x *= f;
        p.y *= f;
    }
}

// ---- measurement-element visibility ----------------------------------------------------------

void ShowOnlySelectedElements(const ElementMaps& maps, const std::list<CCeliangLine*>& selected) {
    // An empty selection shows all elements again.
    const std::unordered_set<const CCeliangLine*> chosen(selected.begin(), selected.end());
    for (auto* map : maps)
        for (auto& [num, e] : *map)
            if (e) e->m_bShown = chosen.empty() || chosen.count(e) ? 1 : 0;
}

bool ShowSameRisers(const ElementMaps& maps, std::list<CCeliangLine*>& selected) {
    // The first riser in selection order decides the height; without one, nothing is changed.
    const auto first = std::find_if(selected.begin(), selected.end(), [](const CCeliangLine* e) {
        return e && e->iFlag == element_kind::kRiser;
    });
    if (first == selected.end()) return false;
    // Heights are compared as text, so "2.5" and "2.50" count as different.
    const std::string height = (*first)->strX;
    for (auto* map : maps)
        for (auto& [num, e] : *map)
            if (e) e->m_bShown = e->iFlag == element_kind::kRiser && e->strX == height ? 1 : 0;
    // Must follow the loop above, which sets m_bShown. What is now hidden leaves the selection and
    // loses its selected mark, so the list and the marks agree.
    std::erase_if(selected, [](CCeliangLine* e) {
        if (e && e->m_bShown) return false;
        if (e) e->m_bSelected = 0;
        return true;
    });
    return true;
}

}  // namespace ordaline
