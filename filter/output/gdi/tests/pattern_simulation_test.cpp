// Pattern fills simulated with DIBs: cell sizes by pattern mode, the image
// format, the comments around a fill, the Fast mode's 8 x 8 resampling,
// more than 256 colours, and failures reported through the result.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "emf_fixture.h"
#include "output/gdi/gdi_objects.h"
#include "output/gdi/gdi_services.h"
#include "interpreter/records/alloc.h"
#include "filter/import_options.h"

namespace {

// Fixture for pattern fills. A test sets the options, stores a pattern with table(), describes its
// use with fill(), draws with GSLpolygon and then reads back the EMF records or the stored table
// entry. PatternMode has to be set before table() is called, because the Fast mode already reduces
// the pattern when it is stored. Comment records are read through comments(), which turns them
// into strings in record order.
struct Patterns : MetafileTest {
    void SetUp() override
    {
        // The base set-up comes first, so the 1000-unit corner written after it is the one the
        // tests run with; the Normal mode's minimum width is derived from that size.
        MetafileTest::SetUp();
        GslState.deviceRect[2] = 1000;
        GslState.deviceRect[3] = 1000;
    }
    // A pattern of nx x ny cells; colour k of the cell is given by `colourOf`.
    void table(int32_t index, int32_t nx, int32_t ny, float (*colourOf)(int32_t cell, int component))
    {
        // Four floats are passed per cell, and component k of cell c lies at c * 4 + k. The vector
        // starts at zero, so the fourth float stays 0. A 2 x 2 pattern takes 16 floats.
        std::vector<float> colours(size_t(nx) * ny * 4);
        for (int32_t c = 0; c < nx * ny; ++c)
            for (int k = 0; k < 3; ++k)
                colours[size_t(c) * 4 + k] = colourOf(c, k);
        GSLpatternTable(ws, index, nx, ny, colours.data(), 0, &status);
    }
    FillAttributeRecord fill(float size)
    {
        // The two size vectors are (0, size) and (size, 0), and they span the whole pattern, not
        // one cell: a size of 64 with 2 cells a side gives cells of 32.
        FillAttributeRecord f = SolidFill(0, 0, 0);
        f.interiorStyle = 2;
        f.patternIndex = 1;
        f.patternSize[0] = 0;
        f.patternSize[1] = size;
        f.patternSize[2] = size;
        f.patternSize[3] = 0;
        return f;
    }
    std::vector<std::string> comments()
    {
        // The text is taken by its counted length, not up to a terminator. A zero byte counted in
        // cbData would therefore become part of the string and make it differ from the expected
        // literal.
        std::vector<std::string> out;
        for (const EmfRecord* r : All(EMR_GDICOMMENT)) {
            const auto& c = r->as<EMRGDICOMMENT>();
            out.emplace_back(reinterpret_cast<const char*>(c.Data), c.cbData);
        }
        return out;
    }
};

// Red where the cell number divides by 3, blue elsewhere. With 2 x 2 cells that makes cells 0 and
// 3 red and cells 1 and 2 blue, a true checkerboard of two colours; with 3 cells a row it would
// give stripes.
float checker(int32_t cell, int k) { return k == 0 ? float(cell % 3 == 0) : k == 2 ? float(cell % 3 != 0) : 0.0f; }

const DevicePoint Area[4] = {{20, 20}, {180, 20}, {180, 180}, {20, 180}};

TEST_F(Patterns, CellSizeByPatternMode)
{
    // Size vectors of 10 on a 1000-unit device: Normal makes the pattern at
    // least 1000/75 = 13 wide (cells 6.5), Exact keeps 10 (cells 5). The
    // image has one pixel per cell over the 160-unit area.
    struct Case {
        int32_t mode;
        LONG width;
    };
    // Normal: 160 / 6.5 = 24.6, which takes 25 columns. Exact: 160 / 5 = 32 columns.
    const Case cases[] = {{0, 25}, {3, 32}};
    for (size_t i = 0; i < 2; ++i) {
        // The mode is set before the pattern is stored, and each mode gets its own table index, so
        // neither fill draws a pattern stored under the other mode.
        CurrentOptions()->PatternMode = cases[i].mode;
        table(int32_t(i + 1), 2, 2, checker);
        FillAttributeRecord f = fill(10);
        f.patternIndex = int32_t(i + 1);
        EdgeAttributeRecord edge = NoEdge();
        EXPECT_EQ(GSLpolygon(ws, &edge, &f, 4, Area, &status), 0);
        EXPECT_EQ(status, 0);
    }
    const auto images = All(EMR_STRETCHDIBITS);
    ASSERT_EQ(images.size(), 4u) << "each fill: the image before and after the black interior";
    for (size_t i = 0; i < 2; ++i) {
        // An image drawn twice by exclusive-or cancels itself outside the area, since D ^ P ^ P =
        // D. Inside, the area is painted black in between, and 0 ^ P leaves the pattern. The
        // images thus come in pairs, and index 2 * i is the first one of fill i.
        const EmfRecord& r = *images[2 * i];
        const auto& s = r.as<EMRSTRETCHDIBITS>();
        EXPECT_EQ(s.dwRop, DWORD(SRCINVERT));
        // offBmiSrc counts from the start of the record, so it is added to the record's own bytes.
        const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(r.bytes.data() + s.offBmiSrc);
        EXPECT_EQ(header->biWidth, cases[i].width) << "mode " << cases[i].mode;
        EXPECT_EQ(header->biCompression, DWORD(BI_RLE8));
    }
    const auto notes = comments();
    ASSERT_EQ(notes.size(), 2u);
    // This is the Normal fill, and its comment still carries the size vectors of 10 from the
    // attributes, not the enlarged 13.
    EXPECT_EQ(notes[0], "CGMPatternSim 0 10 10 0 2 2 1000 1000");
    // Still 1 after two simulated fills: a flag, not a count.
    EXPECT_EQ(CurrentOptions()->PatternSimulated, 1);
}

TEST_F(Patterns, PrintableImagesAreUncompressedWithPaddedRows)
{
    CurrentOptions()->PatternMode = 3;
    CurrentOptions()->Printable = 1;
    table(1, 2, 2, checker);
    FillAttributeRecord f = fill(64);   // cells of 32: 5 across the area
    EdgeAttributeRecord edge = NoEdge();
    GSLpolygon(ws, &edge, &f, 4, Area, &status);
    const auto images = All(EMR_STRETCHDIBITS);
    ASSERT_EQ(images.size(), 2u);
    const auto& s = images[0]->as<EMRSTRETCHDIBITS>();
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(images[0]->bytes.data() + s.offBmiSrc);
    EXPECT_EQ(header->biCompression, DWORD(BI_RGB));
    EXPECT_EQ(header->biWidth, 5);
    // At one byte per pixel a row of 5 is rounded up to the next multiple of 4, as DIB rows must
    // be: 5 becomes 8. An unpadded image would have 5 * biHeight bytes.
    EXPECT_EQ(header->biSizeImage, DWORD(8 * header->biHeight)) << "rows of 5 cells take 8 bytes";
}

TEST_F(Patterns, FastModeResamplesToEightByEight)
{
    CurrentOptions()->PatternMode = 1;
    // Red is the cell number over 255, so the stored red byte identifies the source cell from 0 to
    // 255.
    table(1, 16, 16, [](int32_t cell, int k) { return k == 0 ? float(cell) / 255.0f : 0.0f; });
    ASSERT_EQ(GslState.patternCount, 1);
    const PatternTableEntry& e = GslState.patterns[0];
    EXPECT_EQ(e.nx, 8);
    EXPECT_EQ(e.ny, 8);
    // Every second row and column: target (j, k) is source (2j, 2k).
    for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 8; ++k) {
            // A cell's colour takes two lookups: colourIndices, row by row with 8 a row, gives the
            // position in colourList, whose words hold red in bits 16 to 23. For j = 3, k = 5 the
            // source is row 6, column 10, so red is 6 * 16 + 10 = 106.
            const uint32_t word = e.colourList[e.colourIndices[j * 8 + k]];
            EXPECT_EQ(int((word >> 16) & 0xFF), (2 * j) * 16 + 2 * k) << j << "," << k;
        }
    // Nothing has been drawn yet, so the packed DIB is made when the pattern is stored.
    EXPECT_NE(e.packedDib, nullptr);
}

