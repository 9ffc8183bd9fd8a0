// Image offsets of BEGIN TILE ARRAY through the front and the output
// layer's own tile decoding: a negative offset would place cells before the
// tile's data, so the element is refused and its tiles draw nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "front_driver.h"
#include "output/raster/tile_geometry.h"
#include "interpreter/records/errors.h"
#include "test_files.h"
#include "tile_array_writer.h"

namespace {

using tilewriter::Bytes;

// One 16 x 4 tile: a bitonal bitmap tile, then the same cells as an RGB
// bitmap tile, both decoded by the output layer.
Bytes offsetPicture(int offsetPath, int offsetLine)
{
    return tilewriter::picture(100, [&](BinaryCgm& m) {
        for (int kind = 0; kind < 2; ++kind) {
            tilewriter::beginTileArray(m, {0, 0, 0, 0, 1, 1, 16, 4, 5, 5, offsetPath, offsetLine, 16, 4});
            if (kind == 0)
                tilewriter::bitonalTile(m, 5, 16, {255, 255, 0}, {0, 0, 128}, Bytes(8, 0xA5));
            else
                tilewriter::tile(m, 5, 0, 8, Bytes(16 * 4 * 3, 0x80));
            tilewriter::endTileArray(m);
        }
    });
}

struct OffsetRun {
    int status = 0;
    std::vector<int> errors;
    size_t cellArrayRows = 0;
};

OffsetRun run(int offsetPath, int offsetLine)
{
    RecordingDriver driver;
    driver.addOutputEntries();
    driver.addCellArrayEntry();
    OffsetRun r;
    {
        Front front;
        const std::string path = testfiles::writeTemp("tile-offsets.cgm", offsetPicture(offsetPath, offsetLine));
        r.status = front.open(path, driver);
        if (r.status == 0)
            r.status = front.command(CmdPicturesByNumber, {1, 1});
    }
    r.errors = driver.errors;
    r.cellArrayRows = driver.eventsStartingWith("cellArray ").size();
    return r;
}

}  // namespace

TEST(TileOffsets, ANegativeImageOffsetRefusesTheArray)
{
    struct Case {
        int path, line;
        bool refused;
    } cases[] = {
        {0, 0, false}, {1, 2, false}, {-1, 0, true}, {0, -1, true}, {-1, -1, true}, {-32768, 0, true},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.path) + "," + std::to_string(c.line);
        const OffsetRun r = run(c.path, c.line);
        EXPECT_EQ(r.status, 0) << name;
        if (c.refused) {
            EXPECT_EQ(r.errors, (std::vector<int>{ErrIllegalData, ErrIllegalData})) << name;
            EXPECT_EQ(r.cellArrayRows, 0u) << name;
        } else {
            EXPECT_TRUE(r.errors.empty()) << name;
            EXPECT_GT(r.cellArrayRows, 0u) << name;
        }
    }
}

// The placement both the output layer and the metafile driver take their
// first cells from: a descriptor with a negative offset places no tile.
TEST(TileOffsets, TheGeometryPlacesNoTileAtANegativeOffset)
{
    TileArrayDescriptor a{};
    a.tilesInPath = a.tilesInLine = 2;
    a.cellsPerTilePath = a.cellsPerTileLine = 10;
    a.cellSizePath = a.cellSizeLine = 1.0f;
    a.cellsInPath = a.cellsInLine = 15;
    TilePlacement p{};
    EXPECT_EQ(tileGeometry(a, 0, 1, 1, &p), 0);
    for (int32_t* offset : {&a.offsetPath, &a.offsetLine}) {
        *offset = -1;
        for (int32_t tile = 0; tile < 4; ++tile)
            EXPECT_EQ(tileGeometry(a, tile, 1, 1, &p), -1) << tile;
        *offset = 0;
    }
}
