/*
 * Paints a grid of nx by ny colour cells, laid over the parallelogram given by corners p, q and r,
 * from runs of equal colour. A begin call puts the geometry into g_cell, row calls advance its
 * cell counter, and an end call closes the bracket and frees the scratch floats. Because that
 * state is shared, one array must end before another begins. Rows arrive either as colour runs to
 * be converted or as ready floats; both go to the driver's cell array entry or, failing that,
 * become filled quadrilaterals. When band setup succeeds, the colour runs go to the band stages
 * instead.
 */
#include "output/raster/cell_array.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "interpreter/records/alloc.h"
#include "interpreter/records/driver_table.h"
#include "output/pipeline/effective_attributes.h"
#include "interpreter/records/errors.h"
#include "interpreter/mapping/geometry.h"
#include "interpreter/records/output_state.h"
#include "output/pipeline/primitives.h"
#include "interpreter/records/trace.h"
#include "output/raster/image_bands.h"

namespace {

CellArrayState g_cell{};
CellArrayServices g_services{nullptr, imageBandSetup, imageBandStage};
// Scratch space for converted runs, kept from chunk to chunk and released when the array ends.
float* g_runFloats = nullptr;
size_t g_runFloatCapacity = 0;

OutputState& state() { return *currentOutputState(); }
const AttributeBlock& block()
{
    OutputState& os = state();
    return os.currentBlock ? *os.currentBlock : os.currentAttributes;
}

DevicePoint add(DevicePoint a, DevicePoint b) { return {a.x + b.x, a.y + b.y}; }
DevicePoint scaled(DevicePoint a, double k) { return {float(a.x * k), float(a.y * k)}; }

// Draws what is left of a cell array whose corners collapse to a line. The bracket is opened and
// closed even when no polyline service is installed.
void drawLine(const VdcPoint& a, const VdcPoint& b)
{
    OutputState& os = state();
    const VdcPoint line[2] = {a, b};
    os.driverStatus = 0;
    outPrimitiveBracket(BracketBegin, &os.driverStatus);
    if (auto polyline = cellArrayServices()->polyline) {
        polyline(StageStart, 0, nullptr);
        polyline(StageAdd, 2, line);
        polyline(StageFinish, 0, nullptr);
    }
    outPrimitiveBracket(BracketEnd, &os.driverStatus);
}

// Band rectangle of n cells from linear cell a: start, far corner, end of row.
void bandOf(int64_t a, int64_t n, DevicePoint* band)
{
    // Needs nx of at least 1, which the row entry points ensure by returning early for degenerate
    // arrays. With nx 10, cell 23 is column 3 of row 2.
    const int64_t nx = g_cell.nx;
    const int64_t c = a % nx;
    const int64_t r = a / nx;
    const DevicePoint start = add(g_cell.origin, add(scaled(g_cell.column, double(c)), scaled(g_cell.row, double(r))));
    const DevicePoint endOfRow = add(start, scaled(g_cell.column, double(n < nx ? n : nx)));
    // The height is n / nx rounded up: with nx 10, 25 cells give a band 10 wide and 3 rows high,
    // and 4 cells give one 4 wide and 1 high.
    const DevicePoint far = add(endOfRow, scaled(g_cell.row, double((n + nx - 1) / nx)));
    band[0] = start;
    band[1] = far;
    band[2] = endOfRow;
}

bool growRunFloats(size_t floats)
{
    if (floats <= g_runFloatCapacity)
        return true;
    auto* grown = static_cast<float*>(kqr_realloc(g_runFloats, floats * sizeof(float)));
    if (!grown)
        return false;
    // Assigned after the null test, so a failed growth leaves the old buffer and its capacity in
    // place.
    g_runFloats = grown;
    g_runFloatCapacity = floats;
    return true;
}

void freeRunFloats()
{
    kqr_free(g_runFloats);
    g_runFloats = nullptr;
    g_runFloatCapacity = 0;
}

// Ends the bracket that simulateCall left open. Repeated calls do nothing, so each path that may
// end an array can call it.
void closeSimulation()
{
    if (!g_cell.simulating)
        return;
    OutputState& os = state();
    outPrimitiveBracket(BracketEnd, &os.driverStatus);
    os.attributeChangeBits |= 0x08 | 0x10;
    g_cell.simulating = 0;
}

// One filled quadrilateral per run; transparent runs are skipped.
void simulateCall(int64_t firstCell, int32_t runCount, const float* floats)
{
    OutputState& os = state();
    OutputLayerState& layer = *os.outputLayer;
    if (!g_cell.simulating) {
        // Set up once per array: solid style and hidden edges go out before the bracket opens, and
        // the bracket then stays open across calls until closeSimulation.
        layer.fill.interiorStyle = InteriorSolid;
        layer.fill.changeBits |= FillBitStyle;
        layer.edge.visibility = 0;
        layer.edge.changeBits |= EdgeBitVisibility;
        outSendEdgeAttributes();
        outPrimitiveBracket(BracketBegin, &os.driverStatus);
        g_cell.simulating = 1;
    }
    const bool polygon = hasDriverEntry<Slot_polygon>(os.driver);
    const int per = g_cell.floatsPerColour;
    int64_t at = firstCell;
    for (int32_t i = 0; i < runCount; ++i) {
        const float* run = floats + size_t(i) * size_t(per);
        double rounded = std::floor(double(run[0]) + 0.5);
        // Written as a negated test so that a NaN count becomes 0 as well as a negative one.
        if (!(rounded > 0))
            rounded = 0;
        // Capped while still a double, so a huge count cannot overflow the conversion to an
        // integer.
        const int64_t n = rounded > g_cell.nx ? g_cell.nx : int64_t(rounded);
        if (n == 0)
            continue;
        DevicePoint band[3];
        bandOf(at, n, band);
        // Advanced before the transparency test, because a skipped run still occupies its cells.
        // From cell 20, runs of 3 and 2 start at cells 20 and 23 whether or not the first is
        // drawn.
        at += n;
        const FillAttributeRecord& fill = layer.fill;
        bool transparent = false;
        // Colours are compared exactly, by index when a run has two floats and by all three
        // components when it has four.
        if (fill.transparentCellIndicator) {
            if (per == 2)
                transparent = int32_t(run[1]) == fill.transparentCellIndex;
            else
                transparent = run[1] == fill.transparentCellColour[0] && run[2] == fill.transparentCellColour[1] &&
                              run[3] == fill.transparentCellColour[2];
        }
        if (transparent)
            continue;
        if (per == 2) {
            layer.fill.colourIndex = int32_t(run[1]);
            colrIndexToGsl(layer.fill.colourIndex, layer.fill.colour);
        } else {
            layer.fill.colourIndex = -1;
            layer.fill.colour[0] = run[1];
            layer.fill.colour[1] = run[2];
            layer.fill.colour[2] = run[3];
        }
        layer.fill.changeBits |= FillBitColour;
        outSendFillAttributes();
        if (polygon) {
            // The outline is closed, hence five points. As n lies between 1 and nx, the band is
            // one row high, so the fourth corner is the start plus one row.
            const DevicePoint quad[5] = {band[0], band[2], band[1], add(band[0], g_cell.row), band[0]};
            int status = 0;
            outPolygon(quad, 5, &status, FillModeFill, 0);
        }
    }
}

// One call of `cells` cells: the driver's cellArray entry, the simulation
// when it is absent, forbidden or refuses.
void sendCall(int64_t cells, int32_t runCount, const float* floats)
{
    OutputState& os = state();
    const int per = g_cell.floatsPerColour;
    DevicePoint band[3];
    const int64_t first = g_cell.cellsDone;
    bandOf(first, cells, band);
    // The counter saturates at the 32-bit limit instead of wrapping.
    g_cell.cellsDone = int32_t(std::min<int64_t>(first + cells, INT32_MAX));
    // The product is taken in 64 bits because nx * ny may not fit in 32. For 10 by 3 cells, the
    // third call of 10 reaches 30 and raises the last-call flag before the driver is called, so
    // the driver sees it with the final cells.
    if (int64_t(g_cell.cellsDone) >= int64_t(g_cell.nx) * g_cell.ny)
        g_cell.flags[1] = 1;

    // Starts as a refusal, so a missing or forbidden driver entry leads to the simulation just as
    // a nonzero answer does.
    int answer = 1;
    auto call = driverEntry<Slot_cellArray>(os.driver);
    if (call && !(os.driverOverrideBits & OverrideFilledShapes)) {
        const DevicePoint corners[3] = {g_cell.p, g_cell.q, g_cell.r};
        int status = 0;
        answer = call(os.driverUser, corners, band, g_cell.nx, g_cell.ny, 1, floats, runCount * per,
                      g_cell.localColourPrecision, g_cell.axisAligned, g_cell.flags, &status);
    }
    if (answer != 0) {
        simulateCall(first, runCount, floats);
        os.attributeChangeBits |= 0x08;
    }
    // The first-call flag has now been passed on and must not reach later calls.
    g_cell.flags[0] = 0;
    if (g_cell.flags[1])
        closeSimulation();
}

}  // namespace

