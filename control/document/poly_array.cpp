/*
 * Keeps points in blocks that never move and lists their addresses in m_points, which alone
 * defines order and size. Adding takes the next free slot of the current block, and removing only
 * drops the address. DeleteAll frees the allocated blocks and so ends the life of the pointers
 * handed out.
 */
#include "poly_array.h"

CPolyArray& CPolyArray::operator=(const CPolyArray& other)
{
    // CopyFrom empties its target first, so assigning an array to itself would lose its points.
    if (this != &other)
        CopyFrom(other);
    return *this;
}

PointF* CPolyArray::GetAt(int index) const
{
    if (index < 0 || index >= GetSize())
        return nullptr;
    return static_cast<PointF*>(m_points[index]);
}

void CPolyArray::CopyFrom(const CPolyArray& other)
{
    DeleteAll();
    for (int i = 0; i < other.GetSize(); ++i)
        Add(*other.GetAt(i));
}

void CPolyArray::Reserve(int count)
{
    m_points.Reserve(count);
    // Whatever is left of the current block goes unused from here on. Up to 8 points need no block
    // of their own, as NextSlot provides for them.
    if (count > m_blockSize - m_blockUsed && count > 8) {
        m_blocks.emplace_back(new PointF[static_cast<size_t>(count)]);
        m_block = m_blocks.back().get();
        m_blockSize = count;
        m_blockUsed = 0;
    }
}

PointF* CPolyArray::NextSlot()
{
    if (!m_block) {
        m_block = m_firstPoints;
        m_blockSize = 8;
        m_blockUsed = 0;
    } else if (m_blockUsed == m_blockSize) {
        // Without Reserve the sizes run 8, 16, 32: the 25th point opens the block of 32.
        const int size = 2 * m_blockSize;
        m_blocks.emplace_back(new PointF[static_cast<size_t>(size)]);
        m_block = m_blocks.back().get();
        m_blockSize = size;
        m_blockUsed = 0;
    }
    return &m_block[m_blockUsed++];
}

void CPolyArray::Add(const PointF& point)
{
    PointF* slot = NextSlot();
    *slot = point;
    m_points.Add(slot);
}

void CPolyArray::DeleteAll()
{
    m_points.RemoveAll();
    m_blocks.clear();
    m_block = nullptr;
    m_blockUsed = 0;
    m_blockSize = 0;
}

void CPolyArray::RemovePoint(int index)
{
    // The point's place in its block stays until the array is emptied.
    if (GetAt(index))
        m_points.RemoveAt(index);
}

PointF* CPolyArray::Next(int index) const
{
    if (GetSize() == 0)
        return nullptr;
    return GetAt(index + 1 >= GetSize() || index + 1 < 0 ? 0 : index + 1);
}

PointF* CPolyArray::Prev(int index) const
{
    if (GetSize() == 0)
        return nullptr;
    return GetAt(index - 1 < 0 || index - 1 >= GetSize() ? GetSize() - 1 : index - 1);
}

void CPolyArray::Transform(const XFormF& t)
{
    for (int i = 0; i < GetSize(); ++i) {
        PointF* p = GetAt(i);
        // Both old coordinates are saved because the new y still needs the old x.
        double x = p->x, y = p->y;
        p->x = static_cast<float>(t.eM11 * x + t.eM21 * y + t.eDx);
        p->y = static_cast<float>(t.eM12 * x + t.eM22 * y + t.eDy);
    }
}
