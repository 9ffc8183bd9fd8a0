// Fonts the process's imports have asked for, each held selected in a
// memory DC, so GDI keeps them realised from one import to the next.
#pragma once
#include <windows.h>

// Holds the font until ReleaseHeldFonts; one hold per distinct font, up to
// HeldFontLimit in the process.
void HoldFontRealisation(const LOGFONTA* font);
int HeldFontCount();
void ReleaseHeldFonts();

constexpr int HeldFontLimit = 64;
