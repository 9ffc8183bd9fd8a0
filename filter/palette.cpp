/*
 * Builds one fixed logical palette, selects and realises it in a caller's device context, and
 * remembers the handle in a small table. A palette has to outlive its selection, so nothing is
 * deleted when it is made; the deletion pass empties the table later, once the contexts are
 * closed.
 */
#include "filter/palette.h"

#include <cstddef>

#include "interpreter/records/alloc.h"

namespace {
// An import selects at most two (the recording and its re-recording).
constexpr int KeptPalettes = 8;
HPALETTE g_palettes[KeptPalettes] = {};

void keep(HPALETTE palette)
{
    for (HPALETTE& slot : g_palettes)
        if (!slot) {
            slot = palette;
            return;
        }
    // Table full: forget the oldest rather than delete one that may be in use.
    for (int i = 1; i < KeptPalettes; ++i)
        g_palettes[i - 1] = g_palettes[i];
    g_palettes[KeptPalettes - 1] = palette;
}
}

void StandardPaletteColours(PALETTEENTRY* entries)
{
    static const BYTE redBlue[5] = {0, 64, 128, 192, 255};
    static const BYTE green[8] = {0, 36, 72, 108, 144, 180, 216, 252};
    int i = 0;
    for (BYTE r : redBlue)
        for (BYTE g : green)
            for (BYTE b : redBlue)
                entries[i++] = PALETTEENTRY{r, g, b, 0};
    // The greys run from 255 * 1 / 32 = 7 to 255 * 31 / 32 = 247. Black and white are left out
    // because the cube already holds them.
    for (int k = 1; k <= 31; ++k) {
        BYTE grey = static_cast<BYTE>(255 * k / 32);
        entries[i++] = PALETTEENTRY{grey, grey, grey, 0};
    }
    // Mid-tones that neither the cube nor the greys hold.
    static const PALETTEENTRY extra[5] = {
        {128, 128, 128, 0}, {192, 192, 192, 0}, {0, 128, 0, 0}, {128, 128, 0, 0}, {0, 128, 128, 0}};
    for (const PALETTEENTRY& e : extra)
        entries[i++] = e;
}

void SelectStandardPalette(HDC dc)
{
    if (!dc)
        return;
    // LOGPALETTE declares a single entry, so the block is sized as the header up to the entry
    // array plus all 236 entries.
    size_t bytes = offsetof(LOGPALETTE, palPalEntry) + StandardPaletteEntries * sizeof(PALETTEENTRY);
    auto* description = static_cast<LOGPALETTE*>(kqr_malloc(bytes));
    if (!description)
        return;
    description->palVersion = 0x300;
    description->palNumEntries = StandardPaletteEntries;
    StandardPaletteColours(description->palPalEntry);
    HPALETTE palette = CreatePalette(description);
    kqr_free(description);
    if (!palette)
        return;
    SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
    keep(palette);
}

void DeleteStandardPalettes()
{
    for (HPALETTE& slot : g_palettes) {
        if (slot)
            DeleteObject(slot);
        slot = nullptr;
    }
}
