// The metafile driver's bitonal tiles: the rows of the data, however its
// chunks cut them, become the rows of a 1-bit DIB.
#include <cstring>
#include <string>
#include <vector>

#include "interpreter/elements/graphical_primitives.h"
#include "emf_fixture.h"
#include "output/raster/tile_geometry.h"

namespace {

using BitonalTiles = MetafileTest;
using Bytes = std::vector<uint8_t>;

bool bitAt(const Bytes& data, int64_t bits, int64_t at)
{
    return at < bits && (data[size_t(at >> 3)] >> (7 - (at & 7))) & 1;
}

// The DIB the data must give: visible row r holds bits (firstLine + r) x
// rowBits + firstPath onwards, and stays zero when the data ends inside it.
Bytes expectedImage(const Bytes& data, int64_t dataBits, int64_t rowBits, int firstPath, int firstLine, int w, int h)
{
    const int stride = ((w + 7) / 8 + 3) & ~3;
    Bytes image(size_t(stride * h), 0);
    for (int r = 0; r < h; ++r) {
        const int64_t from = int64_t(firstLine + r) * rowBits + firstPath;
        if (from + w > dataBits)
            break;
        for (int i = 0; i < w; ++i)
            if (bitAt(data, dataBits, from + i))
                image[size_t(r * stride + i / 8)] |= uint8_t(0x80 >> (i % 8));
    }
    return image;
}

Bytes imageBits(const EmfRecord* r)
{
    const EMRSTRETCHDIBITS& s = r->as<EMRSTRETCHDIBITS>();
    return Bytes(r->bytes.begin() + s.offBitsSrc, r->bytes.begin() + s.offBitsSrc + s.cbBitsSrc);
}

TEST_F(BitonalTiles, RowsAreTheSameHoweverTheChunksCutThem)
{
    // One tile of 21 x 9 cells, rows padded to 24 bits or not padded at all
    // (rows then start inside bytes); image offsets 3 and 2 make the visible
    // cells start inside the data's rows. Chunks cut rows anywhere; the
    // last chunk's bit count may end inside the last row.
    TileArrayDescriptor array{};
    array.pathDirection = 0;
    array.lineDirection = 1;
    array.tilesInPath = array.tilesInLine = 1;
    array.cellsPerTilePath = 21;
    array.cellsPerTileLine = 9;
    array.cellSizePath = array.cellSizeLine = 0.1f;
    array.offsetPath = 3;
    array.offsetLine = 2;
    array.cellsInPath = 18;
    array.cellsInLine = 7;
    Bytes data(27);
    for (size_t k = 0; k < data.size(); ++k)
        data[k] = uint8_t(k * 73 + 41);
    const std::vector<std::vector<size_t>> cuts = {{}, {1}, {2, 3, 4, 5, 6}, {8, 9}, {13}, {1, 2, 3, 4, 5, 6, 7, 8, 9,
                                                   10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26}};
    std::vector<Bytes> expected;
    std::vector<std::string> names;
    for (int32_t padding : {24, 0}) {
        const int64_t rowBits = padding ? 24 : 21;
        for (const auto& cut : cuts) {
            for (int32_t lastBits : {8, 3}) {
                BitonalTileRecord tile{};
                tile.compressionType = 5;
                tile.rowPadding = padding;
                SetColour(tile.background.components, 1, 1, 1);
                ASSERT_EQ(GSLtileArray(ws, &array, &status), 0);
                tileArrayState()->tileNumber = 0;
                ASSERT_EQ(GSLbitonalTile(ws, &tile, &status), 0);
                GSLbitonalTileData(ws, 0, 0, nullptr, &status);
                size_t at = 0;
                std::vector<size_t> ends = cut;
                ends.push_back(data.size());
                for (size_t end : ends) {
                    // Bits past an earlier chunk's bit count in its last byte
                    // still count: a chunk starts on a byte.
                    const int32_t bits = int32_t(8 * (end - at)) - (end == data.size() ? 8 - lastBits : 5);
                    GSLbitonalTileData(ws, 1, bits, data.data() + at, &status);
                    at = end;
                }
                GSLbitonalTileData(ws, 2, 0, nullptr, &status);
                const int64_t dataBits = int64_t(data.size()) * 8 - (8 - lastBits);
                expected.push_back(expectedImage(data, dataBits, rowBits, 3, 2, 18, 7));
                names.push_back("padding " + std::to_string(padding) + " chunks " + std::to_string(ends.size()) +
                                " last bits " + std::to_string(lastBits));
            }
        }
    }
    const auto images = All(EMR_STRETCHDIBITS);
    ASSERT_EQ(images.size(), expected.size());
    for (size_t k = 0; k < images.size(); ++k)
        EXPECT_EQ(imageBits(images[k]), expected[k]) << names[k];
    // The last row is cut short only where the last bit count ends it.
    EXPECT_NE(expected[0], expected[1]);
}

}  // namespace
