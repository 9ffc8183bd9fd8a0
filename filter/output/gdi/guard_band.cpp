#include "output/gdi/guard_band.h"

#include <cfloat>
#include <cmath>

#include "output/gdi/gdi_conversions.h"
#include "output/gdi/gdi_driver.h"
#include "output/gdi/gdi_objects.h"
#include "interpreter/records/alloc.h"

namespace {

// A picture's size beyond the box at the least, and far past any cap or
// mitre of the pen; never so far that a rounded point leaves 32 bits.
constexpr double MinimumMargin = 1024.0;
constexpr double PenReach = 6.0;
constexpr double BandLimit = 1073741824.0;

struct Point2 {
    double x, y;
};

// Cutting needs finite values; NaN was always drawn at 0.
double finite(float v)
{
    if (v != v)
        return 0.0;
    if (v > FLT_MAX)
        return FLT_MAX;
    if (v < -FLT_MAX)
        return -FLT_MAX;
    return v;
}

Point2 finitePoint(const DevicePoint& p) { return {finite(p.x), finite(p.y)}; }

bool inside(const GuardBand& g, Point2 p) { return p.x >= g.left && p.x <= g.right && p.y >= g.top && p.y <= g.bottom; }

POINT rounded(Point2 p) { return {roundedLong(p.x), roundedLong(p.y)}; }

// Where a..b crosses the line at `limit` on the axis (0 x, 1 y), measured
// from the end nearer to it: from a far end the products of 1e30 by a tiny
// fraction would lose the visible digits.
Point2 crossing(int axis, double limit, Point2 a, Point2 b)
{
    const double va = axis == 0 ? a.x : a.y;
    const double vb = axis == 0 ? b.x : b.y;
    const bool fromA = std::fabs(va - limit) <= std::fabs(vb - limit);
    const Point2 o = fromA ? a : b;
    const Point2 e = fromA ? b : a;
    const double vo = fromA ? va : vb;
    const double ve = fromA ? vb : va;
    const double t = (limit - vo) / (ve - vo);
    Point2 c = {o.x + (e.x - o.x) * t, o.y + (e.y - o.y) * t};
    (axis == 0 ? c.x : c.y) = limit;
    return c;
}

// Liang-Barsky: the part t0..t1 of a..b inside the band; false when none.
// side0 and side1 name the band's side (0 left, 1 right, 2 top, 3 bottom)
// where the part begins and ends, -1 at a or b themselves.
bool cutSegment(const GuardBand& g, Point2 a, Point2 b, double& t0, double& t1, int& side0, int& side1)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - g.left, g.right - a.x, a.y - g.top, g.bottom - a.y};
    t0 = 0.0;
    t1 = 1.0;
    side0 = side1 = -1;
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0.0) {
            if (q[k] < 0.0)
                return false;
            continue;
        }
        const double r = q[k] / p[k];
        if (p[k] < 0.0) {
            if (r > t1)
                return false;
            if (r > t0) {
                t0 = r;
                side0 = k;
            }
        } else {
            if (r < t0)
                return false;
            if (r < t1) {
                t1 = r;
                side1 = k;
            }
        }
    }
    return true;
}

// The point where a..b meets side k of the band.
Point2 onSide(const GuardBand& g, int k, Point2 a, Point2 b)
{
    const double limits[4] = {g.left, g.right, g.top, g.bottom};
    return crossing(k / 2, limits[k], a, b);
}

// One side of the band as a half-plane: inside and where a..b crosses it.
struct Side {
    int axis;       // 0 x, 1 y
    double limit;
    bool upper;     // inside is at or below the limit
    bool holds(Point2 p) const
    {
        const double v = axis == 0 ? p.x : p.y;
        return upper ? v <= limit : v >= limit;
    }
};

// Sutherland-Hodgman against one side; the new count, -1 out of memory.
int32_t cutBySide(const Side& side, const Point2* in, int32_t n, Point2** out)
{
    int32_t m = 0;
    for (int32_t i = 0; i < n; ++i) {
        const bool cur = side.holds(in[i]);
        const bool prev = side.holds(in[i == 0 ? n - 1 : i - 1]);
        m += (cur != prev ? 1 : 0) + (cur ? 1 : 0);
    }
    *out = static_cast<Point2*>(kqr_calloc(size_t(m) + 1, sizeof(Point2)));
    if (!*out)
        return -1;
    int32_t k = 0;
    for (int32_t i = 0; i < n; ++i) {
        const Point2 p = in[i == 0 ? n - 1 : i - 1];
        const bool cur = side.holds(in[i]);
        if (cur != side.holds(p))
            (*out)[k++] = crossing(side.axis, side.limit, p, in[i]);
        if (cur)
            (*out)[k++] = in[i];
    }
    return k;
}

}  // namespace

bool InsideGuardBand(const GuardBand& band, const DevicePoint* points, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (!inside(band, finitePoint(points[i])))
            return false;
    return true;
}

