// Tile arrays through ImportGR: tiles made by independent encoders (cjpeg,
// libtiff's Group 4, a zlib PNG writer) wrapped into tile arrays, the
// metafile played into a DIB and compared with the source image.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "import_host.h"
#include "netpbm_image.h"
#include "test_files.h"
#include "tile_array_writer.h"

using namespace importhost;
using tilewriter::ArrayGeometry;
using testfiles::Image;
using testfiles::readNetpbm;
using tilewriter::Bytes;

namespace {

std::string raster(const std::string& name) { return std::string(CGM_GENERATED_DIR) + "/raster/" + name; }

// Fixture tiles come back as raw file bytes, so a caller has to drop anything the metafile must
// not carry; the PNG test cuts the signature off itself.
Bytes readFixture(const std::string& name)
{
    return testfiles::readAll(raster(name));
}

// The pixel at the centre of image cell (i, j) of an array of 10-unit cells
// in a picture of 200 x 200 VDC rendered at one pixel per unit.
struct Orientation {
    // The path indexes the unit vectors in cellPixel: 0 runs right, 1 up, 2 left, 3 down, with y
    // upwards. A line of 1 puts the next row a quarter turn clockwise from the path, a line of 0 a
    // quarter turn the other way.
    int path, line;
    int x, y;   // position
};
const Orientation Orientations[] = {
    {0, 1, 0, 200}, {0, 0, 0, 0}, {2, 0, 200, 200}, {2, 1, 200, 0},
    {1, 0, 200, 0}, {1, 1, 0, 0}, {3, 0, 0, 200},   {3, 1, 200, 200},
};

// Steps from the array's corner half a cell plus i cells along the path and j cells along the line
// direction, then flips y, because VDC y goes up and bitmap rows go down. For Orientations[0],
// cell (0, 0) is at x 5, y 195, which is pixel (5, 5); cell (14, 0) is pixel (145, 5).
void cellPixel(const Orientation& o, int i, int j, int* px, int* py)
{
    static const int ux[] = {1, 0, -1, 0}, uy[] = {0, 1, 0, -1};
    const int turn = o.line == 1 ? -1 : 1;
    // The line direction is the path vector turned by 90 degrees: path (1, 0) with turn -1 gives
    // (0, -1), so rows go down.
    const int vx = -uy[o.path] * turn, vy = ux[o.path] * turn;
    const double x = o.x + (i + 0.5) * 10 * ux[o.path] + (j + 0.5) * 10 * vx;
    const double y = o.y + (i + 0.5) * 10 * uy[o.path] + (j + 0.5) * 10 * vy;
    *px = int(x);
    *py = int(200 - y);
}

// Two by two tiles of 10 x 10 cells, each cell 10 units wide and high, fill the 200 units exactly.
// The image takes 15 x 15 of those 20 x 20 cells, so three of the four tiles reach past its edge
// and the import has to clip them.
ArrayGeometry twoByTwo(const Orientation& o)
{
    return {o.x, o.y, o.path, o.line, 2, 2, 10, 10, 10, 10, 0, 0, 15, 15};
}

// The result is stored before the early return, so a caller learns why it got an empty Pixels.
// Callers check the result before they read pixels.
Pixels importPicture(const std::string& name, const Bytes& cgm, int32_t* result)
{
    Import im;
    importFile(windowsPath(testfiles::writeTemp(name + ".cgm", cgm)), &im);
    *result = im.result;
    if (im.result != 0 || !im.metafile)
        return {};
    return render(im.metafile, 200, 200);
}

// Channel 0 is the top one of 0xRRGGBB: for 0xFAC800, k = 0, 1, 2 give 0xFA, 0xC8 and 0.
int channel(uint32_t c, int k) { return int((c >> (16 - 8 * k)) & 0xFF); }

// The largest difference in one channel, not a sum, so a tolerance bounds each channel by itself:
// 0xFAC800 against 0xF9C802 is 2.
int colourDistance(uint32_t a, uint32_t b)
{
    int most = 0;
    for (int k = 0; k < 3; ++k)
        most = std::max(most, std::abs(channel(a, k) - channel(b, k)));
    return most;
}

// Components on both sides of 128.
const Bytes Yellow = {250, 200, 0};
const Bytes Navy = {0, 127, 128};
// Yellow and Navy again, packed as 0xRRGGBB for comparison with rendered pixels: 250, 200, 0 is
// FA, C8, 00. A change to the component lists above has to be made here too.
constexpr uint32_t YellowPixel = 0xFAC800, NavyPixel = 0x007F80, WhitePixel = 0xFFFFFF;

// Every image cell against the source; cells of the tiles past the image
// stay white.
void expectImage(const Pixels& px, const Orientation& o, const Image& source, int tolerance,
                 uint32_t (*expected)(uint32_t), const std::string& what)
{
    // An empty Pixels stops here, before pixels are read. The assertion ends this function but not
    // the calling test, which goes on with its next orientation.
    ASSERT_EQ(px.width, 200) << what;
    int wrong = 0;
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 20; ++i) {
            int x = 0, y = 0;
            cellPixel(o, i, j, &x, &y);
            // The source is read for cells 0 to 14 in each direction; the range check comes first,
            // so source.at is not asked for a cell outside the 15 x 15 image.
            const uint32_t want = i < 15 && j < 15 ? expected(source.at(i, j)) : WhitePixel;
            const uint32_t got = px.at(x, y);
            // wrong++ runs only for a cell beyond the tolerance, so the total stays exact while
            // just the first five bad cells are printed.
            if (colourDistance(got, want) > tolerance && wrong++ < 5)
                ADD_FAILURE() << what << " path " << o.path << " line " << o.line << " cell " << i << "," << j
                              << " pixel " << x << "," << y << ": " << std::hex << got << " want " << want;
        }
    EXPECT_EQ(wrong, 0) << what << " path " << o.path << " line " << o.line;
}

