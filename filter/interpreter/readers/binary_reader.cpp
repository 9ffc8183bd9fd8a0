/*
 * Decodes the binary metafile encoding: element headers, partitions and the parameter values
 * inside them. binReadHeader sets up the element state, the other bin functions draw values from
 * it, and binEndElement skips what is left so that the next header can be read. Nearly all values
 * pass through readRawValues, which decodes straight from the input buffer where it can and
 * otherwise goes bit by bit, while dataLeft opens further partitions as needed. The state lives in
 * the current InterpreterContext, including strings, bitmaps and colour runs that continue across
 * calls.
 */
#include "interpreter/readers/binary_reader.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "interpreter/readers/reader_table.h"
#include "interpreter/records/alloc.h"
#include "interpreter/records/console.h"
#include "interpreter/records/element_codes.h"
#include "interpreter/loop/element_loop.h"
#include "interpreter/records/errors.h"
#include "interpreter/readers/input.h"

namespace {

// What this system uses for an IEEE infinity (and for reals out of range).
constexpr float HugeReal = 1.7e38f;
// Values decoded per round through the local buffers below.
constexpr int ChunkValues = 256;

InterpreterContext& ctx() { return *currentContext(); }

// Bytes may be taken straight from the buffer only while nothing else has to
// see them go by (the segment recorder).
inline bool directAccess(const InterpreterContext& c)
{
    // The direct path bypasses inputGetByte and getBit, so it is closed while a segment is being
    // recorded or the input is not the file.
    return c.element.inputFromFile == 1 && c.recordingSegment == nullptr;
}

// Moves on inside the buffer exactly as the bit access does.
inline void advanceDirect(InterpreterContext& c, int bits)
{
    InputSource& in = c.input;
    const int before = in.bitPosition >> 3;
    in.bitPosition += bits;
    const int after = in.bitPosition >> 3;
    // Counts the byte boundaries crossed, not bits divided by eight: from bit 4, a step of 16 bits
    // ends at bit 20 and adds 2, while a step of 3 bits adds nothing.
    c.element.byteCounter += after - before;
    in.current = in.base + after;
}

inline int32_t minimum(int32_t a, int32_t b) { return a < b ? a : b; }

int inputEnded(InterpreterContext& c)
{
    // Overwrites a deferred error, unlike noteError: the end of the input outranks a doubtful
    // value.
    c.elementError = ErrUnexpectedEof;
    return ErrUnexpectedEof;
}

// Bit counts of huge partitioned elements saturate instead of wrapping.
inline void addBits(int32_t& total, int32_t bits)
{
    // The limit is tested before adding, because the sum itself could overflow.
    total = total > std::numeric_limits<int32_t>::max() - bits ? std::numeric_limits<int32_t>::max() : total + bits;
}

// Keeps count of the bits still left in the defaults being read; outside them the count is not
// touched. It may go below zero and stops at the smallest int32.
inline void takeDefaultsBits(InterpreterContext& c, int32_t bits)
{
    if (c.inDefaults)
        c.defaultsRemainingBits = c.defaultsRemainingBits < std::numeric_limits<int32_t>::min() + bits
                                      ? std::numeric_limits<int32_t>::min()
                                      : c.defaultsRemainingBits - bits;
}

// Deferred errors of values that are still delivered.
void noteError(InterpreterContext& c, int code)
{
    // The first error of the element is kept; later ones do not replace it.
    if (c.elementError == 0)
        c.elementError = code;
}

inline bool validWidth(int w) { return w >= 1 && w <= 32; }

// Flipping the sign bit and subtracting it extends the sign without a branch: for w = 8, 0xFE
// becomes 0x7E, and 126 - 128 is -2. Bits of v above w must be zero. The full width is handled
// apart, as there is nothing to extend.
inline int32_t signExtend(uint32_t v, int w)
{
    if (w >= 32)
        return static_cast<int32_t>(v);
    const uint32_t sign = uint32_t(1) << (w - 1);
    return static_cast<int32_t>(v ^ sign) - static_cast<int32_t>(sign);
}

// Gathers the bytes the value touches and shifts off the bits behind it. Position 3 and w = 10
// touch 2 bytes, and the shift is 16 - 3 - 10 = 3. A 32-bit value at an odd offset touches 5
// bytes, hence the 64-bit accumulator. The caller makes sure the bits lie inside the buffer.
inline uint32_t extractBits(const uint8_t* base, int position, int w)
{
    const uint8_t* p = base + (position >> 3);
    const int offset = position & 7;
    const int bytes = (offset + w + 7) >> 3;
    uint64_t acc = 0;
    for (int i = 0; i < bytes; ++i)
        acc = (acc << 8) | p[i];
    acc >>= bytes * 8 - offset - w;
    return uint32_t(acc & ((uint64_t(1) << w) - 1));
}

void decodeAligned(const uint8_t* p, int k, int w, uint32_t* out)
{
    switch (w) {
    case 8:
        for (int i = 0; i < k; ++i)
            out[i] = p[i];
        break;
    case 16:
        for (int i = 0; i < k; ++i, p += 2)
            out[i] = (uint32_t(p[0]) << 8) | p[1];
        break;
    case 24:
        for (int i = 0; i < k; ++i, p += 3)
            out[i] = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        break;
    // Here w is 32: the caller passes multiples of 8 that validWidth has limited to 32.
    default:
        for (int i = 0; i < k; ++i, p += 4)
            out[i] = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        break;
    }
}

// A 16-bit word outside the parameter data: headers and partition words.
int readRawWord(InterpreterContext& c, int32_t* word)
{
    InputSource& in = c.input;
    // Taken directly when the whole word is in the buffer; otherwise byte by byte. partitionBits
    // is not reduced, since these words are not parameter data.
    if (directAccess(c) && (in.bitPosition & 7) == 0 && in.bitPosition + 16 <= in.endBits) {
        const uint8_t* p = in.base + (in.bitPosition >> 3);
        *word = (int32_t(p[0]) << 8) | p[1];
        advanceDirect(c, 16);
        return 0;
    }
    const int hi = inputGetByte();
    if (hi < 0)
        return -1;
    const int lo = inputGetByte();
    if (lo < 0)
        return -1;
    *word = (hi << 8) | lo;
    return 0;
}

// Reads the control word in front of a further partition: the top bit says whether another
// follows, the other 15 give the length in bytes. 0x8100 means 256 bytes, or 2048 bits, with more
// to come. elementBits grows by the data alone, while the defaults are also charged the 16 bits of
// the word.
int nextPartition(InterpreterContext& c)
{
    ElementState& e = c.element;
    alignInput(8);
    e.elementStart = e.byteCounter;
    int32_t word = 0;
    if (readRawWord(c, &word) != 0)
        return inputEnded(c);
    e.partitionFlag = uint8_t((word >> 15) & 1);
    const int32_t bits = (word & 0x7FFF) * 8;
    e.partitionBits = bits;
    addBits(e.elementBits, bits);
    takeDefaultsBits(c, 16 + bits);
    return 0;
}

// 1 while parameter data are left (the next partition is opened when the
// current one is used up), 0 at the end of the element, or -1.
int dataLeft(InterpreterContext& c)
{
    // A loop, because a partition may be empty and still announce another one.
    while (c.element.partitionBits <= 0) {
        if (!c.element.partitionFlag)
            return 0;
        if (nextPartition(c) != 0)
            return ErrUnexpectedEof;
    }
    return 1;
}

// One value of w bits through the byte and bit access: 1, 0 when the data
// ended before it, -35 when it is cut off, -1 when the input ended.
int readValueSlow(InterpreterContext& c, int w, uint32_t* value)
{
    // Gathers the value most significant bits first, so a value split between two partitions comes
    // out whole: acc is kept while dataLeft opens the next one.
    ElementState& e = c.element;
    InputSource& in = c.input;
    uint32_t acc = 0;
    int got = 0;
    while (got < w) {
        const int left = dataLeft(c);
        if (left < 0)
            return left;
        if (left == 0)
            return got == 0 ? 0 : ErrInsufficientData;
        // Whole bytes are taken when the input is on a byte boundary and both the value and the
        // partition have 8 bits left. A 10-bit value on a boundary takes one byte and then two
        // single bits.
        if ((in.bitPosition & 7) == 0 && w - got >= 8 && e.partitionBits >= 8) {
            const int byte = inputGetByte();
            if (byte < 0)
                return inputEnded(c);
            acc = (acc << 8) | uint32_t(byte);
            got += 8;
            e.partitionBits -= 8;
        } else {
            const int bit = getBit();
            if (bit < 0)
                return inputEnded(c);
            acc = (acc << 1) | uint32_t(bit);
            ++got;
            --e.partitionBits;
        }
    }
    *value = acc;
    return 1;
}

// Up to n raw values of w bits: the count (fewer when the data end between
// values), -8 for a bad width, -35 for a value cut off, or -1.
int readRawValues(InterpreterContext& c, int n, int w, uint32_t* out)
{
    if (!validWidth(w))
        return ErrParsing;
    ElementState& e = c.element;
    InputSource& in = c.input;
    int done = 0;
    while (done < n) {
        if (directAccess(c)) {
            // Limited by both the partition and the buffer. With 40 bits of room and w = 16, two
            // values are decoded directly; the third crosses the end and falls to readValueSlow,
            // after which the loop tries the direct path again.
            const int32_t room = minimum(e.partitionBits, in.endBits - in.bitPosition);
            const int k = minimum(room / w, n - done);
            if (k > 0) {
                if ((in.bitPosition & 7) == 0 && (w & 7) == 0) {
                    decodeAligned(in.base + (in.bitPosition >> 3), k, w, out + done);
                } else {
                    for (int i = 0; i < k; ++i)
                        out[done + i] = extractBits(in.base, in.bitPosition + i * w, w);
                }
                advanceDirect(c, k * w);
                e.partitionBits -= k * w;
                done += k;
                continue;
            }
        }
        const int r = readValueSlow(c, w, out + done);
        if (r == 0)
            return done;
        // On an error the count of values already stored in out is not reported.
        if (r < 0)
            return r;
        ++done;
    }
    return done;
}

// Up to n bytes of parameter data: the count copied (fewer when the data
// end), -35 for a byte cut off, or -1.
int copyParamBytes(InterpreterContext& c, uint8_t* dst, int n)
{
    ElementState& e = c.element;
    InputSource& in = c.input;
    int done = 0;
    while (done < n) {
        const int left = dataLeft(c);
        if (left < 0)
            return left;
        if (left == 0)
            return done;
        // Unlike readRawValues, this loop asks dataLeft first, so partitionBits is above zero here
        // and an exhausted element ends without an error.
        if (directAccess(c) && (in.bitPosition & 7) == 0) {
            const int32_t room = minimum(e.partitionBits, in.endBits - in.bitPosition) >> 3;
            const int k = minimum(room, n - done);
            if (k > 0) {
                std::memcpy(dst + done, in.base + (in.bitPosition >> 3), size_t(k));
                advanceDirect(c, k * 8);
                e.partitionBits -= k * 8;
                done += k;
                continue;
            }
        }
        // One byte at a time when the input is off a byte boundary, direct access is closed, or
        // less than a whole byte is left in the partition or the buffer.
        uint32_t v = 0;
        const int r = readValueSlow(c, 8, &v);
        if (r == 0)
            return done;
        if (r < 0)
            return r;
        dst[done++] = uint8_t(v);
    }
    return done;
}

// Skips up to bits of parameter data (all of it when bits < 0); the bits
// skipped, or -1.
int64_t skipParamBits(InterpreterContext& c, int64_t bits)
{
    // Goes from partition to partition and fills the buffer again when it is used up. A result
    // smaller than bits means that the data ended first; callers compare the two to notice it.
    ElementState& e = c.element;
    InputSource& in = c.input;
    int64_t done = 0;
    while (bits < 0 || done < bits) {
        const int left = dataLeft(c);
        if (left < 0)
            return left;
        if (left == 0)
            break;
        if (in.bitPosition >= in.endBits && refillInput(0) != 0)
            return inputEnded(c);
        // A step stays inside the partition, the buffer and the bits asked for, so it fits the int
        // that skipBits takes.
        int64_t step = minimum(e.partitionBits, in.endBits - in.bitPosition);
        if (bits >= 0 && step > bits - done)
            step = bits - done;
        skipBits(int(step));
        e.partitionBits -= int32_t(step);
        done += step;
    }
    return done;
}

// Sorts the bit pattern by its exponent field before making a float of it. Infinity becomes the
// huge value with its sign, NaN is delivered with a deferred error, and zero of either sign gives
// plain 0.0.
float decodeSingle(InterpreterContext& c, uint32_t v)
{
    const bool negative = (v >> 31) != 0;
    const uint32_t exponent = (v >> 23) & 0xFF;
    const uint32_t fraction = v & 0x7FFFFF;
    if (exponent == 0xFF) {
        if (fraction == 0)
            return negative ? -HugeReal : HugeReal;
        noteError(c, ErrFloatUndefined);
        return std::numeric_limits<float>::quiet_NaN();
    }
    if (exponent == 0) {
        // Denormals are below anything a picture can show: 0.0 keeps them
        // out of the coordinates.
        if (fraction != 0)
            noteError(c, ErrFloatUnderflow);
        return 0.0f;
    }
    float f;
    std::memcpy(&f, &v, sizeof f);
    return f;
}

// The same cases as decodeSingle for a 64-bit value given as two words, high word first. The
// fraction is spread over both words, so both are tested to tell infinity from NaN and zero from a
// denormal.
float decodeDouble(InterpreterContext& c, uint32_t hi, uint32_t lo)
{
    const bool negative = (hi >> 31) != 0;
    const uint32_t exponent = (hi >> 20) & 0x7FF;
    const bool fraction = ((hi & 0xFFFFF) | lo) != 0;
    if (exponent == 0x7FF) {
        if (!fraction)
            return negative ? -HugeReal : HugeReal;
        noteError(c, ErrFloatUndefined);
        return std::numeric_limits<float>::quiet_NaN();
    }
    if (exponent == 0) {
        if (fraction)
            noteError(c, ErrFloatUnderflow);
        return 0.0f;
    }
    const uint64_t bits = (uint64_t(hi) << 32) | lo;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    // A double beyond the 32-bit range cannot be converted: it saturates.
    if (d > HugeReal)
        return HugeReal;
    if (d < -HugeReal)
        return -HugeReal;
    return float(d);
}

float fixedValue(uint32_t whole, int wholeBits, uint32_t fraction, int fractionBits)
{
    // The whole part is signed and the fraction is added to it, also for negative numbers: -1.25
    // is stored as whole -2 and fraction 0.75, in 16 bits each 0xFFFE and 0xC000.
    return float(double(signExtend(whole, wholeBits)) + std::ldexp(double(fraction), -fractionBits));
}

// How a real is stored: with fixed set, a whole and a fraction part of the given widths; otherwise
// IEEE, 64 bits if wide is set and 32 if not. It lets ordinary reals and VDC reals share one
// reader.
struct RealFormat {
    int fixed;
    int whole;
    int fraction;
    int wide;
};

RealFormat realFormat(const PrecisionSet& p) { return {p.realFixed, p.realWhole, p.realFraction, p.real64}; }
RealFormat vdcRealFormat(const PrecisionSet& p)
{
    return {p.vdcRealFixed, p.vdcRealWhole, p.vdcRealFraction, p.vdcReal64};
}

// Up to n reals of the format; the count, or an error.
int readRealValues(InterpreterContext& c, int n, const RealFormat& f, float* out)
{
    if (n <= 0)
        return 0;
    if (f.fixed && !(validWidth(f.whole) && validWidth(f.fraction)))
        return ErrParsing;
    int done = 0;
    // readRawValues takes one width per call, so parts of different widths are read in turn. A
    // whole part without its fraction is an error; an end before the whole part is just the end of
    // the data.
    if (f.fixed && f.whole != f.fraction) {
        while (done < n) {
            uint32_t whole = 0;
            uint32_t fraction = 0;
            int r = readRawValues(c, 1, f.whole, &whole);
            if (r < 0)
                return r;
            if (r == 0)
                break;
            r = readRawValues(c, 1, f.fraction, &fraction);
            if (r < 0)
                return r;
            if (r == 0)
                return ErrInsufficientData;
            out[done++] = fixedValue(whole, f.whole, fraction, f.fraction);
        }
        return done;
    }
    // Equal-width fixed point and IEEE read as runs of words.
    const int words = (f.fixed || f.wide) ? 2 : 1;
    const int width = f.fixed ? f.whole : 32;
    uint32_t raw[ChunkValues];
    while (done < n) {
        // Two-word formats decode at most 128 reals a round, so that the words fit in raw.
        const int want = minimum(n - done, ChunkValues / words);
        const int r = readRawValues(c, want * words, width, raw);
        if (r < 0)
            return r;
        const int got = r / words;
        for (int i = 0; i < got; ++i) {
            const uint32_t* w = raw + i * words;
            if (f.fixed)
                out[done + i] = fixedValue(w[0], width, w[1], width);
            else if (f.wide)
                out[done + i] = decodeDouble(c, w[0], w[1]);
            else
                out[done + i] = decodeSingle(c, w[0]);
        }
        done += got;
        // A word without its partner means that the last real was cut off.
        if (r % words)
            return ErrInsufficientData;
        if (got < want)
            break;
    }
    return done;
}

// Delivers VDC values tagged with the type in force for the element: reals when vdcType is 1,
// integers otherwise. Both loops stop early when the data end and return the count reached.
int readVdcValues(InterpreterContext& c, int n, VdcValue* out)
{
    if (n <= 0)
        return 0;
    const ElementState& e = c.element;
    int done = 0;
    if (e.vdcType == 1) {
        float reals[ChunkValues];
        const RealFormat f = vdcRealFormat(e.precision);
        while (done < n) {
            const int want = minimum(n - done, ChunkValues);
            const int r = readRealValues(c, want, f, reals);
            if (r < 0)
                return r;
            for (int i = 0; i < r; ++i) {
                out[done + i].kind = VdcReal;
                out[done + i].r = reals[i];
            }
            done += r;
            if (r < want)
                break;
        }
        return done;
    }
    const int w = e.precision.vdcIntegerPrecision;
    uint32_t raw[ChunkValues];
    while (done < n) {
        const int want = minimum(n - done, ChunkValues);
        const int r = readRawValues(c, want, w, raw);
        if (r < 0)
            return r;
        for (int i = 0; i < r; ++i) {
            out[done + i].kind = VdcInteger;
            out[done + i].i = signExtend(raw[i], w);
        }
        done += r;
        if (r < want)
            break;
    }
    return done;
}

int readPointValues(int n, VdcPoint* out)
{
    InterpreterContext& c = ctx();
    int done = 0;
    VdcValue values[ChunkValues];
    while (done < n) {
        // Half the buffer, because each point needs two values.
        const int want = minimum(n - done, ChunkValues / 2);
        const int r = readVdcValues(c, want * 2, values);
        if (r < 0)
            return r;
        // An x without its y is reported as its own error rather than dropped.
        if (r & 1)
            return ErrOneVdcValue;
        for (int i = 0; i < r / 2; ++i) {
            out[done + i].x = values[2 * i];
            out[done + i].y = values[2 * i + 1];
        }
        done += r / 2;
        if (r < want * 2)
            break;
    }
    return done;
}

int readSignedValue(int w, int32_t* out)
{
    uint32_t v = 0;
    const int r = readRawValues(ctx(), 1, w, &v);
    // The caller's value is left untouched unless one was really read.
    if (r == 1)
        *out = signExtend(v, w);
    return r;
}

int readUnsignedValue(int w, uint32_t* out) { return readRawValues(ctx(), 1, w, out); }

// Components of a direct colour in the colour model; 0 for an unknown model.
int componentCount(int model)
{
    switch (model) {
    case 1:
    case 2:
    case 3:
    case 5:
        return 3;
    case 4:
        return 4;
    default:
        return 0;
    }
}

void clearColour(CgmColour* colour) { std::memset(colour, 0, sizeof *colour); }

// The colour record holds signed words: a 32-bit colour value keeps its top
// 31 bits, as does the extent it is normalised by, so the whole unsigned range
// stays in order.
int32_t colourWord(uint32_t v, int precision) { return precision >= 32 ? int32_t(v >> 1) : int32_t(v); }

// Packed colour list: colours one after the other, read in runs of words.
int readPackedColours(InterpreterContext& c, int n, CgmColour* out)
{
    const ElementState& e = c.element;
    const int local = c.colourList.localPrecision;
    const bool indexed = e.colourSelectionMode == 0;
    // An indexed colour is a single word, a direct one has as many as its model asks for.
    const int components = indexed ? 1 : componentCount(e.colourModel);
    if (components == 0) {
        // Nothing can be read in an unknown model; ending the list keeps the
        // caller from counting cells without data.
        consoleMessage("mixcolr: internal error\n");
        return 0;
    }
    // A local precision of 0 means the precision in force: the index precision for indexed
    // colours, the colour precision for direct ones.
    const int w = local ? local : (indexed ? e.precision.colourIndexPrecision : e.precision.colourPrecision);
    uint32_t raw[ChunkValues];
    int done = 0;
    while (done < n) {
        // Whole colours per round: with 3 components, 85 colours or 255 words.
        const int want = minimum(n - done, ChunkValues / components);
        const int r = readRawValues(c, want * components, w, raw);
        if (r < 0)
            return r;
        const int got = r / components;
        for (int i = 0; i < got; ++i) {
            CgmColour& colour = out[done + i];
            clearColour(&colour);
            colour.kind = indexed ? 0 : e.colourModel;
            for (int k = 0; k < components; ++k)
                colour.component[k].i = indexed ? int32_t(raw[i * components + k]) : colourWord(raw[i * components + k], w);
        }
        done += got;
        if (r % components)
            return ErrInsufficientData;
        if (got < want)
            break;
    }
    return done;
}

// A string or bitmap left open belongs to its own element; without this reset a continuing call
// could resume it in the data of the next one.
void resetElementReads(InterpreterContext& c)
{
    c.element.string.remaining = 0;
    c.element.string.continued = 0;
    c.bitmap.open = 0;
    c.bitmap.bitOffset = 0;
}

// Discards the rest of a string that was cut at the chunk size. After the current part, a set
// continued flag means that a 16-bit word follows with the next flag and length, so the parts are
// walked until one is not continued. Data ending inside a part give ErrStringLength.
int skipStringRest(InterpreterContext& c)
{
    StringContinuation& s = c.element.string;
    for (;;) {
        if (s.remaining > 0) {
            const int64_t want = int64_t(s.remaining) * 8;
            const int64_t skipped = skipParamBits(c, want);
            if (skipped < 0)
                return int(skipped);
            s.remaining = 0;
            if (skipped < want)
                return ErrStringLength;
        }
        if (!s.continued)
            return 0;
        uint32_t word = 0;
        const int r = readRawValues(c, 1, 16, &word);
        if (r == 0 || r == ErrInsufficientData)
            return ErrStringLength;
        if (r < 0)
            return r;
        s.continued = int32_t((word >> 15) & 1);
        s.remaining = int32_t(word & 0x7FFF);
    }
}

}  // namespace

