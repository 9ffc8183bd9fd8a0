/*
 * Tests how virtual device coordinates (VDC) become device coordinates: building the main and clip
 * matrices from an extent, turning them, converting points, vectors and lengths, and saving
 * mappings on a stack. The tests share the current output state: they write the extent, rotation
 * or matrix straight into it, call the mapping function, and read the result back from the same
 * place. The last group installs driver entries that log their calls as text, so the order and
 * arguments of a whole picture set-up can be compared. Exact comparison is used where the
 * arithmetic is exact, tolerances where a rotation is involved.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "interpreter/records/alloc.h"
#include "interpreter/records/colour_tables.h"
#include "interpreter/elements/delimiter_elements.h"
#include "interpreter/records/driver_table.h"
#include "interpreter/records/element_codes.h"
#include "interpreter/mapping/geometry.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/records/output_state.h"
#include "state_records_fixture.h"
#include "interpreter/mapping/vdc_mapping.h"

namespace {
constexpr float Inf = std::numeric_limits<float>::infinity();
const float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float HalfTurn = 3.14159265358979f;
constexpr float QuarterTurn = 1.57079632679490f;

// The member order is load-bearing: fixture creates the current instance, os refers to it, and
// block refers to the attribute block it selects. Moving fixture below the others would bind
// references before there is an instance.
struct VdcMapping : ::testing::Test {
    ContextFixture fixture{EncodingBinary};
    OutputState& os = *currentOutputState();
    AttributeBlock& block = *os.currentBlock;

    void extent(float x1, float y1, float x2, float y2)
    {
        makeRealVdcPoint(x1, y1, &block.vdcExtent[0]);
        makeRealVdcPoint(x2, y2, &block.vdcExtent[1]);
    }
    // Sets the mode and its range together, since the conversions need both. Mode 16 gives the
    // symmetric range -32767..32767 and other values the 32-bit range, whose upper end is
    // 2147483648 because a float can't hold 2147483647. To turn clamping off, the tests set
    // os.vdcClampMode to 0 directly.
    void clampMode(int mode)
    {
        os.vdcClampMode = int16_t(mode);
        os.clampRange[0] = mode == 16 ? -32767.0f : -2147483648.0f;
        os.clampRange[1] = mode == 16 ? 32767.0f : 2147483648.0f;
    }
    DevicePoint point(float x, float y)
    {
        VdcPoint p;
        makeRealVdcPoint(x, y, &p);
        DevicePoint d;
        vdcToDevPoints(1, &p, &d);
        return d;
    }
};

// Compares exactly, in the order of the initializers: xx, yy, tx, ty, xy, yx. The mapping is x' =
// xx*x + xy*y + tx and y' = yx*x + yy*y + ty.
void expectMatrix(const DeviceMatrix& m, const DeviceMatrix& want)
{
    EXPECT_EQ(m.xx, want.xx);
    EXPECT_EQ(m.yy, want.yy);
    EXPECT_EQ(m.tx, want.tx);
    EXPECT_EQ(m.ty, want.ty);
    EXPECT_EQ(m.xy, want.xy);
    EXPECT_EQ(m.yx, want.yx);
}

// Unrotated set-ups: exact, the same in both trees.
struct SetupCase {
    const char* name;
    float extent[4];
    float device[4];
    int identity;
    DeviceMatrix want;   // xx, yy, tx, ty, xy, yx
    int scalingMode;
};

// One scale serves both axes, the smaller of the two: for 200 by 100 on 1000 by 1000 it is min(5,
// 10) = 5. The offset puts the first extent corner on the first device corner; in OffsetExtent the
// scale is min(400/200, 400/100) = 2, so tx = 10 - 2*100 = -190 and ty = 20 - 2*100 = -180. An
// axis without length counts as scale 1, and NaN or infinite extents give the identity.
const SetupCase SetupCases[] = {
    {"FullIntegerExtentOnUnitSquare", {0, 0, 32767, 32767}, {0, 0, 1, 1}, 0,
     {float(1.0 / 32767), float(1.0 / 32767), 0, 0, 0, 0}, 0},
    {"WideExtentKeepsAspect", {0, 0, 200, 100}, {0, 0, 1000, 1000}, 0, {5, 5, 0, 0, 0, 0}, 0},
    {"ReversedVdcYAnchorsFirstCorner", {0, 100, 200, 0}, {0, 0, 1000, 1000}, 0, {5, -5, 0, 500, 0, 0}, 0},
    {"ReversedDeviceY", {0, 0, 100, 100}, {0, 1000, 1000, 0}, 0, {10, -10, 0, 1000, 0, 0}, 0},
    {"OffsetExtent", {100, 100, 300, 200}, {10, 20, 410, 420}, 0, {2, 2, -190, -180, 0, 0}, 0},
    {"DegenerateXAxisScalesOne", {5, 0, 5, 100}, {0, 0, 1000, 1000}, 0, {1, 1, -5, 0, 0, 0}, 0},
    {"IdentitySwitch", {0, 0, 200, 100}, {0, 0, 1000, 1000}, 1, {1, 1, 0, 0, 0, 0}, 1},
    {"NaNExtentGivesFiniteMatrix", {NaN, 0, 100, 100}, {0, 0, 1000, 1000}, 0, {1, 1, 0, 0, 0, 0}, 0},
    {"InfiniteExtentGivesFiniteMatrix", {-Inf, 0, Inf, 100}, {0, 0, 1000, 1000}, 0, {1, 1, 0, 0, 0, 0}, 0},
};

struct VdcSetupTable : VdcMapping, ::testing::WithParamInterface<SetupCase> {};

TEST_P(VdcSetupTable, MainAndClipMatrix)
{
    const SetupCase& c = GetParam();
    extent(c.extent[0], c.extent[1], c.extent[2], c.extent[3]);
    // Starts from the opposite of the expected mode, so the check below passes only if the set-up
    // really wrote it.
    block.scalingMode = 1 - c.scalingMode;
    os.identitySwitch = c.identity;
    EXPECT_EQ(setupDeviceMatrix(c.device[0], c.device[1], c.device[2], c.device[3]), 0);
    expectMatrix(os.mainMatrix, c.want);
    expectMatrix(os.clipMatrix, c.want);
    EXPECT_EQ(block.scalingMode, c.scalingMode);
    EXPECT_EQ(os.deviceWidth, std::fabs(c.device[0] - c.device[2]));
    // Without a rotation there is no base mapping to keep, so nothing is pushed on the matrix
    // stack.
    EXPECT_EQ(os.matrixStackInUse, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, VdcSetupTable, ::testing::ValuesIn(SetupCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VdcMapping, WideExtentCoversOnlyTheUpperHalfOfTheDevice)
{
    extent(0, 0, 200, 100);
    setupDeviceMatrix(0, 0, 1000, 1000);
    DevicePoint far = point(200, 100);
    EXPECT_EQ(far.x, 1000.0f);
    EXPECT_EQ(far.y, 500.0f);
}

// Rotated set-ups, checked through mapped points: the centre stays, the
// rest turns about it.
struct RotationCase {
    const char* name;
    float extent[4];
    float degrees;
    int vdcMirrored;
    int clipPolygonEntry;
    float probe[2];
    float wantMain[2];   // the probe through the main matrix
    bool clipRotated;
};

// With extent 200 by 100 the scale is 5, so the centre (100, 50) lands on (500, 250) and the probe
// (200, 50) lies 500 to its right. A quarter turn moves the probe to (500, 250 + 500) = (500,
// 750). The clip matrix follows for multiples of 90 degrees; at 45 degrees a rectangle would no
// longer be upright, so it follows only when the driver has a clip polygon entry.
const RotationCase RotationCases[] = {
    {"QuarterTurnRotatesClipToo", {0, 0, 200, 100}, 90, 0, 0, {200, 50}, {500, 750}, true},
    {"HalfTurn", {0, 0, 200, 100}, 180, 0, 0, {200, 50}, {0, 250}, true},
    {"NegativeQuarterTurn", {0, 0, 200, 100}, -90, 0, 0, {200, 50}, {500, -250}, true},
    {"EighthTurnLeavesClip", {0, 0, 200, 100}, 45, 0, 0, {200, 50}, {500 + 500 * 0.70710678f, 250 + 500 * 0.70710678f},
     false},
    {"EighthTurnWithClipPolygonEntry", {0, 0, 200, 100}, 45, 0, 1, {200, 50},
     {500 + 500 * 0.70710678f, 250 + 500 * 0.70710678f}, true},
    // y reversed: the VDC turn is negated, so the device sees the same turn.
    {"MirroredVdcTurnsTheSameWayOnTheDevice", {0, 100, 200, 0}, 90, 1, 0, {200, 50}, {500, 750}, true},
};

struct VdcRotationTable : VdcMapping, ::testing::WithParamInterface<RotationCase> {};

TEST_P(VdcRotationTable, TurnsAboutTheExtentCentre)
{
    const RotationCase& c = GetParam();
    extent(c.extent[0], c.extent[1], c.extent[2], c.extent[3]);
    os.rotation = float(c.degrees * 3.14159265358979 / 180.0);
    os.vdcMirrored = uint8_t(c.vdcMirrored);
    static auto clipPolygon = [](void*, int32_t, const DevicePoint*, int*) { return 0; };
    // The unary plus turns the lambda into a plain function pointer, so that both branches of the
    // conditional have a common type with nullptr. Writing nullptr explicitly makes the case
    // independent of what the table held.
    setDriverEntry<Slot_clipPolygon>(os.driver, c.clipPolygonEntry ? +clipPolygon : nullptr);
    setupDeviceMatrix(0, 0, 1000, 1000);

    // The unrotated mapping is saved first and its position kept.
    ASSERT_EQ(os.matrixStackInUse, 1);
    // Positions count from 1, so position 1 is matrixStack[0]; a selected position of 0 means that
    // the current mapping is not one of the saved ones, which is so once the turn is applied.
    EXPECT_EQ(os.baseMappingPosition, 1);
    EXPECT_EQ(os.matrixStackSelected, 0);
    const DeviceMatrix& base = os.matrixStack[0].main;
    EXPECT_EQ(base.xy, 0.0f);
    EXPECT_EQ(base.yx, 0.0f);

    float cx = (c.extent[0] + c.extent[2]) / 2, cy = (c.extent[1] + c.extent[3]) / 2;
    DevicePoint centre = point(cx, cy);
    // The centre is the fixed point of the turn, so mapping it through the rotated matrix must
    // agree with the unrotated base mapping.
    EXPECT_NEAR(centre.x, base.xx * cx + base.tx, 1e-3);
    EXPECT_NEAR(centre.y, base.yy * cy + base.ty, 1e-3);
    DevicePoint p = point(c.probe[0], c.probe[1]);
    EXPECT_NEAR(p.x, c.wantMain[0], 1e-3);
    EXPECT_NEAR(p.y, c.wantMain[1], 1e-3);

    if (c.clipRotated) {
        expectMatrix(os.clipMatrix, os.mainMatrix);
    } else {
        // For an oblique angle the clip matrix has to be the one saved before the turn.
        expectMatrix(os.clipMatrix, os.matrixStack[0].clip);
        EXPECT_EQ(os.clipMatrix.xy, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, VdcRotationTable, ::testing::ValuesIn(RotationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VdcRotationDegrees, RoundsAndSaturates)
{
    struct Case {
        // The limits lie around half a degree: 0.0087 rad is 0.498 degrees and gives 0, 0.0088 rad
        // is 0.504 and gives 1. Values too large for an int stop at its limits, and NaN gives 0.
        float radians;
        int degrees;
    } cases[] = {{0, 0}, {QuarterTurn, 90}, {-QuarterTurn, -90}, {HalfTurn, 180}, {0.0087f, 0},
                 {0.0088f, 1}, {-0.0088f, -1}, {1e30f, INT32_MAX}, {-Inf, INT32_MIN}, {NaN, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(rotationDegrees(c.radians), c.degrees) << c.radians;
}

struct ExtentCase {
    const char* name;
    float degrees;
    int vdcMirrored;
    int wantDegrees;
    float want[4];
};

// The extent (0, 0) to (20, 10) has its centre at (10, 5). A quarter turn swaps the half sides 10
// and 5, giving x = 10 - 5 to 10 + 5 and y = 5 - 10 to 5 + 10, so (5, -5) to (15, 15). At 45
// degrees the corners stay, but the angle is still returned, and 270 is returned as 270, not as
// -90.
const ExtentCase ExtentCases[] = {
    {"Unrotated", 0, 0, 0, {0, 0, 20, 10}},
    {"EighthTurnUnchanged", 45, 0, 45, {0, 0, 20, 10}},
    {"QuarterTurnSwapsSides", 90, 0, 90, {5, -5, 15, 15}},
    {"HalfTurnSameCorners", 180, 0, 180, {0, 0, 20, 10}},
    {"ThreeQuarterTurn", 270, 0, 270, {5, -5, 15, 15}},
    {"NegativeQuarterTurn", -90, 0, -90, {5, -5, 15, 15}},
    {"MirroredNegates", 90, 1, -90, {5, -5, 15, 15}},
};

struct VdcExtentTable : VdcMapping, ::testing::WithParamInterface<ExtentCase> {};

TEST_P(VdcExtentTable, CornersForTheDriver)
{
    const ExtentCase& c = GetParam();
    os.rotation = float(c.degrees * 3.14159265358979 / 180.0);
    os.vdcMirrored = uint8_t(c.vdcMirrored);
    float e[4] = {0, 0, 20, 10};
    // The corners are passed by pointer and rewritten in place; the return value is the angle in
    // whole degrees, negated for a mirrored VDC.
    EXPECT_EQ(rotateExtentForDriver(&e[0], &e[1], &e[2], &e[3]), c.wantDegrees);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(e[i], c.want[i], 1e-4) << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, VdcExtentTable, ::testing::ValuesIn(ExtentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Conversions on a fixed matrix.
TEST_F(VdcMapping, PointsClampEachCoordinateAndCatchNaN)
{
    os.mainMatrix = {1, 1, 0, 0, 0, 0};
    clampMode(16);
    struct Case {
        float x, y;
        // Each coordinate is limited separately, so clamping can change a point's direction from
        // the origin, unlike the vector conversion. NaN ends up at the lower limit.
        float wantX, wantY;
    } cases[] = {{40000, 5, 32767, 5}, {-40000, 40000, -32767, 32767}, {NaN, 1, -32767, 1},
                 {-Inf, Inf, -32767, 32767}, {12.5f, -12.5f, 12.5f, -12.5f}};
    for (const Case& c : cases) {
        DevicePoint d = point(c.x, c.y);
        EXPECT_EQ(d.x, c.wantX) << c.x;
        EXPECT_EQ(d.y, c.wantY) << c.y;
    }
    clampMode(32);
    EXPECT_EQ(point(1e12f, 0).x, 2147483648.0f);
    os.vdcClampMode = 0;
    EXPECT_EQ(point(40000, 0).x, 40000.0f);
}

TEST_F(VdcMapping, InPlaceConversionOfAPointBatch)
{
    os.mainMatrix = {2, 3, 1, -1, 0.5f, 0};
    // Input and output share storage: dev[0] overlies the start of vdc[0]. The conversion must
    // therefore read both coordinates of a point before it writes either result, and go through
    // the batch from front to back.
    union {
        VdcPoint vdc[3];
        DevicePoint dev[6];
    } buffer;
    makeIntVdcPoint(1, 2, &buffer.vdc[0]);
    makeRealVdcPoint(-4, 0.5f, &buffer.vdc[1]);
    makeIntVdcPoint(0, 0, &buffer.vdc[2]);
    vdcToDevPoints(3, buffer.vdc, buffer.dev);
    // For the first point, x = 2*1 + 0.5*2 + 1 = 4 and y = 3*2 - 1 = 5. Integer and real points
    // are mixed on purpose, as the kind belongs to each value and not to the batch.
    const float want[3][2] = {{2 + 1 + 1, 6 - 1}, {-8 + 0.25f + 1, 1.5f - 1}, {1, -1}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(buffer.dev[i].x, want[i][0]) << i;
        EXPECT_EQ(buffer.dev[i].y, want[i][1]) << i;
    }
}

TEST_F(VdcMapping, IntegerVdcBecomesFloatBeforeTheProduct)
{
    os.mainMatrix = {1, 1, 0, 0, 0, 0};
    VdcPoint p;
    // 16777217 is 2^24 + 1, the first whole number a float can't hold; it rounds to 16777216.
    makeIntVdcPoint(16777217, 0, &p);
    DevicePoint d;
    vdcToDevPoints(1, &p, &d);
    EXPECT_EQ(d.x, 16777216.0f);
}

TEST_F(VdcMapping, ClipPointsUseTheClipMatrix)
{
    // The main matrix is the identity, so using it by mistake would give (3, 4) instead of (2*3 +
    // 10, 2*4 + 10) = (16, 18).
    os.mainMatrix = {1, 1, 0, 0, 0, 0};
    os.clipMatrix = {2, 2, 10, 10, 0, 0};
    VdcPoint p;
    makeIntVdcPoint(3, 4, &p);
    DevicePoint d;
    vdcToClipPoints(1, &p, &d);
    EXPECT_EQ(d.x, 16.0f);
    EXPECT_EQ(d.y, 18.0f);
}

TEST_F(VdcMapping, XValuesOnlyUseXScaleAndOffset)
{
    // The entries that must not take part are all 100, so any of them slipping in would spoil the
    // result. Only 4*x + 3 counts: 2 gives 11, -0.5 gives 1, and 10000 gives 40003, which is
    // clamped to 32767.
    os.mainMatrix = {4, 100, 3, 100, 100, 100};
    clampMode(16);
    VdcValue xs[3];
    makeIntVdcValue(2, &xs[0]);
    makeRealVdcValue(-0.5f, &xs[1]);
    makeIntVdcValue(10000, &xs[2]);
    float out[3];
    vdcToDevX(3, xs, out);
    EXPECT_EQ(out[0], 11.0f);
    EXPECT_EQ(out[1], 1.0f);
    EXPECT_EQ(out[2], 32767.0f);
}

TEST_F(VdcMapping, VectorsIgnoreTheOffsetAndKeepTheirDirectionWhenClamped)
{
    // The offset is set to non-zero values to show that it is left out of vectors.
    os.mainMatrix = {1, 1, 100, -50, 0, 0};
    clampMode(16);
    struct Case {
        float x, y;
        float wantX, wantY;
    } cases[] = {{40000, 20000, 32767, 16383.5f},   {-40000, 20000, -32767, 16383.5f},
                 {20000, -65534, 10000, -32767},   {3, 4, 3, 4},
                 {Inf, 5, 32767, 0},              {-Inf, -Inf, -32767, -32767},
                 {NaN, 0, -32767, 0}};
    for (const Case& c : cases) {
        VdcPoint v;
        makeRealVdcPoint(c.x, c.y, &v);
        DevicePoint d;
        vdcToDevVectors(1, &v, &d);
        EXPECT_EQ(d.x, c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(d.y, c.wantY) << c.x << "," << c.y;
    }
}

TEST_F(VdcMapping, LengthsAlongMappedX)
{
    struct Case {
        float xx;
        int clamp;
        VdcValue length;
        float want;
    } cases[] = {
        {2, 0, {VdcInteger, {-3}}, -6},
        {2, 0, {VdcInteger, {7}}, 14},
        {16384, 16, {VdcInteger, {-3}}, -32767},
        {16384, 16, {VdcInteger, {3}}, 32767},
    };
    for (const Case& c : cases) {
        os.mainMatrix = {c.xx, c.xx, 5, 5, 0, 0};
        if (c.clamp)
            clampMode(c.clamp);
        else
            os.vdcClampMode = 0;
        EXPECT_EQ(vdcToDevLength(c.length), c.want) << c.xx << " " << c.length.i;
    }
    // A rotated mapping measures the length of the mapped x vector.
    os.vdcClampMode = 0;
    // The vector (5, 0) maps to (xx*5, yx*5) = (0, 20), whose length is 20; xy = -3 plays no part
    // because y is 0.
    os.mainMatrix = {0, 0, 0, 0, -3, 4};
    VdcValue five;
    makeRealVdcValue(5, &five);
    EXPECT_EQ(vdcToDevLength(five), 20.0f);
}

TEST_F(VdcMapping, LengthAlongADirection)
{
    os.mainMatrix = {2, 3, 50, 50, 0, 0};
    struct Case {
        float length;
        float dx, dy;
        float want;
    } cases[] = {{5, 0, 0, 5}, {5, 0, 1, 15}, {5, 0, -7, 15}, {5, 1, 0, 10}, {5, 3, 4, 5 * std::sqrt(0.36f * 4 + 0.64f * 9)}};
    for (const Case& c : cases) {
        VdcPoint d;
        makeRealVdcPoint(c.dx, c.dy, &d);
        EXPECT_FLOAT_EQ(vdcLengthAlong(c.length, d), c.want) << c.dx << "," << c.dy;
    }
}

TEST(VdcValues, AddAndSubtract)
{
    struct Case {
        VdcValue a, b;
        int subtract;
        VdcValue want;
    } cases[] = {
        {{VdcInteger, {10}}, {VdcReal, {0}}, 0, {VdcInteger, {10}}},
        {{VdcInteger, {10}}, {VdcInteger, {3}}, 1, {VdcInteger, {7}}},
        {{VdcInteger, {INT32_MAX}}, {VdcInteger, {1}}, 0, {VdcInteger, {INT32_MAX}}},
        {{VdcInteger, {INT32_MIN}}, {VdcInteger, {1}}, 1, {VdcInteger, {INT32_MIN}}},
    };
    for (const Case& c : cases) {
        VdcValue r;
        vdcValueAddSub(c.a, c.b, &r, c.subtract);
        EXPECT_EQ(r.kind, c.want.kind);
        EXPECT_EQ(r.i, c.want.i);
    }
    // Float b against an integer a: (b + 0.5) truncated toward zero.
    struct FloatB {
        int32_t a;
        float b;
        int subtract;
        int32_t want;
    } floats[] = {{10, -1.7f, 0, 9}, {10, -1.7f, 1, 11}, {10, 2.6f, 0, 13}, {0, NaN, 0, 0},
                  {0, 1e30f, 0, INT32_MAX}, {0, -1e30f, 0, INT32_MIN}, {5, -Inf, 1, INT32_MAX}};
    for (const FloatB& c : floats) {
        VdcValue a, b, r;
        makeIntVdcValue(c.a, &a);
        makeRealVdcValue(c.b, &b);
        vdcValueAddSub(a, b, &r, c.subtract);
        EXPECT_EQ(r.kind, VdcInteger);
        EXPECT_EQ(r.i, c.want) << c.a << (c.subtract ? " - " : " + ") << c.b;
    }
    VdcValue a, b, r;
    makeRealVdcValue(1.5f, &a);
    makeIntVdcValue(2, &b);
    // With a real first operand nothing is rounded; the integer is turned into a real instead.
    vdcValueAddSub(a, b, &r, 0);
    EXPECT_EQ(r.kind, VdcReal);
    EXPECT_EQ(r.r, 3.5f);

    VdcPoint p, q, sum;
    makeIntVdcPoint(1, 2, &p);
    makeRealVdcPoint(0.4f, -0.6f, &q);
    addVdcPoints(p, q, &sum);
    EXPECT_EQ(sum.x.i, 1);   // (0.4 + 0.5) truncated is 0
    EXPECT_EQ(sum.y.i, 2);   // (-0.6 + 0.5) truncated is 0
}

TEST_F(VdcMapping, ComposeAppliesTheRecordFirst)
{
    os.mainMatrix = {2, 3, 10, 20, 0, 0};
    os.clipMatrix = os.mainMatrix;
    os.matrixStackSelected = 4;
    // In this record m[1] carries x into y and m[2] carries y into x, so it takes (x, y) to (-y +
    // 5, x + 7). The main matrix then gives 2*(-y + 5) + 10 = -2y + 20 and 3*(x + 7) + 20 = 3x +
    // 41, which are the values expected below.
    CgmMatrix a{};
    a.m[0] = 0;
    a.m[1] = 1;
    a.m[2] = -1;
    a.m[3] = 0;
    makeIntVdcValue(5, &a.t[0]);
    makeRealVdcValue(7, &a.t[1]);
    EXPECT_EQ(composeDeviceMatrix(a, 0), 0);
    expectMatrix(os.mainMatrix, {0, 0, 20, 41, -2, 3});
    expectMatrix(os.clipMatrix, {2, 3, 10, 20, 0, 0});
    // The composed mapping no longer equals a saved one, so the selected position falls back from
    // 4 to 0.
    EXPECT_EQ(os.matrixStackSelected, 0);
    // With 1 as second argument the clip matrix is composed too. The main matrix takes the record
    // a second time: x becomes -2*(x + 7) + 20 = -2x + 6 and y becomes 3*(-y + 5) + 41 = -3y + 56.
    composeDeviceMatrix(a, 1);
    expectMatrix(os.mainMatrix, {-2, -3, 6, 56, 0, 0});
    expectMatrix(os.clipMatrix, {0, 0, 20, 41, -2, 3});
}

TEST_F(VdcMapping, StackAppendsSelectsAndFrees)
{
    os.mainMatrix = {1, 1, 0, 0, 0, 0};
    os.clipMatrix = {9, 9, 0, 0, 0, 0};
    // An argument of 0 saves the current mapping and selects the new position, which is also the
    // return value.
    EXPECT_EQ(pushDeviceMatrix(0), 1);
    os.mainMatrix = {2, 2, 0, 0, 0, 0};
    EXPECT_EQ(pushDeviceMatrix(0), 2);
    EXPECT_EQ(os.matrixStackSelected, 2);
    os.mainMatrix = {3, 3, 0, 0, 0, 0};
    // Pushing with a position saves the current mapping, then selects that position.
    EXPECT_EQ(pushDeviceMatrix(1), 3);
    EXPECT_EQ(os.matrixStackSelected, 1);
    EXPECT_EQ(os.mainMatrix.xx, 1.0f);
    // Saving and selecting cover the main and the clip matrix as a pair.
    EXPECT_EQ(os.clipMatrix.xx, 9.0f);
    // Three positions exist here, so 4 is one past the end, and 0 means no position. A refused
    // select leaves both the mapping and the selected position alone.
    for (int bad : {0, -1, 4})
        EXPECT_EQ(selectDeviceMatrix(bad), -1) << bad;
    EXPECT_EQ(os.matrixStackSelected, 1);
    EXPECT_EQ(selectDeviceMatrix(3), 0);
    EXPECT_EQ(os.mainMatrix.xx, 3.0f);
    // Enough pushes to outgrow the room allocated at first; selecting position 2 afterwards shows
    // that old entries came along.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(pushDeviceMatrix(0), 4 + i);
    EXPECT_EQ(selectDeviceMatrix(2), 0);
    EXPECT_EQ(os.mainMatrix.xx, 2.0f);
    os.baseMappingPosition = 1;
    freeDeviceMatrixStack();
    EXPECT_EQ(os.matrixStackInUse, 0);
    EXPECT_EQ(os.matrixStackSelected, 0);
    EXPECT_EQ(os.matrixStackAllocated, 0);
    // Freeing the stack leaves baseMappingPosition as it was, so the number may then name an entry
    // that is gone; a select with it returns -1.
    EXPECT_EQ(os.baseMappingPosition, 1);
    EXPECT_EQ(selectDeviceMatrix(1), -1);
}

TEST_F(VdcMapping, DefaultsThatFollowTheExtent)
{
    AttributeBlock& d = os.defaultAttributes;
    struct Case {
        bool integer;
        float x1, y1, x2, y2;
        float w, h;
    } cases[] = {{true, 0, 0, 200, 100, 200, 100}, {false, 1, 3, 0.5f, 0, 0.5f, 3}, {false, 0, 0, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        if (c.integer) {
            makeIntVdcPoint(int32_t(c.x1), int32_t(c.y1), &d.vdcExtent[0]);
            makeIntVdcPoint(int32_t(c.x2), int32_t(c.y2), &d.vdcExtent[1]);
        } else {
            makeRealVdcPoint(c.x1, c.y1, &d.vdcExtent[0]);
            makeRealVdcPoint(c.x2, c.y2, &d.vdcExtent[1]);
        }
        setVdcDependentDefaults();
        float m = c.w > c.h ? c.w : c.h;
        // Checks the kind as well as the number, because the defaults have to be real even when
        // the extent was given in integers.
        auto real = [](const VdcValue& v, float want) {
            EXPECT_EQ(v.kind, VdcReal);
            EXPECT_EQ(v.r, want);
        };
        real(d.fillReferencePoint.x, c.x1);
        real(d.fillReferencePoint.y, c.y1);
        real(d.interpolatedGeometry[0], c.x2);
        real(d.interpolatedGeometry[1], c.y2);
        real(d.clipRectangle[0].x, c.x1);
        real(d.clipRectangle[0].y, c.y1);
        real(d.clipRectangle[1].x, c.x2);
        real(d.clipRectangle[1].y, c.y2);
        const float orientation[4] = {0, c.h, c.h, 0};
        for (int i = 0; i < 4; ++i) {
            real(d.characterOrientation[i], orientation[i]);
            real(d.symbolOrientation[i], orientation[i]);
        }
        // Only mode 0 takes the extent's sides as pattern vectors, (0, h) and (w, 0); the other
        // modes use unit vectors.
        const float pattern[2][4] = {{0, c.h, c.w, 0}, {0, 1, 1, 0}};
        for (int mode = 0; mode < WidthModeCount; ++mode)
            for (int i = 0; i < 4; ++i)
                real(d.patternSize[mode][i], pattern[mode == 0 ? 0 : 1][i]);
        // Indexed by width mode. Mode 0 is a fraction of the longer side, so an extent of 200 by
        // 100 gives a line width of 0.2 and a marker size of 2; the remaining modes are constants
        // that don't depend on the extent.
        const float widths[4] = {0.001f * m, 1.0f, 0.001f, 0.35f};
        const float sizes[4] = {0.01f * m, 1.0f, 0.01f, 2.5f};
        for (int mode = 0; mode < WidthModeCount; ++mode) {
            real(d.lineWidth[mode], widths[mode]);
            real(d.edgeWidth[mode], widths[mode]);
            real(d.markerSize[mode], sizes[mode]);
        }
        real(d.characterHeight, 0.01f * m);
        real(d.symbolHeight, 0.01f * m);
        real(d.symbolWidth, 0.01f * m);
    }
}

// The background and picture modes with the per-picture device mapping,
// seen from the driver.
std::vector<std::string> calls;
// These answers and the call log are globals because the driver entries are plain functions that
// ignore their first argument. The VdcPictureSetup constructor resets them for each test.
float deviceAnswer[4];
int vdcExtentAnswer;

std::string fmt(float v)
{
    // The %g format drops trailing zeros, so the expected strings read "1000" and "0.5".
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", double(v));
    return buffer;
}

int backgroundColourEntry(void*, int zero, const float* reals, int*)
{
    calls.push_back("backgroundColour " + std::to_string(zero) + " " + fmt(reals[0]) + " " + fmt(reals[1]) + " " +
                    fmt(reals[2]));
    return 0;
}
int pictureModesEntry(void*, int scaling, int selection, int line, int marker, int edge, int*)
{
    calls.push_back("pictureModes " + std::to_string(scaling) + " " + std::to_string(selection) + " " +
                    std::to_string(line) + " " + std::to_string(marker) + " " + std::to_string(edge));
    return 0;
}
int vdcExtentEntry(void*, int scaling, float factor, float* e, int*)
{
    calls.push_back("vdcExtent " + std::to_string(scaling) + " " + fmt(factor) + " " + fmt(e[0]) + " " + fmt(e[1]) +
                    " " + fmt(e[2]) + " " + fmt(e[3]));
    // A non-zero answer tells the caller that the driver keeps the extent itself, and the
    // vdcWindow call is then left out.
    return vdcExtentAnswer;
}
int inquireDeviceExtentEntry(void*, float* r, int*)
{
    // Logged before the array is overwritten, so the log shows what the caller put in, the unit
    // square, and not the answer.
    calls.push_back("inquireDeviceExtent " + fmt(r[0]) + " " + fmt(r[1]) + " " + fmt(r[2]) + " " + fmt(r[3]));
    for (int i = 0; i < 4; ++i)
        r[i] = deviceAnswer[i];
    return 0;
}
std::string rectangle(const char* name, float x1, float y1, float x2, float y2)
{
    // Rounded: the rotated cases differ from whole numbers in the last bits.
    auto r = [](float v) { return std::to_string(long(std::lround(v))); };
    return std::string(name) + " " + r(x1) + " " + r(y1) + " " + r(x2) + " " + r(y2);
}
int vdcWindowEntry(void*, float x1, float y1, float x2, float y2, int*)
{
    calls.push_back(rectangle("vdcWindow", x1, y1, x2, y2));
    return 0;
}
int clipRectangleEntry(void*, float x1, float y1, float x2, float y2, int*)
{
    calls.push_back(rectangle("clipRectangle", x1, y1, x2, y2));
    return 0;
}
int backgroundEntry(void*, int one, int32_t index, const float* c, float x1, float y1, float x2, float y2, int draw,
                    int zero, int*)
{
    calls.push_back("background " + std::to_string(one) + " " + std::to_string(index) + " " + fmt(c[0]) + " " +
                    fmt(c[1]) + " " + fmt(c[2]) + " " + fmt(x1) + " " + fmt(y1) + " " + fmt(x2) + " " + fmt(y2) +
                    " draw " + std::to_string(draw) + " " + std::to_string(zero));
    return 0;
}
int delimiterEntry(void*, int code, const char*, int*)
{
    calls.push_back("delimiter " + std::to_string(code));
    return 0;
}

// The type of e depends on the slot, so a function with another parameter list doesn't compile.
// Slot can't be deduced from the argument and has to be named in the call.
template <DriverSlot Slot>
void set(OutputState& os, SlotEntry<Slot> e)
{
    setDriverEntry<Slot>(os.driver, e);
}

struct VdcPictureSetup : VdcMapping {
    VdcPictureSetup()
    {
        calls.clear();
        vdcExtentAnswer = 0;
        const float device[4] = {0, 0, 1000, 1000};
        std::copy(device, device + 4, deviceAnswer);
        set<Slot_backgroundColour>(os, backgroundColourEntry);
        set<Slot_pictureModes>(os, pictureModesEntry);
        set<Slot_vdcExtent>(os, vdcExtentEntry);
        set<Slot_inquireDeviceExtent>(os, inquireDeviceExtentEntry);
        set<Slot_vdcWindow>(os, vdcWindowEntry);
        set<Slot_clipRectangle>(os, clipRectangleEntry);
        resetColrModels();
        extent(0, 0, 200, 100);
        makeRealVdcPoint(10, 10, &block.clipRectangle[0]);
        makeRealVdcPoint(100, 50, &block.clipRectangle[1]);
        block.scalingMode = 1;
        block.metricScaleFactor = 0.5f;
        // Three different modes, so that swapped arguments in the pictureModes call would show in
        // the log.
        block.lineWidthMode = 1;
        block.markerSizeMode = 2;
        block.edgeWidthMode = 3;
        CgmColour red{};
        red.kind = ColourRgb;
        red.component[0].i = 255;
        red.modelEntry = 0;
        block.backgroundColour = red;
        block.backgroundGiven = 1;
    }
};

TEST_F(VdcPictureSetup, OncePerPictureThenModesOnly)
{
    sendBackgroundAndModes();
    // The order is part of the contract: the driver is asked for its device extent before the
    // window, since the window is the mapped extent. At scale 5 the extent becomes 1000 by 500 and
    // the clip rectangle (10, 10) to (100, 50) becomes (50, 50) to (500, 250).
    const std::vector<std::string> first = {
        "backgroundColour 0 1 0 0",
        "pictureModes 1 0 1 2 3",
        "vdcExtent 1 0.5 0 0 200 100",
        "inquireDeviceExtent 0 0 1 1",
        "vdcWindow 0 0 1000 500",
        "clipRectangle 50 50 500 250",
    };
    EXPECT_EQ(calls, first);
    EXPECT_EQ(os.mappingReady, 1);
    // The metafile's scaling mode went to the driver; the mapping forces abstract.
    EXPECT_EQ(block.scalingMode, 0);
    EXPECT_EQ(os.deviceClipRectangle[2], 500.0f);

    calls.clear();
    block.backgroundGiven = 0;   // the metafile default: black here
    // mappingReady is still set from the first call, so only the colour and the modes are sent
    // again. The scaling mode now reads 0 because the first set-up replaced it.
    sendBackgroundAndModes();
    const std::vector<std::string> again = {"backgroundColour 0 0 0 0", "pictureModes 0 0 1 2 3"};
    EXPECT_EQ(calls, again);
}

TEST_F(VdcPictureSetup, ReversalFlags)
{
    // VDC x runs backwards and so does device y, one axis on each side, which sets both mirrored
    // flags. At scale 5, x = 200 must land on 0, so tx = 1000, and y = 0 must land on 1000, so ty
    // = 1000 with a negative yy.
    extent(200, 0, 0, 100);
    const float device[4] = {0, 1000, 1000, 0};
    std::copy(device, device + 4, deviceAnswer);
    sendBackgroundAndModes();
    EXPECT_EQ(os.vdcXReversed, 1);
    EXPECT_EQ(os.vdcYReversed, 0);
    EXPECT_EQ(os.vdcMirrored, 1);
    EXPECT_EQ(os.deviceXReversed, 0);
    EXPECT_EQ(os.deviceYReversed, 1);
    EXPECT_EQ(os.deviceMirrored, 1);
    expectMatrix(os.mainMatrix, {-5, -5, 1000, 1000, 0, 0});
}

TEST_F(VdcPictureSetup, DriverThatKeepsTheExtentGetsNoWindow)
{
    vdcExtentAnswer = 1;
    sendBackgroundAndModes();
    for (const std::string& c : calls)
        EXPECT_NE(c.rfind("vdcWindow", 0), 0u) << c;
}

TEST_F(VdcPictureSetup, RotatedPictureReportsTheUnrotatedWindow)
{
    os.rotation = float(90 * 3.14159265358979 / 180.0);
    sendBackgroundAndModes();
    ASSERT_EQ(calls.size(), 6u);
    // The vdcExtent entry gets the turned corners: about the centre (100, 50) the half sides 100
    // and 50 change places, giving 50..150 and -50..150. The window in calls[4] still comes from
    // the base mapping.
    EXPECT_EQ(calls[2].rfind("vdcExtent 1 0.5 50 -50 150 150", 0), 0u) << calls[2];
    EXPECT_EQ(calls[4], "vdcWindow 0 0 1000 500");
    // The clip rectangle turned with the quarter turn: (10,10) about (100,50)
    // goes to (140,-40), i.e. device (700,-200).
    EXPECT_EQ(calls[5], "clipRectangle 700 -200 500 250");
    EXPECT_EQ(os.baseMappingPosition, 1);
    // The window's push and select left the rotated mapping in place.
    EXPECT_NE(os.mainMatrix.xy, 0.0f);
}

TEST_F(VdcPictureSetup, PictureBodyAndEndPictureThroughTheDelimiterHandler)
{
    set<Slot_background>(os, backgroundEntry);
    set<Slot_delimiter>(os, delimiterEntry);
    InterpreterContext& c = *currentContext();
    int result = 0;
    // The handler takes the element from the current context, not from an argument, so the code
    // must be set before each call.
    c.element.code = EC_BEGPICBODY;
    rsxdlm(&result);
    EXPECT_EQ(result, 0);
    ASSERT_GE(calls.size(), 8u);
    EXPECT_EQ(calls[0], "delimiter 4");
    EXPECT_EQ(calls[1], "backgroundColour 0 1 0 0");
    // The background, then the picture's clip area: the whole extent.
    EXPECT_EQ(calls[calls.size() - 2], "background 1 -1 1 0 0 0 0 1000 500 draw 1 0");
    EXPECT_EQ(calls.back(), "clipRectangle 0 0 1000 500");
    EXPECT_EQ(os.mappingReady, 1);

    PatternEntry e{3, {1, 1}, static_cast<int32_t*>(kqr_calloc(1, sizeof(int32_t))), kqr_malloc(4)};
    ASSERT_EQ(storePatternEntry(e), 0);
    // The pattern entry and the saved mapping are there to give the end of the picture something
    // to clear.
    pushDeviceMatrix(0);

    calls.clear();
    c.element.code = EC_ENDPIC;
    rsxdlm(&result);
    ASSERT_FALSE(calls.empty());
    // At the end of the picture the background entry is called once more with the same rectangle,
    // but with draw 0 and a zero colour.
    EXPECT_EQ(calls.back(), "background 1 -1 0 0 0 0 0 1000 500 draw 0 0");
    // With this flag cleared, the next picture goes through the full set-up again instead of
    // sending only the colour and the modes.
    EXPECT_EQ(os.mappingReady, 0);
    EXPECT_EQ(os.matrixStackInUse, 0);
    EXPECT_EQ(os.patternEntryCount, 0);
    EXPECT_EQ(os.patternEntries, nullptr);
}
}
