// The byte layout of an OutlineFontFile and of a CompoundFontFile, and the two
// constants that the library and the font tools must share: the signature
// text and the seed of the pool scrambling. Header-only, no dependencies, so
// the host-side tools include it as it is.
//
// OutlineFontFile, big-endian:
//   0    72        signature
//   72   28        header words w0..w13
//   100  8 x w1    directory {code, advance, unused, start}
//   ...  2 x w0    glyph program pool, each word XOR the next mask
//   ...  4 x w2    kerning {key, value}
//   ...  540       hint block (only when w3 != 0)
//   ...  2 x w3    hint words
// CompoundFontFile: "DffD", unused word, N, N x {offset, size, name[30]}.
#pragma once
#include <cstdint>

namespace olf {

constexpr char Signature[] =
    "Gravfilt outline font file 1.0: glyph programs, kerning and hints    \r\n\x1a";
constexpr int SignatureSize = 72;
static_assert(sizeof Signature - 1 == SignatureSize, "the signature is 72 bytes");
// The single-file configuration treats this byte as equal whatever it holds.
constexpr int SignatureLooseByte = 12;

constexpr int32_t Seed = 0x2B5F1A37;
static_assert(Seed > 0 && Seed < 0x7FFFFFFF, "a Park-Miller state");

constexpr int HeaderWords = 14;
constexpr int HeaderOffset = SignatureSize;
constexpr int DirectoryOffset = HeaderOffset + 2 * HeaderWords;
constexpr int DirectoryEntrySize = 8;
constexpr int KerningEntrySize = 4;
constexpr int HintBlockSize = 540;
constexpr int HintIndexWords = 256;
constexpr int HintLimitOffset = 528;       // signed 32-bit millionths on disk
constexpr int HintWordsReference = 532;    // in memory only

// Header word indices.
enum HeaderWord : int {
    PoolWords = 0,
    DirectoryEntries = 1,
    KerningEntries = 2,
    HintWords = 3,
    StrokeFlag = 5,
    BottomLine = 7,
    TopLine = 9,
    CapHeight = 10,
};

// Each part of the file is at most 65535 bytes: its size is a 16-bit number.
constexpr int MaxPartBytes = 65535;
constexpr int MaxPoolWords = MaxPartBytes / 2;
constexpr int MaxDirectoryEntries = MaxPartBytes / DirectoryEntrySize;
constexpr int MaxKerningEntries = MaxPartBytes / KerningEntrySize;
constexpr int MaxHintWords = MaxPartBytes / 2;
// Hint indices are 4-bit fields of the opcode word.
constexpr int MaxStemsPerAxis = 15;
// Composites inside composites: how deep the renderer follows them.
constexpr int MaxCompositeDepth = 8;

enum Opcode : uint16_t {
    OpAccent = 'a',   // base, accent, dx, dy
    OpBezier = 'b',   // x1 y1 x2 y2 x3 y3
    OpDraw = 'd',     // x y
    OpContour = 'l',  // x y: next contour of the same shape
    OpMove = 'm',     // x y: next shape
};

// Park-Miller minimal standard generator, Schrage's decomposition.
constexpr int32_t nextState(int32_t s)
{
    int32_t t = (s % 127773) * 16807 - (s / 127773) * 2836;
    return t > 0 ? t : t + 0x7FFFFFFF;
}

namespace compound {
constexpr char Magic[4] = {'D', 'f', 'f', 'D'};
constexpr int HeaderSize = 12;
constexpr int EntrySize = 38;
constexpr int NameSize = 30;
// Member handles carry the index in their low byte.
constexpr int MaxMembers = 256;
constexpr int32_t HandleBase = 0xFF00;
}  // namespace compound

}  // namespace olf
