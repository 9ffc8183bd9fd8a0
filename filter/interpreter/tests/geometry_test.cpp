/*
 * The tests pin down the numeric rules of the geometry helpers and of some output-state tables.
 * The first group calls pure functions with tables of inputs and compares exact floats, or point
 * lists within a tolerance. The GeoTables group and the colour extent table run on a
 * ContextFixture, whose current OutputState they fill and then read back. Driver entries are
 * replaced by local functions that append text lines to file-level vectors, so a test clears its
 * vector before it draws. It then expects an exact list of lines, in order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "interpreter/records/alloc.h"
#include "interpreter/records/colour_tables.h"
#include "interpreter/records/device_description.h"
#include "interpreter/records/driver_table.h"
#include "output/pipeline/effective_attributes.h"
#include "interpreter/mapping/geometry.h"
#include "output/pipeline/primitives.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/records/output_state.h"
#include "state_records_fixture.h"
#include "interpreter/mapping/vdc_mapping.h"

namespace {
constexpr float Inf = std::numeric_limits<float>::infinity();
const float NaN = std::numeric_limits<float>::quiet_NaN();
// Angles are compared with EXPECT_EQ, so these constants have to round to the very floats the
// tested functions return. A shorter literal such as 3.1416 would fail.
constexpr float Pi = 3.14159265358979f;
constexpr float HalfPi = 1.57079632679490f;
constexpr float ThreeHalvesPi = 4.71238898038469f;

// Coordinates carry a kind tag, real or integer. Together with integer() this lets one table mix
// both kinds and show where the tag matters.
VdcPoint real(float x, float y)
{
    VdcPoint p;
    makeRealVdcPoint(x, y, &p);
    return p;
}

VdcPoint integer(int32_t x, int32_t y)
{
    VdcPoint p;
    makeIntVdcPoint(x, y, &p);
    return p;
}

TEST(GeoTolerance, StrictlyOutsideOneHundredThousandth)
{
    // The band around zero includes its edges: 0.00001 still counts as zero, 0.00002 does not. NaN
    // counts as zero too, which is what a check for lying outside the band yields, since ordered
    // comparisons with NaN are false.
    struct Case {
        float x;
        int want;
    } cases[] = {{0, 0}, {0.00001f, 0}, {-0.00001f, 0}, {0.00002f, 1}, {-0.00002f, 1}, {Inf, 1}, {NaN, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(notZeroEps(c.x), c.want) << c.x;

    // Points differ as soon as one axis is off by more than the tolerance. In the first pair both
    // axes are off by 0.000005 and the points count as equal; in the second y alone is off by
    // 0.0001, which is enough.
    struct Pair {
        DevicePoint a, b;
        int want;
    } pairs[] = {{{1, 1}, {1.000005f, 0.999995f}, 0}, {{1, 1}, {1, 1.0001f}, 1}, {{-3, 2}, {-3.0001f, 2}, 1}};
    for (const Pair& p : pairs) {
        EXPECT_EQ(pointsDiffer(p.a, p.b), p.want);
        VdcPoint a = real(p.a.x, p.a.y), b = real(p.b.x, p.b.y);
        EXPECT_EQ(vdcPointsDiffer(a, b), p.want);
    }
    // The tag does not take part in the comparison: integer 3 and real 3 are the same coordinate.
    EXPECT_EQ(vdcPointsDiffer(integer(3, 4), real(3, 4)), 0);
    EXPECT_EQ(vdcPointsDiffer(integer(3, 4), integer(3, 5)), 1);
}

struct CentreCase {
    const char* name;
    VdcPoint p1, p2, p3;
    // Result codes as the table uses them: 0 for a circle through three distinct points, 1 for two
    // neighbours equal, 2 for first and last equal, 3 for all equal, 4 for collinear points with
    // the middle one between the others, 5 for collinear points with it outside.
    int want;
    float cx, cy, radius;   // cases 0 and 2
};

// A horizontal chord has a vertical bisector, whose slope is infinite, so such a chord is tried in
// first and in second place. When the first point equals the last, the middle one is taken as the
// opposite end of a diameter: (0,0) and (0,2) give centre (0,1) and radius 1.
const CentreCase CentreCases[] = {
    {"ThroughThreePoints", integer(0, 0), integer(1, 1), integer(2, 0), 0, 1, 0, 1},
    {"FirstChordHorizontal", integer(0, 0), integer(2, 0), integer(1, 1), 0, 1, 0, 1},
    {"SecondChordHorizontal", integer(1, 1), integer(0, 0), integer(2, 0), 0, 1, 0, 1},
    {"LargeCircle", real(-5, 0), real(0, 5), real(5, 0), 0, 0, 0, 5},
    {"FirstTwoEqual", integer(0, 0), integer(0, 0), integer(1, 1), 1, 0, 0, 0},
    {"LastTwoEqual", integer(0, 0), integer(1, 1), integer(1, 1), 1, 0, 0, 0},
    {"AllEqual", integer(4, 4), integer(4, 4), integer(4, 4), 3, 0, 0, 0},
    {"FirstEqualsLast", integer(0, 0), integer(0, 2), integer(0, 0), 2, 0, 1, 1},
    {"HorizontalMiddleBetween", integer(0, 0), integer(1, 0), integer(2, 0), 4, 0, 0, 0},
    {"HorizontalMiddleBetweenReversed", integer(2, 0), integer(1, 0), integer(0, 0), 4, 0, 0, 0},
    {"HorizontalMiddleOutside", integer(0, 0), integer(3, 0), integer(2, 0), 5, 0, 0, 0},
    {"VerticalMiddleBetween", integer(0, 0), integer(0, 1), integer(0, 2), 4, 0, 0, 0},
    {"VerticalMiddleOutside", integer(0, 0), integer(0, 3), integer(0, 2), 5, 0, 0, 0},
    {"SlopedCollinear", integer(0, 0), integer(1, 2), integer(2, 4), 4, 0, 0, 0},
};

struct GeoArcCentreTable : ::testing::TestWithParam<CentreCase> {};

TEST_P(GeoArcCentreTable, CaseCentreAndRadius)
{
    const CentreCase& c = GetParam();
    // The -99 values show whether the outputs were written. For the codes without a circle the
    // caller's centre and radius must stay as they were.
    VdcPoint centre = real(-99, -99);
    VdcValue radius;
    makeRealVdcValue(-99, &radius);
    EXPECT_EQ(arc3ptCentre(c.p1, c.p2, c.p3, &centre, &radius), c.want);
    if (c.want == 0 || c.want == 2) {
        // Integer input still gives a real centre and radius, so the kind is checked along with
        // the value.
        EXPECT_EQ(centre.x.kind, VdcReal);
        EXPECT_EQ(centre.x.r, c.cx);
        EXPECT_EQ(centre.y.r, c.cy);
        EXPECT_EQ(radius.kind, VdcReal);
        EXPECT_EQ(radius.r, c.radius);
    } else {
        EXPECT_EQ(centre.x.r, -99.0f);
        EXPECT_EQ(radius.r, -99.0f);
    }
}

// The case name becomes part of the test name, so it has to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Cases, GeoArcCentreTable, ::testing::ValuesIn(CentreCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Coordinates from the file that leave float range never give a centre or
// radius that is not finite.
TEST(GeoArcCentre, OutOfRangeInputGivesNoNonFiniteCircle)
{
    // The largest float is about 3.4e38. In the first row the difference of the outer x values,
    // 6e38, already overflows to infinity, and so does the square of either.
    const VdcPoint hostile[][3] = {
        {real(-3e38f, 0), real(0, 3e38f), real(3e38f, 0)},
        {real(0, 0), real(1, 1), real(Inf, 0)},
        {real(NaN, 0), real(1, 1), real(2, 0)},
        {real(0, -Inf), real(0, Inf), real(0, 0)},
        {real(3e38f, 3e38f), real(-3e38f, 3e38f), real(3e38f, -3e38f)},
    };
    for (const auto& h : hostile) {
        VdcPoint centre = real(0, 0);
        VdcValue radius;
        makeRealVdcValue(0, &radius);
        int result = arc3ptCentre(h[0], h[1], h[2], &centre, &radius);
        EXPECT_GE(result, 0);
        EXPECT_LE(result, 5);
        // Which code comes back is left open within 0 to 5. Finite values are demanded only for 0
        // and 2, the two codes that promise a circle.
        if (result == 0 || result == 2) {
            EXPECT_TRUE(std::isfinite(centre.x.r) && std::isfinite(centre.y.r) && std::isfinite(radius.r));
        }
    }
}

// The angle runs counterclockwise from the start to the end vector. From (0,1) to (1,0) the
// difference is 0 - pi/2, and a turn is added to give 3pi/2. Equal directions give a full turn,
// not zero, while a vector without length gives 0. From (2,3) to (2,3.000001) the directions are
// about 1.5e-7 apart, which still counts as equal.
TEST(GeoCcwAngle, ListedAngles)
{
    struct Case {
        float sx, sy, ex, ey;
        float want;
    } cases[] = {
        {1, 0, 0, 1, HalfPi},       {0, 1, 1, 0, ThreeHalvesPi}, {1, 0, 2, 0, FullTurn},
        {1, 0, -1, 0, Pi},          {0, 0, 1, 0, 0},             {1, 0, 0, 0, 0},
        // 3pi/2 - pi/2 in floats lands one step below pi.
        {0, 1, 0, -1, 3.1415925f},  {-1, 0, -2, 0, FullTurn},    {1, 1, 2, 2, FullTurn},
        {2, 3, 2, 3.000001f, FullTurn}, {-1, 0, 1, 0, Pi},       {0, -1, 1, 0, HalfPi},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ccwAngle(c.sx, c.sy, c.ex, c.ey), c.want) << c.sx << "," << c.sy << " -> " << c.ex << "," << c.ey;
}

// The sign says which way the arc from p1 to p3 passes p2. With p1 at 0, p3 at pi/2 and p2 at
// 3pi/2, the counterclockwise arc would miss p2, so the sweep is pi/2 less a full turn. With p2 at
// pi/2 and p3 at 3pi/2 the middle point lies on the way and the sweep stays positive.
TEST(GeoArcSweep, DirectionFollowsTheMiddlePoint)
{
    struct Case {
        VdcPoint c, p1, p2, p3;
        float want;
    } cases[] = {
        {real(0, 0), real(1, 0), real(0, -1), real(-1, 0), -Pi},
        {real(0, 0), real(1, 0), real(0, 1), real(-1, 0), Pi},
        {real(5, 5), real(6, 5), real(5, 6), real(5, 4), ThreeHalvesPi},
        {real(5, 5), real(6, 5), real(5, 4), real(5, 6), HalfPi - FullTurn},
        // Back to the start: a full turn whatever the middle point.
        {real(0, 0), real(1, 0), real(-1, 0), real(1, 0), FullTurn},
        // Centre on P1: no direction at all.
        {real(0, 0), real(0, 0), real(1, 0), real(0, 1), FullTurn},
        {integer(0, 0), integer(2, 0), integer(0, 2), integer(0, -2), ThreeHalvesPi},
    };
    for (const Case& c : cases) {
        float sweep = -99;
        arc3ptSweep(c.c, c.p1, c.p2, c.p3, &sweep);
        EXPECT_EQ(sweep, c.want);
    }
    // Without a middle point there is no direction to choose: the vector form gives the
    // counterclockwise angle, 3pi/2, where the short way round would be -pi/2.
    float sweep = 0;
    vectorSweep(real(0, 1), real(1, 0), &sweep);
    EXPECT_EQ(sweep, ThreeHalvesPi);
}

// The codes differ from those of arc3ptCentre: 1 when a lies on o, 2 when b does, 3 when a equals
// b, 4 when the three are collinear, 0 otherwise. For o (1,1), a (3,2), b (5,3) the vectors (2,1)
// and (4,2) have cross product 0, hence 4. With b at (5,2) it is -2, hence 0. Vectors in opposite
// directions also give 4.
TEST(GeoClassifyPoints, Cases)
{
    struct Case {
        DevicePoint o, a, b;
        int want;
    } cases[] = {
        {{0, 0}, {0, 0}, {1, 1}, 1},        {{0, 0}, {0.000005f, 0}, {1, 1}, 1}, {{0, 0}, {1, 1}, {0, 0}, 2},
        {{0, 0}, {1, 1}, {1, 1}, 3},        {{0, 0}, {1, 1}, {2, 2}, 4},         {{0, 0}, {1, 0}, {2, 0}, 4},
        {{0, 0}, {0, 1}, {0, 2}, 4},        {{0, 0}, {1, 1}, {2, 3}, 0},         {{0, 0}, {1, 0}, {1, 1}, 0},
        {{1, 1}, {2, 1}, {3, 2}, 0},        {{1, 1}, {3, 2}, {5, 3}, 4},         {{1, 1}, {3, 2}, {5, 2}, 0},
        {{1, 1}, {-1, 0}, {3, 2}, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classifyPoints(c.o, c.a, c.b), c.want)
            << c.o.x << "," << c.o.y << " " << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
}

// The call finds s and t with s*u + t*v = target. For u (1,2), v (3,1) and target (4,3) both are
// 1. The starting value 7 is no solution in the last two rows, so finding it afterwards shows the
// outputs were not written.
TEST(GeoSolveConjugate, SolvesOrLeavesTheOldValues)
{
    struct Case {
        float u[2], v[2], target[2];
        float s, t;
    } cases[] = {
        {{2, 0}, {0, 3}, {4, 6}, 2, 2},
        {{1, 2}, {3, 1}, {4, 3}, 1, 1},
        {{-4, 1}, {1, 1}, {-3, 2}, 1, 1},
        {{1, 1}, {2, 2}, {3, 3}, 7, 7},     // parallel frame: unchanged
        {{0, 0}, {1, 0}, {3, 3}, 7, 7},     // no pivot: unchanged
    };
    for (const Case& c : cases) {
        float s = 7, t = 7;
        solveConjugate(c.u[0], c.u[1], c.v[0], c.v[1], c.target[0], c.target[1], &s, &t);
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(t, c.t);
    }
}

void expectPoints(const std::vector<DevicePoint>& got, const std::vector<DevicePoint>& want, float tolerance)
{
    // The sizes must match before the loop indexes both lists. A failed ASSERT leaves this helper
    // alone, not the test that called it.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, tolerance) << i;
        EXPECT_NEAR(got[i].y, want[i].y, tolerance) << i;
    }
}

// The count includes both ends, and the points are spaced evenly by angle, counterclockwise. From
// (0,2) to (1,0) the sweep is 3pi/2, so four points make three steps of pi/2. The length of the
// start and end vectors does not matter.
TEST(GeoUnitArc, PointsOnTheUnitCircle)
{
    const float r = 0.70710678f;
    struct Case {
        DevicePoint s, e;
        std::vector<DevicePoint> want;
    } cases[] = {
        {{1, 0}, {0, 1}, {{1, 0}, {r, r}, {0, 1}}},
        {{0, 2}, {1, 0}, {{0, 1}, {-1, 0}, {0, -1}, {1, 0}}},
        {{0, -1}, {-1, 0}, {{0, -1}, {r, -r}, {1, 0}, {r, r}, {0, 1}, {-r, r}, {-1, 0}}},
        // Same start and end: the whole circle.
        {{3, 0}, {3, 0}, {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 0}}},
        // No start direction: from angle 0, and no sweep: a whole turn.
        {{0, 0}, {0, 5}, {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 0}}},
        // One point is the start point alone.
        {{0, 1}, {1, 0}, {{0, 1}}},
    };
    for (const Case& c : cases) {
        std::vector<DevicePoint> got(c.want.size());
        unitArcPoints(c.s, c.e, int(got.size()), got.data());
        expectPoints(got, c.want, 2e-6f);
    }
    // With a count of 0 the buffer must not be written at all.
    DevicePoint untouched{42, 42};
    unitArcPoints({1, 0}, {0, 1}, 0, &untouched);
    EXPECT_EQ(untouched.x, 42.0f);
}

// The six numbers are stored column by column: x' = a0*x + a2*y + a4 and y' = a1*x + a3*y + a5.
// The point (1,1) gives 2 - 1 + 5 = 6 and 1 + 3 + 7 = 11, which a row-wise reading would not.
TEST(GeoAffine, MapsEachPoint)
{
    const float a[6] = {2, 1, -1, 3, 5, 7};
    std::vector<DevicePoint> p = {{1, 1}, {0, 0}, {-2, 0.5f}};
    applyAffine(a, int(p.size()), p.data());
    EXPECT_EQ(p[0].x, 6.0f);
    EXPECT_EQ(p[0].y, 11.0f);
    EXPECT_EQ(p[1].x, 5.0f);
    EXPECT_EQ(p[1].y, 7.0f);
    EXPECT_EQ(p[2].x, 0.5f);
    EXPECT_EQ(p[2].y, 6.5f);
}

// Start and end are first expressed in the frame u = d1 - c, v = d2 - c. In the last row (4,0) is
// 2u and (2,6) is 2v, so the arc is a quarter from u to v, and its middle point is r*u + r*v =
// (3r, 3r). An end almost equal to the start gives the whole ellipse.
TEST(GeoEllipticalArc, RunsFromTheFirstConjugatePoint)
{
    const float r = 0.70710678f;
    struct Case {
        DevicePoint c, d1, d2, start, end;
        std::vector<DevicePoint> want;
    } cases[] = {
        {{10, 10}, {12, 10}, {10, 13}, {1, 0}, {0, 1}, {{12, 10}, {10 + 2 * r, 10 + 3 * r}, {10, 13}}},
        {{10, 10}, {12, 10}, {10, 13}, {1, 0}, {1.000001f, 0}, {{12, 10}, {10, 13}, {8, 10}, {10, 7}, {12, 10}}},
        // An oblique frame: the start vector along u and the end along v.
        {{0, 0}, {2, 0}, {1, 3}, {4, 0}, {2, 6}, {{2, 0}, {3 * r, 3 * r}, {1, 3}}},
    };
    for (const Case& c : cases) {
        std::vector<DevicePoint> got(c.want.size());
        // The 99 makes sure that the function itself stores the 0 expected below.
        float value = 99;
        ellipArcPoints(c.c, c.d1, c.d2, c.start, c.end, int(got.size()), got.data(), &value);
        expectPoints(got, c.want, 1e-5f);
        EXPECT_EQ(value, 0.0f);
    }
}

// The corners go p, (q.x, p.y), q, (p.x, q.y). Coordinates are copied with their kind, so a corner
// between an integer and a real point holds one of each and must be read field by field.
TEST(GeoRectCorners, KeepTheTags)
{
    VdcPoint corners[4];
    VdcPoint p = integer(1, 2);
    VdcPoint q = real(3.5f, 4.5f);
    rectCorners(p, q, corners);
    EXPECT_EQ(corners[0].x.i, 1);
    EXPECT_EQ(corners[0].y.i, 2);
    EXPECT_EQ(corners[1].x.r, 3.5f);
    EXPECT_EQ(corners[1].y.kind, VdcInteger);
    EXPECT_EQ(corners[1].y.i, 2);
    EXPECT_EQ(corners[2].x.r, 3.5f);
    EXPECT_EQ(corners[2].y.r, 4.5f);
    EXPECT_EQ(corners[3].x.kind, VdcInteger);
    EXPECT_EQ(corners[3].x.i, 1);
    EXPECT_EQ(corners[3].y.r, 4.5f);
}

// Members are initialised in declaration order, and os binds to the current output state at that
// moment. The fixture therefore has to stay above it.
struct GeoTables : ::testing::Test {
    ContextFixture fixture{EncodingBinary};
    OutputState& os = *currentOutputState();
};

// The array comes from the kqr allocator because the pattern table takes it over and frees it
// later.
int32_t* ints(std::initializer_list<int32_t> values)
{
    auto* p = static_cast<int32_t*>(kqr_calloc(values.size(), sizeof(int32_t)));
    std::copy(values.begin(), values.end(), p);
    return p;
}

// Index 4 is stored twice, around index 7. The second store replaces the entry in slot 0, so the
// count is 2 and the order of first arrival is kept.
TEST_F(GeoTables, PatternEntriesReplaceByIndexAndFree)
{
    ASSERT_EQ(storePatternEntry({4, {2, 1}, ints({1, 2}), kqr_malloc(8)}), 0);
    ASSERT_EQ(storePatternEntry({7, {1, 1}, ints({3}), nullptr}), 0);
    // The replaced entry's arrays are freed (the leak check sees them otherwise).
    ASSERT_EQ(storePatternEntry({4, {1, 3}, ints({5, 6, 7}), kqr_malloc(2)}), 0);
    ASSERT_EQ(os.patternEntryCount, 2);
    EXPECT_EQ(os.patternEntries[0].patternIndex, 4);
    EXPECT_EQ(os.patternEntries[0].dimensions[1], 3);
    EXPECT_EQ(os.patternEntries[0].colourIndexes[2], 7);
    EXPECT_EQ(os.patternEntries[1].patternIndex, 7);
    freePatternEntries();
    EXPECT_EQ(os.patternEntryCount, 0);
    EXPECT_EQ(os.patternEntries, nullptr);
    // Entries still held when the instance is freed go with it.
    ASSERT_EQ(storePatternEntry({1, {1, 1}, ints({9}), kqr_malloc(1)}), 0);
}

TEST_F(GeoTables, CompressionBitsPerType)
{
    // The bits do not follow the order of the types: type 0 is bit 8, type 1 is bit 9 and type 8
    // is bit 2. One bit is set at a time and the types from -1 to 10 are asked, so a swapped pair
    // or a missing range check shows up.
    const int bitOfType[9] = {8, 9, 7, 6, 5, 4, 3, 1, 2};
    for (int type = 0; type < 9; ++type) {
        os.device.capabilityWord = int32_t(1u << bitOfType[type]);
        for (int other = -1; other <= 10; ++other)
            EXPECT_EQ(devHasCompression(other), other == type ? 1 : 0) << type << " " << other;
    }
    // With all bits set, a 0 for type 9 or INT32_MIN can come from the range check alone.
    os.device.capabilityWord = -1;
    EXPECT_EQ(devHasCompression(9), 0);
    EXPECT_EQ(devHasCompression(8), 1);
    EXPECT_EQ(devHasCompression(INT32_MIN), 0);
    // The metafile driver's word: bit 4 alone.
    os.device.capabilityWord = 0x10;
    EXPECT_EQ(devHasCompression(5), 1);
    EXPECT_EQ(devHasCompression(2), 0);
}

// The entry below ignores its context argument, so it collects its lines in a variable of file
// scope.
std::vector<std::string> sent;

int lineTypeEntry(void*, int32_t type, float cycle, int32_t count, const int32_t* elements, int*)
{
    std::string line = "lineType " + std::to_string(type) + " " + std::to_string(cycle) + " " + std::to_string(count);
    for (int32_t i = 0; i < count; ++i)
        line += " " + std::to_string(elements[i]);
    sent.push_back(line);
    return 0;
}

TEST_F(GeoTables, LineTypeDefinitionsStoreFindAndSendOnce)
{
    sent.clear();
    setDriverEntry<Slot_lineTypeDefinition>(os.driver, lineTypeEntry);
    // The scale of 2 turns the repeat length 3 into the 6.000000 that the driver entry must
    // receive.
    os.mainMatrix = {2, 2, 0, 0, 0, 0};
    VdcValue ten, three;
    makeRealVdcValue(10, &ten);
    makeIntVdcValue(3, &three);
    const int32_t first[2] = {3, 1};
    const int32_t second[3] = {4, 2, 2};
    storeLineTypeDef(-1, ten, 2, first);
    storeLineTypeDef(-2, three, 3, second);
    storeLineTypeDef(-1, three, 3, second);   // replaces -1
    storeLineTypeDef(-3, ten, -4, first);     // a count below 0 stores an empty list
    AttributeBlock& b = *os.currentBlock;
    ASSERT_EQ(b.lineTypeDefinitionCount, 3);
    LineTypeDefinition* d = findLineTypeDef(-1);
    ASSERT_NE(d, nullptr);
    // The replacement reuses the slot of the first definition, and its flag starts at 0 so that
    // the new pattern will be sent.
    EXPECT_EQ(d, &b.lineTypeDefinitions[0]);
    EXPECT_EQ(d->dashCount, 3);
    EXPECT_NE(d->dashElements, second);   // a copy
    EXPECT_EQ(d->dashElements[0], 4);
    EXPECT_EQ(d->repeatLength.i, 3);
    EXPECT_EQ(d->sentToDriver, 0);
    EXPECT_EQ(findLineTypeDef(-9), nullptr);
    EXPECT_EQ(findLineTypeDef(-3)->dashCount, 0);

    // Of the four calls one reaches the driver. The second finds the sent flag set, -3 has an
    // empty list and -9 is not defined.
    sendLineTypeDef(-1);
    sendLineTypeDef(-1);
    sendLineTypeDef(-3);
    sendLineTypeDef(-9);
    const std::vector<std::string> want = {"lineType -1 6.000000 3 4 2 2"};
    EXPECT_EQ(sent, want);
    EXPECT_EQ(d->sentToDriver, 1);

    // This frees the dash lists and clears their pointers. The array of definitions itself stays,
    // which is why its entries can still be read below.
    freeLineTypeDefs(b.lineTypeDefinitionCount, b.lineTypeDefinitions);
    EXPECT_EQ(b.lineTypeDefinitions[0].dashElements, nullptr);
    EXPECT_EQ(b.lineTypeDefinitions[1].dashElements, nullptr);
}

TEST(GeoCountedBytes, CompareAndDuplicate)
{
    uint8_t ab[] = {'a', 'b'}, ac[] = {'a', 'c'}, abc[] = {'a', 'b', 'c'}, high[] = {'a', 0xF0};
    // Bytes compare as unsigned values: 0xF0 ranks above 'c', though as a signed char it would be
    // negative. Unequal lengths and null input give -1 in either order, so the result tells equal
    // from unequal but cannot be used to sort.
    CountedBytes sAb{2, ab}, sAc{2, ac}, sAbc{3, abc}, sHigh{2, high}, empty1{0, ab}, empty2{0, ac}, none{2, nullptr};
    struct Case {
        const CountedBytes* a;
        const CountedBytes* b;
        int want;
    } cases[] = {{&sAb, &sAc, -1}, {&sAc, &sAb, 1},   {&sAb, &sAb, 0},    {&sAb, &sAbc, -1}, {&sAbc, &sAb, -1},
                 {&sHigh, &sAc, 1}, {&empty1, &empty2, 0}, {&none, &sAb, -1}, {&sAb, nullptr, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(cmpCountedBytes(c.a, c.b), c.want);

    CountedBytes copy{0, nullptr};
    // The copy has one byte more than its length, set to zero, so it can also be used as a C
    // string. The caller owns it and gives it back with kqr_free.
    ASSERT_EQ(dupCountedBytes(&sAbc, &copy), 0);
    EXPECT_EQ(copy.length, 3);
    EXPECT_NE(copy.bytes, abc);
    EXPECT_EQ(cmpCountedBytes(&copy, &sAbc), 0);
    EXPECT_EQ(copy.bytes[3], 0);
    kqr_free(copy.bytes);
    // Null arguments, a source without bytes and even an empty source give -1. The 5 shows that
    // the target is left alone.
    CountedBytes untouched{5, nullptr};
    EXPECT_EQ(dupCountedBytes(&empty1, &untouched), -1);
    EXPECT_EQ(dupCountedBytes(&none, &untouched), -1);
    EXPECT_EQ(dupCountedBytes(nullptr, &untouched), -1);
    EXPECT_EQ(dupCountedBytes(&sAb, nullptr), -1);
    EXPECT_EQ(untouched.length, 5);
}

struct ExtentCase {
    const char* name;
    int encoding;
    int32_t model;
    // Upper limits of the model's components. The test turns a 0 into 1, so an unused fourth
    // component still has a range.
    int32_t maxima[4];
    int precision;
    bool added;
    // Read only when a new entry is expected.
    int32_t wantMax;
};

// A binary precision is a number of bits, so the limit is 2^n - 1: 255 for 8 and 1073741823 for
// 30. From 31 bits on an int32 maximum fits and nothing changes. In clear text the precision is
// the maximum itself, so 255 must not be used as a shift count. Zero and negative precisions leave
// the model alone.
const ExtentCase ExtentCases[] = {
    {"WideRgbNarrowedToEightBits", EncodingBinary, ColourRgb, {65535, 65535, 65535, 0}, 8, true, 255},
    {"RgbAlreadyFits", EncodingBinary, ColourRgb, {255, 255, 255, 0}, 8, false, 0},
    {"OneRgbComponentTooWide", EncodingBinary, ColourRgb, {255, 256, 255, 0}, 8, true, 255},
    {"FourthCmykComponentCounts", EncodingBinary, ColourCmyk, {255, 255, 255, 70000}, 16, true, 65535},
    {"FourthComponentIgnoredForRgb", EncodingBinary, ColourRgb, {255, 255, 255, 70000}, 8, false, 0},
    {"ThirtyOneBits", EncodingBinary, ColourRgb, {INT32_MAX, 5, 5, 0}, 31, false, 0},
    {"ThirtyTwoBits", EncodingBinary, ColourRgb, {INT32_MAX, 65535, 65535, 0}, 32, false, 0},
    {"SixtyFourBits", EncodingBinary, ColourRgb, {INT32_MAX, 65535, 65535, 0}, 64, false, 0},
    {"HugePrecision", EncodingBinary, ColourRgb, {INT32_MAX, 65535, 65535, 0}, INT32_MAX, false, 0},
    {"ThirtyBits", EncodingBinary, ColourRgb, {INT32_MAX, 65535, 65535, 0}, 30, true, 1073741823},
    {"ClearTextPrecisionIsTheMaximum", EncodingClearText, ColourRgb, {1000, 1000, 1000, 0}, 255, true, 255},
    {"ZeroPrecision", EncodingBinary, ColourRgb, {65535, 65535, 65535, 0}, 0, false, 0},
    {"NegativePrecision", EncodingBinary, ColourRgb, {65535, 65535, 65535, 0}, -3, false, 0},
    {"CieModelLeftAlone", EncodingBinary, ColourCieLab, {65535, 65535, 65535, 0}, 8, false, 0},
};

struct GeoColourExtentTable : ::testing::TestWithParam<ExtentCase> {};

TEST_P(GeoColourExtentTable, NewEntryOnlyWhenAComponentIsTooWide)
{
    const ExtentCase& c = GetParam();
    ContextFixture fixture(c.encoding);
    OutputState& os = *currentOutputState();
    ASSERT_EQ(resetColrModels(), 0);
    CgmColour lo{}, hi{};
    lo.kind = hi.kind = c.model;
    for (int i = 0; i < 4; ++i)
        hi.component[i].i = c.maxima[i] > 0 ? c.maxima[i] : 1;
    const float pairs[6] = {0, 1, 0, 1, 0, 1};
    ASSERT_EQ(miicve(c.model, &lo, &hi, pairs), 0);
    int32_t before = os.colourModels.count;
    fitColrValueExtent(c.precision);
    ColourModelEntry* e = currentColrModelEntry();
    ASSERT_NE(e, nullptr);
    if (!c.added) {
        EXPECT_EQ(os.colourModels.count, before);
        // The entry just registered is still the current one, at index before - 1.
        EXPECT_EQ(os.colourModels.current, before - 1);
        return;
    }
    // A narrower range is added as a new entry and made current; the entry registered above is not
    // reused.
    ASSERT_EQ(os.colourModels.count, before + 1);
    EXPECT_EQ(os.colourModels.current, before);
    EXPECT_EQ(e->model, c.model);
    int components = c.model == ColourCmyk ? 4 : 3;
    for (int i = 0; i < components; ++i) {
        EXPECT_EQ(e->minimum[i], 0);
        EXPECT_EQ(e->maximum[i], c.wantMax);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GeoColourExtentTable, ::testing::ValuesIn(ExtentCases),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<std::string> backgrounds;

int backgroundEntry(void*, int one, int32_t index, const float* c, float x1, float y1, float x2, float y2, int draw,
                    int zero, int* status)
{
    char line[160];
    // The %g format drops trailing zeros, so the expected lines can say 0.2 and 10.
    std::snprintf(line, sizeof line, "%d %d %g %g %g %g %g %g %g %d %d", one, int(index), double(c[0]), double(c[1]),
                  double(c[2]), double(x1), double(y1), double(x2), double(y2), draw, zero);
    backgrounds.push_back(line);
    *status = 0;
    return 1;
}

TEST_F(GeoTables, BackgroundGoesToTheDriverWithTheDeviceCorners)
{
    backgrounds.clear();
    ASSERT_EQ(resetColrModels(), 0);
    setDriverEntry<Slot_background>(os.driver, backgroundEntry);
    AttributeBlock& b = *os.currentBlock;
    makeIntVdcPoint(0, 0, &b.vdcExtent[0]);
    makeIntVdcPoint(100, 50, &b.vdcExtent[1]);
    // The matrix scales by 2 and -2 and then adds 10 and 200, so (0,0) maps to (10,200) and
    // (100,50) to (210,100). Green 51 of 255 gives the 0.2 in the first line. With draw 0 the
    // colour arrives as zeros but the corners are unchanged.
    os.mainMatrix = {2, -2, 10, 200, 0, 0};
    CgmColour colour{};
    colour.kind = ColourRgb;
    colour.component[1].i = 51;
    b.backgroundColour = colour;
    int status = 7;
    drawBackground(1, &status);
    EXPECT_EQ(status, 0);
    drawBackground(0, &status);
    const std::vector<std::string> want = {"1 -1 0 0.2 0 10 200 210 100 1 0", "1 -1 0 0 0 10 200 210 100 0 0"};
    EXPECT_EQ(backgrounds, want);
}
std::vector<std::string> drawn;

int polygonEntry(void*, const EdgeAttributeRecord* edge, const FillAttributeRecord* fill, int32_t count,
                 const DevicePoint* points, int* status)
{
    std::string line = "polygon style " + std::to_string(fill->interiorStyle) + " colour " +
                       std::to_string(fill->colour[0]) + " edge " + std::to_string(int(edge->visibility));
    for (int32_t i = 0; i < count; ++i)
        line += " " + std::to_string(int(points[i].x)) + "," + std::to_string(int(points[i].y));
    drawn.push_back(line);
    *status = 0;
    return 0;
}

int polylineEntry(void*, const LineAttributeRecord*, int32_t count, const DevicePoint*, int* status)
{
    drawn.push_back("polyline " + std::to_string(count));
    *status = 0;
    return 0;
}

// A return of 1 asks the output layer to paint the background itself. Having no entry at all has
// the same effect in the test below.
int answerOne(void*, int, int32_t, const float*, float, float, float, float, int, int, int* status)
{
    *status = 0;
    return 1;
}

TEST_F(GeoTables, DriverAskingForTheBackgroundGetsASolidEdgelessRectangle)
{
    drawn.clear();
    ASSERT_EQ(resetColrModels(), 0);
    setupDeviceDescription();   // as at the picture body: every fill style drawable
    setDriverEntry<Slot_polygon>(os.driver, polygonEntry);
    // Edges of the picture's own attributes would come as lines: none may.
    setDriverEntry<Slot_polyline>(os.driver, polylineEntry);
    AttributeBlock& b = *os.currentBlock;
    makeIntVdcPoint(0, 0, &b.vdcExtent[0]);
    makeIntVdcPoint(100, 50, &b.vdcExtent[1]);
    // A visible edge and style 0 are the opposite of what the background needs, so the rectangle
    // must be drawn with attributes of its own.
    b.edgeVisibility = 1;
    b.interiorStyle = 0;
    os.mainMatrix = {2, -2, 10, 200, 0, 0};
    CgmColour colour{};
    colour.kind = ColourRgb;
    colour.component[0].i = 255;
    b.backgroundColour = colour;
    struct Case {
        bool entry;
        int draw;
        size_t polygons;
    } cases[] = {{true, 1, 1}, {false, 1, 1}, {true, 0, 0}, {false, 0, 0}};
    for (const Case& c : cases) {
        drawn.clear();
        setDriverEntry<Slot_background>(os.driver, c.entry ? answerOne : nullptr);
        // The bits are cleared first so that those found afterwards come from this call. Fill and
        // edge must be marked as changed, because the driver has just been given other values than
        // the block holds.
        os.attributeChangeBits = 0;
        int status = 7;
        drawBackground(c.draw, &status);
        // The size has to be right before the first line is read. The rectangle comes as five
        // points, the last repeating the first.
        ASSERT_EQ(drawn.size(), c.polygons) << c.entry << c.draw;
        if (c.polygons) {
            EXPECT_EQ(drawn[0], "polygon style 1 colour 1.000000 edge 0 10,200 10,100 210,100 210,200 10,200");
            EXPECT_EQ(os.attributeChangeBits & (ChangeFill | ChangeEdge), uint32_t(ChangeFill | ChangeEdge));
        }
    }
    // The element's own attributes are untouched.
    EXPECT_EQ(b.edgeVisibility, 1);
    EXPECT_EQ(b.interiorStyle, 0);
}
}
