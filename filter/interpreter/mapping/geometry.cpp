/*
 * Computes arcs for the interpreter and looks after several tables of the output state. For
 * circles, arc3ptCentre finds the centre and arc3ptSweep the signed angle around a given centre;
 * for ellipses, ellipArcPoints solves start and end into the conjugate frame, samples the unit
 * circle there and maps the samples back. classifyPoints sorts out the degenerate cases for
 * ccwAngle, on which the sweeps rest. Angles are radians. The pattern, line type and compression
 * routines work on the current OutputState, so they need one to be set.
 */
#include "interpreter/mapping/geometry.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "interpreter/records/alloc.h"
#include "interpreter/records/colour_tables.h"
#include "interpreter/records/driver_table.h"
#include "interpreter/records/errors.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/records/output_state.h"

namespace {
OutputState& out() { return *currentOutputState(); }

// Library results in double, stored as 32-bit floats so both trees agree.
float narrow(double d)
{
    // This is halfway between the largest finite float and 2^128, the point from which rounding to
    // nearest gives infinity. The explicit tests keep such values away from the cast, which is
    // undefined for a double out of float range.
    constexpr double roundsToInfinity = 0x1.ffffffp+127;
    if (d != d)
        return std::numeric_limits<float>::quiet_NaN();
    if (d >= roundsToInfinity)
        return std::numeric_limits<float>::infinity();
    if (d <= -roundsToInfinity)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

float angleOf(float y, float x) { return narrow(std::atan2(double(y), double(x))); }

// The ends may come in either order; a value equal to one of them is not between.
bool strictlyBetween(float v, float a, float b) { return (a < v && v < b) || (b < v && v < a); }

// The squares are formed in double, where even the largest float cannot overflow.
float distance(float ax, float ay, float bx, float by)
{
    double dx = double(ax) - bx;
    double dy = double(ay) - by;
    return narrow(std::sqrt(dx * dx + dy * dy));
}

void freePatternArrays(PatternEntry& e)
{
    kqr_free(e.colourIndexes);
    kqr_free(e.further);
    e.colourIndexes = nullptr;
    e.further = nullptr;
}
}

// The tolerance itself still counts as zero, and so does NaN, because both comparisons fail for
// it.
int notZeroEps(float x) { return x < -GeometryTolerance || x > GeometryTolerance ? 1 : 0; }

// The tolerance applies to each axis separately, not to the distance between the points.
int pointsDiffer(DevicePoint a, DevicePoint b)
{
    return std::fabs(a.x - b.x) > GeometryTolerance || std::fabs(a.y - b.y) > GeometryTolerance ? 1 : 0;
}

int vdcPointsDiffer(const VdcPoint& a, const VdcPoint& b)
{
    double tolerance = GeometryTolerance;
    return std::fabs(vdcValue(a.x) - vdcValue(b.x)) > tolerance || std::fabs(vdcValue(a.y) - vdcValue(b.y)) > tolerance
               ? 1
               : 0;
}

// Intersects the perpendicular bisectors of two chords, each written as y = k*x + b. For (1,0),
// (0,1), (-1,0) the slopes are 1 and -1 and both b are 0, so the centre is (0,0) and the radius 1.
// In cases 1, 3, 4 and 5 centre and radius are left untouched.
int arc3ptCentre(const VdcPoint& p1, const VdcPoint& p2, const VdcPoint& p3, VdcPoint* centre, VdcValue* radius)
{
    float x1, y1, x2, y2, x3, y3;
    vdcPointToFloats(p1, &x1, &y1);
    vdcPointToFloats(p2, &x2, &y2);
    vdcPointToFloats(p3, &x3, &y3);
    float m12x = (x1 + x2) / 2, m12y = (y1 + y2) / 2;
    float m23x = (x2 + x3) / 2, m23y = (y2 + y3) / 2;
    // A midpoint equal to an end of its chord means that the two points coincide in float
    // precision.
    if (m12x == x1 && m12y == y1)
        return m23x == x2 && m23y == y2 ? 3 : 1;
    if (m23x == x2 && m23y == y2)
        return 1;
    // Equal midpoints of P1P2 and P2P3 mean P1 = P3, so the shared midpoint is the centre.
    if (m12x == m23x && m12y == m23y) {
        float r = distance(m12x, m12y, x3, y3);
        if (!std::isfinite(m12x) || !std::isfinite(m12y) || !std::isfinite(r))
            return 5;
        makeRealVdcPoint(m12x, m12y, centre);
        makeRealVdcValue(r, radius);
        return 2;
    }
    float m13x = (x1 + x3) / 2, m13y = (y1 + y3) / 2;
    float k1, k2, b1x, b1y, b2x, b2y;
    // A horizontal chord has a vertical bisector with no finite slope. The branches therefore pick
    // two chords whose ends differ in y: 13 and 23 here, 12 and 13 when P2 and P3 are level,
    // otherwise 12 and 23.
    if (y1 == y2) {
        if (y3 == y1)
            return strictlyBetween(x2, x1, x3) ? 4 : 5;
        k1 = (x1 - x3) / (y3 - y1);
        b1x = m13x;
        b1y = m13y;
        k2 = (x2 - x3) / (y3 - y2);
        b2x = m23x;
        b2y = m23y;
    } else if (y2 == y3) {
        k1 = (x1 - x2) / (y2 - y1);
        b1x = m12x;
        b1y = m12y;
        k2 = (x1 - x3) / (y3 - y1);
        b2x = m13x;
        b2y = m13y;
    } else {
        k1 = (x1 - x2) / (y2 - y1);
        b1x = m12x;
        b1y = m12y;
        k2 = (x2 - x3) / (y3 - y2);
        b2x = m23x;
        b2y = m23y;
    }
    // Parallel bisectors mean collinear points. The line is not horizontal here, so y alone tells
    // whether P2 lies between the others; this return also keeps the division by k1 - k2 away from
    // zero.
    if (k1 == k2)
        return strictlyBetween(y2, y1, y3) ? 4 : 5;
    float b1 = b1y - k1 * b1x;
    float b2 = b2y - k2 * b2x;
    float cx = (b2 - b1) / (k1 - k2);
    float cy = k1 * cx + b1;
    float r = distance(cx, cy, x3, y3);
    // Coordinates beyond float range give no usable circle: draw it as
    // the degenerate collinear case rather than hand on inf or NaN.
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r))
        return 5;
    makeRealVdcPoint(cx, cy, centre);
    makeRealVdcValue(r, radius);
    return 0;
}

