// A font as the compiler holds it before writing, whatever its source.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct GlyphSource {
    int32_t code;
    int32_t advance;
    std::vector<int32_t> program;   // opcode words and operands, unscrambled
};

struct Stem {
    int32_t p, q;
};

struct GlyphHints {
    int32_t code;
    std::vector<Stem> x, y;
};

struct FontDescription {
    int32_t bottom = 0, top = 0, cap = 0;   // w7, w9, w10
    int32_t strokeFlag = 0;                 // w5
    std::vector<GlyphSource> glyphs;
    std::vector<std::pair<uint16_t, int32_t>> kerning;   // key, value
    bool hinted = false;
    int32_t negativeThreshold = 0, negativeTarget = 0;
    int32_t zoneLow[3] = {}, zoneHigh[3] = {};
    int32_t sizeLimitMillionths = 0;
    std::vector<GlyphHints> hints;
};

// The OutlineFontFile bytes of the font, or an empty result with the reason
// in *error: every limit that the library's loader relies on is enforced.
std::vector<uint8_t> writeOutlineFont(FontDescription font, std::string* error);

// Reads the text description; false with the reason (and line) in *error.
bool readTextDescription(const std::string& path, FontDescription* font, std::string* error);
// One Hershey .jhf file, glyphs from code 32 on. A nonzero fixed advance
// makes the font monospaced, glyphs centred in their cell.
bool readHershey(const std::string& path, int32_t fixedAdvance, FontDescription* font, std::string* error);
// A Type 1 (or any FreeType) font, encoded as Windows-1252, or in the font's
// own encoding when symbolEncoding is set.
bool readOutlineFont(const std::string& path, bool symbolEncoding, FontDescription* font, std::string* error);
