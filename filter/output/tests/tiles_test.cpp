// Tiles drawn by the output layer: the T.6 decoder against libtiff's Group 4
// encoder, tile geometry, JPEG and PNG tiles decoded from cjpeg's and the
// fixture writer's files, bad data, and the image-band path of drivers with
// image entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "interpreter/elements/graphical_primitives.h"
#include "interpreter/records/errors.h"
#include "interpreter/records/interpreter_context.h"
#include "layer_fixture.h"
#include "output/raster/cell_array.h"
#include "output/raster/image_bands.h"
#include "output/raster/t6_decoder.h"
#include "output/raster/tile_geometry.h"
#include "output/raster/tile_images.h"
#include "output/raster/tiles.h"
#include "netpbm_image.h"
#include "test_files.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testfiles::Image;
using testfiles::readNetpbm;

std::string raster(const std::string& name) { return std::string(CGM_GENERATED_DIR) + "/raster/" + name; }

// Decodes and compares bit by bit; the mismatching bits.
int bitsDiffering(const Bytes& data, const Image& source, int width, int height, int* result)
{
    // The buffer has one spare byte a row beyond the size that decodeT6 is told. For 203 x 77 it
    // is 77 * 27 = 2079 bytes, while size says 77 * 26 = 2002.
    std::vector<uint8_t> out(size_t(height) * size_t((width + 7) / 8 + 1), 0);
    size_t size = size_t(height) * size_t((width - 1) / 8 + 1);
    *result = decodeT6(data.data(), data.size(), width, height, out.data(), &size);
    // A failed decode returns -1, which can't be mistaken for a count of matching or differing
    // bits. The decoder's own answer goes back through result.
    if (*result != 0)
        return -1;
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows are packed without padding, so a row may start inside a byte. At width 203, row
            // 1 starts at bit 203, which is byte 25, bit 3 from the top, read with a shift of 4.
            const int64_t at = int64_t(y) * width + x;
            const int bit = (out[size_t(at >> 3)] >> (7 - (at & 7))) & 1;
            // Cells outside the source must have come out as 0. A 10-wide tile cut from the right
            // of a 15-wide image has 5 real columns, and columns 5 to 9 are expected white.
            const int want = x < source.width && y < source.height ? int(source.at(x, y)) : 0;
            wrong += bit != want;
        }
    return wrong;
}

}  // namespace

// ---- T.6 ------------------------------------------------------------------------------

TEST(T6Decoder, LibtiffGroup4StripsDecodeToTheirSource)
{
    // The first case is a whole image. The others are the four 10 x 10 tiles of a 15-cell-wide
    // drawing, and tileX and tileY say where each one starts in it.
    struct Case {
        const char* data;
        const char* source;
        int tileX, tileY, width, height;
    } cases[] = {
        {"drawing203x77.g4", "drawing203x77.pbm", 0, 0, 203, 77},
        {"drawing15-tile0.g4", "drawing15.pbm", 0, 0, 10, 10},
        {"drawing15-tile1.g4", "drawing15.pbm", 10, 0, 10, 10},
        {"drawing15-tile2.g4", "drawing15.pbm", 0, 10, 10, 10},
        {"drawing15-tile3.g4", "drawing15.pbm", 10, 10, 10, 10},
    };
    for (const Case& c : cases) {
        const Image whole = readNetpbm(raster(c.source));
        ASSERT_GT(whole.width, 0) << c.source;
        Image part;
        // The part shrinks where the tile hangs over the image: at tileX 10 of 15 columns, min(10,
        // 5) gives 5. The full tile size still goes to the decoder, and bitsDiffering expects 0 in
        // the rest.
        part.width = std::min(c.width, whole.width - c.tileX);
        part.height = std::min(c.height, whole.height - c.tileY);
        for (int y = 0; y < part.height; ++y)
            for (int x = 0; x < part.width; ++x)
                part.pixels.push_back(whole.at(c.tileX + x, c.tileY + y));
        int result = 0;
        EXPECT_EQ(bitsDiffering(testfiles::readAll(raster(c.data)), part, c.width, c.height, &result), 0)
            << c.data;
        EXPECT_EQ(result, 0) << c.data;
    }
}

TEST(T6Decoder, TwoEolsGiveAWhiteTile)
{
    // An end-of-line code is eleven 0 bits and a 1. Two of them make 24 bits, 0x001001, so the
    // three bytes hold the closing mark and no coded row.
    const Bytes eofb = {0x00, 0x10, 0x01};
    std::vector<uint8_t> out(4 * 2, 0xAA);
    std::fill(out.begin(), out.end(), 0);
    size_t size = out.size();
    EXPECT_EQ(decodeT6(eofb.data(), eofb.size(), 16, 4, out.data(), &size), 0);
    // The size is the buffer's capacity on the way in and is checked again after the call: 16 x 4
    // cells are 64 bits, or 8 bytes.
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(std::count(out.begin(), out.end(), 0), 8);
}

