/*
 * Drives the output layer's drawing functions against a recording driver and compares the log of
 * driver calls with expected text. A typical case sets the driver's answers or empties slots,
 * calls attach(), sends attributes, drops those records with take() and then draws. What drawn()
 * returns is thus the drawing, with the attribute records the layer sends while drawing. The
 * bracket after the points shows the attributes in force: type, colour and width for lines; style,
 * colour and edge visibility for fills. A refused call is logged too, ahead of its fallback.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layer_fixture.h"

namespace {
using Log = std::vector<std::string>;

// Each x is the point's own index, so the log shows directly which points a chunk took and where
// two chunks meet.
std::vector<DevicePoint> row(int32_t n)
{
    std::vector<DevicePoint> p(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        p[size_t(i)] = {float(i), 0.0f};
    return p;
}

// Sends the line attributes up front and drops their record, so a test's log starts with the
// drawing itself.
struct PolylineFixture : LayerFixture {
    PolylineFixture()
    {
        outLineAttributes();
        take();
    }
};

TEST(OutputPolyline, ChunksOfThePointsPerCallShareTheirEndPoints)
{
    // A following chunk starts on the last point of the one before, so no segment is lost: 12001
    // points by 5000 advance by 4999 and give 0 to 4999, 4999 to 9998 and 9998 to 12000, the last
    // with 2003 points. One point more than the maximum still needs a second chunk of two points,
    // and a single point draws nothing.
    struct Case {
        int32_t count;
        int32_t perCall;
        Log expected;
    };
    const Case cases[] = {
        {12001, 5000,
         {"polyline 5000: 0,0 1,0 .. 4999,0 [t1 c1 w1]", "polyline 5000: 4999,0 5000,0 .. 9998,0 [t1 c1 w1]",
          "polyline 2003: 9998,0 9999,0 .. 12000,0 [t1 c1 w1]"}},
        {5000, 5000, {"polyline 5000: 0,0 1,0 .. 4999,0 [t1 c1 w1]"}},
        {5001, 5000, {"polyline 5000: 0,0 1,0 .. 4999,0 [t1 c1 w1]", "polyline 2: 4999,0 5000,0 [t1 c1 w1]"}},
        {5, 2,
         {"polyline 2: 0,0 1,0 [t1 c1 w1]", "polyline 2: 1,0 2,0 [t1 c1 w1]", "polyline 2: 2,0 3,0 [t1 c1 w1]",
          "polyline 2: 3,0 4,0 [t1 c1 w1]"}},
        {1, 5000, {}},
    };
    for (const Case& c : cases) {
        PolylineFixture f;
        f.os->maxPointsPerCall = c.perCall;
        auto points = row(c.count);
        int status = 0;
        EXPECT_EQ(outPolyline(points.data(), c.count, &status, 0), 0) << c.count;
        EXPECT_EQ(f.drawn(), c.expected) << c.count << " by " << c.perCall;
    }
}

// 12001 points would take several chunks, but the status written by the first call ends the loop.
// Both the driver's answer and its status reach the caller.
TEST(OutputPolyline, NonzeroStatusStopsTheChunkLoop)
{
    PolylineFixture f;
    f.driver.statusWrites[Slot_polyline] = -68;
    f.driver.answers[Slot_polyline] = 1;
    f.attach();
    auto points = row(12001);
    int status = 0;
    EXPECT_EQ(outPolyline(points.data(), 12001, &status, 0), 1);
    EXPECT_EQ(status, -68);
    EXPECT_EQ(f.drawn().size(), 1u);
}

// When the driver refuses the private type -3, the layer draws the same points as a solid line in
// auxiliary colour 7, then sends the original type and colour again. The refused line is not tried
// a second time.
TEST(OutputPolyline, PrivateTypeRefusedWithOpaqueGapsGetsAnAuxiliaryUnderlay)
{
    PolylineFixture f;
    f.block().lineType = -3;
    f.block().transparency = 0;
    f.block().auxiliaryColour = indexColour(7);
    // The fixture's constructor has already sent the line attributes, so the block's new values
    // have to be marked as changed before outLineAttributes is called again.
    f.os->attributeChangeBits |= ChangeLine;
    outLineAttributes();
    f.driver.answers[Slot_polyline] = 1;
    f.attach();
    f.take();
    auto points = row(3);
    int status = 0;
    outPolyline(points.data(), 3, &status, 0);
    EXPECT_EQ(f.drawn(), (Log{"polyline 3: 0,0 1,0 2,0 [t-3 c1 w1]", "lineAttributes t1 w1/1 c7 aux7 tr0",
                              "polyline 3: 0,0 1,0 2,0 [t1 c7 w1]", "lineAttributes t-3 w1/1 c1 aux7 tr0"}));
    // The layer sent line attributes of its own during the fallback; the bit has to stay set
    // afterwards.
    EXPECT_TRUE(f.os->attributeChangeBits & ChangeLine);
}

// The point buffer must hold the maximum in force when the element uses
// it, also after option 11 grew the maximum.
TEST(OutputPointBuffer, FollowsThePointsPerCallInForce)
{
    for (int32_t perCall : {5000, 20000, 1024, 40000}) {
        LayerFixture f;
        ASSERT_NE(outPointBuffer(), nullptr);
        f.os->maxPointsPerCall = perCall;
        DevicePoint* buffer = outPointBuffer();
        ASSERT_NE(buffer, nullptr);
        // The loop runs up to and including perCall, so the buffer must have room for one point
        // more than the maximum.
        for (int32_t i = 0; i <= perCall; ++i)
            buffer[i] = {float(i), 1.0f};
        EXPECT_EQ(buffer[perCall].x, float(perCall));
    }
}

TEST(OutputPointBuffer, GrowthFailureGivesNoBuffer)
{
    // The first call gets a buffer at the starting maximum, so the failure below hits the growth
    // of an existing buffer and not its first allocation.
    LayerFixture f;
    ASSERT_NE(outPointBuffer(), nullptr);
    f.os->maxPointsPerCall = 100000;
    kqrFailAbove(100000);
    EXPECT_EQ(outPointBuffer(), nullptr);
    // A failed growth must not be remembered: once the allocation limit is lifted, the same
    // request succeeds.
    kqrFailAbove(0);
    EXPECT_NE(outPointBuffer(), nullptr);
}

TEST(OutputDisjointPolyline, EntryOverrideAndFallback)
{
    // Without a usable entry, each pair of points becomes a polyline call of its own. A refusal
    // shows the refused call first and then the pairs, while an empty slot or the override bit
    // leads straight to the pairs.
    struct Case {
        const char* name;
        bool entry;
        int answer;
        uint32_t override;
        Log expected;
    };
    const std::string pairs1 = "polyline 2: 0,0 1,0 [t1 c1 w1]";
    const std::string pairs2 = "polyline 2: 2,0 3,0 [t1 c1 w1]";
    const Case cases[] = {
        {"entry draws", true, 0, 0, {"disjointPolyline 4: 0,0 1,0 2,0 3,0 [t1 c1 w1]"}},
        {"entry refuses", true, 1, 0, {"disjointPolyline 4: 0,0 1,0 2,0 3,0 [t1 c1 w1]", pairs1, pairs2}},
        {"no entry", false, 0, 0, {pairs1, pairs2}},
        {"override bit 1", true, 0, OverrideOpenCurves, {pairs1, pairs2}},
    };
    for (const Case& c : cases) {
        PolylineFixture f;
        if (!c.entry)
            f.driver.emptySlot<Slot_disjointPolyline>();
        f.driver.answers[Slot_disjointPolyline] = c.answer;
        f.os->driverOverrideBits = c.override;
        f.attach();
        auto points = row(5);   // the unpaired last point is no segment
        int status = 0;
        outDisjointPolyline(points.data(), 5, &status, 0);
        EXPECT_EQ(f.drawn(), c.expected) << c.name;
    }
}

TEST(OutputPolymarker, ShapesWhenTheDriverDrawsNoMarkers)
{
    // The points follow from the half size 20. The strokes of type 3 lie at 30 degrees, so they
    // end at 20 x cos 30 = 17.32 and 20 x sin 30 = 10 from the centre. Type 4 is a circle of 16
    // segments, closed by a 17th point. Type 1 is a small square reaching 1 unit from the centre,
    // and the unknown type 9 gets the shape of type 3.
    struct Case {
        int32_t type;
        Log expected;
    };
    // Marker size 40 at (100, 100): half size 20; lines 0.05 x 40 wide.
    const Case cases[] = {
        {2, {"disjointPolyline 4: 100,120 100,80 80,100 120,100 [t1 c1 w2]"}},
        {5, {"disjointPolyline 4: 120,120 80,80 80,120 120,80 [t1 c1 w2]"}},
        {3, {"disjointPolyline 6: 117.32,110 82.6795,90 100,120 100,80 82.6795,110 117.32,90 [t1 c1 w2]"}},
        {9, {"disjointPolyline 6: 117.32,110 82.6795,90 100,120 100,80 82.6795,110 117.32,90 [t1 c1 w2]"}},
        {1, {"polyline 5: 99,99 99,101 101,101 101,99 99,99 [t1 c1 w2]"}},
        {4, {"polyline 17: 120,100 118.478,107.654 .. 120,100 [t1 c1 w2]"}},
    };
    for (const Case& c : cases) {
        LayerFixture f;
        f.driver.emptySlot<Slot_polymarker>();
        f.attach();
        f.block().markerType = c.type;
        f.block().markerSizeMode = 0;   // absolute: 20 device units
        f.block().markerSize[0] = real(40.0f);
        outMarkerAttributes();
        // Both attribute groups go out before take(), so the line record found later can only come
        // from drawing the marker.
        outLineAttributes();
        f.take();
        const DevicePoint at{100.0f, 100.0f};
        int status = 0;
        outPolymarker(&at, 1, &status);
        Log log = f.drawn();
        // The line record follows the marker: type 1, 0.05 of the size.
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), "lineAttributes t1 w2/2 c1 aux0 tr1") << c.type;
        log.erase(log.begin());
        EXPECT_EQ(log, c.expected) << "marker type " << c.type;
        // The marker's strokes replaced the line attributes at the driver, so the next line
        // element has to send its own again.
        EXPECT_TRUE(f.os->attributeChangeBits & ChangeLine);
    }
}

TEST(OutputPolymarker, EntryChunksAndRefusal)
{
    // Five markers at four per call make two polymarker calls, of 4 and 1. After a refusal, each
    // marker is drawn as one disjoint polyline, which gives 5 line calls. With the override bit
    // the two strokes of a plus go out as separate polylines, which gives 10 and no polymarker
    // call.
    struct Case {
        const char* name;
        int answer;
        uint32_t override;
        size_t markers;   // polymarker calls
        size_t lines;     // line calls of the layer's shapes
    };
    const Case cases[] = {
        {"entry draws in chunks", 0, 0, 2, 0},
        {"entry refuses", 1, 0, 2, 5},                     // one disjoint plus each
        {"override bit 1", 0, OverrideOpenCurves, 0, 10},  // pairs: no disjoint entry either
    };
    for (const Case& c : cases) {
        LayerFixture f;
        f.os->maxPointsPerCall = 4;
        f.os->driverOverrideBits = c.override;
        f.driver.answers[Slot_polymarker] = c.answer;
        f.attach();
        f.block().markerType = 2;
        outMarkerAttributes();
        f.take();
        auto points = row(5);
        int status = 0;
        outPolymarker(points.data(), 5, &status);
        size_t markers = 0, lines = 0;
        for (auto& line : f.drawn()) {
            // A search from the end that may start no later than position 0 is a test for the
            // prefix, and the bool adds 0 or 1 to the count.
            markers += line.rfind("polymarker", 0) == 0;
            lines += line.rfind("disjointPolyline", 0) == 0 || line.rfind("polyline", 0) == 0;
        }
        EXPECT_EQ(markers, c.markers) << c.name;
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

// Fill and edges differ in colour, type and width, so the log tells which of the two a line was
// drawn for: c4 for the fill, c6 for the edges. Edge visibility is left to the tests.
struct PolygonFixture : LayerFixture {
    PolygonFixture()
    {
        block().interiorStyle = 1;
        block().fillColour = indexColour(4);
        block().edgeColour = indexColour(6);
        block().edgeType = 2;
        block().edgeWidthMode = 0;
        block().edgeWidth[0] = real(3.0f);
        block().edgeJoin = 3;   // round join and cap: no corner patch
        block().edgeCap = 3;
    }
    // The area attributes are resolved from the block here, so a test must finish its changes to
    // the block and the driver before it calls draw().
    void draw(std::vector<DevicePoint> points, int fillMode = FillModeFill)
    {
        attach();
        resolveAreaAttributes();
        take();
        int status = 0;
        result = outPolygon(points.data(), int32_t(points.size()), &status, fillMode, 0);
    }
    // Starts at a value no test expects, so a result that was never set cannot pass.
    int result = -1;
};

// Three points gain a fourth equal to the first, while a ring that is already closed keeps its
// four points and gets no second closing point.
TEST(OutputPolygon, OpenPolygonIsClosed)
{
    PolygonFixture f;
    f.draw({{0, 0}, {10, 0}, {10, 10}});
    EXPECT_EQ(f.drawn(), (Log{"polygon 4: 0,0 10,0 10,10 0,0 [s1 c4 e0]"}));
    EXPECT_EQ(f.result, 0);
    PolygonFixture g;
    g.draw({{0, 0}, {10, 0}, {10, 10}, {0, 0}});
    EXPECT_EQ(g.drawn(), (Log{"polygon 4: 0,0 10,0 10,10 0,0 [s1 c4 e0]"}));
}

TEST(OutputPolygon, DegenerateRingsBecomeLinesAndDots)
{
    // A ring without area is not offered to the polygon entry. A,B,A,B collapses to the single
    // line from A to B, and A,A,A to a dot. The line takes the edge attributes when edges are
    // visible and otherwise the fill colour at width 1; with interior style 4 and no edges,
    // nothing is left to draw.
    struct Case {
        const char* name;
        std::vector<DevicePoint> points;
        int edges;
        int style;
        Log expected;
    };
    const DevicePoint a{1, 2}, b{5, 6};
    const Case cases[] = {
        {"A,B,A,B in fill colour", {a, b, a, b}, 0, 1,
         {"lineAttributes t1 w1/1 c4 aux0 tr1", "polyline 2: 1,2 5,6 [t1 c4 w1]"}},
        {"A,B with edges", {a, b, a}, 1, 1,
         {"lineAttributes t2 w3/3 c6 aux0 tr1", "polyline 2: 1,2 5,6 [t2 c6 w3]"}},
        {"A,A,A one dot", {a, a, a}, 0, 1, {"lineAttributes t1 w1/1 c4 aux0 tr1", "dot 1,2 [t1 c4 w1]"}},
        {"empty interior draws nothing", {a, b, a}, 0, 4, {}},
    };
    for (const Case& c : cases) {
        PolygonFixture f;
        f.block().edgeVisibility = c.edges;
        f.block().interiorStyle = c.style;
        f.draw(c.points);
        EXPECT_EQ(f.drawn(), c.expected) << c.name;
    }
}

// Result 2 and a driver that leaves edges to the layer both bring the
// edges, drawn as lines in the edge attributes.
TEST(OutputPolygon, EdgesDrawnByTheLayer)
{
    struct Case {
        int answer;
        uint8_t driverDrawsEdges;
        int visible;
        bool edges;
    };
    // Visible edges are a condition in both situations: answer 2 with invisible edges adds no
    // line, and neither does a driver without edge drawing.
    const Case cases[] = {
        {0, 1, 1, false}, {0, 0, 1, true}, {2, 1, 1, true}, {2, 1, 0, false}, {0, 0, 0, false},
    };
    for (const Case& c : cases) {
        PolygonFixture f;
        f.os->device.edgeWidths.flag = c.driverDrawsEdges;
        f.block().edgeVisibility = c.visible;
        f.driver.answers[Slot_polygon] = c.answer;
        f.draw({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
        Log expected{"polygon 5: 0,0 10,0 10,10 0,10 0,0 [s1 c4 e" + std::to_string(c.visible) + "]"};
        if (c.edges) {
            expected.push_back("lineAttributes t2 w3/3 c6 aux0 tr1");
            expected.push_back("polyline 5: 0,0 10,0 10,10 0,10 0,0 [t2 c6 w3]");
        }
        EXPECT_EQ(f.drawn(), expected) << c.answer << " " << int(c.driverDrawsEdges) << " " << c.visible;
        // Edges added by the layer do not alter the result; the caller still sees the driver's own
        // answer.
        EXPECT_EQ(f.result, c.answer);
    }
}

// A missing entry ends the same way as a refusal: the closed ring is drawn as a line in the fill
// colour at width 1, and the result reports a simulated fill. The log differs only in the refused
// call.
TEST(OutputPolygon, RefusedOrMissingEntryOutlinesInTheFillColour)
{
    for (bool entry : {true, false}) {
        PolygonFixture f;
        if (entry)
            f.driver.answers[Slot_polygon] = 1;
        else
            f.driver.emptySlot<Slot_polygon>();
        f.draw({{0, 0}, {10, 0}, {10, 10}});
        Log expected;
        if (entry)
            expected.push_back("polygon 4: 0,0 10,0 10,10 0,0 [s1 c4 e0]");
        expected.push_back("lineAttributes t1 w1/1 c4 aux0 tr1");
        expected.push_back("polyline 4: 0,0 10,0 10,10 0,0 [t1 c4 w1]");
        EXPECT_EQ(f.drawn(), expected) << entry;
        EXPECT_EQ(f.result, FillModeSimulated);
    }
}

TEST(OutputPolygon, ClosingCornerPatch)
{
    // The patch covers the corner where the outline starts and ends. With width 10 it runs from
    // 5,0 through the corner 0,0 to 0,5, so it reaches 5 units along both edges. Round join with
    // round cap needs none, but round join with cap 1 does, and switch value 0 turns the patch
    // off.
    struct Case {
        int join;
        int cap;
        int option22;
        bool patch;
    };
    const Case cases[] = {{2, 1, 1, true}, {3, 3, 1, false}, {3, 1, 1, true}, {2, 1, 0, false}};
    for (const Case& c : cases) {
        PolygonFixture f;
        f.block().edgeVisibility = 1;
        f.block().edgeJoin = c.join;
        f.block().edgeCap = c.cap;
        f.block().edgeWidth[0] = real(10.0f);
        f.os->closingCornerSwitch = c.option22;
        f.driver.emptySlot<Slot_polygon>();
        f.block().interiorStyle = 4;   // empty: only the edges are drawn
        f.draw({{0, 0}, {20, 0}, {20, 20}, {0, 20}});
        Log log = f.drawn();
        const std::string patch = "polyline 3: 5,0 0,0 0,5 [t2 c6 w10]";
        // The patch is the last thing drawn, after the outline, so looking at the final record is
        // enough.
        EXPECT_EQ(!log.empty() && log.back() == patch, c.patch) << c.join << "/" << c.cap;
    }
}

struct SetFixture : PolygonFixture {
    // Kept as a member because outPolygonSet writes into the flags it is given, and the tests read
    // them after the call.
    std::vector<int32_t> flags;
    void drawSet(std::vector<DevicePoint> points, std::vector<int32_t> edgeFlags)
    {
        attach();
        resolveAreaAttributes();
        take();
        flags = edgeFlags;
        int status = 0;
        outPolygonSet(int32_t(points.size()), points.data(), flags.data(), &status);
    }
};

// A decomposition stand-in: reports its input and yields one triangle.
std::vector<std::string>* decompositionCalls;
// Records through decompositionCalls, so a test must point that at a live vector before drawing.
// The triangle is passed on as a closed ring of four points, user goes back to the sink as
// received, and the sink's result becomes the result of the decomposition.
int fakeDecomposition(void* user, int32_t count, const DevicePoint*, const int32_t*, int32_t limit, float,
                      DecompositionSink sink)
{
    decompositionCalls->push_back("decompose " + std::to_string(count) + " limit " + std::to_string(limit));
    const DevicePoint chunk[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}};
    int status = 0;
    return sink(user, 4, chunk, &status);
}

TEST(OutputPolygonSet, DriverEntryResultsAndLimits)
{
    // The set is decomposed after a refusal, under the override bit and at 40000 points; in the
    // last two cases the entry is not called at all. The layer then draws the edges itself
    // although the driver could, because the chunks' inner borders are no edges of the set.
    struct Case {
        const char* name;
        int32_t points;
        int answer;
        uint32_t override;
        bool entryCalled;
        bool decomposed;
        bool layerEdges;
    };
    const Case cases[] = {
        {"drawn", 4, 0, 0, true, false, false},
        {"result 2 edges by the layer", 4, 2, 0, true, false, true},
        {"refused: decomposed", 4, 1, 0, true, true, true},
        {"override bit 2", 4, 0, OverrideFilledShapes, false, true, true},
        {"40000 points", 40000, 0, 0, false, true, true},
    };
    for (const Case& c : cases) {
        SetFixture f;
        std::vector<std::string> calls;
        decompositionCalls = &calls;
        outputLayerServices()->decomposePolygonSet = fakeDecomposition;
        f.block().edgeVisibility = 1;
        f.os->device.edgeWidths.flag = 1;   // the driver draws edges itself
        f.os->driverOverrideBits = c.override;
        f.driver.answers[Slot_polygonSet] = c.answer;
        std::vector<DevicePoint> points(size_t(c.points));
        for (int32_t i = 0; i < c.points; ++i)
            points[size_t(i)] = {float(i % 2 ? 10 : 0), float(i / 2)};
        std::vector<int32_t> edgeFlags(size_t(c.points), EdgeVisible);
        f.drawSet(points, edgeFlags);
        bool entry = false, edges = false;
        // The triangle from the decomposition is logged as a polygon, which the prefix polygonSet
        // does not match, so it cannot be mistaken for the entry.
        for (auto& line : f.drawn()) {
            entry = entry || line.rfind("polygonSet", 0) == 0;
            edges = edges || line.rfind("polyline ", 0) == 0;
        }
        EXPECT_EQ(entry, c.entryCalled) << c.name;
        EXPECT_EQ(!calls.empty(), c.decomposed) << c.name;
        // Without a decomposition the vector is empty, and calls[0] must not be read.
        if (c.decomposed) {
            EXPECT_EQ(calls[0], "decompose " + std::to_string(c.points) + " limit 4999") << c.name;
        }
        EXPECT_EQ(edges, c.layerEdges) << c.name;
        // The caller passed plain visible flags; the layer itself marks the last point as the end
        // of its ring.
        EXPECT_EQ(f.flags.back(), EdgeVisible | EdgeCloseInvisible) << c.name;
        // Edges are switched off only for the chunks.
        EXPECT_EQ(f.block().edgeVisibility, 1) << c.name;
    }
}

TEST(OutputPolygonSet, HollowAndFlaggedEdges)
{
    // The hollow interior is drawn as an outline in fill colour 4 under temporary edge attributes,
    // and the real ones (type 2, width 3, colour 6) are sent again at the end. Flag 3 on the
    // fourth point closes the first square, giving 5 points. Flag 0 on 10,0 hides the edge to
    // 14,0, so the second outline starts at 14,0 and has 4 points.
    SetFixture f;
    f.block().interiorStyle = 0;
    f.block().edgeVisibility = 0;
    f.driver.emptySlot<Slot_polygonSet>();
    // Two squares; the first edge of the second is invisible.
    f.drawSet({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {10, 0}, {14, 0}, {14, 4}, {10, 4}, {10, 0}},
              {1, 1, 1, 3, 0, 1, 1, 1, 1});
    EXPECT_EQ(f.drawn(), (Log{"edgeAttributes v0 t1 w0.5/0.5 c4", "lineAttributes t1 w0.5/0.5 c4 aux0 tr1",
                              "polyline 5: 0,0 4,0 4,4 0,4 0,0 [t1 c4 w0.5]",
                              "polyline 4: 14,0 14,4 10,4 10,0 [t1 c4 w0.5]", "edgeAttributes v0 t2 w3/3 c6"}));
    EXPECT_EQ(f.flags[8], 3);
}

TEST(OutputPolybezier, ChunksOfWholeCurves)
{
    // With continuity 2 neighbouring curves share an end point, so 10 points are three curves;
    // with continuity 1 each curve has four points of its own. The return value counts the points
    // to keep for the next call: of 9 points with continuity 2, 7 are drawn and 3 are kept,
    // because the shared point 6 is needed again. With continuity 1, 8 are drawn and 1 is kept.
    struct Case {
        int continuity;
        int32_t count;
        bool last;
        int32_t perCall;
        Log chunks;
        int notDrawn;
    };
    const std::string c0 = "4: 0,0 1,0 2,0 3,0", c1 = "4: 3,0 4,0 5,0 6,0", c2 = "4: 6,0 7,0 8,0 9,0";
    const std::string d1 = "4: 4,0 5,0 6,0 7,0", d2 = "4: 8,0 9,0 10,0 11,0";
    const Case cases[] = {
        {2, 10, true, 5000, {"polybezier 2 10: 0,0 1,0 .. 9,0 first1 last1"}, 0},
        {2, 10, true, 5,
         {"polybezier 2 " + c0 + " first1 last0", "polybezier 2 " + c1 + " first0 last0",
          "polybezier 2 " + c2 + " first0 last1"},
         0},
        {2, 9, false, 5000, {"polybezier 2 7: 0,0 1,0 2,0 3,0 4,0 5,0 6,0 first1 last0"}, 3},
        {1, 9, false, 5000, {"polybezier 1 8: 0,0 1,0 2,0 3,0 4,0 5,0 6,0 7,0 first1 last0"}, 1},
        {1, 12, true, 4,
         {"polybezier 1 " + c0 + " first1 last0", "polybezier 1 " + d1 + " first0 last0",
          "polybezier 1 " + d2 + " first0 last1"},
         0},
        // A maximum below one curve still advances a curve at a time.
        {2, 10, true, 2,
         {"polybezier 2 " + c0 + " first1 last0", "polybezier 2 " + c1 + " first0 last0",
          "polybezier 2 " + c2 + " first0 last1"},
         0},
    };
    for (const Case& c : cases) {
        LayerFixture f;
        outLineAttributes();
        f.os->maxPointsPerCall = c.perCall;
        f.take();
        auto points = row(c.count);
        // The two flags say whether this is the first and the last part of the element. When it is
        // split, the first chunk alone carries the first flag and the final chunk alone the last
        // one.
        const uint8_t flags[2] = {1, uint8_t(c.last)};
        int status = 0;
        EXPECT_EQ(outPolybezier(c.continuity, points.data(), c.count, flags, &status), c.notDrawn);
        Log chunks;
        for (auto& line : f.drawn())
            chunks.push_back(line.substr(0, line.find(" [")));
        EXPECT_EQ(chunks, c.chunks) << c.continuity << " " << c.count << " by " << c.perCall;
    }
}

// Without a dot entry, the dot becomes a line of zero length, with the same point given twice.
TEST(OutputDot, EntryThenFallback)
{
    for (bool entry : {true, false}) {
        LayerFixture f;
        if (!entry)
            f.driver.emptySlot<Slot_dot>();
        f.attach();
        outLineAttributes();
        f.take();
        int status = 0;
        outDot({3, 4}, &status);
        EXPECT_EQ(f.drawn(), entry ? Log{"dot 3,4 [t1 c1 w1]"} : Log{"polyline 2: 3,4 3,4 [t1 c1 w1]"});
    }
}

TEST(OutputClipModes, SentWhenAModeChanged)
{
    // The first call sends the three modes together as bits 7. The second finds nothing changed
    // and sends nothing, and the third sends bits 2 for the marker mode alone. No change bit is
    // set by hand.
    LayerFixture f;
    outClipModes();
    outClipModes();
    f.block().markerClippingMode = 2;
    outClipModes();
    EXPECT_EQ(f.drawn(), (Log{"clippingModes bits7 0,0,0", "clippingModes bits2 0,2,0"}));
}
}
