/*
 * Turns the bytes of the character encoding into element headers, numbers, strings, bitmaps,
 * colours and points. chrReadHeader decodes the opcode and resets the string, bitmap and colour
 * list state; the value readers then take the parameters, and chrEndElement skips what they left,
 * up to the next opcode. Strings, bitmaps, point lists and colour lists can be read over several
 * calls: what must survive between calls sits in the current InterpreterContext, so two lists of
 * one kind cannot be read interleaved. The list and chunk readers report how much they got, 0 for
 * nothing and a negative code for an error.
 */
#include "interpreter/readers/character_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "interpreter/loop/element_loop.h"
#include "interpreter/readers/character_input.h"
#include "interpreter/readers/character_opcodes.h"
#include "interpreter/readers/value_list.h"
#include "interpreter/records/console.h"
#include "interpreter/records/alloc.h"
#include "interpreter/records/element_codes.h"
#include "interpreter/records/errors.h"

namespace {
// The pointer is dereferenced unchecked, so a current context must exist before a reader runs.
InterpreterContext& ctx() { return *currentContext(); }

constexpr int Escape = 0x1B;
constexpr int StringStart8 = 0x98;
constexpr int StringEnd8 = 0x9C;
constexpr int ModeAnnouncer = 0x50;
constexpr int32_t DisplacementMode = 1;

// A string start at the input: 1 consumed, 0 none (nothing consumed), -35
// for an ESC that is not followed by "X".
int takeStringStart()
{
    const int b = chrPeekByte();
    if (b == StringStart8) {
        chrNextByte();
        return 1;
    }
    if (b != Escape)
        return 0;
    chrNextByte();
    // The ESC is already consumed here, so on the error only the byte after it is left in the
    // input.
    if (chrPeekByte() != 'X')
        return ErrInsufficientData;
    chrNextByte();
    return 1;
}

// After a byte of a string: 1 when b (already taken) and what follows end a
// string (ESC "\" or 0x9C), 2 when they start a nested one, else 0. The
// second byte of an escape pair is taken too and given in *second.
int delimiterAfter(int b, int* second)
{
    *second = -1;
    if (b == StringEnd8)
        return 1;
    if (b == StringStart8)
        return 2;
    if (b != Escape)
        return 0;
    // Only peeked at first: a byte that does not complete a pair stays in the input and is judged
    // by itself next time. In ESC ESC "\" the first ESC is plain content and the second one ends
    // the string.
    const int next = chrPeekByte();
    if (next == '\\' || next == 'X') {
        chrNextByte();
        *second = next;
        return next == '\\' ? 1 : 2;
    }
    return 0;
}

// Skips to the end of a string whose start was taken; 0 or -35.
int skipString()
{
    // The caller took the outer start, so the count begins at 1. With a nested string inside it
    // goes 1, 2, 1, 0, and only the 0 ends the skip.
    int depth = 1;
    for (;;) {
        const int b = chrGetByte();
        if (b < 0)
            return ErrInsufficientData;
        int second = 0;
        const int d = delimiterAfter(b, &second);
        if (d == 1 && --depth == 0)
            return 0;
        if (d == 2)
            ++depth;
    }
}

// The third declared word is the default exponent handed to readBasicReal; chrDefaultPrecisions
// sets it to -10.
int exponentOf(const int32_t* words) { return words[2]; }
// Form 0 lets a number carry its own exponent. The character defaults use form 1, where the
// default exponent applies.
bool exponentsAllowed(int32_t form) { return form == 0; }

int readReal(float* out)
{
    const DeclaredRealPrecision& d = ctx().declaredReal;
    double v = 0.0;
    const int r = readBasicReal(exponentOf(d.characterWords), exponentsAllowed(d.characterForm), &v);
    // *out is written only for a value that was read. The magnitude check comes before the cast
    // because converting a double beyond the float range is undefined.
    if (r == 1) {
        if (std::fabs(v) > 3.4e38)
            return ErrIllegalData;
        *out = float(v);
    }
    return r;
}

// Picks real or integer by the VDC type in force and tags the value with its kind, which
// addDisplacement later relies on. The result is that of the basic format reader: 1, 0 for no
// value, or an error.
int readVdc(VdcValue* out)
{
    InterpreterContext& c = ctx();
    if (c.element.vdcType == 1) {
        const DeclaredVdcPrecision& d = c.declaredVdc;
        double v = 0.0;
        const int r = readBasicReal(exponentOf(d.characterWords), exponentsAllowed(d.characterForm), &v);
        if (r == 1) {
            if (std::fabs(v) > 3.4e38)
                return ErrIllegalData;
            out->kind = VdcReal;
            out->r = float(v);
        }
        return r;
    }
    out->kind = VdcInteger;
    return readBasicInteger(&out->i);
}

int readPoint(VdcPoint* out)
{
    int r = readVdc(&out->x);
    // No x means there is no further point, which is a normal end (0). Once x was read, a missing
    // y is an error, so half a point is not mistaken for the end of the data.
    if (r <= 0)
        return r;
    r = readVdc(&out->y);
    if (r < 0)
        return r;
    return r == 0 ? ErrOneVdcValue : 1;
}

// The kind of the base decides the arithmetic, and the displacement is converted to it. Integer
// sums go through uint32_t so that an overflow wraps instead of being undefined.
void addDisplacement(VdcPoint& base, const VdcPoint& d)
{
    auto add = [](VdcValue& a, const VdcValue& b) {
        if (a.kind == VdcReal)
            a.r += b.kind == VdcReal ? b.r : float(b.i);
        else
            a.i = int32_t(uint32_t(a.i) + uint32_t(b.kind == VdcReal ? int32_t(b.r) : b.i));
    };
    add(base.x, d.x);
    add(base.y, d.y);
}

// One signed code of the incremental mode: "00" 0, "01" -1, "10" +1; after
// "11" a run of up to four 1 bits selects the base magnitude 2, 3, 5 or 9
// and 0 to 3 extra bits added to it, then a sign bit. A run of four 1 bits
// continues where three end: 17 plus its 3 extra bits, up to 24, so the
// control codes of magnitude 20 to 24 have codes. 1, or 0 when the bits run
// out.
int readIncrementalCode(BitStream& s, int32_t* code)
{
    // The bits 11 10 1 0 give run 1, one extra bit of value 1 and sign 0: 3 + 1 = +4. The classes
    // join without gaps: 2, 3 to 4, 5 to 8, 9 to 16, 17 to 24.
    uint32_t prefix = 0;
    if (readStreamBits(s, 2, &prefix) == 0)
        return 0;
    if (prefix != 3) {
        *code = prefix == 0 ? 0 : (prefix == 1 ? -1 : 1);
        return 1;
    }
    int run = 0;
    // A run of four has no closing 0 bit; the next bit already belongs to the extra bits.
    while (run < 4) {
        const int bit = readStreamBit(s);
        if (bit < 0)
            return 0;
        if (bit == 0)
            break;
        ++run;
    }
    static const int base[] = {2, 3, 5, 9};
    // A run of four shares class 3, so it also takes three extra bits. With all of them set and
    // sign 1 it gives -(9 + 8 + 7) = -24, the end code.
    const int cls = run < 3 ? run : 3;
    uint32_t extra = 0;
    if (cls > 0 && readStreamBits(s, cls, &extra) == 0)
        return 0;
    const int sign = readStreamBit(s);
    if (sign < 0)
        return 0;
    const int32_t magnitude = base[cls] + (run == 4 ? 8 : 0) + int32_t(extra);
    *code = sign ? -magnitude : magnitude;
    return 1;
}

// Codes of magnitude 20 and more control the list.
constexpr int32_t FirstControlCode = 20;
// Sign and magnitude both count: 24 adds forty, while -24 ends the list. Of the codes from
// magnitude 20 to 24, the values 22, 23, -20, -21 and -22 have no meaning here and are refused by
// readIncrementalCoordinate.
constexpr int32_t EndOfList = -24;
constexpr int32_t AddForty = 24;
constexpr int32_t AddTwenty = -23;
constexpr int32_t ScaleUp = 20;
constexpr int32_t ScaleDown = 21;
constexpr int32_t MaxScaleExponent = 3;

// The states of the incremental-list flag of the element.
constexpr int32_t ListFresh = 0;
constexpr int32_t ListDisplacements = 1;
constexpr int32_t ListIncremental = 2;
constexpr int32_t ListEnded = 3;

// The displacement a built code stands for, in the VDC type in force: 1,
// or -51 when it leaves the range of the VDC type (escapes add up without
// a bound). Powers of two are added as exponents: the unit of a very small
// default exponent alone would not fit a float.
int incrementalStep(InterpreterContext& c, int64_t code, VdcValue* out)
{
    // With a real VDC and default exponent -10 the unit exponent is 2, so at scale 0 the sum is -8
    // and code 5 stands for 5/256 = 0.01953125. One scale step up doubles that.
    int64_t exponent = int64_t(c.pointListUnitExponent) + c.pointListScaleExponent;
    if (c.element.vdcType == 1)
        exponent += exponentOf(c.declaredVdc.characterWords);
    // The clamp keeps the exponent within int. It changes no usable result, since at 2000 a
    // nonzero code is far beyond the range of a double and at -2000 it is zero.
    const double v = std::ldexp(double(code), int(std::max<int64_t>(-2000, std::min<int64_t>(2000, exponent))));
    if (c.element.vdcType == 1) {
        // Written as a negated comparison so that a NaN is refused along with infinity and values
        // too large for a float.
        if (!(std::fabs(v) <= 3.4e38))
            return ErrIllegalData;
        out->kind = VdcReal;
        out->r = float(v);
        return 1;
    }
    if (!(std::fabs(v) <= 2147483647.0))
        return ErrIllegalData;
    out->kind = VdcInteger;
    out->i = int32_t(v);
    return 1;
}

// Starts a mode with scale 1 and works out its unit. Needs the VDC type and the declared VDC
// precision to be set already.
void resetIncrementalState(InterpreterContext& c, int32_t mode)
{
    c.pointListMode[0] = mode;
    c.pointListScaleExponent = 0;
    const int32_t defaultExponent = exponentOf(c.declaredVdc.characterWords);
    // Cancels the part of a real default exponent below -8, so the unit does not get finer than
    // 2^-8: -10 gives 2, and -8 or more gives 0.
    c.pointListUnitExponent = c.element.vdcType == 1 && defaultExponent < -8 ? -(int64_t(defaultExponent) + 8) : 0;
}

// What reading one coordinate's codes gave.
constexpr int CoordinateRead = 1;
constexpr int BitsRanOut = 0;
constexpr int EndCodeRead = 2;

// One coordinate's displacement, scaled as it stands when its data code
// ends it: control codes first. CoordinateRead with the displacement,
// BitsRanOut, EndCodeRead, or -51 for a control code this reader does not
// know.
int readIncrementalCoordinate(InterpreterContext& c, BitStream& s, VdcValue* out)
{
    // Collects the escapes of this coordinate only. AddForty, AddTwenty and then code 5 give 65;
    // with -1 as the last code the same escapes give 59.
    int64_t built = 0;
    for (;;) {
        int32_t code = 0;
        if (readIncrementalCode(s, &code) == 0)
            return BitsRanOut;
        // Codes from -19 to 19 are data and end the coordinate.
        if (code > -FirstControlCode && code < FirstControlCode) {
            const int r = incrementalStep(c, built + code, out);
            return r < 0 ? r : CoordinateRead;
        }
        switch (code) {
        case EndOfList: return EndCodeRead;
        case AddForty: built += 40; break;
        case AddTwenty: built += 20; break;
        case ScaleUp:
            // Unlike the escapes, the scale lives in the context and stays in force for later
            // coordinates. It runs from 0 to 3, a factor of 1 to 8, and steps past either end are
            // ignored.
            if (c.pointListScaleExponent < MaxScaleExponent)
                ++c.pointListScaleExponent;
            break;
        case ScaleDown:
            if (c.pointListScaleExponent > 0)
                --c.pointListScaleExponent;
            break;
        default: return ErrIllegalData;
        }
    }
}

// Points of an incremental-mode list from the bit stream that follows the
// mode byte, until n are read or the list ends. The stream position stays
// in the context for the next chunk. A pair cut off by the end of the data
// is the padding of the last byte, not a point; an end code after an x
// leaves an odd number of coordinates (-47).
int readIncrementalPoints(InterpreterContext& c, int n, VdcPoint* out, int done)
{
    // Resumes inside the byte where the last call stopped, because points do not start on byte
    // boundaries.
    BitStream s{c.pointListByte, c.pointListBitsLeft};
    int result = done;
    while (result < n) {
        VdcPoint d{};
        int r = readIncrementalCoordinate(c, s, &d.x);
        if (r == CoordinateRead) {
            r = readIncrementalCoordinate(c, s, &d.y);
            // An end code in place of x closes the list normally; only in place of y is it an
            // error.
            if (r == EndCodeRead)
                r = ErrOneVdcValue;
        }
        if (r != CoordinateRead) {
            // Whatever stopped the reading, later chrReadPointList calls return 0 and do not try
            // the stream again.
            c.element.incrementalList = ListEnded;
            // An error replaces the count, so the caller does not learn how many points were
            // stored before it.
            if (r < 0)
                result = r;
            break;
        }
        // Codes are relative to the last point, so the base has to move with each one, and the
        // absolute position is what goes out.
        addDisplacement(c.incrementalBase, d);
        out[result++] = c.incrementalBase;
    }
    c.pointListByte = s.byte;
    c.pointListBitsLeft = s.bitsLeft;
    return result;
}

void clearColour(CgmColour* colour) { std::memset(colour, 0, sizeof *colour); }

// The number of components a direct colour has in the stream; 0 marks a colour model this reader
// does not handle.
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

// A direct colour from the bit stream, components interleaved bit by bit.
int readStreamColour(BitStream& s, int precision, int model, CgmColour* out)
{
    const int components = componentCount(model);
    clearColour(out);
    out->kind = model;
    // Components are shifted together in 32 bits, so a wider precision would lose its leading
    // bits.
    if (precision < 1 || precision > 32)
        return ErrParsing;
    // Each pass takes one bit of every component, highest bit first. At precision 2 with three
    // components, 101 110 gives 1, 0, 1 and then 3, 1, 2.
    for (int bit = 0; bit < precision; ++bit) {
        for (int k = 0; k < components; ++k) {
            const int b = readStreamBit(s);
            if (b < 0)
                return 0;
            out->component[k].i = int32_t((uint32_t(out->component[k].i) << 1) | uint32_t(b));
        }
    }
    return 1;
}

// A local precision of 0 or less means none was given, and the element's own index or direct
// colour precision applies.
int colourPrecisionFor(InterpreterContext& c, int precision, bool indexed)
{
    if (precision > 0)
        return precision;
    return indexed ? c.element.precision.colourIndexPrecision : c.element.precision.colourPrecision;
}

// One colour of a list in its coding type.
int readListColour(InterpreterContext& c, bool packed, BitStream& s, CgmColour* out)
{
    const bool indexed = c.element.colourSelectionMode == 0;
    const int precision = colourPrecisionFor(c, c.colourList.localPrecision, indexed);
    // Unpacked colours read straight from the input and leave the shared bit stream untouched.
    if (!packed)
        return chrReadDirectColr(c.colourList.localPrecision, out);
    if (!indexed)
        return readStreamColour(s, precision, c.element.colourModel, out);
    if (precision < 1 || precision > 32)
        return ErrParsing;
    uint32_t index = 0;
    if (readStreamBits(s, precision, &index) == 0)
        return 0;
    clearColour(out);
    out->component[0].i = int32_t(index);
    return 1;
}

}  // namespace

