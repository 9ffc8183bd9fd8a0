// The glyph renderer: interprets the glyph programs of a loaded OutlineFont
// into device contours (lines, flattened Bezier curves, composites, hints)
// and hands them to the configuration's glyph sink. Each configuration of the
// font library owns one GlyphRenderer.
#pragma once
#include <cstdint>

#include "fonts/files/outline_font.h"

// Font units to device offsets and back, built by the font manager.
struct GlyphTransform {
    float m11, m12, m21, m22;
    float i11, i12, i21, i22;   // the inverse
};

// sink(opcode 'l' or 'm', coordinate count, coordinates, kind, stroke flag,
// contour stack depth): the number of coordinates the renderer keeps.
using GlyphSink = int (*)(int opcode, int32_t count, int16_t* coordinates, int kind, int strokeFlag, int depth);
// The manager's pen advance for character index i with advance width w.
using PenAdvance = void (*)(int32_t index, int32_t width, float* penX, float* penY);

constexpr int ContourStackSize = 50;
constexpr int MaxStems = 2 * olf::MaxStemsPerAxis;
// Coordinates of one path: the 16-bit buffer size stops below 65536 bytes.
constexpr int32_t MaxPathCoordinates = 16128;

struct BlockLine {
    char* text;
    int32_t capacity;
    int32_t width;
};

struct GlyphRenderer {
    // Set once by the configuration.
    const char* messagePrefix;     // "" (compound file) or "kqrOlf"
    const GlyphTransform* transform;
    PenAdvance advance;
    GlyphSink sink;
    const int16_t* fontHinting;    // the configuration's switch

    // Selected font.
    OutlineFont* font;
    int16_t header[olf::HeaderWords];
    int16_t negativeThreshold, negativeTarget;
    int16_t zoneLow[3], zoneHigh[3];
    float sizeLimit;
    int kind;                      // 1 filled outline font, 0 stroke font

    // Current glyph.
    int32_t glyph;
    uint16_t* program;
    int32_t programLength;
    const int16_t* hintRecord;
    float stems[MaxStems];         // x stems, then y stems

    int32_t angle;                 // degrees, 0..359, during a run

    int16_t* points;
    int32_t count;                 // coordinates
    int32_t grownAt;               // highest count at which the buffer grew

    int16_t contours[ContourStackSize];
    int32_t depth;

    BlockLine* lines;
    int32_t lineCapacity;
};

void olf_select_Font(GlyphRenderer* r, OutlineFont* font);
void olf_set_FontKind(GlyphRenderer* r, int kind);
// Draws text (8-bit, NUL-terminated) with its first glyph origin at (x, y). 0.
int olf_draw_Text(GlyphRenderer* r, int32_t x, int32_t y, const char* text, int32_t height, int32_t angle,
                  int kerning);
// The device x of the pen after the text, for a run from x = 0.
int32_t olf_measure_Text(GlyphRenderer* r, const char* text, int32_t height, int kerning);
// Lines separated by '\n', aligned as a block. 0, or -1 out of memory.
int olf_draw_Block(GlyphRenderer* r, int32_t x, int32_t y, const char* text, int32_t height, int32_t angle,
                   int kerning, float lineGap, float hAlign, float vAlign);
int olf_measure_Block(GlyphRenderer* r, const char* text, int32_t height, int32_t angle, int kerning,
                      float lineGap, float hAlign, float vAlign, int32_t* width, int32_t* blockHeight);
void olf_push_Contour(GlyphRenderer* r, int32_t value);
int32_t olf_pop_Contour(GlyphRenderer* r);
// Grows *block to bytes (a 16-bit size: 65536 and more fail). 0, or -1 with
// the configuration's "olf_realloc failed\n" shown and *block unchanged.
int olf_realloc(GlyphRenderer* r, void** block, int32_t bytes);
