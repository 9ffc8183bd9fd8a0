/*
 * Turns the text of a clear-text metafile into element codes and parameter values. ctxReadHeader
 * picks the next element, the ctxRead functions take its parameters in order from one shared input
 * position, and ctxEndElement passes over what is left. The state between calls lives in the
 * current InterpreterContext. A parameter reader that meets the element's terminator leaves it
 * unread and sets ElementEndSeen; ctxReadHeader later steps over that byte. The single-value
 * readers answer 1 for a value, 0 when nothing is there and a negative code for an error; strings
 * and bitmaps add 2 for "more to come".
 */
#include "interpreter/readers/clear_text_reader.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "interpreter/readers/reader_table.h"
#include "interpreter/records/console.h"
#include "interpreter/records/alloc.h"
#include "interpreter/records/element_codes.h"
#include "interpreter/records/errors.h"
#include "interpreter/loop/element_loop.h"
#include "interpreter/readers/clear_text_lexer.h"
#include "interpreter/readers/enum_keywords.h"
#include "interpreter/readers/value_list.h"

namespace {

// A context must be current before any reader is called, because the pointer is dereferenced
// without a test.
InterpreterContext& ctx() { return *currentContext(); }

// True while the terminator has been met but is still the next input byte. It stays true until
// ctxReadHeader consumes that byte, so later reads of the same element can stop early.
bool elementEndSeen(const InterpreterContext& c) { return (c.element.separatorFlags & ElementEndSeen) != 0; }

// Accepts hexadecimal digits in either case and gives -1 for other bytes. The result can be as
// high as 15, so a caller working in a smaller base has to compare it with that base itself.
int digitValue(int b)
{
    if (b >= '0' && b <= '9')
        return b - '0';
    if (b >= 'A' && b <= 'F')
        return b - 'A' + 10;
    if (b >= 'a' && b <= 'f')
        return b - 'a' + 10;
    return -1;
}

// Characters that end a list of numbers without being read: the start of a
// string or of a point, or a closing parenthesis left to the point reader.
bool endsNumberList(int b) { return b == '"' || b == '\'' || b == '(' || b == ')'; }

// One integer: optional sign, decimal digits or base "#" digits of the base
// (2..16). 1, 0 when nothing is there, -51 for anything else or a value
// outside 32 bits.
int readInteger(InterpreterContext& c, int32_t* out)
{
    // Nothing has been consumed as a value at this point, so a 0 result leaves a string or
    // parenthesis for the reader that expects it.
    int b = clearTextTokenStart(c);
    if (b < 0 || endsNumberList(b))
        return 0;
    bool negative = false;
    if (b == '+' || b == '-') {
        negative = b == '-';
        advanceInputByte(c);
        b = peekInputByte(c);
    }
    // The negative range reaches one further than the positive one: -2147483648 is accepted,
    // 2147483648 is not. The sum is kept in 64 bits so that the comparison happens before any
    // wrap.
    const uint64_t limit = negative ? uint64_t(INT32_MAX) + 1 : uint64_t(INT32_MAX);
    uint64_t value = 0;
    int base = 10;
    int digits = 0;
    bool based = false;
    bool bad = false;
    // A faulty token is still read to its end, so the next read starts at a new token and not in
    // the middle of this one. Underscores are passed over: 1_000 gives 1000.
    while (!isTokenEnd(b)) {
        // The digits so far become the base and counting starts again. For 16#FF the value 16
        // turns into the base, then 15 * 16 + 15 gives 255. Resetting digits makes "16#" with
        // nothing behind it an error.
        if (b == '#' && !based && digits > 0 && value >= 2 && value <= 16) {
            base = int(value);
            based = true;
            value = 0;
            digits = 0;
        } else if (b != '_') {
            const int d = digitValue(b);
            // The digit is checked against the base in force, so 8#9 is refused. Once bad is set
            // the value is no longer updated, which keeps it from overflowing on very long input.
            if (d < 0 || d >= base)
                bad = true;
            else if (!bad && (value = value * uint64_t(base) + uint64_t(d)) > limit)
                bad = true;
            ++digits;
        }
        advanceInputByte(c);
        b = peekInputByte(c);
    }
    // The terminator is noted but not read, so that ctxEndElement and later reads know the element
    // is over.
    if (b >= 0 && (ClearTextClass[b] & CharElementEnd))
        c.element.separatorFlags |= ElementEndSeen;
    if (bad || digits == 0)
        return ErrIllegalData;
    *out = negative ? int32_t(-int64_t(value)) : int32_t(value);
    return 1;
}

// Powers of ten up to 1e22 are exact in a double, so the table adds no rounding of its own;
// std::pow covers larger exponents and may return infinity, which readReal allows for.
double powerOfTen(int e)
{
    static const double exact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (e >= 0 && e <= 22)
        return exact[e];
    return std::pow(10.0, e);
}

// One real: sign, digits, ".", digits, and "E" or "e" with a signed
// exponent. 1, 0 when nothing is there, -51 for a lone sign or a value no
// 32-bit real holds, -13 for another character.
int readReal(InterpreterContext& c, float* out)
{
    int b = clearTextTokenStart(c);
    if (b < 0 || endsNumberList(b))
        return 0;
    bool negative = false;
    if (b == '+' || b == '-') {
        negative = b == '-';
        advanceInputByte(c);
        b = peekInputByte(c);
    }
    // Digits are collected as an integer and the decimal point is kept in scale, so rounding is
    // left to the conversion and scaling at the end. 12.5E1 gives mantissa 125, scale -1 and
    // exponent 1.
    uint64_t mantissa = 0;
    int scale = 0;        // decimal exponent of the mantissa
    int digits = 0;
    int exponent = 0;
    int exponentDigits = 0;
    bool exponentNegative = false;
    int part = 0;         // 0 whole, 1 fraction, 2 exponent
    bool bad = false;
    while (!isTokenEnd(b)) {
        if (b >= '0' && b <= '9') {
            const int d = b - '0';
            if (part == 2) {
                // Growth stops once the exponent has six digits, so it cannot overflow an int.
                // That is already far outside the range of a double, so the outcome does not
                // change.
                if (exponent < 100000)
                    exponent = exponent * 10 + d;
                ++exponentDigits;
            } else {
                // Below 1e18 another digit still fits in 64 bits. Beyond that, fraction digits are
                // dropped without touching scale, since they lie below the precision kept.
                if (mantissa < 1000000000000000000ull) {
                    mantissa = mantissa * 10 + uint64_t(d);
                    if (part == 1)
                        --scale;
                } else if (part == 0) {
                    ++scale;  // whole digits past 19 only move the point
                }
                ++digits;
            }
        } else if (b == '.' && part == 0) {
            part = 1;
        } else if ((b == 'E' || b == 'e') && part < 2 && digits > 0) {
            // An exponent needs a digit before it, so "E5" alone is an illegal character.
            part = 2;
            advanceInputByte(c);
            b = peekInputByte(c);
            if (b == '+' || b == '-') {
                exponentNegative = b == '-';
                advanceInputByte(c);
                b = peekInputByte(c);
            }
            // b already holds the byte after the "E" or its sign; falling through to the advance
            // below would lose the first exponent digit.
            continue;
        } else if (b != '_') {
            bad = true;
        }
        advanceInputByte(c);
        b = peekInputByte(c);
    }
    if (b >= 0 && (ClearTextClass[b] & CharElementEnd))
        c.element.separatorFlags |= ElementEndSeen;
    // An illegal character is reported ahead of missing digits, so a token with both faults gives
    // the character error.
    if (bad)
        return ErrIllegalNumberChar;
    if (digits == 0 || (part == 2 && exponentDigits == 0))
        return ErrIllegalData;
    // Joins the position of the point with the written exponent: for 12.5E1, -1 + 1 = 0, and the
    // value is 125.
    const int power = scale + (exponentNegative ? -exponent : exponent);
    double value = double(mantissa);
    // Zero is left alone because 0 times an infinite power would be NaN. Negative powers divide by
    // the positive power, which is exact up to 22, whereas 0.1 and its like have no exact double.
    if (mantissa != 0)
        value = power < 0 ? value / powerOfTen(-power) : value * powerOfTen(power);
    // Written as a negated comparison so that NaN is refused together with infinity and values
    // that are too large. Very small values are not an error; they round towards zero.
    if (!(value <= FLT_MAX))
        return ErrIllegalData;
    *out = float(negative ? -value : value);
    return 1;
}

// The form of a coordinate follows the VDC type in force, not the way the number is written. The
// kind is set before the read, so it is filled in even when the result is 0 or an error.
int readVdc(InterpreterContext& c, VdcValue* out)
{
    if (c.element.vdcType == 1) {
        out->kind = VdcReal;
        return readReal(c, &out->r);
    }
    out->kind = VdcInteger;
    return readInteger(c, &out->i);
}

// A point "(x, y)" or "x, y": 1, 0 when the list ends, or an error.
int readPoint(InterpreterContext& c, VdcPoint* out)
{
    int b = clearTextTokenStart(c);
    if (b < 0)
        return 0;
    // A closing parenthesis without an opening one is an error here, not the end of the list,
    // although the number readers stop at it quietly.
    if (b == ')')
        return ErrClearTextParenthesis;
    const bool parenthesis = b == '(';
    if (parenthesis)
        advanceInputByte(c);
    int r = readVdc(c, &out->x);
    // No first coordinate means the list has ended, unless "(" was already read: "()" is a
    // parenthesis error.
    if (r <= 0)
        return r < 0 ? r : (parenthesis ? ErrClearTextParenthesis : 0);
    r = readVdc(c, &out->y);
    if (r < 0)
        return r;
    // A point cannot be half present, so a missing y is an error even where a missing x would just
    // end the list.
    if (r == 0)
        return ErrOneVdcValue;
    if (!parenthesis)
        return 1;
    // The closing parenthesis may follow the element end only by mistake.
    b = elementEndSeen(c) ? -1 : skipClearTextSeparators(c);
    if (b != ')')
        return ErrClearTextParenthesis;
    advanceInputByte(c);
    return 1;
}

// Adapts a reader that takes the context to the one-argument callable readValueList expects. The
// context is looked up once for the whole list.
template <class T, class Read>
int readList(int n, T* out, Read read)
{
    InterpreterContext& c = ctx();
    return readValueList(n, out, [&c, read](T* value) { return read(c, value); });
}

// Works in place on ASCII letters and ignores the locale, so the outcome does not vary with the
// system. Element names are looked up in this form.
void toUpper(char* s)
{
    for (; *s; ++s)
        if (*s >= 'a' && *s <= 'z')
            *s = char(*s - 'a' + 'A');
}

// The lower-case counterpart, needed because enumeration keywords are stored in lower case and
// compared exactly.
void toLower(char* s)
{
    for (; *s; ++s)
        if (*s >= 'A' && *s <= 'Z')
            *s = char(*s - 'A' + 'a');
}

// Keywords that are element-list set names or attribute names, not
// elements: an element keyword never gives them.
bool isElement(int code) { return code >= 0 && code < EC_DRAWINGSET; }

// Forgets half-read strings, bitmaps and colour lists, so a continuation call cannot carry on data
// from the previous element. It runs at both the header and the end of an element.
void resetElementReads(InterpreterContext& c)
{
    c.element.string.remaining = 0;
    c.element.string.continued = 0;
    c.element.string.quote = 0;
    c.bitmap.open = 0;
    c.bitmap.bitOffset = 0;
    c.colourList.initialised = 0;
}

// Appends one byte to a string buffer that grows up to its limit.
bool appendByte(char** buffer, int32_t* capacity, int32_t filled, int limit, int b)
{
    // Capacity doubles from 64 and is capped at the limit: a limit of 100 gives 64, then 100. The
    // caller must keep filled below the limit, because a full buffer at its limit cannot grow.
    if (filled >= *capacity) {
        int64_t grown = *capacity ? int64_t(*capacity) * 2 : 64;
        if (grown > limit)
            grown = limit;
        // One byte beyond the capacity is reserved for the closing zero that ctxReadString writes.
        // When this fails, the old buffer still belongs to the caller, who has to free it.
        char* larger = static_cast<char*>(kqr_realloc(*buffer, size_t(grown) + 1));
        if (!larger)
            return false;
        *buffer = larger;
        *capacity = int32_t(grown);
    }
    (*buffer)[filled] = char(b);
    return true;
}

// Skips the rest of an open string to its closing quote; 0 or -35.
int skipStringRest(InterpreterContext& c, int quote)
{
    for (;;) {
        const int b = peekInputByte(c);
        if (b < 0)
            return ErrInsufficientData;
        advanceInputByte(c);
        if (b != quote)
            continue;
        // Two quotes in a row stand for one quote inside the string, so the search goes on after
        // the second. The single closing quote is consumed.
        if (peekInputByte(c) != quote)
            return 0;
        advanceInputByte(c);
    }
}

}  // namespace