const CellArrayState* outCellArrayState() { return &g_cell; }
CellArrayServices* cellArrayServices() { return &g_services; }

int outCellArrayBegin(const CellArrayRecord* record)
{
    OutputState& os = state();
    if (os.suppressElement || !record)
        return 0;
    // A bracket left open by a previous array must end before g_cell is overwritten.
    closeSimulation();
    g_cell.bandPath = 0;
    g_cell.degenerate = 0;
    g_cell.rememberedModel = -1;
    g_cell.nx = record->nx;
    g_cell.ny = record->ny;
    if (record->nx < 1 || record->ny < 1) {
        g_cell.degenerate = 1;
        return 0;
    }

    VdcPoint centre{};
    VdcValue radius{};
    // Only the return value matters here; centre and radius are discarded. Nonzero results draw a
    // point or a line in place of the cells and mark the array degenerate, so later rows are
    // ignored, but the setup below still runs.
    switch (arc3ptCentre(record->p, record->q, record->r, &centre, &radius)) {
    case 0:
        break;
    case 3:
        g_cell.degenerate = 1;
        outPoint(record->p, 0);
        break;
    case 2:
        g_cell.degenerate = 1;
        drawLine(record->p, record->q);
        break;
    default:
        g_cell.degenerate = 1;
        drawLine(record->p, record->r);
        break;
    }

    outTransparentCellColour();
    vdcToDevPoints(1, &record->p, &g_cell.p);
    vdcToDevPoints(1, &record->q, &g_cell.q);
    vdcToDevPoints(1, &record->r, &g_cell.r);
    g_cell.localColourPrecision = record->localColourPrecision;
    g_cell.representationMode = record->representationMode;

    const DevicePoint p = g_cell.p, q = g_cell.q, r = g_cell.r;
    const float dot = (r.x - p.x) * (r.x - q.x) + (r.y - p.y) * (r.y - q.y);
    // Aligned means a right angle at r with one side vertical. For p (0,0), q (10,5), r (10,0),
    // the dot product is 0 and r shares its x with q, giving 1.
    g_cell.axisAligned = !notZeroEps(dot) && (!notZeroEps(r.x - p.x) || !notZeroEps(r.x - q.x)) ? 1 : 0;

    if (os.apsCapture && g_services.apsRegion) {
        if (g_cell.axisAligned) {
            const DevicePoint outline[2] = {p, q};
            g_services.apsRegion(outline, 2, 1);
        } else {
            // The fourth corner of the parallelogram is p + q - r.
            const DevicePoint outline[4] = {p, r, q, {p.x + q.x - r.x, p.y + q.y - r.y}};
            g_services.apsRegion(outline, 4, 0);
        }
    }

    g_cell.origin = p;
    // Columns step from p towards r, rows from r towards q. With p (0,0), r (10,0), q (10,5) and 5
    // by 5 cells, the steps are (2,0) and (0,1), so cell 7 starts at (4,1).
    g_cell.column = {(r.x - p.x) / float(g_cell.nx), (r.y - p.y) / float(g_cell.nx)};
    g_cell.row = {(q.x - r.x) / float(g_cell.ny), (q.y - r.y) / float(g_cell.ny)};
    // Saved before the local precision is fitted, so the finish stage can put this model back.
    g_cell.rememberedModel = os.colourModels.current;
    if (record->localColourPrecision > 0)
        fitColrValueExtent(record->localColourPrecision);

    if (!g_cell.degenerate && g_services.bandSetup)
        g_cell.bandPath = g_services.bandSetup() ? 1 : 0;
    return 0;
}

