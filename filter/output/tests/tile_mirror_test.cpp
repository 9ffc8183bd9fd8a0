// Tile placement under a mapping that keeps x and mirrors y (a VDC extent
// running y-down): every cell path direction with both line progressions.
#include <gtest/gtest.h>

#include <string>

#include "output/raster/tile_geometry.h"

namespace {

TEST(TileMirror, XKeptYMirroredInEveryDirection)
{
    // 2 x 2 tiles of 4 x 2 cells at (100, 100); a cell is 1 device unit
    // along the path and 2 along the line. Tile 3 is the last one: it starts
    // 4 cells along the path and 2 along the line.
    TileArrayDescriptor a{};
    a.x = 100;
    a.y = 100;
    a.tilesInPath = 2;
    a.tilesInLine = 2;
    a.cellsPerTilePath = 4;
    a.cellsPerTileLine = 2;
    a.cellSizePath = 1.0f;
    a.cellSizeLine = 0.5f;
    a.cellsInPath = 8;
    a.cellsInLine = 4;
    struct Case {
        int path, line;
        DevicePoint first, second, third;
    } cases[] = {
        {0, 0, {104, 96}, {108, 96}, {108, 92}},
        {0, 1, {104, 104}, {108, 104}, {108, 108}},
        {1, 0, {96, 96}, {96, 92}, {92, 92}},
        {1, 1, {104, 96}, {104, 92}, {108, 92}},
        {2, 0, {96, 104}, {92, 104}, {92, 108}},
        {2, 1, {96, 96}, {92, 96}, {92, 92}},
        {3, 0, {104, 104}, {104, 108}, {108, 108}},
        {3, 1, {96, 104}, {96, 108}, {92, 108}},
    };
    for (const Case& c : cases) {
        a.pathDirection = c.path;
        a.lineDirection = c.line;
        TilePlacement p{};
        ASSERT_EQ(tileGeometry(a, 3, 1, -1, &p), 0);
        const std::string what = "path " + std::to_string(c.path) + " line " + std::to_string(c.line);
        EXPECT_EQ(p.visiblePath, 4) << what;
        EXPECT_EQ(p.visibleLine, 2) << what;
        const DevicePoint want[3] = {c.first, c.second, c.third};
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(p.corners[k].x, want[k].x) << what << " corner " << k;
            EXPECT_FLOAT_EQ(p.corners[k].y, want[k].y) << what << " corner " << k;
        }
    }
}

}  // namespace
