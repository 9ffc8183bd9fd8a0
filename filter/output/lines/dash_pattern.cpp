/*
 * Builds dash patterns for line types, cuts polylines into dashes and computes the points of
 * single dashes and end decorations. A pattern is built from weights, from explicit lengths or
 * from a standard type, then walked by dashWalk, which hands the dashes to the caller's sink, and
 * finally released with dashPatternFree. Elements at even indexes are drawn and those at odd
 * indexes are gaps. normalised keeps the base lengths, while lengths is the working copy that
 * fitted types rescale for a segment and dashWalk then restores. dashShape and decorationShape
 * draw nothing themselves, they return geometry. The side selects between two sets of constants
 * throughout.
 */
#include "output/lines/dash_pattern.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "interpreter/records/alloc.h"
#include "interpreter/records/errors.h"
#include "interpreter/records/trace.h"

namespace {

// count tells how many of the six weights are in use; the rest are zero.
struct StandardType {
    int32_t count;
    float weights[6];
};

// The weights are proportions, not lengths; dashPatternFromWeights scales them to the cycle.
StandardType standardWeights(DashSide side, int32_t type)
{
    switch (type) {
    case 2: return side == DashDriver ? StandardType{2, {4, 1}} : StandardType{2, {2, 1}};
    case 3: return {2, {1, 3}};
    case 4: return {4, {4, 1, 1, 1}};
    case 5: return {6, {4, 1, 1, 1, 1, 1}};
    case 9: return {2, {2, 2}};
    case 10: return {4, {4, 2, 2, 2}};
    case 11: return {4, {8, 2, 2, 2}};
    case 12: return {2, {2, 1}};
    case 13: return {6, {10, 2, 2, 2, 2, 2}};
    // The 0 is counted as 1 later, so a cycle of 1001 becomes a dash of 1000 and a gap of 1,
    // nearly a solid line.
    default: return {2, {1000, 0}};   // 6, 7, 8, 14, 15
    }
}

// Gives the length of one whole cycle for a picture width m, with a lower bound for small
// pictures. The divisions of integers truncate: type 2 gives 20 for a width of 1000, and for 200
// the quotient 4 is raised to 5.
float patternUnit(int32_t type, int32_t m)
{
    switch (type) {
    case 2:
    case 3:
    case 9:
    case 12: return float(m / 50 > 5 ? m / 50 : 5);
    case 4:
    case 5:
    case 10: return float(m / 40 > 10 ? m / 40 : 10);
    case 11: {
        const float u = float(m) * 0.0568182f;
        return u > 15.0f ? u : 15.0f;
    }
    case 13: return float(m / 11 > 10 ? m / 11 : 10);
    default: return float(m);
    }
}

// Tells whether the lengths are adjusted to each segment. On the output layer that holds for type
// 12 alone; the driver leaves out type 3 and the types with default weights.
bool isFitted(DashSide side, int32_t type)
{
    if (side == DashOutputLayer)
        return type == 12;
    switch (type) {
    case 2:
    case 4:
    case 5:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13: return true;
    default: return false;
    }
}

// Shared by all patterns, so the shapes of type 14 depend on the order in which dashes are drawn.
// Seeding with the same value repeats the sequence.
uint32_t randomState = DashRandomStart;

}  // namespace

void dashRandomSeed(uint32_t seed)
{
    randomState = seed;
}

// Returns 1 to 5. The unsigned arithmetic wraps by design, and the result comes from the upper
// half of the state: after a seed of 0 the state is 12345, its upper half is 0 and the result is
// 1.
int dashRandom()
{
    randomState = randomState * 1103515245u + 12345u;
    return int((randomState >> 16) % 5u) + 1;
}

