/*
 * Checks how curves become point lists: how many points a curve gets, where they lie, and which
 * input is refused. Most tests build a CurveFixture, whose driver entries copy each polyline and
 * polygon into a capture the test then measures. Tests that care about attributes, dots or circles
 * read the text log of the plain layer fixture instead. Points are tested against the curve's own
 * equation rather than stored coordinates, so a change of sampling shows up in the counts alone.
 * Refused input must return -1 and leave the capture empty.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "output/pipeline/curves.h"
#include "interpreter/mapping/geometry.h"
#include "layer_fixture.h"

namespace {
using Log = std::vector<std::string>;
using Points = std::vector<DevicePoint>;

// Polylines and polygons as the driver receives them, point by point.
struct Captured {
    std::vector<Points> polylines;
    std::vector<Points> polygons;
};
// Points to the capture of the fixture now alive, or is null. The entries get no usable context of
// their own and find their target through it.
Captured* captured;

// Copies the points, since the array is only known to be valid during the call. These strokes do
// not appear in the fixture's text log, where attribute lines still do.
int capturePolyline(void*, const LineAttributeRecord*, int32_t n, const DevicePoint* p, int* status)
{
    *status = 0;
    if (captured)
        captured->polylines.emplace_back(p, p + n);
    return 0;
}

int capturePolygon(void*, const EdgeAttributeRecord*, const FillAttributeRecord*, int32_t n, const DevicePoint* p,
                   int* status)
{
    *status = 0;
    if (captured)
        captured->polygons.emplace_back(p, p + n);
    return 0;
}

// Identity mapping over a VDC extent of span units, so a nominal unit is
// span / 1024 device units; the entries capture the points.
struct CurveFixture : LayerFixture {
    // Owned by the fixture, so each test or case starts with an empty capture.
    Captured got;
    explicit CurveFixture(int32_t span = 1024)
    {
        makeIntVdcPoint(0, 0, &block().vdcExtent[0]);
        makeIntVdcPoint(span, span, &block().vdcExtent[1]);
        // The entries must be in the table before attach().
        setDriverEntry<Slot_polyline>(driver.table, capturePolyline);
        setDriverEntry<Slot_polygon>(driver.table, capturePolygon);
        attach();
        resolveAreaAttributes();
        take();
        // Set last, so anything drawn while the fixture was being prepared is not captured. The
        // destructor clears it, or a later test would write into a destroyed object.
        captured = &got;
    }
    ~CurveFixture() { captured = nullptr; }
};

// Subtracts in double so that the check adds no rounding of its own to the float coordinates.
double distance(DevicePoint a, DevicePoint b) { return std::hypot(double(a.x) - b.x, double(a.y) - b.y); }

TEST(CurveTessellation, CircularArcPointDensity)
{
    struct Case {
        const char* name;
        int32_t span;
        float radius;
        float sweep;
        size_t points;
    };
    const float pi = 3.14159265f;
    // An open arc has one point more than segments. Radius 10 is 62.8 units long and gets 63
    // segments, thus 64 points; a quarter of radius 1000 would get 1571 by length but is held to
    // 90. Small arcs have a floor of 16 segments per turn and never fewer than 3. Sweeps beyond
    // one turn are cut to one, and an extent of width 0 falls back to a unit of 1 instead of
    // dividing by zero.
    const Case cases[] = {
        // 6283 segments by length, at most one per degree.
        {"full circle of radius 1000", 1024, 1000.0f, FullTurn, 361},
        {"quarter of radius 1000", 1024, 1000.0f, pi / 2, 91},
        {"full circle of radius 10", 1024, 10.0f, FullTurn, 64},
        // The nominal unit is 32 device units: 62.8 / 32 rounds to 2.
        {"radius 10 on a wide extent", 32768, 10.0f, FullTurn, 17},
        {"tiny full circle has 16 segments", 1024, 0.001f, FullTurn, 17},
        {"tiny quarter has 4 segments", 1024, 0.001f, pi / 2, 5},
        {"tiny sliver has 3 segments", 1024, 0.001f, 0.01f, 4},
        {"clockwise tiny circle", 1024, 0.001f, -FullTurn, 17},
        {"three turns draw one", 1024, 0.001f, 3 * FullTurn, 17},
        {"zero-width extent counts in device units", 0, 10.0f, FullTurn, 64},
    };
    for (const Case& c : cases) {
        CurveFixture f(c.span);
        int status = 0;
        ASSERT_EQ(outCircularArc({100, 100}, c.radius, {1, 0}, c.sweep, ClosureOpen, &status, FillModeFill), 0)
            << c.name;
        ASSERT_EQ(f.got.polylines.size(), 1u) << c.name;
        const Points& p = f.got.polylines[0];
        EXPECT_EQ(p.size(), c.points) << c.name;
        // Each sample must lie on the circle, which the point count alone would not show.
        for (const DevicePoint& q : p)
            EXPECT_NEAR(distance(q, {100, 100}), c.radius, 1e-3) << c.name;
        // The start argument is a direction, not a point: {1, 0} places the first sample one
        // radius to the right of the centre.
        EXPECT_NEAR(p.front().x, 100 + c.radius, 1e-3) << c.name;
    }
}

TEST(CurveTessellation, CircularArcClosuresAndDirection)
{
    CurveFixture f;
    int status = 0;
    // Pie: the arc's 17 points, the centre, and the ring closed.
    outCircularArc({0, 0}, 0.001f, {1, 0}, FullTurn / 4, ClosurePie, &status, FillModeFill);
    ASSERT_EQ(f.got.polygons.size(), 1u);
    EXPECT_EQ(f.got.polygons[0].size(), 7u);   // 5 arc points, centre, first again
    // The centre must follow directly after the last arc point, at index 5, and is compared
    // exactly because it is passed on rather than computed.
    EXPECT_EQ(f.got.polygons[0][5].x, 0.0f);
    EXPECT_EQ(f.got.polygons[0][5].y, 0.0f);
    // Chord: the arc alone, closed by the layer.
    outCircularArc({0, 0}, 10.0f, {0, 1}, -FullTurn / 4, ClosureChord, &status, FillModeFill);
    ASSERT_EQ(f.got.polygons.size(), 2u);
    // The layer closes the ring by repeating the first point. The arc's own end is therefore the
    // last point but one.
    const Points& chord = f.got.polygons[1];
    EXPECT_NEAR(chord.front().y, 10.0f, 1e-4);
    // Clockwise from (0, 10) passes through the first quadrant to (10, 0).
    EXPECT_GT(chord[chord.size() / 2].x, 0.0f);
    EXPECT_NEAR(chord[chord.size() - 2].x, 10.0f, 1e-4);
    EXPECT_EQ(chord.back().x, chord.front().x);
}

TEST(CurveTessellation, ArcsWithUnusableNumbersDrawNothing)
{
    // The values are put into centre, radius, start and sweep in turn, because one NaN or infinity
    // in any of them could spread to every sample and to the segment count.
    const float inf = HUGE_VALF;
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        DevicePoint centre;
        float radius;
        DevicePoint start;
        float sweep;
    };
    const Case cases[] = {
        {"NaN radius", {0, 0}, nan, {1, 0}, FullTurn},
        {"infinite radius", {0, 0}, inf, {1, 0}, FullTurn},
        {"infinite centre", {inf, 0}, 1, {1, 0}, FullTurn},
        {"NaN start", {0, 0}, 1, {nan, 0}, FullTurn},
        {"infinite sweep", {0, 0}, 1, {1, 0}, inf},
    };
    for (const Case& c : cases) {
        CurveFixture f;
        int status = 0;
        EXPECT_EQ(outCircularArc(c.centre, c.radius, c.start, c.sweep, ClosureChord, &status, FillModeFill), -1)
            << c.name;
        // The case's radius becomes the first conjugate radius, so the same table also feeds the
        // elliptical arc with unusable numbers. Its start doubles as the end direction.
        const DevicePoint conjugate[2] = {{c.radius, 0}, {0, 1}};
        EXPECT_EQ(outEllipticalArc(c.centre, conjugate, c.start, c.start, c.sweep, ClosureOpen, &status, 1), -1)
            << c.name;
        EXPECT_TRUE(f.got.polylines.empty() && f.got.polygons.empty()) << c.name;
    }
}

TEST(CurveTessellation, EllipticalArcPointDensity)
{
    struct Case {
        const char* name;
        DevicePoint d1, d2;
        DevicePoint start, end;
        float sweep;
        int result;
        size_t points;
    };
    // The floor is counted in points here: 32 for a whole turn and 8 for a quarter, where the
    // circle counts segments. The capped ellipse has 8192 segments and therefore 8193 points. A
    // sweep near zero is refused with -1 rather than raised to the floor.
    const Case cases[] = {
        // (100 + 50) * 2 pi / 4 = 235.6 segments, plus one point.
        {"whole ellipse 100 by 50", {100, 0}, {0, 50}, {1, 0}, {1, 0}, FullTurn, 0, 237},
        {"tiny ellipse keeps 32 points", {0.01f, 0}, {0, 0.01f}, {1, 0}, {1, 0}, FullTurn, 0, 32},
        {"tiny quarter has 8", {0.01f, 0}, {0, 0.01f}, {1, 0}, {0, 1}, FullTurn / 4, 0, 8},
        {"near-zero sweep draws nothing", {0.01f, 0}, {0, 0.01f}, {1, 0}, {1, 0.0001f}, 0.0001f, -1, 0},
        // Far beyond the picture: the cap of 8192 per turn.
        {"huge ellipse is capped", {1e9f, 0}, {0, 1e9f}, {1, 0}, {1, 0}, FullTurn, 0, 8193},
    };
    for (const Case& c : cases) {
        CurveFixture f;
        int status = 0;
        const DevicePoint conjugate[2] = {c.d1, c.d2};
        EXPECT_EQ(outEllipticalArc({0, 0}, conjugate, c.start, c.end, c.sweep, ClosureOpen, &status, FillModeFill),
                  c.result)
            << c.name;
        // A long curve reaches the driver as several polylines, each starting at the point where
        // the previous one ended. Subtracting one per joint gives the number of distinct samples.
        // The check for more than one polyline also keeps the unsigned subtraction from wrapping
        // when nothing was drawn.
        size_t drawn = 0;
        for (const Points& p : f.got.polylines)
            drawn += p.size();
        // Chunks share their end points.
        if (f.got.polylines.size() > 1)
            drawn -= f.got.polylines.size() - 1;
        EXPECT_EQ(drawn, c.points) << c.name;
    }
}

TEST(CurveTessellation, EllipticalArcRunsFromTheFirstConjugatePointTowardsTheSecond)
{
    CurveFixture f;
    int status = 0;
    // The two conjugate radii span the ellipse's own frame. The arc goes from the first to the
    // second, so mirroring the second to y = -50 reverses the turn, and the sweep must change its
    // sign with it.
    const DevicePoint ccw[2] = {{100, 0}, {0, 50}};
    outEllipticalArc({0, 0}, ccw, {1, 0}, {0, 1}, FullTurn / 4, ClosureOpen, &status, FillModeFill);
    // A frame whose second point lies below runs clockwise.
    const DevicePoint cw[2] = {{100, 0}, {0, -50}};
    outEllipticalArc({0, 0}, cw, {1, 0}, {0, -1}, -FullTurn / 4, ClosureOpen, &status, FillModeFill);
    ASSERT_EQ(f.got.polylines.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        const Points& p = f.got.polylines[size_t(k)];
        EXPECT_NEAR(p.front().x, 100.0f, 1e-3);
        EXPECT_NEAR(p.back().x, 0.0f, 1e-3);
        EXPECT_NEAR(p.back().y, k == 0 ? 50.0f : -50.0f, 1e-3);
        // Puts each sample into x²/100² + y²/50² = 1.
        for (const DevicePoint& q : p)
            EXPECT_NEAR(double(q.x) * q.x / 10000 + double(q.y) * q.y / 2500, 1.0, 1e-4);
    }
}

TEST(CurveTessellation, BezierSegmentsFollowTheChord)
{
    struct Case {
        const char* name;
        float unitSize;
        float chord;
        int points;
    };
    // The counts fit two segments per millimetre, held between 4 and 32. A chord of 10 at 0.5 mm
    // is 5 mm and gets 10 segments; with unit size 0 the chord is taken as millimetres and gets
    // 20. An infinite chord lands on the upper limit and a NaN on the lower one, so neither
    // reaches an integer conversion unbounded.
    const Case cases[] = {
        {"coincident ends still get 4 segments", 0.5f, 0.0f, 5},
        {"chord 10 at half a millimetre", 0.5f, 10.0f, 11},
        {"chord 10 without a unit size", 0.0f, 10.0f, 21},
        {"long curve at most 32", 0.5f, 5000.0f, 33},
        {"infinite chord at most 32", 0.5f, HUGE_VALF, 33},
        {"NaN chord 4", 0.5f, std::nanf(""), 5},
    };
    for (const Case& c : cases) {
        CurveFixture f;
        f.os->device.workstation.unitSize[0] = c.unitSize;
        // The control points form a box of height 20 whose chord is the case's own. The count can
        // thus be varied without changing the height of the curve.
        const DevicePoint control[4] = {{0, 0}, {0, 20}, {c.chord, 20}, {c.chord, 0}};
        DevicePoint out[BezierMaxPoints];
        const int n = tessellateBezier(control, out);
        EXPECT_EQ(n, c.points) << c.name;
        EXPECT_EQ(out[0].x, 0.0f) << c.name;
        // With a chord that is not finite only the count and the first point mean anything.
        if (std::isfinite(c.chord)) {
            EXPECT_EQ(out[n - 1].x, c.chord) << c.name;
            // Symmetric control points put the middle sample at 3/4 height.
            if ((n - 1) % 2 == 0) {
                // At the half parameter the weights are 1/8, 3/8, 3/8 and 1/8, so y is 6/8 of 20 =
                // 15. A middle sample exists only for an even number of segments.
                EXPECT_NEAR(out[(n - 1) / 2].y, 15.0f, 1e-4) << c.name;
            }
        }
    }
}

TEST(CurveTessellation, PolybezierCurveCounts)
{
    struct Case {
        int continuity;
        int32_t count;
        size_t curves;
    };
    // With continuity 2 a curve starts at the end of the one before, so n curves need 3n + 1
    // points: 7 make two, 6 only one. With continuity 1 each curve brings four points of its own.
    // Left-over points are ignored, and too few points draw nothing but still return 0.
    const Case cases[] = {{2, 7, 2}, {2, 6, 1}, {2, 4, 1}, {2, 3, 0}, {1, 8, 2}, {1, 7, 1}, {1, 11, 2}};
    for (const Case& c : cases) {
        CurveFixture f;
        Points points;
        // Each point has its own x, so an end point identifies the control point it came from.
        for (int32_t i = 0; i < c.count; ++i)
            points.push_back({float(10 * i), float(i % 2)});
        int status = 0;
        EXPECT_EQ(outPolybezierTessellated(c.continuity, c.count, points.data(), &status), 0);
        ASSERT_EQ(f.got.polylines.size(), c.curves) << c.continuity << "/" << c.count;
        // Distance between the first control points of neighbouring curves: 3 when the joint is
        // shared, 4 when it is not.
        const int step = c.continuity == 2 ? 3 : 4;
        for (size_t k = 0; k < c.curves; ++k) {
            EXPECT_EQ(f.got.polylines[k].front().x, points[k * size_t(step)].x);
            EXPECT_EQ(f.got.polylines[k].back().x, points[k * size_t(step) + 3].x);
        }
    }
}

TEST(CurveTessellation, KqrAtanhBranches)
{
    struct Case {
        double x;
        double expected;
    };
    // The values lie on either side of the switches between the branches. Arguments beyond 1 in
    // size give 0, and exactly 1 or -1 gives the largest finite double, so callers never receive a
    // NaN or an infinity.
    const Case cases[] = {
        {0.0, 0.0},
        {1e-8, 1e-8},                                  // below 1e-7: x itself
        {0.3, 0.30951960420311175},                    // rational branch
        {-0.3, -0.30951960420311175},
        {0.5, 0.54930614433405489},                    // logarithm
        {0.9, 1.4722194895832204},
        {2.0, 0.0},                                    // domain error
        {-1.5, 0.0},
        {1.0, DBL_MAX},
        {-1.0, -DBL_MAX},
    };
    // The tolerance is relative to the expected value. It is zero where 0 is expected, which
    // demands an exact 0.
    for (const Case& c : cases)
        EXPECT_NEAR(kqr_atanh(c.x), c.expected, std::fabs(c.expected) * 1e-14) << c.x;
}

TEST(CurveTessellation, HyperbolicArcHasTwelvePointsOnTheBranch)
{
    CurveFixture f;
    // x^2 - y^2 = 1 from the direction (1, -0.5) to (1, 0.5).
    const HyperbolicArcRecord arc{{0, 0}, {1, 0}, {0, 1}, {1, -0.5f}, {1, 0.5f}};
    EXPECT_EQ(outHyperbolicArc(arc), 0);
    ASSERT_EQ(f.got.polylines.size(), 1u);
    const Points& p = f.got.polylines[0];
    ASSERT_EQ(p.size(), 12u);
    for (const DevicePoint& q : p)
        EXPECT_NEAR(double(q.x) * q.x - double(q.y) * q.y, 1.0, 1e-5);
    // The directions fix only the slope, so the ratio y/x is compared. The ray (1, -0.5) meets the
    // branch at about (1.155, -0.577), not at (1, -0.5).
    EXPECT_NEAR(p.front().y / p.front().x, -0.5, 1e-5);
    EXPECT_NEAR(p.back().y / p.back().x, 0.5, 1e-5);

    // The first record starts along the second axis and the other ends with slope 2, beyond the
    // asymptote of slope 1. Neither ray ever meets the branch, so both are refused and the capture
    // keeps its single polyline.
    const HyperbolicArcRecord parallel{{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0.5f}};
    const HyperbolicArcRecord outside{{0, 0}, {1, 0}, {0, 1}, {1, -0.5f}, {1, 2}};
    EXPECT_EQ(outHyperbolicArc(parallel), -1);
    EXPECT_EQ(outHyperbolicArc(outside), -1);
    EXPECT_EQ(f.got.polylines.size(), 1u);
}

TEST(CurveTessellation, ParabolicArcHasEightyPointsFromStartToEnd)
{
    CurveFixture f;
    // The first point is where the end tangents meet, followed by the start and the end. The curve
    // leaves along the x axis, arrives along the y axis and passes through (2.5, 2.5) halfway,
    // where both square roots are 0.5.
    EXPECT_EQ(outParabolicArc({{0, 0}, {10, 0}, {0, 10}}), 0);
    ASSERT_EQ(f.got.polylines.size(), 1u);
    const Points& p = f.got.polylines[0];
    ASSERT_EQ(p.size(), 80u);
    EXPECT_EQ(p.front().x, 10.0f);
    EXPECT_EQ(p.front().y, 0.0f);
    EXPECT_NEAR(p.back().x, 0.0f, 1e-6);
    EXPECT_EQ(p.back().y, 10.0f);
    // The parabola tangent to both axes: sqrt(x/10) + sqrt(y/10) = 1.
    for (const DevicePoint& q : p)
        EXPECT_NEAR(std::sqrt(std::fmax(q.x, 0.0f) / 10.0) + std::sqrt(std::fmax(q.y, 0.0f) / 10.0), 1.0, 1e-4);
    // Symmetric about the diagonal: point k mirrors point 79 - k.
    EXPECT_NEAR(p[10].x, p[69].y, 1e-4);
}

// True on either leg of the path (0, 0), (10, 0), (10, 10). The slack of 1e-4 applies across a leg
// and beyond its ends, as the samples carry rounding.
bool onControlPolygon(DevicePoint q)
{
    const bool first = std::fabs(q.y) < 1e-4 && q.x >= -1e-4 && q.x <= 10 + 1e-4;
    const bool second = std::fabs(q.x - 10) < 1e-4 && q.y >= -1e-4 && q.y <= 10 + 1e-4;
    return first || second;
}

TEST(CurveTessellation, BSplineOfOrderTwoIsTheControlPolygon)
{
    CurveFixture f;
    const HomogeneousPoint points[3] = {{0, 0, 1}, {10, 0, 1}, {10, 10, 1}};
    // A spline needs as many knots as points plus order, here 3 + 2 = 5. The doubled end knots
    // make the curve begin and end on the outer control points.
    const float knots[5] = {0, 0, 1, 2, 2};
    EXPECT_EQ(outBSpline({2, 3, points, knots, 0.0f, 2.0f}), 0);
    ASSERT_EQ(f.got.polylines.size(), 1u);
    const Points& p = f.got.polylines[0];
    // The number of samples is fixed at 200, whatever the length of the curve.
    ASSERT_EQ(p.size(), 200u);
    EXPECT_EQ(p.front().x, 0.0f);
    EXPECT_NEAR(p.back().x, 10.0f, 1e-4);
    EXPECT_NEAR(p.back().y, 10.0f, 1e-3);
    for (const DevicePoint& q : p)
        EXPECT_TRUE(onControlPolygon(q)) << q.x << "," << q.y;
}

TEST(CurveTessellation, RationalQuadraticIsAQuarterCircle)
{
    CurveFixture f;
    const float w = 0.70710678f;
    // Weighted homogeneous points (w x, w y, w).
    const HomogeneousPoint points[3] = {{1, 0, 1}, {w, w, w}, {0, 1, 1}};
    const float knots[6] = {0, 0, 0, 1, 1, 1};
    EXPECT_EQ(outBSpline({3, 3, points, knots, 0.0f, 1.0f}), 0);
    ASSERT_EQ(f.got.polylines.size(), 1u);
    for (const DevicePoint& q : f.got.polylines[0])
        EXPECT_NEAR(std::hypot(q.x, q.y), 1.0, 1e-5);
}

TEST(CurveTessellation, BSplinesThatCannotBeEvaluatedDrawNothing)
{
    const HomogeneousPoint points[3] = {{0, 0, 1}, {10, 0, 1}, {10, 10, 1}};
    // Entries not listed are zero. The array is long enough for 65 + 3 knots, so the case of order
    // 65 passes a complete record and is refused for its order, not for short data.
    const float knots[70] = {0, 0, 1, 2, 2, 3};
    struct Case {
        const char* name;
        BSplineRecord spline;
        int result;
    };
    const Case cases[] = {
        {"order above the point count", {4, 3, points, knots, 0, 1}, -1},
        {"order 0", {0, 3, points, knots, 0, 1}, -1},
        {"order beyond the evaluation", {65, 3, points, knots, 0, 1}, -1},
        {"no knots", {2, 3, points, nullptr, 0, 1}, -1},
        {"infinite end", {2, 3, points, knots, 0, HUGE_VALF}, -1},
        {"NaN start", {2, 3, points, knots, std::nanf(""), 1}, -1},
        // Order 1: each sample is the control point of its span.
        {"order 1", {1, 3, points, knots, 0, 2}, 0},
    };
    for (const Case& c : cases) {
        CurveFixture f;
        EXPECT_EQ(outBSpline(c.spline), c.result) << c.name;
        // Success means exactly one polyline, and a refusal none, not even a partial one.
        EXPECT_EQ(f.got.polylines.size(), c.result == 0 ? 1u : 0u) << c.name;
        // For a refused case this loop has nothing to visit. For order 1 no blending takes place,
        // so the samples equal the control points exactly.
        for (const Points& p : f.got.polylines)
            for (const DevicePoint& q : p)
                EXPECT_TRUE((q.x == 0 && q.y == 0) || (q.x == 10 && q.y == 0) || (q.x == 10 && q.y == 10)) << c.name;
    }
}

TEST(CurveTessellation, DecreasingKnotsStayFinite)
{
    CurveFixture f;
    const HomogeneousPoint points[4] = {{0, 0, 1}, {10, 0, 1}, {10, 10, 1}, {0, 10, 1}};
    // The knots fall from 3 to 0 and repeat, which gives spans of zero and of negative length. The
    // basis functions divide by such spans, so the samples must stay finite; their position is
    // left open.
    const float knots[7] = {3, 3, 3, 0, 0, 0, 5};
    EXPECT_EQ(outBSpline({3, 4, points, knots, 0.0f, 5.0f}), 0);
    ASSERT_EQ(f.got.polylines.size(), 1u);
    for (const DevicePoint& q : f.got.polylines[0])
        EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
}

// Builds integer VDC points, for which the 16-bit bound of 32767 expected for the rays applies.
VdcPoint vdc(int x, int y)
{
    VdcPoint p;
    makeIntVdcPoint(x, y, &p);
    return p;
}

TEST(CurveTessellation, DegenerateThreePointArcs)
{
    struct Case {
        const char* name;
        VdcPoint points[3];
        int geometry;
        Log drawn;
    };
    // The geometry code comes from the caller and decides what is drawn; the points are not
    // classified again. With code 0 even three points on a genuine arc draw nothing. With code 5
    // the rays start at the first and the last point and run away from each other, leaving the
    // stretch between them empty. For 0, 30, 10 the second ray starts at 10 and passes over 30.
    const Case cases[] = {
        {"two neighbours coincide", {vdc(0, 0), vdc(0, 0), vdc(5, 5)}, 1, {"polyline 2: 0,0 5,5 [t1 c1 w1]"}},
        {"collinear, middle between", {vdc(0, 0), vdc(2, 0), vdc(5, 0)}, 4, {"polyline 2: 0,0 5,0 [t1 c1 w1]"}},
        {"all equal", {vdc(3, 4), vdc(3, 4), vdc(3, 4)}, 3, {"dot 3,4 [t1 c1 w1]"}},
        // Rays away from the middle to the 16-bit VDC bound.
        {"collinear, middle outside",
         {vdc(0, 0), vdc(30, 0), vdc(10, 0)},
         5,
         {"polyline 2: 0,0 -32767,0 [t1 c1 w1]", "polyline 2: 10,0 32767,0 [t1 c1 w1]"}},
        {"vertical, middle outside",
         {vdc(0, 5), vdc(0, -9), vdc(0, 0)},
         5,
         {"polyline 2: 0,5 0,32767 [t1 c1 w1]", "polyline 2: 0,0 0,-32767 [t1 c1 w1]"}},
        {"unknown case", {vdc(0, 0), vdc(1, 1), vdc(2, 0)}, 0, {}},
    };
    for (const Case& c : cases) {
        // The plain fixture is used because the results include a dot and the line attributes,
        // which the point capture does not record.
        LayerFixture f;
        f.resolveAreaAttributes();
        f.take();
        EXPECT_EQ(outArc3Point(c.points, c.geometry, ClosureOpen), 0) << c.name;
        EXPECT_EQ(f.drawn(), c.drawn) << c.name;
    }
}

TEST(CurveTessellation, DiagonalRaysStopInsideTheBound)
{
    CurveFixture f;
    // The same layout as the horizontal case with code 5, turned by 45 degrees, so both
    // coordinates approach the bound together.
    const VdcPoint points[3] = {vdc(0, 0), vdc(30, 30), vdc(10, 10)};
    outArc3Point(points, 5, ClosureOpen);
    ASSERT_EQ(f.got.polylines.size(), 2u);
    const DevicePoint a = f.got.polylines[0][1];
    const DevicePoint b = f.got.polylines[1][1];
    // Equal coordinates show that the ray was shortened along its direction and not clamped on one
    // axis, which would bend it. The limits of 32000 make sure it still runs nearly to the bound.
    EXPECT_EQ(a.x, a.y);
    EXPECT_EQ(b.x, b.y);
    EXPECT_LT(a.x, -32000.0f);
    EXPECT_GE(a.x, -32767.0f);
    EXPECT_GT(b.x, 32000.0f);
    EXPECT_LE(b.x, 32767.0f);
}

TEST(CurveTessellation, DegenerateClosedArcWithEmptyInteriorDrawsNothing)
{
    LayerFixture f;
    // The closed arc has neither a visible interior nor an edge, so the line that stands in for a
    // collinear arc must not appear either. The change bits force the attributes to be resolved
    // from these new values.
    f.block().interiorStyle = 4;
    f.block().edgeVisibility = 0;
    f.os->attributeChangeBits = ChangeAll;
    f.resolveAreaAttributes();
    f.take();
    const VdcPoint points[3] = {vdc(0, 0), vdc(2, 0), vdc(5, 0)};
    EXPECT_EQ(outArc3Point(points, 4, ClosureChord), 0);
    EXPECT_EQ(f.drawn(), Log{});
}

TEST(CurveTessellation, DotCircleThroughTheCircleEntryOrAStroke)
{
    {
        LayerFixture f;
        f.resolveAreaAttributes();
        // Set after resolving, which could otherwise write its own width over it.
        f.os->outputLayer->line.widthDevice = 8.0f;
        EXPECT_EQ(outDotCircle({5, 6}), 0);
        Log circles;
        for (const auto& line : f.drawn())
            if (line.compare(0, 7, "circle ") == 0)
                circles.push_back(line);
        // Filled solid in the line colour, no edge, radius w/2.
        EXPECT_EQ(circles, Log{"circle 5,6 r4 [s1 c1 e0]"});
    }
    {
        CurveFixture f;
        // An answer of 1 refuses the circle, so the dot has to be stroked.
        f.driver.answers[Slot_circle] = 1;
        f.os->outputLayer->line.widthDevice = 8.0f;
        f.os->outputLayer->line.widthRelative = 8.0f;
        EXPECT_EQ(outDotCircle({5, 6}), 0);
        ASSERT_EQ(f.got.polylines.size(), 1u);
        // A full small circle of 16 segments with its start repeated. It runs at a quarter of the
        // line width, 2, with a pen of half the width, 4. The stroke thus covers everything from
        // the centre out to 4, the same disc the circle entry would have filled.
        EXPECT_EQ(f.got.polylines[0].size(), 17u);
        for (const DevicePoint& q : f.got.polylines[0])
            EXPECT_NEAR(distance(q, {5, 6}), 2.0, 1e-5);
        // Collects the line attributes in the order they were sent; the last two are the halved
        // width and the restored one. The size is asserted first because the index is counted back
        // from the end.
        Log widths;
        for (const auto& line : f.take())
            if (line.compare(0, 15, "lineAttributes ") == 0)
                widths.push_back(line.substr(line.find(" w")));
        // Halved for the stroke, then restored.
        ASSERT_GE(widths.size(), 2u);
        EXPECT_EQ(widths[widths.size() - 2].substr(0, 7), " w4/4 c");
        EXPECT_EQ(widths.back().substr(0, 7), " w8/8 c");
        // The layer's own record has to be restored as well as the driver's.
        EXPECT_EQ(f.os->outputLayer->line.widthDevice, 8.0f);
    }
}

TEST(CurveTessellation, InstalledServicesDrawRefusedDotsAndBeziers)
{
    CurveFixture f;
    // Connects the tessellation to the layer as its fallback. With the dot, polybezier and circle
    // slots all empty, both calls below can only reach the driver as polylines.
    installCurveServices();
    f.driver.emptySlot<Slot_dot>();
    f.driver.emptySlot<Slot_polybezier>();
    f.driver.emptySlot<Slot_circle>();
    f.attach();
    int status = 0;
    outDot({1, 1}, &status);
    const DevicePoint control[4] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    const uint8_t flags[2] = {1, 1};
    outPolybezier(1, control, 4, flags, &status);
    ASSERT_EQ(f.got.polylines.size(), 2u);
    EXPECT_EQ(f.got.polylines[0].size(), 17u);   // the dot as a small circle
    EXPECT_EQ(f.got.polylines[1].size(), 11u);   // chord 10 at 0.5 mm
}
}