// Sets the starting precisions in bits: 16 for integers, indexes, names and VDC integers, 8 for
// colours, and fixed point with 16 + 16 bits for both kinds of reals.
void binDefaultPrecisions(PrecisionSet* set)
{
    set->integerPrecision = 16;
    set->indexPrecision = 16;
    set->namePrecision = 16;
    set->colourPrecision = 8;
    set->colourIndexPrecision = 8;
    set->realFixed = 1;
    set->realWhole = 16;
    set->realFraction = 16;
    set->real64 = 0;
    set->vdcIntegerPrecision = 16;
    set->vdcRealFixed = 1;
    set->vdcRealWhole = 16;
    set->vdcRealFraction = 16;
    set->vdcReal64 = 0;
}

int binReadHeader()
{
    InterpreterContext& c = ctx();
    ElementState& e = c.element;
    // Headers start on a 16-bit boundary; the padding skipped still counts against the defaults.
    takeDefaultsBits(c, alignInput(16));
    e.headerStart = e.byteCounter;
    e.elementStart = e.byteCounter;

    int32_t word = 0;
    if (readRawWord(c, &word) != 0)
        return ErrUnexpectedEof;
    // The header word holds 4 bits of class, 7 of id and 5 of length in bytes: 0x4028 is class 4,
    // id 1, 8 bytes.
    const int cls = (word >> 12) & 0xF;
    const int id = (word >> 5) & 0x7F;
    int32_t length = word & 0x1F;
    int headerBits = 16;
    uint8_t partitioned = 0;
    // 31 marks the long form, not a length: a second word follows with the partition flag and a
    // 15-bit length.
    if (length == 31) {
        if (readRawWord(c, &word) != 0)
            return ErrUnexpectedEof;
        partitioned = uint8_t((word >> 15) & 1);
        length = word & 0x7FFF;
        headerBits = 32;
    }
    const ElementCode code = elementCodeOf(cls, id);
    e.cls = int16_t(cls);
    e.id = int16_t(id);
    e.code = code;
    e.partitionFlag = partitioned;
    e.elementBits = length * 8;
    e.partitionBits = length * 8;
    takeDefaultsBits(c, headerBits + length * 8);
    resetElementReads(c);
    // A colour list has to be set up anew for each element; binReadColrList refuses to read until
    // then.
    c.colourList.initialised = 0;

    if (rsxstc() < 0)
        e.refused = 1;
    // The state is filled in even for an unknown element, so its length is known and binEndElement
    // can skip it.
    return code == EC_UNKNOWN ? ErrUnrecognizedElement : 0;
}

