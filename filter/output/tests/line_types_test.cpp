// Dashed lines drawn by the output layer after the driver refused them: the
// dash lengths of every standard type, the phase over corners, the fitted
// type 12, decorations, private types with their initial offset, and
// definitions from a bad file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "layer_fixture.h"
#include "output/lines/dash_pattern.h"
#include "output/lines/line_types.h"
#include "interpreter/mapping/geometry.h"

namespace {

struct Piece {
    std::vector<DevicePoint> points;
    int32_t lineType;
};
std::vector<Piece>* pieces;
std::vector<std::string>* decorations;
int solidStatus;   // what the driver writes for a solid piece

// Takes solid lines, refuses every other type (as the metafile driver does
// for opaque gaps).
int solidOnly(void*, const LineAttributeRecord* line, int32_t count, const DevicePoint* points, int* status)
{
    *status = 0;
    if (line->lineType != 1)
        return 1;
    pieces->push_back({std::vector<DevicePoint>(points, points + count), line->lineType});
    *status = solidStatus;
    return 0;
}

int disjoint(void*, const LineAttributeRecord* line, int32_t count, const DevicePoint* points, int* status)
{
    *status = 0;
    for (int32_t i = 0; i + 1 < count; i += 2)
        pieces->push_back({{points[i], points[i + 1]}, line->lineType});
    return 0;
}

int circle(void*, const EdgeAttributeRecord* edge, const FillAttributeRecord* fill, const DevicePoint* c, float r,
           int* status)
{
    *status = 0;
    char text[96];
    std::snprintf(text, sizeof text, "circle %g,%g r%g edge%d style%d", c->x, c->y, r, edge->visibility,
                  fill->interiorStyle);
    decorations->push_back(text);
    return 0;
}

int triangle(void*, const EdgeAttributeRecord* edge, const FillAttributeRecord*, int32_t n, const DevicePoint* p,
             int* status)
{
    *status = 0;
    char text[128];
    std::snprintf(text, sizeof text, "polygon %d tip %g,%g edge%d", n, p[n - 1].x, p[n - 1].y, edge->visibility);
    decorations->push_back(text);
    return 0;
}

struct Dashes : LayerFixture {
    std::vector<Piece> got;
    std::vector<std::string> decorated;

    explicit Dashes(float pictureWidth = 4000.0f)
    {
        pieces = &got;
        decorations = &decorated;
        setDriverEntry<Slot_polyline>(driver.table, solidOnly);
        setDriverEntry<Slot_disjointPolyline>(driver.table, disjoint);
        setDriverEntry<Slot_circle>(driver.table, circle);
        setDriverEntry<Slot_polygon>(driver.table, triangle);
        attach();
        os->deviceWidth = pictureWidth;
        installLineTypeServices();
        block().transparency = 1;   // no solid underlay under private types
    }
    ~Dashes()
    {
        pieces = nullptr;
        decorations = nullptr;
    }

    int draw(int32_t type, std::vector<DevicePoint> points)
    {
        block().lineType = type;
        os->attributeChangeBits |= ChangeLine;
        outLineAttributes();
        int status = 0;
        outPolyline(points.data(), int32_t(points.size()), &status, 0);
        return status;
    }