// Returns 0, -1 for unusable input or ErrOutOfMemory. The pattern is wiped without freeing, so one
// that already owns arrays must go through dashPatternFree first.
int dashPatternFromWeights(DashPattern* pattern, DashSide side, int32_t lineType, const float* weights,
                           int32_t count, float cycle)
{
    std::memset(pattern, 0, sizeof *pattern);
    pattern->side = side;
    pattern->lineType = lineType;
    // Written as a negated comparison so that a NaN cycle is refused as well.
    if (!weights || count < 1 || !(cycle >= DashMinimumCycle) || !std::isfinite(cycle))
        return -1;
    double sum = 0.0;
    for (int32_t i = 0; i < count; ++i)
        sum += std::isfinite(weights[i]) && weights[i] > 0.0f ? double(weights[i]) : 1.0;
    pattern->lengths = static_cast<float*>(kqr_calloc(size_t(count), sizeof(float)));
    pattern->normalised = static_cast<float*>(kqr_calloc(size_t(count), sizeof(float)));
    // If just one allocation succeeded, dashPatternFree releases it. count is still 0 then, and
    // dashWalk draws nothing with such a pattern.
    if (!pattern->lengths || !pattern->normalised) {
        dashPatternFree(pattern);
        return ErrOutOfMemory;
    }
    pattern->count = count;
    for (int32_t i = 0; i < count; ++i) {
        const double w = std::isfinite(weights[i]) && weights[i] > 0.0f ? double(weights[i]) : 1.0;
        // Weights 4, 1, 1, 1 with a cycle of 70 give 40, 10, 10, 10. A length that underflows to
        // zero is replaced by 1.
        float length = float(double(cycle) * w / sum);
        if (!(length > 0.0f))
            length = 1.0f;
        pattern->lengths[i] = length;
        pattern->normalised[i] = length;
    }
    return 0;
}

// Takes the lengths unscaled. Single zeros are allowed, and a zero dash yields a dot, but the sum
// must reach DashMinimumCycle so that the walk moves forward in every cycle.
int dashPatternFromLengths(DashPattern* pattern, DashSide side, int32_t lineType, const double* lengths,
                           int32_t count)
{
    std::memset(pattern, 0, sizeof *pattern);
    pattern->side = side;
    pattern->lineType = lineType;
    if (!lengths || count < 1)
        return -1;
    double sum = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        if (!(lengths[i] >= 0.0) || !std::isfinite(lengths[i]))
            return -1;
        sum += lengths[i];
    }
    if (!(sum >= DashMinimumCycle) || !std::isfinite(sum))
        return -1;
    pattern->lengths = static_cast<float*>(kqr_calloc(size_t(count), sizeof(float)));
    pattern->normalised = static_cast<float*>(kqr_calloc(size_t(count), sizeof(float)));
    if (!pattern->lengths || !pattern->normalised) {
        dashPatternFree(pattern);
        return ErrOutOfMemory;
    }
    pattern->count = count;
    for (int32_t i = 0; i < count; ++i)
        pattern->lengths[i] = pattern->normalised[i] = float(lengths[i]);
    return 0;
}

int dashPatternStandard(DashPattern* pattern, DashSide side, int32_t lineType, int32_t pictureWidth)
{
    std::memset(pattern, 0, sizeof *pattern);
    if (lineType < 2 || lineType > 15)
        return -1;
    const StandardType st = standardWeights(side, lineType);
    // The standard weights of 0 count as 1, as for every pattern.
    float unit = patternUnit(lineType, pictureWidth < 0 ? -pictureWidth : pictureWidth);
    // Also catches a picture width of 0, which would leave the default types without a cycle.
    if (!(unit >= DashMinimumCycle))
        unit = DashMinimumCycle;
    const int r = dashPatternFromWeights(pattern, side, lineType, st.weights, st.count, unit);
    if (r != 0)
        return r;
    // Has to follow dashPatternFromWeights, which clears the whole structure.
    pattern->fitted = isFitted(side, lineType);
    pattern->restartPerSegment = pattern->fitted && side == DashDriver && lineType != 12;
    switch (lineType) {
    case 6: pattern->endDecoration = DecorationArrow; break;
    case 7: pattern->endDecoration = DecorationDot; break;
    case 8:
        pattern->startDecoration = DecorationArrow;
        pattern->endDecoration = DecorationArrow;
        break;
    default: break;
    }
    return 0;
}

