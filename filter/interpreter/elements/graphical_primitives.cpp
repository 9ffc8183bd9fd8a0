/*
 * Reads the graphical primitive elements and turns their points, data records and tiles into
 * output calls. rsxgpr chooses a reader by element code; the reader pulls chunks through the
 * context's reader table and drives a staged mii function: start, add as often as needed, then
 * finish or discard. Between those calls each primitive keeps its state in a static stage record,
 * where points are made absolute, converted to device points and gathered until they are drawn. A
 * start must therefore come before any add, and a finish or discard has to follow so that the
 * buffers are freed. Tiles follow the same pattern but share the tile array state, which decides
 * between the driver and the interpreter's own drawing.
 */
#include "interpreter/elements/graphical_primitives.h"

#include <cstring>
#include <limits>

#include "interpreter/records/alloc.h"
#include "interpreter/records/colour_tables.h"
#include "interpreter/records/driver_table.h"
#include "output/pipeline/effective_attributes.h"
#include "interpreter/records/element_codes.h"
#include "interpreter/records/errors.h"
#include "interpreter/mapping/geometry.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/readers/reader_table.h"
#include "interpreter/records/output_state.h"
#include "output/pipeline/primitives.h"
#include "output/raster/tiles.h"
#include "interpreter/elements/text_elements.h"
#include "interpreter/records/trace.h"
#include "interpreter/mapping/vdc_mapping.h"

namespace {

InterpreterContext& ctx() { return *currentContext(); }
OutputState& out() { return *currentOutputState(); }
const ReaderTable& rd() { return *ctx().readers; }

// The work area the readers fill: 1024 points in the context's buffer.
constexpr int WorkPoints = PrimitiveWorkBufferSize / int(sizeof(VdcPoint));
// The read loops ask for WorkPoints and take a shorter answer as the end of the list, so this
// number also decides when they stop.
static_assert(WorkPoints == 1024, "the primitive work buffer holds 1024 VDC points");
constexpr int StringChunk = 16384;
constexpr int BitonalRowBytes = 8000000;
constexpr int TileRowBytes = 4000;

VdcPoint* workArea() { return reinterpret_cast<VdcPoint*>(ctx().primitiveBuffer); }

bool suppressed() { return out().suppressElement != 0; }
bool capturing() { return out().apsCapture != 0; }
int* status() { return &out().driverStatus; }

// A closed figure is open and the interpreter gathers it itself.
int collecting()
{
    const OutputState& os = out();
    return ctx().minorState == MinorFigure && (os.device.figureSupport[0] == 0 || (os.driverOverrideBits & OverrideFigures))
               ? 1
               : 0;
}

// The hook writes its status into a local, so closing a sub-path does not disturb the driver
// status that the stages return.
void closeFigureSubPath()
{
    if (auto figure = outputLayerServices()->figure) {
        int local = 0;
        figure(1, nullptr, 0, &local);
    }
}

// Read results: 0 when the count arrived, else the reader's error or -35.
int missing(int r) { return r < 0 ? r : ErrInsufficientData; }

// ---- Point conversion ------------------------------------------------------

// Incremental forms add every point to a base that starts at real (0, 0).
struct PointBase {
    uint8_t incremental;
    VdcPoint base;
};

// Called at every stage start, since the base would otherwise carry on from the last point of the
// previous element.
void startBase(PointBase& b, bool incremental)
{
    b.incremental = incremental ? 1 : 0;
    makeRealVdcPoint(0.0f, 0.0f, &b.base);
}

// In incremental form the base moves with each call: (10,10), (5,0), (0,5) become (10,10),
// (15,10), (15,15). Every point must pass through exactly once and in order, also across chunks.
void absolutePoint(PointBase& b, const VdcPoint& in, VdcPoint* result)
{
    if (b.incremental) {
        addVdcPoints(b.base, in, &b.base);
        *result = b.base;
    } else {
        *result = in;
    }
}

void convertPoints(PointBase& b, int n, const VdcPoint* in, DevicePoint* result)
{
    // Absolute points need no state and are converted in one call. Incremental ones go singly,
    // because each depends on the sum before it.
    if (!b.incremental) {
        vdcToDevPoints(n, in, result);
        return;
    }
    for (int i = 0; i < n; ++i) {
        VdcPoint p;
        absolutePoint(b, in[i], &p);
        vdcToDevPoints(1, &p, &result[i]);
    }
}

// A growable array of device points; counts stay within int32.
struct PointArray {
    DevicePoint* points;
    int32_t count;
    int32_t capacity;
};

template <class T>
int reserveItems(T** items, int32_t* capacity, int64_t needed)
{
    // Growth starts at 64 items and doubles: capacity 0 with 1 needed gives 64, 64 with 65 needed
    // gives 128, and 64 with 1024 needed gives 1024. Only the capacity changes here; the caller
    // keeps its own count.
    if (needed <= *capacity)
        return 0;
    if (needed > std::numeric_limits<int32_t>::max())
        return -1;
    // Doubling keeps point-at-a-time growth linear.
    int64_t grown = int64_t(*capacity) * 2;
    if (grown < 64)
        grown = 64;
    if (grown < needed)
        grown = needed;
    // Doubling can pass the int32 range even though the need does not. The cap is still at least
    // the need, which was tested above.
    if (grown > std::numeric_limits<int32_t>::max())
        grown = std::numeric_limits<int32_t>::max();
    if (growArray(size_t(grown), items) != 0) {
        // If the generous size cannot be had, the exact need is tried once. When both sizes are
        // the same a second attempt would be pointless.
        if (grown == needed || growArray(size_t(needed), items) != 0)
            return -1;
        grown = needed;
    }
    *capacity = int32_t(grown);
    return 0;
}

int reserve(PointArray& a, int64_t needed) { return reserveItems(&a.points, &a.capacity, needed); }

void release(PointArray& a)
{
    kqr_free(a.points);
    a = PointArray{};
}

// Every point equal to the first within the tolerance.
bool allEqual(const DevicePoint* points, int32_t count)
{
    // Each point is compared with the first, not with its neighbour, so a line that creeps on in
    // tiny steps does not count as one dot. A count of 0 or 1 gives true.
    for (int32_t i = 1; i < count; ++i)
        if (pointsDiffer(points[0], points[i]))
            return false;
    return true;
}

const PrimitiveRegionReports& regions() { return *primitiveRegionReports(); }

// Points per run of POLYLINE and DISJOINT POLYLINE: the driver maximum,
// never more than the buffer the points are gathered in holds.
int32_t runLimit(DevicePoint** shared)
{
    OutputState& os = out();
    int32_t limit = os.maxPointsPerCall;
    *shared = outPointBuffer();
    if (*shared && os.outputLayer->pointBufferPoints < limit)
        limit = os.outputLayer->pointBufferPoints;
    // At least 2, because miiline keeps one carried point at the front of a run. With a limit of 1
    // there would be no room beside it and its loop would not advance.
    return limit < 2 ? 2 : limit;
}

// ---- POLYLINE -----------------------------------------------------------------

struct LineStage {
    PointArray own;          // without the instance's point buffer
    // Points either at the output layer's shared buffer or at own.points. Only own is released by
    // the reset; the shared buffer is not this stage's to free.
    DevicePoint* points;
    int32_t count;
    int32_t limit;
    uint8_t shared;
    uint8_t carried;         // points[0] ends a run already drawn
    uint8_t collect;
    PointBase base;
};
// Holds one polyline between the stage calls. lineReset clears it at start, finish and discard.
LineStage line;

void lineReset()
{
    release(line.own);
    line = LineStage{};
}

// Draws a full run in the middle of a line. Points that all coincide become a single dot and are
// not reported as a region.
int lineRun()
{
    if (allEqual(line.points, line.count)) {
        outDot(line.points[0], status());
        return 0;
    }
    if (capturing() && regions().polyline)
        regions().polyline(line.points, line.count);
    outPolyline(line.points, line.count, status(), line.collect);
    return *status();
}

}  // namespace

