#include "poly_array.h"

CPolyArray& CPolyArray::operator=(const CPolyArray& other)
{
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

void CPolyArray::DeleteAll()
{
    for (int i = 0; i < GetSize(); ++i)
        delete static_cast<PointF*>(m_points[i]);
    m_points.RemoveAll();
}

void CPolyArray::RemovePoint(int index)
{
    PointF* point = GetAt(index);
    if (!point)
        return;
    delete point;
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
        double x = p->x, y = p->y;
        p->x = static_cast<float>(t.eM11 * x + t.eM21 * y + t.eDx);
        p->y = static_cast<float>(t.eM12 * x + t.eM22 * y + t.eDy);
    }
}
