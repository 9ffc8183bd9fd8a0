// Standard line types 2 to 15 in the output layer: each dash is a solid
// polyline, line-end decorations go to the driver's circle and polygon
// entries, all in the line's colour.
#include <cstring>

#include "output/lines/dash_pattern.h"
#include "output/lines/line_types.h"
#include "output/pipeline/primitives.h"
#include "interpreter/records/attribute_block.h"
#include "interpreter/records/output_state.h"

namespace {

// Looked up on each call, so these follow whichever output state is current at that moment.
OutputState& state() { return *currentOutputState(); }
OutputLayerState& layer() { return *state().outputLayer; }

// What the two sink callbacks share through DashSink's context pointer. The driver's entries and
// outPolyline write to the one status, and both callbacks return it, so the first nonzero value
// ends the walk.
struct Drawing {
    void* user;
    DashPattern* pattern;
    float width;
    EdgeAttributeRecord invisibleEdge;
    int status;
};

int drawDash(void* context, DevicePoint start, DevicePoint end)
{
    auto& d = *static_cast<Drawing*>(context);
    DevicePoint shape[DashShapeMaxPoints];
    const int n = dashShape(*d.pattern, start, end, d.width, shape);
    // dashShape gives 0 points for a dash that is not drawn; status is still returned then, so the
    // walk goes on.
    if (n >= 2)
        outPolyline(shape, n, &d.status, 0);
    return d.status;
}

int drawDecoration(void* context, DevicePoint tip, DevicePoint other, int kind)
{
    auto& d = *static_cast<Drawing*>(context);
    const DecorationShape shape = decorationShape(*d.pattern, tip, other, kind, d.width);
    // The dash part is drawn before its arrow or dot, and a failure there skips the decoration.
    if (drawDash(context, shape.dashFrom, shape.dashTo) != 0)
        return d.status;
    OutputState& os = state();
    if (shape.kind == DecorationDot) {
        if (auto circle = driverEntry<Slot_circle>(os.driver))
            circle(d.user, &d.invisibleEdge, &layer().fill, &shape.centre, shape.radius, &d.status);
    } else if (shape.kind == DecorationArrow) {
        if (auto polygon = driverEntry<Slot_polygon>(os.driver))
            polygon(d.user, &d.invisibleEdge, &layer().fill, 3, shape.triangle, &d.status);
    }
    return d.status;
}

}  // namespace

int outLineTypeSimulate(void* user, const DevicePoint* points, int32_t count, const LineAttributeRecord* line)
{
    if (!points || count < 2 || !line)
        return 0;
    OutputState& os = state();
    // The copy keeps the type, colour and width as they came in, because L.line is changed below
    // and line may point at that record.
    const LineAttributeRecord copy = *line;
    DashPattern pattern;
    // Done before any attribute is touched, so returning here leaves the layer's records as they
    // were.
    if (dashPatternStandard(&pattern, DashOutputLayer, copy.lineType, int32_t(os.deviceWidth)) != 0)
        return 0;

    // Decorations are filled in the line colour; the dashes are solid.
    OutputLayerState& L = layer();
    L.fill.interiorStyle = InteriorSolid;
    std::memcpy(L.fill.colour, copy.colour, sizeof L.fill.colour);
    L.fill.colourIndex = copy.colourIndex;
    L.fill.changeBits |= FillBitStyle | FillBitColour;
    outSendFillAttributes();
    // The fill was altered for the decorations, so the next area primitive has to send its own
    // fill and edge again.
    os.attributeChangeBits |= ChangeFill | ChangeEdge;
    L.line.lineType = 1;
    L.line.changeBits |= LineBitType;
    outSendLineAttributes();
    os.attributeChangeBits |= ChangeLine;

    // L.edge is copied into Drawing, so clearing the visibility below hides outlines of
    // decorations without changing the layer's edge.
    Drawing d{user, &pattern, copy.widthDevice, L.edge, 0};
    d.invisibleEdge.visibility = 0;
    const DashSink sink{&d, drawDash, drawDecoration};
    const int result = dashWalk(&pattern, points, count, sink, &L.dashElements);
    dashPatternFree(&pattern);
    // The next piece of the same primitive is refused and dashed again.
    L.line.lineType = copy.lineType;
    L.line.changeBits |= LineBitType;
    return result;
}
