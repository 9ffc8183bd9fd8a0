// The TrueType glyph path of the compound-file font library (Windows only):
// glyph outlines of installed TrueType faces, flattened and filled into the
// metafile, or plain upright text through TextOutA.
#pragma once
#include <windows.h>

#include <cstdint>

#include "fonts/manager/font_manager.h"

// Outline points one glyph may have (and contours): a larger glyph is not
// drawn.
constexpr int32_t TrueTypeOutlinePoints = 5000;
constexpr int32_t TrueTypeOutlineContours = 50;

// The path as the font manager takes it (kqrSetTrueTypePath).
const TrueTypePath* trueTypePath();

void kqr_create_TrueTypeFont();
// 0, or 1 when a glyph outline could not be fetched completely.
int kqr_output_TrueTypeText(int32_t x, int32_t y, const char* text);
// Plain text expects the path's face selected into the metafile context.
int kqr_draw_TrueTypeGlyph(int32_t x, int32_t y, unsigned char character, int32_t ascent, const MAT2* transform);
// Flattens one GGO_NATIVE outline and fills it at (x, y) with one PolyPolygon.
void DrawT2Outline(const uint8_t* outline, uint32_t size, int32_t x, int32_t y);
// Drops the GDI font (tests; the next set-up makes it again).
void kqrForgetTrueTypeFont();