// Counterclockwise angle from the start vector to the end vector. It is 0 when either vector has
// no length and a full turn, not 0, when both point the same way. From (0,1) to (1,0) the angles
// are pi/2 and 0; the end is raised by a turn, giving 3*pi/2.
float ccwAngle(float sx, float sy, float ex, float ey)
{
    switch (classifyPoints({0.0f, 0.0f}, {sx, sy}, {ex, ey})) {
    case 1:
    case 2:
        return 0.0f;
    case 3:
        return FullTurn;
    case 4:
        // Collinear vectors with a matching sign on either axis lie on the same side of the
        // origin. Opposite ones go on to the angle difference, about half a turn.
        if ((sx > 0 && ex > 0) || (sx < 0 && ex < 0) || (sy > 0 && ey > 0) || (sy < 0 && ey < 0))
            return FullTurn;
        break;
    default:
        break;
    }
    float a1 = angleOf(sy, sx);
    float a2 = angleOf(ey, ex);
    if (a2 < a1)
        a2 += FullTurn;
    return a2 - a1;
}

// The result is positive for counterclockwise and negative for clockwise, whichever way from P1 to
// P3 passes P2.
void arc3ptSweep(const VdcPoint& c, const VdcPoint& p1, const VdcPoint& p2, const VdcPoint& p3, float* sweep)
{
    float cx, cy, r1x, r1y, r2x, r2y, r3x, r3y;
    vdcPointToFloats(c, &cx, &cy);
    vdcPointToFloats(p1, &r1x, &r1y);
    vdcPointToFloats(p2, &r2x, &r2y);
    vdcPointToFloats(p3, &r3x, &r3y);
    r1x -= cx;
    r1y -= cy;
    r2x -= cx;
    r2y -= cy;
    r3x -= cx;
    r3y -= cy;
    float s = ccwAngle(r1x, r1y, r3x, r3y);
    if (!notZeroEps(s)) {
        s = ccwAngle(r1x, r1y, r2x, r2y);
        if (!notZeroEps(s)) {
            *sweep = FullTurn;
            return;
        }
    }
    // A full turn passes P2 in any case, so no direction needs to be chosen.
    if (!notZeroEps(s - FullTurn)) {
        *sweep = s;
        return;
    }
    float a1 = angleOf(r1y, r1x);
    float d3 = angleOf(r3y, r3x) - a1;
    float d2 = angleOf(r2y, r2x) - a1;
    if (d3 < 0)
        d3 += FullTurn;
    if (d2 < 0)
        d2 += FullTurn;
    // P3 reached before P2 means the arc runs the other way. With P1 at 0, P3 at pi and P2 at
    // 3*pi/2, the sweep pi becomes -pi.
    if (d3 < d2)
        s -= FullTurn;
    *sweep = s;
}

