// The driver's structure entries on a metafile DC: the comment records, an
// id stack that cannot grow, and regions handed to the host in VDC.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "records/alloc.h"
#include "records/output_state.h"
#include "emf_fixture.h"
#include "gdi/aps_entries.h"
#include "host_callbacks.h"

namespace {

class StructureEntries : public MetafileTest {
protected:
    std::vector<std::string> Comments()
    {
        std::vector<std::string> out;
        for (const EmfRecord* r : All(EMR_GDICOMMENT)) {
            const auto& c = r->as<EMRGDICOMMENT>();
            out.emplace_back(reinterpret_cast<const char*>(c.Data), c.cbData);
        }
        return out;
    }
};

struct Shape {
    std::string id;
    HotspotShape shape;
    std::vector<float> points;
    float box[4];
};
std::vector<Shape> g_shapes;

int32_t __cdecl onRegion(void* data, const void*, const void* third, int32_t)
{
    const auto* id = static_cast<const CountedText*>(data);
    const auto* s = static_cast<const HotspotShape*>(third);
    Shape got{std::string(id->bytes, size_t(id->length)), *s, std::vector<float>(s->points, s->points + 2 * s->count),
              {}};
    std::memcpy(got.box, s->box, sizeof got.box);
    g_shapes.push_back(got);
    return 0;
}

}  // namespace

TEST_F(StructureEntries, AStructureThatCannotBePushedLeavesTheOuterOneOpen)
{
    GSLbeginAps(ws, "outer", 5, "layer", 5, 0, &status);
    kqrFailAbove(1);
    EXPECT_EQ(GSLbeginAps(ws, "inner", 5, "grobject", 8, 0, &status), 1);
    kqrFailAbove(0);
    GSLbeginApsBody(ws);
    GSLendAps(ws);   // the failed one: nothing
    GSLbeginApsBody(ws);
    GSLendAps(ws);
    EXPECT_EQ(Comments(), (std::vector<std::string>{"BegAps_outer", "BegApsBody_outer", "EndAps_outer"}));
    apsIdClear();
}

TEST_F(StructureEntries, RegionsReachTheHostInVdc)
{
    OutputState* os = newOutputState();
    initOutputState();
    // x' = 2x + 10, y' = -2y + 500: VDC y upward.
    os->mainMatrix = {2.0f, -2.0f, 10.0f, 500.0f, 0.0f, 0.0f};
    g_cixCallbacks[CixSlotOfKind(15)] = {onRegion, 0};
    g_shapes.clear();
    uint8_t idBytes[2] = {'G', '7'};
    const ApsCounted id{2, idBytes};
    const DevicePoint square[4] = {{10, 500}, {30, 500}, {30, 480}, {10, 480}};
    const float box[4] = {10, 480, 30, 500};
    FillAttributeRecord fill{};
    fill.interiorStyle = 1;
    EdgeAttributeRecord edge{};
    GSLapsPolygon(ws, &edge, &fill, square, 4, box, &id);
    fill.interiorStyle = 0;   // hollow with an invisible edge: no region
    GSLapsPolygon(ws, &edge, &fill, square, 4, box, &id);
    g_cixCallbacks[CixSlotOfKind(15)] = {};
    freeOutputState(os);
    ASSERT_EQ(g_shapes.size(), 1u);
    const Shape& s = g_shapes[0];
    EXPECT_EQ(s.id, "G7");
    EXPECT_EQ(s.shape.size, 32);
    EXPECT_EQ(s.shape.kind, 3);
    EXPECT_EQ(s.shape.filled, 1);
    EXPECT_EQ(s.points, (std::vector<float>{0, 0, 10, 0, 10, 10, 0, 10}));
    // x of the first corner, y of the second, x of the second, y of the first.
    EXPECT_FLOAT_EQ(s.box[0], 0.0f);
    EXPECT_FLOAT_EQ(s.box[1], 0.0f);
    EXPECT_FLOAT_EQ(s.box[2], 10.0f);
    EXPECT_FLOAT_EQ(s.box[3], 10.0f);
}

TEST_F(StructureEntries, SingularMatrixReportsNothing)
{
    OutputState* os = newOutputState();
    initOutputState();
    os->mainMatrix = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    DeviceMatrix inverse{};
    EXPECT_FALSE(GSLinverseMatrix(&inverse));
    const DevicePoint p{1, 1};
    DevicePoint v{};
    EXPECT_FALSE(GSLtransformPoints(&p, &v, 1));
    freeOutputState(os);
}
