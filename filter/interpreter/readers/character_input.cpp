/*
 * Turns raw input into substituted bytes, and those into integers, reals and bit streams. The
 * number and bit readers peek, test isDataByte and only then advance, so the byte that ends a
 * value stays in hand for the next reader. A peek that resolves a "~" pair sets
 * substitutionPending in the shared input state, and the next advance consumes both bytes and
 * clears it. readSubstitutionDeclarations resets and fills the map the peeks consult, so it has to
 * run before substituted data is read.
 */
#include "interpreter/readers/character_input.h"

#include <cmath>

#include "interpreter/readers/byte_access.h"
#include "interpreter/records/errors.h"

namespace {
InterpreterContext& ctx() { return *currentContext(); }

// Both markers are negative, so they cannot collide with a byte value and one v < 0 test catches
// either.
constexpr int16_t StandsForItself = -1;
constexpr int16_t Ignored = -2;
constexpr int Escape = 0x1B;
constexpr int StringStart8 = 0x98;

int16_t mapEntry(const InterpreterContext& c, int b)
{
    return b >= 0 && b < SubstitutionMapSize ? c.input.substitution[b] : StandsForItself;
}

// The byte a "~" sequence or a plain byte stands for, skipping ignored
// bytes; a substitution leaves the pending flag set for the advance.
int peekSubstituted(InterpreterContext& c)
{
    for (;;) {
        const int b = peekInputByte(c);
        if (b < 0)
            return -1;
        if (b != '~') {
            if (mapEntry(c, b) == Ignored) {
                advanceInputByte(c);
                continue;
            }
            return b;
        }
        // Only a declared second byte forms a pair; otherwise the tilde is returned as itself and
        // the advance moves one byte.
        const int16_t v = mapEntry(c, peekSecondInputByte(c));
        if (v < 0)
            return '~';
        c.input.substitutionPending = 1;
        return v;
    }
}

void advanceSubstituted(InterpreterContext& c)
{
    if (peekInputByte(c) < 0)
        return;
    advanceInputByte(c);
    if (c.input.substitutionPending) {
        c.input.substitutionPending = 0;
        // The pair may straddle the end of the buffered data; this peek refills first, because
        // advanceInputByte tests no limit.
        if (peekInputByte(c) >= 0)
            advanceInputByte(c);
    }
}

// The byte a declaration "~c" makes travel as "~c", or -1.
int declaredByte(int c)
{
    if (c == '>')
        return '~';
    if (c == '?')
        return 0x7F;
    // For example 'J' (0x4A) stands for 0x0A.
    if (c >= 0x40 && c <= 0x60)
        return c - 0x40;
    return -1;
}
}  // namespace

int chrPeekByte() { return peekSubstituted(ctx()); }

int chrGetByte()
{
    InterpreterContext& c = ctx();
    const int b = peekSubstituted(c);
    if (b >= 0)
        advanceSubstituted(c);
    return b;
}

int chrNextByte()
{
    chrGetByte();
    return 0;
}

int readSubstitutionDeclarations()
{
    InterpreterContext& c = ctx();
    for (int16_t& entry : c.input.substitution)
        entry = StandsForItself;
    c.input.substitutionPending = 0;
    // A name string straight after the opcode: no declarations.
    const int first = peekInputByte(c);
    if (first == StringStart8 || (first == Escape && peekSecondInputByte(c) == 'X'))
        return 0;
    for (;;) {
        const int b = peekInputByte(c);
        if (b < 0)
            return 0;
        advanceInputByte(c);
        if (b == Escape) {
            const int next = peekInputByte(c);
            if (next == '\\') {
                advanceInputByte(c);
                return 0;
            }
            return ErrUnknownSubstitution;
        }
        if (b != '~')
            return ErrUnknownSubstitution;
        const int d = peekInputByte(c);
        if (d < 0)
            return 0;
        advanceInputByte(c);
        // The first "~[" stores 0x1B under '['; a second "~[" finds it here and acts as the escape
        // of the closing sequence.
        if (d < SubstitutionMapSize && c.input.substitution[d] == Escape) {
            // The declared escape: it must close the declarations.
            if (peekInputByte(c) != '\\')
                return ErrUnknownSubstitution;
            advanceInputByte(c);
            return 0;
        }
        const int stands = declaredByte(d);
        if (stands < 0)
            return ErrUnknownSubstitution;
        c.input.substitution[d] = int16_t(stands);
        // The raw form of a declared byte is skipped from now on: after "~J", a bare 0x0A in the
        // data counts as filler.
        c.input.substitution[stands] = Ignored;
    }
}

