/*
 * Builds the affine mapping from the VDC extent to the device extent and converts points, vectors
 * and lengths with it. Control starts in sendBackgroundAndModes, which asks the driver for its
 * device extent, has setupDeviceMatrix fill the main and clip matrices, and sends the window and
 * clip rectangle computed through them. The state is the current OutputState: both matrices, the
 * clamp settings and a stack of saved matrix pairs. The conversions need the matrices set up
 * first, and mappingReady keeps the setup from running again.
 */
#include "interpreter/mapping/vdc_mapping.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "interpreter/records/alloc.h"
#include "interpreter/records/attribute_block.h"
#include "interpreter/records/colour_tables.h"
#include "interpreter/records/driver_table.h"
#include "interpreter/records/errors.h"
#include "interpreter/mapping/geometry.h"
#include "interpreter/records/output_state.h"

namespace {
OutputState& out() { return *currentOutputState(); }

// The block the mapping reads: the one element implementations write.
AttributeBlock& block()
{
    OutputState& os = out();
    return os.currentBlock ? *os.currentBlock : os.currentAttributes;
}

// Narrowing that is defined for every double: out of range gives infinity.
float toFloat(double d)
{
    // Halfway between the largest finite float and 2^128. From here up, round-to-nearest gives
    // infinity, while a value just below still becomes the largest float, so the cast at the end
    // sees nothing it could not represent.
    constexpr double roundsToInfinity = 0x1.ffffffp+127;
    if (d != d)
        return std::numeric_limits<float>::quiet_NaN();
    if (d >= roundsToInfinity)
        return std::numeric_limits<float>::infinity();
    if (d <= -roundsToInfinity)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

// Truncation toward zero into int32, saturated; NaN gives 0.
int32_t truncateToInt(double d)
{
    if (!(d == d))
        return 0;
    if (d >= 2147483647.0)
        return INT32_MAX;
    if (d <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(d);
}

int32_t saturate(int64_t v)
{
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// A zero cross term is left out, so an infinite y cannot turn x into NaN.
DevicePoint transform(const DeviceMatrix& m, float x, float y)
{
    double dx = double(m.xx) * x + m.tx;
    double dy = double(m.yy) * y + m.ty;
    if (m.xy != 0)
        dx += double(m.xy) * y;
    if (m.yx != 0)
        dy += double(m.yx) * x;
    return {toFloat(dx), toFloat(dy)};
}

float clampTo(float v, float lo, float hi)
{
    // Written as a negated comparison so that NaN, which fails every comparison, also ends up at
    // lo.
    if (!(v >= lo))
        return lo;
    return v > hi ? hi : v;
}

// The hot path of every primitive: the clamp settings are read once per run.
void convertPoints(const DeviceMatrix& m, int n, const VdcPoint* in, DevicePoint* result)
{
    if (n <= 0 || !in || !result)
        return;
    const OutputState& os = out();
    const bool clamp = os.vdcClampMode != 0;
    const float lo = os.clampRange[0];
    const float hi = os.clampRange[1];
    for (int i = 0; i < n; ++i) {
        DevicePoint p = transform(m, vdcFloat(in[i].x), vdcFloat(in[i].y));
        if (clamp)
            p = {clampTo(p.x, lo, hi), clampTo(p.y, lo, hi)};
        result[i] = p;
    }
}

bool quarterTurn(int degrees)
{
    int a = degrees < 0 ? -degrees : degrees;
    return a == 90 || a == 180 || a == 270;
}

// The rotation by r about the extent's centre as an affine record.
CgmMatrix rotationAbout(float r, float x1, float y1, float x2, float y2)
{
    float cx = toFloat((double(x1) + x2) / 2);
    float cy = toFloat((double(y1) + y2) / 2);
    float c = toFloat(std::cos(double(r)));
    float s = toFloat(std::sin(double(r)));
    CgmMatrix a{};
    a.m[0] = c;
    a.m[1] = s;
    a.m[2] = -s;
    a.m[3] = c;
    // The offsets keep the centre fixed: t = centre - R * centre. For a quarter turn about (50,
    // 50), c is 0 and s is 1, so t is (100, 0) and the corner (0, 0) lands on (100, 0).
    makeRealVdcValue(toFloat(double(cy) * s - double(cx) * (double(c) - 1)), &a.t[0]);
    makeRealVdcValue(toFloat(-double(cy) * (double(c) - 1) - double(cx) * s), &a.t[1]);
    return a;
}

// Rotation of the mapping: the option's value, negated for a mirrored VDC.
float mappingRotation()
{
    OutputState& os = out();
    return os.vdcMirrored ? -os.rotation : os.rotation;
}

void extentFloats(const AttributeBlock& b, float* x1, float* y1, float* x2, float* y2)
{
    vdcPointToFloats(b.vdcExtent[0], x1, y1);
    vdcPointToFloats(b.vdcExtent[1], x2, y2);
}

// A scale that cannot map anything (degenerate axis, inf or NaN extent).
float axisScale(float d1, float d2, float v1, float v2, bool identity)
{
    double span = double(v1) - v2;
    if (identity || span == 0 || !std::isfinite(span))
        return 1.0f;
    // The sign survives: a device axis running against the VDC axis gives a negative scale. Device
    // 0 to 1000 over VDC 0 to 100 gives 10, device 1000 to 0 gives -10.
    float scale = toFloat((double(d1) - d2) / span);
    return std::isfinite(scale) ? scale : 1.0f;
}

float finiteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }
}

void vdcValueAddSub(VdcValue a, VdcValue b, VdcValue* result, int subtract)
{
    if (a.kind == VdcInteger) {
        // An integer a keeps the result an integer, so a real b is first converted by adding 0.5
        // and truncating: 2.6 counts as 3.
        int64_t other = b.kind == VdcInteger ? b.i : truncateToInt(double(b.r) + 0.5);
        // Accumulated displacements from the file saturate instead of overflowing.
        makeIntVdcValue(saturate(subtract ? int64_t(a.i) - other : int64_t(a.i) + other), result);
        return;
    }
    float other = vdcFloat(b);
    makeRealVdcValue(subtract ? a.r - other : a.r + other, result);
}

void addVdcPoints(const VdcPoint& p, const VdcPoint& q, VdcPoint* result)
{
    // Summed into a local, so result may be the same object as p or q.
    VdcPoint sum;
    vdcValueAddSub(p.x, q.x, &sum.x, 0);
    vdcValueAddSub(p.y, q.y, &sum.y, 0);
    *result = sum;
}

float clampDeviceValue(float v)
{
    const OutputState& os = out();
    if (os.vdcClampMode == 0)
        return v;
    return clampTo(v, os.clampRange[0], os.clampRange[1]);
}

void vdcToDevPoints(int n, const VdcPoint* in, DevicePoint* result) { convertPoints(out().mainMatrix, n, in, result); }

// Differs from vdcToDevPoints once a rotation is composed without the clip matrix: these points
// then stay unrotated.
void vdcToClipPoints(int n, const VdcPoint* in, DevicePoint* result) { convertPoints(out().clipMatrix, n, in, result); }

void vdcToDevX(int n, const VdcValue* in, float* result)
{
    if (n <= 0 || !in || !result)
        return;
    const DeviceMatrix& m = out().mainMatrix;
    for (int i = 0; i < n; ++i) {
        float x = vdcFloat(in[i]);
        result[i] = clampDeviceValue(toFloat(double(m.xx) * x + m.tx));
    }
}

void vdcToDevVectors(int n, const VdcPoint* in, DevicePoint* result)
{
    if (n <= 0 || !in || !result)
        return;
    const OutputState& os = out();
    const DeviceMatrix& m = os.mainMatrix;
    // Subtracting the mapped origin removes the translation, so a vector keeps its length and
    // direction wherever the extent lies on the device.
    DevicePoint origin = transform(m, 0.0f, 0.0f);
    for (int i = 0; i < n; ++i) {
        float x = vdcFloat(in[i].x);
        float y = vdcFloat(in[i].y);
        DevicePoint p = transform(m, x, y);
        DevicePoint v{p.x - origin.x, p.y - origin.y};
        if (os.vdcClampMode != 0)
            fitVectorToClamp(&v);
        result[i] = v;
    }
}

// Shrinks both components by one common factor, so that the direction is kept where clamping them
// separately would bend it. With a range of -32768 to 32767, (65534, 100) gets the factor 0.5 and
// becomes (32767, 50).
void fitVectorToClamp(DevicePoint* v)
{
    const OutputState& os = out();
    float lo = os.clampRange[0];
    float hi = os.clampRange[1];
    // NaN takes the minimum; an infinite component points the vector along
    // its axis. The ratios below then stay finite.
    float x = std::isnan(v->x) ? lo : v->x;
    float y = std::isnan(v->y) ? lo : v->y;
    if (std::isinf(x) || std::isinf(y)) {
        x = std::isinf(x) ? (x > 0 ? hi : lo) : 0.0f;
        y = std::isinf(y) ? (y > 0 ? hi : lo) : 0.0f;
    }
    double cx = x < lo ? double(lo) / x : x > hi ? double(hi) / x : 1.0;
    double cy = y < lo ? double(lo) / y : y > hi ? double(hi) / y : 1.0;
    bool outside = x < lo || x > hi || y < lo || y > hi;
    if (outside) {
        // The smaller factor belongs to the component that is further out in proportion, so it
        // brings the other one inside as well.
        double c = cx < cy ? cx : cy;
        x = toFloat(x * c);
        y = toFloat(y * c);
    }
    v->x = clampDeviceValue(x);
    v->y = clampDeviceValue(y);
}

// Measures the mapped vector (length, 0), so the scale used is that of the VDC x axis. The square
// root loses the sign, which is put back afterwards: at scale 0.1 a length of -50 gives -5.
float vdcToDevLength(VdcValue length)
{
    VdcPoint vector;
    makeRealVdcPoint(vdcFloat(length), 0.0f, &vector);
    DevicePoint d;
    vdcToDevVectors(1, &vector, &d);
    float result = toFloat(std::sqrt(double(d.x) * d.x + double(d.y) * d.y));
    if (vdcValue(length) < 0)
        result = -result;
    return clampDeviceValue(result);
}

// Splits the length into x and y parts along the direction, maps that vector and measures it, so a
// mapping with unequal axis scales gives the length for this very direction. Direction (3, 4) and
// length 10 give the parts 6 and 8. Directions along an axis are handled apart because the ratios
// would divide by zero; a zero direction returns the length unmapped.
float vdcLengthAlong(float length, const VdcPoint& direction)
{
    double dx = vdcValue(direction.x);
    double dy = vdcValue(direction.y);
    if (dx == 0 && dy == 0)
        return length;
    VdcPoint vector;
    if (dx == 0) {
        makeRealVdcPoint(0.0f, length, &vector);
    } else if (dy == 0) {
        makeRealVdcPoint(length, 0.0f, &vector);
    } else {
        makeRealVdcPoint(toFloat(length / std::sqrt(dy * dy / (dx * dx) + 1)),
                         toFloat(length / std::sqrt(dx * dx / (dy * dy) + 1)), &vector);
    }
    DevicePoint d;
    vdcToDevVectors(1, &vector, &d);
    return toFloat(std::sqrt(double(d.x) * d.x + double(d.y) * d.y));
}

void normaliseVector(DevicePoint* v)
{
    double length = std::sqrt(double(v->x) * v->x + double(v->y) * v->y);
    // A zero vector has no direction and stays as it is; so does one whose length is NaN.
    if (length > 0) {
        v->x = toFloat(v->x / length);
        v->y = toFloat(v->y / length);
    }
}

int rotationDegrees(float radians)
{
    double d = double(radians) * 57.2957763671875;
    // Rounds to the nearest degree, halves away from zero, because the conversion truncates.
    // Without it, a quarter turn that comes out as 89.99999 would give 89 and miss the quarterTurn
    // test.
    d += d >= 0 ? 0.5 : -0.5;
    return truncateToInt(d);
}

int setupDeviceMatrix(float dx1, float dy1, float dx2, float dy2)
{
    OutputState& os = out();
    AttributeBlock& b = block();
    float x1, y1, x2, y2;
    extentFloats(b, &x1, &y1, &x2, &y2);
    bool identity = os.identitySwitch != 0;
    DeviceMatrix& m = os.mainMatrix;
    // Cross terms left from an earlier rotation would otherwise be composed with the new one.
    m.xy = 0.0f;
    m.yx = 0.0f;
    float xx = axisScale(dx1, dx2, x1, x2, identity);
    float yy = axisScale(dy1, dy2, y1, y2, identity);
    os.deviceWidth = std::fabs(finiteOrZero(toFloat(double(dx1) - dx2)));
    // Both axes take the smaller scale, so the picture fits without distortion, and each keeps its
    // own sign. A 100 by 100 extent on a 1000 by 500 device gives 10 and 5, so both become 5.
    float least = std::fmin(std::fabs(xx), std::fabs(yy));
    m.xx = xx > 0 ? least : -least;
    m.yy = yy > 0 ? least : -least;
    b.scalingMode = identity ? 1 : 0;
    if (identity) {
        m.tx = 0.0f;
        m.ty = 0.0f;
    } else {
        // Chosen so that the first extent corner falls on the first device corner; it has to use
        // the reduced scale, not the xx found for this axis alone.
        m.tx = finiteOrZero(toFloat(double(dx1) - double(x1) * m.xx));
        m.ty = finiteOrZero(toFloat(double(dy1) - double(y1) * m.yy));
    }
    os.clipMatrix = m;
    float r = os.rotation;
    if (r == 0)
        return 0;
    CgmMatrix rotation = rotationAbout(mappingRotation(), x1, y1, x2, y2);
    // Saves the unrotated mapping before the rotation goes in; sendBackgroundAndModes returns to
    // it for the window. A failed push gives a negative value, and the base position is then left
    // alone.
    int base = pushDeviceMatrix(0);
    if (base > 0)
        os.baseMappingPosition = base;
    // A clip rectangle is passed on as two corners, which still describe it after a quarter turn
    // but not after, say, 30 degrees. Other angles therefore rotate the clip matrix just for
    // drivers with a polygon clip entry.
    bool withClip = hasDriverEntry<Slot_clipPolygon>(os.driver) || quarterTurn(rotationDegrees(r));
    composeDeviceMatrix(rotation, withClip ? 1 : 0);
    os.matrixStackSelected = 0;
    return 0;
}

// Turns the extent about its centre for quarter turns and returns the signed degrees; for other
// angles the corners stay unchanged. vdcMirrored must be set before the call, since the direction
// of the turn depends on it.
int rotateExtentForDriver(float* x1, float* y1, float* x2, float* y2)
{
    OutputState& os = out();
    int deg = rotationDegrees(os.rotation);
    if (os.vdcMirrored)
        deg = -deg;
    if (!quarterTurn(deg))
        return deg;
    CgmMatrix rotation = rotationAbout(mappingRotation(), *x1, *y1, *x2, *y2);
    float affine[6] = {rotation.m[0], rotation.m[1], rotation.m[2], rotation.m[3], vdcFloat(rotation.t[0]),
                       vdcFloat(rotation.t[1])};
    DevicePoint a{*x1, *y1}, b{*x1, *y2}, c{*x2, *y2}, e{*x2, *y1};
    DevicePoint corners[2];
    // Picks the two opposite corners that land on the first and second corner positions after the
    // turn, so the axes keep their direction. For (0, 0) to (100, 50) at 90 degrees, b (0, 50)
    // goes to (25, -25) and e (100, 0) to (75, 75).
    if (deg == 90 || deg == -270) {
        corners[0] = b;
        corners[1] = e;
    } else if (deg == 180 || deg == -180) {
        corners[0] = c;
        corners[1] = a;
    } else {
        corners[0] = e;
        corners[1] = b;
    }
    applyAffine(affine, 2, corners);
    *x1 = corners[0].x;
    *y1 = corners[0].y;
    *x2 = corners[1].x;
    *y2 = corners[1].y;
    return deg;
}

// Multiplies a in on the VDC side: a point goes through a first and then through the old mapping.
// The translation of a is therefore in VDC units and is scaled by the old matrix.
int composeDeviceMatrix(const CgmMatrix& a, int withClip)
{
    OutputState& os = out();
    double m1 = a.m[0], m2 = a.m[1], m3 = a.m[2], m4 = a.m[3];
    double m5 = vdcFloat(a.t[0]), m6 = vdcFloat(a.t[1]);
    auto compose = [&](DeviceMatrix& m) {
        DeviceMatrix o = m;
        m.xx = toFloat(o.xx * m1 + o.xy * m2);
        m.xy = toFloat(o.xx * m3 + o.xy * m4);
        m.yx = toFloat(o.yx * m1 + o.yy * m2);
        m.yy = toFloat(o.yx * m3 + o.yy * m4);
        m.tx = toFloat(o.xx * m5 + o.xy * m6 + o.tx);
        m.ty = toFloat(o.yx * m5 + o.yy * m6 + o.ty);
    };
    compose(os.mainMatrix);
    if (withClip)
        compose(os.clipMatrix);
    // The current matrices no longer equal a saved entry, so none counts as selected.
    os.matrixStackSelected = 0;
    return 0;
}

// Saves the current main and clip matrices as a new top entry and returns its position. A position
// from 1 up to the new count then makes that entry current; 0 leaves the mapping as it is.
int pushDeviceMatrix(int position)
{
    OutputState& os = out();
    if (os.matrixStackInUse >= os.matrixStackAllocated) {
        if (os.matrixStackAllocated >= INT32_MAX / 2)
            return ErrOutOfMemory;
        int32_t grown = os.matrixStackAllocated < 8 ? 8 : os.matrixStackAllocated * 2;
        if (growArray(size_t(grown), &os.matrixStack) != 0)
            return ErrOutOfMemory;
        // Updated after the array has grown, so a failed allocation leaves the recorded size true.
        os.matrixStackAllocated = grown;
    }
    os.matrixStack[os.matrixStackInUse] = {os.mainMatrix, os.clipMatrix};
    int created = ++os.matrixStackInUse;
    os.matrixStackSelected = created;
    if (position > 0 && position <= os.matrixStackInUse)
        selectDeviceMatrix(position);
    return created;
}

int selectDeviceMatrix(int position)
{
    OutputState& os = out();
    if (position <= 0 || position > os.matrixStackInUse)
        return -1;
    os.matrixStackSelected = position;
    // Copies the entry out, so a later composeDeviceMatrix changes the current matrices but not
    // the saved ones.
    os.mainMatrix = os.matrixStack[position - 1].main;
    os.clipMatrix = os.matrixStack[position - 1].clip;
    return 0;
}

void freeDeviceMatrixStack()
{
    OutputState& os = out();
    kqr_free(os.matrixStack);
    os.matrixStack = nullptr;
    os.matrixStackAllocated = 0;
    os.matrixStackSelected = 0;
    os.matrixStackInUse = 0;
}

void sendBackgroundAndModes()
{
    OutputState& os = out();
    AttributeBlock& b = block();
    if (auto call = outputDriverEntry<Slot_backgroundColour>()) {
        const CgmColour& colour = b.backgroundGiven ? b.backgroundColour : os.defaultAttributes.backgroundColour;
        float reals[4] = {0, 0, 0, 0};
        normGslColr(&colour, reals);
        int status = 0;
        call(os.driverUser, 0, reals, &status);
    }
    if (auto call = outputDriverEntry<Slot_pictureModes>()) {
        int status = 0;
        call(os.driverUser, b.scalingMode, b.colourSelectionMode, b.lineWidthMode, b.markerSizeMode, b.edgeWidthMode,
             &status);
    }
    // Background and modes go out on each call, the mapping below just until mappingReady is set.
    if (os.mappingReady)
        return;

    float x1, y1, x2, y2;
    extentFloats(b, &x1, &y1, &x2, &y2);
    os.vdcXReversed = x1 > x2;
    os.vdcYReversed = y1 > y2;
    // Reversing one axis mirrors the picture and turns the sense of rotation round; reversing both
    // amounts to a half turn and does not. These flags must be set before rotateExtentForDriver
    // and setupDeviceMatrix read them.
    os.vdcMirrored = os.vdcXReversed != os.vdcYReversed;

    // A copy, because the rotated corners are meant for the driver; setupDeviceMatrix reads the
    // unrotated extent from the block again.
    float extent[4] = {x1, y1, x2, y2};
    rotateExtentForDriver(&extent[0], &extent[1], &extent[2], &extent[3]);
    int answer = 0;
    if (auto call = outputDriverEntry<Slot_vdcExtent>()) {
        int status = 0;
        answer = call(os.driverUser, b.scalingMode, b.metricScaleFactor, extent, &status);
    }

    // The unit square stands when the driver has no entry to report its extent.
    float device[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    if (auto call = outputDriverEntry<Slot_inquireDeviceExtent>()) {
        int status = 0;
        call(os.driverUser, device, &status);
    }
    os.deviceXReversed = device[0] > device[2];
    os.deviceYReversed = device[1] > device[3];
    os.deviceMirrored = os.deviceXReversed != os.deviceYReversed;
    setupDeviceMatrix(device[0], device[1], device[2], device[3]);
    os.mappingReady = 1;

    // The window is the extent through the unrotated mapping, so it needs
    // the mapping just made.
    if (answer == 0) {
        if (auto call = outputDriverEntry<Slot_vdcWindow>()) {
            DevicePoint window[2];
            // With a rotation in place, the current mapping is pushed, the base one selected for
            // the window, and the pushed one selected again afterwards. If the push fails, nothing
            // is switched and the window goes through the current mapping.
            int pushed = os.baseMappingPosition > 0 ? pushDeviceMatrix(0) : 0;
            if (pushed > 0)
                selectDeviceMatrix(os.baseMappingPosition);
            vdcToDevPoints(2, b.vdcExtent, window);
            if (pushed > 0)
                selectDeviceMatrix(pushed);
            int status = 0;
            call(os.driverUser, window[0].x, window[0].y, window[1].x, window[1].y, &status);
        }
    }

    DevicePoint clip[2];
    vdcToClipPoints(2, b.clipRectangle, clip);
    os.deviceClipRectangle[0] = clip[0].x;
    os.deviceClipRectangle[1] = clip[0].y;
    os.deviceClipRectangle[2] = clip[1].x;
    os.deviceClipRectangle[3] = clip[1].y;
    if (auto call = outputDriverEntry<Slot_clipRectangle>()) {
        int status = 0;
        call(os.driverUser, clip[0].x, clip[0].y, clip[1].x, clip[1].y, &status);
    }
}