TEST(T6Decoder, TruncatedAndCorruptDataFailsInsideTheOutput)
{
    // This strip serves all three parts of the test: the cuts, the flipped bytes and the output
    // that is too small.
    const Bytes data = testfiles::readAll(raster("drawing203x77.g4"));
    const Image source = readNetpbm(raster("drawing203x77.pbm"));
    ASSERT_GT(data.size(), 10u);
    // Every cut: an error, or (cut inside the closing EOLs) the whole image.
    for (size_t cut = 0; cut < data.size(); ++cut) {
        int result = 0;
        const int wrong = bitsDiffering(Bytes(data.begin(), data.begin() + long(cut)), source, 203, 77, &result);
        EXPECT_TRUE(result == T6Invalid || wrong == 0) << "cut " << cut << " result " << result;
        // The four longest cuts are exempt, since the two closing codes take 24 bits plus the fill
        // of the last byte. A cut there may lose no row, while a shorter one must be reported.
        if (cut + 4 < data.size())
            EXPECT_EQ(result, T6Invalid) << "cut " << cut;
    }
    // Every byte flipped: whatever comes out stays inside the buffer (the
    // sanitizers watch), and the answer is 0 or T6Invalid.
    for (size_t k = 0; k < data.size(); ++k) {
        Bytes broken = data;
        broken[k] ^= 0xFF;
        int result = 0;
        // The count of wrong bits is dropped on purpose: a flipped byte can still form valid codes
        // for another picture, so the answer code alone is checked.
        bitsDiffering(broken, source, 203, 77, &result);
        EXPECT_TRUE(result == 0 || result == T6Invalid) << k;
    }
    // An output too small for the rows.
    std::vector<uint8_t> small(100, 0);
    // 203 x 77 cells need at least 1954 bytes even when packed without row padding, so 100 bytes
    // run out early and the decoder has to stop with an error.
    size_t size = small.size();
    EXPECT_EQ(decodeT6(data.data(), data.size(), 203, 77, small.data(), &size), T6Invalid);
}

// ---- Geometry --------------------------------------------------------------------------

TEST(TileGeometry, TilesAreCutAtTheImageAndOffsetsShiftTheFirst)
{
    // Cell sizes count cells per device unit, so a length is cells divided by size: 10 cells along
    // the line at 0.5 cover 20 units. The 2 x 2 grid of 10-cell tiles is larger than the 15 x 15
    // image, which forces the cutting.
    TileArrayDescriptor a{};
    a.tilesInPath = 2;
    a.tilesInLine = 2;
    a.cellsPerTilePath = 10;
    a.cellsPerTileLine = 10;
    a.cellSizePath = 1.0f;   // one device unit a cell
    a.cellSizeLine = 0.5f;   // two
    a.cellsInPath = 15;
    a.cellsInLine = 15;
    struct Case {
        int path, line, offset, tile;
        int firstPath, visiblePath, visibleLine;
        DevicePoint first, second, third;
    } cases[] = {
        {0, 0, 0, 0, 0, 10, 10, {0, 0}, {10, 0}, {10, 20}},
        {0, 0, 0, 1, 0, 5, 10, {10, 0}, {15, 0}, {15, 20}},
        {0, 0, 0, 2, 0, 10, 5, {0, 20}, {10, 20}, {10, 30}},
        {0, 1, 0, 0, 0, 10, 10, {0, 0}, {10, 0}, {10, -20}},
        {0, 0, 3, 0, 3, 7, 10, {3, 0}, {10, 0}, {10, 20}},
        {0, 0, 3, 1, 0, 8, 10, {10, 0}, {18, 0}, {18, 20}},
        {2, 0, 0, 0, 0, 10, 10, {0, 0}, {-10, 0}, {-10, -20}},
        {1, 0, 0, 1, 0, 5, 10, {0, 10}, {0, 15}, {-20, 15}},
        {3, 1, 0, 0, 0, 10, 10, {0, 0}, {0, -10}, {-20, -10}},
    };
    for (const Case& c : cases) {
        a.pathDirection = c.path;
        a.lineDirection = c.line;
        a.offsetPath = c.offset;
        TilePlacement p{};
        ASSERT_EQ(tileGeometry(a, c.tile, 1, 1, &p), 0);
        const std::string what = "path " + std::to_string(c.path) + " line " + std::to_string(c.line) + " offset " +
                                 std::to_string(c.offset) + " tile " + std::to_string(c.tile);
        EXPECT_EQ(p.firstPath, c.firstPath) << what;
        EXPECT_EQ(p.visiblePath, c.visiblePath) << what;
        EXPECT_EQ(p.visibleLine, c.visibleLine) << what;
        const DevicePoint want[3] = {c.first, c.second, c.third};
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(p.corners[k].x, want[k].x) << what << " corner " << k;
            EXPECT_FLOAT_EQ(p.corners[k].y, want[k].y) << what << " corner " << k;
        }
    }
    // A mirrored mapping turns the steps; other path directions fail.
    a.pathDirection = 0;
    a.offsetPath = 0;
    TilePlacement p{};
    // The line direction is still 1 from the last case, but corner 1 lies at the end of the path,
    // so the x sign alone decides it: 10 cells at 1 unit become -10.
    ASSERT_EQ(tileGeometry(a, 0, -1, 1, &p), 0);
    EXPECT_FLOAT_EQ(p.corners[1].x, -10);
    // Directions end at 3, so 4 has no step along x or y and must be answered with -1. The path
    // direction is set back before the next check, which is then about the tile number alone.
    a.pathDirection = 4;
    EXPECT_EQ(tileGeometry(a, 0, 1, 1, &p), -1);
    a.pathDirection = 0;
    EXPECT_EQ(tileGeometry(a, 4, 1, 1, &p), -1) << "past the grid";
}