// Draws a polyline of any length in runs that share their end points. With a limit of 1000 and a
// chunk of 1024, the first 1000 points are stored, then drawn because 24 more do not fit. The last
// of them moves to the front, the 24 follow, and finish draws a run of 25.
int miiline(int stage, int n, const VdcPoint* points)
{
    if (suppressed())
        return 0;
    switch (stage) {
    case StageStart: {
        lineReset();
        outLineAttributes();
        DevicePoint* shared = nullptr;
        line.limit = runLimit(&shared);
        line.shared = shared ? 1 : 0;
        line.points = shared;
        // Decided once at the start, so all runs of the element are treated alike.
        line.collect = uint8_t(collecting());
        startBase(line.base, ctx().element.code == EC_INCRLINE);
        return 0;
    }
    case StageAdd:
        while (n > 0 && points) {
            // A run is drawn before it would exceed the limit; the next run
            // starts at its last point. A chunk longer than the room left
            // is split, so a limit below the chunk size is honoured too.
            if (line.count >= 2 && int64_t(line.count) + n > line.limit) {
                int r = lineRun();
                // The old end point becomes the new first point. Without it there would be a gap
                // between the two runs.
                line.points[0] = line.points[line.count - 1];
                line.count = 1;
                line.carried = 1;
                if (r != 0)
                    return r;
            }
            // The room left is at least 1 here: the count is either 1 or less, with a limit of 2
            // or more, or the whole rest fits. The loop thus always makes progress.
            int k = line.limit - line.count;
            if (k > n)
                k = n;
            if (!line.shared) {
                if (reserve(line.own, int64_t(line.count) + k) != 0)
                    return ErrOutOfMemory;
                // Growing may move the array, so the pointer is taken anew after each reserve.
                line.points = line.own.points;
            }
            convertPoints(line.base, k, points, line.points + line.count);
            line.count += k;
            points += k;
            n -= k;
        }
        return 0;
    case StageFinish: {
        int r = 0;
        // One point left over is a dot only if it is the whole line. A carried point was already
        // drawn as the end of the previous run.
        if (line.count == 1) {
            if (!line.carried)
                outDot(line.points[0], status());
        } else if (line.count >= 2) {
            if (allEqual(line.points, line.count)) {
                outDot(line.points[0], status());
            } else {
                outPolyline(line.points, line.count, status(), line.collect);
                if (capturing() && regions().polyline)
                    regions().polyline(line.points, line.count);
            }
        }
        r = *status();
        lineReset();
        return r;
    }
    // Discard frees the gathered points without drawing them.
    default:
        lineReset();
        return 0;
    }
}

// ---- DISJOINT POLYLINE -------------------------------------------------------

namespace {
struct DisjointStage {
    PointArray own;
    DevicePoint* points;
    int32_t count;
    int32_t limit;
    uint8_t shared;
    uint8_t collect;
    PointBase base;
};
DisjointStage disjoint;

void disjointReset()
{
    release(disjoint.own);
    disjoint = DisjointStage{};
}

// The count goes back to 0 whatever the status, so the next pair is stored at the front of the
// same buffer.
int disjointFlush()
{
    if (disjoint.count == 0)
        return 0;
    if (capturing() && regions().disjointPolyline)
        regions().disjointPolyline(disjoint.points, disjoint.count);
    outDisjointPolyline(disjoint.points, disjoint.count, status(), disjoint.collect);
    disjoint.count = 0;
    return *status();
}
}  // namespace