void ctxDefaultPrecisions(InterpreterContext& c)
{
    PrecisionSet& p = c.metafilePrecision;
    p.colourIndexPrecision = 127;
    p.colourPrecision = 255;
    c.declaredReal.minimum = -32767.0f;
    c.declaredReal.maximum = 32767.0f;
    c.declaredReal.digits = 4;
    // The current and the default declarations start out equal.
    for (DeclaredVdcPrecision* d : {&c.declaredVdc, &c.defaultDeclaredVdc}) {
        d->integerMinimum = -32767;
        d->integerMaximum = 32767;
        d->realMinimum = 0.0f;
        d->realMaximum = 1.0f;
        d->realDigits = 4;
    }
    // No terminator is pending at the start; a leftover flag would make ctxReadHeader drop the
    // first byte of the input.
    c.element.separatorFlags = 0;
}

// Finds the next element keyword and stores its class, id and code in the context. An unknown
// keyword is stored as EC_UNKNOWN as well as reported, so the caller can pass over it with
// ctxEndElement.
int ctxReadHeader()
{
    InterpreterContext& c = ctx();
    ElementState& e = c.element;
    char token[TokenLimit + 1];
    int length = 0;
    for (;;) {
        // The terminator of the previous element is consumed here, and the flag is cleared with
        // it; otherwise the parameter reads of the new element would take it as already finished.
        if (e.separatorFlags & ElementEndSeen) {
            advanceInputByte(c);
            e.separatorFlags &= ~ElementEndSeen;
        }
        const int b = skipClearTextSeparators(c);
        if (b < 0)
            return ErrUnexpectedEof;
        // Taken after the separators, so the position is that of the keyword itself. A pass that
        // finds an empty element sets it again.
        e.headerStart = e.byteCounter;
        e.elementStart = e.byteCounter;
        length = readClearTextToken(c, token);
        // An empty token at a terminator is an element with nothing in it, as in ";;", and the
        // loop goes round to step over it.
        if (length > 0 || !(e.separatorFlags & ElementEndSeen))
            break;
    }
    resetElementReads(c);
    e.refused = 0;
    if (length == 0) {
        // A character that cannot start a keyword is taken as the
        // unknown element, so the loop moves on.
        advanceInputByte(c);
    }
    toUpper(token);
    int cls = 0;
    int id = 0;
    int code = EC_UNKNOWN;
    // Three cases end as unknown: a keyword longer than the token buffer, one the table lacks, and
    // one that names a set or attribute and not an element.
    if (length > TokenLimit || !lookupElementName(token, &cls, &id, &code) || !isElement(code)) {
        e.cls = -1;
        e.id = -99;
        e.code = EC_UNKNOWN;
        return ErrUnrecognizedElement;
    }
    e.cls = int16_t(cls);
    e.id = int16_t(id);
    e.code = ElementCode(code);
    // A negative answer marks the element as refused, but the header itself was read, so the
    // result is still 0.
    if (rsxstc() < 0)
        e.refused = 1;
    return 0;
}