void chrDefaultPrecisions(InterpreterContext& c)
{
    PrecisionSet& p = c.metafilePrecision;
    p.colourIndexPrecision = 10;
    p.colourPrecision = 6;
    p.indexPrecision = 10;
    p.integerPrecision = 10;
    p.namePrecision = 10;
    p.vdcIntegerPrecision = 20;
    // The last word is what exponentOf picks, so reals and VDCs have default exponent -10 until a
    // precision element changes it.
    const int32_t words[3] = {10, -10, -10};
    std::memcpy(c.declaredReal.characterWords, words, sizeof words);
    c.declaredReal.characterForm = 1;
    for (DeclaredVdcPrecision* d : {&c.declaredVdc, &c.defaultDeclaredVdc}) {
        std::memcpy(d->characterWords, words, sizeof words);
        d->characterForm = 1;
    }
    c.incrementalBase = VdcPoint{};
    // Must come after the loop above: the unit exponent is computed from the declared VDC words
    // set there.
    resetIncrementalState(c, DisplacementMode);
}

// Leaves class, id and element code in the element state. Unknown opcodes also record what was
// found, so that the error can be reported with it.
int chrReadHeader()
{
    InterpreterContext& c = ctx();
    ElementState& e = c.element;
    // Taken before the opcode is consumed, so both positions point at its first byte.
    e.headerStart = e.byteCounter;
    e.elementStart = e.byteCounter;
    // Clears what an unfinished string, bitmap or colour list of the previous element may have
    // left; otherwise a continuation call could resume it in this one.
    e.string.remaining = 0;
    e.string.continued = 0;
    c.bitmap.open = 0;
    c.colourList.initialised = 0;
    e.refused = 0;
    const int first = chrGetByte();
    if (first < 0)
        return ErrUnexpectedEof;
    // The tables know only seven-bit values, so the top bit is dropped before the lookup.
    const int b = first & 0x7F;
    int cls = 0;
    int id = 0;
    if (!singleByteOpcode(b, &cls, &id)) {
        if (!startsTwoByteOpcode(b)) {
            e.cls = int16_t(b);
            e.id = -99;
            e.code = EC_UNKNOWN;
            return ErrUnrecognizedElement;
        }
        const int second = chrGetByte();
        if (second < 0)
            return ErrUnexpectedEof;
        if (!twoByteOpcode(b, second & 0x7F, &cls, &id)) {
            e.cls = int16_t(b);
            e.id = int16_t(second);
            e.code = EC_UNKNOWN;
            return ErrUnrecognizedElement;
        }
    }
    e.cls = int16_t(cls);
    e.id = int16_t(id);
    e.code = elementCodeOf(cls, id);
    if (e.code == EC_UNKNOWN)
        return ErrUnrecognizedElement;
    // A negative result only marks the element as refused; its header still counts as read, and
    // the result stays 0.
    if (rsxstc() < 0)
        e.refused = 1;
    return 0;
}

