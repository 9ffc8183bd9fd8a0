// Region capture against fake region entries: which primitives report a
// region of the open structure, with which box, and the structure tree's
// nesting and attribute inheritance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "layer_fixture.h"
#include "output/polygons/polygon_set_decomposition.h"
#include "output/structures/aps_regions.h"
#include "output/structures/aps_tree.h"

namespace {

// The driver entries are plain functions that ignore their leading pointer argument, so they
// report through this global. SetUp empties it after attaching, which leaves a test with the
// regions of its own calls.
std::vector<std::string> g_regions;

std::string describe(const char* kind, const float* box, const ApsCounted* id)
{
    char line[160];
    // The id is printed by its length, so it needs no terminating zero. A null id prints as
    // nothing, but the blank before it stays. Rounding to one decimal keeps small sampling errors
    // of arcs out of the expected strings.
    std::snprintf(line, sizeof line, "%s %.1f %.1f %.1f %.1f %.*s", kind, box[0], box[1], box[2], box[3],
                  id ? int(id->length) : 0, id ? reinterpret_cast<const char*>(id->bytes) : "");
    return line;
}

void polyline(void*, const LineAttributeRecord*, const DevicePoint*, int32_t, const float* box, const ApsCounted* id)
{
    g_regions.push_back(describe("polyline", box, id));
}

void circle(void*, const EdgeAttributeRecord*, const FillAttributeRecord*, const DevicePoint*, float radius,
            const float* box, const ApsCounted* id)
{
    char r[32];
    // The radius goes behind the id, so a circle's line ends in "L1 r4.0".
    std::snprintf(r, sizeof r, " r%.1f", radius);
    g_regions.push_back(describe("circle", box, id) + r);
}

void polygon(void*, const EdgeAttributeRecord*, const FillAttributeRecord*, const DevicePoint*, int32_t,
             const float* box, const ApsCounted* id)
{
    g_regions.push_back(describe("polygon", box, id));
}

// The slot fixes the function type, so an entry with another signature does not compile. This only
// fills the table; the tests call attach() after changing it and before they draw.
template <DriverSlot Slot>
void put(LayerFixture& f, SlotEntry<Slot> fn)
{
    setDriverEntry<Slot>(f.driver.table, fn);
}

// Runs each test inside an open structure with the id "L1", since a region is reported only for an
// open structure. The tree is freed in TearDown, while the layer fixture it was built on still
// exists.
struct Regions : ::testing::Test {
    LayerFixture f;
    void SetUp() override
    {
        put<Slot_apsPolylineRegion>(f, polyline);
        put<Slot_apsCircleRegion>(f, circle);
        put<Slot_apsPolygonRegion>(f, polygon);
        f.attach();
        g_regions.clear();
        outApsBegin("L1", 2, "layer", 5, 0);
    }
    void TearDown() override { outApsFreeTree(); }
    // Writes the device rectangle straight into the layer's state, so a test needs no VDC clip
    // rectangle and no call that resolves one. The indicator and the given flag are set along with
    // it.
    void clipTo(float x1, float y1, float x2, float y2)
    {
        f.block().clipIndicator = 1;
        f.block().clipRectangleGiven = 1;
        const float r[4] = {x1, y1, x2, y2};
        std::memcpy(f.os->deviceClipRectangle, r, sizeof r);
    }
};

}  // namespace

TEST_F(Regions, HorizontalLineInsideTheClipKeepsItsRegion)
{
    // A horizontal line has a box of height 0, which must not be taken for an empty one. The first
    // call runs before clipTo, the second with the line wholly inside. The clip starting at y 60
    // misses y 50, and the one starting at x 50 shortens the box to 50..90.
    const DevicePoint line[2] = {{10, 50}, {90, 50}};
    outApsPolylineRegion(line, 2);
    clipTo(0, 0, 100, 100);
    outApsPolylineRegion(line, 2);
    clipTo(0, 60, 100, 100);
    outApsPolylineRegion(line, 2);   // outside the clip: dropped
    clipTo(50, 0, 100, 100);
    outApsPolylineRegion(line, 2);   // cut by the clip
    EXPECT_EQ(g_regions, (std::vector<std::string>{"polyline 10.0 50.0 90.0 50.0 L1",
                                                   "polyline 10.0 50.0 90.0 50.0 L1",
                                                   "polyline 50.0 50.0 90.0 50.0 L1"}));
}

TEST_F(Regions, MarkersAreCirclesOfHalfTheirSizeExceptDots)
{
    const DevicePoint at[1] = {{20, 30}};
    // Size 8 gives radius 4, so the box around (20, 30) is 16..24 by 26..34. The second call, with
    // type 3, must add nothing, which is why one entry is expected for two calls.
    f.os->outputLayer->marker.sizeDevice = 8.0f;
    f.os->outputLayer->marker.markerType = 1;
    outApsPolymarkerRegion(at, 1);
    f.os->outputLayer->marker.markerType = 3;
    outApsPolymarkerRegion(at, 1);
    EXPECT_EQ(g_regions, std::vector<std::string>{"circle 16.0 26.0 24.0 34.0 L1 r4.0"});
}