int miidjline(int stage, int n, const VdcPoint* points)
{
    if (suppressed())
        return 0;
    switch (stage) {
    case StageStart: {
        disjointReset();
        outLineAttributes();
        DevicePoint* shared = nullptr;
        // Pairs are never split between runs.
        disjoint.limit = runLimit(&shared) & ~int32_t(1);
        disjoint.shared = shared ? 1 : 0;
        disjoint.points = shared;
        disjoint.collect = uint8_t(collecting());
        startBase(disjoint.base, ctx().element.code == EC_INCRDISJTLINE);
        return 0;
    }
    case StageAdd:
        // Takes the points two by two. Of an odd number the last is stored alone, with m equal to
        // 1.
        for (int i = 0; points && i < n; i += 2) {
            const int m = n - i >= 2 ? 2 : 1;
            VdcPoint pair[2];
            for (int j = 0; j < m; ++j)
                absolutePoint(disjoint.base, points[i + j], &pair[j]);
            // A pair whose ends coincide is drawn at once as a point and never enters the buffer.
            // Both ends have already gone through absolutePoint, so the base of the incremental
            // form stays right.
            if (m == 2 && !vdcPointsDiffer(pair[0], pair[1])) {
                outPoint(pair[0], 0);
                continue;
            }
            // Tested before storing, so a run never exceeds the limit. A maximum of 1001 is
            // rounded down to 1000: 500 pairs fill the buffer and pair 501 first flushes them.
            if (int64_t(disjoint.count) + m > disjoint.limit) {
                int r = disjointFlush();
                if (r != 0)
                    return r;
            }
            if (!disjoint.shared) {
                if (reserve(disjoint.own, int64_t(disjoint.count) + m) != 0)
                    return ErrOutOfMemory;
                disjoint.points = disjoint.own.points;
            }
            vdcToDevPoints(m, pair, disjoint.points + disjoint.count);
            disjoint.count += m;
        }
        return 0;
    case StageFinish: {
        int r = disjointFlush();
        disjointReset();
        return r;
    }
    default:
        disjointReset();
        return 0;
    }
}

// ---- POLYMARKER --------------------------------------------------------------

namespace {
struct MarkerStage {
    PointArray buffer;
    PointBase base;
};
MarkerStage marker;

void markerReset()
{
    release(marker.buffer);
    marker = MarkerStage{};
}
}  // namespace

int miimarker(int stage, int n, const VdcPoint* points)
{
    if (suppressed())
        return 0;
    // A reference to the static record, not a copy. markerReset assigns into the same object, so b
    // stays valid and then shows the empty buffer.
    PointArray& b = marker.buffer;
    switch (stage) {
    case StageStart:
        markerReset();
        outMarkerAttributes();
        startBase(marker.base, ctx().element.code == EC_INCRMARKER);
        return 0;
    case StageAdd:
        if (n <= 0 || !points)
            return 0;
        if (reserve(b, int64_t(b.count) + n) != 0)
            return ErrOutOfMemory;
        convertPoints(marker.base, n, points, b.points + b.count);
        b.count += n;
        if (b.count > out().maxPointsPerCall) {
            if (capturing() && regions().polymarker)
                regions().polymarker(b.points, b.count);
            // Markers are not joined to each other, so unlike miiline no point is carried over
            // into the next batch.
            outPolymarker(b.points, b.count, status());
            if (*status() == 0)
                b.count = 0;
            return *status();
        }
        return 0;
    case StageFinish: {
        if (b.count > 0) {
            outPolymarker(b.points, b.count, status());
            if (capturing() && regions().polymarker)
                regions().polymarker(b.points, b.count);
        }
        // With nothing drawn here the result is 0, not a status left by some earlier call.
        int r = b.count > 0 ? *status() : 0;
        markerReset();
        return r;
    }
    default:
        markerReset();
        return 0;
    }
}

// ---- POLYGON -----------------------------------------------------------------

namespace {
struct PolygonStage {
    PointArray buffer;
    PointBase base;
    uint8_t collect;
};
PolygonStage polygon;

void polygonReset()
{
    release(polygon.buffer);
    polygon = PolygonStage{};
}
}  // namespace

int miipolygon(int stage, int n, const VdcPoint* points)
{
    if (suppressed())
        return 0;
    PointArray& b = polygon.buffer;
    switch (stage) {
    case StageStart:
        polygonReset();
        polygon.collect = uint8_t(collecting());
        // The sub-path is closed before and after the polygon, so that its points do not join up
        // with what the figure holds around them.
        if (polygon.collect)
            closeFigureSubPath();
        outEdgeAttributes();
        outFillAttributes();
        startBase(polygon.base, ctx().element.code == EC_INCRPOLYGON);
        return 0;
    case StageAdd:
        if (n <= 0 || !points)
            return 0;
        // Never split: filling needs every point.
        if (reserve(b, int64_t(b.count) + n) != 0) {
            vrnTrace("No memory for polygon\n");
            return ErrOutOfMemory;
        }
        convertPoints(polygon.base, n, points, b.points + b.count);
        b.count += n;
        return 0;
    case StageFinish: {
        int r = 0;
        if (b.count > 0) {
            if (capturing() && regions().polygon)
                regions().polygon(b.points, b.count);
            outPolygon(b.points, b.count, status(), FillModeFill, polygon.collect);
            r = *status();
        }
        // Saved first, because polygonReset clears the flag that decides about the closing call
        // below. The discard branch does the same.
        const bool collect = polygon.collect;
        polygonReset();
        if (collect)
            closeFigureSubPath();
        return r;
    }
    default: {
        const bool collect = polygon.collect;
        polygonReset();
        if (collect)
            closeFigureSubPath();
        return 0;
    }
    }
}

// ---- POLYGON SET -------------------------------------------------------------