// Moves to the next opcode, that is, a byte whose low seven bits are 0x20 to 0x3F, and leaves it
// in the input for chrReadHeader. The end of the input also stops the skip without an error.
int chrEndElement(int executed)
{
    int skipped = 0;
    for (;;) {
        const int b = chrPeekByte();
        if (b < 0)
            break;
        const int low = b & 0x7F;
        if (b == StringStart8 || b == Escape) {
            // Strings are skipped as a unit, since their text may contain bytes that look like
            // opcodes. A lone ESC has been consumed by takeStringStart, so the loop still
            // advances.
            const int r = takeStringStart();
            if (r == 1) {
                if (skipString() != 0)
                    break;
                ++skipped;
                continue;
            }
            if (r == 0)
                chrNextByte();
            ++skipped;
            continue;
        }
        if (low >= 0x20 && low <= 0x3F)
            break;
        chrNextByte();
        ++skipped;
    }
    // Leftover parameters are reported only for an element that was executed; one that was passed
    // over is expected to have them.
    if (executed && skipped > 0)
        vrnError(ErrTooMuchData);
    return 0;
}

int chrReadInts(int n, int32_t* out) { return readValueList(n, out, readBasicInteger); }

// The width is ignored here and in the other precision variants: readBasicInteger finds the end of
// a number by itself.
int chrReadIntsPrec(int, int32_t* out) { return readBasicInteger(out); }

