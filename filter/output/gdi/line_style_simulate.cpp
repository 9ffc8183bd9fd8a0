// Dashed lines on the driver side: line types whose GDI pen style would not
// match (wide lines, the decorated and drawn types, private types) are drawn
// dash by dash with a solid pen straight into the metafile DC.
#include <windows.h>

#include <cmath>
#include <cstdlib>

#include "gdi/gdi_driver.h"
#include "gdi/gdi_objects.h"
#include "gdi/gdi_services.h"
#include "lines/dash_pattern.h"
#include "records/alloc.h"
#include "records/errors.h"

namespace {

struct Drawing {
    const LineAttributeRecord* line;
    DashPattern* pattern;
};

int polylineOf(const DevicePoint* points, int32_t count)
{
    POINT* p = GenPoints(points, count);
    if (!p)
        return ErrOutOfMemory;
    Polyline(GslMetafileDc, p, count);
    kqr_free(p);
    return 0;
}

int drawDash(void* context, DevicePoint start, DevicePoint end)
{
    const auto& d = *static_cast<Drawing*>(context);
    DevicePoint shape[DashShapeMaxPoints];
    const int n = dashShape(*d.pattern, start, end, d.line->widthDevice, shape);
    if (n < 2)
        return 0;
    GenLinePen(d.line->lineType, d.line->widthDevice, d.line->colour, 1);
    return polylineOf(shape, n);
}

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
    fill.interiorStyle = 1;
    for (int k = 0; k < 4; ++k)
        fill.colour[k] = d.line->colour[k];
    GenFillBrush(&fill);
    if (shape.kind == DecorationDot) {
        const double c[2] = {shape.centre.x, shape.centre.y};
        Ellipse(GslMetafileDc, LONG(std::floor(c[0] - shape.radius + 0.5)), LONG(std::floor(c[1] - shape.radius + 0.5)),
                LONG(std::floor(c[0] + shape.radius + 0.5)), LONG(std::floor(c[1] + shape.radius + 0.5)));
        return 0;
    }
    POINT* p = GenPoints(shape.triangle, 3);
    if (!p)
        return ErrOutOfMemory;
    Polygon(GslMetafileDc, p, 3);
    kqr_free(p);
    return 0;
}

const LineTypeTableEntry* storedLineType(int32_t lineType)
{
    const LineTypeTableEntry* found = nullptr;
    for (int32_t i = 0; i < GslState.lineTypeCount; ++i)
        if (GslState.lineTypes[i].lineType == lineType)
            found = &GslState.lineTypes[i];   // a later definition replaces an earlier one
    return found;
}

}  // namespace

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
            return polylineOf(points, count);
        }
    } else {
        set = dashPatternStandard(&pattern, DashDriver, line->lineType,
                                  std::abs(GslState.deviceRect[2] - GslState.deviceRect[0]));
    }
    if (set != 0)
        return set == ErrOutOfMemory ? set : 0;
    Drawing d{line, &pattern};
    const DashSink sink{&d, drawDash, drawDecoration};
    const int result = dashWalk(&pattern, points, count, sink);
    dashPatternFree(&pattern);
    return result;
}
