// Dashes on the driver side: lines whose type the GDI pen cannot show are
// drawn dash by dash into the metafile DC.
#include <cmath>
#include <vector>

#include "emf_fixture.h"
#include "output/gdi/gdi_objects.h"
#include "output/gdi/gdi_services.h"
#include "interpreter/records/alloc.h"
#include "filter/import_options.h"

namespace {

struct DriverDashes : MetafileTest {
    void SetUp() override
    {
        MetafileTest::SetUp();
        CurrentOptions()->LineMode = 1;   // always simulated
        GslState.deviceRect[2] = 4000;    // the unit of the types follows the picture width
    }
    // x extents of the dashes recorded, in order.
    std::vector<std::pair<int, int>> dashes()
    {
        std::vector<std::pair<int, int>> out;
        for (const EmfRecord* r : All(EMR_POLYLINE16)) {
            const auto& p = r->as<EMRPOLYLINE16>();
            out.push_back({p.apts[0].x, p.apts[p.cpts - 1].x});
        }
        return out;
    }
};

TEST_F(DriverDashes, TypeTwoIsFittedToTheSegment)
{
    // U 80, weights 4:1 (64, 16); a segment of 1000 fits k = 12 cycles of
    // b = 1000/63: dashes 63.49, gaps 15.87, the last dash 3b cut at the end.
    LineAttributeRecord line = SolidLine(0, 0, 0, 1);
    line.lineType = 2;
    line.transparency = 1;
    const DevicePoint points[2] = {{0, 50}, {1000, 50}};
    EXPECT_EQ(GSLpolyline(ws, &line, 2, points, &status), 0);
    const auto d = dashes();
    ASSERT_EQ(d.size(), 13u);
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_NEAR(d[i].second - d[i].first, 63.49, 1.0) << i;
        EXPECT_NEAR(d[i + 1].first - d[i].second, 15.87, 1.0) << i;
    }
    EXPECT_EQ(d.back().second, 1000);
}

TEST_F(DriverDashes, DecorationsAreFilledShapes)
{
    LineAttributeRecord line = SolidLine(0, 0, 0, 1);
    line.transparency = 1;
    const DevicePoint points[2] = {{0, 50}, {100, 50}};
    line.lineType = 7;   // dot of radius 6 w, 6 before the tip
    EXPECT_EQ(GSLpolyline(ws, &line, 2, points, &status), 0);
    line.lineType = 6;   // arrow of 12 w
    EXPECT_EQ(GSLpolyline(ws, &line, 2, points, &status), 0);
    ASSERT_EQ(Count(EMR_ELLIPSE), 1);
    const RECTL box = All(EMR_ELLIPSE)[0]->as<EMRELLIPSE>().rclBox;
    EXPECT_EQ(box.left, 88);
    EXPECT_EQ(box.right - box.left, 11) << "12 across, the box recorded inclusive";
    EXPECT_EQ(Count(EMR_POLYGON16) + Count(EMR_POLYGON), 1);
}

TEST_F(DriverDashes, PrivateTypesFromTheirDefinition)
{
    // Elements 3, 1 over 40 device units: dashes 30, gaps 10.
    const int32_t elements[2] = {3, 1};
    GSLlineTypeDef(ws, -1, 40.0f, 2, elements, &status);
    const int32_t nothing[2] = {0, 0};
    GSLlineTypeDef(ws, -2, 0.0f, 2, nothing, &status);
    LineAttributeRecord line = SolidLine(0, 0, 0, 1);
    line.transparency = 1;
    line.lineType = -1;
    const DevicePoint points[2] = {{0, 50}, {200, 50}};
    EXPECT_EQ(GSLpolyline(ws, &line, 2, points, &status), 0);
    // A cycle of nothing draws the line plain.
    line.lineType = -2;
    EXPECT_EQ(GSLpolyline(ws, &line, 2, points, &status), 0);
    const auto d = dashes();
    ASSERT_EQ(d.size(), 6u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(d[i].second - d[i].first, 30) << i;
    EXPECT_EQ(d[5].second - d[5].first, 200);
}

TEST_F(DriverDashes, OutOfMemoryReachesTheStatusWord)
{
    LineAttributeRecord line = SolidLine(0, 0, 0, 1);
    line.lineType = 2;
    line.transparency = 1;
    const DevicePoint points[2] = {{0, 50}, {1000, 50}};
    kqrFailAbove(8);   // the dash list fits, the points of a dash do not
    GSLpolyline(ws, &line, 2, points, &status);
    kqrFailAbove(0);
    EXPECT_EQ(status, -68);
}

}  // namespace