namespace {
struct PolygonSetStage {
    PointArray points;
    int32_t* flags;
    int32_t flagCapacity;
    PointBase base;
    uint8_t collect;
};
PolygonSetStage polygonSet;

void polygonSetReset()
{
    release(polygonSet.points);
    kqr_free(polygonSet.flags);
    polygonSet = PolygonSetStage{};
}
}  // namespace

// Adds one vertex with its edge flag per call. Points and flags are two arrays with their own
// capacities but one count, so entry i of both belongs to the same vertex.
int miipgset(int stage, const VdcPoint* point, int32_t edgeFlag)
{
    if (suppressed())
        return 0;
    PolygonSetStage& s = polygonSet;
    switch (stage) {
    case StageStart:
        polygonSetReset();
        s.collect = uint8_t(collecting());
        if (s.collect)
            closeFigureSubPath();
        outEdgeAttributes();
        outFillAttributes();
        startBase(s.base, ctx().element.code == EC_INCRPOLYGONSET);
        return 0;
    case StageAdd: {
        if (!point)
            return 0;
        const int64_t needed = int64_t(s.points.count) + 1;
        if (reserve(s.points, needed) != 0) {
            vrnTrace("No memory for polygon set\n");
            return ErrOutOfMemory;
        }
        if (reserveItems(&s.flags, &s.flagCapacity, needed) != 0) {
            vrnTrace("No memory for polygon set edges\n");
            return ErrOutOfMemory;
        }
        convertPoints(s.base, 1, point, s.points.points + s.points.count);
        s.flags[s.points.count] = edgeFlag;
        // Counted only when both arrays had room and both entries are written. If either reserve
        // fails, the count still covers complete vertices only.
        ++s.points.count;
        return 0;
    }
    case StageFinish: {
        int r = 0;
        // Fewer than three vertices enclose no area, so they are dropped without a driver call and
        // the result is 0.
        if (s.points.count > 2 && s.points.points && s.flags) {
            if (capturing() && regions().polygonSet)
                regions().polygonSet(s.points.count, s.points.points, s.flags);
            outPolygonSet(s.points.count, s.points.points, s.flags, status());
            r = *status();
        }
        const bool collect = s.collect;
        polygonSetReset();
        if (collect)
            closeFigureSubPath();
        return r;
    }
    default: {
        const bool collect = s.collect;
        polygonSetReset();
        if (collect)
            closeFigureSubPath();
        return 0;
    }
    }
}

// Fills one polygon through outPolygon with a collect argument of 0, whereas miipolygon passes the
// flag it took at its start. The first parameter is not used.
int fillDecomposedPolygon(void*, int32_t count, const DevicePoint* points, int* status)
{
    return outPolygon(points, count, status, FillModeFill, 0);
}

// ---- GENERALIZED DRAWING PRIMITIVE ------------------------------------------

namespace {
// Filled by two functions: miigdppts stores the identifier and the points, miigdp the data record.
// miigdp then makes the driver call and frees both arrays.
struct GdpStage {
    int32_t identifier;
    PointArray points;
    uint8_t* data;
    int32_t length;
    int32_t capacity;
    PointBase base;
};
GdpStage gdp;

void gdpFreePoints() { release(gdp.points); }

void gdpFreeData()
{
    kqr_free(gdp.data);
    gdp.data = nullptr;
    gdp.length = 0;
    gdp.capacity = 0;
}
}  // namespace

// The mode decides what n means: for -1 it is the identifier, for 1 the number of points, and for
// 0 it is ignored. Mode 0 empties the point list and must come before the first mode 1 call.
void miigdppts(int mode, int n, const VdcPoint* points)
{
    if (suppressed())
        return;
    switch (mode) {
    case -1:
        gdp.identifier = n;
        return;
    case 0:
        gdpFreePoints();
        // This primitive has no incremental form here, so its points are taken as absolute.
        startBase(gdp.base, false);
        return;
    case 1:
        if (n <= 0 || !points)
            return;
        if (reserve(gdp.points, int64_t(gdp.points.count) + n) != 0) {
            vrnTrace("No memory for GDP points.\n");
            return;
        }
        convertPoints(gdp.base, n, points, gdp.points.points + gdp.points.count);
        gdp.points.count += n;
        return;
    default:
        return;
    }
}

void miigdp(int stage, int32_t length, const uint8_t* bytes)
{
    if (suppressed())
        return;
    switch (stage) {
    case StageStart:
        // Only the data is released. The points of this same element were gathered before this
        // stage and must survive until the finish.
        gdpFreeData();
        outEdgeAttributes();
        outFillAttributes();
        outLineAttributes();
        outMarkerAttributes();
        outTextAttributes();
        return;
    case StageAdd:
        if (length <= 0 || !bytes)
            return;
        if (reserveItems(&gdp.data, &gdp.capacity, int64_t(gdp.length) + length) != 0) {
            vrnTrace("No memory for GDP data.\n");
            return;
        }
        std::memcpy(gdp.data + gdp.length, bytes, size_t(length));
        gdp.length += length;
        return;
    case StageFinish:
        // The attribute calls at the start come first, since the driver gets pointers to the
        // output layer's edge, fill, line, marker and text attributes. The points and data are
        // freed right after the call, so they are valid only during it.
        if (auto call = outputDriverEntry<Slot_gdp>()) {
            OutputState& os = out();
            const OutputLayerState& l = *os.outputLayer;
            call(os.driverUser, gdp.identifier, &l.edge, &l.fill, &l.line, &l.marker, &l.text, gdp.points.count,
                 gdp.points.points, gdp.length, gdp.data, status());
        }
        gdpFreePoints();
        gdpFreeData();
        return;
    // Discard also works before any data stage has run; the reader uses it this way to drop a
    // broken point list.
    default:
        gdpFreePoints();
        gdpFreeData();
        return;
    }
}