// Finishes the element by dropping the rest of a started byte and then the remaining partitions.
// Leftover whole data are reported as ErrTooMuchData just when the element was executed; an
// element passed over is expected to leave its data unread.
int binEndElement(int executed)
{
    InterpreterContext& c = ctx();
    ElementState& e = c.element;
    const int skipped = alignInput(8);
    // The padding bits were part of the partition, so they are taken off its count before the rest
    // is skipped.
    e.partitionBits = e.partitionBits > skipped ? e.partitionBits - skipped : 0;
    const int64_t left = skipParamBits(c, -1);
    resetElementReads(c);
    if (left < 0)
        return int(left);
    if (executed && left > 0)
        vrnError(ErrTooMuchData);
    return 0;
}

int binAlignParameters(int bits)
{
    if (bits <= 0)
        return 0;
    InterpreterContext& c = ctx();
    // Element data consumed so far: the partition lengths read minus what is left.
    const int32_t consumed = c.element.elementBits - c.element.partitionBits;
    // Aligns relative to the start of the element's data, not to the input. With bits = 16 and 24
    // bits consumed, 8 are skipped; with 32 consumed, the outer remainder turns 16 into 0.
    const int skip = (bits - consumed % bits) % bits;
    if (skip == 0)
        return 0;
    const int64_t r = skipParamBits(c, skip);
    return r < 0 ? int(r) : 0;
}

