#include "output/raster/t6_decoder.h"

#include <cstring>
#include <vector>

namespace {

// T.4 modified Huffman codes as (run, bit count, code).
struct RunCode {
    int16_t run;
    uint8_t bits;
    uint16_t code;
};

// Terminating and make-up codes of white runs.
constexpr RunCode WhiteCodes[] = {
    {0, 8, 0x35},    {1, 6, 0x07},    {2, 4, 0x07},    {3, 4, 0x08},    {4, 4, 0x0B},    {5, 4, 0x0C},
    {6, 4, 0x0E},    {7, 4, 0x0F},    {8, 5, 0x13},    {9, 5, 0x14},    {10, 5, 0x07},   {11, 5, 0x08},
    {12, 6, 0x08},   {13, 6, 0x03},   {14, 6, 0x34},   {15, 6, 0x35},   {16, 6, 0x2A},   {17, 6, 0x2B},
    {18, 7, 0x27},   {19, 7, 0x0C},   {20, 7, 0x08},   {21, 7, 0x17},   {22, 7, 0x03},   {23, 7, 0x04},
    {24, 7, 0x28},   {25, 7, 0x2B},   {26, 7, 0x13},   {27, 7, 0x24},   {28, 7, 0x18},   {29, 8, 0x02},
    {30, 8, 0x03},   {31, 8, 0x1A},   {32, 8, 0x1B},   {33, 8, 0x12},   {34, 8, 0x13},   {35, 8, 0x14},
    {36, 8, 0x15},   {37, 8, 0x16},   {38, 8, 0x17},   {39, 8, 0x28},   {40, 8, 0x29},   {41, 8, 0x2A},
    {42, 8, 0x2B},   {43, 8, 0x2C},   {44, 8, 0x2D},   {45, 8, 0x04},   {46, 8, 0x05},   {47, 8, 0x0A},
    {48, 8, 0x0B},   {49, 8, 0x52},   {50, 8, 0x53},   {51, 8, 0x54},   {52, 8, 0x55},   {53, 8, 0x24},
    {54, 8, 0x25},   {55, 8, 0x58},   {56, 8, 0x59},   {57, 8, 0x5A},   {58, 8, 0x5B},   {59, 8, 0x4A},
    {60, 8, 0x4B},   {61, 8, 0x32},   {62, 8, 0x33},   {63, 8, 0x34},   {64, 5, 0x1B},   {128, 5, 0x12},
    {192, 6, 0x17},  {256, 7, 0x37},  {320, 8, 0x36},  {384, 8, 0x37},  {448, 8, 0x64},  {512, 8, 0x65},
    {576, 8, 0x68},  {640, 8, 0x67},  {704, 9, 0xCC},  {768, 9, 0xCD},  {832, 9, 0xD2},  {896, 9, 0xD3},
    {960, 9, 0xD4},  {1024, 9, 0xD5}, {1088, 9, 0xD6}, {1152, 9, 0xD7}, {1216, 9, 0xD8}, {1280, 9, 0xD9},
    {1344, 9, 0xDA}, {1408, 9, 0xDB}, {1472, 9, 0x98}, {1536, 9, 0x99}, {1600, 9, 0x9A}, {1664, 6, 0x18},
    {1728, 9, 0x9B},
};

// Terminating and make-up codes of black runs.
constexpr RunCode BlackCodes[] = {
    {0, 10, 0x37},    {1, 3, 0x02},     {2, 2, 0x03},     {3, 2, 0x02},     {4, 3, 0x03},     {5, 4, 0x03},
    {6, 4, 0x02},     {7, 5, 0x03},     {8, 6, 0x05},     {9, 6, 0x04},     {10, 7, 0x04},    {11, 7, 0x05},
    {12, 7, 0x07},    {13, 8, 0x04},    {14, 8, 0x07},    {15, 9, 0x18},    {16, 10, 0x17},   {17, 10, 0x18},
    {18, 10, 0x08},   {19, 11, 0x67},   {20, 11, 0x68},   {21, 11, 0x6C},   {22, 11, 0x37},   {23, 11, 0x28},
    {24, 11, 0x17},   {25, 11, 0x18},   {26, 12, 0xCA},   {27, 12, 0xCB},   {28, 12, 0xCC},   {29, 12, 0xCD},
    {30, 12, 0x68},   {31, 12, 0x69},   {32, 12, 0x6A},   {33, 12, 0x6B},   {34, 12, 0xD2},   {35, 12, 0xD3},
    {36, 12, 0xD4},   {37, 12, 0xD5},   {38, 12, 0xD6},   {39, 12, 0xD7},   {40, 12, 0x6C},   {41, 12, 0x6D},
    {42, 12, 0xDA},   {43, 12, 0xDB},   {44, 12, 0x54},   {45, 12, 0x55},   {46, 12, 0x56},   {47, 12, 0x57},
    {48, 12, 0x64},   {49, 12, 0x65},   {50, 12, 0x52},   {51, 12, 0x53},   {52, 12, 0x24},   {53, 12, 0x37},
    {54, 12, 0x38},   {55, 12, 0x27},   {56, 12, 0x28},   {57, 12, 0x58},   {58, 12, 0x59},   {59, 12, 0x2B},
    {60, 12, 0x2C},   {61, 12, 0x5A},   {62, 12, 0x66},   {63, 12, 0x67},   {64, 10, 0x0F},   {128, 12, 0xC8},
    {192, 12, 0xC9},  {256, 12, 0x5B},  {320, 12, 0x33},  {384, 12, 0x34},  {448, 12, 0x35},  {512, 13, 0x6C},
    {576, 13, 0x6D},  {640, 13, 0x4A},  {704, 13, 0x4B},  {768, 13, 0x4C},  {832, 13, 0x4D},  {896, 13, 0x72},
    {960, 13, 0x73},  {1024, 13, 0x74}, {1088, 13, 0x75}, {1152, 13, 0x76}, {1216, 13, 0x77}, {1280, 13, 0x52},
    {1344, 13, 0x53}, {1408, 13, 0x54}, {1472, 13, 0x55}, {1536, 13, 0x5A}, {1600, 13, 0x5B}, {1664, 13, 0x64},
    {1728, 13, 0x65},
};

// Make-up codes both colours share.
constexpr RunCode SharedMakeUpCodes[] = {
    {1792, 11, 0x08}, {1856, 11, 0x0C}, {1920, 11, 0x0D}, {1984, 12, 0x12}, {2048, 12, 0x13},
    {2112, 12, 0x14}, {2176, 12, 0x15}, {2240, 12, 0x16}, {2304, 12, 0x17}, {2368, 12, 0x1C},
    {2432, 12, 0x1D}, {2496, 12, 0x1E}, {2560, 12, 0x1F},
};

// Lookup by the next 13 bits: the run and the code's length (0: no code).
constexpr int LookupBits = 13;
struct Lookup {
    int16_t run[1 << LookupBits];
    uint8_t bits[1 << LookupBits];
};

void enter(Lookup& table, const RunCode& c)
{
    const int shift = LookupBits - c.bits;
    const int first = c.code << shift;
    for (int i = 0; i < (1 << shift); ++i) {
        table.run[first + i] = c.run;
        table.bits[first + i] = c.bits;
    }
}

template <size_t N>
Lookup makeLookup(const RunCode (&codes)[N])
{
    Lookup table{};
    for (const RunCode& c : codes)
        enter(table, c);
    for (const RunCode& c : SharedMakeUpCodes)
        enter(table, c);
    return table;
}

const Lookup& whiteLookup()
{
    static const Lookup table = makeLookup(WhiteCodes);
    return table;
}

const Lookup& blackLookup()
{
    static const Lookup table = makeLookup(BlackCodes);
    return table;
}

// Most significant bit first; bits past the data read as 0 but cannot be
// consumed. The next bits wait in a 32-bit window: 32-bit arithmetic, the
// machine's own, per code.
struct BitReader {
    const uint8_t* data;
    size_t bytes;
    size_t next = 0;       // the next byte to enter the window
    uint32_t window = 0;   // bits from the most significant one
    int count = 0;         // bits in the window
    int padding = 0;       // of them, zero bits from past the data