// Moves to the terminator and leaves it unread for ctxReadHeader. Leftover data is reported
// through vrnError when the element was executed, and the result stays 0 because reading can go
// on.
int ctxEndElement(int executed)
{
    InterpreterContext& c = ctx();
    resetElementReads(c);
    if (elementEndSeen(c))
        return 0;
    int passed = 0;
    int b = skipClearTextSeparators(c);
    for (;;) {
        if (b < 0)
            return ErrUnexpectedEof;
        if (ClearTextClass[b] & CharElementEnd) {
            c.element.separatorFlags |= ElementEndSeen;
            break;
        }
        // A quoted string is passed as a whole, so a terminator character inside it does not end
        // the element.
        if (b == '"' || b == '\'') {
            advanceInputByte(c);
            if (skipStringRest(c, b) != 0)
                return ErrUnexpectedEof;
        } else {
            advanceInputByte(c);
        }
        ++passed;
        b = skipClearTextSeparators(c);
    }
    if (executed && passed > 0)
        vrnError(ErrTooMuchData);
    return 0;
}

int ctxReadInts(int n, int32_t* out) { return readList(n, out, readInteger); }

// The width is ignored: a number in clear text ends at its own delimiter. The same holds for the
// other precision arguments below.
int ctxReadIntsPrec(int, int32_t* out) { return readInteger(ctx(), out); }