int binReadInts(int n, int32_t* out)
{
    if (n <= 0)
        return 0;
    InterpreterContext& c = ctx();
    const int w = c.element.precision.integerPrecision;
    // The raw words are stored in the caller's array and sign-extended there. A negative r skips
    // the loop and is returned as the error.
    const int r = readRawValues(c, n, w, reinterpret_cast<uint32_t*>(out));
    for (int i = 0; i < r; ++i)
        out[i] = signExtend(uint32_t(out[i]), w);
    return r;
}

int binReadIntsPrec(int width, int32_t* out) { return readSignedValue(width, out); }

int binReadUintsPrec(int width, uint32_t* out) { return readUnsignedValue(width, out); }

int binReadIndexes(int32_t* out) { return readSignedValue(ctx().element.precision.indexPrecision, out); }

int binReadName(int32_t* out)
{
    uint32_t v = 0;
    const int r = readUnsignedValue(ctx().element.precision.namePrecision, &v);
    if (r == 1)
        *out = int32_t(v);
    return r;
}

int binReadReals(int n, float* out)
{
    InterpreterContext& c = ctx();
    return readRealValues(c, n, realFormat(c.element.precision), out);
}

// Delivers the raw bits without sign extension; colour components come through here. Precision 0
// selects the colour precision, where binReadUnsignedPrec selects the colour index precision.
int binReadSignedPrec(int precision, int32_t* out)
{
    uint32_t v = 0;
    const int r = readUnsignedValue(precision ? precision : ctx().element.precision.colourPrecision, &v);
    if (r == 1)
        *out = int32_t(v);
    return r;
}

