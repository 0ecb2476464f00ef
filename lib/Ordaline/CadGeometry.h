// Plane geometry of the drawing model shared by drawing, picking, snapping
// and exploding: the affine transform of a block reference and the points
// that approximate every curve of the entity kinds.
//
// Curves are flattened to a chordal tolerance given in the units of the
// points handed in; a caller that draws passes the tolerance of one screen
// pixel divided by the scale of the transform it applies afterwards.
#pragma once

#include "Ordaline/CadModel.h"

#include <vector>

namespace ordaline {

// x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct Affine2 {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    CadPoint Apply(const CadPoint& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    CadPoint Apply(double x, double y) const { return {a * x + c * y + tx, b * x + d * y + ty}; }
    // The linear part only (for vectors such as an ellipse's major axis).
    CadPoint ApplyVector(const CadPoint& v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    // This transform after `inner`: (this * inner)(p) = this(inner(p)).
    Affine2 operator*(const Affine2& inner) const;
    // The inverse; the identity when the transform is singular.
    Affine2 Inverse() const;
    double Determinant() const { return a * d - b * c; }
    // The mean length scale (square root of the absolute determinant).
    double ScaleFactor() const;
    bool Mirrored() const { return Determinant() < 0; }
    bool IsIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }

    static Affine2 Translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Affine2 Scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Affine2 Rotate(double degrees);
};

// The transform of one cell (column col, row row, from 0) of a block
// reference's array: block coordinates to the reference's owner.
Affine2 InsertTransform(const CAD_INSERT& insert, const CAD_BLOCK& block, int col, int row);

// Chord count for an arc of radius r sweeping `sweepRadians` at tolerance
// `tol` (at least 1, at most 4096).
int ArcSegments(double radius, double sweepRadians, double tol);

// The points below are appended to `out`.

// Arc counter-clockwise from startDeg to endDeg (a whole circle when they are
// equal or 360 apart), first and last point included.
void AppendArc(std::vector<CadPoint>& out, CadPoint center, double radius, double startDeg, double endDeg, double tol);
// A circle as a closed ring (the first point repeated at the end).
void AppendCircle(std::vector<CadPoint>& out, CadPoint center, double radius, double tol);
// The segment of a bulged polyline from p to q: the points after p up to q
// (q included); a straight segment when the bulge is 0.
void AppendBulge(std::vector<CadPoint>& out, CadPoint p, CadPoint q, double bulge, double tol);
// The centre, radius and angles (degrees, counter-clockwise from start to
// end) of a bulged segment; false when it is straight.
bool BulgeArc(CadPoint p, CadPoint q, double bulge, CadPoint& center, double& radius, double& startDeg,
              double& endDeg);
void AppendEllipse(std::vector<CadPoint>& out, const CAD_ELLIPSE& e, double tol);
// A polyline's vertices with its bulges flattened; a closed one repeats its
// first point at the end.
void AppendPolyline(std::vector<CadPoint>& out, const CAD_LWPOLYLINE& p, double tol);
// A spline through its knots and control points (weights when rational);
// through its fit points when it has no control points.
void AppendSpline(std::vector<CadPoint>& out, const CAD_SPLINE& s, double tol);
// One boundary loop of a hatch as a closed ring.
void AppendHatchLoop(std::vector<CadPoint>& out, const CAD_HATCH_LOOP& loop, double tol);

// The curve of an entity of kind line, arc, circle, ellipse, polyline or
// spline as one run of points in the entity's own coordinates; false for
// the other kinds.
bool EntityPath(const CAD_ENTITY& entity, int kind, double tol, std::vector<CadPoint>& out);

}  // namespace ordaline