// ---- Tiles through the output layer --------------------------------------------------

namespace {

// The driver entries are plain functions that ignore their first argument, so what they receive is
// kept in globals. The fixture empties them, and a test that draws twice must clear them itself.
std::vector<std::string> g_rows;   // cellArray calls: the run floats, 4 per run
std::vector<std::vector<float>> g_runs;

int cellRows(void*, const DevicePoint*, const DevicePoint*, int32_t nx, int32_t ny, int32_t, const float* runs,
             int32_t floats, int32_t, int32_t, const uint8_t* flags, int* status)
{
    *status = 0;
    // The two flags mark the first and the last row of a tile: of 32 rows the first is logged as
    // f10 and the last as f01. The size is that of the whole tile, not of the row.
    g_rows.push_back(std::to_string(nx) + "x" + std::to_string(ny) + " f" + std::to_string(flags[0]) +
                     std::to_string(flags[1]));
    // The runs are copied, so the log doesn't depend on the caller's buffer after the call
    // returns.
    g_runs.emplace_back(runs, runs + floats);
    return 0;
}

// Stands in for an opened tile array of one tile, with one device unit a cell. Tests that pass 0
// cells set their own size afterwards: they copy outTileArray(), change the counts and keep the
// descriptor again before sending data.
struct TileFixture : LayerFixture {
    explicit TileFixture(int cells = 10)
    {
        g_rows.clear();
        g_runs.clear();
        // The entry is put into the driver's table before attach(). A test that changes an entry
        // later calls attach() again.
        setDriverEntry<Slot_cellArray>(driver.table, cellRows);
        attach();
        os->colourIndexFlag = 0;
        os->colourComponentFlag = 1;
        TileArrayDescriptor a{};
        a.tilesInPath = a.tilesInLine = 1;
        a.cellsPerTilePath = a.cellsPerTileLine = cells;
        a.cellSizePath = a.cellSizeLine = 1.0f;
        a.cellsInPath = a.cellsInLine = cells;
        outTileDescriptor(TileKeepArray, &a);
        // The array state is set by hand because no array element runs here: the array counts as
        // open and its tile 0 is next.
        tileArrayState()->open = 1;
        tileArrayState()->tileNumber = 0;
        take();
    }
    ~TileFixture()
    {
        // The kept descriptors and the array state outlive the fixture, so both are reset here.
        // Otherwise the next test would begin with this one's open array.
        outTileDescriptor(TileFreeAll, nullptr);
        *tileArrayState() = TileArrayState{};
    }
    // Sends one tile as a stream does: the tile's record first, then stage 0 to start, stage 1
    // with the data and stage 2 to finish. Fields not set here stay zero.
    void colourTile(int compression, const Bytes& data, int precision = 8)
    {
        TileRecord t{};
        t.compressionType = compression;
        t.cellColourPrecision = precision;
        outTileDescriptor(TileKeepTile, &t);
        outTileData(0, 0, nullptr);
        // The length is given in bits: 16 bytes are sent as 128. Empty data skips the stage 1 call
        // and leaves a start followed directly by a finish.
        if (!data.empty())
            outTileData(1, int32_t(data.size() * 8), data.data());
        outTileData(2, 0, nullptr);
    }
    // The cells of the rows the driver got, as 0xRRGGBB.
    std::vector<uint32_t> cells() const
    {
        std::vector<uint32_t> out;
        // Each run is a cell count and three components from 0 to 1. A run {2, 1, 1, 0} adds
        // 0xFFFF00 twice.
        for (const auto& row : g_runs)
            for (size_t r = 0; r + 3 < row.size(); r += 4) {
                // Adding 0.5 rounds to the nearest byte instead of cutting down, so a component
                // that lands just under a whole number, such as 127.9999, still gives 128.
                const uint32_t c = uint32_t(row[r + 1] * 255 + 0.5f) << 16 | uint32_t(row[r + 2] * 255 + 0.5f) << 8 |
                                   uint32_t(row[r + 3] * 255 + 0.5f);
                out.insert(out.end(), size_t(row[r]), c);
            }
        return out;
    }
};

int channel(uint32_t c, int k) { return int((c >> (16 - 8 * k)) & 0xFF); }

// Compares as far as the shorter side reaches and gives 0 when there is nothing to compare, so the
// caller has to check the number of cells first.
int largestDifference(const std::vector<uint32_t>& got, const Image& source)
{
    int most = 0;
    for (size_t i = 0; i < got.size() && i < source.pixels.size(); ++i)
        for (int k = 0; k < 3; ++k)
            most = std::max(most, std::abs(channel(got[i], k) - channel(source.pixels[i], k)));
    return most;
}

}  // namespace

