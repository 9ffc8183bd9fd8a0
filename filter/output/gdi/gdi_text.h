// The metafile driver's text entries: TEXT, RESTRICTED TEXT and APPEND TEXT
// collected into a run of pieces, fitted, aligned and drawn with GDI fonts
// when the run is final, reported to the host as one string with its box;
// and the font entries the text layer asks (selection, names, extents,
// metrics).
#pragma once
#include <windows.h>

#include <cstdint>

#include "output/pipeline/effective_attributes.h"

// Slots 38 to 40: 1 refuses the text (the text layer lays it out itself).
int GSLtext(void* user, const TextAttributeRecord* record, float x, float y, const char* text, uint8_t final,
            int* status);
int GSLrestrictedText(void* user, const TextAttributeRecord* record, float x, float y, float width, float height,
                      const char* text, uint8_t final, int* status);
int GSLappendText(void* user, const TextAttributeRecord* record, const char* text, uint8_t final, int* status);
// Slot 108: returns the font value; *index becomes the font slot number.
int GSLselectFont(void* user, int32_t* index, const char** name, int32_t* unread, int* status);
// Slot 124: 1 known to the font library, 2 substituted (*result), 0 neither.
uint8_t GSLresolveFontName(void* user, const char* name, const char** result);
// Slot 80, and its 16-bit form used by the run.
int GSLinqTextExtent(void* user, const TextAttributeRecord* record, const char* text, float* width, float* height,
                     int* status);
int GSLinqWideTextExtent(const TextAttributeRecord* record, const wchar_t* text, float* width, float* height);
// 16-bit text through the font library (kqr_output_Text) with its first glyph
// aligned on (x, y); the library's result.
int GSLwideTextOut(const wchar_t* text, int32_t length, int16_t x, int16_t y);
// Slot 94: 0 filled, 1 the font library handles the font.
int GSLinqFontMetrics(void* user, const TextAttributeRecord* record, int32_t* heightCount, float** heights,
                      int32_t* expansionCount, float** expansions, int32_t* spacingCount, float** spacings,
                      uint8_t* fixedWidth, uint8_t* heightIndependent, float* missingOffset, float* bottom,
                      float* base, float* half, float* cap, float* top, int32_t* first, int32_t* last,
                      float** widths, int32_t* rotation, uint8_t* skew, int* status);
void GSLfreeCharWidths();
int32_t GSLtextLength(const char* text, const TextAttributeRecord* record);
// Frees the pieces of an unfinished run (start of every translation).
void GSLfreeTextRun();