// Reads through the signed reader, so values above 2147483647 are refused. The output is written
// only on success.
int ctxReadUintsPrec(int, uint32_t* out)
{
    int32_t v = 0;
    const int r = readInteger(ctx(), &v);
    if (r == 1)
        *out = uint32_t(v);
    return r;
}

int ctxReadIndexes(int32_t* out) { return readInteger(ctx(), out); }

int ctxReadName(int32_t* out) { return readInteger(ctx(), out); }

int ctxReadReals(int n, float* out) { return readList(n, out, readReal); }

int ctxReadSignedPrec(int, int32_t* out) { return readInteger(ctx(), out); }

int ctxReadUnsignedPrec(int precision, uint32_t* out) { return ctxReadUintsPrec(precision, out); }

int ctxReadPoints(int n, VdcPoint* out) { return readList(n, out, readPoint); }

int ctxReadVdcs(int n, VdcValue* out) { return readList(n, out, readVdc); }

// Gives 0 when no keyword is present, including at a string or point, which stays unread for the
// next reader.
int ctxReadEnums(int kind, int32_t* out)
{
    InterpreterContext& c = ctx();
    char token[TokenLimit + 1];
    const int length = readClearTextToken(c, token);
    if (length < 0)
        return 0;
    if (length == 0) {
        const int b = peekInputByte(c);
        return b < 0 || endsNumberList(b) ? 0 : ErrInvalidEnum;
    }
    // The buffer cannot hold the whole keyword, so a comparison could match a shortened form; the
    // token is refused instead.
    if (length > TokenLimit)
        return ErrInvalidEnum;
    toLower(token);
    return enumKeywordValue(kind, token, out);
}