TEST_F(Patterns, TransparentColourChoosesTheScanLineFill)
{
    table(1, 2, 2, checker);
    FillAttributeRecord f = fill(40);
    int32_t entry = -1;
    EXPECT_EQ(PatternWinCompat(&f, &entry), 0) << "indicator off: exclusive-or";
    // Blue is one of the two checker colours, so cells 1 and 2 become the transparent ones.
    const float blue[4] = {0, 0, 1, 0};
    GSLtransparentCellColour(ws, 1, blue, 0, &status);
    EXPECT_EQ(PatternWinCompat(&f, &entry), 3);
    EdgeAttributeRecord edge = NoEdge();
    GSLpolygon(ws, &edge, &f, 4, Area, &status);
    const auto notes = comments();
    ASSERT_GE(notes.size(), 8u);
    EXPECT_EQ(notes[1], "CGMTransparentPatternScanSim 0 40 40 0 2 2, 2");
    // The colours are listed in the order in which the cells first use them, red from cell 0 and
    // then blue from cell 1, with components scaled to 0..255.
    EXPECT_EQ(notes[2], "CGMTransparentPatternScanSim coldef 255 0 0");
    EXPECT_EQ(notes[3], "CGMTransparentPatternScanSim coldef 0 0 255");
    EXPECT_EQ(notes.back(), "CGMTransparentPatternScanSim End");
    const auto images = All(EMR_STRETCHDIBITS);
    ASSERT_EQ(images.size(), 2u);
    // The order of the two matters: AND with a mask first blackens the pixels to be drawn and
    // keeps the others, then OR puts the colours into the black. With OR first, the colours would
    // mix with what lies beneath.
    EXPECT_EQ(images[0]->as<EMRSTRETCHDIBITS>().dwRop, DWORD(SRCAND));
    EXPECT_EQ(images[1]->as<EMRSTRETCHDIBITS>().dwRop, DWORD(SRCPAINT));
}