// ---- POLYSYMBOL --------------------------------------------------------------

namespace {
struct SymbolStage {
    int32_t index;
    PointArray buffer;
    PointBase base;
};
SymbolStage symbol;

void symbolReset()
{
    release(symbol.buffer);
    symbol = SymbolStage{};
}
}  // namespace

int miisymbol(int stage, int n, const VdcPoint* points)
{
    if (suppressed())
        return 0;
    switch (stage) {
    case StageStart:
        symbolReset();
        outSymbolAttributes();
        // At the start n carries the symbol index, not a number of points.
        symbol.index = n;
        startBase(symbol.base, ctx().element.code == EC_INCRSYMBOL);
        return 0;
    case StageAdd: {
        if (n <= 0 || !points)
            return 0;
        // One chunk at a time: each goes to the driver on its own.
        symbol.buffer.count = 0;
        if (reserve(symbol.buffer, n) != 0)
            return ErrOutOfMemory;
        // Always written from the front of the buffer, as the count was set to 0. The base is not
        // reset, so incremental points continue across chunks.
        convertPoints(symbol.base, n, points, symbol.buffer.points);
        symbol.buffer.count = n;
        if (auto call = outputDriverEntry<Slot_polysymbol>()) {
            OutputState& os = out();
            call(os.driverUser, &os.outputLayer->symbol, 1, symbol.index, n, symbol.buffer.points, status());
            return *status();
        }
        return 0;
    }
    // Finish and discard are the same here, because every chunk was sent to the driver when it was
    // added.
    default:
        symbolReset();
        return 0;
    }
}

// ---- Tiles -------------------------------------------------------------------

namespace {
TileArrayState& tileArray() { return *tileArrayState(); }

void toDriverColour(CgmColour colour, TileColour* result)
{
    // The colour is a by-value copy, so the current colour model is stamped on it without changing
    // the caller's colour.
    colour.modelEntry = out().colourModels.current;
    *result = TileColour{};
    setGSLcolor(&colour, &result->index, result->components);
}

bool tileForDriver() { return tileArray().open && tileArray().forDriver; }

// Kept here by miibitile because the data stages receive no descriptor, yet the T.6 decoding at
// the finish needs the padding.
int32_t bitonalPadding = 0;   // row padding of the current BITONAL TILE
int32_t currentBitonalPadding() { return bitonalPadding; }

void countTile()
{
    if (tileArray().open)
        ++tileArray().tileNumber;
}
}  // namespace

void miibitile(BitonalTileRecord* descriptor)
{
    if (suppressed() || !descriptor)
        return;
    // Refused until the driver accepts. If the function returns early because no tile array is
    // open, the data stages then leave the driver alone.
    tileArray().tileRefused = 1;
    tileArray().requestedType = descriptor->compressionType;
    tileArray().deliveredType = descriptor->compressionType;
    bitonalPadding = descriptor->rowPadding;
    if (!tileArray().open)
        return;
    // A record without parameters always shows length 0 and a null pointer, so the driver does not
    // meet a negative length or a stray pointer.
    if (descriptor->parameterLength < 1) {
        descriptor->parameterLength = 0;
        descriptor->parameters = nullptr;
    }
    auto call = outputDriverEntry<Slot_bitonalTile>();
    // 0 means the driver took the tile. The start value 1 stands for refusal, also when there is
    // no driver entry at all.
    int result = 1;
    if (call && tileArray().forDriver) {
        OutputState& os = out();
        if (devHasCompression(descriptor->compressionType))
            result = call(os.driverUser, descriptor, status());
        // When the driver did not take the tile as it arrives, it is offered again in the mode
        // that outBitonalTileMode names, unless that is 0. The type is changed only for this call
        // and then put back, so that outTileDescriptor below sees the arriving type.
        if (result != 0) {
            const int32_t arriving = descriptor->compressionType;
            if (const int delivered = outBitonalTileMode(arriving)) {
                descriptor->compressionType = delivered;
                result = call(os.driverUser, descriptor, status());
                descriptor->compressionType = arriving;
            }
        }
    }
    // The interpreter's own drawing decodes the data as it arrives.
    if (outTileDescriptor(TileKeepBitonal, descriptor) == ErrOutOfMemory)
        vrnError(ErrOutOfMemory);
    tileArray().tileRefused = result != 0 ? 1 : 0;
}

// Sends the data one of three ways: straight to the driver, to the driver after decoding, or to
// the interpreter's own drawing. With decoding, the driver sees a start, one add with the whole
// bitmap and a finish, however many chunks came in.
void miibitiledata(int stage, int32_t bitCount, const uint8_t* bytes)
{
    if (suppressed())
        return;
    auto call = outputDriverEntry<Slot_bitonalTileData>();
    if (call && tileForDriver() && !tileArray().tileRefused) {
        OutputState& os = out();
        const bool decode = tileArray().requestedType == TileT6 && tileArray().deliveredType == TileBitmap;
        if (!decode) {
            call(os.driverUser, stage, bitCount, bytes, status());
        } else if (stage == StageStart) {
            outTileCollect(0, 0, nullptr);
            call(os.driverUser, stage, 0, nullptr, status());
        } else if (stage == StageAdd) {
            if (outTileCollect(1, bitCount, bytes) != 0)
                vrnError(ErrOutOfMemory);
        } else if (stage == StageFinish) {
            // T.6 codes run across chunks: the whole tile is decoded at its end.
            int64_t dataBits = 0;
            const uint8_t* data = outTileCollected(&dataBits);
            uint8_t* bits = nullptr;
            int64_t bitsOut = 0;
            const TileArrayDescriptor* array = outTileArray();
            // The driver takes an int32 bit count, so a larger bitmap is treated like a decoding
            // error: traced and not sent. The finish call below is made all the same, so the
            // driver's start is always matched.
            if (array && outDecodeT6Tile(currentBitonalPadding(), data, dataBits, &bits, &bitsOut) == 0 &&
                bitsOut <= INT32_MAX)
                call(os.driverUser, StageAdd, int32_t(bitsOut), bits, status());
            else
                vrnTrace("error decoding compressed tile.\n");
            kqr_free(bits);
            outTileCollectedFree();
            call(os.driverUser, stage, 0, nullptr, status());
        }
    } else if (tileArray().open) {
        if (outBitonalTileData(stage, bitCount, bytes) == ErrOutOfMemory)
            vrnError(ErrOutOfMemory);
    }
    // Counted once per tile, whichever way its data went, so that the next tile gets the right
    // place.
    if (stage == StageFinish)
        countTile();
}