GuardBand CurrentGuardBand(float penWidth)
{
    double box[4];
    if (GslState.clipSelected) {
        for (int i = 0; i < 4; ++i)
            box[i] = GslState.clipBox[i];
    } else {
        const int32_t* r = GslState.deviceRect;
        box[0] = r[0] < r[2] ? r[0] : r[2];
        box[2] = r[0] < r[2] ? r[2] : r[0];
        box[1] = r[1] < r[3] ? r[1] : r[3];
        box[3] = r[1] < r[3] ? r[3] : r[1];
    }
    double margin = std::fmax(std::fmax(box[2] - box[0], box[3] - box[1]), MinimumMargin);
    if (penWidth > 0.0f && std::isfinite(penWidth))
        margin += PenReach * double(penWidth);
    margin = std::fmin(margin, BandLimit);
    auto limited = [](double v) { return std::fmax(-BandLimit, std::fmin(BandLimit, v)); };
    return {limited(box[0] - margin), limited(box[1] - margin), limited(box[2] + margin), limited(box[3] + margin)};
}

int GuardPolyline(const GuardBand& band, const DevicePoint* points, int32_t count, POINT** outPoints,
                  INT** outCounts, int32_t* outRuns)
{
    *outPoints = nullptr;
    *outCounts = nullptr;
    *outRuns = 0;
    if (count <= 0)
        return 0;
    const bool whole = InsideGuardBand(band, points, count);
    // Cut, each segment may make a run of its own.
    const int32_t capacity = whole ? count : 2 * count;
    POINT* pts = whole ? GenPoints(points, count) : static_cast<POINT*>(kqr_calloc(size_t(capacity), sizeof(POINT)));
    INT* counts = static_cast<INT*>(kqr_calloc(size_t(whole ? 1 : count), sizeof(INT)));
    if (!pts || !counts) {
        kqr_free(pts);
        kqr_free(counts);
        return 1;
    }
    *outPoints = pts;
    *outCounts = counts;
    if (whole) {
        counts[0] = count;
        *outRuns = 1;
        return 0;
    }
    int32_t used = 0;
    int32_t runStart = 0;
    int32_t runs = 0;
    auto closeRun = [&]() {
        if (used - runStart >= 2)
            counts[runs++] = used - runStart;
        else
            used = runStart;
        runStart = used;
    };
    for (int32_t i = 0; i + 1 < count; ++i) {
        const Point2 a = finitePoint(points[i]);
        const Point2 b = finitePoint(points[i + 1]);
        double t0, t1;
        int side0, side1;
        if (!cutSegment(band, a, b, t0, t1, side0, side1)) {
            closeRun();
            continue;
        }
        if (used == runStart || side0 >= 0) {
            closeRun();
            pts[used++] = side0 >= 0 ? rounded(onSide(band, side0, a, b)) : rounded(a);
        }
        pts[used++] = side1 >= 0 ? rounded(onSide(band, side1, a, b)) : rounded(b);
        if (side1 >= 0)
            closeRun();
    }
    closeRun();
    *outRuns = runs;
    return 0;
}

POINT* GuardPolygon(const GuardBand& band, const DevicePoint* points, int32_t count, int32_t* outCount)
{
    *outCount = 0;
    if (count <= 0 || InsideGuardBand(band, points, count)) {
        *outCount = count > 0 ? count : 0;
        return GenPoints(points, count);
    }
    auto* ring = static_cast<Point2*>(kqr_calloc(size_t(count), sizeof(Point2)));
    if (!ring)
        return nullptr;
    for (int32_t i = 0; i < count; ++i)
        ring[i] = finitePoint(points[i]);
    const Side sides[4] = {{0, band.left, false}, {0, band.right, true}, {1, band.top, false}, {1, band.bottom, true}};
    int32_t n = count;
    for (const Side& side : sides) {
        Point2* next = nullptr;
        n = cutBySide(side, ring, n, &next);
        kqr_free(ring);
        if (n < 0)
            return nullptr;
        ring = next;
        if (n == 0)
            break;
    }
    auto* out = static_cast<POINT*>(kqr_calloc(size_t(n) + 1, sizeof(POINT)));
    if (out) {
        for (int32_t i = 0; i < n; ++i)
            out[i] = rounded(ring[i]);
        *outCount = n;
    }
    kqr_free(ring);
    return out;
}

int GuardedPolyline(const DevicePoint* points, int32_t count, float penWidth)
{
    POINT* pts = nullptr;
    INT* counts = nullptr;
    int32_t runs = 0;
    if (GuardPolyline(CurrentGuardBand(penWidth), points, count, &pts, &counts, &runs) != 0)
        return 1;
    const POINT* run = pts;
    for (int32_t r = 0; r < runs; ++r) {
        Polyline(GslMetafileDc, run, counts[r]);
        run += counts[r];
    }
    kqr_free(pts);
    kqr_free(counts);
    return 0;
}