TEST_F(Regions, ClosedArcsAndTextBoxesArePolygons)
{
    // Half a turn from (60, 50) over (50, 60) to (40, 50) gives the box 40..60 by 50..60. The
    // centre lies on its lower side and does not enlarge it.
    outApsCircularArcRegion({50, 50}, {10, 0}, 10.0f, 3.14159265f, 0);   // pie: centre appended
    f.os->outputLayer->text.baseX = 1;
    f.os->outputLayer->text.baseY = 0;
    f.os->outputLayer->text.upX = 0;
    f.os->outputLayer->text.upY = 1;
    // With the base along x and the up vector along y the text box stays upright. These two
    // alignments put its 40 units evenly about x = 100, giving 80..120, and its 10 units above y =
    // 100.
    f.os->outputLayer->text.horizontalAlignment = 2;
    f.os->outputLayer->text.verticalAlignment = 4;
    outApsTextBoxRegion({100, 100}, 40, 10);
    ASSERT_EQ(g_regions.size(), 2u);
    EXPECT_EQ(g_regions[0], "polygon 40.0 50.0 60.0 60.0 L1");
    EXPECT_EQ(g_regions[1], "polygon 80.0 100.0 120.0 110.0 L1");
}

TEST_F(Regions, NothingOutsideAStructure)
{
    // Closes the structure SetUp opened. The same kind of call is reported in the other tests, so
    // the silence here comes from the missing structure. TearDown then frees a tree that is
    // already empty.
    outApsFreeTree();
    const DevicePoint line[2] = {{10, 10}, {90, 90}};
    outApsPolylineRegion(line, 2);
    EXPECT_TRUE(g_regions.empty());
}

namespace {

// A square of 100 with a square hole of 50 in its middle.
const DevicePoint SquareWithHole[8] = {{0, 0},   {100, 0}, {100, 100}, {0, 100},
                                       {25, 25}, {75, 25}, {75, 75},   {25, 75}};
// A 3 stands on the last vertex of each ring: indices 0 to 3 are the outer square, 4 to 7 the
// hole.
const int32_t SquareWithHoleFlags[8] = {1, 1, 1, 3, 1, 1, 1, 3};

// What one reported polygon carried. The points are copied, so they can be examined after the
// callback has returned.
struct Piece {
    int32_t interiorStyle;
    int visibility;
    std::vector<DevicePoint> points;
};
std::vector<Piece> g_pieces;

// Takes the place of polygon() in the same slot but records into g_pieces. g_regions therefore
// stays empty unless some other entry was called.
void piece(void*, const EdgeAttributeRecord* edge, const FillAttributeRecord* fill, const DevicePoint* points,
           int32_t count, const float*, const ApsCounted*)
{
    g_pieces.push_back({fill->interiorStyle, edge->visibility, std::vector<DevicePoint>(points, points + count)});
}

// The count covers the points of all rings together, so the square with its hole reports n8.
void polygonSet(void*, const EdgeAttributeRecord*, const FillAttributeRecord*, int32_t count, const DevicePoint*,
                const int32_t*, const float* box, const ApsCounted* id)
{
    g_regions.push_back(describe("set", box, id) + " n" + std::to_string(count));
}

// Shoelace sum over the closed ring. The modulo joins the last point to the first, and a ring that
// already repeats its first point gains only a zero term. The absolute value makes the winding
// irrelevant: the outer square sums to 20000 and yields 10000.
double area(const std::vector<DevicePoint>& p)
{
    double twice = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const DevicePoint& a = p[i];
        const DevicePoint& b = p[(i + 1) % p.size()];
        twice += double(a.x) * b.y - double(b.x) * a.y;
    }
    return std::fabs(twice) / 2;
}

}  // namespace

