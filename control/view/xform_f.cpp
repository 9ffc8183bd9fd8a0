/*
 * Builds, composes and inverts 2-D affine transforms, maps integer points and rectangles through
 * them and sets them on a device context.
 */
#include "xform_f.h"

#include <cmath>

XFormF& XFormF::SetTranslation(double dx, double dy)
{
    *this = XFormF(1, 0, 0, 1, static_cast<float>(dx), static_cast<float>(dy));
    return *this;
}

XFormF& XFormF::SetRotation(double radians)
{
    float c = static_cast<float>(std::cos(radians));
    float s = static_cast<float>(std::sin(radians));
    *this = XFormF(c, -s, s, c, 0, 0);
    return *this;
}

XFormF XFormF::Multiply(const XFormF& b) const
{
    // Here a acts last: with a doubling and b moving by (3, 0), dx = 2*3 + 0 = 6, while the
    // opposite order would give 3.
    const XFormF& a = *this;
    double m11 = double(a.eM11) * b.eM11 + double(a.eM21) * b.eM12;
    double m12 = double(a.eM12) * b.eM11 + double(a.eM22) * b.eM12;
    double m21 = double(a.eM11) * b.eM21 + double(a.eM21) * b.eM22;
    double m22 = double(a.eM12) * b.eM21 + double(a.eM22) * b.eM22;
    double dx = double(a.eM11) * b.eDx + double(a.eM21) * b.eDy + a.eDx;
    double dy = double(a.eM12) * b.eDx + double(a.eM22) * b.eDy + a.eDy;
    return XFormF(float(m11), float(m12), float(m21), float(m22), float(dx), float(dy));
}

XFormF XFormF::Inverse() const
{
    // The determinant is rounded to float before the divisions, so one too small for a float
    // counts as 0. ViewPlayer::Invertible rounds its own the same way before it calls this.
    float d = static_cast<float>(double(eM11) * eM22 - double(eM21) * eM12);
    return XFormF(float(eM22 / double(d)), float(-eM12 / double(d)), float(-eM21 / double(d)), float(eM11 / double(d)),
                  float((double(eDy) * eM21 - double(eDx) * eM22) / d),
                  float((double(eDx) * eM12 - double(eDy) * eM11) / d));
}

POINT XFormF::TransformPoint(const POINT& p) const
{
    double x = double(p.x) * eM11 + double(p.y) * eM21 + eDx;
    double y = double(p.x) * eM12 + double(p.y) * eM22 + eDy;
    return POINT{static_cast<LONG>(std::trunc(x)), static_cast<LONG>(std::trunc(y))};
}

RECT XFormF::TransformRect(const RECT& r) const
{
    POINT topLeft = TransformPoint(POINT{r.left, r.top});
    POINT bottomRight = TransformPoint(POINT{r.right, r.bottom});
    return RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

bool XFormF::ApplyToDC(HDC dc) const
{
    // GDI accepts a world transform only in advanced graphics mode, so the mode is set first; the
    // context stays in it afterwards.
    SetGraphicsMode(dc, GM_ADVANCED);
    return ModifyWorldTransform(dc, AsXForm(), MWT_LEFTMULTIPLY) != 0;
}

bool XFormF::SetWorldTransform(HDC dc) const
{
    SetGraphicsMode(dc, GM_ADVANCED);
    return ::SetWorldTransform(dc, AsXForm()) != 0;
}
