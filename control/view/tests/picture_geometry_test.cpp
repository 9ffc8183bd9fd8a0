// The picture's size and corner as shown at each rotation.
#include "view/picture_geometry.h"

#include <gtest/gtest.h>

namespace {

TEST(PictureGeometry, RotatedSizeAndOrigin)
{
    struct Case {
        int angle;
        SIZE size;
        POINT origin;
    };
    // The rectangle set below is 205 - 5 = 200 wide and 107 - 7 = 100 high. A quarter turn swaps
    // width with height and the corner's x with its y, a half turn keeps both. Angles are not
    // wrapped: -90 and 360 give zeros just as 45 does.
    const Case cases[] = {
        {0, {200, 100}, {5, 7}},   {90, {100, 200}, {7, 5}}, {180, {200, 100}, {5, 7}},
        {270, {100, 200}, {7, 5}}, {45, {0, 0}, {0, 0}},     {-90, {0, 0}, {0, 0}},
        {360, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        PictureGeometry geometry;
        geometry.Set({5, 7, 205, 107}, c.angle);
        const SIZE size = geometry.GetRotatedSize();
        const POINT origin = geometry.GetRotatedOrigin();
        EXPECT_EQ(size.cx, c.size.cx) << c.angle;
        EXPECT_EQ(size.cy, c.size.cy) << c.angle;
        EXPECT_EQ(geometry.GetRotatedWidth(), c.size.cx) << c.angle;
        EXPECT_EQ(geometry.GetRotatedHeight(), c.size.cy) << c.angle;
        EXPECT_EQ(origin.x, c.origin.x) << c.angle;
        EXPECT_EQ(origin.y, c.origin.y) << c.angle;
        // The angle comes back as set, even one that gives no size.
        EXPECT_EQ(geometry.Angle(), c.angle);
    }
}

}  // namespace
