/*
 * Float rectangle arithmetic in which edges may be reversed, since only Normalize puts them in
 * order.
 */
#include "rect_f.h"

#include <algorithm>
#include <utility>

PointF RectF::Center() const
{
    return PointF((left + right) / 2, (top + bottom) / 2);
}

void RectF::Normalize()
{
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
}

bool RectF::Contains(float x, float y) const
{
    RectF r = *this;
    r.Normalize();
    return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom;
}

void RectF::Inflate(float l, float t, float r, float b)
{
    // Assumes ordered edges: with left 10 and right 0, a margin of 1 gives 9 and 1, which narrows
    // the span.
    left -= l;
    top -= t;
    right += r;
    bottom += b;
}

bool RectF::Union(const RectF& a, const RectF& b)
{
    // The edges are computed before Set stores them, so a or b may be this rectangle.
    Set(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom));
    return !IsEmpty();
}

bool RectF::Intersect(const RectF& a, const RectF& b)
{
    Set(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom));
    if (IsEmpty()) {
        Clear();
        return false;
    }
    return true;
}
