// Region shapes: hit tests of every kind, boxes, outlines, normalisation
// and the polygon set's outline drawn into a DIB.
#include "document/tracker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct Probe {
    float x, y, tolerance;
    int expected;
};

void CheckHits(CTracker& shape, const char* name, std::initializer_list<Probe> probes)
{
    // Every probe fails at the same source line, so the message has to carry the shape, the point
    // and the tolerance.
    for (const Probe& p : probes)
        EXPECT_EQ(shape.HitTest(p.x, p.y, p.tolerance), p.expected)
            << name << " at (" << p.x << ", " << p.y << ") tolerance " << p.tolerance;
}

TEST(CTracker, RectangleHits)
{
    // The corners come in with the lower right one first; the shape must put them in order.
    PointF corners[] = {{0.6f, 0.8f}, {0.2f, 0.4f}};
    CTrackerRect rect(2, corners);
    EXPECT_EQ(rect.GetBoundingBox().left, 0.2f);
    EXPECT_EQ(rect.GetBoundingBox().bottom, 0.8f);
    // The point (0.65, 0.6) lies 0.05 beyond the right edge: a tolerance of 0 misses it and 0.06
    // reaches it. Points on the border count as inside.
    CheckHits(rect, "rect", {{0.4f, 0.6f, 0, kHitInside},
                             {0.2f, 0.4f, 0, kHitInside},    // corner
                             {0.6f, 0.6f, 0, kHitInside},    // edge
                             {0.65f, 0.6f, 0, kHitOutside},
                             {0.65f, 0.6f, 0.06f, kHitInside},  // within tolerance
                             {0.4f, 0.85f, 0.04f, kHitOutside}});
    // A rectangle adds the whole margin to the tolerance: 0.04 + 0.02 reaches the point 0.05 below
    // the bottom edge that was missed before.
    rect.SetLineMargin(0.02f);
    CheckHits(rect, "rect with margin", {{0.4f, 0.85f, 0.04f, kHitInside}});
    EXPECT_EQ(rect.GetPointCount(), 2);
    // Index 1 is the lower right corner of the ordered box, not the second point passed in.
    EXPECT_EQ(rect.GetPoint(1)->x, 0.6f);
    EXPECT_EQ(rect.GetPoint(2), nullptr);
}

TEST(CTracker, LShapedPolygon)
{
    // The unit square without its upper right quarter, with y growing downwards. A point in that
    // quarter passes the box test and has to be refused by the edge test.
    PointF l[] = {{0, 0}, {0.5f, 0}, {0.5f, 0.5f}, {1, 0.5f}, {1, 1}, {0, 1}};
    CTrackerPolygon polygon(6, l);
    CheckHits(polygon, "L", {{0.25f, 0.25f, 0, kHitInside},
                             {0.75f, 0.75f, 0, kHitInside},
                             {0.75f, 0.25f, 0, kHitOutside},   // in the box, outside the shape
                             {0.75f, 0.25f, 0.3f, kHitOutside},  // the tolerance widens only the box
                             {1.05f, 0.75f, 0, kHitOutside}});
    EXPECT_EQ(polygon.GetPoint(6), nullptr) << "an index outside the list";
    EXPECT_EQ(polygon.GetPoint(-1), nullptr);
}

TEST(CTracker, PolygonSetWithAHole)
{
    // An outer square and an inner one: the inner closes its own ring.
    PointF points[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.25f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}, {0.25f, 0.75f}};
    // Bit 1 of a flag makes the edge leaving the point visible and bit 2 ends the ring there. The
    // value 3 at the fourth and eighth points therefore gives two rings of four.
    int32_t flags[] = {1, 1, 1, 3, 1, 1, 1, 3};
    CTrackerPolygonSet set(8, points, flags);
    // The centre lies inside both rings, so it is switched in and out again. At (0.1, 0.5) only
    // the outer ring contains the point: the inner one has two edges to its right, an even number.
    CheckHits(set, "ring set", {{0.1f, 0.5f, 0, kHitInside},
                                {0.5f, 0.5f, 0, kHitOutside},  // the hole
                                {0.9f, 0.9f, 0, kHitInside},
                                {1.2f, 0.5f, 0, kHitOutside}});
    // Taken as one ring, the edges joining the two squares would cut this
    // point out of the outer square.
    CheckHits(set, "beside the joining edges", {{0.18f, 0.6f, 0, kHitInside}});
}

