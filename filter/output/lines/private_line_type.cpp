// Private (negative) line types: the dashes of a LINE AND EDGE TYPE
// DEFINITION, scaled to its repeat length, starting at the LINE TYPE INITIAL
// OFFSET, drawn as disjoint solid pieces.
#include <cmath>
#include <cstring>

#include "output/lines/dash_pattern.h"
#include "output/lines/line_types.h"
#include "interpreter/mapping/geometry.h"
#include "output/pipeline/primitives.h"
#include "interpreter/records/alloc.h"
#include "interpreter/records/attribute_block.h"
#include "interpreter/records/errors.h"
#include "interpreter/records/output_state.h"

namespace {

OutputState& state() { return *currentOutputState(); }

// Dash pairs are handed to the driver in batches.
constexpr int BatchPoints = 128;

struct Batch {
    DevicePoint points[BatchPoints];
    int32_t count;
    int* status;
};

int flush(Batch& b)
{
    if (b.count >= 2)
        outDisjointPolyline(b.points, b.count, b.status, 0);
    b.count = 0;
    return *b.status;
}

int addDash(void* context, DevicePoint start, DevicePoint end)
{
    auto& b = *static_cast<Batch*>(context);
    if (b.count + 2 > BatchPoints && flush(b) != 0)
        return *b.status;
    b.points[b.count++] = start;
    b.points[b.count++] = end;
    return 0;
}

// The element lengths in device units; false when the definition cannot
// give dashes (checked before anything is walked).
bool deviceLengths(const LineTypeDefinition& def, double* lengths)
{
    if (def.dashCount < 1 || !def.dashElements)
        return false;
    double sum = 0.0;
    for (int32_t i = 0; i < def.dashCount; ++i) {
        if (def.dashElements[i] < 0)
            return false;
        sum += def.dashElements[i];
    }
    const double cycle = vdcToDevLength(def.repeatLength);
    if (!(sum > 0.0) || !(cycle > 0.0) || !std::isfinite(cycle))
        return false;
    for (int32_t i = 0; i < def.dashCount; ++i)
        lengths[i] = double(def.dashElements[i]) * cycle / sum;
    return true;
}

// Where the initial offset f (0 < f <= 1) of the cycle falls.
void startPhase(DashPattern* pattern, double cycle, float offset)
{
    pattern->startIndex = 0;
    pattern->startRemainder = 0.0f;
    if (!(offset > 0.0f && offset <= 1.0f))
        return;
    const double target = double(offset) * cycle;
    double sum = 0.0;
    for (int32_t i = 0; i < pattern->count; ++i) {
        sum += pattern->lengths[i];
        if (sum > target) {
            pattern->startIndex = i;
            pattern->startRemainder = float(sum - target);
            return;
        }
    }
}

}  // namespace

int outPrivateLineType(void* user, LineAttributeRecord* line, int32_t count, const DevicePoint* points, int* status)
{
    (void)user;
    if (!line || line->lineType >= 0 || count < 2 || !points)
        return 0;
    const LineTypeDefinition* def = findLineTypeDef(line->lineType);
    if (!def)
        return 0;
    auto* lengths = static_cast<double*>(kqr_calloc(size_t(def->dashCount > 0 ? def->dashCount : 1), sizeof(double)));
    if (!lengths)
        return 0;
    const float offset = line->typeInitialOffset;
    DashPattern pattern{};
    const bool usable = deviceLengths(*def, lengths) &&
                        dashPatternFromLengths(&pattern, DashOutputLayer, line->lineType, lengths, def->dashCount) == 0;
    double cycle = 0.0;
    if (usable)
        for (int32_t i = 0; i < pattern.count; ++i)
            cycle += pattern.lengths[i];
    kqr_free(lengths);

    const int32_t type = line->lineType;
    line->lineType = 1;
    line->changeBits |= LineBitType;
    outSendLineAttributes();
    state().attributeChangeBits |= ChangeLine;

    if (!usable) {
        outPolyline(points, count, status, 0);
        line->lineType = type;
        line->changeBits |= LineBitType;
        return 0;
    }
    startPhase(&pattern, cycle, offset);
    Batch batch;
    batch.count = 0;
    batch.status = status;
    *status = 0;
    const DashSink sink{&batch, addDash, nullptr};
    if (dashWalk(&pattern, points, count, sink, &state().outputLayer->dashElements) == 0)
        flush(batch);
    dashPatternFree(&pattern);
    // The next piece of the same primitive is refused and dashed again.
    line->lineType = type;
    line->changeBits |= LineBitType;
    return 0;
}

void installLineTypeServices()
{
    OutputLayerServices* s = outputLayerServices();
    s->lineTypeSimulate = outLineTypeSimulate;
    s->privateLineType = outPrivateLineType;
}
