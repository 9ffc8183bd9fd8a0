// Negative image offsets of BEGIN TILE ARRAY through ImportGR: the metafile
// driver's bitonal tiles and the colour tiles the output layer decodes for
// it must not reach cells before the tile's data; the element is refused
// as illegal data.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "import_host.h"
#include "test_files.h"
#include "tile_array_writer.h"

using namespace importhost;
using tilewriter::Bytes;

namespace {

constexpr int32_t FileErrorResult = 5813;

// One 20 x 20 tile of 10-unit cells, every cell in the foreground colour
// (bitonal, drawn by the driver as a DIB) or in red (RGB bitmap, drawn by
// the output layer as cell rows).
Bytes offsetTile(bool bitonal, int offsetPath, int offsetLine)
{
    return tilewriter::picture(200, [&](BinaryCgm& m) {
        tilewriter::beginTileArray(m, {0, 0, 0, 0, 1, 1, 20, 20, 10, 10, offsetPath, offsetLine, 20, 20});
        if (bitonal) {
            tilewriter::bitonalTile(m, 5, 8, {255, 255, 255}, {0, 0, 128}, Bytes(3 * 20, 0xFF));
        } else {
            Bytes cells;
            for (int i = 0; i < 20 * 20; ++i)
                cells.insert(cells.end(), {255, 0, 0});
            tilewriter::tile(m, 5, 0, 8, cells);
        }
        tilewriter::endTileArray(m);
    });
}

}  // namespace

TEST(TileOffsetImport, ANegativeImageOffsetIsRefusedAsIllegalData)
{
    ASSERT_NE(filter().importGR, nullptr) << "cannot load " << dllPath();
    struct Case {
        bool bitonal;
        int path, line;
        bool drawn;
    } cases[] = {
        {true, 0, 0, true},   {true, -1, 0, false},  {true, 0, -1, false},
        {false, 0, 0, true},  {false, -1, 0, false}, {false, 0, -1, false},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.bitonal ? "bitonal" : "colour") + " offsets " +
                                 std::to_string(c.path) + "," + std::to_string(c.line);
        Import im;
        importFile(windowsPath(testfiles::writeTemp("tile-offset.cgm", offsetTile(c.bitonal, c.path, c.line))), &im);
        if (!c.drawn) {
            // Illegal data for the element: the metafile driver ends the
            // interpretation, and the import reports the file's fault.
            EXPECT_EQ(im.result, FileErrorResult) << name;
            EXPECT_EQ(im.metafile, nullptr) << name;
            if (im.metafile)
                DeleteEnhMetaFile(im.metafile);
            continue;
        }
        ASSERT_EQ(im.result, 0) << name;
        ASSERT_NE(im.metafile, nullptr) << name;
        const Pixels px = render(im.metafile, 200, 200);
        DeleteEnhMetaFile(im.metafile);
        EXPECT_GT(px.countNot(0xFFFFFF), 200u * 200u / 2) << name;
    }
}
