/*
 * Turns the model's curves into runs of points joined by straight chords, and builds the affine
 * transforms that place block references. EntityPath picks the appender for an entity's kind;
 * polylines go through AppendBulge segment by segment, and hatch boundaries are rebuilt as
 * temporary polylines, ellipses and splines so that they share the same code. The appenders add to
 * the caller's vector without clearing it, so several curves can be gathered in one list. Circular
 * and elliptic pieces take their chord count from ArcSegments, splines from their control polygon,
 * and both counts are capped.
 */
#include "Ordaline/CadGeometry.h"

#include <algorithm>
#include <cmath>

namespace ordaline {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kMaxSegments = 4096;

double Radians(double degrees) { return degrees * kPi / 180; }

bool Finite(const CadPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Counter-clockwise sweep from start to end in (0, 360]; a whole turn when
// they coincide.
double SweepDegrees(double startDeg, double endDeg) {
    // fmod keeps the sign of the difference, so an arc across 0 comes out negative and gets a turn
    // added: 350 to 10 gives -340, then 20. 0 to 360 leaves 0 and becomes a whole turn.
    double s = std::fmod(endDeg - startDeg, 360.0);
    if (s <= 1e-12) s += 360;
    return s;
}

}  // namespace

// The right operand acts first: (A * B) applied to a point is A applied to B's result. Swapping
// the factors changes the placement.
Affine2 Affine2::operator*(const Affine2& in) const {
    return {a * in.a + c * in.b,       b * in.a + d * in.b,       a * in.c + c * in.d,
            b * in.c + d * in.d,       a * in.tx + c * in.ty + tx, b * in.tx + d * in.ty + ty};
}

Affine2 Affine2::Inverse() const {
    const double det = Determinant();
    // A singular transform gives a default-constructed Affine2 and no error, so a caller that must
    // tell the two apart has to test the determinant first.
    if (det == 0 || !std::isfinite(det)) return {};
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The shift is undone through the inverted linear part. With scale 2 and shift 10, 3 maps to
    // 16; the inverse has scale 0.5 and shift -5, and 16 goes back to 3.
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

// The determinant is the area ratio, so its root is a mean length factor: exact for a similarity,
// but 2 for scales 4 and 1. The absolute value lets mirrored transforms through.
double Affine2::ScaleFactor() const { return std::sqrt(std::fabs(Determinant())); }

Affine2 Affine2::Rotate(double degrees) {
    const double r = Radians(degrees), cs = std::cos(r), sn = std::sin(r);
    return {cs, sn, -sn, cs, 0, 0};
}

Affine2 InsertTransform(const CAD_INSERT& insert, const CAD_BLOCK& block, int col, int row) {
    // Block point → minus base point → scaled → shifted to its array cell →
    // rotated → at the insertion point. The array spacing is measured in the
    // reference's rotated frame, unscaled.
    const double sx = insert.dbScaleX == 0 ? 1 : insert.dbScaleX;
    // A zero scale counts as 1; otherwise the block would collapse onto a line and the transform
    // would have no inverse.
    const double sy = insert.dbScaleY == 0 ? 1 : insert.dbScaleY;
    // Read the product from right to left. With base point (1,0), scale 2, column 1 at spacing 10,
    // angle 90 and insertion point (5,5), block point (2,0) goes to (1,0), (2,0), (12,0), (0,12)
    // and ends at (5,17).
    return Affine2::Translate(insert.ptInsert.x, insert.ptInsert.y) * Affine2::Rotate(insert.dbAngle) *
           Affine2::Translate(col * insert.dbColSpacing, row * insert.dbRowSpacing) * Affine2::Scale(sx, sy) *
           Affine2::Translate(-block.basePoint.x, -block.basePoint.y);
}

int ArcSegments(double radius, double sweepRadians, double tol) {
    radius = std::fabs(radius);
    sweepRadians = std::fabs(sweepRadians);
    if (!std::isfinite(radius) || !std::isfinite(sweepRadians) || radius == 0) return 1;
    // Without a usable tolerance (zero, negative or not a number) the step is a fixed 1/64 of a
    // turn: a sweep of one radian gives 11 pieces.
    if (!(tol > 0) || !std::isfinite(tol)) return std::clamp(static_cast<int>(sweepRadians / (kPi / 32)) + 1, 1, kMaxSegments);
    // Chord height h = r(1 − cos(θ/2)) ≤ tol.
    const double ratio = std::clamp(1 - tol / radius, -1.0, 1.0);
    // Solves the chord height for the angle of one piece. Radius 100 with tolerance 0.5 gives
    // ratio 0.995 and a step of about 0.2 radians, so a whole turn takes 32 pieces.
    const double step = 2 * std::acos(ratio);
    // A tolerance tiny beside the radius rounds the ratio to 1 and the step to 0; the cap is
    // returned instead of dividing by it.
    if (!(step > 0)) return kMaxSegments;
    const double n = std::ceil(sweepRadians / step);
    // Clamped while still a double, since converting a value beyond int's range is undefined.
    return static_cast<int>(std::clamp(n, 1.0, static_cast<double>(kMaxSegments)));
}

void AppendArc(std::vector<CadPoint>& out, CadPoint center, double radius, double startDeg, double endDeg, double tol) {
    if (!Finite(center) || !std::isfinite(radius) || !std::isfinite(startDeg) || !std::isfinite(endDeg)) return;
    const double sweep = Radians(SweepDegrees(startDeg, endDeg));
    const double a0 = Radians(std::fmod(startDeg, 360.0));
    const int n = ArcSegments(radius, sweep, tol);
    out.reserve(out.size() + n + 1);
    // Both ends are included, n + 1 points in all. Angles come from the index and not from a
    // running sum, so rounding does not build up.
    for (int i = 0; i <= n; ++i) {
        const double t = a0 + sweep * i / n;
        out.push_back({center.x + radius * std::cos(t), center.y + radius * std::sin(t)});
    }
}

void AppendCircle(std::vector<CadPoint>& out, CadPoint center, double radius, double tol) {
    AppendArc(out, center, radius, 0, 360, tol);
}

bool BulgeArc(CadPoint p, CadPoint q, double bulge, CadPoint& center, double& radius, double& startDeg,
              double& endDeg) {
    const double dx = q.x - p.x, dy = q.y - p.y;
    // Straight and zero-length segments have no arc; the output arguments are then left untouched.
    if (bulge == 0 || !std::isfinite(bulge) || (dx == 0 && dy == 0)) return false;
    const double chord = std::hypot(dx, dy);
    const double sagitta = bulge * chord / 2;
    radius = (chord * chord / 4 + sagitta * sagitta) / (2 * std::fabs(sagitta));
    // Centre on the chord's perpendicular bisector, to the left of p→q for a
    // positive (counter-clockwise) bulge.
    const double offset = (1 - bulge * bulge) / (4 * bulge);
    // From (0,0) to (2,0) with bulge 0.5 the sagitta is 0.5, the radius 1.25 and the offset 0.375,
    // which puts the centre at (1, 0.75). Past a half circle (bulge beyond 1 either way) the
    // offset changes sign and the centre moves to the chord's other side.
    center = {(p.x + q.x) / 2 - offset * dy, (p.y + q.y) / 2 + offset * dx};
    const double a1 = std::atan2(p.y - center.y, p.x - center.x) * 180 / kPi;
    const double a2 = std::atan2(q.y - center.y, q.x - center.x) * 180 / kPi;
    if (bulge > 0) {
        startDeg = a1;
        endDeg = a2;
    } else {
        // A negative bulge runs clockwise from p to q, so the ends are swapped to keep start to
        // end counter-clockwise. The direction of travel is lost here; AppendBulge takes it from
        // the bulge's sign.
        startDeg = a2;
        endDeg = a1;
    }
    return std::isfinite(radius) && Finite(center);
}

void AppendBulge(std::vector<CadPoint>& out, CadPoint p, CadPoint q, double bulge, double tol) {
    CadPoint center;
    double radius = 0, start = 0, end = 0;
    if (!BulgeArc(p, q, bulge, center, radius, start, end)) {
        // p is not added on either path: the caller must already have put it in the list.
        out.push_back(q);
        return;
    }
    const double sweep = 4 * std::atan(bulge);  // signed, radians
    const double a0 = std::atan2(p.y - center.y, p.x - center.x);
    const int n = ArcSegments(radius, sweep, tol);
    for (int i = 1; i < n; ++i) {
        const double t = a0 + sweep * i / n;
        out.push_back({center.x + radius * std::cos(t), center.y + radius * std::sin(t)});
    }
    // q goes in as given, not computed from the angle, so the next segment starts exactly where
    // this one ends.
    out.push_back(q);
}

void AppendEllipse(std::vector<CadPoint>& out, const CAD_ELLIPSE& e, double tol) {
    if (!Finite(e.ptCenter) || !Finite(e.ptMajor) || !std::isfinite(e.dbRatio)) return;
    const double major = std::hypot(e.ptMajor.x, e.ptMajor.y);
    // The minor half axis is the major one turned 90 degrees counter-clockwise and scaled by the
    // ratio: (4,0) with ratio 0.5 gives (0,2).
    const double bx = -e.ptMajor.y * e.dbRatio, by = e.ptMajor.x * e.dbRatio;
    double t0 = e.dbStartParam, span = e.dbEndParam - e.dbStartParam;
    if (!std::isfinite(t0) || !std::isfinite(span)) return;
    span = std::fmod(span, 2 * kPi);
    if (span <= 1e-12) span += 2 * kPi;
    t0 = std::fmod(t0, 2 * kPi);
    // An ellipse with a ratio up to 1 is a circle of the major radius squeezed one way, so a count
    // that keeps that circle within the tolerance also serves the ellipse.
    const int n = ArcSegments(major, span, tol);
    for (int i = 0; i <= n; ++i) {
        const double t = t0 + span * i / n;
        out.push_back({e.ptCenter.x + e.ptMajor.x * std::cos(t) + bx * std::sin(t),
                       e.ptCenter.y + e.ptMajor.y * std::cos(t) + by * std::sin(t)});
    }
}

void AppendPolyline(std::vector<CadPoint>& out, const CAD_LWPOLYLINE& p, double tol) {
    const auto& v = p.listPoints;
    if (v.empty()) return;
    out.push_back({v[0].x, v[0].y});
    // The closing segment leads back to the first vertex through the modulo below. The subtraction
    // cannot wrap, as an empty list has already returned.
    const size_t segments = p.IsClosed() ? v.size() : v.size() - 1;
    for (size_t i = 0; i < segments; ++i) {
        const CAD_LPLINE_POS& a = v[i];
        const CAD_LPLINE_POS& b = v[(i + 1) % v.size()];
        AppendBulge(out, {a.x, a.y}, {b.x, b.y}, a.dbBulge, tol);
    }
}

namespace {

// De Boor's evaluation at parameter u of a (possibly rational) B-spline.
CadPoint DeBoor(int degree, const std::vector<double>& knots, const std::vector<CadPoint>& ctrl,
                const std::vector<double>& weights, double u) {
    const int n = static_cast<int>(ctrl.size());
    // Finds the knot span holding u, which decides the degree + 1 control points that count. With
    // degree 2, four points and knots 0 0 0 1 2 2 2, u = 1.5 gives k = 3 and points 1 to 3.
    // AppendSpline has checked the list sizes that this indexing relies on.
    int k = degree;
    while (k < n - 1 && u >= knots[k + 1]) ++k;
    struct H {
        double x, y, w;
    };
    std::vector<H> d(degree + 1);
    for (int j = 0; j <= degree; ++j) {
        const int i = k - degree + j;
        const double w = weights.empty() ? 1.0 : weights[i];
        // Points are blended multiplied by their weights and divided by the blended weight at the
        // end, which makes rational curves come out right.
        d[j] = {ctrl[i].x * w, ctrl[i].y * w, w};
    }
    // The inner loop runs downwards because d[j] needs d[j - 1] from the previous round; upwards
    // it would read a value already overwritten.
    for (int r = 1; r <= degree; ++r)
        for (int j = degree; j >= r; --j) {
            const int i = k - degree + j;
            const double den = knots[i + degree - r + 1] - knots[i];
            // Repeated knots make the denominator 0; alpha 0 then avoids the division.
            const double alpha = den == 0 ? 0 : (u - knots[i]) / den;
            d[j] = {(1 - alpha) * d[j - 1].x + alpha * d[j].x, (1 - alpha) * d[j - 1].y + alpha * d[j].y,
                    (1 - alpha) * d[j - 1].w + alpha * d[j].w};
        }
    const double w = d[degree].w == 0 ? 1 : d[degree].w;
    return {d[degree].x / w, d[degree].y / w};
}

}  // namespace

void AppendSpline(std::vector<CadPoint>& out, const CAD_SPLINE& s, double tol) {
    const auto& ctrl = s.listControlPoints;
    const int degree = s.iDegree;
    const int n = static_cast<int>(ctrl.size());
    const bool usable = degree >= 1 && degree <= 25 && n > degree &&
                        static_cast<int>(s.listKnots.size()) == n + degree + 1 &&
                        (s.listWeights.empty() || static_cast<int>(s.listWeights.size()) == n) &&
                        std::is_sorted(s.listKnots.begin(), s.listKnots.end());
    if (!usable) {
        // Without a valid knot vector the control polygon (or the fit points)
        // is the best picture of the curve.
        const auto& pts = n >= 2 ? ctrl : s.listFitPoints;
        for (const auto& p : pts)
            if (Finite(p)) out.push_back(p);
        return;
    }
    // The curve is defined between these two knots, not over the whole knot vector.
    const double u0 = s.listKnots[degree], u1 = s.listKnots[n];
    if (!(u1 > u0)) {
        out.push_back(ctrl.front());
        out.push_back(ctrl.back());
        return;
    }
    // Sample by the control polygon's length: a chord per `tol`-scaled piece,
    // bounded so that a huge polygon cannot ask for millions of points.
    double length = 0;
    for (int i = 1; i < n; ++i) length += std::hypot(ctrl[i].x - ctrl[i - 1].x, ctrl[i].y - ctrl[i - 1].y);
    int steps = 8 * (n - degree);
    // With 7 points of degree 3, a polygon length of 400 and tolerance 0.01, this gives 400 steps
    // against the minimum of 32.
    if (tol > 0 && std::isfinite(length)) steps = std::max(steps, static_cast<int>(std::sqrt(length / tol)) * 2);
    steps = std::clamp(steps, 2, kMaxSegments);
    const size_t first = out.size();
    for (int i = 0; i <= steps; ++i) {
        const double u = u0 + (u1 - u0) * i / steps;
        const CadPoint p = DeBoor(degree, s.listKnots, ctrl, s.listWeights, std::min(u, u1 - 1e-12 * (u1 - u0)));
        if (Finite(p)) out.push_back(p);
    }
    // The last sample sits just inside the knot range; the curve's end
    // replaces it. Points that are no numbers were left out, and may have
    // been all of them: then there is nothing of this curve to replace.
    const CadPoint end = DeBoor(degree, s.listKnots, ctrl, s.listWeights, u1 - 1e-12 * (u1 - u0));
    if (out.size() > first && Finite(end)) out.back() = end;
}

void AppendHatchLoop(std::vector<CadPoint>& out, const CAD_HATCH_LOOP& loop, double tol) {
    const size_t first = out.size();
    for (const auto& edge : loop.listEdges) {
        switch (edge.iType) {
        case 0: {
            CAD_LWPOLYLINE p;
            p.iFlags = 1;
            p.listPoints = edge.listVertices;
            AppendPolyline(out, p, tol);
            break;
        }
        case 1:
            // Both ends are added, so a corner shared with the neighbouring edge appears twice in
            // a row.
            out.push_back(edge.pt1);
            out.push_back(edge.pt2);
            break;
        case 2:
            // A clockwise edge gives its angles mirrored: it covers the
            // counter-clockwise arc from −end to −start.
            if (edge.bCcw)
                AppendArc(out, edge.ptCenter, edge.dbRadius, edge.dbStartAngle, edge.dbEndAngle, tol);
            else {
                const size_t from = out.size();
                // A clockwise edge from 30 to 60 is sampled from -60 to -30, then reversed to run
                // from -30 to -60, so that it joins its neighbours in loop order.
                AppendArc(out, edge.ptCenter, edge.dbRadius, -edge.dbEndAngle, -edge.dbStartAngle, tol);
                std::reverse(out.begin() + static_cast<std::ptrdiff_t>(from), out.end());  // traversed clockwise
            }
            break;
        case 3: {
            CAD_ELLIPSE e;
            e.ptCenter = edge.ptCenter;
            e.ptMajor = edge.ptMajor;
            e.dbRatio = edge.dbRatio;
            double start = Radians(edge.dbStartAngle), end = Radians(edge.dbEndAngle);
            if (edge.dbStartAngle == edge.dbEndAngle) end = start + 2 * kPi;
            e.dbStartParam = edge.bCcw ? start : -end;
            e.dbEndParam = edge.bCcw ? end : -start;
            const size_t from = out.size();
            AppendEllipse(out, e, tol);
            if (!edge.bCcw) std::reverse(out.begin() + static_cast<std::ptrdiff_t>(from), out.end());
            break;
        }
        case 4: {
            CAD_SPLINE s;
            s.iDegree = edge.iDegree;
            s.listKnots = edge.listKnots;
            s.listControlPoints = edge.listControlPoints;
            s.listWeights = edge.listWeights;
            s.listFitPoints = edge.listFitPoints;
            AppendSpline(out, s, tol);
            break;
        }
        default:
            break;
        }
    }
    // Closes the loop by repeating its own first point, not the first of the caller's list. A loop
    // that gave no points adds nothing.
    if (out.size() > first) out.push_back(out[first]);
}

bool EntityPath(const CAD_ENTITY& entity, int kind, double tol, std::vector<CadPoint>& out) {
    switch (kind) {
    case CAD_KIND_LINE: {
        // The casts are unchecked: `kind` must match the entity's real class.
        const auto& l = static_cast<const CAD_LINE&>(entity);
        out.push_back(l.ptBegin);
        out.push_back(l.ptEnd);
        return true;
    }
    case CAD_KIND_ARC: {
        const auto& a = static_cast<const CAD_ARC&>(entity);
        AppendArc(out, a.ptCenter, a.dbRadius, a.dbStartAngle, a.dbEndAngle, tol);
        return true;
    }
    case CAD_KIND_CIRCLE: {
        const auto& c = static_cast<const CAD_CIRCLE&>(entity);
        AppendCircle(out, c.ptCenter, c.dbRadius, tol);
        return true;
    }
    case CAD_KIND_ELLIPSE:
        AppendEllipse(out, static_cast<const CAD_ELLIPSE&>(entity), tol);
        return true;
    case CAD_KIND_LWPOLYLINE:
        AppendPolyline(out, static_cast<const CAD_LWPOLYLINE&>(entity), tol);
        return true;
    case CAD_KIND_SPLINE:
        AppendSpline(out, static_cast<const CAD_SPLINE&>(entity), tol);
        return true;
    default:
        // False leaves the list untouched. True means the kind is handled, not that points were
        // added: an empty polyline adds none.
        return false;
    }
}

}  // namespace ordaline