TEST(OutputTiles, JpegAndPngTilesGiveTheirSourcesRows)
{
    const Image source = readNetpbm(raster("photo48x32.ppm"));
    ASSERT_EQ(source.width, 48);
    // Skipping 8 bytes removes the PNG signature. Skipping 33 also removes the IHDR chunk: 4
    // length, 4 type, 13 data and 4 CRC bytes make 25. PNG is lossless and must match exactly,
    // while JPEG may differ by up to 24 a channel.
    struct Case {
        const char* file;
        int compression;
        size_t skip;   // bytes of the file left out of the tile's data
        int tolerance;
    } cases[] = {
        {"photo48x32.png", 9, 8, 0},    // data from the IHDR chunk
        {"photo48x32.png", 9, 33, 0},   // data from the IDAT chunk: the IHDR is made
        {"photo48x32.jpg", 7, 0, 24},
    };
    for (const Case& c : cases) {
        TileFixture f(0);
        TileArrayDescriptor a = *outTileArray();
        a.cellsPerTilePath = a.cellsInPath = 48;
        a.cellsPerTileLine = a.cellsInLine = 32;
        outTileDescriptor(TileKeepArray, &a);
        const Bytes file = testfiles::readAll(raster(c.file));
        f.colourTile(c.compression, Bytes(file.begin() + long(c.skip), file.end()));
        // One driver call is expected for each row. The sizes are asserted before the colours
        // because largestDifference would pass over missing cells.
        ASSERT_EQ(g_rows.size(), 32u) << c.file << " " << c.skip;
        EXPECT_EQ(g_rows.front(), "48x32 f10");
        EXPECT_EQ(g_rows.back(), "48x32 f01");
        const std::vector<uint32_t> got = f.cells();
        ASSERT_EQ(got.size(), source.pixels.size()) << c.file;
        EXPECT_LE(largestDifference(got, source), c.tolerance) << c.file << " " << c.skip;
    }
}

TEST(OutputTiles, EqualNeighboursOfDecodedRowsFormOneRun)
{
    // The right tile of photo15 repeats the image's last column past it:
    // cells 4..9 of each row are one colour.
    const Image source = readNetpbm(raster("photo15.ppm"));
    ASSERT_EQ(source.width, 15);
    const Bytes file = testfiles::readAll(raster("photo15-tile1.png"));
    // Width 10 is the PNG's own, and 12 asks for two cells more than a decoded row holds.
    for (int wide : {10, 12}) {
        TileFixture f(0);
        TileArrayDescriptor a = *outTileArray();
        a.cellsPerTilePath = a.cellsInPath = wide;
        a.cellsPerTileLine = a.cellsInLine = 10;
        outTileDescriptor(TileKeepArray, &a);
        f.colourTile(9, Bytes(file.begin() + 8, file.end()));
        ASSERT_EQ(g_runs.size(), 10u) << wide;
        for (int y = 0; y < 10; ++y) {
            const std::vector<float>& row = g_runs[size_t(y)];
            // Cells past the decoded row (a tile wider than its PNG) take
            // colour index 0, black in this fixture, as a run of their own.
            ASSERT_EQ(row.size(), 4u * (wide == 10 ? 5 : 6)) << wide << " row " << y;
            // Columns 10 to 13 of the image give four runs of one cell. Column 14 and its five
            // repeats give one run of 6, so the counts add up to the 10 cells of the row.
            for (int i = 0; i < 5; ++i) {
                EXPECT_EQ(row[4 * size_t(i)], i < 4 ? 1.0f : 6.0f) << wide << " row " << y << " run " << i;
                const uint32_t want = source.at(std::min(10 + i, 14), std::min(y, 14));
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(row[4 * size_t(i) + 1 + size_t(k)], float(channel(want, k)) / 255.0f);
            }
            // The five runs of the picture take floats 0 to 19, so the filling run starts at float
            // 20: two cells with all components 0.
            if (wide == 12)
                EXPECT_EQ(std::vector<float>(row.begin() + 20, row.end()), (std::vector<float>{2, 0, 0, 0}));
        }
    }
}

TEST(OutputTiles, PngOfOtherFormsBecomesRgb)
{
    const Image source = readNetpbm(raster("photo48x32.ppm"));
    TileFixture f(0);
    TileArrayDescriptor a = *outTileArray();
    a.cellsPerTilePath = a.cellsInPath = 48;
    a.cellsPerTileLine = a.cellsInLine = 32;
    outTileDescriptor(TileKeepArray, &a);
    const Bytes file = testfiles::readAll(raster("photo48x32-grey.png"));
    f.colourTile(9, Bytes(file.begin() + 8, file.end()));
    const std::vector<uint32_t> got = f.cells();
    ASSERT_EQ(got.size(), 48u * 32u);
    for (size_t i = 0; i < got.size(); ++i) {
        const uint32_t s = source.pixels[i];
        // The expected grey is the mean of the three channels, rounded down. Multiplying by
        // 0x010101 repeats it in each channel: 0x80 becomes 0x808080.
        const int grey = (channel(s, 0) + channel(s, 1) + channel(s, 2)) / 3;
        ASSERT_EQ(got[i], uint32_t(grey * 0x010101)) << i;
    }
}

