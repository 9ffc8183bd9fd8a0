/*
 * Gives scripts an affine matrix whose operations leave it unchanged. They read the six members
 * through Values, compute with XFormF and wrap the result with Make in a new automation object.
 */
#include "document/webcgm/matrix.h"

#include "document/webcgm/script_errors.h"

#include <cmath>

IMPLEMENT_DYNCREATE(WebCGMMatrix, CCmdTarget)

BEGIN_DISPATCH_MAP(WebCGMMatrix)
DISP_PROPERTY("a", &WebCGMMatrix::a)
DISP_PROPERTY("b", &WebCGMMatrix::b)
DISP_PROPERTY("c", &WebCGMMatrix::c)
DISP_PROPERTY("d", &WebCGMMatrix::d)
DISP_PROPERTY("e", &WebCGMMatrix::e)
DISP_PROPERTY("f", &WebCGMMatrix::f)
DISP_FUNCTION("multiply", &WebCGMMatrix::ScriptMultiply)
DISP_FUNCTION("inverse", &WebCGMMatrix::ScriptInverse)
DISP_FUNCTION("translate", &WebCGMMatrix::ScriptTranslate)
DISP_FUNCTION("scale", &WebCGMMatrix::ScriptScale)
DISP_FUNCTION("rotate", &WebCGMMatrix::ScriptRotate)
END_DISPATCH_MAP(WebCGMMatrix, CCmdTarget)

XFormF WebCGMRotation(double degrees)
{
    XFormF rotation;
    // The angle becomes radians with its sign turned: 90 degrees are passed as about -1.5708.
    rotation.SetRotation(-(degrees * 3.1415926535 / 180));
    return rotation;
}

WebCGMMatrix::WebCGMMatrix()
{
    EnableAutomation();
}

WebCGMMatrix::WebCGMMatrix(const XFormF& values) : WebCGMMatrix()
{
    a = values.eM11;
    b = values.eM12;
    c = values.eM21;
    d = values.eM22;
    e = values.eDx;
    f = values.eDy;
}

IDispatch* WebCGMMatrix::Make(const XFormF& values)
{
    return (new WebCGMMatrix(values))->GetIDispatch(false);
}

IDispatch* WebCGMMatrix::ScriptMultiply(IDispatch* other)
{
    // The cast gives null for an object that is not a WebCGMMatrix, and the script then receives
    // null.
    const WebCGMMatrix* m = dynamic_cast<WebCGMMatrix*>(FromIDispatch(other));
    return m ? Make(Values().Multiply(m->Values())) : nullptr;
}

IDispatch* WebCGMMatrix::ScriptInverse()
{
    // A singular matrix has no inverse; dividing by its zero determinant
    // would hand infinities to every later transform.
    const long double determinant = static_cast<long double>(a) * d - static_cast<long double>(c) * b;
    // The float products are exact in long double, so only equal products give zero: a = 2, d = 4,
    // b = 1, c = 8 gives 8 - 8.
    if (determinant == 0)
        ThrowWebCGMInvalidAccess("The matrix has no inverse.");
    const XFormF inverse = Values().Inverse();
    // A tiny determinant passes the zero test, yet an element such as 1 / 1e-39 is beyond the
    // float range.
    for (float value : {inverse.eM11, inverse.eM12, inverse.eM21, inverse.eM22, inverse.eDx, inverse.eDy})
        if (!std::isfinite(value))
            ThrowWebCGMInvalidAccess("The matrix has no inverse.");
    return Make(inverse);
}

IDispatch* WebCGMMatrix::ScriptTranslate(float tx, float ty)
{
    XFormF shift;
    shift.SetTranslation(tx, ty);
    return Make(Values().Multiply(shift));
}

IDispatch* WebCGMMatrix::ScriptScale(float sx, float sy, float cx, float cy)
{
    XFormF to, back;
    to.SetTranslation(cx, cy);
    back.SetTranslation(-cx, -cy);
    // The scale stands between a shift and its opposite to work about (cx, cy). With the last
    // factor acting first, cx = 10 and sx = 2 take x = 13 to 3, 6 and 16.
    return Make(Values().Multiply(to).Multiply(XFormF(sx, 0, 0, sy, 0, 0)).Multiply(back));
}

IDispatch* WebCGMMatrix::ScriptRotate(float angle, float cx, float cy)
{
    XFormF to;
    to.SetTranslation(cx, cy);
    return Make(Values().Multiply(to).Multiply(WebCGMRotation(angle)).Multiply(to.Inverse()));
}