// Reads a quoted string in pieces of at most chunkSize bytes. Index 0 starts it, a positive index
// continues it after a result of 2, and -1 takes one piece and discards the rest. The buffer
// passes to the caller. An empty string gives 1 with length 0 and a null text.
int ctxReadString(int chunkSize, int32_t* length, char** text, int chunkIndex)
{
    InterpreterContext& c = ctx();
    StringContinuation& s = c.element.string;
    *length = 0;
    *text = nullptr;
    if (chunkSize <= 0)
        return ErrParsing;
    if (chunkIndex <= 0) {
        s.quote = 0;
        s.remaining = 0;
        const int b = clearTextTokenStart(c);
        if (b != '"' && b != '\'')
            return 0;
        advanceInputByte(c);
        s.quote = b;
    } else if (s.quote == 0) {
        // No string is open, either because none was started or because its closing quote has been
        // read.
        return 0;
    }
    const int quote = s.quote;
    char* buffer = nullptr;
    int32_t capacity = 0;
    int32_t filled = 0;
    int result = 1;
    // A doubled quote met with the chunk full was taken whole: its quote
    // starts this piece (remaining counts it).
    if (s.remaining > 0 && chunkIndex != -1) {
        if (!appendByte(&buffer, &capacity, filled, chunkSize, quote)) {
            s.quote = 0;
            s.remaining = 0;
            return ErrOutOfMemory;
        }
        ++filled;
    }
    s.remaining = 0;
    for (;;) {
        int b = peekInputByte(c);
        if (b < 0) {
            result = ErrInsufficientData;
            break;
        }
        // The quote is tested before the full buffer, so a string that fits exactly ends with 1:
        // 'abc' with chunkSize 3 needs no second, empty piece.
        if (b == quote) {
            advanceInputByte(c);
            if (peekInputByte(c) != quote) {
                s.quote = 0;
                break;
            }
            // Both quotes are consumed although neither fits. With chunkSize 3, 'abc''d' gives abc
            // and 2, then 'd and 1. For a doubled quote that fits, the code below stores one and
            // steps over the second.
            if (filled == chunkSize) {
                advanceInputByte(c);
                s.remaining = 1;
                result = 2;
                break;
            }
        }
        if (filled == chunkSize) {
            result = 2;
            break;
        }
        if (!appendByte(&buffer, &capacity, filled, chunkSize, b)) {
            result = ErrOutOfMemory;
            break;
        }
        ++filled;
        advanceInputByte(c);
    }
    // In the single-call form the text is cut at chunkSize, but the input still moves past the
    // closing quote, so the next parameter is read from the right place.
    if (result == 2 && chunkIndex == -1) {
        result = skipStringRest(c, quote) == 0 ? 1 : ErrInsufficientData;
        s.quote = 0;
        s.remaining = 0;
    }
    if (result < 0) {
        kqr_free(buffer);
        s.quote = 0;
        s.remaining = 0;
        return result;
    }
    if (buffer)
        buffer[filled] = '\0';
    *length = filled;
    *text = buffer;
    return result;
}

