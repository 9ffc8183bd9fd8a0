// WebCGMMatrix: a 2x3 affine matrix (a, b, c, d, e, f) = XFormF (eM11,
// eM12, eM21, eM22, eDx, eDy); every operation answers a new matrix.
#pragma once

#include "cmd_target.h"
#include "view/xform_f.h"

class WebCGMMatrix : public CCmdTarget {
    DECLARE_DYNCREATE(WebCGMMatrix)
    DECLARE_DISPATCH_MAP()
public:
    WebCGMMatrix();
    explicit WebCGMMatrix(const XFormF& values);

    XFormF Values() const { return XFormF(a, b, c, d, e, f); }
    // A new matrix's automation object, its only reference for the caller.
    static IDispatch* Make(const XFormF& values);

    float a = 1;
    float b = 0;
    float c = 0;
    float d = 1;
    float e = 0;
    float f = 0;

protected:
    IDispatch* ScriptMultiply(IDispatch* other);
    IDispatch* ScriptInverse();
    IDispatch* ScriptTranslate(float tx, float ty);
    IDispatch* ScriptScale(float sx, float sy, float cx, float cy);
    IDispatch* ScriptRotate(float angle, float cx, float cy);
};

// R(angle): turns (1, 0) toward (0, 1); angle in degrees.
XFormF WebCGMRotation(double degrees);
