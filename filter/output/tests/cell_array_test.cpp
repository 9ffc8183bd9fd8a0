// The output layer's CELL ARRAY: what reaches the driver's cellArray entry,
// the quadrilaterals drawn when it refuses, and degenerate arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "interpreter/elements/graphical_primitives.h"
#include "output/raster/cell_array.h"
#include "layer_fixture.h"

namespace {
using Log = std::vector<std::string>;

// %g drops trailing zeros, so whole coordinates read as "20" and the expected lines stay short.
std::string num(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

std::string pt(const DevicePoint& p) { return num(p.x) + "," + num(p.y); }

Log g_calls;
int g_answer = 0;

// Logs one call as a line and answers with g_answer: 0 accepts the row, 1 refuses it and makes the
// layer draw the cells itself. The two flags mark the first and the last call of an array, so an
// array of one row shows flags11.
int cellArrayOut(void*, const DevicePoint* corners, const DevicePoint* band, int32_t nx, int32_t ny, int32_t rows,
                 const float* runs, int32_t floats, int32_t, int32_t axis, const uint8_t* flags, int* status)
{
    *status = 0;
    std::string line = "cells " + pt(corners[0]) + " " + pt(corners[1]) + " " + pt(corners[2]) + " band " +
                       pt(band[0]) + " " + pt(band[1]) + " " + pt(band[2]) + " " + std::to_string(nx) + "x" +
                       std::to_string(ny) + " rows" + std::to_string(rows) + " axis" + std::to_string(axis) +
                       " flags" + std::to_string(flags[0]) + std::to_string(flags[1]) + " [";
    // The length counts floats, not runs. An indexed run takes two, its cell count and its index,
    // so two runs of one cell print as [1 3 1 4].
    for (int32_t i = 0; i < floats; ++i)
        line += (i ? " " : "") + num(runs[i]);
    g_calls.push_back(line + "]");
    return g_answer;
}

Log g_regions;
void regionOut(const DevicePoint* points, int32_t count, int axis)
{
    std::string line = "region" + std::to_string(axis);
    for (int32_t i = 0; i < count; ++i)
        line += " " + pt(points[i]);
    g_regions.push_back(line);
}

// Starts a test with empty logs, an accepting driver and the fill and edge attributes already
// sent; take() then discards what that sending logged. The services outlive a fixture, so they are
// reset on both construction and destruction to keep one test's hooks out of the next.
struct CellFixture : LayerFixture {
    CellFixture(bool withEntry = true)
    {
        g_calls.clear();
        g_regions.clear();
        g_answer = 0;
        if (withEntry)
            setDriverEntry<Slot_cellArray>(driver.table, cellArrayOut);
        attach();
        *cellArrayServices() = CellArrayServices{};
        cellArrayServices()->polyline = miiline;
        outFillAttributes();
        outEdgeAttributes();
        take();
    }
    ~CellFixture() { *cellArrayServices() = CellArrayServices{}; }
};

// P and Q are opposite corners and R is the far end of the first row. The cells run from P towards
// R, the rows from R towards Q.
CellArrayRecord record(float px, float py, float qx, float qy, float rx, float ry, int32_t nx, int32_t ny)
{
    CellArrayRecord r{};
    makeRealVdcPoint(px, py, &r.p);
    makeRealVdcPoint(qx, qy, &r.q);
    makeRealVdcPoint(rx, ry, &r.r);
    r.nx = nx;
    r.ny = ny;
    return r;
}

ColourRun run(int32_t count, int32_t index) { return {count, indexColour(index)}; }

// Feeds a whole array in the order the stages require: start, then a chunk and a row end for each
// row, then finish. outCellArrayBegin must have been called first. Each inner vector is one row in
// a single chunk.
void rowsOf(const std::vector<std::vector<ColourRun>>& rows)
{
    outCellArrayRows(CellStageStart, 0, nullptr);
    for (const auto& r : rows) {
        outCellArrayRows(CellStageChunk, int32_t(r.size()), r.data());
        outCellArrayRows(CellStageRowEnd, 0, nullptr);
    }
    outCellArrayRows(CellStageFinish, 0, nullptr);
}

TEST(OutputCellArray, RowsReachTheDriverWithTheirBands)
{
    CellFixture f;
    const CellArrayRecord r = record(0, 0, 20, 10, 20, 0, 2, 2);
    EXPECT_EQ(outCellArrayBegin(&r), 0);
    // Two rows share the height of 10, so the bands are 5 high and the second starts at y 5. The
    // run of two cells stays one run.
    rowsOf({{run(1, 3), run(1, 4)}, {run(2, 5)}});
    EXPECT_EQ(g_calls, (Log{"cells 0,0 20,10 20,0 band 0,0 20,5 20,0 2x2 rows1 axis1 flags10 [1 3 1 4]",
                            "cells 0,0 20,10 20,0 band 0,5 20,10 20,5 2x2 rows1 axis1 flags01 [2 5]"}));
    EXPECT_TRUE(f.drawn().empty());
}

TEST(OutputCellArray, DirectColourDriverGetsFourFloats)
{
    CellFixture f;
    f.os->colourIndexFlag = 0;
    const CellArrayRecord r = record(0, 0, 10, 10, 10, 0, 1, 1);
    outCellArrayBegin(&r);
    rowsOf({{run(1, 1)}});
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_NE(g_calls[0].find("flags11 [1 "), std::string::npos) << g_calls[0];
    // count and three components
    const std::string floats = g_calls[0].substr(g_calls[0].find('['));
    // Three blanks separate four numbers.
    EXPECT_EQ(std::count(floats.begin(), floats.end(), ' '), 3) << floats;
}

TEST(OutputCellArray, CellsOfACallAreCappedAtNx)
{
    CellFixture f;
    const CellArrayRecord r = record(0, 0, 30, 10, 30, 0, 3, 1);
    outCellArrayBegin(&r);
    // The first run alone holds 5 cells for a row of 3. The band must still end at x 30, the
    // array's own edge, and the second run must not open another call.
    rowsOf({{run(5, 1), run(4, 2)}});
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_NE(g_calls[0].find("band 0,0 30,10 30,0"), std::string::npos) << g_calls[0];
    EXPECT_NE(g_calls[0].find("flags11"), std::string::npos) << g_calls[0];
}

TEST(OutputCellArray, DeviceRowsCountPositiveRunsUpToNx)
{
    // Counts below 1, NaN and fractions add what they truncate to; a count
    // of 2^31 or far more reaches nx at once.
    CellFixture f;
    // Ten columns over 100 and three rows over 30 make cells of 10 by 10, so a band's width
    // divided by 10 is its cell count.
    const DevicePoint corners[3] = {{0, 0}, {100, 30}, {100, 0}};   // P, Q, R
    outCellArrayBeginDevice(corners, 10, 3);
    ASSERT_EQ(outCellArrayFloatsPerColour(), 4);
    const float nan = std::nanf("");
    // The first row adds 2 + 0 + 0 + 3 + 0 = 5 cells, a band 50 wide. In the others 1e30 and 3e9
    // do not fit a 32-bit integer and have to be limited before conversion; both rows count 10
    // cells, 100 wide.
    const std::vector<std::vector<float>> counts = {{2.7f, -1, nan, 3.9f, 0.5f}, {1e30f, 2}, {4, 3e9f, 2}};
    for (const auto& row : counts) {
        std::vector<float> runs;
        for (float count : row)
            runs.insert(runs.end(), {count, 0.5f, 0.5f, 0.5f});
        EXPECT_EQ(outCellArrayFloatRow(int32_t(row.size()), runs.data()), 0);
    }
    outCellArrayEndDevice();
    ASSERT_EQ(g_calls.size(), 3u);
    const char* bands[] = {"band 0,0 50,10 50,0 ", "band 50,0 150,10 150,0 ", "band 50,10 150,20 150,10 "};
    for (size_t k = 0; k < 3; ++k)
        EXPECT_NE(g_calls[k].find(bands[k]), std::string::npos) << g_calls[k];
}

TEST(OutputCellArray, RefusedCallsAreDrawnAsQuadrilaterals)
{
    CellFixture f;
    g_answer = 1;
    // Cleared so that the bits tested at the end can only come from the simulation.
    f.os->attributeChangeBits = 0;
    const CellArrayRecord r = record(0, 0, 20, 10, 20, 0, 2, 1);
    outCellArrayBegin(&r);
    rowsOf({{run(1, 3), run(1, 4)}});
    const Log drawn = f.drawn();
    // The two fill attribute lines are copied from the log itself, so this comparison fixes their
    // position but not their text; the size checks keep the indexing in range. The style in the
    // first of them is tested separately below. Each quadrilateral has 5 points because its first
    // corner is repeated.
    EXPECT_EQ(drawn, (Log{"edgeAttributes v0 t1 w1/1 c1",
                          drawn.size() > 1 ? drawn[1] : "", "polygon 5: 0,0 10,0 10,10 0,10 0,0 [s1 c3 e0]",
                          drawn.size() > 3 ? drawn[3] : "", "polygon 5: 10,0 20,0 20,10 10,10 10,0 [s1 c4 e0]"}));
    ASSERT_GE(drawn.size(), 4u);
    EXPECT_EQ(drawn[1].compare(0, 17, "fillAttributes s1"), 0) << drawn[1];
    // Drawing the cells replaced the fill and edge attributes, so both must be marked for
    // resolving before the next ordinary area.
    EXPECT_EQ(f.os->attributeChangeBits & 0x18u, 0x18u);
}

TEST(OutputCellArray, TransparentRunsAreSkippedInTheSimulation)
{
    CellFixture f(false);   // no cellArray entry at all
    // The transparent colour matches the second run, so one of the two cells is drawn. All change
    // bits are set because the block was altered after the fixture had already sent its fill
    // attributes.
    f.block().transparentCellIndicator = 1;
    f.block().transparentCellColour = indexColour(4);
    f.os->attributeChangeBits = ChangeAll;
    outFillAttributes();
    f.take();
    const CellArrayRecord r = record(0, 0, 20, 10, 20, 0, 2, 1);
    outCellArrayBegin(&r);
    rowsOf({{run(1, 3), run(1, 4)}});
    int polygons = 0;
    for (const std::string& line : f.drawn())
        polygons += line.compare(0, 8, "polygon ") == 0;
    EXPECT_EQ(polygons, 1);
}

TEST(OutputCellArray, OverrideBitTwoKeepsTheDriverOut)
{
    CellFixture f;
    // The entry is installed and would accept, so an empty g_calls shows that this bit alone
    // diverts the array to the quadrilaterals.
    f.os->driverOverrideBits = 2;
    const CellArrayRecord r = record(0, 0, 10, 10, 10, 0, 1, 1);
    outCellArrayBegin(&r);
    rowsOf({{run(1, 3)}});
    EXPECT_TRUE(g_calls.empty());
    int polygons = 0;
    for (const std::string& line : f.drawn())
        polygons += line.compare(0, 8, "polygon ") == 0;
    EXPECT_EQ(polygons, 1);
}

TEST(OutputCellArray, DegenerateArrays)
{
    struct Case {
        const char* name;
        CellArrayRecord r;
        Log expected;
    };
    // An array without area shrinks to what its corners still span. For the collinear one that is
    // P to R, 0 to 20, because Q at 10 lies between them; with P = R it is P to Q.
    const Case cases[] = {
        {"no cells", record(0, 0, 20, 10, 20, 0, 0, 3), {}},
        {"one point", record(5, 5, 5, 5, 5, 5, 2, 2), {"dot 5,5 [t1 c1 w1]"}},
        {"collinear", record(0, 0, 10, 0, 20, 0, 2, 2), {"polyline 2: 0,0 20,0 [t1 c1 w1]"}},
        {"P = R", record(0, 0, 10, 10, 0, 0, 2, 2), {"polyline 2: 0,0 10,10 [t1 c1 w1]"}},
    };
    for (const Case& c : cases) {
        CellFixture f;
        outLineAttributes();
        f.take();
        EXPECT_EQ(outCellArrayBegin(&c.r), 0);
        // The interpreter still delivers rows for a degenerate array. They must be swallowed, with
        // neither a driver call nor extra drawing.
        rowsOf({{run(2, 3)}, {run(2, 4)}});
        Log drawn;
        // Attribute lines are left out, as the cases are about the shape drawn.
        for (const std::string& line : f.drawn())
            if (line.compare(0, 14, "lineAttributes") != 0)
                drawn.push_back(line);
        EXPECT_EQ(drawn, c.expected) << c.name;
        EXPECT_TRUE(g_calls.empty()) << c.name;
    }
}

TEST(OutputCellArray, AxisFlagAndCapturedOutline)
{
    CellFixture f;
    f.os->apsCapture = 1;
    cellArrayServices()->apsRegion = regionOut;
    // The outline is reported by Begin, before any row. An upright array needs two opposite
    // corners, a rotated one all four: the last is P + Q - R = (0, 0) + (0, 20) - (10, 10) = (-10,
    // 10).
    const CellArrayRecord straight = record(0, 0, 20, 10, 20, 0, 2, 2);
    outCellArrayBegin(&straight);
    EXPECT_EQ(outCellArrayState()->axisAligned, 1);
    const CellArrayRecord rotated = record(0, 0, 0, 20, 10, 10, 2, 2);
    outCellArrayBegin(&rotated);
    EXPECT_EQ(outCellArrayState()->axisAligned, 0);
    EXPECT_EQ(g_regions, (Log{"region1 0,0 20,10", "region0 0,0 10,10 0,20 -10,10"}));
    outCellArrayRows(CellStageFinish, 0, nullptr);
}

}  // namespace
