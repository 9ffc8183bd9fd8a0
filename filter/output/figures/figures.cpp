/*
 * Collects the points of one closed figure, with an edge flag for each, and draws them as a single
 * polygon set when the figure ends. outFigure drives this on the shared figure: the begin stage
 * empties it, the add and close stages append batches, and the end stage draws and empties it
 * again. If an edge attribute change is pending, add first moves the edges gathered so far into a
 * snapshot, which outFigureSavedEdges draws after the polygon set. That still needs the points, so
 * discard comes last.
 */
#include "output/figures/figures.h"

#include <cstring>

#include "output/pipeline/primitives.h"
#include "output/structures/aps_regions.h"
#include "interpreter/records/alloc.h"
#include "interpreter/records/attribute_block.h"
#include "interpreter/records/errors.h"
#include "interpreter/records/output_state.h"

namespace {

struct FigureEdgeSnapshot {
    int32_t first;
    int32_t end;   // exclusive
    EdgeAttributeRecord edge;
    int32_t* flags;   // end - first, owned
};

// One figure is collected at a time (one import runs at a time).
struct FigureState {
    DevicePoint* points;
    int32_t* flags;
    int32_t count;
    int32_t capacity;
    int32_t started;
    DevicePoint firstPoint;
    DevicePoint lastPoint;
    FigureEdgeSnapshot* snapshots;
    int32_t snapshotCount;
    int32_t snapshotCapacity;
};

FigureState figure;

OutputState& state() { return *currentOutputState(); }
OutputLayerState& layer() { return *state().outputLayer; }

void releaseSnapshots()
{
    for (int32_t i = 0; i < figure.snapshotCount; ++i)
        kqr_free(figure.snapshots[i].flags);
    kqr_free(figure.snapshots);
    figure.snapshots = nullptr;
    figure.snapshotCount = 0;
    figure.snapshotCapacity = 0;
}

void discard()
{
    kqr_free(figure.points);
    kqr_free(figure.flags);
    figure.points = nullptr;
    figure.flags = nullptr;
    figure.count = 0;
    figure.capacity = 0;
    figure.started = 0;
    releaseSnapshots();
}

// Room for extra more points; false when out of memory or beyond int32.
bool reserve(int32_t extra)
{
    const int64_t needed = int64_t(figure.count) + extra;
    if (needed > INT32_MAX - 1)
        return false;
    if (needed <= figure.capacity)
        return true;
    // Doubles to avoid frequent regrowth: a capacity of 64 becomes 128 when 100 points are needed,
    // but 200 when 200 are.
    int64_t capacity = figure.capacity < 64 ? 64 : int64_t(figure.capacity) * 2;
    if (capacity < needed)
        capacity = needed;
    if (capacity > INT32_MAX - 1)
        capacity = INT32_MAX - 1;
    if (growArray(size_t(capacity), &figure.points) != 0 || growArray(size_t(capacity), &figure.flags) != 0)
        return false;
    // Raised only after both arrays grew; if just points grew, the old capacity still holds for
    // both.
    figure.capacity = int32_t(capacity);
    return true;
}

int add(const DevicePoint* points, int32_t count, int* status)
{
    OutputState& os = state();
    // The snapshot copies layer().edge, so it has to be taken before outEdgeAttributes deals with
    // the pending change.
    if (os.attributeChangeBits & ChangeEdge) {
        if (figure.count > 0)
            outFigureEdgeSnapshot();
        outEdgeAttributes();
    }
    if (!points || count <= 0)
        return 0;
    if (!figure.started) {
        figure.firstPoint = points[0];
        figure.started = 1;
    }
    if (!reserve(count)) {
        *status = ErrOutOfMemory;
        return ErrOutOfMemory;
    }
    const int32_t visible = layer().edge.visibility ? EdgeVisible : EdgeInvisible;
    const bool disjoint = layer().figureDisjoint != 0;
    // A flag stands for the edge from its vertex to the next, so the last vertex of a batch gets
    // none. Disjoint batches are pairs: four points give visible, invisible, visible, invisible.
    for (int32_t i = 0; i < count; ++i) {
        int32_t flag = visible;
        if (i == count - 1 || (disjoint && (i & 1)))
            flag = EdgeInvisible;
        figure.points[figure.count + i] = points[i];
        figure.flags[figure.count + i] = flag;
    }
    figure.count += count;
    figure.lastPoint = points[count - 1];
    return 0;
}

int finish(int* status)
{
    outFillAttributes();
    outEdgeAttributes();
    if (figure.count > 2) {
        if (state().apsCapture)
            outApsPolygonSetRegion(figure.count, figure.points, figure.flags);
        // Edges held in snapshots have lost their visible flags by now and are left to
        // outFigureSavedEdges.
        outPolygonSet(figure.count, figure.points, figure.flags, status);
        if (figure.snapshotCount > 0)
            outFigureSavedEdges();
    }
    discard();
    layer().figureOpen = 0;
    return 0;
}

}  // namespace