    // Lengths of the dashes and of the gaps between them along a straight
    // line from the origin: dash, gap, dash, ...
    std::vector<double> elements() const
    {
        std::vector<double> out;
        double end = 0.0;
        for (const Piece& p : got) {
            const double start = std::hypot(p.points.front().x, p.points.front().y);
            if (!out.empty())
                out.push_back(start - end);
            end = std::hypot(p.points.back().x, p.points.back().y);
            out.push_back(end - start);
        }
        return out;
    }
};

const std::vector<DevicePoint> longLine = {{0, 0}, {3000, 0}};

TEST(LineTypes, EveryStandardTypeHasItsDashesAlongALongLine)
{
    // Picture 4000 device units wide: the unit U of each type and its
    // weights give these element lengths (one cycle).
    struct Case {
        int32_t type;
        std::vector<double> cycle;
    };
    const Case cases[] = {
        {2, {53.333, 26.667}},                                        // U 80, 2:1
        {3, {20, 60}},                                                // U 80, 1:3
        {4, {57.143, 14.286, 14.286, 14.286}},                        // U 100
        {5, {44.444, 11.111, 11.111, 11.111, 11.111, 11.111}},        // U 100
        {9, {40, 40}},                                                // U 80
        {10, {40, 20, 20, 20}},                                       // U 100
        {11, {129.87, 32.468, 32.468, 32.468}},                       // U 4000 x 0.0568182
        {13, {181.5, 36.3, 36.3, 36.3, 36.3, 36.3}},                  // U 4000 / 11 = 363
        {14, {}}, {15, {}},                                           // U 4000: one dash
    };
    for (const Case& c : cases) {
        Dashes d;
        EXPECT_EQ(d.draw(c.type, longLine), 0);
        const std::vector<double> got = d.elements();
        if (c.cycle.empty()) {
            ASSERT_EQ(d.got.size(), 1u) << c.type;
            EXPECT_NEAR(got[0], 3000.0, 0.01) << "type " << c.type << ": the line is shorter than 4000 x 1000/1001";
            continue;
        }
        ASSERT_GE(got.size(), 2 * c.cycle.size()) << c.type;
        // Every element but the cut last one, each within one device unit.
        for (size_t i = 0; i + 1 < got.size(); ++i)
            EXPECT_NEAR(got[i], c.cycle[i % c.cycle.size()], 1.0) << "type " << c.type << " element " << i;
        for (const Piece& p : d.got)
            EXPECT_EQ(p.lineType, 1) << "dashes are solid";
    }
}

TEST(LineTypes, ThePatternRunsOnOverCornersAndSegments)
{
    // Type 2 at U 80: dashes 53.33, gaps 26.67. The second dash starts at 80
    // and is cut by the corner at 100: its rest runs down the next segment.
    Dashes d;
    d.draw(2, {{0, 0}, {100, 0}, {100, 100}});
    ASSERT_EQ(d.got.size(), 4u);
    const float expected[4][4] = {{0, 0, 53.33f, 0}, {80, 0, 100, 0}, {100, 0, 100, 33.33f}, {100, 60, 100, 100}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(d.got[i].points.front().x, expected[i][0], 0.01) << i;
        EXPECT_NEAR(d.got[i].points.front().y, expected[i][1], 0.01) << i;
        EXPECT_NEAR(d.got[i].points.back().x, expected[i][2], 0.01) << i;
        EXPECT_NEAR(d.got[i].points.back().y, expected[i][3], 0.01) << i;
    }
}

TEST(LineTypes, TypeTwelveIsFittedToEachSegment)
{
    // U 30 (picture 1500): p0 + p1 = 30; a segment of 100 has k = 3 and
    // b = 100 / 11: dashes 18.18, gaps 9.09, the last dash ending at 100.
    Dashes d(1500.0f);
    d.draw(12, {{0, 0}, {100, 0}});
    const std::vector<double> got = d.elements();
    ASSERT_EQ(got.size(), 7u);
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], i % 2 ? 9.0909 : 18.1818, 0.01) << i;
    EXPECT_FLOAT_EQ(d.got.back().points.back().x, 100.0f);
}

TEST(LineTypes, SegmentsFarBelowOneUnitStayWithinTheirDashes)
{
    // Type 12 refits every segment: ten thousand segments of 0.001 give a
    // few dashes each, not hundreds past the segment's end.
    Dashes d(1500.0f);
    std::vector<DevicePoint> tiny;
    for (int i = 0; i <= 10000; ++i)
        tiny.push_back({float(i) * 0.001f, 0.0f});
    d.draw(12, tiny);
    EXPECT_LE(d.got.size(), 3u * 10000u);
    for (const Piece& p : d.got)
        for (const DevicePoint& q : p.points)
            EXPECT_LE(q.x, 10.0001f);
}