    BitReader(const uint8_t* d, size_t n) : data(d), bytes(n) {}

    // At least 25 bits in the window.
    void fill()
    {
        while (count <= 24) {
            uint32_t byte = 0;
            if (next < bytes)
                byte = data[next++];
            else
                padding += 8;
            window |= byte << (24 - count);
            count += 8;
        }
    }
    // The next n bits, 1 <= n <= 25.
    uint32_t peek(int n)
    {
        fill();
        return window >> (32 - n);
    }
    bool consume(int n)
    {
        fill();
        if (n > count - padding)
            return false;
        window <<= n;
        count -= n;
        return true;
    }
    bool atEnd()
    {
        fill();
        const int left = count - padding;
        return (left < 8 && next >= bytes) && peek(8) == 0;
    }
};

enum Mode : uint8_t { Pass, Horizontal, V0, VR1, VR2, VR3, VL1, VL2, VL3, EndOfLine, Bad };

// Mode and code length by the next seven bits; seven zeros may start an EOL.
struct ModeCode {
    Mode mode;
    uint8_t bits;
};

struct ModeLookup {
    ModeCode code[128];
};

ModeLookup makeModeLookup()
{
    ModeLookup table{};
    struct Code {
        uint8_t bits;
        uint8_t code;
        Mode mode;
    };
    static const Code codes[] = {{1, 0x1, V0},  {3, 0x3, VR1}, {3, 0x2, VL1}, {3, 0x1, Horizontal}, {4, 0x1, Pass},
                                 {6, 0x3, VR2}, {6, 0x2, VL2}, {7, 0x3, VR3}, {7, 0x2, VL3}};
    for (int seven = 0; seven < 128; ++seven) {
        table.code[seven] = {seven == 0 ? EndOfLine : Bad, 0};
        for (const Code& c : codes)
            if ((seven >> (7 - c.bits)) == c.code) {
                table.code[seven] = {c.mode, c.bits};
                break;
            }
    }
    return table;
}

Mode readMode(BitReader& in)
{
    static const ModeLookup table = makeModeLookup();
    const ModeCode c = table.code[in.peek(7)];
    if (c.mode == EndOfLine)
        // Six zero bits: only an EOL (eleven zeros and a 1) may follow.
        return in.peek(12) == 0x001 && in.consume(12) ? EndOfLine : Bad;
    if (c.mode == Bad)
        return Bad;
    return in.consume(c.bits) ? c.mode : Bad;
}

// A run of the colour: make-up codes until a terminating code. -1 invalid.
int64_t readRun(BitReader& in, bool black)
{
    const Lookup& table = black ? blackLookup() : whiteLookup();
    int64_t total = 0;
    for (;;) {
        const uint32_t key = in.peek(LookupBits);
        const int bits = table.bits[key];
        if (bits == 0 || !in.consume(bits))
            return -1;
        const int run = table.run[key];
        total += run;
        if (run < 64)
            return total;
        if (total > INT32_MAX)
            return -1;
    }
}

// Sets bits [from, to) of the bits starting at `out`.
void setBits(uint8_t* out, uint32_t from, uint32_t to)
{
    if (from >= to)
        return;
    uint32_t firstByte = from >> 3;
    const uint32_t lastByte = (to - 1) >> 3;
    const uint8_t head = uint8_t(0xFFu >> (from & 7));
    const uint8_t tail = uint8_t(0xFFu << (7 - ((to - 1) & 7)));
    if (firstByte == lastByte) {
        out[firstByte] |= uint8_t(head & tail);
        return;
    }
    out[firstByte++] |= head;
    if (lastByte > firstByte)
        std::memset(out + firstByte, 0xFF, size_t(lastByte - firstByte));
    out[lastByte] |= tail;
}

}  // namespace

