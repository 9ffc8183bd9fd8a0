// The loaded form of an OutlineFontFile and its loader. All words are in host
// order; the pool is unscrambled.
#pragma once
#include <cstdint>
#include <cstdio>

#include "fonts/files/olf_format.h"

struct GlyphDirectoryEntry {
    int16_t code;
    int16_t advance;
    int16_t unused;
    int16_t start;      // first pool word of the glyph's program
};
static_assert(sizeof(GlyphDirectoryEntry) == olf::DirectoryEntrySize, "on-disk layout");

struct KerningEntry {
    uint16_t key;       // low byte of the left code << 8 | right code
    int16_t value;
};
static_assert(sizeof(KerningEntry) == olf::KerningEntrySize, "on-disk layout");

// The hint block as it lies in memory after loading.
struct HintBlock {
    int16_t index[olf::HintIndexWords];   // n != 0: the glyph's record starts at hint word n-1
    int16_t negativeThreshold;
    int16_t negativeTarget;
    int16_t zoneLow[3];
    int16_t zoneHigh[3];
    float sizeLimit;                      // the stored millionths x 1e-6
    int16_t* words;                       // owned; w3 words
};

struct OutlineFont {
    uint16_t* pool;                 // w0 words
    int16_t header[olf::HeaderWords];
    GlyphDirectoryEntry* directory; // w1 entries, w1 >= 1
    KerningEntry* kerning;          // w2 entries, or null
    HintBlock* hints;               // or null
};

// Where the loader reads from: a font file (single-file configuration) or a
// member of the compound font file.
struct FontSource {
    FILE* file;         // single-file: open for reading
    int32_t member;     // compound-file: a cfopen handle (when file is null)
};

// Reads one file from the source's first byte and closes the source, loaded
// or not. Null for a short read, a wrong signature, no memory, or a file whose
// tables the renderer could not index safely (negative or oversized counts,
// no glyph, start indices outside the pool or out of order, a zero cap
// height, composites nested deeper than olf::MaxCompositeDepth or referring
// to themselves, a hint record outside the hint words or with more than 15 stems on
// an axis).
OutlineFont* olf_load_Font(FontSource source);
void olf_free_Font(OutlineFont* font);
// Reverses the bytes of each 16-bit (width 2) or 32-bit (width 4) value;
// other widths leave the buffer as it is. length in bytes.
void olf_swap_Words(void* buffer, int32_t length, int32_t width);
// Next mask of the pool scrambling: the low 16 bits of the new state.
uint16_t olf_next_Mask();
// Restarts the scrambling generator from state (the loader uses olf::Seed).
void olf_reset_Mask(int32_t state);

// Directory index of the glyph of code by the renderer's bisection; 0 (the
// font's deliberate first glyph) when no entry has that code.
int32_t olf_find_Glyph(const OutlineFont* font, int32_t code);
// Program of entry index: its first pool word and its length in words.
uint16_t* olf_glyph_Program(const OutlineFont* font, int32_t index, int32_t* length);