// Frees the arrays, not the structure itself, and leaves the other fields alone. The nulled
// pointers allow a second call.
void dashPatternFree(DashPattern* pattern)
{
    kqr_free(pattern->lengths);
    kqr_free(pattern->normalised);
    pattern->lengths = nullptr;
    pattern->normalised = nullptr;
    pattern->count = 0;
}

// Rescales the elements so that a segment of length x ends inside or at the end of a dash, not in
// a gap. k is the number of whole cycles that fit at the base lengths, and b is the unit that
// spreads them over x. Has no effect on patterns that are not fitted.
void dashPatternFit(DashPattern* pattern, double x)
{
    if (!pattern->fitted || pattern->count < 2)
        return;
    const double p0 = pattern->normalised[0];
    const double p1 = pattern->normalised[1];
    const int32_t type = pattern->lineType;
    const bool driver = pattern->side == DashDriver;
    double k = 0.0;
    double b = 0.0;
    // Multiples of b for the elements, in order.
    double m[6] = {0, 0, 0, 0, 0, 0};
    auto whole = [](double v) { return std::trunc(v); };
    switch (type) {
    case 2:
        k = whole(x / (p0 + p1));
        // A cycle is 5 units, and 3 units of a last dash follow. With base lengths 16 and 4 and x
        // = 105, k is 5 and b is 105 / 28 = 3.75: five cycles of 15 + 3.75 cover 93.75, and the
        // last dash fills 11.25.
        b = x / (5 * k + 3);
        m[0] = 4, m[1] = 1;
        break;
    case 4:
        k = whole(x / (3 * p1 + p0));
        b = x / (7 * k + 3);
        m[0] = 4, m[1] = m[2] = m[3] = 1;
        break;
    case 5:
    case 13:
        k = whole(x / (5 * p1 + p0));
        b = x / (10 * k + 4);
        m[0] = 5, m[1] = m[2] = m[3] = m[4] = m[5] = 1;
        break;
    case 9:
        k = whole(x / (p0 + p1));
        b = x / (4 * k + 1);
        m[0] = m[1] = 2;
        break;
    case 10:
        k = whole(x / (3 * p1 + p0));
        b = x / (10 * k + 3);
        m[0] = 4, m[1] = m[2] = m[3] = 2;
        break;
    case 11:
        k = whole(x / (3 * p1 + p0));
        b = x / (14 * k + 7);
        m[0] = 8, m[1] = m[2] = m[3] = 2;
        break;
    case 12:
        // The driver ends on the k-th dash with no gap after it: k = 4 makes 11 units, four dashes
        // of 2 and three gaps of 1. k must be at least 1, or the divisor would be negative. The
        // output layer adds a full dash after k cycles, so its shortest form is dash, gap, dash in
        // 5 units.
        if (driver) {
            k = whole(x / (p0 + p1));
            if (k == 0)
                k = 1;
            b = x / (3 * k - 1);
        } else {
            const double q = x / (p0 + p1);
            k = whole(q < 1.0 ? 1.0 : q);
            b = x / (3 * k + 2);
        }
        m[0] = 2, m[1] = 1;
        break;
    default: return;
    }
    for (int32_t i = 0; i < pattern->count && i < 6; ++i) {
        const float length = float(m[i] * b);
        // An unusable result falls back to the base length.
        pattern->lengths[i] = length > 0.0f && std::isfinite(length) ? length : pattern->normalised[i];
    }
}

namespace {

// Holds back one dash so that the first and the last can be decorated.
struct DashEmitter {
    const DashPattern& pattern;
    const DashSink& sink;
    bool seenFirst = false;
    bool pending = false;
    DevicePoint pendingStart{};
    DevicePoint pendingEnd{};