int decodeT6(const uint8_t* data, size_t dataBytes, int32_t width, int32_t height, uint8_t* output,
             size_t* outputSize)
{
    if (!data || !output || !outputSize || width < 1 || height < 1 || width > INT32_MAX - 25)
        return T6Invalid;
    // Both lines hold the changing elements and three closing copies of the
    // width (the leading -1 of the reference line is implied by a0 = -1).
    const size_t lineEntries = size_t(width) + 25;
    std::vector<int32_t> lines(2 * lineEntries, width);
    int32_t* reference = lines.data();
    int32_t* coding = lines.data() + lineEntries;
    size_t referenceCount = 0;
    const uint64_t capacityBits = uint64_t(*outputSize) * 8;
    BitReader in(data, dataBytes);

    for (int32_t row = 0;; ++row) {
        if (row == height && in.atEnd()) {
            *outputSize = size_t((uint64_t(height) * uint64_t(width) + 7) / 8);
            return 0;
        }
        // The row's bits from a byte and a bit within it; fills end at
        // `limit`, the row's end or the output's.
        const uint64_t rowStart = uint64_t(row) * uint64_t(width);
        uint8_t* rowBytes = output + size_t(rowStart >> 3);
        const uint32_t rowBit = uint32_t(rowStart & 7);
        const int32_t limit = rowStart > capacityBits                          ? -1
                              : capacityBits - rowStart < uint64_t(width) ? int32_t(capacityBits - rowStart)
                                                                          : width;
        int32_t a0 = -1;
        bool black = false;
        size_t codingCount = 0;
        size_t ri = 0;
        auto fill = [&](int32_t from, int32_t to) {
            if (from < 0)
                from = 0;
            if (to > limit)
                return false;
            if (black)
                setBits(rowBytes, rowBit + uint32_t(from), rowBit + uint32_t(to));
            return true;
        };
        auto change = [&](int32_t at) {
            if (codingCount + 4 > lineEntries)
                return false;
            coding[codingCount++] = at;
            return true;
        };
        while (a0 < width) {
            // b1: the first change right of a0 that turns to the other colour.
            ri = ri >= 2 ? ri - 2 : 0;
            while (ri < referenceCount && reference[ri] <= a0)
                ++ri;
            if (ri < referenceCount && (ri & 1) != (black ? 1u : 0u))
                ++ri;
            const int32_t b1 = ri < referenceCount ? reference[ri] : width;
            const int32_t b2 = ri + 1 < referenceCount ? reference[ri + 1] : width;
            const Mode mode = readMode(in);
            if (mode == EndOfLine) {
                // An EOL at the start of a row followed by a second one ends the block.
                // Rows it leaves out stay white.
                if (a0 == -1 && in.peek(12) == 0x001 && in.consume(12)) {
                    *outputSize = size_t((uint64_t(height) * uint64_t(width) + 7) / 8);
                    return 0;
                }
                return T6Invalid;
            }
            if (mode == Bad || row >= height)
                return T6Invalid;
            if (mode == Pass) {
                if (!fill(a0, b2))
                    return T6Invalid;
                a0 = b2;
                continue;
            }
            if (mode == Horizontal) {
                const int64_t first = readRun(in, black);
                const int64_t second = first < 0 ? -1 : readRun(in, !black);
                if (second < 0)
                    return T6Invalid;
                const int32_t start = a0 < 0 ? 0 : a0;
                // Runs past the row fail their fill; a1 and a2 then fit 32 bits.
                const int64_t a1 = start + first;
                const int64_t a2 = a1 + second;
                if (a1 > limit || !fill(start, int32_t(a1)))
                    return T6Invalid;
                black = !black;
                if (a2 > limit || !fill(int32_t(a1), int32_t(a2)))
                    return T6Invalid;
                black = !black;
                if (!change(int32_t(a1)) || !change(int32_t(a2)))
                    return T6Invalid;
                a0 = int32_t(a2);
                continue;
            }
            static const int offsets[] = {0, 0, 0, 1, 2, 3, -1, -2, -3};
            const int32_t a1 = b1 + offsets[mode];
            if (a1 < a0 || a1 < 0 || !fill(a0, a1) || !change(a1))
                return T6Invalid;
            black = !black;
            a0 = a1;
        }
        if (a0 > width)
            return T6Invalid;
        std::swap(reference, coding);
        referenceCount = codingCount;
    }
}
