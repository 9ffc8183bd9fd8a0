// XFormF: a 2-D affine transform laid out exactly as GDI's XFORM, so it can
// be handed to the world-transform calls as it is. A point (x, y) maps to
//   x' = x*eM11 + y*eM21 + eDx,   y' = x*eM12 + y*eM22 + eDy.
// Arithmetic is done in double; each element is stored as a float.
#pragma once

#include <windows.h>

#include <cstddef>

struct XFormF {
    float eM11 = 1;
    float eM12 = 0;
    float eM21 = 0;
    float eM22 = 1;
    float eDx = 0;
    float eDy = 0;

    XFormF() = default;
    XFormF(float m11, float m12, float m21, float m22, float dx, float dy)
        : eM11(m11), eM12(m12), eM21(m21), eM22(m22), eDx(dx), eDy(dy)
    {
    }

    // Identity with the translation; returns this transform.
    XFormF& SetTranslation(double dx, double dy);
    // eM11 = cos a, eM12 = -sin a, eM21 = sin a, eM22 = cos a.
    XFormF& SetRotation(double radians);
    // this o other: other applies first, then this.
    XFormF Multiply(const XFormF& other) const;
    // The inverse; the determinant is not tested (a singular transform
    // gives infinities or NaNs).
    XFormF Inverse() const;
    // Each coordinate truncated toward zero.
    POINT TransformPoint(const POINT& p) const;
    // The two corners through TransformPoint; not normalised.
    RECT TransformRect(const RECT& r) const;
    // Advanced mode; drawing then passes through this transform first, then
    // through the context's previous world transform.
    bool ApplyToDC(HDC dc) const;
    // Advanced mode; the context's world transform becomes this one.
    bool SetWorldTransform(HDC dc) const;

    const XFORM* AsXForm() const { return reinterpret_cast<const XFORM*>(this); }
};

static_assert(sizeof(XFormF) == sizeof(XFORM), "XFormF is an XFORM");
static_assert(offsetof(XFormF, eM11) == offsetof(XFORM, eM11) && offsetof(XFormF, eM12) == offsetof(XFORM, eM12) &&
                  offsetof(XFormF, eM21) == offsetof(XFORM, eM21) && offsetof(XFormF, eM22) == offsetof(XFORM, eM22) &&
                  offsetof(XFormF, eDx) == offsetof(XFORM, eDx) && offsetof(XFormF, eDy) == offsetof(XFORM, eDy),
              "XFormF fields sit where XFORM has them");