TEST(OutputTiles, PngIhdrIsMadeWhenTheDataLacksIt)
{
    std::string path;
    ASSERT_TRUE(makeTempFile(&path));
    // An empty IDAT chunk's length and type are enough here: the data doesn't begin with an IHDR
    // chunk, so the writer has to make one from the tile size.
    const Bytes idat = {0, 0, 0, 0, 'I', 'D', 'A', 'T'};
    ASSERT_TRUE(writePngTileFile(path.c_str(), idat.data(), idat.size(), 300, 2));
    const Bytes written = testfiles::readAll(path);
    std::remove(path.c_str());
    // The signature is followed by a 13-byte IHDR: width 300, which is 0x012C, height 2, 8 bits a
    // channel, colour type 2 for RGB, and no interlacing.
    const Bytes expected = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 1,
                            0x2C, 0, 0, 0, 2, 8, 2, 0, 0, 0};
    // The 29 bytes above are followed by 4 CRC bytes and then the data unchanged: 29 + 4 + 8 = 41.
    ASSERT_EQ(written.size(), expected.size() + 4 + idat.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), written.begin()));
    // The CRC-32 of type and data, as zlib's crc32 gives it.
    const Bytes crc(written.begin() + 29, written.begin() + 33);
    const Bytes known = {0x6D, 0xCE, 0x76, 0xD0};   // zlib.crc32 in Python
    EXPECT_EQ(crc, known);
}

TEST(OutputTiles, TemporaryFilesOpenForWritingAsWb)
{
    // A new temporary file (empty), a file holding more than is written,
    // and a missing file: each holds exactly what was written.
    std::string fresh;
    ASSERT_TRUE(makeTempFile(&fresh));
    const std::string full = testfiles::writeTemp("open-for-writing-full.bin", Bytes(5000, 0xEE));
    const std::string missing = testfiles::tempPath("open-for-writing-missing.bin");
    // A file left by an earlier run would turn the missing-file case into a second existing-file
    // case.
    std::remove(missing.c_str());
    for (const std::string& path : {fresh, full, missing}) {
        FILE* f = openForWriting(path.c_str());
        ASSERT_NE(f, nullptr) << path;
        EXPECT_EQ(std::fwrite("tile", 1, 4, f), 4u);
        EXPECT_EQ(std::fclose(f), 0);
        // For the file that held 5000 bytes this checks the truncation: without it, the old bytes
        // would still follow the four new ones.
        EXPECT_EQ(testfiles::readAll(path), (Bytes{'t', 'i', 'l', 'e'})) << path;
        std::remove(path.c_str());
    }
    EXPECT_EQ(openForWriting(testfiles::tempPath("no-such-folder/file.bin").c_str()), nullptr);
}

TEST(OutputTiles, BadTilesDrawNothingAndKeepTheNextOne)
{
    const Bytes jpeg = testfiles::readAll(raster("photo48x32.jpg"));
    const Bytes png = testfiles::readAll(raster("photo48x32.png"));
    ASSERT_GT(jpeg.size(), 100u);
    Bytes corruptJpeg = jpeg;
    // The first 20 bytes stay, so the data still begins as a JPEG and the damage is met further
    // in. The values are the low bytes of k * 7, starting with 140.
    for (size_t k = 20; k < 200 && k < corruptJpeg.size(); ++k)
        corruptJpeg[k] = uint8_t(k * 7);
    Bytes corruptPng(png.begin() + 8, png.end());
    corruptPng[40] ^= 0x55;   // inside IDAT: the CRC fails
    // Two cases carry good data and must fail by size alone. 65536 x 65536 is 2^32, which wraps to
    // 0 in 32 bits, and 5000 x 5000 asks for 25 million cells. The last two name compression types
    // that the layer answers with an error.
    struct Case {
        const char* name;
        int compression;
        Bytes data;
        int cellsPath, cellsLine;
    } cases[] = {
        {"JPEG cut short", 7, Bytes(jpeg.begin(), jpeg.begin() + 40), 48, 32},
        {"JPEG corrupt", 7, corruptJpeg, 48, 32},
        {"PNG cut short", 9, Bytes(png.begin() + 8, png.begin() + 60), 48, 32},
        {"PNG corrupt", 9, corruptPng, 48, 32},
        {"PNG tile whose product overflows", 9, Bytes(png.begin() + 8, png.end()), 65536, 65536},
        {"JPEG tile over the image cap", 7, jpeg, 5000, 5000},
        {"LZW", 8, Bytes(10, 1), 48, 32},
        {"T.4", 3, Bytes(10, 1), 48, 32},
    };
    for (const Case& c : cases) {
        TileFixture f(0);
        TileArrayDescriptor a = *outTileArray();
        a.cellsPerTilePath = a.cellsInPath = c.cellsPath;
        a.cellsPerTileLine = a.cellsInLine = c.cellsLine;
        outTileDescriptor(TileKeepArray, &a);
        f.colourTile(c.compression, c.data);
        // A corrupt JPEG may still decode (libjpeg mends what it can);
        // it must give the whole tile or nothing.
        EXPECT_TRUE(g_rows.empty() || g_rows.size() == size_t(c.cellsLine)) << c.name << " " << g_rows.size();
        // The two small JPEGs are left out, since they may draw a whole tile. The PNGs, the
        // oversized JPEG and both refused compression types must draw nothing.
        if (c.compression != 7 || c.cellsPath > 48)
            EXPECT_TRUE(g_rows.empty()) << c.name;
        if (c.compression == 8 || c.compression == 3)
            EXPECT_EQ(f.driver.errors, std::vector<int>{ErrCompressionType}) << c.name;
        // The next tile of the array is drawn.
        g_rows.clear();
        g_runs.clear();
        // The same fixture goes on with a good PNG at its real size, which shows that the failed
        // tile left nothing behind that stops the next one.
        a.cellsPerTilePath = a.cellsInPath = 48;
        a.cellsPerTileLine = a.cellsInLine = 32;
        outTileDescriptor(TileKeepArray, &a);
        f.colourTile(9, Bytes(png.begin() + 8, png.end()));
        EXPECT_EQ(g_rows.size(), 32u) << "after " << c.name;
    }
}