// A set bit takes the second colour given to bitonalTile, a clear bit the first; the tests pass
// Yellow and then Navy.
uint32_t bitonalColour(uint32_t bit) { return bit ? NavyPixel : YellowPixel; }
uint32_t sameColour(uint32_t rgb) { return rgb; }

}  // namespace

TEST(TileImport, T6TilesMatchTheirSourceInEveryDirection)
{
    REQUIRE_IMPORT();
    const Image source = readNetpbm(raster("drawing15.pbm"));
    ASSERT_EQ(source.width, 15);
    for (const Orientation& o : Orientations) {
        // The four tiles are written in the order 0 to 3, and that order alone places them: two
        // along the path, then two in the next line.
        const Bytes cgm = tilewriter::picture(200, [&](BinaryCgm& m) {
            tilewriter::beginTileArray(m, twoByTwo(o));
            for (int k = 0; k < 4; ++k)
                tilewriter::bitonalTile(m, 2, 1, Yellow, Navy, readFixture("drawing15-tile" + std::to_string(k) + ".g4"));
            tilewriter::endTileArray(m);
        });
        int32_t result = -1;
        const Pixels px = importPicture("t6-tiles-" + std::to_string(o.path) + std::to_string(o.line), cgm, &result);
        ASSERT_EQ(result, 0);
        expectImage(px, o, source, 1, bitonalColour, "T.6");
    }
}

