// Direct colours through ImportGR at every colour precision and extent: the
// line, fill, cell array and tile colours of one picture read back as pixels.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "cgm_builder.h"
#include "import_host.h"
#include "test_files.h"
#include "tile_array_writer.h"

using namespace importhost;

namespace {

using Bytes = BinaryCgm::Bytes;
const auto words = BinaryCgm::words;

struct Case {
    const char* name;
    int precision;            // COLOUR PRECISION, bits
    uint32_t minimum, maximum;   // COLOUR VALUE EXTENT, the same for the three components
    uint32_t rgb[3];
};

// Components at the colour precision, most significant byte first.
void component(Bytes& b, int precision, uint32_t v)
{
    for (int shift = precision - 8; shift >= 0; shift -= 8)
        b.push_back(uint8_t(v >> shift));
}

Bytes colourOf(const Case& k, const uint32_t* rgb)
{
    Bytes b;
    for (int i = 0; i < 3; ++i)
        component(b, k.precision, rgb[i]);
    return b;
}

int expectedByte(const Case& k, uint32_t v)
{
    return int(std::lround(255.0 * (double(v) - k.minimum) / (double(k.maximum) - k.minimum)));
}

// A picture of 200 x 200 VDC: a line 20 wide along y = 180, a filled box
// over y 120..160, a cell array over y 70..110 and a tile over y 20..60.
Bytes picture(const Case& k)
{
    BinaryCgm m;
    m.beginMetafile("colours").version(4);
    m.element(el::COLOUR_PRECISION, words({k.precision}));
    const uint32_t low[3] = {k.minimum, k.minimum, k.minimum}, high[3] = {k.maximum, k.maximum, k.maximum};
    m.element(el::COLOUR_VALUE_EXTENT, colourOf(k, low) + colourOf(k, high));
    m.beginPicture("colours");
    m.element(el::COLOUR_SELECTION_MODE, words({1}));   // direct
    m.element(el::LINE_WIDTH_SPECIFICATION_MODE, words({0}));   // absolute
    m.element(el::VDC_EXTENT, words({0, 0, 200, 200}));
    m.beginPictureBody();
    const Bytes colour = colourOf(k, k.rgb);
    m.element(el::LINE_WIDTH, words({20}));
    m.element(el::LINE_COLOUR, colour);
    m.polyline({20, 180, 180, 180});
    m.element(el::INTERIOR_STYLE, words({1}));   // solid
    m.element(el::FILL_COLOUR, colour);
    m.element(el::POLYGON, words({20, 120, 180, 120, 180, 160, 20, 160}));
    // CELL ARRAY of one packed cell at the colour precision.
    m.element(el::CELL_ARRAY, words({20, 110, 180, 70, 180, 110, 1, 1, 0, 1}) + colour);
    // A tile array of one tile of one cell, uncompressed at the colour precision.
    tilewriter::beginTileArray(m, {20, 60, 0, 1, 1, 1, 1, 1, 160, 40, 0, 0, 1, 1});
    Bytes cells = colour;
    while (cells.size() % 4)
        cells.push_back(0);
    tilewriter::tile(m, 5, 0, k.precision, cells);
    tilewriter::endTileArray(m);
    m.endPicture().endMetafile();
    return m.data;
}

int channel(uint32_t c, int i) { return int((c >> (16 - 8 * i)) & 0xFF); }

}  // namespace

TEST(ColourImport, DirectColoursKeepTheirFullRangeInEveryPrimitive)
{
    ASSERT_NE(filter().module, nullptr) << "cannot load " << dllPath();
    ASSERT_NE(filter().importGR, nullptr);
    const Case cases[] = {
        {"8 bits, high components", 8, 0, 255, {128, 200, 255}},
        {"8 bits, both sides of 128", 8, 0, 255, {127, 0, 200}},
        {"8 bits, extent 0..200", 8, 0, 200, {200, 150, 100}},
        {"16 bits", 16, 0, 65535, {40000, 65535, 0}},
        {"16 bits, extent 1000..60000", 16, 1000, 60000, {50000, 1000, 32768}},
        {"24 bits", 24, 0, 16777215, {12000000, 16777215, 8388607}},
        {"32 bits", 32, 0, 4294967295u, {3000000000u, 4294967295u, 2147483647u}},
        {"32 bits, extent from 2^31", 32, 2147483648u, 4294967295u, {3221225472u, 2147483648u, 4294967295u}},
    };
    struct Probe {
        const char* what;
        int x, y;
    } const probes[] = {{"line", 100, 20}, {"fill", 100, 60}, {"cell array", 100, 110}, {"tile", 100, 160}};
    for (const Case& k : cases) {
        Import im;
        importFile(windowsPath(testfiles::writeTemp("direct-colours.cgm", picture(k))), &im);
        ASSERT_EQ(im.result, 0) << k.name;
        ASSERT_NE(im.metafile, nullptr) << k.name;
        const Pixels px = render(im.metafile, 200, 200);
        ASSERT_EQ(px.width, 200);
        for (const Probe& p : probes) {
            const uint32_t got = px.at(p.x, p.y);
            for (int i = 0; i < 3; ++i)
                EXPECT_LE(std::abs(channel(got, i) - expectedByte(k, k.rgb[i])), 1)
                    << k.name << ", " << p.what << " component " << i << ": " << std::hex << got;
        }
    }
}