void vectorSweep(const VdcPoint& s, const VdcPoint& e, float* sweep)
{
    float sx, sy, ex, ey;
    vdcPointToFloats(s, &sx, &sy);
    vdcPointToFloats(e, &ex, &ey);
    *sweep = ccwAngle(sx, sy, ex, ey);
}

// Returns 1 when a is at o, 2 when b is at o, 3 when a and b coincide, 4 when all three are
// collinear and 0 otherwise. The order matters: the first match wins, so a and b both at o give 1.
int classifyPoints(DevicePoint o, DevicePoint a, DevicePoint b)
{
    if (!pointsDiffer(a, o))
        return 1;
    if (!pointsDiffer(b, o))
        return 2;
    if (!pointsDiffer(a, b))
        return 3;
    float c, d, e;
    // Compares the negated inverse slopes of two of the lines, chosen so that neither divisor is
    // zero. For o (0,0), a (1,2), b (2,4) both are -0.5, so the result is 4. Unlike the
    // coincidence tests, this comparison is exact.
    if (a.y != o.y) {
        c = (o.x - a.x) / (a.y - o.y);
        if (a.y != b.y) {
            d = a.x - b.x;
            e = b.y - a.y;
        } else {
            d = o.x - b.x;
            e = b.y - o.y;
        }
    } else {
        if (b.y == o.y)
            return 4;
        c = (o.x - b.x) / (b.y - o.y);
        d = a.x - b.x;
        e = b.y - a.y;
    }
    return c == d / e ? 4 : 0;
}

// Solves s*u + t*v = target by elimination, pivoting on the larger component of u. When u is zero
// or parallel to v there is no unique solution and s and t are not written, so the caller must set
// them beforehand.
void solveConjugate(float ux, float uy, float vx, float vy, float targetX, float targetY, float* s, float* t)
{
    bool xPivot = std::fabs(ux) > std::fabs(uy);
    float p = xPivot ? ux : uy;
    float h = xPivot ? vx : vy;
    float pivotTarget = xPivot ? targetX : targetY;
    float q = xPivot ? uy : ux;
    float g = xPivot ? vy : vx;
    float otherTarget = xPivot ? targetY : targetX;
    if (p == 0)
        return;
    float ratio = q / p;
    float m = g - ratio * h;
    if (m == 0)
        return;
    float tt = (otherTarget - ratio * pivotTarget) / m;
    *t = tt;
    *s = (pivotTarget - h * tt) / p;
}

// Writes n points from the direction of s to that of e, both ends included; only the directions
// count, not the lengths. A full turn with n = 5 steps by a quarter, and the fifth point falls on
// the first again.
void unitArcPoints(DevicePoint s, DevicePoint e, int n, DevicePoint* points)
{
    if (n <= 0 || !points)
        return;
    float a0 = (s.x == 0 && s.y == 0) ? 0.0f : angleOf(s.y, s.x);
    if (a0 < 0)
        a0 += FullTurn;
    points[0] = {narrow(std::cos(double(a0))), narrow(std::sin(double(a0)))};
    // One point is the start alone: there is no step to divide into.
    if (n == 1)
        return;
    float sweep = ccwAngle(s.x, s.y, e.x, e.y);
    // A zero sweep comes from an end or start without direction and is drawn as the whole circle.
    if (!notZeroEps(sweep))
        sweep = FullTurn;
    float step = sweep / float(n - 1);
    float c = narrow(std::cos(double(step)));
    float sn = narrow(std::sin(double(step)));
    // Each point is the previous one rotated by the step, so sine and cosine are needed only once,
    // but rounding builds up along the arc.
    for (int i = 1; i < n; ++i) {
        float x = points[i - 1].x;
        float y = points[i - 1].y;
        points[i] = {c * x - sn * y, sn * x + c * y};
    }
}

