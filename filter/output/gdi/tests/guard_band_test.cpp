// Far device points cut to the guard band around the clip rectangle: what
// lies inside keeps its points and directions, what lies beyond is gone,
// and the picture inside the clip is the same.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "emf_fixture.h"
#include "output/gdi/gdi_objects.h"
#include "output/gdi/guard_band.h"
#include "interpreter/records/alloc.h"

namespace {

using GuardBandTest = MetafileTest;

// Distance of p from the line through a and b.
double offLine(POINT p, DevicePoint a, DevicePoint b)
{
    const double dx = double(b.x) - a.x;
    const double dy = double(b.y) - a.y;
    return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / std::hypot(dx, dy);
}

struct Runs {
    std::vector<std::vector<POINT>> runs;
    Runs(const GuardBand& band, const std::vector<DevicePoint>& points)
    {
        POINT* pts = nullptr;
        INT* counts = nullptr;
        int32_t n = 0;
        EXPECT_EQ(GuardPolyline(band, points.data(), int32_t(points.size()), &pts, &counts, &n), 0);
        const POINT* at = pts;
        for (int32_t r = 0; r < n; ++r) {
            runs.emplace_back(at, at + counts[r]);
            at += counts[r];
        }
        kqr_free(pts);
        kqr_free(counts);
    }
};

TEST_F(GuardBandTest, TheBandLiesAPictureAndThePenBeyondTheClip)
{
    GslState.clipSelected = 0;
    const int32_t saved = GslState.deviceRect[3];
    GslState.deviceRect[3] = 10000;
    GuardBand b = CurrentGuardBand(0.0f);
    GslState.deviceRect[3] = saved;
    EXPECT_EQ(b.left, -16383.0);
    EXPECT_EQ(b.right, 2 * 16383.0);
    EXPECT_EQ(b.top, -16383.0);
    EXPECT_EQ(b.bottom, 10000.0 + 16383.0);
    // A clip rectangle replaces the device rectangle; a wide pen widens the band.
    const DevicePoint clip[2] = {{100, 100}, {200, 300}};
    GSLclipRect(ws, clip[0].x, clip[0].y, clip[1].x, clip[1].y, &status);
    b = CurrentGuardBand(1000.0f);
    EXPECT_EQ(b.left, 100.0 - 1024 - 6000);
    EXPECT_EQ(b.bottom, 300.0 + 1024 + 6000);
}

TEST_F(GuardBandTest, PointsInsideTheBandAreRoundedAsAlways)
{
    const std::vector<DevicePoint> in = {{1.5f, -1.7f}, {2.49f, 0.5f}, {-0.4f, 3.0f}, {NAN, 7.0f}};
    POINT* same = GenPoints(in.data(), 4);
    Runs got(CurrentGuardBand(1.0f), in);
    ASSERT_EQ(got.runs.size(), 1u);
    ASSERT_EQ(got.runs[0].size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(got.runs[0][i].x, same[i].x) << i;
        EXPECT_EQ(got.runs[0][i].y, same[i].y) << i;
    }
    kqr_free(same);
}

TEST_F(GuardBandTest, AFarPointIsCutWhereItsLineLeavesTheBand)
{
    const GuardBand band{-1000, -1000, 2000, 2000};
    struct Case {
        DevicePoint distant;
    } cases[] = {{{1e30f, 3e29f}}, {{-1e30f, -1e30f}}, {{5e9f, 100.0f}}, {{INFINITY, 100.0f}}};
    for (const Case& c : cases) {
        const std::vector<DevicePoint> in = {{100, 100}, {150, 120}, c.distant};
        Runs got(band, in);
        ASSERT_EQ(got.runs.size(), 1u) << c.distant.x;
        ASSERT_EQ(got.runs[0].size(), 3u);
        EXPECT_EQ(got.runs[0][0].x, 100);
        EXPECT_EQ(got.runs[0][1].x, 150);
        // On the band, give or take the rounding of a whole unit.
        const POINT cut = got.runs[0][2];
        const bool onBand = std::abs(cut.x + 1000) <= 1 || std::abs(cut.x - 2000) <= 1 ||
                            std::abs(cut.y + 1000) <= 1 || std::abs(cut.y - 2000) <= 1;
        EXPECT_TRUE(onBand) << cut.x << "," << cut.y;
        // The visible part keeps its direction: the cut lies on the line.
        const DevicePoint end = {std::isfinite(c.distant.x) ? c.distant.x : 3.4028235e38f, c.distant.y};
        EXPECT_LE(offLine(cut, in[1], end), 1.0) << cut.x << "," << cut.y;
    }
}

TEST_F(GuardBandTest, ALineThatLeavesAndComesBackIsTwoRuns)
{
    const GuardBand band{0, 0, 1000, 1000};
    // In, out past the right side, back in, then a segment wholly outside
    // that crosses a corner region, then a last one through the band.
    const std::vector<DevicePoint> in = {{100, 500}, {5000, 500}, {500, 900}, {-3000, -20}, {-20, -3000},
                                         {-100, 100}, {1100, 100}};
    Runs got(band, in);
    ASSERT_EQ(got.runs.size(), 3u);
    EXPECT_EQ(got.runs[0].size(), 2u);
    EXPECT_EQ(got.runs[0][1].x, 1000);
    EXPECT_EQ(got.runs[0][1].y, 500);
    ASSERT_EQ(got.runs[1].size(), 3u);
    EXPECT_EQ(got.runs[1][0].x, 1000);
    EXPECT_EQ(got.runs[1][1].x, 500);
    EXPECT_EQ(got.runs[1][1].y, 900);
    ASSERT_EQ(got.runs[2].size(), 2u);
    EXPECT_EQ(got.runs[2][0].x, 0);
    EXPECT_EQ(got.runs[2][1].x, 1000);
    EXPECT_EQ(got.runs[2][1].y, 100);
    EXPECT_TRUE(Runs(band, {{-10, -10}, {-10, 5000}}).runs.empty());
}

// Even-odd and nonzero membership of a point in a polygon.
int winding(const std::vector<POINT>& p, double x, double y)
{
    int w = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const POINT a = p[i];
        const POINT b = p[(i + 1) % p.size()];
        const double cross = (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y);
        if (a.y <= y && b.y > y && cross > 0)
            ++w;
        else if (a.y > y && b.y <= y && cross < 0)
            --w;
    }
    return w;
}

