// GDI objects of the metafile driver: pens, brushes and fonts selected into
// the metafile DC with caches that avoid recording an unchanged object again,
// and the small conversions the driver needs (colours, character sets,
// device points, result codes).
#pragma once
#include <windows.h>

#include <cstdint>

#include "output/pipeline/effective_attributes.h"
#include "interpreter/mapping/vdc_mapping.h"

// A colour record is four 32-bit words: red, green, blue (0..1) and a word
// that is copied but never compared. Records point at their colour[4].

struct PenCacheState {
    HPEN keptPen;           // null after a NULL_PEN selection
    float lastWidth;        // -1: no pen
    float lastColour[4];
    int32_t lastLineType;
    int32_t forceNewPen;
};

struct BrushCacheState {
    HBRUSH keptBrush;
    float lastColour[4];
    int32_t lastInteriorStyle;
    int32_t lastHatchIndex;
    int32_t lastPatternEntry;
    int32_t lastPatternVersion;
    int32_t forceNewBrush;
    int32_t lastHatchStyle;
    int32_t lastBackgroundMode;
};

extern PenCacheState PenCache;
extern BrushCacheState BrushCache;

struct FontCacheEntry {
    HFONT font;
    int32_t row;
    int32_t characterSet;   // low byte compared
    int32_t height;
    int32_t width;
    int32_t escapement;
    int32_t orientation;
};

struct FontCacheState {
    FontCacheEntry* entries;
    int32_t count;
    int32_t capacity;
};
extern FontCacheState FontCache;
constexpr int32_t FontCacheStep = 50;

struct FontSubstitutionRow {
    char faceName[LF_FACESIZE];
    int32_t weight;
    uint8_t italic;
    uint8_t pitchAndFamily;
    uint8_t symbol;
    float heightFactor;
};
constexpr int FontSubstitutionRows = 18;
extern FontSubstitutionRow FontSubstitutionTable[FontSubstitutionRows];

// Character set codes.
enum CharsetCode : int32_t {
    CharsetAnsi = 0,
    CharsetOem = 1,
    CharsetIsoLatin1 = 2,
    CharsetCompleteCode = 3,
    CharsetUtf8 = 5,
    CharsetUtf16Be = 6,
};

struct CharsetMapRow {
    uint8_t code;
    uint8_t hasFirst;
    uint8_t first;
    uint8_t second;
    uint8_t third;   // 0: none
};
extern const CharsetMapRow CharsetMapTable[256];

// Set by every GenFont: the current text goes through the font library.
extern int32_t SimulatedTextFlag;
// The text record the font library is drawing (GenTextFillBrush).
extern const TextAttributeRecord* CurrentTextRecord;

// Start of every translation: force flags, last hatch style 1, last
// background mode -1.
void ResetGdiObjectCaches();

void GenLinePen(int32_t lineType, float width, const float* colour, int32_t lineFlag);
int LineSimulationNeeded(int32_t lineType, float width, int32_t lineFlag);
int PenStyleForLineType(int32_t lineType);
void GenFillBrush(const FillAttributeRecord* fill);
int HatchStyleForIndex(int32_t hatchIndex);
COLORREF RgbToColorref(const float* colour);
// One component 0..1 as a byte; out-of-range and NaN values are clamped.
uint8_t ColourComponentToByte(float component);
// Index of the colour in the RGBQUAD list, appended when absent; -1 when the
// list cannot grow (the list is then freed and set to null).
int32_t FindOrAddColour(const float* colour, uint32_t** list, int32_t* count);

void GenFont(const TextAttributeRecord* text, int16_t escapement, int16_t orientation, HDC target);
// The screen-compatible memory DC that text is measured on, kept for the
// process: the screen's metrics, without a window DC fetched, and the font
// realised on it again, for every measurement.
HDC MeasuringDc();
HFONT FindOrCreateFont(int32_t row, const LOGFONTA* font);
void GenTextOrientation(const TextAttributeRecord* text, int16_t* escapement, int16_t* orientation);
void GenTextAlign(const TextAttributeRecord* text);
void GenTextColour(const float* colour);
void GenTextFillBrush();
void GenBkMode(uint8_t transparency);

// Registry value FontEdges: glyph outlines get an edge pen.
extern int32_t FontEdgesSwitch;
// Glyph sink of the compound-file font library (its GlyphSink): the count to
// keep for a contour of a filled shape, else 0.
int olfFillSavedPolyline(int opcode, int32_t count, int16_t* coordinates, int fill, int outline, int depth);

// Rounded integer points; null when out of memory. Free with kqr_free.
POINT* GenPoints(const DevicePoint* points, int32_t count);
// 0, or 1 when out of memory. Outputs are kqr_free'd by the caller. The last
// vertex always ends a sub-polygon (the flags are not written).
int GenPPPoints(const DevicePoint* points, const int32_t* edgeFlags, int32_t count, POINT** outPoints,
                INT** outCounts, int32_t* outPolygons);

// Newly allocated texts (kqr_free); *code receives the character set code.
char* KQRCsetMap(const char* text, const TextAttributeRecord* record, int32_t* code);
// length: bytes of the text when known (-1: up to its terminator; 16-bit
// text then ends with two zero bytes).
wchar_t* GenWideText(const char* text, const TextAttributeRecord* record, int32_t* code, int32_t length = -1);
wchar_t* Utf8ToWide(const char* text);
wchar_t* Utf16BeToWide(const char* text, int32_t length = -1);

void FreeGdiObjects();
int FormatReal2(double value, char* buffer, int length);
void setApsBodyOption(int32_t value);

// Row of a record's font (its GslFontSlot), 0 when the slot is unknown.
int32_t FontRowOfRecord(const TextAttributeRecord* text);