int binReadUnsignedPrec(int precision, uint32_t* out)
{
    return readUnsignedValue(precision ? precision : ctx().element.precision.colourIndexPrecision, out);
}

// Components go through the table's slots 13 and 14, so the same reader
// serves the clear-text tokens.
int binReadDirectColr(int precision, CgmColour* out)
{
    InterpreterContext& c = ctx();
    const ReaderTable& t = *c.readers;
    clearColour(out);
    if (c.element.colourSelectionMode == 0) {
        uint32_t index = 0;
        const int r = t.readUnsignedPrec(precision, &index);
        // Hands on both the end of the data and errors, with out already cleared.
        if (r != 1)
            return r;
        out->kind = 0;
        out->component[0].i = int32_t(index);
        return 1;
    }
    const int model = c.element.colourModel;
    const int components = componentCount(model);
    if (components == 0) {
        consoleMessage("mixcolr: internal error\n");
        // Counts as a colour read, though out is all zero and no data were consumed.
        return 1;
    }
    out->kind = model;
    const int width = precision ? precision : c.element.precision.colourPrecision;
    for (int k = 0; k < components; ++k) {
        int32_t v = 0;
        const int r = t.readSignedPrec(precision, &v);
        if (r < 0)
            return r;
        // No data before the first component is a normal end; after it the colour is incomplete.
        if (r == 0)
            return k == 0 ? 0 : ErrInsufficientData;
        // The 31-bit reduction applies to the binary encoding alone; other readers' values are
        // stored as they come.
        out->component[k].i = c.encoding == EncodingBinary ? colourWord(uint32_t(v), width) : v;
    }
    return 1;
}