void miitile(TileRecord* descriptor)
{
    if (suppressed() || !descriptor)
        return;
    tileArray().tileRefused = 1;
    tileArray().requestedType = descriptor->compressionType;
    tileArray().deliveredType = descriptor->compressionType;
    if (!tileArray().open)
        return;
    if (descriptor->parameterLength < 1) {
        descriptor->parameterLength = 0;
        descriptor->parameters = nullptr;
    }
    // The driver is asked once only, and just when the device has this compression. There is no
    // second offer in another mode as in miibitile.
    int result = 1;
    if (tileArray().forDriver && devHasCompression(descriptor->compressionType)) {
        if (auto call = outputDriverEntry<Slot_tile>())
            result = call(out().driverUser, descriptor, status());
    }
    if (outTileDescriptor(TileKeepTile, descriptor) == ErrOutOfMemory)
        vrnError(ErrOutOfMemory);
    tileArray().tileRefused = result != 0 ? 1 : 0;
}

void miitiledata(int stage, int32_t bitCount, const uint8_t* bytes)
{
    if (suppressed())
        return;
    auto call = outputDriverEntry<Slot_tileData>();
    int result = 1;
    if (call && tileForDriver() && !tileArray().tileRefused)
        result = call(out().driverUser, stage, bitCount, bytes, status());
    // A driver result other than 0 passes the same call on to outTileData. miibitiledata, by
    // contrast, does not look at what the driver's data call returns.
    if (result != 0 && tileArray().open) {
        if (outTileData(stage, bitCount, bytes) == ErrOutOfMemory)
            vrnError(ErrOutOfMemory);
    }
    if (stage == StageFinish)
        countTile();
}

// ---- Region reports ----------------------------------------------------------

PrimitiveRegionReports* primitiveRegionReports()
{
    // Static and zeroed, so each report is null until someone sets it. That is why the stages test
    // the pointer before every call.
    static PrimitiveRegionReports reports{};
    return &reports;
}

// ---- Readers -----------------------------------------------------------------