// Reads hexadecimal digits as one row of at most bytesPerRow bytes. A result of 2 means another
// digit follows and the next call, with a positive index, takes the next row; -1 keeps the first
// row and drops the surplus. The buffer belongs to the caller.
int ctxReadBitmap(int bytesPerRow, int32_t* bitCount, uint8_t** buffer, int chunkIndex)
{
    InterpreterContext& c = ctx();
    BitmapReadState& bm = c.bitmap;
    *bitCount = 0;
    *buffer = nullptr;
    if (chunkIndex > 0 && !bm.open) {
        consoleMessage("mitbmap: bad call - not in bitmap\n");
        return 0;
    }
    bm.open = 0;
    // The upper bound keeps the bit count, eight per byte, within 32 bits.
    if (bytesPerRow <= 0 || bytesPerRow > INT32_MAX / 8)
        return ErrParsing;
    if (elementEndSeen(c))
        return chunkIndex <= 0 ? 0 : 1;
    const int64_t rowNibbles = int64_t(bytesPerRow) * 2;
    int32_t capacity = 0;
    uint8_t* bytes = nullptr;
    int64_t nibbles = 0;
    int result = 1;
    for (;;) {
        const int b = peekInputByte(c);
        if (b < 0) {
            result = nibbles == 0 && chunkIndex <= 0 ? 0 : 1;
            break;
        }
        if ((ClearTextClass[b] & CharSeparator) || b == '_') {
            advanceInputByte(c);
            continue;
        }
        if (ClearTextClass[b] & CharElementEnd) {
            c.element.separatorFlags |= ElementEndSeen;
            break;
        }
        const int d = digitValue(b);
        if (d < 0) {
            result = ErrIllegalData;
            break;
        }
        // The row is full, but 2 is returned only once a further digit is seen. That digit stays
        // unread and opens the next row.
        if (nibbles == rowNibbles) {
            if (chunkIndex == -1) {
                advanceInputByte(c);
                continue;
            }
            bm.open = 1;
            result = 2;
            break;
        }
        const int32_t at = int32_t(nibbles / 2);
        if (at >= capacity) {
            int64_t grown = int64_t(capacity) + 512;
            if (grown > bytesPerRow)
                grown = bytesPerRow;
            auto* larger = static_cast<uint8_t*>(kqr_realloc(bytes, size_t(grown)));
            if (!larger) {
                result = ErrOutOfMemory;
                break;
            }
            // Digits are combined with OR, so new bytes must start at zero. It also leaves the low
            // half of the last byte zero after an odd number of digits.
            std::memset(larger + capacity, 0, size_t(grown - capacity));
            bytes = larger;
            capacity = int32_t(grown);
        }
        // The first digit of a pair goes into the high half: A5F becomes the bytes A5 and F0, with
        // a bit count of 12.
        bytes[at] = uint8_t(bytes[at] | (nibbles % 2 ? d : d << 4));
        ++nibbles;
        advanceInputByte(c);
    }
    // A row without digits yields no buffer. On an error, digits already collected are dropped
    // too.
    if (result < 0 || nibbles == 0) {
        kqr_free(bytes);
        return result < 0 ? result : (chunkIndex <= 0 ? 0 : 1);
    }
    *bitCount = int32_t(nibbles * 4);
    *buffer = bytes;
    return result;
}