// Point lists need no preparation in this encoding.
int binBeginPointList() { return 0; }

int binReadPointList(int n, VdcPoint* out) { return readPointValues(n, out); }

int binReadPoints(int n, VdcPoint* out) { return readPointValues(n, out); }

int binReadVdcs(int n, VdcValue* out) { return readVdcValues(ctx(), n, out); }

// Enumerations are 16 bits wide whatever the integer precision. One value is read; the count is
// not used.
int binReadEnums(int, int32_t* out) { return readSignedValue(16, out); }

// Reads a string in chunks. An index of 0 or less starts a string, -1 also discards what exceeds
// chunkSize, and a positive one continues. The result is 2 while more follows, 1 for the last
// chunk, 0 for no data, or an error. A 600-byte string in chunks of 256 gives 256 and 256 with
// result 2, then 88 with result 1. The caller frees the text with kqr_free.
int binReadString(int chunkSize, int32_t* length, char** text, int chunkIndex)
{
    InterpreterContext& c = ctx();
    StringContinuation& s = c.element.string;
    *length = 0;
    *text = nullptr;
    if (chunkSize <= 0)
        return ErrParsing;
    if (chunkIndex <= 0) {
        s.remaining = 0;
        s.continued = 0;
        uint32_t first = 0;
        int r = readRawValues(c, 1, 8, &first);
        if (r <= 0)
            return r;
        // An empty string is a successful read that leaves text null and length 0.
        if (first == 0)
            return 1;
        // 255 is not a length but announces the long form, whose 16-bit word holds a continuation
        // flag and up to 32767 bytes. Lengths up to 254 stand in the first byte itself.
        if (first == 255) {
            uint32_t word = 0;
            r = readRawValues(c, 1, 16, &word);
            if (r == 0 || r == ErrInsufficientData)
                return ErrStringLength;
            if (r < 0)
                return r;
            s.continued = int32_t((word >> 15) & 1);
            s.remaining = int32_t(word & 0x7FFF);
        } else {
            s.remaining = int32_t(first);
        }
    } else if (s.remaining == 0 && !s.continued) {
        return 0;
    }

    // The buffer grows with the string parts actually announced, never beyond the
    // chunk; a failed read leaves no string open.
    char* buffer = nullptr;
    int32_t capacity = 0;
    int32_t filled = 0;
    int result = 0;
    while (filled < chunkSize) {
        if (s.remaining == 0) {
            if (!s.continued)
                break;
            uint32_t word = 0;
            const int r = readRawValues(c, 1, 16, &word);
            if (r <= 0 || r == ErrInsufficientData) {
                result = (r == 0 || r == ErrInsufficientData) ? ErrStringLength : r;
                break;
            }
            s.continued = int32_t((word >> 15) & 1);
            s.remaining = int32_t(word & 0x7FFF);
            // Back to the test above, since the new part may be empty.
            continue;
        }
        const int32_t k = minimum(s.remaining, chunkSize - filled);
        if (filled + k > capacity) {
            // One byte more than the data, for the terminator written at the end. On failure the
            // old buffer is still held and is freed below.
            char* grown = static_cast<char*>(kqr_realloc(buffer, size_t(filled + k) + 1));
            if (!grown) {
                result = ErrOutOfMemory;
                break;
            }
            buffer = grown;
            capacity = filled + k;
        }
        const int r = copyParamBytes(c, reinterpret_cast<uint8_t*>(buffer) + filled, k);
        if (r < 0) {
            result = r == ErrInsufficientData ? ErrStringLength : r;
            break;
        }
        filled += r;
        s.remaining -= r;
        if (r < k) {
            result = ErrStringLength;
            break;
        }
    }
    // Must come before the result is formed: once the rest is skipped nothing is pending, and the
    // call returns 1 instead of 2.
    if (result == 0 && (s.remaining > 0 || s.continued) && chunkIndex == -1)
        result = skipStringRest(c);
    if (result < 0) {
        kqr_free(buffer);
        s.remaining = 0;
        s.continued = 0;
        return result;
    }
    if (filled == 0) {
        kqr_free(buffer);
        buffer = nullptr;
    } else {
        buffer[filled] = '\0';
    }
    *length = filled;
    *text = buffer;
    return (s.remaining > 0 || s.continued) ? 2 : 1;
}