void applyAffine(const float* a, int n, DevicePoint* points)
{
    if (n <= 0 || !a || !points)
        return;
    for (int i = 0; i < n; ++i) {
        // Both coordinates are read before the point is overwritten, since each result needs both.
        float x = points[i].x;
        float y = points[i].y;
        points[i] = {a[0] * x + a[2] * y + a[4], a[1] * x + a[3] * y + a[5]};
    }
}

// start and end are directions from the centre, while d1 and d2 are points. The frame maps (1,0)
// to d1 and (0,1) to d2.
void ellipArcPoints(DevicePoint centre, DevicePoint d1, DevicePoint d2, DevicePoint start, DevicePoint end, int n,
                    DevicePoint* points, float* value)
{
    float ux = d1.x - centre.x, uy = d1.y - centre.y;
    float vx = d2.x - centre.x, vy = d2.y - centre.y;
    // These zeros stay if solveConjugate finds no solution; unitArcPoints then starts at angle 0
    // and makes a full turn.
    DevicePoint s{0.0f, 0.0f}, e{0.0f, 0.0f};
    // Coinciding start and end mean the whole ellipse, beginning at d1.
    if (classifyPoints({0.0f, 0.0f}, start, end) == 3) {
        s = {1.0f, 0.0f};
        e = {1.0f, 0.0f};
    } else {
        solveConjugate(ux, uy, vx, vy, start.x, start.y, &s.x, &s.y);
        solveConjugate(ux, uy, vx, vy, end.x, end.y, &e.x, &e.y);
    }
    unitArcPoints(s, e, n, points);
    const float frame[6] = {ux, uy, vx, vy, centre.x, centre.y};
    applyAffine(frame, n, points);
    if (value)
        *value = 0.0f;
}

void rectCorners(const VdcPoint& p, const VdcPoint& q, VdcPoint* corners)
{
    // The copies allow corners to overlap p or q. Corners go round the rectangle: (0,0) and (4,3)
    // give (0,0), (4,0), (4,3), (0,3).
    VdcPoint px = p, qx = q;
    corners[0] = {px.x, px.y};
    corners[1] = {qx.x, px.y};
    corners[2] = {qx.x, qx.y};
    corners[3] = {px.x, qx.y};
}

int storePatternEntry(const PatternEntry& entry)
{
    OutputState& os = out();
    for (int32_t i = 0; i < os.patternEntryCount; ++i) {
        PatternEntry& e = os.patternEntries[i];
        if (e.patternIndex == entry.patternIndex) {
            // An array that the new entry still uses must survive, so only replaced arrays are
            // freed.
            if (e.colourIndexes != entry.colourIndexes)
                kqr_free(e.colourIndexes);
            if (e.further != entry.further)
                kqr_free(e.further);
            e = entry;
            return 0;
        }
    }
    if (os.patternEntryCount >= INT32_MAX - 1 ||
        growArray(size_t(os.patternEntryCount) + 1, &os.patternEntries) != 0) {
        // The entry's arrays already belong to this routine, so they are freed when no slot can be
        // had.
        PatternEntry lost = entry;
        freePatternArrays(lost);
        return ErrOutOfMemory;
    }
    os.patternEntries[os.patternEntryCount++] = entry;
    return 0;
}

void freePatternEntries()
{
    OutputState& os = out();
    for (int32_t i = 0; i < os.patternEntryCount; ++i)
        freePatternArrays(os.patternEntries[i]);
    kqr_free(os.patternEntries);
    os.patternEntries = nullptr;
    os.patternEntryCount = 0;
}

