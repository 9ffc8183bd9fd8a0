// Automation objects for the tests of the dispatch layer: a base class and
// a derived one, each with its own map.
#pragma once

#include "cmd_target.h"
#include "dispatch_exception.h"
#include "narrow_string.h"

class Shape : public CCmdTarget {
    DECLARE_DYNAMIC(Shape)
    DECLARE_DISPATCH_MAP()
public:
    Shape() { EnableAutomation(); }

    CString m_name = "shape";
    float m_width = 1;
    float m_corners[4] = {0, 0, 0, 0};
    long m_writes = 0;

protected:
    float GetWidth() const { return m_width; }
    void SetWidth(float width)
    {
        m_width = width;
        ++m_writes;
    }
    CString GetKind() const { return "shape"; }
    long GetArea() const { return static_cast<long>(m_width * 10); }
    float GetCorner(short index) const;
    void SetCorner(short index, float value);
    double Scale(double factor) { return m_width * factor; }
    // A new shape; the reference goes to the caller.
    IDispatch* MakeChild();
    void Fail(long code) { AfxThrowOleDispatchException(code, "it failed"); }
    CString Join(CString text, short count, bool flag, VARIANT any);
    bool IsNull(IDispatch* object) { return object == nullptr; }
};

class Circle : public Shape {
    DECLARE_DYNAMIC(Circle)
    DECLARE_DISPATCH_MAP()
public:
    float m_radius = 2;

protected:
    CString Describe() const;
};