TEST(OutputTiles, BitmapColourTilesReadCellsAtTheirPrecision)
{
    // 8 bits a component, rows aligned to 32 bits.
    {
        // Two cells of 24 bits are 48 bits, padded to 64, so each row takes 8 bytes and the last
        // two of them are padding.
        TileFixture f(2);
        f.colourTile(TileBitmap, {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0});
        EXPECT_EQ(f.cells(), (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}));
    }
    // 4 bits a component: 0xF0F = magenta, 0x0F0 = green; 24 bits a row
    // padded to 32.
    {
        TileFixture f(2);
        // Four bits scale to the full range, so 0xF gives 255. The second row, 0x0F 0x00 0x00,
        // splits into 0x0F0 and 0x000: green, then black.
        f.colourTile(TileBitmap, {0xF0, 0xF0, 0xF0, 0x00, 0x0F, 0x00, 0x00, 0x00}, 4);
        const std::vector<uint32_t> got = f.cells();
        ASSERT_EQ(got.size(), 4u);
        EXPECT_EQ(got[0], 0xFF00FFu);
        EXPECT_EQ(got[1], 0x00FF00u);
        EXPECT_EQ(got[2], 0x00FF00u);
        EXPECT_EQ(got[3], 0x000000u);
    }
    // Precision 1: a bitonal bitmap in the colours of indexes 0 and 1.
    {
        TileFixture f(4);
        CgmColour yellow{}, navy{};
        setColrRGB(&yellow, 1, 1, 0);
        setColrRGB(&navy, 0, 0, 0.5f);
        setColrTableEntry(&yellow, 0);
        setColrTableEntry(&navy, 1);
        // 0xA0 begins with the bits 1010, so row 0 alternates between index 1 and index 0 in four
        // runs of one cell.
        f.colourTile(TileBitmap, {0xA0, 0x50, 0xF0, 0x00}, 1);
        ASSERT_EQ(g_runs.size(), 4u);
        float zero[4], one[4];
        // The expected colours are read back from the table instead of written out, so the check
        // doesn't depend on how the table stores a component such as 0.5.
        colrIndexToGsl(0, zero);
        colrIndexToGsl(1, one);
        EXPECT_EQ(g_runs[0], (std::vector<float>{1, one[0], one[1], one[2], 1, zero[0], zero[1], zero[2], 1, one[0],
                                                 one[1], one[2], 1, zero[0], zero[1], zero[2]}));
    }
}

TEST(OutputTiles, BitonalTilesInTheirTwoColours)
{
    TileFixture f(4);
    BitonalTileRecord t{};
    t.compressionType = TileBitmap;
    t.rowPadding = 8;
    t.background = {{1, 1, 0, 0}, 0};
    t.foreground = {{0, 0, 1, 0}, 1};
    outTileDescriptor(TileKeepBitonal, &t);
    // Rows of 4 cells padded to 8 bits; the data holds three rows.
    const uint8_t bits[3] = {0x90, 0x60, 0xF0};
    outBitonalTileData(0, 0, nullptr);
    outBitonalTileData(1, 24, bits);
    outBitonalTileData(2, 0, nullptr);
    ASSERT_EQ(g_runs.size(), 4u);
    const std::vector<float> expected[4] = {
        {1, 0, 0, 1, 2, 1, 1, 0, 1, 0, 0, 1},
        {1, 1, 1, 0, 2, 0, 0, 1, 1, 1, 1, 0},
        {4, 0, 0, 1},
        {4, 1, 1, 0},   // past the data: the background
    };
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(g_runs[size_t(r)], expected[r]) << "row " << r;
    // Null tiles: one quadrilateral in the background or foreground colour.
    for (int compression : {TileNullBackground, TileNullForeground}) {
        t.compressionType = compression;
        outTileDescriptor(TileKeepBitonal, &t);
        f.take();
        // Null tiles carry no cells, so stage 0 is followed directly by stage 2.
        outBitonalTileData(0, 0, nullptr);
        outBitonalTileData(2, 0, nullptr);
        std::string polygon, fill;
        for (const std::string& line : f.drawn()) {
            if (line.compare(0, 8, "polygon ") == 0)
                polygon = line;
            if (line.compare(0, 4, "fill") == 0)
                fill = line;
        }
        // The outline repeats its first point, so four corners are sent as five points around the
        // 4 x 4 tile.
        EXPECT_EQ(polygon, "polygon 5: 0,0 4,0 4,4 0,4 0,0 [s1 c-1 e0]");
        EXPECT_EQ(fill.compare(0, 17, "fillAttributes s1"), 0) << fill;
        const TileColour& c = compression == TileNullBackground ? t.background : t.foreground;
        // The text of the fill call is checked up to its style only. The colour is compared with
        // the one the output layer holds for fills after drawing.
        const float* sent = f.os->outputLayer->fill.colour;
        EXPECT_EQ(std::vector<float>(sent, sent + 3), std::vector<float>(c.components, c.components + 3))
            << compression;
    }
}