TEST(CTracker, PolylineReach)
{
    // With a margin of 0.02 the reach is the tolerance plus 0.01. A tolerance of 0.011 reaches
    // 0.021 from the line: 0.02 away is a hit and 0.03 is not. The point before the start is
    // inside the widened box, but its foot on the line falls outside the segment.
    PointF line[] = {{0.1f, 0.5f}, {0.9f, 0.5f}, {0.9f, 0.9f}};
    CTrackerPolyline polyline(3, line);
    polyline.SetLineMargin(0.02f);
    CheckHits(polyline, "polyline", {{0.5f, 0.5f, 0, kHitInside},
                                     {0.5f, 0.52f, 0.011f, kHitInside},  // tolerance + half the margin
                                     {0.5f, 0.53f, 0.011f, kHitOutside},
                                     {0.05f, 0.5f, 0.06f, kHitOutside},  // beyond the end of the segment
                                     {0.91f, 0.7f, 0.005f, kHitInside},
                                     {0.5f, 0.7f, 0.1f, kHitOutside}});
    std::vector<POINT> outline;
    polyline.GetOutline(outline, 100, 100);
    // A polyline stays open, so its outline does not repeat the first point.
    ASSERT_EQ(outline.size(), 3u);
    EXPECT_EQ(outline[2].x, 90);
    EXPECT_EQ(outline[2].y, 90);
}

TEST(CTracker, CircleFromCentreAndRadii)
{
    // Two points mean a centre and a pair of radii, here 0.1 across and 0.2 down, which puts the
    // box from (0.4, 0.3) to (0.6, 0.7).
    PointF circle[] = {{0.5f, 0.5f}, {0.1f, 0.2f}};
    CTrackerEllipse ellipse(2, circle);
    const RectF& box = ellipse.GetBoundingBox();
    EXPECT_NEAR(box.left, 0.4f, 1e-6);
    EXPECT_NEAR(box.top, 0.3f, 1e-6);
    EXPECT_NEAR(box.right, 0.6f, 1e-6);
    EXPECT_NEAR(box.bottom, 0.7f, 1e-6);
    std::vector<POINT> outline;
    ellipse.GetOutline(outline, 1000, 1000);
    ASSERT_EQ(outline.size(), 65u) << "64 points and the first again";
    // The outline begins at the end of the vertical radius, 0.5 - 0.2 = 0.3 down, and the 64th
    // point is already the same place.
    EXPECT_EQ(outline[0].x, 500);
    EXPECT_EQ(outline[0].y, 300);
    EXPECT_EQ(outline[63].x, 500);
    EXPECT_EQ(outline[63].y, 300);
    // The shape always counts its centre and two diameter ends, even when built from two points.
    EXPECT_EQ(ellipse.GetPointCount(), 3);
    // The point (0.59, 0.35) is in the box, but 0.9² + 0.75² is about 1.37, more than 1, so it is
    // outside the curve.
    CheckHits(ellipse, "ellipse", {{0.5f, 0.5f, 0, kHitInside},
                                   {0.59f, 0.5f, 0, kHitInside},
                                   {0.59f, 0.35f, 0, kHitOutside},  // corner of the box
                                   {0.5f, 0.69f, 0, kHitInside}});
    // Radii written as a negative size are lengths all the same.
    PointF negative[] = {{0.5f, 0.5f}, {-0.1f, -0.2f}};
    CTrackerEllipse same(2, negative);
    EXPECT_NEAR(same.GetBoundingBox().left, 0.4f, 1e-6);
    EXPECT_NEAR(same.GetBoundingBox().bottom, 0.7f, 1e-6);
}

