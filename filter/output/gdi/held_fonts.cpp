#include "output/gdi/held_fonts.h"

#include <cstring>

// GDI drops the realisation of a font (its file opened, its hinting run) soon
// after no DC has it selected, and an import deletes its fonts when it ends:
// without a hold every import realised its fonts again.
namespace {
struct HeldFont {
    LOGFONTA font;
    HFONT handle;
    HDC dc;
    HBITMAP bitmap;
};
HeldFont g_held[HeldFontLimit];
int g_heldCount = 0;

bool sameFont(const LOGFONTA& a, const LOGFONTA& b)
{
    return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
           a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
           a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
           a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision &&
           a.lfQuality == b.lfQuality && a.lfPitchAndFamily == b.lfPitchAndFamily &&
           std::strncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}
}

void HoldFontRealisation(const LOGFONTA* font)
{
    for (int i = 0; i < g_heldCount; ++i)
        if (sameFont(g_held[i].font, *font))
            return;
    if (g_heldCount >= HeldFontLimit)
        return;
    // The screen's depth, as the DCs that measure and draw: GDI realises a
    // font for a one-bit DC without smoothing, with other widths.
    HDC screen = GetDC(nullptr);
    HeldFont held{*font, CreateFontIndirectA(font), CreateCompatibleDC(screen), nullptr};
    held.bitmap = CreateCompatibleBitmap(screen, 1, 1);
    ReleaseDC(nullptr, screen);
    if (!held.handle || !held.dc || !held.bitmap) {
        if (held.dc)
            DeleteDC(held.dc);
        if (held.bitmap)
            DeleteObject(held.bitmap);
        if (held.handle)
            DeleteObject(held.handle);
        return;
    }
    SelectObject(held.dc, held.bitmap);
    SelectObject(held.dc, held.handle);
    g_held[g_heldCount++] = held;
}

int HeldFontCount() { return g_heldCount; }

void ReleaseHeldFonts()
{
    for (int i = 0; i < g_heldCount; ++i) {
        DeleteDC(g_held[i].dc);
        DeleteObject(g_held[i].bitmap);
        DeleteObject(g_held[i].handle);
    }
    g_heldCount = 0;
}
