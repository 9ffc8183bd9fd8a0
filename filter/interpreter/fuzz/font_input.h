// One fuzz input through the font library's loader and glyph renderer: an
// 8-byte prefix chooses the source and the run, a text follows, then the
// file (an outline font file, or a compound font file holding them).
//
// Prefix bytes:
//   0  bit 0: compound font file; bits 1-7: the member loaded (modulo the count)
//   1  text length in bytes (the text follows the prefix)
//   2-3  character height, little-endian signed
//   4-5  angle in degrees, little-endian (modulo 360)
//   6  bit 0 kerning, bit 1 stroke font kind, bit 2 hinting, bit 3 as a block;
//      with bit 4 a compound file goes to the font manager instead (bit 0
//      character spacing, bits 5-6 text path, bit 7 TrueType mode; the
//      member number chooses the font and the alignment)
//   7  expansion (n + 1) / 64 and, by bit 7, a shear of the up vector
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t FontInputPrefixSize = 8;

struct FontRun {
    bool loaded = false;
    int sinkCalls = 0;
    int64_t coordinates = 0;   // coordinates received by the sink
    float managerWidth = 0;    // the text's width as the font manager measured it
};

// scratch: a path prefix for the font file written from the input (a
// scratch file that cannot be written aborts).
FontRun runFontInput(const uint8_t* data, size_t size, const std::string& scratch);