TEST(TileImport, BitmapTilesMatchTheirSourceInEveryDirection)
{
    REQUIRE_IMPORT();
    const Image source = readNetpbm(raster("drawing15.pbm"));
    ASSERT_EQ(source.width, 15);
    for (const Orientation& o : Orientations) {
        const Bytes cgm = tilewriter::picture(200, [&](BinaryCgm& m) {
            tilewriter::beginTileArray(m, twoByTwo(o));
            for (int k = 0; k < 4; ++k) {
                // Rows of 10 cells padded to 16 bits.
                Bytes bits;
                // Tile k starts at image cell (k % 2 * 10, k / 2 * 10). In tile 3, i = j = 4 is
                // cell (14, 14), the image's last; from i = 5 on the bits stay 0. Those would be
                // yellow if drawn, yet expectImage wants white there.
                for (int j = 0; j < 10; ++j) {
                    uint16_t row = 0;
                    for (int i = 0; i < 10; ++i) {
                        const int x = (k % 2) * 10 + i, y = (k / 2) * 10 + j;
                        if (x < 15 && y < 15 && source.at(x, y))
                            row |= uint16_t(0x8000u >> i);
                    }
                    // The first cell is the top bit and the high byte goes first, so ten cells
                    // take two bytes with six padding bits, 20 bytes a tile.
                    bits.push_back(uint8_t(row >> 8));
                    bits.push_back(uint8_t(row));
                }
                tilewriter::bitonalTile(m, 5, 16, Yellow, Navy, bits);
            }
            tilewriter::endTileArray(m);
        });
        int32_t result = -1;
        const Pixels px = importPicture("bitmap-tiles-" + std::to_string(o.path) + std::to_string(o.line), cgm, &result);
        ASSERT_EQ(result, 0);
        expectImage(px, o, source, 1, bitonalColour, "bitmap");
    }
}

TEST(TileImport, PngAndJpegTilesMatchTheirSourceInEveryDirection)
{
    REQUIRE_IMPORT();
    const Image source = readNetpbm(raster("photo15.ppm"));
    ASSERT_EQ(source.width, 15);
    struct Kind {
        const char* name;
        int compression;
        const char* extension;
        // PNG is lossless and has to match exactly; JPEG changes colours, so each channel may be
        // off by up to 24.
        int tolerance;
    } kinds[] = {{"PNG", 9, ".png", 0}, {"JPEG", 7, ".jpg", 24}};
    for (const Kind& kind : kinds)
        for (const Orientation& o : Orientations) {
            const Bytes cgm = tilewriter::picture(200, [&](BinaryCgm& m) {
                tilewriter::beginTileArray(m, twoByTwo(o));
                for (int k = 0; k < 4; ++k) {
                    Bytes data = readFixture("photo15-tile" + std::to_string(k) + kind.extension);
                    // A PNG tile's data starts after the signature.
                    if (kind.compression == 9)
                        data.erase(data.begin(), data.begin() + 8);
                    tilewriter::tile(m, kind.compression, 0, 8, data);
                }
                tilewriter::endTileArray(m);
            });
            int32_t result = -1;
            const Pixels px = importPicture(std::string(kind.name) + "-tiles-" + std::to_string(o.path) + std::to_string(o.line), cgm, &result);
            ASSERT_EQ(result, 0);
            expectImage(px, o, source, kind.tolerance, sameColour, kind.name);
        }
}