    // A first dash with a start decoration goes to the decoration callback instead of sink.dash.
    // Other dashes wait in pending until the next one arrives. A non-zero result from the sink is
    // passed up and ends the walk.
    int emit(DevicePoint a, DevicePoint b)
    {
        if (!seenFirst) {
            seenFirst = true;
            if (pattern.startDecoration && sink.decoration) {
                const int r = sink.decoration(sink.context, a, b, pattern.startDecoration);
                if (r != 0)
                    return r;
                // The same dash may also be the last one: its end is decorated then.
                pending = false;
                return 0;
            }
        }
        if (pending) {
            const int r = sink.dash(sink.context, pendingStart, pendingEnd);
            if (r != 0)
                return r;
        }
        pending = true;
        pendingStart = a;
        pendingEnd = b;
        return 0;
    }

    int finish(DevicePoint lastPoint, DevicePoint lastSegmentStart)
    {
        // The held dash is not sent in this case; the callback receives the last point and the
        // start of the last usable segment and has to cover that stretch.
        if (pattern.endDecoration && sink.decoration)
            return sink.decoration(sink.context, lastPoint, lastSegmentStart, pattern.endDecoration);
        if (pending)
            return sink.dash(sink.context, pendingStart, pendingEnd);
        return 0;
    }
};

DevicePoint along(DevicePoint s, double ux, double uy, double t)
{
    return {float(s.x + ux * t), float(s.y + uy * t)};
}

void traceDrawnSolid(int32_t lineType, int32_t walked, int32_t picture)
{
    char text[128];
    std::snprintf(text, sizeof text, "Line type %d drawn solid: %d dash elements in the primitive, %d in the picture\n",
                  int(lineType), int(walked), int(picture));
    vrnTrace(text);
}

}  // namespace

