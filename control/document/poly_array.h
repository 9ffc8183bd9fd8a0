// CPolyArray: the owned points of a region shape, each allocated on its own.
#pragma once

#include "collections.h"
#include "document/rect_f.h"
#include "view/xform_f.h"

class CPolyArray {
public:
    CPolyArray() = default;
    CPolyArray(const CPolyArray& other) { CopyFrom(other); }
    CPolyArray& operator=(const CPolyArray& other);
    ~CPolyArray() { DeleteAll(); }

    int GetSize() const { return m_points.GetSize(); }
    // Null outside the array.
    PointF* GetAt(int index) const;
    void Add(const PointF& point) { m_points.Add(new PointF(point)); }
    void CopyFrom(const CPolyArray& other);
    void DeleteAll();
    void RemovePoint(int index);
    // With wrap-around: after the last comes the first, before the first
    // (or any negative index) the last. Null when empty.
    PointF* Next(int index) const;
    PointF* Prev(int index) const;
    void Transform(const XFormF& transform);

private:
    CPtrArray m_points;
};
