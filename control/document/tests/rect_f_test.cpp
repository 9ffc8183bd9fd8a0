// Float rectangles: emptiness, containment, union and intersection.
#include "document/rect_f.h"

#include <gtest/gtest.h>

namespace {

// Checks RectF on plain values, mostly from tables of cases. Show puts a rectangle into the
// failure messages, and Same compares the four edges exactly, which works because the rectangles
// compared have whole-number edges that a float holds without rounding.
std::string Show(const RectF& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

bool Same(const RectF& a, const RectF& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(RectF, EmptyAndNull)
{
    struct Case {
        RectF r;
        bool empty, null;
    } cases[] = {
        {{0, 0, 5, 0}, false, false}, {{0, 0, 0, 5}, false, false}, {{0, 0, 0, 0}, true, true},
        {{3, 3, 1, 1}, true, false},  {{-1, -1, -1, -1}, true, false}, {{5, 5, 5, 5}, true, false},
        {{0, 0, 1, 1}, false, false},
    };
    // In these rows a rectangle with one positive side is not empty, such as 5 by 0, while 3,3,1,1
    // with both sides negative is. Null needs all four edges at zero, so 5,5,5,5 is empty but not
    // null.
    for (const Case& c : cases) {
        EXPECT_EQ(c.r.IsEmpty(), c.empty) << Show(c.r);
        EXPECT_EQ(c.r.IsNull(), c.null) << Show(c.r);
    }
    // The sides are signed: 1 - 3 gives -2 for edges in reverse order.
    EXPECT_EQ(RectF(3, 0, 1, 0).Width(), -2);
    EXPECT_EQ(RectF(0, 4, 0, 1).Height(), -3);
    PointF c = RectF(0, 0, 3, 5).Center();
    EXPECT_EQ(c.x, 1.5f);
    EXPECT_EQ(c.y, 2.5f);
}

TEST(RectF, ContainsOnANormalisedCopy)
{
    struct Case {
        RectF r;
        float x, y;
        bool in;
    } cases[] = {
        {{10, 10, 0, 0}, 5, 5, true}, {{0, 0, 10, 10}, 10, 10, true}, {{0, 0, 10, 10}, 0, 0, true},
        {{0, 0, 10, 10}, 10.01f, 5, false}, {{0, 0, 10, 10}, 5, -0.01f, false},
    };
    // Points on the edges count as inside, and a rectangle with swapped edges is tested as if they
    // were in order.
    for (const Case& c : cases)
        EXPECT_EQ(c.r.Contains(c.x, c.y), c.in) << Show(c.r) << " " << c.x << "," << c.y;
    RectF r(10, 10, 0, 0);
    r.Contains(5, 5);
    EXPECT_TRUE(Same(r, RectF(10, 10, 0, 0))) << "Contains changed the rectangle";
    r.Normalize();
    EXPECT_TRUE(Same(r, RectF(0, 0, 10, 10))) << Show(r);
}

TEST(RectF, UnionAndIntersect)
{
    RectF r;
    EXPECT_TRUE(r.Union(RectF(0, 0, 1, 1), RectF(2, 2, 3, 3)));
    EXPECT_TRUE(Same(r, RectF(0, 0, 3, 3))) << Show(r);
    EXPECT_TRUE(r.Union(RectF(0, 0, 0, 0), RectF(2, 2, 3, 3)));
    EXPECT_TRUE(Same(r, RectF(0, 0, 3, 3))) << "a zero rectangle takes part: " << Show(r);
    // Without an overlap the target is set to zero and does not keep the union from before.
    EXPECT_FALSE(r.Intersect(RectF(0, 0, 1, 1), RectF(2, 2, 3, 3)));
    EXPECT_TRUE(r.IsNull()) << Show(r);
    EXPECT_TRUE(r.Intersect(RectF(0, 0, 2, 2), RectF(1, 1, 3, 3)));
    EXPECT_TRUE(Same(r, RectF(1, 1, 2, 2))) << Show(r);
}

TEST(RectF, InflateAndDeflate)
{
    RectF r(0, 0, 10, 10);
    r.Inflate(1, 2);
    EXPECT_TRUE(Same(r, RectF(-1, -2, 11, 12))) << Show(r);
    r.Deflate(1, 2);
    EXPECT_TRUE(Same(r, RectF(0, 0, 10, 10))) << Show(r);
    // Each edge moves outwards by its own amount: 0 - 1, 0 - 2, 10 + 3 and 10 + 4.
    r.Inflate(RectF(1, 2, 3, 4));
    EXPECT_TRUE(Same(r, RectF(-1, -2, 13, 14))) << Show(r);
    r.Deflate(1, 2, 3, 4);
    EXPECT_TRUE(Same(r, RectF(0, 0, 10, 10))) << Show(r);
    PointF p(POINT{3, -4});
    EXPECT_EQ(p.x, 3.0f);
    EXPECT_EQ(p.y, -4.0f);
}

}  // namespace
