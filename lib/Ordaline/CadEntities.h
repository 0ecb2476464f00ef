// The entity classes of the drawing model: what a viewer needs to draw each
// kind. Angles are in degrees unless a member says otherwise; points are in
// the coordinates of the entity's owner (drawing or block).
#pragma once

#include "Ordaline/CadModel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Every entity class gives its kind and a full copy of itself.
template <class Self, int Kind>
struct CadEntityOf : CAD_ENTITY {
    static constexpr int kKind = Kind;
    std::unique_ptr<CAD_ENTITY> Clone() const override {
        return std::make_unique<Self>(static_cast<const Self&>(*this));
    }
};

struct CAD_LINE : CadEntityOf<CAD_LINE, CAD_KIND_LINE> {
    CadPoint ptBegin, ptEnd;
};

// Counter-clockwise from dbStartAngle to dbEndAngle.
struct CAD_ARC : CadEntityOf<CAD_ARC, CAD_KIND_ARC> {
    CadPoint ptCenter;
    double dbRadius = 0;
    double dbStartAngle = 0;
    double dbEndAngle = 360;
};

struct CAD_CIRCLE : CadEntityOf<CAD_CIRCLE, CAD_KIND_CIRCLE> {
    CadPoint ptCenter;
    double dbRadius = 0;
};

// ptMajor is the end of the major axis relative to the centre; the
// parameters are in radians (0 to 2π for a whole ellipse).
struct CAD_ELLIPSE : CadEntityOf<CAD_ELLIPSE, CAD_KIND_ELLIPSE> {
    CadPoint ptCenter;
    CadPoint ptMajor;
    double dbRatio = 1;
    double dbStartParam = 0;
    double dbEndParam = 6.283185307179586;
};

// A polyline vertex; the bulge (tangent of a quarter of the included angle)
// makes the segment to the next vertex an arc.
struct CAD_LPLINE_POS {
    double x = 0;
    double y = 0;
    double dbBulge = 0;
    double dbStartWidth = 0;
    double dbEndWidth = 0;
};

// Light-weight and old-style 2D polylines alike.
struct CAD_LWPOLYLINE : CadEntityOf<CAD_LWPOLYLINE, CAD_KIND_LWPOLYLINE> {
    int iFlags = 0;  // 1 closed
    double dbWidth = 0;
    double dbElevation = 0;
    std::vector<CAD_LPLINE_POS> listPoints;
    bool IsClosed() const { return (iFlags & 1) != 0; }
};

// A dimension: its measured points and text; its drawn parts are the
// entities of its own (anonymous) block when the file gives one.
struct CAD_DIMENSION : CadEntityOf<CAD_DIMENSION, CAD_KIND_DIMENSION> {
    int iType = 0;                 // 0 rotated/linear, 1 aligned, 2 angular, 3 diameter, 4 radius, 5 angular 3-point, 6 ordinate
    CadPoint ptDefinition;         // dimension line position
    CadPoint ptTextMid;
    CadPoint pt1, pt2, pt3, pt4;   // the type's further definition points
    double dbAngle = 0;            // rotation of a linear dimension
    double dbLeader = 0;           // leader length of a radius or diameter
    int iAttachment = 5;
    double dbLineSpacing = 1;
    std::string strText;           // user text ("" the measurement, "<>" in it stands for it)
    std::string strStyle;
    std::string strBlockName;
    CAD_BLOCK* pBlock = nullptr;   // not owned; in the drawing's block table
};

// hJust 0 left, 1 centre, 2 right, 3 aligned, 4 middle, 5 fit; vJust 0
// baseline, 1 bottom, 2 middle, 3 top.
struct CAD_TEXT : CadEntityOf<CAD_TEXT, CAD_KIND_TEXT> {
    CadPoint ptInsert;
    CadPoint ptAlign;
    double dbHeight = 0;
    double dbWidthFactor = 1;
    double dbAngle = 0;
    double dbOblique = 0;
    int iGenerationFlags = 0;
    int iHJust = 0;
    int iVJust = 0;
    std::string strStyle;
    std::string strText;  // for display: special codes (%%d …) resolved
};

// Attachment 1..9: top/middle/bottom × left/centre/right.
struct CAD_MTEXT : CadEntityOf<CAD_MTEXT, CAD_KIND_MTEXT> {
    CadPoint ptInsert;
    double dbHeight = 0;
    double dbWidth = 0;            // reference rectangle width, 0 unbounded
    double dbAngle = 0;
    int iAttachment = 1;
    int iDrawingDirection = 1;
    double dbLineSpacing = 1;
    std::string strStyle;
    std::string strText;           // for display: formatting removed, "\n" between paragraphs
    std::string strRawText;        // as the file gives it (UTF-8)
};

struct CAD_INSERT : CadEntityOf<CAD_INSERT, CAD_KIND_INSERT> {
    std::string strBlockName;
    CadPoint ptInsert;
    double dbScaleX = 1, dbScaleY = 1;
    double dbAngle = 0;
    int iCols = 1, iRows = 1;
    double dbColSpacing = 0, dbRowSpacing = 0;
    CAD_BLOCK* pBlock = nullptr;   // not owned; in the drawing's block table
};

// A filled triangle or quadrilateral (also a TRACE); corners in file order
// (the third and fourth are drawn crossed, as the format defines).
struct CAD_SOLID : CadEntityOf<CAD_SOLID, CAD_KIND_SOLID> {
    CadPoint pt[4];
};

struct CAD_SPLINE : CadEntityOf<CAD_SPLINE, CAD_KIND_SPLINE> {
    int iDegree = 3;
    int iFlags = 0;   // 1 closed, 2 periodic, 4 rational
    std::vector<double> listKnots;
    std::vector<CadPoint> listControlPoints;
    std::vector<double> listWeights;   // one per control point when rational (flag 4), else empty
    std::vector<CadPoint> listFitPoints;
};

// One edge of a hatch boundary. Type 0 is a polyline boundary (the whole
// loop in listVertices); 1 line, 2 arc, 3 elliptic arc, 4 spline.
struct CAD_HATCH_EDGE {
    int iType = 1;
    CadPoint pt1, pt2;               // line ends
    CadPoint ptCenter;               // arc and ellipse centre
    double dbRadius = 0;             // arc radius
    CadPoint ptMajor;                // ellipse major axis end (relative)
    double dbRatio = 1;
    double dbStartAngle = 0, dbEndAngle = 0;  // degrees
    int bCcw = 1;
    int iDegree = 3;                 // spline
    std::vector<double> listKnots;
    std::vector<CadPoint> listControlPoints;
    std::vector<double> listWeights;
    std::vector<CadPoint> listFitPoints;
    std::vector<CAD_LPLINE_POS> listVertices;  // polyline boundary (x, y, bulge)
};

struct CAD_HATCH_LOOP {
    std::vector<CAD_HATCH_EDGE> listEdges;
};

struct CAD_HATCH : CadEntityOf<CAD_HATCH, CAD_KIND_HATCH> {
    std::string strPattern;
    int bSolid = 0;
    double dbScale = 1;
    double dbAngle = 0;
    CadPoint ptOrigin;
    std::vector<CAD_HATCH_LOOP> listLoops;
};

// A raster picture placed with its lower left corner at the origin, one
// drawing unit per pixel.
struct CAD_PICTURE : CadEntityOf<CAD_PICTURE, CAD_KIND_PICTURE> {
    std::int32_t iWidth = 0;    // pixels
    std::int32_t iHeight = 0;
    std::string strFileName;    // the picture file (beside the entity file once stored)
};