// Returns 0 or the first non-zero result of the sink. pictureElements is optional and carries the
// running total from one primitive to the next.
int dashWalk(DashPattern* pattern, const DevicePoint* points, int32_t count, const DashSink& sink,
             int32_t* pictureElements)
{
    if (!points || count < 2 || pattern->count < 1)
        return 0;
    DashEmitter out{*pattern, sink};
    // An index out of range starts at element 0. A positive remainder is what is left of that
    // first element and replaces its full length.
    int32_t index = pattern->startIndex >= 0 && pattern->startIndex < pattern->count ? pattern->startIndex : 0;
    double remainder = pattern->startRemainder > 0.0f ? double(pattern->startRemainder) : 0.0;
    bool anySegment = false;
    DevicePoint lastSegmentStart = points[0];
    double cycle = 0.0;
    for (int32_t i = 0; i < pattern->count; ++i)
        cycle += pattern->normalised[i];
    const int32_t picture = pictureElements ? *pictureElements : 0;
    // Each pair of dash and gap must average at least DashMinimumCycle: six elements need three
    // times that. A NaN cycle or a used-up picture total also leads to solid drawing.
    bool solid = !(cycle >= double(DashMinimumCycle) * ((pattern->count + 1) / 2)) || picture >= DashPictureElements;
    int32_t walked = 0;
    int r = 0;
    for (int32_t s = 0; s + 1 < count && r == 0; ++s) {
        const DevicePoint a = points[s];
        const DevicePoint b = points[s + 1];
        const double dx = double(b.x) - a.x;
        const double dy = double(b.y) - a.y;
        const double length = std::hypot(dx, dy);
        // Skipped segments leave index and remainder alone, so repeated points do not shift the
        // pattern.
        if (length == 0.0 || !std::isfinite(length))
            continue;
        anySegment = true;
        lastSegmentStart = a;
        if (!solid) {
            // At most this many elements fit the segment, fitted or not.
            const double most = (length / cycle + 1.0) * pattern->count + 1.0;
            // Checked before the segment is walked, so the change to solid falls on a segment
            // boundary. For a length of 100, a cycle of 20 and two elements the bound is 13. The
            // rest of the primitive then stays solid.
            if (walked + most > DashPrimitiveElements || picture + walked + most > DashPictureElements) {
                solid = true;
                traceDrawnSolid(pattern->lineType, walked, picture + walked);
            }
        }
        if (solid) {
            r = out.emit(a, b);
            continue;
        }
        const double ux = dx / length;
        const double uy = dy / length;
        if (pattern->fitted) {
            // The carried remainder was measured at another segment's scale, so it is dropped. The
            // index runs on unless the pattern restarts per segment.
            dashPatternFit(pattern, length);
            remainder = 0.0;
            if (pattern->restartPerSegment)
                index = 0;
        }
        double position = 0.0;
        while (position < length) {
            ++walked;
            const double element = remainder > 0.0 ? remainder : double(pattern->lengths[index]);
            const double end = position + element;
            // With an odd count the last element and the first are both even, so two dashes meet
            // at the wrap.
            const bool dash = (index & 1) == 0;
            // The element runs past the segment, and its rest continues on the next one with the
            // same index. A dash of 10 starting at 95 of 100 draws 5 here and 5 after the corner.
            if (end > length) {
                if (dash)
                    r = out.emit(along(a, ux, uy, position), b);
                remainder = end - length;
                break;
            }
            // At an exact fit b itself is used, so rounding cannot leave the dash beside the
            // corner.
            if (dash)
                r = out.emit(along(a, ux, uy, position), end == length ? b : along(a, ux, uy, end));
            if (r != 0)
                break;
            position = end;
            remainder = 0.0;
            index = index + 1 < pattern->count ? index + 1 : 0;
        }
        // Restores the base lengths for the next segment or primitive, also after the sink has
        // failed.
        if (pattern->fitted)
            std::memcpy(pattern->lengths, pattern->normalised, size_t(pattern->count) * sizeof(float));
    }
    // Stored before the error return, so elements walked ahead of a failure still count.
    if (pictureElements)
        *pictureElements = picture + walked;
    if (r != 0)
        return r;
    // No segment had a usable length: one dash of zero length stands for the whole line, so a
    // single point still reaches the sink.
    if (!anySegment) {
        r = out.emit(points[0], points[0]);
        if (r != 0)
            return r;
    }
    return out.finish(points[count - 1], lastSegmentStart);
}

// Returns the number of points written to out: 0 for a driver dash under half a unit, 2 for a
// straight dash, and up to 10 for type 15 with two marks.
int dashShape(const DashPattern& pattern, DevicePoint start, DevicePoint end, float width,
              DevicePoint out[DashShapeMaxPoints])
{
    const double dx = double(end.x) - start.x;
    const double dy = double(end.y) - start.y;
    const double d = std::hypot(dx, dy);
    const bool driver = pattern.side == DashDriver;
    if (driver && d < 0.5)
        return 0;
    out[0] = start;
    if (d == 0.0 || !std::isfinite(d)) {
        out[1] = end;
        return 2;
    }
    const double ux = dx / d;
    const double uy = dy / d;
    const double nx = -uy;
    const double ny = ux;
    const double w = width > 0.0f && std::isfinite(width) ? double(width) : 0.0;
    int n = 1;
    // The random number is drawn only for dashes long enough, so shorter ones do not advance the
    // sequence. With the driver, r = 3, d = 120 and w = 2, the first bend lies at 30 and the
    // second at 75, each 9 off the line on opposite sides.
    if (pattern.lineType == 14 && d >= (driver ? 6.0 : 3.0) * w) {
        const int r = dashRandom();
        const double a = driver ? double(r) * d * 0.5 * 0.16666667 : double(r) * d / 12.0;
        const double h = driver ? double(r) * w * 1.5 : (w >= 2.0 ? w : 2.0 * w);
        const DevicePoint p1 = along(start, ux, uy, a);
        const DevicePoint p2 = along(p1, ux, uy, (d - a) / 2.0);
        out[n++] = {float(p1.x + h * nx), float(p1.y + h * ny)};
        out[n++] = {float(p2.x - h * nx), float(p2.y - h * ny)};
    } else if (pattern.lineType == 15) {
        const double l = driver ? 10.0 * w : (w > 2.0 ? 1.5 * w : 3.0 * w);
        int marks = 0;
        if (l > 0.0) {
            if (driver)
                marks = d < 6 * l ? 0 : d < 12 * l ? 1 : 2;
            else
                marks = d < 3 * l ? 0 : d < 12 * l ? 1 : 2;
        }
        // The marks take 4 * l each, and the free length is shared out in quarters. With d = 300,
        // l = 20 and two marks, t1 is 35: the marks cover 35 to 115 and 185 to 265, which leaves
        // 35 at both ends.
        const double t1 = (d - 4 * l * marks) / 4.0;
        for (int k = 0; k < marks; ++k) {
            const double t = k == 0 ? t1 : 4 * l + 3 * t1;
            const DevicePoint m0 = along(start, ux, uy, t);
            const DevicePoint m1 = along(start, ux, uy, t + l);
            const DevicePoint m2 = along(start, ux, uy, t + 3 * l);
            out[n++] = m0;
            out[n++] = {float(m1.x + l * nx), float(m1.y + l * ny)};
            out[n++] = {float(m2.x - l * nx), float(m2.y - l * ny)};
            out[n++] = along(start, ux, uy, t + 4 * l);
        }
    }
    out[n++] = end;
    return n;
}

