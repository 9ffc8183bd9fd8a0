// The TrueType faces that stand in for rows 0-16 of the compound-file font
// table in TrueType mode: face, weight, italic flag, the advance widths of the
// PostScript core font the face replaces (1/1000 em) and its font-box metrics.
#pragma once
#include <cstdint>

struct TrueTypeFace {
    const char* name;       // the font table's row name
    const char* face;       // null: no TrueType face
    int32_t weight;
    int32_t italic;
    const int32_t* widths;  // 256 entries by unsigned character code
    int16_t bottom, top, cap;
};

constexpr int TrueTypeFaceRows = 17;
extern const TrueTypeFace TrueTypeFaceTable[TrueTypeFaceRows];

extern const int32_t CourierWidths[256];
extern const int32_t CourierBoldWidths[256];
extern const int32_t CourierItalicWidths[256];
extern const int32_t CourierBoldItalicWidths[256];
extern const int32_t HelveticaWidths[256];
extern const int32_t HelveticaBoldWidths[256];
extern const int32_t HelveticaBoldItalicWidths[256];
extern const int32_t HelveticaItalicWidths[256];
extern const int32_t TimesWidths[256];
extern const int32_t TimesBoldWidths[256];
extern const int32_t TimesBoldItalicWidths[256];
extern const int32_t TimesItalicWidths[256];
extern const int32_t SymbolWidths[256];