TEST(CTracker, NormalizeFromVdc)
{
    // The extent is 200 wide and 400 high, so x = 150 becomes 50 / 200 = 0.25 and y = 500 becomes
    // 300 / 400 = 0.75. These fractions are exact in a float, which allows EXPECT_EQ.
    RectF extent(100, 200, 300, 600);
    PointF corners[] = {{150, 300}, {250, 500}};
    CTrackerRect rect(2, corners);
    rect.Normalize(extent);
    EXPECT_EQ(rect.GetBoundingBox().left, 0.25f);
    EXPECT_EQ(rect.GetBoundingBox().top, 0.25f);
    EXPECT_EQ(rect.GetBoundingBox().right, 0.75f);
    EXPECT_EQ(rect.GetBoundingBox().bottom, 0.75f);
    EXPECT_EQ(rect.GetPoint(0)->x, 0.25f);

    PointF triangle[] = {{100, 200}, {300, 200}, {100, 600}};
    CTrackerPolygon polygon(3, triangle);
    polygon.Normalize(extent);
    EXPECT_EQ(polygon.GetPoint(2)->y, 1.0f);
    EXPECT_EQ(polygon.GetBoundingBox().right, 1.0f);
    polygon.Normalize(RectF(0, 0, 0, 5));
    EXPECT_EQ(polygon.GetPoint(2)->y, 1.0f) << "an extent without width changes nothing";

    // The radii are turned into points before normalising: the top end (200, 300) becomes (0.5,
    // 0.25), the first outline point checked below.
    PointF circle[] = {{200, 400}, {50, 100}};
    CTrackerEllipse ellipse(2, circle);
    ellipse.Normalize(extent);
    EXPECT_NEAR(ellipse.GetBoundingBox().left, 0.25f, 1e-6);
    EXPECT_NEAR(ellipse.GetBoundingBox().bottom, 0.75f, 1e-6);
    std::vector<POINT> outline;
    ellipse.GetOutline(outline, 100, 100);
    EXPECT_EQ(outline[0].x, 50);
    EXPECT_EQ(outline[0].y, 25) << "the outline follows its normalised defining points";
}

TEST(CTracker, OutlinesAsPoints)
{
    PointF corners[] = {{0.1f, 0.2f}, {0.3f, 0.4f}};
    CTrackerRect rect(2, corners);
    std::vector<POINT> outline;
    rect.GetOutline(outline, 10, 10);
    ASSERT_EQ(outline.size(), 5u);
    EXPECT_EQ(outline[0].x, outline[4].x);
    EXPECT_EQ(outline[0].y, outline[4].y);
    // The third outline point is the lower right corner: 0.3 and 0.4 of 10 units.
    EXPECT_EQ(outline[2].x, 3);
    EXPECT_EQ(outline[2].y, 4);
}

// Draws the shape's outline in black on white into a 100 x 100 DIB.
std::vector<uint32_t> Draw(CTracker& shape)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 100;
    // A negative height stores the top row first, so pixel (x, y) is at y * 100 + x.
    info.bmiHeader.biHeight = -100;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, 100, 100};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    shape.DrawOutline(dc, 100, 100);
    // GDI may still hold the drawing calls in a batch; they must reach the memory before it is
    // read directly.
    GdiFlush();
    // The pixels are copied because the bits disappear with the bitmap.
    std::vector<uint32_t> pixels(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + 100 * 100);
    // A bitmap cannot be deleted while it is selected into a device context.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
}

bool Black(const std::vector<uint32_t>& pixels, int x, int y)
{
    // The top byte of a 32-bit pixel carries no colour and is masked out.
    return (pixels[static_cast<size_t>(y) * 100 + static_cast<size_t>(x)] & 0xFFFFFF) == 0;
}