// ---- Image bands -------------------------------------------------------------------------

namespace {

// One log for all image entries, so the tests can check the order of the calls as well as their
// content.
std::vector<std::string> g_bands;

int bandOut(void*, const DevicePoint* start, const DevicePoint* far, const DevicePoint*, int32_t nx, int32_t rows,
            int* status)
{
    *status = 0;
    char text[96];
    std::snprintf(text, sizeof text, "band %g,%g %g,%g nx%d rows%d", start->x, start->y, far->x, far->y, nx, rows);
    g_bands.push_back(text);
    return 0;
}

// Refuses through the return value: the status stays 0 and 1 is returned, where bandOut returns 0.
int refuseBand(void*, const DevicePoint*, const DevicePoint*, const DevicePoint*, int32_t, int32_t, int* status)
{
    *status = 0;
    g_bands.push_back("refused");
    return 1;
}

int rowsOut(void*, int32_t count, const uint8_t* bytes, int* status)
{
    *status = 0;
    std::string text = "rows";
    for (int32_t i = 0; i < count; ++i)
        text += " " + std::to_string(bytes[i]);
    g_bands.push_back(text);
    return 0;
}

int paletteOut(void*, int32_t count, const float* entries, int* status)
{
    *status = 0;
    std::string text = "palette " + std::to_string(count);
    // Entries are four floats apart, and the first three are the colour. At most three entries are
    // written out, but the count in front is the full one.
    for (int32_t i = 0; i < count && i < 3; ++i) {
        char one[48];
        std::snprintf(one, sizeof one, " %g,%g,%g", entries[4 * i], entries[4 * i + 1], entries[4 * i + 2]);
        text += one;
    }
    g_bands.push_back(text);
    return 0;
}

// Adds the image entries to a fixture that already has the cellArray entry. A test can therefore
// tell from g_bands and g_rows which of the two ways the cells took.
struct BandFixture : TileFixture {
    BandFixture() : TileFixture(0)
    {
        g_bands.clear();
        setDriverEntry<Slot_imageBand>(driver.table, bandOut);
        setDriverEntry<Slot_imageRows>(driver.table, rowsOut);
        setDriverEntry<Slot_imagePalette>(driver.table, paletteOut);
        attach();
        os->imageSwitch = 1;
        os->imageBandBudget = 32767;
        // Run counts in run-length tiles are read at this precision, so the tests' data writes
        // each count in two bytes.
        if (InterpreterContext* c = currentContext())
            c->element.precision.integerPrecision = 16;
        // Other tests empty the cell array's services.
        kept = *cellArrayServices();
        cellArrayServices()->bandSetup = imageBandSetup;
        cellArrayServices()->bandStage = imageBandStage;
    }
    // The services are shared by all tests, so the values found at the start are put back. This
    // runs before the base fixture's destructor.
    ~BandFixture() { *cellArrayServices() = kept; }
    CellArrayServices kept{};
};

}  // namespace

TEST(ImageBands, StandardPaletteIndexes)
{
    // The colour part of the palette has 5 reds, 9 greens and 5 blues, numbered red * 45 + green *
    // 5 + blue. White is 4 * 45 + 8 * 5 + 4 = 224. Middle grey gets 241, which lies past these 225
    // entries.
    EXPECT_EQ(standardPaletteIndex(1, 1, 1), 224);
    EXPECT_EQ(standardPaletteIndex(0, 0, 0), 0);
    EXPECT_EQ(standardPaletteIndex(0.5f, 0.5f, 0.5f), 241);
    EXPECT_EQ(standardPaletteIndex(1, 0, 0), 4 * 45);
    EXPECT_EQ(standardPaletteIndex(0, 0.125f, 1), 5 + 4);
    ImagePalette p{};
    standardPalette(&p);
    ASSERT_EQ(p.count, 256);
    // Entries must stand in rising key order, and equal keys are allowed.
    for (int32_t i = 1; i < p.count; ++i)
        EXPECT_LE(p.entries[i - 1].key, p.entries[i].key) << i;
}

TEST(ImageBands, FullPaletteTakesTheNearestKey)
{
    ImagePalette p{};
    // Fills the empty palette with 256 different reds. Each new colour takes the next index, and
    // after this loop no further entry fits.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(imagePaletteIndex(&p, float(i) / 255, 0, 0), i);
    EXPECT_EQ(imagePaletteIndex(&p, 10.0f / 255, 0, 0), 10) << "found";
    // Keys of pure reds r are spread(r) << 2: red 0 has key 0, red 1 key 4.
    EXPECT_EQ(imagePaletteIndex(&p, 0, 0, 1.0f / 255), 0) << "key 1: nearer 0";
    // A key interleaves the bits of the channels, blue lowest. Blue 3 has bits 0 and 3, which is
    // 9. Its neighbours are red 1 with key 4 and red 2 with key 32, at distances 5 and 23.
    EXPECT_EQ(imagePaletteIndex(&p, 0, 0, 3.0f / 255), 1) << "key 9 (blue 3): nearer 4";
    EXPECT_EQ(imagePaletteIndex(&p, 0, 1.0f / 255, 0), 1) << "key 2: a tie takes the upper";
    EXPECT_EQ(p.count, 256);
}

