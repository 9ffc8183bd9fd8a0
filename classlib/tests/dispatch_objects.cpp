/*
 * Ties two automation classes to their dispatch maps, through which a name or identifier from
 * IDispatch reaches a field, a getter and setter pair or a method. Circle's map chains to Shape's,
 * which also names the default member. The order of the entries matters: identifiers count
 * positions within a map, so moving an entry changes them.
 */
#include "dispatch_objects.h"

#include <oleauto.h>

IMPLEMENT_DYNAMIC(Shape, CCmdTarget)
IMPLEMENT_DYNAMIC(Circle, Shape)

BEGIN_DISPATCH_MAP(Shape)
DISP_PROPERTY("name", &Shape::m_name)
DISP_PROPERTY_EX("width", &Shape::GetWidth, &Shape::SetWidth)
DISP_PROPERTY_READONLY("kind", &Shape::GetKind)
DISP_PROPERTY_IGNORE_SET("area", &Shape::GetArea)
DISP_PROPERTY_EX("corner", &Shape::GetCorner, &Shape::SetCorner)
DISP_FUNCTION("scale", &Shape::Scale)
DISP_FUNCTION("makeChild", &Shape::MakeChild)
DISP_FUNCTION("fail", &Shape::Fail)
DISP_FUNCTION("join", &Shape::Join)
DISP_FUNCTION("isNull", &Shape::IsNull)
END_DISPATCH_MAP_DEFAULT(Shape, CCmdTarget, "name")

BEGIN_DISPATCH_MAP(Circle)
DISP_PROPERTY("radius", &Circle::m_radius)
DISP_FUNCTION("describe", &Circle::Describe)
END_DISPATCH_MAP(Circle, Shape)

float Shape::GetCorner(short index) const
{
    if (index < 0 || index > 3)
        AfxThrowOleDispatchException(DISP_E_BADINDEX, "no such corner");
    return m_corners[index];
}

void Shape::SetCorner(short index, float value)
{
    if (index < 0 || index > 3)
        AfxThrowOleDispatchException(DISP_E_BADINDEX, "no such corner");
    m_corners[index] = value;
}

IDispatch* Shape::MakeChild()
{
    Shape* child = new Shape;
    child->m_name = m_name + ".child";
    return child->GetIDispatch(false);  // hands over the creator's reference
}

CString Shape::Join(CString text, short count, bool flag, VARIANT any)
{
    CString out;
    // Of `any` just the type is printed, so a VT_I4 argument shows as 3 and its arrival without
    // conversion can be seen.
    out.Format("%s|%d|%d|%d", static_cast<const char*>(text), count, flag ? 1 : 0, any.vt);
    return out;
}

CString Circle::Describe() const
{
    CString out;
    out.Format("%s r=%g", static_cast<const char*>(m_name), m_radius);
    return out;
}