// Reads up to bytesPerRow bytes into a new buffer, which the caller frees, and reports the size in
// bits. It returns 2 while data remain for a call with a positive index, otherwise 1, 0 when a
// first call finds nothing, or an error. An index of -1 reads one row and discards the rest.
int binReadBitmap(int bytesPerRow, int32_t* bitCount, uint8_t** buffer, int chunkIndex)
{
    InterpreterContext& c = ctx();
    BitmapReadState& bm = c.bitmap;
    *bitCount = 0;
    *buffer = nullptr;
    if (chunkIndex > 0 && !bm.open) {
        consoleMessage("mitbmap: bad call - not in bitmap\n");
        return 0;
    }
    const bool starting = chunkIndex <= 0;
    // Closed at the start and opened again at the end if data remain, so an early return on an
    // error leaves no bitmap to continue.
    bm.open = 0;
    bm.bitOffset = 0;
    // The upper bound keeps the bit count got * 8 within int32.
    if (bytesPerRow <= 0 || bytesPerRow > std::numeric_limits<int32_t>::max() / 8)
        return ErrParsing;

    int32_t capacity = 512;
    auto* bytes = static_cast<uint8_t*>(kqr_malloc(size_t(capacity)));
    if (!bytes)
        return ErrOutOfMemory;
    int32_t got = 0;
    while (got < bytesPerRow) {
        if (got == capacity) {
            // 512-byte steps, but doubling so long rows stay linear.
            int64_t grown = int64_t(capacity) * 2;
            // The last step is cut to the row, rounded up to 512: for 1300 bytes the sizes are
            // 512, 1024 and 1536. Growing with the data received keeps a huge announced row from
            // being allocated up front.
            if (grown > bytesPerRow)
                grown = (int64_t(bytesPerRow) + 511) / 512 * 512;
            auto* larger = static_cast<uint8_t*>(kqr_realloc(bytes, size_t(grown)));
            if (!larger) {
                kqr_free(bytes);
                return ErrOutOfMemory;
            }
            bytes = larger;
            capacity = int32_t(grown);
        }
        const int want = minimum(bytesPerRow - got, capacity - got);
        const int r = copyParamBytes(c, bytes + got, want);
        if (r < 0) {
            kqr_free(bytes);
            return r;
        }
        got += r;
        if (r < want)
            break;
    }
    if (got == 0) {
        kqr_free(bytes);
        return starting ? 0 : 1;
    }
    if (got == bytesPerRow) {
        // A full row does not show whether more follows; dataLeft may open the next partition to
        // find out. A short row has already met the end of the data.
        const int more = dataLeft(c);
        if (more < 0) {
            kqr_free(bytes);
            return more;
        }
        if (more > 0) {
            if (chunkIndex == -1) {
                const int64_t skipped = skipParamBits(c, -1);
                if (skipped < 0) {
                    kqr_free(bytes);
                    return int(skipped);
                }
            } else {
                bm.open = 1;
            }
        }
    }
    *bitCount = got * 8;
    *buffer = bytes;
    return bm.open ? 2 : 1;
}