TEST(LineTypes, DotAndArrowsAtTheEnds)
{
    struct Case {
        int32_t type;
        float length;
        std::vector<std::string> decorated;
        float dashEnd;   // x where the last drawn dash ends
    };
    const Case cases[] = {
        {7, 10, {}, 10},                                         // 10 is not above 2 x 6: one dash
        {7, 20, {"circle 14,0 r6 edge0 style1"}, 14},            // dot of radius 6, 6 before the tip
        {6, 20, {}, 20},                                         // below 2.2 x 12: no arrow
        {6, 100, {"polygon 3 tip 100,0 edge0"}, 88},
        {8, 100, {"polygon 3 tip 0,0 edge0", "polygon 3 tip 100,0 edge0"}, 88},
    };
    for (const Case& c : cases) {
        Dashes d;
        d.draw(c.type, {{0, 0}, {c.length, 0}});
        EXPECT_EQ(d.decorated, c.decorated) << c.type << " at " << c.length;
        ASSERT_FALSE(d.got.empty()) << c.type;
        EXPECT_NEAR(d.got.back().points.back().x, c.dashEnd, 0.01) << c.type << " at " << c.length;
    }
}

TEST(LineTypes, AFailingDashStopsTheLineAndReachesTheCaller)
{
    Dashes d;
    solidStatus = -68;
    const int status = d.draw(2, longLine);
    solidStatus = 0;
    EXPECT_EQ(status, -68);
    EXPECT_EQ(d.got.size(), 1u) << "nothing after the failing dash";
}

TEST(LineTypes, TypesOutsideTwoToFifteenDrawNothing)
{
    Dashes d;
    d.draw(16, longLine);
    EXPECT_TRUE(d.got.empty());
}

TEST(LineTypes, TheNextPieceOfALongPolylineIsDashedToo)
{
    // Chunks of 3 points: the record's type must survive the first chunk.
    Dashes d;
    d.os->maxPointsPerCall = 3;
    d.draw(3, {{0, 0}, {200, 0}, {400, 0}, {600, 0}, {800, 0}});
    EXPECT_GT(d.got.size(), 8u) << "dots all along, not one solid second chunk";
    for (const Piece& p : d.got)
        EXPECT_LE(std::fabs(p.points.back().x - p.points.front().x), 20.01f);
}

TEST(LineTypes, ZigZagIsReproducibleFromItsSeed)
{
    auto shapes = [] {
        dashRandomSeed(7);
        Dashes d;
        d.draw(14, longLine);
        std::vector<float> ys;
        for (const Piece& p : d.got)
            for (const DevicePoint& q : p.points)
                ys.push_back(q.y);
        return ys;
    };
    const std::vector<float> first = shapes();
    EXPECT_EQ(first, shapes());
    EXPECT_GT(first.size(), 2u) << "a zig-zag, not a straight dash";
}

// ---- Private line types ---------------------------------------------------------------

struct Private : Dashes {
    void define(VdcValue repeat, std::vector<int32_t> elements)
    {
        storeLineTypeDef(-1, repeat, int32_t(elements.size()), elements.data());
    }
};

TEST(LineTypes, PrivateTypeScalesItsElementsToTheRepeatLength)
{
    struct Case {
        float offset;
        std::vector<double> elements;
    };
    // Elements 3, 1 with C = 40: dashes 30, gaps 10; offset 0.5 starts 20
    // into the first dash, so it is 10 long.
    // Offset 0.875 starts 5 before the end of the first gap.
    const Case cases[] = {{0.0f, {30, 10, 30, 10, 30}}, {0.5f, {10, 10, 30, 10, 30}}, {0.875f, {30, 10, 30, 10}}};
    for (const Case& c : cases) {
        Private d;
        d.define(real(40), {3, 1});
        d.block().lineTypeInitialOffset = c.offset;
        d.draw(-1, {{0, 0}, {400, 0}});
        const std::vector<double> got = d.elements();
        ASSERT_GE(got.size(), c.elements.size()) << c.offset;
        EXPECT_NEAR(d.got.front().points.front().x, c.offset == 0.875f ? 5.0 : 0.0, 0.01) << c.offset;
        for (size_t i = 0; i < c.elements.size(); ++i)
            EXPECT_NEAR(got[i], c.elements[i], 0.01) << "offset " << c.offset << " element " << i;
    }
}

