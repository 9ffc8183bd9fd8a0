// The driver's structure entries on a metafile DC: the comment records, an
// id stack that cannot grow, and regions handed to the host in VDC.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "interpreter/front/instance_parts.h"
#include "interpreter/records/alloc.h"
#include "interpreter/records/output_state.h"
#include "interpreter/front/front.h"
#include "emf_fixture.h"
#include "output/gdi/aps_entries.h"
#include "filter/host_callbacks.h"

namespace {

// Calls the structure entries and checks what comes out by two routes: the comment records of a
// metafile, and callbacks placed in slots of g_cixCallbacks. The callbacks copy what they receive
// into the globals g_shapes and g_corpus, which the test bodies read once drawing is over. Tests
// that install callbacks therefore empty their global first and reset the slots afterwards,
// because the table outlives a test. The last test runs a whole picture through the front commands
// instead of calling the entries directly.
class StructureEntries : public MetafileTest {
protected:
    std::vector<std::string> Comments()
    {
        std::vector<std::string> out;
        for (const EmfRecord* r : All(EMR_GDICOMMENT)) {
            const auto& c = r->as<EMRGDICOMMENT>();
            // The string takes its length from cbData, so a terminating zero written by the driver
            // would show up as a mismatch.
            out.emplace_back(reinterpret_cast<const char*>(c.Data), c.cbData);
        }
        return out;
    }
};

// Holds its own copy of the points, because the pointer inside the copied HotspotShape still
// refers to the caller's array.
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
    // Each point is an x, y pair, so a count of 4 gives 8 floats.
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
    // With this limit set the inner begin returns 1; it is lifted before the body and end calls
    // that follow.
    kqrFailAbove(1);
    EXPECT_EQ(GSLbeginAps(ws, "inner", 5, "grobject", 8, 0, &status), 1);
    kqrFailAbove(0);
    GSLbeginApsBody(ws);
    GSLendAps(ws);   // the failed one: nothing
    // This second pair must still find "outer" open, which is why three records are expected and
    // none names "inner".
    GSLbeginApsBody(ws);
    GSLendAps(ws);
    EXPECT_EQ(Comments(), (std::vector<std::string>{"BegAps_outer", "BegApsBody_outer", "EndAps_outer"}));
    apsIdClear();
}

TEST_F(StructureEntries, RegionsReachTheHostInVdc)
{
    wireInstanceParts();
    OutputState* os = newOutputState();
    initOutputState();
    // x' = 2x + 10, y' = -2y + 500: VDC y upward.
    os->mainMatrix = {2.0f, -2.0f, 10.0f, 500.0f, 0.0f, 0.0f};
    g_cixCallbacks[CixSlotOfKind(15)] = {onRegion, 0};
    g_shapes.clear();
    uint8_t idBytes[2] = {'G', '7'};
    // The id has no terminating zero; the length of 2 alone bounds it.
    const ApsCounted id{2, idBytes};
    // Inverting the matrix gives x = (x' - 10) / 2 and y = (500 - y') / 2, so (30, 480) becomes
    // (10, 10) and (10, 500) becomes (0, 0).
    const DevicePoint square[4] = {{10, 500}, {30, 500}, {30, 480}, {10, 480}};
    // The corners (10, 480) and (30, 500) map to (0, 10) and (10, 0); the flip swaps the order in
    // y, and pairing the y values crosswise restores it.
    const float box[4] = {10, 480, 30, 500};
    FillAttributeRecord fill{};
    fill.interiorStyle = 1;
    EdgeAttributeRecord edge{};
    GSLapsPolygon(ws, &edge, &fill, square, 4, box, &id);
    fill.interiorStyle = 0;   // hollow with an invisible edge: no region
    GSLapsPolygon(ws, &edge, &fill, square, 4, box, &id);
    // Cleaned up before the ASSERT below, which leaves the test at once when it fails.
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
    wireInstanceParts();
    OutputState* os = newOutputState();
    initOutputState();
    // An all-zero matrix has no inverse, so both the inversion and the point transform must return
    // false.
    os->mainMatrix = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    DeviceMatrix inverse{};
    EXPECT_FALSE(GSLinverseMatrix(&inverse));
    const DevicePoint p{1, 1};
    DevicePoint v{};
    EXPECT_FALSE(GSLtransformPoints(&p, &v, 1));
    freeOutputState(os);
}