int chrReadUintsPrec(int, uint32_t* out)
{
    int32_t v = 0;
    const int r = readBasicInteger(&v);
    if (r == 1)
        *out = uint32_t(v);
    return r;
}

int chrReadIndexes(int32_t* out) { return readBasicInteger(out); }

int chrReadName(int32_t* out) { return readBasicInteger(out); }

int chrReadReals(int n, float* out) { return readValueList(n, out, readReal); }

int chrReadSignedPrec(int, int32_t* out) { return readBasicInteger(out); }

int chrReadUnsignedPrec(int precision, uint32_t* out) { return chrReadUintsPrec(precision, out); }

int chrReadDirectColr(int precision, CgmColour* out)
{
    InterpreterContext& c = ctx();
    clearColour(out);
    if (c.element.colourSelectionMode == 0) {
        int32_t index = 0;
        const int r = readBasicInteger(&index);
        if (r == 1)
            out->component[0].i = index;
        return r;
    }
    const int model = c.element.colourModel;
    if (componentCount(model) == 0) {
        consoleMessage("mixcolr: internal error\n");
        return 1;
    }
    // A stream with no bits left starts at the next whole byte. It is local, so unused bits of the
    // colour's last byte are dropped on return.
    BitStream s{0, 0};
    return readStreamColour(s, colourPrecisionFor(c, precision, false), model, out);
}