TEST(LineTypes, PrivateDefinitionsThatGiveNoDashesDrawTheLinePlain)
{
    struct Case {
        const char* name;
        float repeat;
        std::vector<int32_t> elements;
    };
    const Case cases[] = {
        {"zero sum", 40, {0, 0}},
        {"negative element", 40, {5, -3, 2}},
        {"zero repeat length", 0, {3, 1}},
        {"negative repeat length", -40, {3, 1}},
        {"no elements", 40, {}},
    };
    for (const Case& c : cases) {
        Private d;
        d.define(real(c.repeat), c.elements);
        d.draw(-1, {{0, 0}, {400, 0}});
        ASSERT_EQ(d.got.size(), 1u) << c.name;
        EXPECT_FLOAT_EQ(d.got[0].points.back().x, 400.0f) << c.name;
    }
}

TEST(LineTypes, PrivateTypeWithoutDefinitionDrawsNothingMore)
{
    Private d;
    d.draw(-5, {{0, 0}, {400, 0}});
    EXPECT_TRUE(d.got.empty());
}

}  // namespace

// ---- Bounds of the dash work ------------------------------------------------------------

namespace {
// Every piece is one segment of the polyline, whole.
bool wholeSegment(const Piece& p, const std::vector<DevicePoint>& line, size_t s)
{
    return p.points.size() == 2 && p.points.front().x == line[s].x && p.points.front().y == line[s].y &&
           p.points.back().x == line[s + 1].x && p.points.back().y == line[s + 1].y;
}

// Segments of the given length back and forth along the x axis (each a
// whole number of cycles long).
std::vector<DevicePoint> backAndForth(float length, int segments)
{
    std::vector<DevicePoint> line;
    for (int i = 0; i <= segments; ++i)
        line.push_back({i % 2 ? length : 0.0f, 0.0f});
    return line;
}
}  // namespace

TEST(LineTypes, APrimitivePastItsBoundIsDrawnSolidFromThatSegmentOn)
{
    // Type 3 (unit 80: dots 20, gaps 60): 2500 elements a segment of
    // 100000. Before each segment the walk counts the most it could take
    // (2503): the 20th would pass the bound of 50000.
    Dashes d;
    const std::vector<DevicePoint> line = backAndForth(100000.0f, 40);
    d.draw(3, line);
    const size_t dashed = 19;
    ASSERT_EQ(d.got.size(), dashed * 1250 + (40 - dashed));
    for (size_t s = dashed; s < 40; ++s)
        EXPECT_TRUE(wholeSegment(d.got[d.got.size() - 40 + s], line, s)) << s;
    EXPECT_FALSE(wholeSegment(d.got[0], line, 0));
    EXPECT_EQ(d.os->outputLayer->dashElements, int32_t(dashed * 2500));
}

TEST(LineTypes, APictureBoundsTheDashesOfAllItsPrimitives)
{
    // Each polyline stays below its own bound; the picture's runs out in
    // the 13th (at 240000, four segments of at most 2003 more fit), whose
    // later segments and every later polyline are solid.
    Dashes d;
    const std::vector<DevicePoint> line = backAndForth(80000.0f, 10);
    std::vector<size_t> pieces;
    for (int k = 0; k < 16; ++k) {
        const size_t before = d.got.size();
        d.draw(3, line);
        pieces.push_back(d.got.size() - before);
    }
    // 2000 elements (1000 dots) a segment, 20000 a polyline.
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(pieces[k], 10000u) << k;
    EXPECT_EQ(pieces[12], 4 * 1000u + 6);
    for (int k = 13; k < 16; ++k)
        EXPECT_EQ(pieces[k], 10u) << k;
    EXPECT_LE(d.os->outputLayer->dashElements, DashPictureElements);
}

TEST(LineTypes, DashesFinerThanADeviceUnitDrawSolid)
{
    struct Case {
        float repeat;
        size_t pieces;
    };
    // Elements 1, 1, 1, 1: two dashes a cycle. Below two units a cycle the
    // line is solid; at two it is dashed (dashes 0.5 long).
    const Case cases[] = {{1.5f, 1}, {1.99f, 1}, {2.0f, 400}};
    for (const Case& c : cases) {
        Private d;
        d.define(real(c.repeat), {1, 1, 1, 1});
        d.draw(-1, {{0, 0}, {400, 0}});
        EXPECT_EQ(d.got.size(), c.pieces) << c.repeat;
    }
}
