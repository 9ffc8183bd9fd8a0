// Where the dash pattern stands at a corner and at the start of a line: a
// dash or gap that ends exactly on a corner hands the next segment the next
// element, and a private type's initial offset picks its first element.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "layer_fixture.h"
#include "output/lines/dash_pattern.h"
#include "output/lines/line_types.h"
#include "interpreter/mapping/geometry.h"

namespace {
using Dashes = std::vector<std::string>;

std::string dashText(DevicePoint a, DevicePoint b)
{
    char text[80];
    std::snprintf(text, sizeof text, "%g,%g-%g,%g", a.x, a.y, b.x, b.y);
    return text;
}

int collect(void* context, DevicePoint start, DevicePoint end)
{
    static_cast<Dashes*>(context)->push_back(dashText(start, end));
    return 0;
}

TEST(DashPhase, AnElementEndingOnACornerHandsOnTheNext)
{
    // Dash 10, gap 5.
    struct Case {
        const char* what;
        std::vector<DevicePoint> points;
        Dashes dashes;
    } cases[] = {
        {"dash ends on the corner", {{0, 0}, {10, 0}, {10, 20}}, {"0,0-10,0", "10,5-10,15"}},
        {"gap ends on the corner", {{0, 0}, {15, 0}, {15, 20}}, {"0,0-10,0", "15,0-15,10", "15,15-15,20"}},
        {"dash ends on the second corner", {{0, 0}, {10, 0}, {10, 15}, {20, 15}},
         {"0,0-10,0", "10,5-10,15", "15,15-20,15"}},
    };
    const double lengths[2] = {10, 5};
    for (const Case& c : cases) {
        DashPattern pattern{};
        ASSERT_EQ(dashPatternFromLengths(&pattern, DashOutputLayer, -1, lengths, 2), 0);
        Dashes got;
        const DashSink sink{&got, collect, nullptr};
        EXPECT_EQ(dashWalk(&pattern, c.points.data(), int32_t(c.points.size()), sink, nullptr), 0) << c.what;
        dashPatternFree(&pattern);
        EXPECT_EQ(got, c.dashes) << c.what;
    }
}

Dashes* g_pieces;

// Takes solid lines only, as the metafile driver does with opaque gaps.
int solidOnly(void*, const LineAttributeRecord* line, int32_t count, const DevicePoint* points, int* status)
{
    *status = 0;
    if (line->lineType != 1)
        return 1;
    g_pieces->push_back(dashText(points[0], points[count - 1]));
    return 0;
}

int disjoint(void*, const LineAttributeRecord*, int32_t count, const DevicePoint* points, int* status)
{
    *status = 0;
    for (int32_t i = 0; i + 1 < count; i += 2)
        g_pieces->push_back(dashText(points[i], points[i + 1]));
    return 0;
}

TEST(DashPhase, PrivateTypeInitialOffsetPicksTheFirstElement)
{
    // Elements 3, 1 over a repeat length of 40: dashes 30, gaps 10.
    struct Case {
        float offset;
        Dashes dashes;
    } cases[] = {
        {0.25f, {"0,0-20,0", "30,0-60,0", "70,0-100,0"}},
        {0.5f, {"0,0-10,0", "20,0-50,0", "60,0-90,0"}},
        {0.75f, {"10,0-40,0", "50,0-80,0", "90,0-100,0"}},   // starts with the whole gap
        {1.0f, {"0,0-30,0", "40,0-70,0", "80,0-100,0"}},     // a whole cycle: as offset 0
    };
    for (const Case& c : cases) {
        Dashes got;
        g_pieces = &got;
        LayerFixture f;
        setDriverEntry<Slot_polyline>(f.driver.table, solidOnly);
        setDriverEntry<Slot_disjointPolyline>(f.driver.table, disjoint);
        f.attach();
        installLineTypeServices();
        f.block().transparency = 1;   // no solid line under the dashes
        const int32_t elements[2] = {3, 1};
        storeLineTypeDef(-1, real(40), 2, elements);
        f.block().lineType = -1;
        f.block().lineTypeInitialOffset = c.offset;
        f.os->attributeChangeBits |= ChangeLine;
        outLineAttributes();
        const DevicePoint line[2] = {{0, 0}, {100, 0}};
        int status = 0;
        outPolyline(line, 2, &status, 0);
        EXPECT_EQ(got, c.dashes) << "offset " << c.offset;
        g_pieces = nullptr;
    }
}

}  // namespace