int outCellArrayRows(int stage, int32_t runCount, const ColourRun* runs)
{
    OutputState& os = state();
    // Handled ahead of the suppress and degenerate tests, so the bracket, buffer and colour model
    // are cleaned up for those arrays too.
    if (stage == CellStageFinish) {
        if (!os.suppressElement && !g_cell.degenerate && g_cell.bandPath && g_services.bandStage)
            g_services.bandStage(stage, 0, nullptr);
        closeSimulation();
        freeRunFloats();
        // The colour model of a local precision ends with the array.
        if (g_cell.rememberedModel >= 0 && g_cell.rememberedModel < os.colourModels.count)
            os.colourModels.current = g_cell.rememberedModel;
        g_cell.rememberedModel = -1;
        return 0;
    }
    if (os.suppressElement || g_cell.degenerate)
        return 0;
    if (g_cell.bandPath && g_services.bandStage)
        return g_services.bandStage(stage, runCount, runs);

    if (stage == CellStageStart) {
        g_cell.cellsDone = 0;
        g_cell.flags[0] = 1;
        g_cell.flags[1] = 0;
        const bool direct = block().colourSelectionMode == 1;
        // Four floats are a count and three components, two are a count and an index. Components
        // are chosen when the driver takes no indices, or when it takes both and the selection
        // mode is 1.
        g_cell.floatsPerColour = !os.colourIndexFlag || (os.colourComponentFlag && direct) ? 4 : 2;
        return 0;
    }
    if (stage != CellStageChunk || runCount <= 0 || !runs)
        return 0;

    // colrEntryToGsl may write four floats whatever the driver takes.
    if (size_t(runCount) > SIZE_MAX / (4 * sizeof(float)) || !growRunFloats(size_t(runCount) * 4)) {
        vrnTrace("No memory for RL floats.\n");
        return ErrOutOfMemory;
    }
    const int per = g_cell.floatsPerColour;
    int64_t cells = 0;
    for (int32_t i = 0; i < runCount; ++i) {
        ColourRun run = runs[i];
        run.colour.modelEntry = os.colourModels.current;
        float converted[4];
        // A conversion of the wrong size drops the whole chunk: nothing is sent and cellsDone
        // stays where it was.
        if (colrEntryToGsl(&run, converted) != per) {
            const char* text = nullptr;
            vrnErrMsg(ErrCellArrayColours, &text);
            vrnTrace(text ? text : "");
            return 0;
        }
        std::memcpy(g_runFloats + size_t(i) * size_t(per), converted, size_t(per) * sizeof(float));
        if (run.count > 0)
            cells += run.count;
    }
    // One call covers at most one row: with nx 10, runs of 6 and 7 add up to 13 but count as 10,
    // and the next call starts on the following row.
    if (cells > g_cell.nx)
        cells = g_cell.nx;

    sendCall(cells, runCount, g_runFloats);
    return 0;
}