// Must be called before the first chunk of each list; otherwise the state of the previous list,
// possibly ended, stays in force.
int chrBeginPointList()
{
    ctx().element.incrementalList = ListFresh;
    return 0;
}

// Returns the number of absolute points stored, which may be below n at the end of the list, or an
// error. The list flag decides how a chunk begins: with an absolute point, with displacements,
// inside the bit stream, or not at all.
int chrReadPointList(int n, VdcPoint* out)
{
    InterpreterContext& c = ctx();
    if (c.element.incrementalList == ListEnded)
        return 0;
    if (c.element.incrementalList == ListIncremental)
        return readIncrementalPoints(c, n, out, 0);
    int done = 0;
    if (n > 0 && c.element.incrementalList == ListFresh) {
        const int r = readPoint(&out[0]);
        if (r <= 0)
            return r;
        // The first point is absolute and becomes the base. After (10,10), the displacements (5,0)
        // and (0,-3) give (15,10) and (15,7). The base stays in the context, so the next chunk
        // goes on from there.
        c.incrementalBase = out[0];
        c.element.incrementalList = ListDisplacements;
        done = 1;
    }
    while (done < n) {
        // At the end of the input the peeked -1 masks to 0x7F, which is not the announcer, so
        // readPoint gets to report the end.
        if ((chrPeekByte() & 0x7F) == ModeAnnouncer) {
            chrNextByte();
            BitStream s{0, 0};
            uint32_t mode = 0;
            if (readStreamBits(s, 6, &mode) == 0)
                return ErrInsufficientData;
            // Announcing the mode already in force keeps its scale; only a change starts afresh.
            if (int32_t(mode) != c.pointListMode[0])
                resetIncrementalState(c, int32_t(mode));
            if (int32_t(mode) != DisplacementMode) {
                c.element.incrementalList = ListIncremental;
                // Makes the points start on a new byte after the mode byte.
                c.pointListBitsLeft = 0;
                return readIncrementalPoints(c, n, out, done);
            }
            // Displacement mode was announced: the list goes on with whole basic format points.
            continue;
        }
        VdcPoint d{};
        const int r = readPoint(&d);
        if (r < 0)
            return r;
        if (r == 0)
            break;
        addDisplacement(c.incrementalBase, d);
        out[done++] = c.incrementalBase;
    }
    return done;
}

