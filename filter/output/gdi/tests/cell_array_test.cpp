// Cell arrays drawn as 24-bit images, with the mask of transparent cells,
// and the bounds on sizes that come from the file.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "emf_fixture.h"
#include "output/gdi/gdi_objects.h"
#include "output/gdi/gdi_services.h"

namespace {

using CellArrays = MetafileTest;

// Runs of (count, red, green, blue).
std::vector<float> runs(std::initializer_list<std::initializer_list<float>> list)
{
    std::vector<float> out;
    for (const auto& r : list)
        out.insert(out.end(), r.begin(), r.end());
    return out;
}

// P at the bottom left of a 100 x 100 square, R at the bottom right, Q top right.
const DevicePoint Corners[3] = {{50, 150}, {150, 50}, {150, 150}};
const uint8_t FirstAndLast[2] = {1, 1};
const uint8_t FirstOnly[2] = {1, 0};
const uint8_t Middle[2] = {0, 0};
const uint8_t LastOnly[2] = {0, 1};

int cellArray(GslWorkstation* ws, int32_t nx, int32_t ny, int32_t rows, const std::vector<float>& cells,
              const uint8_t* flags, int* status)
{
    return GSLcellArray(ws, Corners, Corners, nx, ny, rows, cells.data(), int32_t(cells.size()), 0, 1, flags,
                        status);
}

void drawUnderlay(GslWorkstation* ws)
{
    FillAttributeRecord fill = SolidFill(0, 0, 1);
    EdgeAttributeRecord edge = NoEdge();
    const DevicePoint all[4] = {{0, 0}, {200, 0}, {200, 200}, {0, 200}};
    int status = 0;
    GSLpolygon(ws, &edge, &fill, 4, all, &status);
}

TEST_F(CellArrays, FirstRowIsTheBottomLine)
{
    // Two rows of two cells: red, green (bottom), then black, white (top).
    auto cells = runs({{1, 1, 0, 0}, {1, 0, 1, 0}, {1, 0, 0, 0}, {1, 1, 1, 1}});
    EXPECT_EQ(cellArray(ws, 2, 2, 2, cells, FirstAndLast, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(GslState.cellImage, nullptr);   // both images are freed at the end
    Play();
    EXPECT_EQ(Pixel(70, 130), Red);
    EXPECT_EQ(Pixel(130, 130), Green);
    EXPECT_EQ(Pixel(70, 70), Black);
    EXPECT_EQ(Pixel(130, 70), White);
    EXPECT_EQ(Pixel(160, 100), White);   // outside
    auto images = All(EMR_STRETCHDIBITS);
    ASSERT_EQ(images.size(), 1u);
    const EMRSTRETCHDIBITS& s = images[0]->as<EMRSTRETCHDIBITS>();
    EXPECT_EQ(s.dwRop, DWORD(SRCCOPY));
    EXPECT_EQ(s.xDest, 49);   // moved by 0.5 and truncated
    EXPECT_EQ(s.yDest, 49);
    EXPECT_EQ(s.cxDest, 100);
    EXPECT_EQ(s.cyDest, 100);
    auto info = reinterpret_cast<const BITMAPINFOHEADER*>(images[0]->bytes.data() + s.offBmiSrc);
    EXPECT_EQ(info->biBitCount, 24);
    EXPECT_EQ(info->biWidth, 2);
    EXPECT_EQ(info->biHeight, 2);
    auto modes = All(EMR_SETSTRETCHBLTMODE);
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(modes[0]->as<EMRSETSTRETCHBLTMODE>().iMode, DWORD(COLORONCOLOR));
    EXPECT_EQ(modes[1]->as<EMRSETSTRETCHBLTMODE>().iMode, DWORD(HALFTONE));
}

TEST_F(CellArrays, TransparentCellsShowWhatLiesBeneath)
{
    drawUnderlay(ws);
    const float transparent[4] = {1, 1, 1, 0};
    GSLtransparentCellColour(ws, 1, transparent, 0, &status);
    // One row per call; the transparent cell is in the first row only.
    EXPECT_EQ(cellArray(ws, 2, 2, 1, runs({{1, 1, 1, 1}, {1, 1, 0, 0}}), FirstOnly, &status), 0);
    EXPECT_EQ(cellArray(ws, 2, 2, 1, runs({{2, 0, 1, 0}}), LastOnly, &status), 0);
    Play();
    EXPECT_EQ(Pixel(70, 130), Blue);    // transparent: the underlay
    EXPECT_EQ(Pixel(130, 130), Red);
    EXPECT_EQ(Pixel(70, 70), Green);
    EXPECT_EQ(Pixel(130, 70), Green);
    auto images = All(EMR_STRETCHDIBITS);
    ASSERT_EQ(images.size(), 2u);   // mask, then colour
    EXPECT_EQ(images[0]->as<EMRSTRETCHDIBITS>().dwRop, DWORD(SRCAND));
    EXPECT_EQ(images[1]->as<EMRSTRETCHDIBITS>().dwRop, DWORD(SRCPAINT));
}

TEST_F(CellArrays, TransparentColourOffDrawsTheCell)
{
    drawUnderlay(ws);
    const float transparent[4] = {1, 1, 1, 0};
    GSLtransparentCellColour(ws, 0, transparent, 0, &status);
    EXPECT_EQ(cellArray(ws, 1, 1, 1, runs({{1, 1, 1, 1}}), FirstAndLast, &status), 0);
    Play();
    EXPECT_EQ(Pixel(100, 100), White);
}

TEST_F(CellArrays, TransparentCellComment)
{
    const float colour[4] = {1.0f, 0.5f, 0.0f, 0};
    GSLtransparentCellColour(ws, 0x1FF, colour, 0, &status);   // the low byte is -1
    EXPECT_EQ(GslState.transparentIndicator, -1);
    auto comments = All(EMR_GDICOMMENT);
    ASSERT_EQ(comments.size(), 1u);
    const EMRGDICOMMENT& c = comments[0]->as<EMRGDICOMMENT>();
    const std::string text(reinterpret_cast<const char*>(c.Data), c.cbData);
    EXPECT_EQ(text, "CGMTransparentCellEscape22 -1 255 127 0");   // no terminating zero
}

TEST_F(CellArrays, RunsBeyondTheRowAreDropped)
{
    // A run of 5 cells in a row of 2: the rest of the run is not carried on.
    auto cells = runs({{5, 1, 0, 0}, {1, 0, 1, 0}, {1, 0, 0, 1}});
    EXPECT_EQ(cellArray(ws, 2, 2, 2, cells, FirstAndLast, &status), 0);
    Play();
    EXPECT_EQ(Pixel(70, 130), Red);
    EXPECT_EQ(Pixel(130, 130), Red);
    EXPECT_EQ(Pixel(70, 70), Green);
    EXPECT_EQ(Pixel(130, 70), Blue);
}

TEST_F(CellArrays, RowInSeveralChunksIsContinued)
{
    // A row of 4 cells delivered in two calls, as the layer hands over
    // chunks of long rows.
    EXPECT_EQ(cellArray(ws, 4, 1, 1, runs({{2, 1, 0, 0}}), FirstOnly, &status), 0);
    EXPECT_EQ(cellArray(ws, 4, 1, 1, runs({{1, 0, 1, 0}}), Middle, &status), 0);
    EXPECT_EQ(cellArray(ws, 4, 1, 1, runs({{1, 0, 0, 1}}), LastOnly, &status), 0);
    Play();
    EXPECT_EQ(Pixel(60, 100), Red);
    EXPECT_EQ(Pixel(90, 100), Red);
    EXPECT_EQ(Pixel(110, 100), Green);
    EXPECT_EQ(Pixel(140, 100), Blue);
}

TEST_F(CellArrays, RowsBeyondNyAreIgnored)
{
    auto cells = runs({{1, 1, 0, 0}, {1, 0, 1, 0}, {1, 0, 0, 1}});
    EXPECT_EQ(cellArray(ws, 1, 2, 3, cells, FirstAndLast, &status), 0);
    Play();
    EXPECT_EQ(Pixel(100, 130), Red);
    EXPECT_EQ(Pixel(100, 70), Green);
}

TEST_F(CellArrays, SizesFromTheFileAreBounded)
{
    const struct {
        int32_t nx;
        int32_t ny;
    } cases[] = {{0, 5}, {5, 0}, {-1, 3}, {100000, 100000}, {INT32_MAX, 2}, {2, INT32_MAX}, {3000, 4000}};
    for (const auto& c : cases) {
        EXPECT_EQ(cellArray(ws, c.nx, c.ny, 1, runs({{1, 1, 0, 0}}), FirstOnly, &status), 1)
            << c.nx << " x " << c.ny;
        EXPECT_EQ(GslState.cellImage, nullptr);
        // The later calls of a refused array are refused too.
        EXPECT_EQ(cellArray(ws, c.nx, c.ny, 1, runs({{1, 1, 0, 0}}), LastOnly, &status), 1);
        EXPECT_EQ(status, 0);
    }
    EXPECT_EQ(Count(EMR_STRETCHDIBITS), 0);
}

TEST_F(CellArrays, ImageIsTheSameWithTheTransparentColourOnOrOff)
{
    // Opaque rows take a shorter loop when no colour is transparent: the
    // image must not depend on it. Counts of 0, below 0, fractional and
    // past the row; components outside 0..1 and NaN; a row in two chunks.
    const float nan = std::nanf("");
    const std::vector<std::vector<float>> calls = {
        runs({{2.7f, 0.5f, 0.25f, 1}, {0, 1, 1, 1}, {-3, 0, 1, 0}, {1, -0.5f, 1.5f, 0.99999f}}),
        runs({{1, nan, 0.0039f, 0.996f}}),
        runs({{9, 0.2f, 0.4f, 0.6f}}),
        runs({{1, 1, 0, 0}}),
    };
    const uint8_t* flags[] = {FirstOnly, Middle, Middle, LastOnly};
    const float unused[4] = {0.1f, 0.1f, 0.1f, 0};
    for (int indicator : {0, 1}) {
        GSLtransparentCellColour(ws, indicator, unused, 0, &status);
        for (size_t k = 0; k < calls.size(); ++k)
            EXPECT_EQ(cellArray(ws, 4, 3, 1, calls[k], flags[k], &status), 0);
    }
    auto images = All(EMR_STRETCHDIBITS);
    ASSERT_EQ(images.size(), 2u);
    auto bits = [](const EmfRecord* r) {
        const EMRSTRETCHDIBITS& s = r->as<EMRSTRETCHDIBITS>();
        return std::vector<uint8_t>(r->bytes.begin() + s.offBitsSrc, r->bytes.begin() + s.offBitsSrc + s.cbBitsSrc);
    };
    const std::vector<uint8_t> off = bits(images[0]);
    EXPECT_EQ(off, bits(images[1]));
    // Bottom row: 2 cells (0.5, 0.25, 1), then (0, 1, 1) clamped, then the
    // first cell of the next call; blue, green, red.
    ASSERT_EQ(off.size(), 3u * 12u);
    EXPECT_EQ(std::vector<uint8_t>(off.begin(), off.begin() + 12),
              (std::vector<uint8_t>{255, 63, 127, 255, 63, 127, 254, 255, 0, 253, 0, 0}));
}

// The image bits of a recorded StretchDIBits.
std::vector<uint8_t> imageBits(const EmfRecord* r)
{
    const EMRSTRETCHDIBITS& s = r->as<EMRSTRETCHDIBITS>();
    return std::vector<uint8_t>(r->bytes.begin() + s.offBitsSrc, r->bytes.begin() + s.offBitsSrc + s.cbBitsSrc);
}

uint8_t expectedByte(float component)
{
    if (!(component > 0.0f))
        return 0;
    return component >= 1.0f ? 255 : uint8_t(component * 255.0f);
}

TEST_F(CellArrays, SingleCellRunsGiveTheImageOfTheGeneralLoop)
{
    // Runs of one cell are stored four at a time where four follow and
    // the row has room; the general loop (a transparent colour named)
    // stores them one by one. A row of 11 cells in one call, one of 3 + 8
    // cells in two calls; components outside 0..1, NaN, near the byte
    // steps.
    const float nan = std::nanf("");
    const float components[] = {nan,  -0.5f, 1.5f,  0.99999f, 0.0039f, 0.996f, 0.5f, 0.25f, 1.0f,
                                0.1f, 0.2f,  0.3f,  0.4f,     0.6f,    0.7f,   0.8f, 0.9f,  0.33f,
                                0.66f, 0.05f, 0.95f, 0.45f, 0.55f, 0.65f, 0.75f, 0.85f, 0.15f};
    auto single = [&](int k) {
        return std::vector<float>{1, components[k % 27], components[(k + 9) % 27], components[(k + 18) % 27]};
    };
    auto join = [&](int from, int count, std::vector<float> tail = {}) {
        std::vector<float> out;
        for (int k = from; k < from + count; ++k) {
            const std::vector<float> r = single(k);
            out.insert(out.end(), r.begin(), r.end());
        }
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    };
    const std::vector<std::vector<float>> calls = {join(0, 9, {2, 0.2f, 0.4f, 0.6f}), join(9, 3), join(12, 8)};
    const uint8_t* flags[] = {FirstOnly, Middle, LastOnly};
    const float unused[4] = {0.1f, 0.1f, 0.1f, 0};
    for (int indicator : {0, 1}) {
        GSLtransparentCellColour(ws, indicator, unused, 0, &status);
        for (size_t k = 0; k < calls.size(); ++k)
            EXPECT_EQ(cellArray(ws, 11, 2, 1, calls[k], flags[k], &status), 0);
    }
    auto images = All(EMR_STRETCHDIBITS);
    ASSERT_EQ(images.size(), 2u);
    const std::vector<uint8_t> fast = imageBits(images[0]);
    EXPECT_EQ(fast, imageBits(images[1]));
    // Stride 36: 33 bytes of cells and 3 of padding a row.
    ASSERT_EQ(fast.size(), 2u * 36u);
    for (int row = 0; row < 2; ++row) {
        for (int cell = 0; cell < 11; ++cell) {
            const bool doubled = row == 0 && cell >= 9;
            const std::vector<float> r = doubled ? std::vector<float>{2, 0.2f, 0.4f, 0.6f} : single(row * 9 + cell);
            const uint8_t* at = fast.data() + 36 * row + 3 * cell;
            EXPECT_EQ(at[0], expectedByte(r[3])) << row << "," << cell;
            EXPECT_EQ(at[1], expectedByte(r[2])) << row << "," << cell;
            EXPECT_EQ(at[2], expectedByte(r[1])) << row << "," << cell;
        }
        for (int pad = 33; pad < 36; ++pad)
            EXPECT_EQ(fast[size_t(36 * row + pad)], 0) << row << " padding " << pad;
    }
}

TEST_F(CellArrays, AnArrayAfterALargerOneStartsBlack)
{
    // The second array takes the first one's memory: cells and rows it
    // does not fill are black, padding zero, as in a new image.
    auto white = runs({{3, 1, 1, 1}});
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(cellArray(ws, 3, 3, 1, white, row == 0 ? FirstOnly : row == 2 ? LastOnly : Middle, &status), 0);
    EXPECT_EQ(cellArray(ws, 2, 2, 1, runs({{1, 1, 0, 0}}), FirstAndLast, &status), 0);
    auto images = All(EMR_STRETCHDIBITS);
    ASSERT_EQ(images.size(), 2u);
    std::vector<uint8_t> whiteRows;
    for (int row = 0; row < 3; ++row) {
        whiteRows.insert(whiteRows.end(), 9, 255);
        whiteRows.insert(whiteRows.end(), 3, 0);
    }
    EXPECT_EQ(imageBits(images[0]), whiteRows);
    // Bottom row: red, then an unfilled cell; top row unfilled; stride 8.
    EXPECT_EQ(imageBits(images[1]), (std::vector<uint8_t>{0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(CellArrays, UnfinishedArrayIsReleased)
{
    EXPECT_EQ(cellArray(ws, 2, 2, 1, runs({{2, 1, 0, 0}}), FirstOnly, &status), 0);
    BITMAPINFOHEADER* first = GslState.cellImage;
    ASSERT_NE(first, nullptr);
    // A new array before the last call: the old images go, the new ones come.
    EXPECT_EQ(cellArray(ws, 1, 1, 1, runs({{1, 0, 1, 0}}), FirstAndLast, &status), 0);
    EXPECT_EQ(GslState.cellImage, nullptr);
    Play();
    EXPECT_EQ(Pixel(100, 100), Green);
}

}  // namespace