int outFigure(int stage, const DevicePoint* points, int32_t count, int* status)
{
    int local = 0;
    if (!status)
        status = &local;
    switch (stage) {
    case FigureBegin:
        discard();
        layer().figureOpen = 1;
        return 0;
    case FigureCloseSubPath:
        // Has to precede add, after which the last vertex would belong to the new subpath.
        if (figure.count > 0)
            figure.flags[figure.count - 1] |= EdgeCloseInvisible;
        return add(points, count, status);
    case FigureAdd:
        return add(points, count, status);
    case FigureEnd:
        return finish(status);
    default:
        return 0;
    }
}

void outFigureEdgeSnapshot()
{
    // Starts where the previous snapshot ended: if that was 4 and 7 points are collected, this one
    // covers vertices 4 to 6, or 3 to 6 if vertex 3 has been made visible again, say through
    // outFigureLastEdgeFlag.
    int32_t first = figure.snapshotCount == 0 ? 0 : figure.snapshots[figure.snapshotCount - 1].end;
    // The visible edge into the piece belongs to it.
    if (first > 0 && figure.flags[first - 1] == EdgeVisible)
        --first;
    const int32_t end = figure.count;
    if (first >= end)
        return;
    if (figure.snapshotCount == figure.snapshotCapacity) {
        const int32_t capacity = figure.snapshotCapacity < 8 ? 8 : figure.snapshotCapacity * 2;
        if (capacity <= figure.snapshotCapacity || growArray(size_t(capacity), &figure.snapshots) != 0)
            return;   // the edges stay with the polygon set and its attributes
        figure.snapshotCapacity = capacity;
    }
    auto* flags = static_cast<int32_t*>(kqr_calloc(size_t(end - first), sizeof(int32_t)));
    if (!flags)
        return;
    std::memcpy(flags, figure.flags + first, size_t(end - first) * sizeof(int32_t));
    figure.snapshots[figure.snapshotCount++] = {first, end, layer().edge, flags};
    // Cleared only once the copy is stored; after an early return above, the edges stay visible
    // and are drawn with the polygon set.
    for (int32_t i = first; i < end; ++i)
        figure.flags[i] &= ~int32_t(EdgeVisible);
}

void outFigureSavedEdges()
{
    OutputState& os = state();
    OutputLayerState& L = layer();
    const EdgeAttributeRecord current = L.edge;
    for (int32_t i = 0; i < figure.snapshotCount; ++i) {
        const FigureEdgeSnapshot& s = figure.snapshots[i];
        // At least 1, since empty ranges are not stored, so flags[n - 1] exists.
        int32_t n = s.end - s.first;
        // The visible edge to the next vertex belongs to the piece.
        if (s.flags[n - 1] == EdgeVisible && s.end < figure.count)
            ++n;
        L.edge = s.edge;
        L.edge.changeBits = ~uint32_t(0);
        outSendEdgeAttributes();
        // Its flags, one longer when the edge to the next vertex is drawn.
        auto* flags = static_cast<int32_t*>(kqr_calloc(size_t(n), sizeof(int32_t)));
        if (!flags)
            continue;
        std::memcpy(flags, s.flags, size_t(s.end - s.first) * sizeof(int32_t));
        if (s.edge.visibility)
            outEdges(figure.points + s.first, n, flags, 0, &os.driverStatus);
        kqr_free(flags);
    }
    releaseSnapshots();
    L.edge = current;
    L.edge.changeBits = ~uint32_t(0);
    // The saved pieces went out with their own attributes, so the current ones are marked for
    // sending again.
    os.attributeChangeBits |= ChangeEdge;
}

// The pointer leads into the flags array, so it goes stale when a later add grows the array or the
// figure is discarded.
int32_t* outFigureLastEdgeFlag() { return figure.count > 0 ? &figure.flags[figure.count - 1] : nullptr; }

void outFigureRelease() { discard(); }

void installFigureServices()
{
    OutputLayerServices* s = outputLayerServices();
    s->figure = outFigure;
    s->figureLastEdgeFlag = outFigureLastEdgeFlag;
    s->figureEdgeSnapshot = outFigureEdgeSnapshot;
    s->figureRelease = outFigureRelease;
}
