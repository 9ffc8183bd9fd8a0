#include "output/polygons/polygon_set_decomposition.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "output/pipeline/primitives.h"
#include "interpreter/records/alloc.h"
#include "interpreter/records/errors.h"

namespace {

// Steps of edge tests and strip work after which the set counts as too
// complex: a dense set must not take minutes (sorting counts n log n).
constexpr int64_t WorkBudget = 10000000;
// Points of the pieces per point of the set, plus a margin for small sets:
// every piece is drawn on its own, so a few crossing edges cut into pieces
// of a handful of points each must not send millions of points on.
constexpr int64_t PiecePointsPerPoint = 64;
constexpr int64_t PiecePointsMargin = 65536;
constexpr int32_t MinimumPiece = 5;

struct Edge {
    double ux, uy;   // upper end (smaller y)
    double lx, ly;
    double inverseSlope;   // dx/dy
    double xAt(double y) const { return y >= ly ? lx : y <= uy ? ux : ux + (y - uy) * inverseSlope; }
};

// A growable array of plain values.
template <class T>
struct Array {
    T* items = nullptr;
    int64_t count = 0;
    int64_t capacity = 0;
    Array() = default;
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;
    ~Array() { kqr_free(items); }
    void swapWith(Array& other)
    {
        std::swap(items, other.items);
        std::swap(count, other.count);
        std::swap(capacity, other.capacity);
    }
    // By value: v may be one of the items, which growing moves.
    bool push(T v)
    {
        if (count == capacity) {
            const int64_t next = capacity < 16 ? 16 : capacity * 2;
            if (next > INT32_MAX || growArray(size_t(next), &items) != 0)
                return false;
            capacity = next;
        }
        items[count++] = v;
        return true;
    }
    T& operator[](int64_t i) { return items[i]; }
    const T& operator[](int64_t i) const { return items[i]; }
};

// Points of a running polygon: its left side top to bottom, its right side
// top to bottom; the polygon is the left side reversed, then the right.
struct Piece {
    int64_t left;    // first index in the shared point store (chains are linked)
    int64_t right;
    int64_t leftLast;
    int64_t rightLast;
    int32_t points;
    double bottomY;
    double bottomLeft;
    double bottomRight;
};

// Chains of points in one store: each link holds a point and the next link.
struct Link {
    DevicePoint p;
    int64_t next;
};

// Where an active edge crosses a strip's upper and lower height.
struct Crossing {
    double xb, xc;
};

struct Sweep {
    double tolerance;
    int32_t limit;
    int64_t work = 0;
    int64_t pointBudget = 0;   // of all pieces
    Array<Edge> edges;        // sorted by upper y
    Array<double> events;     // intersection heights, a min-heap
    Array<int32_t> active;
    Array<Link> links;
    Array<Piece> running;     // sorted by x, all ending at the current height
    Array<Piece> nextRunning;
    Array<Piece> done;
    Array<Crossing> crossings;   // of the current strip
    bool failed = false;

    bool overBudget() const { return work > WorkBudget || links.count > pointBudget; }

    int64_t link(DevicePoint p)
    {
        if (!links.push({p, -1})) {
            failed = true;
            return -1;
        }
        return links.count - 1;
    }

    void pushEvent(double y)
    {
        if (!events.push(y)) {
            failed = true;
            return;
        }
        std::push_heap(events.items, events.items + events.count, std::greater<double>());
    }

    void popEvent()
    {
        std::pop_heap(events.items, events.items + events.count, std::greater<double>());
        --events.count;
    }

    // Crossing heights strictly inside both edges.
    void intersect(const Edge& a, const Edge& b)
    {
        ++work;
        const double top = std::max(a.uy, b.uy);
        const double bottom = std::min(a.ly, b.ly);
        if (!(bottom - top > tolerance))
            return;
        const double da = a.xAt(top) - b.xAt(top);
        const double db = a.xAt(bottom) - b.xAt(bottom);
        if ((da > 0) == (db > 0) || std::fabs(da) <= tolerance || std::fabs(db) <= tolerance)
            return;
        const double y = top + (bottom - top) * da / (da - db);
        if (y - top > tolerance && bottom - y > tolerance)
            pushEvent(y);
    }