TEST(CTracker, PolygonSetDrawsItsRingsOnly)
{
    // Two triangles with the flags 1, 1, 3, 1, 1, 3: no line between them.
    PointF points[] = {{0.1f, 0.1f}, {0.4f, 0.1f}, {0.1f, 0.4f}, {0.6f, 0.6f}, {0.9f, 0.6f}, {0.6f, 0.9f}};
    int32_t flags[] = {1, 1, 3, 1, 1, 3};
    CTrackerPolygonSet set(6, points, flags);
    std::vector<uint32_t> pixels = Draw(set);
    EXPECT_TRUE(Black(pixels, 25, 10)) << "first triangle, top edge";
    EXPECT_TRUE(Black(pixels, 10, 25)) << "first triangle, closing edge";
    EXPECT_TRUE(Black(pixels, 75, 60)) << "second triangle, top edge";
    EXPECT_TRUE(Black(pixels, 60, 75)) << "second triangle, closing edge";
    EXPECT_FALSE(Black(pixels, 25, 50)) << "a line from (0.1, 0.4) to (0.6, 0.6)";
    // Both unwanted lines, from (10, 40) to (60, 60) and from (60, 90) back to (10, 10), would
    // pass through this pixel.
    EXPECT_FALSE(Black(pixels, 35, 50));

    // The 0 belongs to the second point, so the edge from (40, 10) to (10, 40) is skipped. It
    // would run through (25, 25).
    int32_t invisible[] = {1, 0, 3, 1, 1, 3};  // second edge of the first ring hidden
    CTrackerPolygonSet hidden(6, points, invisible);
    pixels = Draw(hidden);
    EXPECT_TRUE(Black(pixels, 25, 10));
    EXPECT_FALSE(Black(pixels, 25, 25)) << "the hidden diagonal";
}

TEST(CTracker, RectangleOutlineGrowsByOneUnit)
{
    PointF corners[] = {{0.2f, 0.2f}, {0.5f, 0.5f}};
    CTrackerRect rect(2, corners);
    std::vector<uint32_t> pixels = Draw(rect);
    // The left edge 0.2 is device unit 20 and is drawn one unit further out, at 19, which leaves
    // 20 white.
    EXPECT_TRUE(Black(pixels, 19, 30));
    EXPECT_FALSE(Black(pixels, 20, 30));
    EXPECT_TRUE(Black(pixels, 30, 19));
}

}  // namespace

TEST(CPolyArray, PointsKeepTheirAddressesAsTheArrayGrowsAndShrinks)
{
    CPolyArray points;
    // Reserving fewer places than are used forces the array to grow while addresses are held.
    points.Reserve(3);
    std::vector<PointF*> addresses;
    for (int i = 0; i < 100; ++i) {
        points.Add(PointF(float(i), float(-i)));
        addresses.push_back(points.GetAt(i));
    }
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(points.GetAt(i), addresses[size_t(i)]);
        EXPECT_EQ(points.GetAt(i)->x, float(i));
    }
    // Removing shifts the order but not the points themselves, and an index past the end is
    // ignored.
    points.RemovePoint(0);
    points.RemovePoint(200);
    ASSERT_EQ(points.GetSize(), 99);
    EXPECT_EQ(points.GetAt(0), addresses[1]);
    // The point before the first is the last, as in a closed ring.
    EXPECT_EQ(points.Prev(0)->x, 99.0f);
    CPolyArray copy(points);
    ASSERT_EQ(copy.GetSize(), 99);
    // Copying duplicates the points, so the two arrays share none.
    EXPECT_NE(copy.GetAt(0), points.GetAt(0));
    EXPECT_EQ(copy.GetAt(98)->y, -99.0f);
    points.DeleteAll();
    EXPECT_EQ(points.GetSize(), 0);
    EXPECT_EQ(points.GetAt(0), nullptr);
    points.Add(PointF(5, 6));
    EXPECT_EQ(points.GetAt(0)->y, 6.0f);
}
