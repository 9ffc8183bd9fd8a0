// CPolyArray: the owned points of a region shape. Each point keeps its
// address while it is in the array; the points live in blocks the array
// allocates as it grows, not one allocation per point.
#pragma once

#include "collections.h"
#include "document/rect_f.h"
#include "view/xform_f.h"

#include <memory>
#include <vector>

class CPolyArray {
public:
    CPolyArray() = default;
    CPolyArray(const CPolyArray& other) { CopyFrom(other); }
    CPolyArray& operator=(const CPolyArray& other);
    ~CPolyArray() { DeleteAll(); }

    int GetSize() const { return m_points.GetSize(); }
    // Null outside the array.
    PointF* GetAt(int index) const;
    void Add(const PointF& point);
    // Room for that many points in one block.
    void Reserve(int count);
    void CopyFrom(const CPolyArray& other);
    void DeleteAll();
    void RemovePoint(int index);
    // With wrap-around: after the last comes the first, before the first
    // (or any negative index) the last. Null when empty.
    PointF* Next(int index) const;
    PointF* Prev(int index) const;
    void Transform(const XFormF& transform);

private:
    // The block points are added to: the array's own first points, then
    // allocated blocks of growing size.
    PointF* NextSlot();

    CPtrArray m_points;
    PointF m_firstPoints[8];
    std::vector<std::unique_ptr<PointF[]>> m_blocks;
    PointF* m_block = nullptr;
    int m_blockUsed = 0;
    int m_blockSize = 0;
};
