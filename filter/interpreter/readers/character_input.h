// The character encoding's view of the input: bytes after character
// substitution, the substitution declarations of BEGIN METAFILE, basic
// format numbers and six-bit streams.
#pragma once
#include <cstdint>

#include "interpreter/records/interpreter_context.h"

// Slots 0-2: the next byte after substitution ("~" sequences and ignored
// bytes), or -1 at the end of the input.
int chrGetByte();
int chrNextByte();
int chrPeekByte();

// The substitution declarations read at the start of BEGIN METAFILE: 0, or
// -19 for a declaration the encoding does not know.
int readSubstitutionDeclarations();

// The byte in hand is parameter data (bit 6 set; bit 7 is ignored).
inline bool isDataByte(int b) { return b >= 0 && (b & 0x40) != 0; }

// One basic format integer: 1, 0 when no data byte is next, -51 for a value
// outside 32 bits.
int readBasicInteger(int32_t* out);

// One basic format real with the default exponent; exponentsAllowed says
// whether the first byte may announce an explicit exponent. 1, 0 or -51.
int readBasicReal(int defaultExponent, bool exponentsAllowed, double* out);

// Six bits a byte, most significant first, over data bytes.
struct BitStream {
    int32_t byte;
    int32_t bitsLeft;
};

// The next bit, or -1 when the next byte is not data (it is not consumed).
int readStreamBit(BitStream& s);
// width bits (1..32) as an unsigned value: 1, or 0 when the data ended.
int readStreamBits(BitStream& s, int width, uint32_t* out);