    Piece start(double b, double c, double lb, double lc, double rb, double rc)
    {
        Piece p{};
        p.left = link({float(lb), float(b)});
        const int64_t l2 = link({float(lc), float(c)});
        p.right = link({float(rb), float(b)});
        const int64_t r2 = link({float(rc), float(c)});
        if (failed)
            return p;
        links[p.left].next = l2;
        links[p.right].next = r2;
        p.leftLast = l2;
        p.rightLast = r2;
        p.points = 4;
        p.bottomY = c;
        p.bottomLeft = lc;
        p.bottomRight = rc;
        return p;
    }

    void extend(Piece& p, double c, double lc, double rc)
    {
        const int64_t l = link({float(lc), float(c)});
        const int64_t r = link({float(rc), float(c)});
        if (failed)
            return;
        links[p.leftLast].next = l;
        links[p.rightLast].next = r;
        p.leftLast = l;
        p.rightLast = r;
        p.points += 2;
        p.bottomY = c;
        p.bottomLeft = lc;
        p.bottomRight = rc;
    }

    bool same(double a, double b) const { return std::fabs(a - b) <= std::max(tolerance, 1e-4); }

    // The strip b..c: pairs of active edges (even-odd) are its trapezoids;
    // each continues the running piece it sits on exactly, or starts one.
    void strip(double b, double c)
    {
        Array<Crossing>& xs = crossings;
        xs.count = 0;
        for (int64_t i = 0; i < active.count; ++i) {
            const Edge& e = edges[active[i]];
            if (!xs.push({e.xAt(b), e.xAt(c)})) {
                failed = true;
                return;
            }
        }
        // Edges cross only at strip ends, so their order along the strip is
        // the order of their middles: a strict ordering, as sort needs (a
        // tolerance test between two values is not one).
        std::sort(xs.items, xs.items + xs.count,
                  [](const Crossing& p, const Crossing& q) { return p.xb + p.xc < q.xb + q.xc; });
        work += xs.count * (1 + int64_t(std::log2(double(xs.count) + 1.0)));
        nextRunning.count = 0;
        int64_t r = 0;
        for (int64_t i = 0; i + 1 < xs.count && !failed; i += 2) {
            const Crossing& L = xs[i];
            const Crossing& R = xs[i + 1];
            if (L.xb == R.xb && L.xc == R.xc)
                continue;   // an empty trapezoid
            // Running pieces left of this trapezoid end here.
            while (r < running.count && running[r].bottomRight < L.xb - std::max(tolerance, 1e-4) &&
                   !(same(running[r].bottomLeft, L.xb) && same(running[r].bottomRight, R.xb))) {
                if (!done.push(running[r]))
                    failed = true;
                ++r;
            }
            if (r < running.count && same(running[r].bottomY, b) && same(running[r].bottomLeft, L.xb) &&
                same(running[r].bottomRight, R.xb) && running[r].points + 2 + 1 <= limit) {
                Piece p = running[r++];
                extend(p, c, L.xc, R.xc);
                if (!nextRunning.push(p))
                    failed = true;
                continue;
            }
            if (r < running.count && same(running[r].bottomLeft, L.xb) && same(running[r].bottomRight, R.xb)) {
                // Full: the piece ends here and a new one carries on.
                if (!done.push(running[r]))
                    failed = true;
                ++r;
            }
            if (!nextRunning.push(start(b, c, L.xb, L.xc, R.xb, R.xc)))
                failed = true;
        }
        for (; r < running.count; ++r)
            if (!done.push(running[r]))
                failed = true;
        running.swapWith(nextRunning);
    }
};

int emit(Sweep& s, void* user, PolygonPieceSink sink)
{
    Array<DevicePoint> out;
    const double tol = s.tolerance;
    auto differs = [tol](DevicePoint a, DevicePoint b) {
        return std::fabs(double(a.x) - b.x) > tol || std::fabs(double(a.y) - b.y) > tol;
    };
    for (int64_t k = 0; k < s.done.count; ++k) {
        const Piece& p = s.done[k];
        out.count = 0;
        // Left side reversed: collect it, then walk it backwards.
        Array<DevicePoint> left;
        for (int64_t i = p.left; i >= 0; i = s.links[i].next)
            if (!left.push(s.links[i].p))
                return ErrOutOfMemory;
        auto add = [&](DevicePoint q) { return out.count == 0 || differs(out[out.count - 1], q) ? out.push(q) : true; };
        for (int64_t i = left.count - 1; i >= 0; --i)
            if (!add(left[i]))
                return ErrOutOfMemory;
        for (int64_t i = p.right; i >= 0; i = s.links[i].next)
            if (!add(s.links[i].p))
                return ErrOutOfMemory;
        if (out.count > 0 && differs(out[out.count - 1], out[0]) && !out.push(out[0]))
            return ErrOutOfMemory;
        if (out.count > 3) {
            int status = 0;
            sink(user, int32_t(out.count), out.items, &status);
            if (status != 0)
                return status;
        }
    }
    return 0;
}

}  // namespace

