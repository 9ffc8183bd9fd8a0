// Text metrics and restricted-text fitting of the text layer: each queued
// piece gets a frame with the font's metrics (the driver's, or a fixed
// default model), strings are measured (driver, metric model, outline
// library) and the pieces of a RESTRICTED TEXT are fitted into its box.
#pragma once
#include <cstdint>

#include "interpreter/records/driver_table.h"
#include "output/pipeline/effective_attributes.h"

struct TextPiece;

struct CharWidth {
    float unused;   // 0
    float width;
};

// Lines are measured from the bottom line; cap - base is one character height.
struct FontMetrics {
    const char* fontName;   // not owned
    int16_t firstCharacter;
    int16_t lastCharacter;
    float defaultWidth;     // the largest table width for a proportional font
    int16_t proportional;
    float missingWidth;
    float top, cap, half, base, bottom;
    CharWidth* widths;      // owned; lastCharacter - firstCharacter + 1 entries when proportional
};

struct ValueList {
    int32_t count;   // 0: values holds a range of two
    float* values;   // owned when count > 0
};

struct TextFrame {
    int32_t textMode;
    int32_t kind;   // 3
    float upX, upY;         // unit up direction
    float baseX, baseY;     // base vector divided by the up vector's length
    float height;
    float expansion;
    float spacing;
    int32_t path;
    FontMetrics metrics;
    FontMetrics* metricsInUse;
    int16_t heightIndependent;
    int16_t rotationCapability;   // below 2: characters cannot be rotated freely
    int16_t skewFlag;
    ValueList spacings;
    ValueList expansions;
    ValueList heights;
    float metricsHeight;
};

// 0 or -68.
int txtNewFrame(TextFrame** frame);
void txtFreeFrame(TextFrame* frame);
TextFrame* txtMakeFrame(const TextAttributeRecord* record, TextFrame* frame);
void txtFontMetrics(const TextAttributeRecord* record, TextFrame* frame);
// Width along the path and height across it. 0 or an error.
int txtExtent(float* out, TextPiece* piece);
// 0, or 1 without frame or with cap not above base.
int txtDefaultExtent(float* out, TextPiece* piece);
int txtOutlineExtent(float* out, const char* text, const TextAttributeRecord* record);
float txtBaseUpRatio(const TextFrame* frame);
// Fits the queued pieces into the element's restricted box.
void txtFitRestricted();
// Width of one character in the metrics, as the extent measures it (before scaling).
float txtCharacterWidth(const FontMetrics& m, uint8_t c);
