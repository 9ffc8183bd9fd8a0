// Curve tessellation: arcs, conics, Bezier curves and B-splines that the
// driver does not take itself become points drawn through outPolyline and
// outPolygon. Device coordinates throughout.
#pragma once
#include <cstdint>

#include "interpreter/records/cgm_values.h"
#include "output/pipeline/effective_attributes.h"
#include "interpreter/mapping/vdc_mapping.h"
#include "interpreter/records/driver_table.h"

// Closure of an arc: open, pie (through the centre); any other value closes
// by the chord (1 is also used for whole circles and ellipses).
constexpr int ClosureOpen = -1;
constexpr int ClosurePie = 0;
constexpr int ClosureChord = 1;

// Points of one tessellated Bezier curve at most.
constexpr int BezierMaxPoints = 33;

struct HyperbolicArcRecord {
    DevicePoint centre;
    DevicePoint transverse;   // end point of the transverse radius
    DevicePoint conjugate;    // end point of the conjugate radius
    DevicePoint start;        // vectors from the centre
    DevicePoint end;
};

struct ParabolicArcRecord {
    DevicePoint tangentIntersection;
    DevicePoint start;
    DevicePoint end;
};

// A control point in homogeneous form: (w*x, w*y, w).
struct HomogeneousPoint {
    float x;
    float y;
    float w;
};

// count control points, count + order knots (non-decreasing), [start, end].
struct BSplineRecord {
    int32_t order;
    int32_t count;
    const HomogeneousPoint* points;
    const float* knots;
    float start;
    float end;
};

// What the driver's spline entries receive: Cartesian device control points
// and, for the rational form, one weight per point (none otherwise).
struct DeviceSplineRecord {
    int32_t order;
    int32_t count;
    const DevicePoint* points;
    const float* knots;
    float start;
    float end;
    const float* weights;
};

// Results: 0 drawn; -1 nothing drawn (status -68 when out of memory).
int outCircularArc(DevicePoint centre, float radius, DevicePoint start, float sweep, int closure, int* status,
                   int fillMode);
// conjugate: the two conjugate diameter end points.
int outEllipticalArc(DevicePoint centre, const DevicePoint* conjugate, DevicePoint start, DevicePoint end, float sweep,
                     int closure, int* status, int fillMode);
int outDotCircle(DevicePoint centre);
// The degenerate cases of CIRCULAR ARC 3 POINT (arc3ptCentre's case).
int outArc3Point(const VdcPoint* points, int geometryCase, int closure);
int outPolybezierTessellated(int continuity, int32_t count, const DevicePoint* points, int* status);
// out holds BezierMaxPoints; returns the count written.
int tessellateBezier(const DevicePoint* control, DevicePoint* out);
int outHyperbolicArc(const HyperbolicArcRecord& arc);
int outParabolicArc(const ParabolicArcRecord& arc);
int outBSpline(const BSplineRecord& spline);
double kqr_atanh(double x);
// The point of the spline at t; false when the record cannot be evaluated.
// left carries the knot span between calls (0 to start afresh).
bool bsplineEval(const BSplineRecord& spline, float t, int32_t* left, DevicePoint* point);
// Highest spline order evaluated; higher orders are not drawn.
constexpr int32_t BSplineMaxOrder = 64;

// Puts the Bezier tessellation and the dot circle into the layer's services.
void installCurveServices();