int decomposePolygonSet(void* user, int32_t count, const DevicePoint* points, const int32_t* edgeFlags,
                        int32_t limit, float tolerance, PolygonPieceSink sink)
{
    if (!points || count < 3 || !sink)
        return 0;
    Sweep s;
    s.tolerance = tolerance > 0.0f && std::isfinite(tolerance) ? double(tolerance) : 1e-5;
    s.limit = limit > MinimumPiece ? limit : MinimumPiece;
    s.pointBudget = int64_t(count) * PiecePointsPerPoint + PiecePointsMargin;

    // Edges: a sub-polygon closes at a flag above 1 and at the last point.
    int32_t first = 0;
    for (int32_t i = 0; i < count; ++i) {
        const bool closing = (edgeFlags && edgeFlags[i] > 1) || i == count - 1;
        const DevicePoint a = points[i];
        const DevicePoint b = closing ? points[first] : points[i + 1];
        if (closing)
            first = i + 1;
        if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
            continue;
        if (std::fabs(double(a.y) - b.y) < s.tolerance)
            continue;
        Edge e{};
        const bool down = a.y < b.y;
        e.ux = down ? a.x : b.x;
        e.uy = down ? a.y : b.y;
        e.lx = down ? b.x : a.x;
        e.ly = down ? b.y : a.y;
        e.inverseSlope = (e.lx - e.ux) / (e.ly - e.uy);
        if (!s.edges.push(e))
            return ErrOutOfMemory;
    }
    if (s.edges.count == 0)
        return 0;
    std::stable_sort(s.edges.items, s.edges.items + s.edges.count,
                     [](const Edge& p, const Edge& q) { return p.uy < q.uy; });
    // Vertex heights in order: the lower ends sorted apart from the upper.
    Array<double> lowers;
    for (int64_t i = 0; i < s.edges.count; ++i)
        if (!lowers.push(s.edges[i].ly))
            return ErrOutOfMemory;
    std::sort(lowers.items, lowers.items + lowers.count);

    int64_t pending = 0;
    int64_t nextLower = 0;
    double b = s.edges[0].uy;
    while (!s.failed && !s.overBudget()) {
        // Activate what starts here, retire what ended.
        int64_t kept = 0;
        for (int64_t i = 0; i < s.active.count; ++i)
            if (s.edges[s.active[i]].ly - b > s.tolerance)
                s.active[kept++] = s.active[i];
        s.active.count = kept;
        while (pending < s.edges.count && s.edges[pending].uy - b <= s.tolerance) {
            const Edge& e = s.edges[pending];
            if (e.ly - b > s.tolerance) {
                for (int64_t i = 0; i < s.active.count && !s.overBudget(); ++i)
                    s.intersect(e, s.edges[s.active[i]]);
                if (!s.active.push(int32_t(pending)))
                    return ErrOutOfMemory;
            }
            ++pending;
        }
        while (s.events.count > 0 && s.events[0] - b <= s.tolerance)
            s.popEvent();
        while (nextLower < lowers.count && lowers[nextLower] - b <= s.tolerance)
            ++nextLower;
        if (s.active.count == 0 && pending >= s.edges.count)
            break;
        // The next height: a vertex, a crossing or an edge's start.
        double c = HUGE_VAL;
        if (nextLower < lowers.count)
            c = lowers[nextLower];
        if (s.events.count > 0)
            c = std::min(c, s.events[0]);
        if (pending < s.edges.count)
            c = std::min(c, s.edges[pending].uy);
        if (!(c < HUGE_VAL) || c <= b)
            break;
        if (s.active.count > 0)
            s.strip(b, c);
        else {
            for (int64_t r = 0; r < s.running.count; ++r)
                if (!s.done.push(s.running[r]))
                    return ErrOutOfMemory;
            s.running.count = 0;
        }
        b = c;
    }
    if (s.failed)
        return ErrOutOfMemory;
    if (s.overBudget())
        return 1;
    for (int64_t r = 0; r < s.running.count; ++r)
        if (!s.done.push(s.running[r]))
            return ErrOutOfMemory;
    return emit(s, user, sink);
}

void installDecompositionService()
{
    outputLayerServices()->decomposePolygonSet = decomposePolygonSet;
}