TEST_F(Patterns, MoreThan256ColoursAreDrawnFromFilledPixels)
{
    // 20 x 20 cells of distinct colours in Exact mode: a 24-bit image whose
    // pixels are the pattern's.
    CurrentOptions()->PatternMode = 3;
    // Red counts 0 to 199 and green tells the two halves apart, so all 400 cells differ. An 8-bit
    // palette holds 256 entries, which is why the image needs 24 bits.
    table(1, 20, 20, [](int32_t cell, int k) { return k == 0 ? float(cell % 200) / 255.0f : k == 1 ? float(cell / 200) / 255.0f : 0.0f; });
    ASSERT_EQ(GslState.patterns[0].colourCount, 400);
    FillAttributeRecord f = fill(200);   // cells of 10
    EdgeAttributeRecord edge = NoEdge();
    EXPECT_EQ(GSLpolygon(ws, &edge, &f, 4, Area, &status), 0);
    const auto images = All(EMR_STRETCHDIBITS);
    ASSERT_EQ(images.size(), 2u);
    const auto& s = images[0]->as<EMRSTRETCHDIBITS>();
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(images[0]->bytes.data() + s.offBmiSrc);
    EXPECT_EQ(header->biBitCount, 24);
    // Makes sure that at least one full row is there before the first three pixels are read. The
    // area is 160 / 10 = 16 cells wide, so a row has 48 bytes.
    ASSERT_GE(s.cbBitsSrc, DWORD(3 * header->biWidth));
    // The bottom row of the image is the last pattern row: cells 380.. .
    const PatternTableEntry& e = GslState.patterns[0];
    const uint8_t* bits = images[0]->bytes.data() + s.offBitsSrc;
    // A 24-bit DIB stores blue, green, red, which is the order of the colour word from its low
    // byte up. Cell 380 has red 380 % 200 = 180 and green 380 / 200 = 1.
    for (int c = 0; c < 3; ++c) {
        const uint32_t word = e.colourList[e.colourIndices[380 + c]];
        EXPECT_EQ(bits[3 * c], uint8_t(word)) << c;
        EXPECT_EQ(bits[3 * c + 1], uint8_t(word >> 8)) << c;
        EXPECT_EQ(bits[3 * c + 2], uint8_t(word >> 16)) << c;
    }
    EXPECT_EQ(bits[1], 1) << "cells from 200 have green 1";
}

TEST_F(Patterns, ImagesOfVanishinglySmallCellsAreBounded)
{
    // Exact mode keeps a pattern one unit wide from the file: 4 x 4 cells of
    // 0.25 over 3000 units would be 12000 pixels across; the cells grow.
    CurrentOptions()->PatternMode = 3;
    table(1, 4, 4, [](int32_t, int k) { return k == 0 ? 1.0f : 0.0f; });
    FillAttributeRecord f = fill(1);
    EdgeAttributeRecord edge = NoEdge();
    // The shared Area would not reach the bound: 160 / 0.25 is 640 pixels. Here 3000 units are
    // spread over 4096 pixels, so a cell grows from 0.25 to about 0.73 units.
    const DevicePoint large[4] = {{0, 0}, {3000, 0}, {3000, 3000}, {0, 3000}};
    EXPECT_EQ(GSLpolygon(ws, &edge, &f, 4, large, &status), 0);
    const auto images = All(EMR_STRETCHDIBITS);
    ASSERT_EQ(images.size(), 2u);
    const auto& s = images[0]->as<EMRSTRETCHDIBITS>();
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(images[0]->bytes.data() + s.offBmiSrc);
    EXPECT_EQ(header->biWidth, 4096);
    EXPECT_EQ(header->biHeight, 4096);
}

TEST_F(Patterns, AnImageThatCannotBeMadeIsReportedNotShown)
{
    table(1, 2, 2, checker);
    FillAttributeRecord f = fill(10);
    EdgeAttributeRecord edge = NoEdge();
    // Called after the pattern has been stored, so the table entry exists and the drawing is what
    // meets the limit. The call with 0 comes before the checks, so they do not run under it.
    kqrFailAbove(16);
    GSLpolygon(ws, &edge, &f, 4, Area, &status);
    kqrFailAbove(0);
    EXPECT_EQ(status, -68);
    // No image may remain at all: the first of an exclusive-or pair without its second would leave
    // the surroundings of the area inverted.
    EXPECT_EQ(Count(EMR_STRETCHDIBITS), 0);
}

}  // namespace