namespace {

// POLYLINE: every chunk to stage 1 and stage 2 in every case; the last read
// result (0 or the error) is the result word.
int rsxLine()
{
    // Reads until a chunk is not full: 2500 points come as 1024, 1024 and 452. With exactly 1024 a
    // second read is needed, which returns 0. The finish also runs after a read error, so the part
    // that arrived is drawn.
    VdcPoint* area = workArea();
    rd().beginPointList();
    miiline(StageStart, 0, nullptr);
    int r = 0;
    for (;;) {
        r = rd().readPointList(WorkPoints, area);
        if (r > 0)
            miiline(StageAdd, r, area);
        if (r < WorkPoints)
            break;
    }
    miiline(StageFinish, 0, nullptr);
    return r < 0 ? r : 0;
}

// POLYMARKER, POLYGON and POLYSYMBOL points: chunks of up to 1024. A read
// error is the result; the stage is then discarded, not finished, so
// nothing gathered is drawn or kept.
using PointStage = int (*)(int stage, int n, const VdcPoint* points);

int readPointChunks(PointStage stage)
{
    VdcPoint* area = workArea();
    for (;;) {
        const int r = rd().readPointList(WorkPoints, area);
        // Returned before the stage is called, so the caller can decide whether to discard or
        // finish.
        if (r < 0)
            return r;
        if (r > 0)
            stage(StageAdd, r, area);
        if (r < WorkPoints)
            return 0;
    }
}

void rsxPointList(PointStage stage, int* result)
{
    rd().beginPointList();
    stage(StageStart, 0, nullptr);
    const int r = readPointChunks(stage);
    if (r < 0) {
        *result = r;
        stage(StageDiscard, 0, nullptr);
        return;
    }
    stage(StageFinish, 0, nullptr);
}

void rsxDisjointLine(int* result)
{
    VdcPoint pair[2];
    miidjline(StageStart, 0, nullptr);
    rd().beginPointList();
    for (;;) {
        // Asks for one pair at a time. A result of 1 is an odd last point: it is still added, and
        // then ends the loop.
        const int r = rd().readPointList(2, pair);
        if (r < 0) {
            *result = r;
            miidjline(StageDiscard, 0, nullptr);
            return;
        }
        if (r == 0)
            break;
        miidjline(StageAdd, r, pair);
        if (r != 2)
            break;
    }
    miidjline(StageFinish, 0, nullptr);
}

void rsxPolygonSet(int* result)
{
    InterpreterContext& c = ctx();
    rd().beginPointList();
    VdcPoint point{};
    int32_t flag = 0;
    int32_t read = 0;
    for (;;) {
        // The loop runs one step behind the reads: the first pass only starts the stage and
        // ignores the arguments, and each later pass adds the vertex read in the pass before. A
        // point whose flag could not be read is therefore never added.
        miipgset(read == 0 ? StageStart : StageAdd, &point, flag);
        int r = rd().readPointList(1, &point);
        // The list may end normally only after two or more vertices. After none or one, the 0
        // falls through to the next test and is reported as insufficient data.
        if (r == 0 && read >= 2)
            break;
        if (r != 1) {
            if (r < 0)
                c.elementError = r;
            else
                *result = ErrInsufficientData;
            break;
        }
        r = rd().readEnums(31, &flag);
        if (r != 1) {
            if (r < 0)
                c.elementError = r;
            else
                *result = ErrInsufficientData;
            break;
        }
        ++read;
    }
    // Runs after errors too: the complete vertices are drawn if there are more than two, and the
    // arrays are freed.
    miipgset(StageFinish, nullptr, 0);
}

void rsxGdp(int* result)
{
    InterpreterContext& c = ctx();
    int32_t identifier = 0;
    int r = rd().readInts(1, &identifier);
    if (r != 1) {
        if (r < 0)
            c.elementError = r;
        else
            *result = ErrInsufficientData;
        return;
    }
    const bool binary = c.encoding == EncodingBinary;
    int32_t n = 0;
    // Only the binary encoding carries a point count. In the others the list ends when a read
    // returns 0.
    if (binary) {
        r = rd().readInts(1, &n);
        if (r != 1) {
            if (r < 0)
                c.elementError = r;
            else
                *result = ErrInsufficientData;
            return;
        }
    }
    // Up to here an error can simply return, since nothing has been gathered. From here on each
    // error path has to discard.
    miigdppts(-1, identifier, nullptr);
    miigdppts(0, n, nullptr);
    rd().beginPointList();
    // The count only bounds the loop: points are taken as they arrive.
    for (int64_t i = 0; !binary || i < n; ++i) {
        VdcPoint point;
        r = rd().readPointList(1, &point);
        // In binary form an end before the promised count is an error: with n of 5 and three
        // points present, the fourth read gives 0 and the element is dropped.
        if (r < 0 || (r == 0 && binary)) {
            // A broken point list is not drawn, and its data record is not
            // read from a position inside the points.
            *result = r < 0 ? r : ErrInsufficientData;
            miigdp(StageDiscard, 0, nullptr);
            return;
        }
        if (r == 0)
            break;
        miigdppts(1, 1, &point);
    }
    miigdp(StageStart, 0, nullptr);
    for (int chunk = 0;; ++chunk) {
        int32_t length = 0;
        char* bytes = nullptr;
        r = rd().readString(StringChunk, &length, &bytes, chunk);
        if (r < 0) {
            kqr_free(bytes);
            *result = r;
            miigdp(StageDiscard, 0, nullptr);
            return;
        }
        if (r == 0) {
            // A missing data record is reported, but the finish below still passes the points to
            // the driver, with data length 0.
            if (chunk == 0)
                *result = ErrDataRecordMissing;
            break;
        }
        miigdp(StageAdd, length, reinterpret_cast<const uint8_t*>(bytes));
        kqr_free(bytes);
        // An empty chunk ends the record as well as a result of 1, so the loop cannot go on
        // reading empty chunks.
        if (length <= 0 || r == 1)
            break;
    }
    miigdp(StageFinish, 0, nullptr);
}

void rsxSymbol(int* result)
{
    int32_t index = 0;
    const int r = rd().readIndexes(&index);
    if (r != 1) {
        if (r < 0)
            ctx().elementError = r;
        else
            *result = ErrInsufficientData;
        return;
    }
    miisymbol(StageStart, index, nullptr);
    rd().beginPointList();
    const int read = readPointChunks(miisymbol);
    if (read < 0)
        *result = read;
    // Chunks already went to the driver: finishing only frees.
    miisymbol(StageFinish, 0, nullptr);
}

// The parameters record of a tile: one chunk, the rest skipped.
int readTileParameters(int32_t* length, char** bytes)
{
    const int r = rd().readString(StringChunk, length, bytes, -1);
    if (r <= 0) {
        // Pointer and length are cleared after freeing, because the caller frees the same pointer
        // again when it abandons the tile.
        kqr_free(*bytes);
        *bytes = nullptr;
        *length = 0;
        return r;
    }
    if (*length < 0)
        *length = 0;
    return 1;
}

// The compressed cells, row chunk by row chunk.
using TileDataStage = void (*)(int stage, int32_t bitCount, const uint8_t* bytes);

void readTileData(int rowBytes, TileDataStage stage, int* result)
{
    stage(StageStart, 0, nullptr);
    for (int chunk = 0;; ++chunk) {
        int32_t bits = 0;
        uint8_t* bytes = nullptr;
        // A result of 2 means that more chunks follow; any other positive result marks the last
        // one. A 0 ends the data without an error, even at the first chunk.
        const int r = rd().readBitmap(rowBytes, &bits, &bytes, chunk);
        if (r <= 0) {
            kqr_free(bytes);
            if (r < 0)
                *result = r;
            break;
        }
        stage(StageAdd, bits, bytes);
        kqr_free(bytes);
        if (r != 2)
            break;
    }
    // The driver's stages are always closed; what arrived is drawn.
    stage(StageFinish, 0, nullptr);
}

// First failure of a descriptor read: its error, else -35.
void noteFailure(int r, int expected, int* failure)
{
    // Only the first failure is kept, as later ones would merely follow from it. A result of 0
    // becomes ErrInsufficientData, while a negative one is kept as it is.
    if (r != expected && *failure == 0)
        *failure = missing(r);
}

// A tile whose descriptor could not be read is not drawn from unread
// fields; it still takes its place in the array.
void abandonTile(int failure, char* parameters, int* result)
{
    *result = failure;
    kqr_free(parameters);
    // Tested here because this path bypasses the mii functions, which otherwise make this test
    // before counting.
    if (!suppressed())
        countTile();
}

void rsxBitonalTile(int* result)
{
    int32_t type = 0;
    int32_t padding = 0;
    CgmColour background{};
    CgmColour foreground{};
    int32_t length = 0;
    char* parameters = nullptr;
    int failure = 0;
    // The fields follow each other in the element, so after a failure the reader no longer stands
    // at the next one and the remaining reads are skipped.
    noteFailure(rd().readIndexes(&type), 1, &failure);
    if (failure == 0)
        noteFailure(rd().readInts(1, &padding), 1, &failure);
    if (failure == 0)
        noteFailure(rd().readDirectColr(0, &background), 1, &failure);
    if (failure == 0)
        noteFailure(rd().readDirectColr(0, &foreground), 1, &failure);
    if (failure == 0)
        noteFailure(readTileParameters(&length, &parameters), 1, &failure);
    if (failure != 0) {
        abandonTile(failure, parameters, result);
        return;
    }
    BitonalTileRecord descriptor{};
    descriptor.compressionType = type;
    descriptor.rowPadding = padding;
    // While output is suppressed the colours stay zero, which does no harm as miibitile returns at
    // once. The cells are still read below, so the element is consumed.
    if (!suppressed()) {
        toDriverColour(background, &descriptor.background);
        toDriverColour(foreground, &descriptor.foreground);
    }
    descriptor.parameterLength = length;
    descriptor.parameters = reinterpret_cast<const uint8_t*>(parameters);
    // The descriptor must go before the data: it settles whether the driver takes the tile, and it
    // stores the row padding.
    miibitile(&descriptor);
    readTileData(BitonalRowBytes, miibitiledata, result);
    // Freed only after the data stages, because the descriptor passed on above points into this
    // memory.
    kqr_free(parameters);
}

void rsxTile(int* result)
{
    int32_t type = 0;
    int32_t padding = 0;
    int32_t precision = 0;
    int32_t length = 0;
    char* parameters = nullptr;
    int failure = 0;
    noteFailure(rd().readIndexes(&type), 1, &failure);
    if (failure == 0)
        noteFailure(rd().readInts(1, &padding), 1, &failure);
    // Here a cell colour precision follows the padding, where a bitonal tile has its two colours.
    if (failure == 0)
        noteFailure(rd().readInts(1, &precision), 1, &failure);
    if (failure == 0)
        noteFailure(readTileParameters(&length, &parameters), 1, &failure);
    if (failure != 0) {
        abandonTile(failure, parameters, result);
        return;
    }
    TileRecord descriptor{};
    descriptor.compressionType = type;
    descriptor.rowPadding = padding;
    descriptor.cellColourPrecision = precision;
    descriptor.parameterLength = length;
    descriptor.parameters = reinterpret_cast<const uint8_t*>(parameters);
    miitile(&descriptor);
    readTileData(TileRowBytes, miitiledata, result);
    kqr_free(parameters);
}

constexpr int FirstPrimitiveCode = EC_LINE;
constexpr int LastPrimitiveCode = EC_TILE;
// Indexed by element code minus EC_LINE. Empty slots are null, and rsxgpr passes over such
// elements.
PrimitiveReader otherReaders[LastPrimitiveCode - FirstPrimitiveCode + 1];

// An element another part reads: passed over, not executed.
void passOver(int* result)
{
    // The element counts as handled: only a failure to reach its end is reported.
    const int r = rd().endElement(0);
    if (r < 0)
        *result = r;
}

}  // namespace