// Prepares the colour list of the current element and must run before binReadColrList. Clearing
// the run keeps a remainder from an earlier list out of this one.
int binSetupColrList(int localPrecision, int cellRepresentationMode)
{
    ColourListState& list = ctx().colourList;
    list.initialised = 1;
    list.localPrecision = localPrecision;
    list.representationMode = cellRepresentationMode;
    list.runRemaining = 0;
    clearColour(&list.runColour);
    return 0;
}

// Delivers up to n colours, either packed or, in mode 0, expanded from runs of a count and a
// colour. A run longer than the request stays in the list state: with a run of 10 and n = 4, the
// calls give 4, 4, and then 2 followed by the next run. Fewer than n means that the data ended.
int binReadColrList(int n, CgmColour* out)
{
    InterpreterContext& c = ctx();
    ColourListState& list = c.colourList;
    if (!list.initialised) {
        consoleMessage("mibclist: not initialized\n");
        return 0;
    }
    if (n <= 0)
        return 0;
    if (list.representationMode != 0)
        return readPackedColours(c, n, out);
    int done = 0;
    while (done < n) {
        if (list.runRemaining > 0) {
            const int k = minimum(list.runRemaining, n - done);
            for (int i = 0; i < k; ++i)
                out[done + i] = list.runColour;
            done += k;
            list.runRemaining -= k;
            continue;
        }
        int32_t count = 0;
        int r = binReadInts(1, &count);
        if (r < 0)
            return r;
        if (r == 0)
            break;
        CgmColour colour;
        r = binReadDirectColr(list.localPrecision, &colour);
        if (r < 0)
            return r;
        if (r == 0)
            return ErrInsufficientData;
        // A count of 0 or less yields no cells; its colour had to be read to reach the next run.
        if (count <= 0)
            continue;
        list.runColour = colour;
        list.runRemaining = count;
    }
    return done;
}

// Appends runs to the list without expanding them until they cover the cells, maxRuns is reached
// (0 or less sets no limit) or the data end. It returns the cells covered, which can exceed the
// request because the last run is not cut. The list head must be null or a valid list. After an
// error the runs already appended stay there, for the caller to release with freeCellColourRuns.
int binReadCellRuns(int cells, int localPrecision, int maxRuns, CellColourRun** list)
{
    InterpreterContext& c = ctx();
    const ReaderTable& t = *c.readers;
    CellColourRun** tail = list;
    while (*tail)
        tail = &(*tail)->next;
    int64_t covered = 0;
    int runs = 0;
    while (covered < cells && (maxRuns <= 0 || runs < maxRuns)) {
        int32_t count = 0;
        int r = t.readInts(1, &count);
        if (r < 0)
            return r;
        if (r == 0)
            break;
        if (count < 0)
            return ErrIllegalData;
        CgmColour colour;
        r = t.readDirectColr(localPrecision, &colour);
        if (r < 0)
            return r;
        if (r == 0)
            return ErrInsufficientData;
        auto* run = static_cast<CellColourRun*>(kqr_malloc(sizeof(CellColourRun)));
        if (!run)
            return ErrOutOfMemory;
        run->count = count;
        run->colour = colour;
        run->next = nullptr;
        *tail = run;
        tail = &run->next;
        covered += count;
        ++runs;
    }
    // The sum of the counts is kept in 64 bits and limited here to fit the return type.
    return covered > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : int(covered);
}

void freeCellColourRuns(CellColourRun* list)
{
    while (list) {
        // Read before the node that holds it is freed.
        CellColourRun* next = list->next;
        kqr_free(list);
        list = next;
    }
}

// Passes a counted list of class and id pairs to the sink: first 0 with the count, then 1 with
// each element code, at last 2 with the error or 0. The closing call also comes after a failed
// pair, but not when the count itself could not be read. The result is the number of pairs read,
// or the error.
int binReadElementList(ElementListSink sink, void* user)
{
    InterpreterContext& c = ctx();
    const ReaderTable& t = *c.readers;
    int32_t count = 0;
    int r = t.readInts(1, &count);
    if (r != 1)
        return r < 0 ? r : ErrInsufficientData;
    if (sink)
        sink(0, count, user);
    int handed = 0;
    int error = 0;
    for (int32_t i = 0; i < count; ++i) {
        int32_t cls = 0;
        int32_t id = 0;
        r = t.readIndexes(&cls);
        if (r == 1)
            r = t.readIndexes(&id);
        if (r != 1) {
            // The count promised this pair, so running out of data here is an error, even between
            // two pairs.
            error = r < 0 ? r : ErrInsufficientData;
            break;
        }
        if (sink)
            sink(1, elementCodeOf(cls, id), user);
        ++handed;
    }
    if (sink)
        sink(2, error, user);
    return error ? error : handed;
}

int vdcValueIsZero(const VdcValue* value)
{
    // Negative zero counts as zero, NaN does not.
    return value->kind == VdcInteger ? value->i == 0 : value->r == 0.0f;
}

int vdcPointIsZero(const VdcPoint* point) { return vdcValueIsZero(&point->x) && vdcValueIsZero(&point->y); }