TEST_F(GuardBandTest, APolygonKeepsItsAreaInsideTheBand)
{
    const GuardBand band{0, 0, 1000, 1000};
    // A self-intersecting star with two far points: every sample inside the
    // band has the winding number it had.
    const std::vector<DevicePoint> in = {{500, 100}, {4e12f, 800}, {100, 900}, {900, 300}, {-7e20f, -3e20f}};
    int32_t n = 0;
    POINT* cut = GuardPolygon(band, in.data(), int32_t(in.size()), &n);
    ASSERT_NE(cut, nullptr);
    ASSERT_GE(n, 5);
    std::vector<POINT> after(cut, cut + n);
    kqr_free(cut);
    for (const POINT& p : after) {
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x, 1000);
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.y, 1000);
    }
    // The original as a reference; the side of each edge is taken from its
    // near end along its unit direction, which a far end cannot swamp.
    auto original = [&](double x, double y) {
        int w = 0;
        for (size_t i = 0; i < in.size(); ++i) {
            const double ax = in[i].x, ay = in[i].y;
            const double bx = in[(i + 1) % in.size()].x, by = in[(i + 1) % in.size()].y;
            const double length = std::hypot(bx - ax, by - ay);
            const bool nearA = std::hypot(ax, ay) < std::hypot(bx, by);
            const double ox = nearA ? ax : bx, oy = nearA ? ay : by;
            const double cross = ((bx - ax) / length) * (y - oy) - (x - ox) * ((by - ay) / length);
            if (ay <= y && by > y && cross > 0)
                ++w;
            else if (ay > y && by <= y && cross < 0)
                --w;
        }
        return w;
    };
    int differ = 0;
    for (double y = 5.5; y < 1000; y += 10)
        for (double x = 5.5; x < 1000; x += 10)
            differ += original(x, y) != winding(after, x, y);
    // Rounding the cut points to whole units moves a few edge samples at most.
    EXPECT_LE(differ, 5);
    int32_t none = -1;
    POINT* empty = GuardPolygon(band, std::vector<DevicePoint>{{-5, -5}, {-50, -5}, {-5, -50}}.data(), 3, &none);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(none, 0);
    kqr_free(empty);
}

TEST_F(GuardBandTest, AWidePolylineToAFarPointDrawsAsToANearOne)
{
    // The part inside the clip rectangle is the same line; the recording
    // holds no coordinate beyond the band.
    const DevicePoint clip[2] = {{0, 0}, {Size, Size}};
    GSLclipRect(ws, clip[0].x, clip[0].y, clip[1].x, clip[1].y, &status);
    LineAttributeRecord line = SolidLine(0, 0, 0, 9);
    const DevicePoint distant[2] = {{20, 30}, {2e30f, 1e30f}};
    EXPECT_EQ(GSLpolyline(ws, &line, 2, distant, &status), 0);
    const GuardBand band = CurrentGuardBand(9.0f);
    ASSERT_EQ(Count(EMR_POLYLINE16) + Count(EMR_POLYLINE), 1);
    for (const EmfRecord* r : All(EMR_POLYLINE)) {
        const auto& p = r->as<EMRPOLYLINE>();
        for (DWORD i = 0; i < p.cptl; ++i)
            EXPECT_LE(double(p.aptl[i].x), band.right);
    }
    for (const EmfRecord* r : All(EMR_POLYLINE16)) {
        const auto& p = r->as<EMRPOLYLINE16>();
        for (DWORD i = 0; i < p.cpts; ++i)
            EXPECT_LE(double(p.apts[i].x), band.right);
    }
    Play();
    // Along the line y = 30 + (x - 20) / 2, across the picture.
    for (int x : {40, 100, 190})
        EXPECT_EQ(Pixel(x, 30 + (x - 20) / 2), Black) << x;
    EXPECT_EQ(Pixel(100, 150), White);
}

}  // namespace