void registerPrimitiveReader(int code, PrimitiveReader reader)
{
    // Codes outside the table are ignored. A later registration replaces an earlier one, and null
    // makes rsxgpr pass over the element again. For a code that has its own case in rsxgpr the
    // entry has no effect.
    if (code >= FirstPrimitiveCode && code <= LastPrimitiveCode)
        otherReaders[code - FirstPrimitiveCode] = reader;
}

void rsxgpr(int* result)
{
    InterpreterContext* c = currentContext();
    // Tested before anything else, since the helpers above dereference these pointers without a
    // check. The result word is left as it was.
    if (!c || !c->readers || !currentOutputState())
        return;
    // The point readers write straight into this buffer through workArea, so without it no
    // primitive is attempted.
    if (!c->primitiveBuffer) {
        *result = ErrOutOfMemory;
        return;
    }
    const int code = c->element.code;
    switch (code) {
    case EC_LINE:
    case EC_INCRLINE:
        *result = rsxLine();
        return;
    case EC_DISJTLINE:
    case EC_INCRDISJTLINE:
        rsxDisjointLine(result);
        return;
    case EC_MARKER:
    case EC_INCRMARKER:
        rsxPointList(miimarker, result);
        return;
    case EC_TEXT:
    case EC_RESTRTEXT:
        rsxText(result);
        return;
    case EC_APNDTEXT:
        rsxAppendText(result);
        return;
    case EC_POLYGON:
    case EC_INCRPOLYGON:
        rsxPointList(miipolygon, result);
        return;
    case EC_POLYGONSET:
    case EC_INCRPOLYGONSET:
        rsxPolygonSet(result);
        return;
    case EC_GDP:
        rsxGdp(result);
        return;
    case EC_SYMBOL:
    case EC_INCRSYMBOL:
        rsxSymbol(result);
        return;
    case EC_BITONALTILE:
        rsxBitonalTile(result);
        return;
    case EC_TILE:
        rsxTile(result);
        return;
    default:
        break;
    }
    // Reached only for codes without a case above. Inside the table range they go to the
    // registered reader or are passed over; outside it they are unrecognized.
    if (code >= FirstPrimitiveCode && code <= LastPrimitiveCode) {
        if (PrimitiveReader reader = otherReaders[code - FirstPrimitiveCode])
            reader(result);
        else
            passOver(result);
        return;
    }
    *result = ErrUnrecognizedElement;
}