TEST(TileImport, BadTilesLeaveTheirPlaceBlankAndTheRestIsDrawn)
{
    REQUIRE_IMPORT();
    const Image source = readNetpbm(raster("drawing15.pbm"));
    ASSERT_EQ(source.width, 15);
    // One orientation is enough here, since the subject is the damaged tile and not its placement.
    const Orientation o = Orientations[0];
    Bytes cut = readFixture("drawing15-tile0.g4");
    cut.resize(cut.size() / 2);
    const Bytes jpeg = readFixture("photo15-tile0.jpg");
    const Bytes cutJpeg(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 3));
    struct Case {
        const char* name;
        // The callbacks hold references to cut and cutJpeg, so those must outlive the loop over
        // the cases.
        std::function<void(BinaryCgm&)> first;   // tile 0
    } cases[] = {
        {"T.6 cut short", [&](BinaryCgm& m) { tilewriter::bitonalTile(m, 2, 1, Yellow, Navy, cut); }},
        {"T.6 of garbage", [&](BinaryCgm& m) { tilewriter::bitonalTile(m, 2, 1, Yellow, Navy, Bytes(40, 0x5A)); }},
        {"JPEG cut short", [&](BinaryCgm& m) { tilewriter::tile(m, 7, 0, 8, cutJpeg); }},
        {"T.6 colour tile of garbage", [&](BinaryCgm& m) { tilewriter::tile(m, 2, 1, 8, Bytes(40, 0x5A)); }},
        {"padding larger than the row", [&](BinaryCgm& m) {
             // 30000 bits of padding make a row 3750 bytes long, so these 20 bytes cover just the
             // start of row 0. Its ten cells are set, and the nine rows after it have no data.
             tilewriter::bitonalTile(m, 5, 30000, Yellow, Navy, Bytes(20, 0xFF));
         }},
    };
    for (const Case& c : cases) {
        const Bytes cgm = tilewriter::picture(200, [&](BinaryCgm& m) {
            tilewriter::beginTileArray(m, twoByTwo(o));
            c.first(m);
            for (int k = 1; k < 4; ++k)
                tilewriter::bitonalTile(m, 2, 1, Yellow, Navy, readFixture("drawing15-tile" + std::to_string(k) + ".g4"));
            tilewriter::endTileArray(m);
        });
        int32_t result = -1;
        const Pixels px = importPicture("bad-tiles", cgm, &result);
        // A damaged tile must not fail the import; the other three tiles are still compared with
        // the source.
        ASSERT_EQ(result, 0) << c.name;
        int wrong = 0;
        for (int j = 0; j < 15; ++j)
            for (int i = 0; i < 15; ++i) {
                int x = 0, y = 0;
                cellPixel(o, i, j, &x, &y);
                const bool firstTile = i < 10 && j < 10;
                const uint32_t got = px.at(x, y);
                if (firstTile && std::string(c.name) == "padding larger than the row") {
                    // Only the first row's bits are in the data.
                    wrong += got != (j == 0 ? NavyPixel : YellowPixel) && colourDistance(got, j == 0 ? NavyPixel : YellowPixel) > 1;
                    continue;
                }
                // Tile 0 covers cells 0 to 9 in both directions and must be left white, not
                // painted in the tile's background colour, Yellow.
                const uint32_t want = firstTile ? WhitePixel : bitonalColour(source.at(i, j));
                wrong += colourDistance(got, want) > 1;
            }
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

TEST(TileImport, TileAboveTheImageCapIsNotDrawn)
{
    REQUIRE_IMPORT();
    // 4000 x 3000 cells of 3 bytes pass the cap on cell images.
    const Bytes cgm = tilewriter::picture(200, [&](BinaryCgm& m) {
        // 4000 x 3000 x 3 is 36,000,000 bytes. With cells of one unit, starting at the top left
        // and running right and down, the tile would cover the whole picture if it were drawn.
        tilewriter::beginTileArray(m, {0, 200, 0, 1, 1, 1, 4000, 3000, 1, 1, 0, 0, 4000, 3000});
        tilewriter::tile(m, 7, 0, 8, readFixture("photo48x32.jpg"));
        tilewriter::endTileArray(m);
        m.element(el::INTERIOR_STYLE, BinaryCgm::words({1}));               // solid
        m.element(el::FILL_COLOUR, BinaryCgm::octets({0, 200, 130}));
        m.element(el::POLYGON, BinaryCgm::words({150, 150, 190, 150, 190, 190, 150, 190}));
    });
    int32_t result = -1;
    const Pixels px = importPicture("over-cap", cgm, &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(px.at(5, 5), WhitePixel) << "the tile is not drawn";
    // Pixel (170, 30) is VDC (170, 170), inside the square from 150 to 190, so the fill 0, 200,
    // 130 shows there as 0x00C882. It proves that interpretation went on after the skipped tile.
    EXPECT_EQ(px.at(170, 30), 0x00C882u) << "what follows is";
}