// If the dash is too short for the decoration, the result has kind DecorationNone and the full
// stretch from other to tip, so the caller can draw a plain dash.
DecorationShape decorationShape(const DashPattern& pattern, DevicePoint tip, DevicePoint other, int kind, float width)
{
    DecorationShape shape{};
    shape.kind = DecorationNone;
    shape.dashFrom = other;
    shape.dashTo = tip;
    const double dx = double(other.x) - tip.x;
    const double dy = double(other.y) - tip.y;
    const double d = std::hypot(dx, dy);
    if (d == 0.0 || !std::isfinite(d))
        return shape;
    const double vx = dx / d;
    const double vy = dy / d;
    const double w = width > 0.0f && std::isfinite(width) ? double(width) : 0.0;
    const bool driver = pattern.side == DashDriver;
    double a = 0.0;
    if (kind == DecorationDot) {
        a = driver ? 6 * w : std::fmax(1.5 * w, 6.0);
        if (!(d > 2 * a))
            return shape;
    } else if (kind == DecorationArrow) {
        // On the output layer a width of 2 gives the minimum size of 12, and the dash must then be
        // at least 26.4 long. The factor 2.2 leaves room for an arrow at both ends.
        a = driver ? 12 * w : std::fmax(3 * w, 12.0);
        if (!(d >= 2.2 * a))
            return shape;
    } else {
        return shape;
    }
    // The dash stops here, at the centre of the dot or the base of the arrow. The dot's radius is
    // also a, so its edge touches the tip.
    const DevicePoint p = along(tip, vx, vy, a);
    shape.kind = kind;
    shape.dashTo = p;
    // The direction runs from tip to other, so -a moves the start inwards and frees the space of
    // the arrow at the other end.
    if (!driver && kind == DecorationArrow && pattern.startDecoration)
        shape.dashFrom = along(other, vx, vy, -a);
    if (kind == DecorationDot) {
        shape.centre = p;
        shape.radius = float(a);
    } else {
        const double nx = -vy;
        const double ny = vx;
        // The base is a wide and centred on p, and the point is the tip, so the triangle is as
        // long as it is wide.
        shape.triangle[0] = {float(p.x + a / 2 * nx), float(p.y + a / 2 * ny)};
        shape.triangle[1] = {float(p.x - a / 2 * nx), float(p.y - a / 2 * ny)};
        shape.triangle[2] = tip;
    }
    return shape;
}
