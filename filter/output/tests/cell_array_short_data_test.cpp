// A CELL ARRAY whose colours run out inside its second row: the short row's
// band reaches the driver one row high and only as wide as its cells, the
// last-call flag never comes, and when the driver refuses, the quadrilaterals
// stop at the data and the end of the array still closes the simulation.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "layer_fixture.h"
#include "output/raster/cell_array.h"

namespace {
using Log = std::vector<std::string>;

std::string pt(const DevicePoint& p)
{
    char text[40];
    std::snprintf(text, sizeof text, "%g,%g", p.x, p.y);
    return text;
}

Log g_bands;
int g_answer;

int cellArrayOut(void*, const DevicePoint*, const DevicePoint* band, int32_t, int32_t, int32_t, const float*, int32_t,
                 int32_t, int32_t, const uint8_t* flags, int* status)
{
    *status = 0;
    g_bands.push_back(pt(band[0]) + " " + pt(band[1]) + " " + pt(band[2]) + " flags" + std::to_string(flags[0]) +
                      std::to_string(flags[1]));
    return g_answer;
}

struct Case {
    int32_t nx;
    int32_t secondRowCells;
    std::string secondBand;     // start, far corner, end of row, flags
    Log secondRowQuads;
};

// An nx x 3 array of 10 x 10 cells from (0, 0); the first row is whole,
// the second has secondRowCells cells, one run per cell; then the end.
Log drawArray(LayerFixture& f, const Case& c)
{
    CellArrayRecord r{};
    makeRealVdcPoint(0, 0, &r.p);
    makeRealVdcPoint(float(10 * c.nx), 30, &r.q);
    makeRealVdcPoint(float(10 * c.nx), 0, &r.r);
    r.nx = c.nx;
    r.ny = 3;
    EXPECT_EQ(outCellArrayBegin(&r), 0);
    outCellArrayRows(CellStageStart, 0, nullptr);
    const std::vector<ColourRun> first(size_t(c.nx), ColourRun{1, indexColour(3)});
    outCellArrayRows(CellStageChunk, int32_t(first.size()), first.data());
    outCellArrayRows(CellStageRowEnd, 0, nullptr);
    const std::vector<ColourRun> second(size_t(c.secondRowCells), ColourRun{1, indexColour(4)});
    outCellArrayRows(CellStageChunk, int32_t(second.size()), second.data());
    outCellArrayRows(CellStageFinish, 0, nullptr);
    return f.take();
}

TEST(CellArrayShortData, DataEndingInsideTheSecondRow)
{
    const Case cases[] = {
        {3, 1, "0,10 10,20 10,10 flags00", {"polygon 5: 0,10 10,10 10,20 0,20 0,10"}},
        {3, 2, "0,10 20,20 20,10 flags00",
         {"polygon 5: 0,10 10,10 10,20 0,20 0,10", "polygon 5: 10,10 20,10 20,20 10,20 10,10"}},
        {4, 3, "0,10 30,20 30,10 flags00",
         {"polygon 5: 0,10 10,10 10,20 0,20 0,10", "polygon 5: 10,10 20,10 20,20 10,20 10,10",
          "polygon 5: 20,10 30,10 30,20 20,20 20,10"}},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.secondRowCells) + " of " + std::to_string(c.nx);
        for (int answer : {0, 1}) {
            LayerFixture f;
            setDriverEntry<Slot_cellArray>(f.driver.table, cellArrayOut);
            f.attach();
            *cellArrayServices() = CellArrayServices{};
            f.resolveAreaAttributes();
            f.take();
            g_bands.clear();
            g_answer = answer;
            f.os->attributeChangeBits = 0;
            const Log log = drawArray(f, c);
            ASSERT_EQ(g_bands.size(), 2u) << what;
            EXPECT_EQ(g_bands[1], c.secondBand) << what;
            Log quads;
            int open = 0;
            for (const std::string& line : log) {
                if (line.rfind("polygon 5: ", 0) == 0 && line.find("[s1 c4 e0]") != std::string::npos)
                    quads.push_back(line.substr(0, line.find(" [")));
                if (line.rfind("bracket 1 ", 0) == 0)
                    ++open;
                if (line.rfind("bracket 2 ", 0) == 0)
                    --open;
            }
            EXPECT_EQ(open, 0) << what << " answer " << answer << ": every bracket closed";
            if (answer == 0) {
                EXPECT_TRUE(quads.empty()) << what;
            } else {
                EXPECT_EQ(quads, c.secondRowQuads) << what;
                EXPECT_EQ(f.os->attributeChangeBits & 0x18u, 0x18u) << what << ": fill and edge resolved again";
            }
            *cellArrayServices() = CellArrayServices{};
        }
    }
}

}  // namespace
