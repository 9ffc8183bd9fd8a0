// The standard palette selected into palette-bound metafiles.
#pragma once
#include <windows.h>

constexpr int StandardPaletteEntries = 236;

// Fills 236 entries: a 5 x 8 x 5 colour cube (0..199), 31 greys (200..230)
// and five further colours (231..235).
void StandardPaletteColours(PALETTEENTRY* entries);

// Creates the standard palette, selects it into dc as a foreground palette
// and realises it; nothing for a null dc or when memory runs out.
void SelectStandardPalette(HDC dc);

// Deletes the palettes SelectStandardPalette made; call when no device
// context that they were selected into is open any more (end of ImportGR).
void DeleteStandardPalettes();
