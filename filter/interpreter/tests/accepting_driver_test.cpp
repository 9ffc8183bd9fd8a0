// The fuzz targets' checking driver stops on a device coordinate that is
// not finite while the instance clamps (as the import does). It aborts:
// checked natively, where a death test runs in a child of its own.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <cmath>

#include "accepting_driver.h"
#include "output/pipeline/effective_attributes.h"
#include "interpreter/front/instance_parts.h"
#include "interpreter/records/output_state.h"

namespace {

// A polyline of the given points through the driver's entry, with the
// instance clamping (mode 32) or not (mode 0).
int polylineThrough(int16_t clampMode, DevicePoint a, DevicePoint b)
{
    wireInstanceParts();
    OutputState* os = newOutputState();
    initOutputState();
    os->vdcClampMode = clampMode;
    os->clampRange[0] = -2147483648.0f;
    os->clampRange[1] = 2147483648.0f;
    AcceptingDriver driver(0);
    LineAttributeRecord line{};
    const DevicePoint points[2] = {a, b};
    int status = 0;
    const int r = driverEntry<Slot_polyline>(driver.table)(&driver, &line, 2, points, &status);
    freeOutputState(os);
    return r;
}

}  // namespace

TEST(AcceptingDriverDeathTest, ANonFiniteCoordinateOfAClampingInstanceStopsTheRun)
{
    EXPECT_DEATH(polylineThrough(32, {0, 0}, {INFINITY, 5}), "polyline: device coordinate not finite \\(1\\)");
    EXPECT_DEATH(polylineThrough(32, {NAN, 0}, {1, 5}), "polyline: device coordinate not finite \\(0\\)");
}

TEST(AcceptingDriverDeathTest, FiniteOrUnclampedCoordinatesPass)
{
    // Past the clamp range is a derived shape's right (a cell array's
    // fourth corner); without the clamp a far VDC point maps to infinity.
    EXPECT_EQ(polylineThrough(32, {-6e9f, 0}, {6e9f, 5}), 0);
    EXPECT_EQ(polylineThrough(0, {0, 0}, {INFINITY, 5}), 0);
}
#endif
