/*
 * Checks which clip area the output layer sends to the driver and when it sends it. A test puts an
 * extent and a clip rectangle into the attribute block, calls outClipArea and compares the
 * fixture's log of driver calls. The area is the clip rectangle cut to the VDC extent, or the
 * extent alone when clipping is off or no rectangle was given. The layer remembers what it sent,
 * so the order of calls matters: an unchanged area is repeated only when the argument forces it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layer_fixture.h"

namespace {
using Log = std::vector<std::string>;

// Gives a square extent of 0..1000. The helper sets the rectangle and its given flag but leaves
// the indicator alone, so the two can be varied separately.
struct ClipFixture : LayerFixture {
    ClipFixture()
    {
        makeRealVdcPoint(0, 0, &block().vdcExtent[0]);
        makeRealVdcPoint(1000, 1000, &block().vdcExtent[1]);
    }
    void clipRectangle(float x1, float y1, float x2, float y2)
    {
        makeRealVdcPoint(x1, y1, &block().clipRectangle[0]);
        makeRealVdcPoint(x2, y2, &block().clipRectangle[1]);
        block().clipRectangleGiven = 1;
    }
};

TEST(OutputClipArea, RectangleReducedToTheExtent)
{
    struct Case {
        const char* name;
        uint8_t indicator;
        bool given;
        float rect[4];
        const char* expected;
    };
    // In the partly outside case the corners arrive with y falling from 500 to -100 and must be
    // put in order before the cut, giving 0..500. A rectangle wholly outside becomes a box without
    // size, not the full extent, so nothing would show through it.
    const Case cases[] = {
        {"indicator off", 0, true, {0, 0, 100, 100}, "clipRectangle 0,0 1000,1000"},
        {"indicator on", 1, true, {0, 0, 100, 100}, "clipRectangle 0,0 100,100"},
        {"partly outside", 1, true, {500, 500, 2000, -100}, "clipRectangle 500,0 1000,500"},
        {"no clip rectangle", 1, false, {0, 0, 0, 0}, "clipRectangle 0,0 1000,1000"},
        {"wholly outside", 1, true, {2000, 2000, 3000, 3000}, "clipRectangle 2000,2000 2000,2000"},
    };
    for (const Case& c : cases) {
        ClipFixture f;
        f.block().clipIndicator = c.indicator;
        if (c.given)
            f.clipRectangle(c.rect[0], c.rect[1], c.rect[2], c.rect[3]);
        outClipArea(0);
        EXPECT_EQ(f.drawn(), Log{c.expected}) << c.name;
    }
}

// An extent that starts away from the origin and is not square: every one
// of the four bounds comes from its own coordinate.
TEST(OutputClipArea, OffsetNonSquareExtentSendsAllFourBounds)
{
    struct Case {
        const char* name;
        uint8_t indicator;
        bool given;
        float rect[4];
        const char* expected;
    };
    // Cutting takes the larger lower bound and the smaller upper one on each axis. Over the left
    // and top, x 50..150 becomes 100..150 and y 20..70 becomes 20..50.
    const Case cases[] = {
        {"the extent", 0, false, {0, 0, 0, 0}, "clipRectangle 100,0 200,50"},
        {"inside", 1, true, {120, 10, 180, 40}, "clipRectangle 120,10 180,40"},
        {"over every side", 1, true, {50, -10, 300, 70}, "clipRectangle 100,0 200,50"},
        {"over the left and top", 1, true, {50, 20, 150, 70}, "clipRectangle 100,20 150,50"},
        {"over the right and bottom", 1, true, {150, -20, 250, 30}, "clipRectangle 150,0 200,30"},
    };
    for (const Case& c : cases) {
        ClipFixture f;
        makeRealVdcPoint(100, 0, &f.block().vdcExtent[0]);
        makeRealVdcPoint(200, 50, &f.block().vdcExtent[1]);
        f.block().clipIndicator = c.indicator;
        if (c.given)
            f.clipRectangle(c.rect[0], c.rect[1], c.rect[2], c.rect[3]);
        outClipArea(0);
        EXPECT_EQ(f.drawn(), Log{c.expected}) << c.name;
    }
}

TEST(OutputClipArea, SentOnceUnlessForced)
{
    ClipFixture f;
    f.clipRectangle(10, 10, 20, 20);
    // Five calls give three lines: the second and the last repeat what was sent, while the third
    // is forced.
    outClipArea(0);
    outClipArea(0);
    outClipArea(1);
    f.block().clipIndicator = 0;   // the same box with another indicator
    f.clipRectangle(0, 0, 1000, 1000);
    outClipArea(0);
    outClipArea(0);
    EXPECT_EQ(f.drawn(), (Log{"clipRectangle 10,10 20,20", "clipRectangle 10,10 20,20", "clipRectangle 0,0 1000,1000"}));
}

TEST(OutputClipArea, BoxRunsTheWayOfTheDeviceExtent)
{
    ClipFixture f;
    // This matrix maps y to 1000 - y, so 100 and 300 become 900 and 700. With the device axis
    // reversed the larger value comes first, in the direction of the device's own extent.
    f.os->mainMatrix = f.os->clipMatrix = {1.0f, -1.0f, 0.0f, 1000.0f, 0.0f, 0.0f};
    f.os->deviceYReversed = 1;
    f.clipRectangle(100, 100, 200, 300);
    outClipArea(0);
    EXPECT_EQ(f.drawn(), Log{"clipRectangle 100,900 200,700"});
}

TEST(OutputClipArea, PolygonEntryTakesTheCorners)
{
    ClipFixture f;
    f.driver.addClipPolygonEntry();
    f.attach();
    f.clipRectangle(10, 10, 20, 20);
    outClipArea(0);
    // The repeat check covers the polygon form too. Moving one side from 20 to 30 is enough to
    // send it again.
    outClipArea(0);
    f.clipRectangle(10, 10, 30, 20);
    outClipArea(0);
    EXPECT_EQ(f.drawn(), (Log{"clipPolygon 4: 10,10 20,10 20,20 10,20", "clipPolygon 4: 10,10 30,10 30,20 10,20"}));
}

TEST(OutputClipArea, IntersectionWithTheInheritedPolygon)
{
    ClipFixture f;
    // Forced so that the block holds a clip polygon of four points, which the assertion confirms
    // before they are overwritten.
    outClipArea(1);   // inherited polygon: the extent's corners
    f.take();
    // A smaller inherited area, as a segment would leave it.
    const ClipPolygonPoint inherited[4] = {{0, 0}, {500, 0}, {500, 500}, {0, 500}};
    ASSERT_EQ(f.block().clipPolygonCount, 4);
    for (int k = 0; k < 4; ++k)
        f.block().clipPolygon[k] = inherited[k];
    // Inheritance makes the stored polygon a further limit: 0..500 and 250..750 overlap in
    // 250..500 on both axes.
    f.block().clipInheritance = 1;
    f.clipRectangle(250, 250, 750, 750);
    outClipArea(0);
    EXPECT_EQ(f.drawn(), Log{"clipRectangle 250,250 500,500"});
}

TEST(OutputClipArea, NoClipEntryNoCall)
{
    ClipFixture f;
    // Without the entry even the forced call has to stay silent.
    f.driver.emptySlot<Slot_clipRectangle>();
    f.attach();
    outClipArea(1);
    outClipArea(0);
    EXPECT_TRUE(f.drawn().empty());
}
}
