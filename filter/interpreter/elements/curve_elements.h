// Class 4 curves: HYPERBOLIC ARC, PARABOLIC ARC, the two B-spline elements
// and POLYBEZIER. The driver's entry draws them when it may; otherwise the
// output layer tessellates them.
#pragma once
#include <cstdint>

#include "interpreter/records/cgm_values.h"

// Registers the readers of codes 108 to 112 (registerShapeReaders calls it).
void registerCurveReaders();

struct HyperbolicArcElement {
    VdcPoint centre;
    VdcPoint transverse;   // transverse radius end point
    VdcPoint conjugate;    // conjugate radius end point
    VdcValue startX, startY;
    VdcValue endX, endY;
};

struct ParabolicArcElement {
    VdcPoint tangentIntersection;
    VdcPoint start;
    VdcPoint end;
};

// As read: count control points, count + order knots, weights only for
// the rational form. The context's parameter counter tells how many of the
// parameters arrived.
struct SplineElement {
    int32_t order;
    int32_t count;
    const VdcPoint* points;
    const float* knots;
    float start;
    float end;
    const float* weights;
};

int miihypbarc(const HyperbolicArcElement& arc);
int miiparbarc(const ParabolicArcElement& arc);
// 0, or -68 when the device points cannot be allocated.
int miinub(const SplineElement& spline);
int miinurb(const SplineElement& spline);
// Staged like the point lists; n at stage 0 is the continuity indicator
// (1 discontinuous, 2 continuous). Returns the status word, or -68.
int miipbezier(int stage, int n, const VdcPoint* points);