// Device-space counterpart of the begin and start stages together: it also resets the counter and
// flags, so float rows can follow directly. Corners come in the order p, q, r.
void outCellArrayBeginDevice(const DevicePoint* corners, int32_t nx, int32_t ny)
{
    OutputState& os = state();
    closeSimulation();
    g_cell.bandPath = 0;
    g_cell.degenerate = nx < 1 || ny < 1 ? 1 : 0;
    g_cell.rememberedModel = -1;
    g_cell.nx = nx;
    g_cell.ny = ny;
    g_cell.p = corners[0];
    g_cell.q = corners[1];
    g_cell.r = corners[2];
    g_cell.localColourPrecision = 0;
    g_cell.representationMode = 0;
    const DevicePoint p = g_cell.p, q = g_cell.q, r = g_cell.r;
    const float dot = (r.x - p.x) * (r.x - q.x) + (r.y - p.y) * (r.y - q.y);
    g_cell.axisAligned = !notZeroEps(dot) && (!notZeroEps(r.x - p.x) || !notZeroEps(r.x - q.x)) ? 1 : 0;
    g_cell.origin = p;
    // Degenerate sizes do not return early here, so the divisor falls back to 1 to avoid dividing
    // by zero.
    g_cell.column = {(r.x - p.x) / float(nx > 0 ? nx : 1), (r.y - p.y) / float(nx > 0 ? nx : 1)};
    g_cell.row = {(q.x - r.x) / float(ny > 0 ? ny : 1), (q.y - r.y) / float(ny > 0 ? ny : 1)};
    g_cell.cellsDone = 0;
    g_cell.flags[0] = 1;
    g_cell.flags[1] = 0;
    g_cell.floatsPerColour = os.colourIndexFlag && !os.colourComponentFlag ? 2 : 4;
}

// Gives the stride in which outCellArrayFloatRow reads its runs, so ask after the begin call has
// set it.
int32_t outCellArrayFloatsPerColour() { return g_cell.floatsPerColour; }

int outCellArrayFloatRow(int32_t runCount, const float* runs)
{
    if (g_cell.degenerate || runCount <= 0 || !runs)
        return 0;
    const int per = g_cell.floatsPerColour;
    // Counts are capped at nx: the sum stops there, so it stays below 2^32
    // and runs in 32-bit arithmetic, far faster than 64 on 32-bit x86; a
    // count of 2^31 or more reaches nx at once.
    const uint32_t nx = uint32_t(g_cell.nx);
    uint32_t cells = 0;
    for (int32_t i = 0; i < runCount && cells < nx; ++i) {
        const float count = runs[size_t(i) * size_t(per)];
        // Skips zero, negative and NaN counts.
        if (!(count > 0))
            continue;
        if (count >= 2147483648.0f) {
            cells = nx;
            break;
        }
        // The fraction is cut off; the test above keeps the value within the range of the cast.
        cells += uint32_t(int32_t(count));
    }
    // All runs are passed on in place, even if the sum reached nx before the last one.
    sendCall(cells < nx ? cells : nx, runCount, runs);
    return 0;
}

// No colour model is restored, since the device begin remembers none.
void outCellArrayEndDevice()
{
    closeSimulation();
    freeRunFloats();
}