int chrReadPoints(int n, VdcPoint* out) { return readValueList(n, out, readPoint); }

int chrReadVdcs(int n, VdcValue* out) { return readValueList(n, out, readVdc); }

int chrReadEnums(int, int32_t* out) { return readBasicInteger(out); }

// Returns 1 with the last or only piece, 2 when more follows, 0 when there is no string or it has
// ended, or an error. chunkIndex 0 opens a string, a positive one continues it, and -1 asks for a
// single piece. The caller takes over the buffer, which is null for an empty piece.
int chrReadString(int chunkSize, int32_t* length, char** text, int chunkIndex)
{
    InterpreterContext& c = ctx();
    StringContinuation& s = c.element.string;
    *length = 0;
    *text = nullptr;
    if (chunkSize <= 0)
        return ErrParsing;
    if (chunkIndex <= 0) {
        s.continued = 0;
        s.remaining = 0;
        const int b = chrPeekByte();
        if (c.input.substitutionPending && (b == Escape || b == StringStart8))
            return ErrIllegalData;
        const int r = takeStringStart();
        if (r <= 0)
            return r;
        s.continued = 1;   // nesting depth of the open string
    } else if (s.continued == 0) {
        return 0;
    }
    char* buffer = nullptr;
    int32_t capacity = 0;
    int32_t filled = 0;
    int result = 1;
    auto append = [&](int b) {
        if (filled >= capacity) {
            // Doubles from 64 up to chunkSize, with one more byte for the terminator: for
            // chunkSize 100 the capacities are 64 and 100. Growth stops at chunkSize, so callers
            // must see filled below it first.
            int64_t grown = capacity ? int64_t(capacity) * 2 : 64;
            if (grown > chunkSize)
                grown = chunkSize;
            char* larger = static_cast<char*>(kqr_realloc(buffer, size_t(grown) + 1));
            if (!larger)
                return false;
            buffer = larger;
            capacity = int32_t(grown);
        }
        buffer[filled++] = char(b);
        return true;
    };
    // The second byte of an escape pair that did not fit the last chunk.
    if (chunkIndex > 0 && s.remaining > 0) {
        // Stored as the byte plus one, so that 0 can mean that nothing is pending.
        if (!append(s.remaining - 1))
            result = ErrOutOfMemory;
        s.remaining = 0;
    }
    while (result == 1) {
        // Checked before the end delimiter is looked for. With chunkSize 4, the text ABCD gives 2,
        // and the next call takes the delimiter and returns 1 with length 0.
        if (filled >= chunkSize) {
            result = 2;
            break;
        }
        const int b = chrGetByte();
        if (b < 0) {
            result = ErrInsufficientData;
            break;
        }
        int second = -1;
        const int d = delimiterAfter(b, &second);
        // Only the end of the outermost string is dropped; delimiters of nested strings are kept
        // as part of the text.
        if (d == 1 && s.continued == 1) {
            s.continued = 0;
            break;
        }
        if (d == 1)
            --s.continued;
        if (d == 2)
            ++s.continued;
        if (!append(b)) {
            result = ErrOutOfMemory;
            break;
        }
        if (second >= 0) {
            if (filled < chunkSize) {
                if (!append(second))
                    result = ErrOutOfMemory;
            } else {
                s.remaining = second + 1;
            }
        }
    }
    // No continuation follows a call with -1, so the rest is skipped now: ABCDEF with chunkSize 4
    // gives ABCD and 1.
    if (result == 2 && chunkIndex == -1) {
        result = skipString() == 0 ? 1 : ErrInsufficientData;
        s.continued = 0;
        s.remaining = 0;
    }
    // A failed read closes the string too, so a continuation call finds nothing to resume.
    if (result < 0) {
        kqr_free(buffer);
        s.continued = 0;
        return result;
    }
    if (buffer)
        buffer[filled] = '\0';
    *length = filled;
    *text = buffer;
    return result;
}