// Must be called before ctxReadColrList within the same element, as the header and the end of an
// element both clear the initialised mark.
int ctxSetupColrList(int localPrecision, int cellRepresentationMode)
{
    ColourListState& list = ctx().colourList;
    list.initialised = 1;
    list.localPrecision = localPrecision;
    list.representationMode = cellRepresentationMode;
    list.runRemaining = 0;
    return 0;
}

int ctxReadColrList(int n, CgmColour* out)
{
    InterpreterContext& c = ctx();
    if (!c.colourList.initialised) {
        consoleMessage("mitclist: not initialized\n");
        return 0;
    }
    const ReaderTable& t = *c.readers;
    const int precision = c.colourList.localPrecision;
    // Colours go through the reader table of the context, using the precision stored at setup.
    return readValueList(n, out, [&t, precision](CgmColour* colour) { return t.readDirectColr(precision, colour); });
}

// The sink may be null; keywords are still read and counted. When a sink is given and the opening
// quote was found, it gets its closing call even if the input ends early.
int ctxReadElementList(ElementListSink sink, void* user)
{
    InterpreterContext& c = ctx();
    const int quote = clearTextTokenStart(c);
    if (quote != '"' && quote != '\'')
        return ErrStringMissing;
    advanceInputByte(c);
    if (sink)
        sink(0, 0, user);
    int handed = 0;
    int error = 0;
    char token[TokenLimit + 1];
    for (;;) {
        int b = peekInputByte(c);
        if (b < 0) {
            error = ErrInsufficientData;
            break;
        }
        if (b == quote) {
            advanceInputByte(c);
            break;
        }
        // Skipping these characters first means a token has at least one character that counts, so
        // no empty keyword is handed over.
        if ((ClearTextClass[b] & CharSeparator) || b == '_' || b == '$') {
            advanceInputByte(c);
            continue;
        }
        int length = 0;
        while (b >= 0 && b != quote && !(ClearTextClass[b] & CharSeparator)) {
            // "_" and "$" are ignored inside a keyword, so line_type is looked up as LINETYPE. The
            // length keeps counting after the buffer is full, which lets the test below recognise
            // a keyword that is too long.
            if (b != '_' && b != '$') {
                if (length < TokenLimit)
                    token[length] = char(b);
                ++length;
            }
            advanceInputByte(c);
            b = peekInputByte(c);
        }
        token[length < TokenLimit ? length : TokenLimit] = '\0';
        toUpper(token);
        int cls = 0;
        int id = 0;
        int code = -1;
        // Set and attribute names are accepted here, unlike in ctxReadHeader. An unknown keyword
        // is passed on as -1 and does not stop the list.
        if (length > TokenLimit || !lookupElementName(token, &cls, &id, &code))
            code = -1;
        if (sink)
            sink(1, code, user);
        ++handed;
    }
    if (sink)
        sink(2, error, user);
    return error ? error : handed;
}
