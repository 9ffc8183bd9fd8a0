// Float points and rectangles of picture geometry (VDC extents, bounding
// boxes, normalised region coordinates). Plain values; nothing normalises
// a rectangle unless said.
#pragma once

#include <windows.h>

#include <cstddef>

struct PointF {
    float x;
    float y;

    PointF() = default;
    PointF(float px, float py) : x(px), y(py) {}
    explicit PointF(const POINT& p) : x(static_cast<float>(p.x)), y(static_cast<float>(p.y)) {}
};

struct RectF {
    float left;
    float top;
    float right;
    float bottom;

    // Values unset, as for a plain record.
    RectF() = default;
    RectF(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}

    void Clear() { Set(0, 0, 0, 0); }
    void Set(float l, float t, float r, float b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }

    float Width() const { return right - left; }
    float Height() const { return bottom - top; }
    PointF Center() const;
    bool IsNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // Width and height both <= 0: a line of positive length is not empty.
    bool IsEmpty() const { return Width() <= 0 && Height() <= 0; }
    void Normalize();
    // All four edges belong to the rectangle; tested on a normalised copy.
    bool Contains(float x, float y) const;
    void Inflate(float dx, float dy) { Inflate(dx, dy, dx, dy); }
    void Inflate(float l, float t, float r, float b);
    void Inflate(const RectF& by) { Inflate(by.left, by.top, by.right, by.bottom); }
    void Deflate(float dx, float dy) { Inflate(-dx, -dy); }
    void Deflate(float l, float t, float r, float b) { Inflate(-l, -t, -r, -b); }
    void Deflate(const RectF& by) { Deflate(by.left, by.top, by.right, by.bottom); }
    // The smallest box around a and b, zero rectangles included; whether the
    // result is not empty.
    bool Union(const RectF& a, const RectF& b);
    // The overlap of a and b; (0, 0, 0, 0) and false when it is empty.
    bool Intersect(const RectF& a, const RectF& b);
};

static_assert(sizeof(PointF) == 8 && sizeof(RectF) == 16, "float geometry is packed as its fields");
static_assert(offsetof(RectF, right) == sizeof(PointF), "the last two fields form the bottom-right point");