// Reads one row of at most bytesPerRow bytes per call. Returns 2 when another row follows, 1 for
// the last, 0 when there is no data, or an error; chunkIndex works as in chrReadString. bitCount
// is smaller than a full row when the string ends early.
int chrReadBitmap(int bytesPerRow, int32_t* bitCount, uint8_t** buffer, int chunkIndex)
{
    InterpreterContext& c = ctx();
    BitmapReadState& bm = c.bitmap;
    *bitCount = 0;
    *buffer = nullptr;
    if (chunkIndex > 0 && !bm.open) {
        consoleMessage("micbmap: bad call - not in bitmap\n");
        return 0;
    }
    // The upper limit keeps the bits of a row within the int32_t that *bitCount holds.
    if (bytesPerRow <= 0 || bytesPerRow > INT32_MAX / 8)
        return ErrParsing;
    if (chunkIndex <= 0) {
        bm.open = 0;
        bm.bitOffset = 0;
        const int r = takeStringStart();
        if (r <= 0)
            return r;
    } else {
        // Cleared until this row proves that another one follows, so an early return leaves no
        // open bitmap behind.
        bm.open = 0;
    }
    const int64_t rowBits = int64_t(bytesPerRow) * 8;
    int32_t capacity = 0;
    uint8_t* bytes = nullptr;
    int64_t bits = 0;
    int result = 1;
    // Six bits a byte: a row may end inside a byte; the rest of that byte
    // begins the next row.
    uint32_t carry = uint32_t(bm.bitOffset >> 8);
    // The low byte holds the number of unread bits, the rest the six-bit value. A row of 8 bits
    // uses 6 bits of one byte and 2 of the next, leaving 4 for the following row.
    int carried = bm.bitOffset & 0xFF;
    bm.bitOffset = 0;
    for (;;) {
        if (bits == rowBits) {
            const int b = chrPeekByte();
            if (isDataByte(b) || carried > 0) {
                // A single-row call drops the leftover bits and consumes further data bytes until
                // the end delimiter.
                if (chunkIndex == -1) {
                    carried = 0;
                    if (isDataByte(b)) {
                        chrNextByte();
                        continue;
                    }
                }
                if (carried > 0 || isDataByte(b)) {
                    bm.open = 1;
                    bm.bitOffset = int32_t((carry << 8) | uint32_t(carried));
                    result = 2;
                    break;
                }
            }
            int second = -1;
            const int e = chrGetByte();
            if (e >= 0 && delimiterAfter(e, &second) == 1)
                break;
            result = ErrInsufficientData;
            break;
        }
        if (carried == 0) {
            const int b = chrGetByte();
            if (b < 0) {
                result = ErrInsufficientData;
                break;
            }
            int second = -1;
            // A byte without data inside a row must end the string; the row is then short but
            // valid.
            if (!isDataByte(b)) {
                if (delimiterAfter(b, &second) != 1)
                    result = ErrInsufficientData;
                break;
            }
            carry = uint32_t(b & 0x3F);
            carried = 6;
        }
        const int at = int(bits / 8);
        if (at >= capacity) {
            // Grows in steps of 512 up to the row size, so a short row in the data does not cost a
            // full buffer.
            int64_t grown = int64_t(capacity) + 512;
            if (grown > bytesPerRow)
                grown = bytesPerRow;
            auto* larger = static_cast<uint8_t*>(kqr_realloc(bytes, size_t(grown)));
            if (!larger) {
                result = ErrOutOfMemory;
                break;
            }
            // Must be zeroed, since the loop below only sets bits and does not clear them.
            std::memset(larger + capacity, 0, size_t(grown - capacity));
            bytes = larger;
            capacity = int32_t(grown);
        }
        --carried;
        // The highest bit comes first on both sides: bit 9 of the row lands in byte 1 under mask
        // 0x40.
        if ((carry >> carried) & 1)
            bytes[at] = uint8_t(bytes[at] | (0x80 >> (bits % 8)));
        ++bits;
    }
    if (result < 0 || bits == 0) {
        kqr_free(bytes);
        bm.open = 0;
        // Without bits there is no buffer to hand over. On a first row that means no data (0), on
        // a later one that the bitmap ended (1).
        return result < 0 ? result : (chunkIndex <= 0 ? 0 : 1);
    }
    *bitCount = int32_t(bits);
    *buffer = bytes;
    return result;
}