// Without a set entry the set's area arrives as solid polygons without
// edges: together they cover the square less its hole, none reaches into
// the hole, and the attributes are the set's own again afterwards.
TEST_F(Regions, PolygonSetWithoutItsEntryIsReportedAsSolidPolygons)
{
    put<Slot_apsPolygonRegion>(f, piece);
    f.attach();
    installDecompositionService();
    g_pieces.clear();
    // Both values differ from the 1 and 0 expected on the pieces. That way the test sees the
    // temporary attributes and also their restoration.
    f.os->outputLayer->fill.interiorStyle = 0;
    f.os->outputLayer->edge.visibility = 1;
    outApsPolygonSetRegion(8, SquareWithHole, SquareWithHoleFlags);
    ASSERT_GE(g_pieces.size(), 2u);
    double total = 0;
    for (const Piece& p : g_pieces) {
        EXPECT_EQ(p.interiorStyle, 1);
        EXPECT_EQ(p.visibility, 0);
        total += area(p.points);
        // The mean of the vertices lies inside a convex piece, so a piece filling part of the hole
        // would be caught here even if the total area happened to match.
        DevicePoint centre{0, 0};
        for (const DevicePoint& q : p.points) {
            centre.x += q.x / float(p.points.size());
            centre.y += q.y / float(p.points.size());
        }
        EXPECT_FALSE(centre.x > 25 && centre.x < 75 && centre.y > 25 && centre.y < 75)
            << "piece inside the hole at " << centre.x << " " << centre.y;
    }
    // 10000 less 2500 leaves 7500. Overlapping pieces would raise the sum and gaps would lower it.
    EXPECT_NEAR(total, 100.0 * 100.0 - 50.0 * 50.0, 1.0);
    EXPECT_EQ(f.os->outputLayer->fill.interiorStyle, 0);
    EXPECT_EQ(f.os->outputLayer->edge.visibility, 1);
    EXPECT_TRUE(g_regions.empty());
}

// A driver with the set entry gets the set whole; one without either entry,
// or a set outside a structure, reports nothing.
TEST_F(Regions, PolygonSetGoesWholeToItsOwnEntry)
{
    installDecompositionService();
    // The polygon entry from SetUp is still in place, so the single line expected below also shows
    // that the set entry is preferred to splitting the set.
    put<Slot_apsPolygonSetRegion>(f, polygonSet);
    f.attach();
    outApsPolygonSetRegion(8, SquareWithHole, SquareWithHoleFlags);
    EXPECT_EQ(g_regions, std::vector<std::string>{"set 0.0 0.0 100.0 100.0 L1 n8"});
    g_regions.clear();
    clearDriverEntry<Slot_apsPolygonSetRegion>(f.driver.table);
    // The polygon entry has to go as well, or the set would be split and reported through it.
    clearDriverEntry<Slot_apsPolygonRegion>(f.driver.table);
    f.attach();
    outApsPolygonSetRegion(8, SquareWithHole, SquareWithHoleFlags);
    // With the polygon entry back, the last call could be reported piece by piece; only the freed
    // structure keeps it silent.
    put<Slot_apsPolygonRegion>(f, polygon);
    f.attach();
    outApsFreeTree();
    outApsPolygonSetRegion(8, SquareWithHole, SquareWithHoleFlags);
    EXPECT_TRUE(g_regions.empty());
}

// Works on the tree directly with its own fixture. Nodes are compared by address, and the
// attribute block is read through one reference across BEGIN and END, so the values must be
// restored in place.
TEST(StructureTree, ReusedIdInheritsAndEndRestores)
{
    LayerFixture f;
    AttributeBlock& current = f.block();
    current.lineType = 1;
    outApsBegin("A", 1, "grobject", 8, 1);
    current.lineType = 3;   // inside A
    outApsEnd();
    EXPECT_EQ(current.lineType, 1) << "END restores the attributes saved at BEGIN";
    // The same id again, asking for no inheritance: it takes A's flag and
    // starts from the attributes A ended with.
    outApsBegin("A", 1, "grobject", 8, 0);
    EXPECT_EQ(current.lineType, 3);
    // Reusing an id adds a second top node instead of reopening the first. The reuse is counted on
    // the first node, while the inheritance flag of 1 is found on the new one although 0 was
    // passed.
    ASSERT_EQ(f.os->apsTopCount, 2);
    EXPECT_EQ(f.os->apsTopNodes[0]->reuseCount, 1);
    EXPECT_EQ(f.os->apsTopNodes[1]->inheritance, 1);
    // Children stay where they are while their parent's array grows.
    ApsNode* parent = f.os->apsCurrent;
    outApsBegin("c1", 2, "para", 4, 0);
    ApsNode* first = f.os->apsCurrent;
    outApsEnd();
    // Twenty children with one id still make twenty nodes, so with c1 the parent counts 21. That
    // many appends exercise the growth of the child array, after which the pointer saved in first
    // must still be valid.
    for (int i = 0; i < 20; ++i) {
        outApsBegin("cx", 2, "para", 4, 0);
        outApsEnd();
    }
    EXPECT_EQ(parent->children[0], first);
    EXPECT_EQ(first->parent, parent);
    EXPECT_EQ(parent->childCount, 21);
    // Closes the second A, a top node without a parent, so no structure is open afterwards. The
    // nodes remain until outApsFreeTree.
    outApsEnd();
    EXPECT_EQ(f.os->apsCurrent, nullptr);
    outApsFreeTree();
    EXPECT_EQ(f.os->apsTopCount, 0);
}
