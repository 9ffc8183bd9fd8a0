// CBitmapEx: a bitmap loaded from a device-independent bitmap resource of
// the control's module, with a palette built from its colour table. Only
// bitmaps of 8 bits per pixel or fewer are loaded.
#pragma once

#include "gdi_object.h"

#include <windows.h>

#include <cstddef>

class CBitmapEx : public CBitmap {
public:
    // Non-zero when the resource was found, is a whole bitmap of at most 8
    // bits per pixel, and palette and bitmap were made. Replaces what was
    // loaded before.
    int LoadDibResource(UINT id);
    // The palette from the colour table after the header, `bytes` being what
    // the header, table and bits hold together: biClrUsed entries when set,
    // else 2 to the bit count. False for more than 8 bits per pixel, a count
    // above what the bit count can index, or a table beyond `bytes`.
    bool CreatePaletteFromDib(const BITMAPINFOHEADER* header, size_t bytes, int& colours);
    // The number of colour-table entries of a header of at most 8 bits per
    // pixel; 0 for any other header.
    static int ColourCount(const BITMAPINFOHEADER& header);

    CPalette& GetPalette() { return m_palette; }

private:
    CPalette m_palette;
};