// The first byte holds a continuation bit (0x20), the sign (0x10) and four value bits; later bytes
// hold five. So 0x61 0x42 gives 1 * 32 + 2 = 34. If data stops despite a continuation bit, the
// value so far counts.
int readBasicInteger(int32_t* out)
{
    InterpreterContext& c = ctx();
    int b = peekSubstituted(c);
    if (!isDataByte(b))
        return 0;
    advanceSubstituted(c);
    const bool negative = (b & 0x10) != 0;
    uint64_t value = uint64_t(b & 0x0F);
    bool tooLarge = false;
    while (b & 0x20) {
        b = peekSubstituted(c);
        if (!isDataByte(b))
            break;
        advanceSubstituted(c);
        value = (value << 5) | uint64_t(b & 0x1F);
        if (value > uint64_t(INT32_MAX) + 1)
            tooLarge = true;
        // tooLarge stays set once raised; the mask only keeps the shifts within 64 bits while the
        // remaining bytes are consumed.
        if (tooLarge)
            value &= 0xFFFFFFFFull;
    }
    // The negative limit is one higher, so that INT32_MIN can be read.
    if (tooLarge || value > (negative ? uint64_t(INT32_MAX) + 1 : uint64_t(INT32_MAX)))
        return ErrIllegalData;
    *out = negative ? int32_t(-int64_t(value)) : int32_t(value);
    return 1;
}

// With exponentsAllowed, bit 0x08 of the first byte announces an exponent and leaves three
// mantissa bits. So 0x4B 0x41 is 3 * 2^1 = 6, while without it 0x4B alone is mantissa 11.
int readBasicReal(int defaultExponent, bool exponentsAllowed, double* out)
{
    InterpreterContext& c = ctx();
    int b = peekSubstituted(c);
    if (!isDataByte(b))
        return 0;
    advanceSubstituted(c);
    const bool negative = (b & 0x10) != 0;
    const bool explicitExponent = exponentsAllowed && (b & 0x08) != 0;
    uint64_t mantissa = uint64_t(b & (exponentsAllowed ? 0x07 : 0x0F));
    int shifted = 0;   // bits dropped from a mantissa longer than 60 bits
    while (b & 0x20) {
        b = peekSubstituted(c);
        if (!isDataByte(b))
            break;
        advanceSubstituted(c);
        // Another shift would pass 60 bits. The dropped digits lie below a double's 53 bits, and
        // shifted restores their weight in the exponent.
        if (mantissa >> 55)
            shifted += 5;
        else
            mantissa = (mantissa << 5) | uint64_t(b & 0x1F);
    }
    int32_t exponent = defaultExponent;
    if (explicitExponent) {
        const int r = readBasicInteger(&exponent);
        if (r < 0)
            return r;
        if (r == 0)
            return ErrInsufficientData;
    }
    const double value = std::ldexp(double(mantissa), int(exponent) + shifted);
    if (!std::isfinite(value))
        return ErrIllegalData;
    *out = negative ? -value : value;
    return 1;
}

// Start a stream with bitsLeft 0. Unused bits stay in s between calls: 0x60 supplies 1 and then
// five zeros, so a four-bit read gives 8 and leaves two bits.
int readStreamBit(BitStream& s)
{
    if (s.bitsLeft == 0) {
        InterpreterContext& c = ctx();
        const int b = peekSubstituted(c);
        if (!isDataByte(b))
            return -1;
        advanceSubstituted(c);
        s.byte = b & 0x3F;
        s.bitsLeft = 6;
    }
    --s.bitsLeft;
    return (s.byte >> s.bitsLeft) & 1;
}

int readStreamBits(BitStream& s, int width, uint32_t* out)
{
    uint32_t v = 0;
    for (int i = 0; i < width; ++i) {
        const int bit = readStreamBit(s);
        if (bit < 0)
            return 0;
        v = (v << 1) | uint32_t(bit);
    }
    *out = v;
    return 1;
}
