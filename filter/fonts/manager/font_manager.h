// The font library's programming interface in its two configurations:
// single font files in a font directory (kqrOlf_) and the compound font file
// "gravfilt.fnt" (kqr_). Each keeps its own process-wide state, font table
// and glyph renderer. Every entry returns 0 or a FontLibraryResult.
#pragma once
#include <cstdint>

#include "fonts/render/glyph_renderer.h"

constexpr int FontDirectoryCapacity = 300;
constexpr const char* CompoundFontFileName = "gravfilt.fnt";
constexpr int NormalisedNameLimit = 99;

enum FontLibraryResult : int32_t {
    FontLibOk = 0,
    FontLibNotStarted = -1,     // also a bad argument
    FontLibUnknownFont = -2,
    FontLibFontMissing = -3,    // file or member not found; also: no font selected
    FontLibLoadFailure = -4,
    FontLibAlreadyStarted = -5,
    FontLibStopNotStarted = -6,
    FontLibZeroVector = -7,
    FontLibSingular = -8,
};

enum TextPath : int32_t { PathRight = 0, PathLeft = 1, PathUp = 2, PathDown = 3 };

struct FontManagerState {
    int32_t currentRow;                       // -1: not started
    char directory[FontDirectoryCapacity];    // with its trailing separator
    int32_t characterHeight;                  // device units
    float baseX, baseY;                       // divided by the up vector's length
    float upX, upY;                           // unit length
    float expansion;
    float spacing;                            // fraction of the character height
    int32_t textPath;                         // TextPath
    int32_t horizontalAlignment;              // 0 normal, 1 left, 2 centre, 3 right, 4 continuous
    int32_t verticalAlignment;                // 0 normal, 1 top, 2 cap, 3 half, 4 base, 5 bottom, 6 continuous
    float continuousHorizontal;
    float continuousVertical;
    int16_t fontHinting;
    int16_t rotated;                          // compound-file only
    int16_t trueTypeMode;                     // compound-file only
    GlyphTransform transform;
    float advanceX, advanceY;                 // pen advance per font unit
    float spacingX, spacingY;                 // spacing vector
    int16_t previousWidth;                    // path right
};

// The TrueType glyph path of the compound-file configuration, installed by
// the Windows side; without it TrueType mode draws with the font files.
struct TrueTypePath {
    // Face metrics of a row (bottom, top, cap height in 1/1000 em) and its
    // 256 advance widths; false for a row without a TrueType face.
    bool (*metrics)(int row, int16_t* bottom, int16_t* top, int16_t* cap, const int32_t** widths);
    void (*createFont)();
    // Draws text with its first glyph origin at (x, y): 0, or 1 when stopped.
    int (*outputText)(int32_t x, int32_t y, const char* text);
};
void kqrSetTrueTypePath(const TrueTypePath* path);

// Directories must leave room for CompoundFontFileName in
// FontDirectoryCapacity characters; longer ones answer -1.
int kqrOlf_font_Init(const char* directory);
int kqrOlf_font_Close();
int kqr_font_Init(const char* directory);
int kqr_font_Close();

int kqrOlf_set_CharacterHeight(int32_t height);
int kqr_set_CharacterHeight(int32_t height);
int kqrOlf_set_CharacterVectors(float baseX, float baseY, float upX, float upY);
int kqr_set_CharacterVectors(float baseX, float baseY, float upX, float upY);
int kqrOlf_set_ExpansionFactor(float factor);
int kqr_set_ExpansionFactor(float factor);
int kqrOlf_set_CharacterSpacing(float spacing);
int kqr_set_CharacterSpacing(float spacing);
int kqrOlf_set_TextPath(int32_t path);
int kqr_set_TextPath(int32_t path);
int kqrOlf_set_TextAlignment(int32_t h, int32_t v, float continuousH, float continuousV);
int kqr_set_TextAlignment(int32_t h, int32_t v, float continuousH, float continuousV);
// Row 0-39 of the name, the font loaded.
int kqrOlf_find_Font(const char* name);
int kqr_find_Font(const char* name);
int kqrOlf_set_Font(const char* name);
int kqr_set_Font(const char* name);
// Four device corners (x, y pairs) relative to the pen start.
int kqrOlf_TextBox(const char* text, int32_t length, int32_t box[8]);
int kqr_TextBox(const char* text, int32_t length, int32_t box[8]);
int kqrOlf_InquireTextExtent(const char* text, int32_t length, float* width, float* height);
int kqr_InquireTextExtent(const char* text, int32_t length, float* width, float* height);
// Aligns the first length bytes of text on the reference point and draws
// them; the caller's buffer is only read.
int kqrOlf_output_Text(const char* text, int32_t length, const int32_t reference[2]);
int kqr_output_Text(const char* text, int32_t length, const int32_t reference[2]);
int kqr_set_FontHinting(int16_t on);
int kqr_set_TrueTypeMode(int16_t on);

// Internal operations shared with the renderer and the TrueType path.
const char* kqrOlf_normalize_Name(const char* name);
const char* kqr_normalize_Name(const char* name);
int kqrOlf_setup_Transform();
int kqr_setup_Transform();
void kqrOlf_advance_Pen(int32_t index, int32_t width, float* penX, float* penY);
void kqr_advance_Pen(int32_t index, int32_t width, float* penX, float* penY);

// The glyph sink of each configuration (the renderer hands contours to it).
void kqrOlfSetGlyphSink(GlyphSink sink);
void kqrSetGlyphSink(GlyphSink sink);
GlyphRenderer* kqrOlfRenderer();
GlyphRenderer* kqrRenderer();

const FontManagerState* kqrOlfManagerState();
const FontManagerState* kqrManagerState();
// Drops every font the compound-file configuration keeps (tests).
void kqrForgetFonts();
