// Dashed lines on the driver side: line types whose GDI pen style would not
// match (wide lines, the decorated and drawn types, private types) are drawn
// dash by dash with a solid pen straight into the metafile DC.
#include <windows.h>

#include <cmath>
#include <cstdlib>

#include "output/gdi/gdi_driver.h"
#include "output/gdi/gdi_objects.h"
#include "output/gdi/gdi_services.h"
#include "output/gdi/guard_band.h"
#include "output/lines/dash_pattern.h"
#include "interpreter/records/alloc.h"
#include "interpreter/records/errors.h"
#include "interpreter/records/output_state.h"

namespace {

// The context that dashWalk passes back to drawDash and drawDecoration. Both pointers are borrowed
// from LineStyleSimulate, so neither may be released before the walk ends.
struct Drawing {
    const LineAttributeRecord* line;
    DashPattern* pattern;
};

int polylineOf(const DevicePoint* points, int32_t count, float width)
{
    return GuardedPolyline(points, count, width) != 0 ? ErrOutOfMemory : 0;
}

// Turns one dash into a shape and draws it as a polyline. A shape of fewer than two points draws
// nothing and returns 0, just as a drawn dash does.
int drawDash(void* context, DevicePoint start, DevicePoint end)
{
    const auto& d = *static_cast<Drawing*>(context);
    DevicePoint shape[DashShapeMaxPoints];
    const int n = dashShape(*d.pattern, start, end, d.line->widthDevice, shape);
    if (n < 2)
        return 0;
    // The pen is set again for every dash, because drawDecoration leaves a pen of width -1 behind.
    GenLinePen(d.line->lineType, d.line->widthDevice, d.line->colour, 1);
    return polylineOf(shape, n, d.line->widthDevice);
}

// Draws the decoration's own piece of dash through drawDash first, then the dot or triangle over
// it. An error, or a decoration without a shape, ends the work after the dash.
int drawDecoration(void* context, DevicePoint tip, DevicePoint other, int kind)
{
    const auto& d = *static_cast<Drawing*>(context);
    const DecorationShape shape = decorationShape(*d.pattern, tip, other, kind, d.line->widthDevice);
    const int r = drawDash(context, shape.dashFrom, shape.dashTo);
    if (r != 0 || shape.kind == DecorationNone)
        return r;
    // Filled in the line colour, without outline.
    GenLinePen(d.line->lineType, -1.0f, d.line->colour, 1);
    FillAttributeRecord fill{};
    fill.interiorStyle = InteriorSolid;
    for (int k = 0; k < 4; ++k)
        fill.colour[k] = d.line->colour[k];
    GenFillBrush(&fill);
    if (shape.kind == DecorationDot) {
        const double c[2] = {shape.centre.x, shape.centre.y};
        // floor(v + 0.5) rounds negative coordinates in the same direction as positive ones. A
        // centre of 10.3 with radius 2 gives the edges 8 and 12.
        Ellipse(GslMetafileDc, LONG(std::floor(c[0] - shape.radius + 0.5)), LONG(std::floor(c[1] - shape.radius + 0.5)),
                LONG(std::floor(c[0] + shape.radius + 0.5)), LONG(std::floor(c[1] + shape.radius + 0.5)));
        return 0;
    }
    int32_t n = 0;
    // Null means that memory ran out; a block with n of 0 means there is nothing to draw, and it
    // still has to be freed.
    POINT* p = GuardPolygon(CurrentGuardBand(0.0f), shape.triangle, 3, &n);
    if (!p)
        return ErrOutOfMemory;
    if (n > 0)
        Polygon(GslMetafileDc, p, n);
    kqr_free(p);
    return 0;
}

// Scans the whole table instead of stopping at the first match, so that the last definition wins.
// The result points into GslState and is not a copy.
const LineTypeTableEntry* storedLineType(int32_t lineType)
{
    const LineTypeTableEntry* found = nullptr;
    for (int32_t i = 0; i < GslState.lineTypeCount; ++i)
        if (GslState.lineTypes[i].lineType == lineType)
            found = &GslState.lineTypes[i];   // a later definition replaces an earlier one
    return found;
}

}  // namespace

// Negative line types come from the stored definitions, all others from the standard patterns. A
// negative type without a definition draws nothing and returns 0.
int LineStyleSimulate(const DevicePoint* points, int32_t count, const LineAttributeRecord* line)
{
    if (!points || count < 2 || !line)
        return 0;
    DashPattern pattern;
    int set = -1;
    if (line->lineType < 0) {
        const LineTypeTableEntry* stored = storedLineType(line->lineType);
        if (!stored)
            return 0;
        set = dashPatternFromWeights(&pattern, DashDriver, line->lineType, stored->lengths, stored->count,
                                     stored->cycleLength);
        if (set == -1) {
            // A definition that gives no dashes: the line is drawn plain.
            GenLinePen(line->lineType, line->widthDevice, line->colour, 1);
            return polylineOf(points, count, line->widthDevice);
        }
    } else {
        set = dashPatternStandard(&pattern, DashDriver, line->lineType,
                                  std::abs(GslState.deviceRect[2] - GslState.deviceRect[0]));
    }
    // Only a lack of memory is reported; any other failure to set up a pattern returns 0 with
    // nothing drawn.
    if (set != 0)
        return set == ErrOutOfMemory ? set : 0;
    Drawing d{line, &pattern};
    const DashSink sink{&d, drawDash, drawDecoration};
    OutputState* os = currentOutputState();
    const int result = dashWalk(&pattern, points, count, sink, os ? &os->outputLayer->dashElements : nullptr);
    // Freed whatever the walk returned, and not earlier, since d points at the pattern.
    dashPatternFree(&pattern);
    return result;
}
