// Bitmap resources with their palettes: colour counts from biClrUsed or the
// bit count, the pixels read back, and resources that are not loaded.
#include "bitmap_ids.h"
#include "view/bitmap_ex.h"

#include "dc.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One resource and what loading it must give; entries is the size of the palette, not the number
// of colours the pixels use.
struct Loaded {
    UINT id;
    int entries;
    // Top row first.
    std::vector<std::vector<COLORREF>> rows;
};

// Gives a distinct colour for each i from 0 to 15, where 16 * i and 255 - 16 * i stay in a byte.
// Only blue needs the modulo: Ramp(7) is RGB(112, 143, 3), since 259 wraps to 3.
COLORREF Ramp(int i)
{
    return RGB(16 * i, 255 - 16 * i, (i * 37) % 256);
}

TEST(BitmapEx, ResourcesWithTheirPalettes)
{
    const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255);
    const COLORREF a = RGB(200, 100, 50), b = RGB(5, 6, 7);
    const Loaded cases[] = {
        {IDB_DIB4_FULL, 16, {{Ramp(1), Ramp(2), Ramp(3), Ramp(4)}, {Ramp(5), Ramp(6), Ramp(7), Ramp(15)}}},
        {IDB_DIB4_USED3, 3, {{red, green, blue, green}, {blue, green, red, red}}},
        {IDB_DIB8_USED2, 2, {{a, b, b, a}, {b, a, a, b}}},
    };
    for (const Loaded& c : cases) {
        CBitmapEx bitmap;
        ASSERT_EQ(bitmap.LoadDibResource(c.id), 1) << c.id;
        EXPECT_EQ(bitmap.GetPalette().GetEntryCount(), c.entries) << c.id;
        CDC dc;
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        // The previous bitmap is kept and selected back at the end of the pass, because GDI does
        // not delete a bitmap that is still selected into a device context.
        HGDIOBJ old = dc.SelectObject(bitmap.GetSafeHandle());
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(GetPixel(dc, x, y), c.rows[y][x]) << c.id << " at " << x << "," << y;
        dc.SelectObject(old);
    }
}

TEST(BitmapEx, ResourcesNotLoaded)
{
    struct Case {
        const char* name;
        UINT id;
    };
    const Case cases[] = {
        {"24 bits per pixel", IDB_DIB24},
        {"bits shorter than the header says", IDB_DIB4_CUT},
        {"more colours than 4 bits index", IDB_DIB4_USED17},
        {"no such resource", 999},
    };
    for (const Case& c : cases) {
        CBitmapEx bitmap;
        EXPECT_EQ(bitmap.LoadDibResource(c.id), 0) << c.name;
        EXPECT_EQ(bitmap.GetSafeHandle(), nullptr) << c.name;
    }
}

TEST(BitmapEx, ColourCounts)
{
    struct Case {
        WORD bits;
        DWORD used;
        int colours;
    };
    // A used count of 0 means two to the power of bits, so 4 bits give 16. A count up to that
    // limit is taken as it stands, and 257 at 8 bits gives 0. Depths of 0, 16 and 24 give 0
    // whatever biClrUsed says.
    const Case cases[] = {{1, 0, 2}, {4, 0, 16}, {8, 0, 256}, {4, 3, 3},     {8, 2, 2},
                          {8, 256, 256}, {8, 257, 0}, {4, 17, 0}, {24, 0, 0}, {24, 5, 0}, {16, 0, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        BITMAPINFOHEADER header = {};
        header.biSize = sizeof header;
        header.biBitCount = c.bits;
        header.biClrUsed = c.used;
        EXPECT_EQ(CBitmapEx::ColourCount(header), c.colours) << c.bits << " bits, " << c.used << " used";
    }
}

TEST(BitmapEx, PaletteTableMustFit)
{
    // Zero-filled and exactly large enough for the 40-byte header and three 4-byte entries, 52
    // bytes in all.
    std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + 3 * sizeof(RGBQUAD));
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    header->biSize = sizeof *header;
    header->biBitCount = 4;
    header->biClrUsed = 3;
    // RGBQUAD stores blue, green, red, so offset 2 is the first entry's red. PALETTEENTRY starts
    // with red, so the check below shows the channels are reordered.
    dib[sizeof *header + 2] = 0x80;
    CBitmapEx bitmap;
    int colours = -1;
    ASSERT_TRUE(bitmap.CreatePaletteFromDib(header, dib.size(), colours));
    EXPECT_EQ(colours, 3);
    PALETTEENTRY first = {};
    ASSERT_EQ(GetPaletteEntries(bitmap.GetPalette(), 0, 1, &first), 1u);
    EXPECT_EQ(first.peRed, 0x80);
    EXPECT_FALSE(bitmap.CreatePaletteFromDib(header, dib.size() - 1, colours)) << "one byte short";
    // With 4 bits and no used count the table needs 16 entries, 64 bytes after the header, and
    // only 12 are there.
    header->biClrUsed = 0;
    EXPECT_FALSE(bitmap.CreatePaletteFromDib(header, dib.size(), colours)) << "16 entries do not fit";
    header->biSize = 0x7FFFFFFF;
    EXPECT_FALSE(bitmap.CreatePaletteFromDib(header, dib.size(), colours)) << "header beyond the data";
}

}  // namespace