namespace {

struct CorpusRegions {
    std::vector<std::string> open;   // ids of the open structures, from callbacks 11 and 14
    int regions = 0;
    int wrongId = 0;
    int wrongBox = 0;
};
CorpusRegions g_corpus;

int32_t __cdecl onBegin(void* data, const void*, const void*, int32_t)
{
    const auto* id = static_cast<const CountedText*>(data);
    g_corpus.open.emplace_back(id->bytes, size_t(id->length));
    return 0;
}

int32_t __cdecl onBody(void*, const void*, const void*, int32_t) { return 1; }

int32_t __cdecl onEnd(void*, const void*, const void*, int32_t)
{
    if (!g_corpus.open.empty())
        g_corpus.open.pop_back();
    return 0;
}

int32_t __cdecl onCorpusRegion(void* data, const void*, const void* third, int32_t)
{
    const auto* id = static_cast<const CountedText*>(data);
    const auto* s = static_cast<const HotspotShape*>(third);
    ++g_corpus.regions;
    // A region reported while no structure is open counts as a wrong id too.
    if (g_corpus.open.empty() || g_corpus.open.back() != std::string(id->bytes, size_t(id->length)))
        ++g_corpus.wrongId;
    // The box holds every point of a polygon or polyline region (a region
    // cut by the clip rectangle is smaller than its points).
    if (s->kind == 3 || s->kind == 5) {
        // Starts from the first point, so the region must have at least one.
        float x1 = s->points[0], x2 = x1, y1 = s->points[1], y2 = y1;
        for (int32_t i = 1; i < s->count; ++i) {
            x1 = std::min(x1, s->points[2 * i]);
            x2 = std::max(x2, s->points[2 * i]);
            y1 = std::min(y1, s->points[2 * i + 1]);
            y2 = std::max(y2, s->points[2 * i + 1]);
        }
        // The box corners may come in either order, so they are sorted before comparing.
        const float bx1 = std::min(s->box[0], s->box[2]), bx2 = std::max(s->box[0], s->box[2]);
        const float by1 = std::min(s->box[1], s->box[3]), by2 = std::max(s->box[1], s->box[3]);
        // For points spanning 200 by 50 the tolerance is 0.2 + 0.01 = 0.21.
        const float tolerance = 0.001f * std::max(x2 - x1, y2 - y1) + 0.01f;
        // Counts a box that reaches past the extent of the points on some side; a smaller box
        // passes.
        if (bx1 < x1 - tolerance || bx2 > x2 + tolerance || by1 < y1 - tolerance || by2 > y2 + tolerance)
            ++g_corpus.wrongBox;
    }
    return 0;
}

// Passes the real word count but a buffer padded with zeros to eight words, so at most eight may
// be given. The words are a local copy: anything the command writes back is lost, and only the
// status returns.
int frontCommand(OutputState* instance, int command, std::vector<FrontWord> words)
{
    int count = int(words.size());
    words.resize(8);
    int status = 0;
    vrnCommand(instance, command, &count, words.data(), &status);
    return status;
}

}  // namespace

TEST_F(StructureEntries, CorpusRegionsBelongToTheInnermostStructureAndFitTheirPoints)
{
    const std::string path = std::string(CGM_CORPUS_DIR) + "/ICN-S1000DBIKE-AAA-D000000-0-U8025-00537-A-04-1.CGM";
    FILE* probe = std::fopen(path.c_str(), "rb");
    ASSERT_NE(probe, nullptr) << path;
    std::fclose(probe);
    g_corpus = CorpusRegions{};
    g_cixCallbacks[CixSlotOfKind(11)] = {onBegin, 0};
    g_cixCallbacks[CixSlotOfKind(13)] = {onBody, 0};
    g_cixCallbacks[CixSlotOfKind(14)] = {onEnd, 0};
    g_cixCallbacks[CixSlotOfKind(15)] = {onCorpusRegion, 0};
    int count = 2;
    FrontWord words[2] = {0, 0};
    // Called directly rather than through frontCommand because the new instance is read back from
    // words[1].
    vrnCommand(nullptr, CmdCreate, &count, words, &status);
    OutputState* instance = reinterpret_cast<OutputState*>(words[1]);
    ASSERT_NE(instance, nullptr);
    OutputDriverTable* table = nullptr;
    GSLfillDriverTable(ws, 0, &table, &status);
    FrontWord on = 1;
    vrnSetOption(instance, 33, 1, &on, &status);
    ASSERT_EQ(frontCommand(instance, CmdAttachDriver,
                           {reinterpret_cast<FrontWord>("400"), reinterpret_cast<FrontWord>(table),
                            reinterpret_cast<FrontWord>(ws), 1, 1}),
              0);
    int encoding = 0;
    FILE* stream = nullptr;
    ASSERT_EQ(vrnOpenFile(instance, path.c_str(), &encoding, &stream), 0);
    // The stream and encoding come from vrnOpenFile, so the file must be opened first.
    frontCommand(instance, CmdAttachMetafile, {reinterpret_cast<FrontWord>(stream), encoding, 1024, 0});
    EXPECT_EQ(frontCommand(instance, CmdPicturesByNumber, {1, 1}), 0);
    frontCommand(instance, CmdClose, {});
    // Reset only after the close command, so callbacks made up to then are still counted.
    for (int kind : {11, 13, 14, 15})
        g_cixCallbacks[CixSlotOfKind(kind)] = {};
    // Without a minimum number of regions, the zero error counts below would also hold for a
    // picture that reported none.
    EXPECT_GT(g_corpus.regions, 10);
    EXPECT_EQ(g_corpus.wrongId, 0);
    EXPECT_EQ(g_corpus.wrongBox, 0);
    EXPECT_TRUE(g_corpus.open.empty());
}