TEST(ImageBands, TileRowsBecomeBandsOfPairs)
{
    BandFixture f;
    TileArrayDescriptor a = *outTileArray();
    a.cellsPerTilePath = a.cellsInPath = 600;
    a.cellsPerTileLine = a.cellsInLine = 2;
    outTileDescriptor(TileKeepArray, &a);
    // Run length in the binary encoding: 16-bit count, 8-bit components.
    f.os->imageBandBudget = 300;   // one row a band: 300 / (600 / 2)
    // 0x0258 is 600, the whole row in one run. Its 5 bytes need one byte of padding, while the
    // second row's 10 bytes need none.
    Bytes data = {0x02, 0x58, 255, 0, 0};   // 600 red
    data.push_back(0);                      // row aligned to 16 bits
    for (uint8_t b : {0x01, 0x2C, 0, 0, 255, 0x01, 0x2C, 0, 255, 0})
        data.push_back(b);                  // 300 blue, 300 green
    f.colourTile(TileRunLength, data);
    // Rows go out as pairs of length and palette index. A length fits one byte, so 600 is split
    // into 255, 255 and 90, and 300 into 255 and 45. The palette follows its band's rows and
    // starts again with each band: blue is index 0 in the second one.
    EXPECT_EQ(g_bands, (std::vector<std::string>{"band 0,0 600,1 nx600 rows1", "rows 255 0 255 0 90 0",
                                                 "palette 1 1,0,0", "band 0,1 600,2 nx600 rows1",
                                                 "rows 255 0 45 0 255 1 45 1", "palette 2 0,0,1 0,1,0"}));
    EXPECT_TRUE(g_rows.empty()) << "no cellArray rows on the band path";
}

TEST(ImageBands, RowsPerBandFromTheBudget)
{
    BandFixture f;
    TileArrayDescriptor a = *outTileArray();
    a.cellsPerTilePath = a.cellsInPath = 100;
    a.cellsPerTileLine = a.cellsInLine = 700;
    outTileDescriptor(TileKeepArray, &a);
    TileRecord t{};
    t.compressionType = TileRunLength;
    t.cellColourPrecision = 8;
    outTileDescriptor(TileKeepTile, &t);
    Bytes data;
    for (int r = 0; r < 700; ++r)
        for (uint8_t b : {0, 100, 10, 20, 30})
            data.push_back(b);
    f.colourTile(TileRunLength, data);
    ASSERT_GE(g_bands.size(), 6u);
    EXPECT_EQ(g_bands[0], "band 0,0 100,655 nx100 rows655") << "32767 / 50 rows";
    // Each band makes three log entries, so the second band is entry 3. It holds the remaining 700
    // - 655 = 45 rows.
    EXPECT_EQ(g_bands[3], "band 0,655 100,700 nx100 rows45");
}

TEST(ImageBands, CellArraysAskTheDriverFirstThenSendBands)
{
    BandFixture f;
    CellArrayRecord r{};
    makeRealVdcPoint(0, 0, &r.p);
    makeRealVdcPoint(4, 2, &r.q);
    makeRealVdcPoint(4, 0, &r.r);
    r.nx = 4;
    r.ny = 2;
    ASSERT_EQ(outCellArrayBegin(&r), 0);
    CgmColour red{}, blue{};
    setColrRGB(&red, 1, 0, 0);
    setColrRGB(&blue, 0, 0, 1);
    const ColourRun first[1] = {{4, red}};
    const ColourRun second[2] = {{2, red}, {2, blue}};
    outCellArrayRows(CellStageStart, 0, nullptr);
    outCellArrayRows(CellStageChunk, 1, first);
    outCellArrayRows(CellStageRowEnd, 0, nullptr);
    outCellArrayRows(CellStageChunk, 2, second);
    outCellArrayRows(CellStageRowEnd, 0, nullptr);
    outCellArrayRows(CellStageFinish, 0, nullptr);
    // One set-up call, then the band, its rows and its palette. Both rows fit into one band, so
    // the set-up call and the band read the same.
    ASSERT_EQ(g_bands.size(), 4u);
    EXPECT_EQ(g_bands[0], "band 0,0 4,2 nx4 rows2") << "the set-up call with the whole array";
    EXPECT_EQ(g_bands[1], "band 0,0 4,2 nx4 rows2");
    // The pairs of both rows follow each other without a mark between them: four red, then two red
    // and two blue.
    EXPECT_EQ(g_bands[2], "rows 4 0 2 0 2 1");
    EXPECT_EQ(g_bands[3], "palette 2 1,0,0 0,0,1");
    EXPECT_TRUE(g_rows.empty());
    // A driver that refuses the set-up call gets the rows.
    g_bands.clear();
    setDriverEntry<Slot_imageBand>(f.driver.table, refuseBand);
    f.attach();
    ASSERT_EQ(outCellArrayBegin(&r), 0);
    outCellArrayRows(CellStageStart, 0, nullptr);
    outCellArrayRows(CellStageChunk, 1, first);
    outCellArrayRows(CellStageRowEnd, 0, nullptr);
    outCellArrayRows(CellStageFinish, 0, nullptr);
    // The refusal is met once, at the set-up call. After it no band, rows or palette call is made,
    // and the single row sent goes to the cellArray entry instead.
    EXPECT_EQ(g_bands, std::vector<std::string>{"refused"});
    EXPECT_EQ(g_rows.size(), 1u);
}