int devHasCompression(int type)
{
    // Maps types 0..8 to bits of the capability word: type 0 tests bit 8, so a word of 0x100 gives
    // 1 for it. Other types give 0.
    static const int bitOfType[] = {8, 9, 7, 6, 5, 4, 3, 1, 2};
    if (type < 0 || type >= int(sizeof bitOfType / sizeof bitOfType[0]))
        return 0;
    uint32_t word = uint32_t(out().device.capabilityWord);
    return (word >> bitOfType[type]) & 1u;
}

// The result points into the current block's own array, so it is valid only as long as that array
// is neither moved nor freed.
LineTypeDefinition* findLineTypeDef(int32_t lineType)
{
    AttributeBlock* b = out().currentBlock;
    if (!b)
        return nullptr;
    for (int32_t i = 0; i < b->lineTypeDefinitionCount; ++i)
        if (b->lineTypeDefinitions[i].lineType == lineType)
            return &b->lineTypeDefinitions[i];
    return nullptr;
}

void sendLineTypeDef(int32_t lineType)
{
    LineTypeDefinition* d = findLineTypeDef(lineType);
    if (!d || d->dashCount < 0 || !d->dashElements)
        return;
    float cycle = vdcToDevLength(d->repeatLength);
    if (d->sentToDriver)
        return;
    OutputState& os = out();
    // Without a driver entry the sent flag stays clear, so a later call tries again.
    if (auto call = driverEntry<Slot_lineTypeDefinition>(os.driver)) {
        int status = 0;
        call(os.driverUser, d->lineType, cycle, d->dashCount, d->dashElements, &status);
        d->sentToDriver = 1;
    }
}

// Frees only the dash arrays; the list itself remains the caller's.
void freeLineTypeDefs(int32_t count, LineTypeDefinition* list)
{
    if (!list)
        return;
    for (int32_t i = 0; i < count; ++i) {
        kqr_free(list[i].dashElements);
        list[i].dashElements = nullptr;
    }
}

// Only 0 is a clear answer, meaning equal: -1 stands for a missing operand or unequal lengths as
// well as for a smaller content.
int cmpCountedBytes(const CountedBytes* a, const CountedBytes* b)
{
    if (!a || !b || !a->bytes || !b->bytes || a->length != b->length)
        return -1;
    if (a->length <= 0)
        return 0;
    int r = std::memcmp(a->bytes, b->bytes, size_t(a->length));
    return r == 0 ? 0 : r < 0 ? -1 : 1;
}

// The caller owns the new bytes. On failure copy is left unchanged, and an empty source counts as
// a failure.
int dupCountedBytes(const CountedBytes* source, CountedBytes* copy)
{
    if (!source || !source->bytes || !copy || source->length <= 0)
        return -1;
    // One byte more keeps the copy usable as a terminated text.
    auto* bytes = static_cast<uint8_t*>(kqr_calloc(size_t(source->length) + 1, 1));
    if (!bytes)
        return -1;
    std::memcpy(bytes, source->bytes, size_t(source->length));
    copy->length = source->length;
    copy->bytes = bytes;
    return 0;
}

// Lowers the current model's extent to what the precision can express and never raises it. With
// precision 8 outside clear text the limit is 255, so an RGB maximum of 1023 makes all three
// components run 0..255. In clear text the precision is itself the largest value.
void fitColrValueExtent(int precision)
{
    if (precision <= 0)
        return;
    const InterpreterContext* ctx = currentContext();
    // 2^p - 1 stops at the largest component an extent can hold.
    int32_t most = (ctx && ctx->encoding == EncodingClearText) ? precision
                   : precision >= 31                          ? INT32_MAX
                                                              : int32_t((uint32_t(1) << precision) - 1);
    ColourModelEntry* entry = currentColrModelEntry();
    if (!entry)
        return;
    // Models other than RGB and CMYK get no components, so nothing exceeds the limit and their
    // extent stays.
    int components = entry->model == ColourRgb ? 3 : entry->model == ColourCmyk ? 4 : 0;
    bool above = false;
    for (int i = 0; i < components; ++i)
        above = above || entry->maximum[i] > most;
    if (!above)
        return;
    int32_t model = entry->model;
    CgmColour minimum{};
    CgmColour maximum{};
    minimum.kind = model;
    maximum.kind = model;
    for (int i = 0; i < components; ++i) {
        minimum.component[i].i = 0;
        maximum.component[i].i = most;
    }
    miicve(model, &minimum, &maximum, nullptr);
}