// Has to run after the header and before chrReadColrList, because chrReadHeader clears the
// initialised mark. Coding type -1 makes the first read take the type from the data.
int chrSetupColrList(int localPrecision, int cellRepresentationMode)
{
    ColourListState& list = ctx().colourList;
    list.initialised = 1;
    list.localPrecision = localPrecision;
    list.representationMode = cellRepresentationMode;
    list.runRemaining = 0;
    list.codingType = -1;
    list.streamByte = 0;
    list.streamBitsLeft = 0;
    return 0;
}

int chrReadColrList(int n, CgmColour* out)
{
    InterpreterContext& c = ctx();
    ColourListState& list = c.colourList;
    if (!list.initialised) {
        consoleMessage("micclist: clist_curr_rl_mode: not initialed\n");
        return 0;
    }
    if (list.codingType < 0) {
        int32_t type = 0;
        const int r = readBasicInteger(&type);
        if (r <= 0)
            return r;
        if (type < 0 || type > 3)
            return ErrUnrecognizedElement;
        list.codingType = type;
    }
    // Types 1 and 3 pack colours into a bit stream, types 2 and 3 follow each colour with a repeat
    // count, and type 0 does neither.
    const bool packed = list.codingType == 1 || list.codingType == 3;
    const bool runs = list.codingType >= 2;
    BitStream stream{list.streamByte, list.streamBitsLeft};
    int done = 0;
    while (done < n) {
        // A run may outlast the call: with a count of 5 and n = 3, three colours go out now and
        // two at the start of the next call.
        if (runs && list.runRemaining > 0) {
            out[done++] = list.runColour;
            --list.runRemaining;
            continue;
        }
        CgmColour colour{};
        // The count before this colour was a whole basic integer, so a packed run colour starts on
        // a new byte.
        if (runs)
            stream = BitStream{0, 0};
        const int r = readListColour(c, packed, stream, &colour);
        if (r < 0)
            return r;
        if (r == 0)
            break;
        if (!runs) {
            out[done++] = colour;
            continue;
        }
        int32_t count = 0;
        const int k = readBasicInteger(&count);
        if (k < 0)
            return k;
        if (k == 0)
            return ErrInsufficientData;
        list.runColour = colour;
        // A count of zero or less yields no colours, and the loop goes on to the next pair.
        list.runRemaining = count > 0 ? count : 0;
    }
    list.streamByte = stream.byte;
    list.streamBitsLeft = stream.bitsLeft;
    return done;
}

int chrReadElementList(ElementListSink sink, void* user)
{
    // Only the two-byte ESC "X" opens this list. A wrong start returns before the sink has been
    // called at all.
    if (chrPeekByte() != Escape)
        return ErrIllegalData;
    chrNextByte();
    if (chrPeekByte() != 'X')
        return ErrIllegalData;
    chrNextByte();
    if (sink)
        sink(0, 0, user);
    int handed = 0;
    int error = 0;
    for (;;) {
        const int b = chrPeekByte();
        if (b < 0) {
            error = ErrInsufficientData;
            break;
        }
        if (b == Escape) {
            chrNextByte();
            if (chrPeekByte() != '\\')
                error = ErrIllegalData;
            else
                chrNextByte();
            break;
        }
        int cls = 0;
        int id = 0;
        // A data byte here begins the number of an element set, which goes to elementCodeOf under
        // class -1 to keep it apart from real classes.
        if (isDataByte(b)) {
            int32_t set = 0;
            const int r = readBasicInteger(&set);
            if (r < 0) {
                error = r;
                break;
            }
            cls = -1;
            id = set;
        } else {
            chrNextByte();
            const int low = b & 0x7F;
            if (!singleByteOpcode(low, &cls, &id)) {
                const int second = chrGetByte();
                if (!startsTwoByteOpcode(low) || second < 0 || !twoByteOpcode(low, second & 0x7F, &cls, &id)) {
                    error = ErrUnrecognizedElement;
                    break;
                }
            }
        }
        if (sink)
            sink(1, elementCodeOf(cls, id), user);
        ++handed;
    }
    // Also sent after an error, so a sink that saw the opening call gets a closing one.
    if (sink)
        sink(2, error, user);
    return error ? error : handed;
}
