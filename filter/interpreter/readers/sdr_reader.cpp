/*
 * Reads the members of a structured data record held in memory, using the current context's reader
 * table. misdr_begin saves the reader state and points the input at the record, misdr_next reads a
 * member's type and count, the get functions take its values, and misdr_end puts everything back.
 * The shared state is sdrMember, whose left field says how many values remain and is lowered by
 * each successful read. The read functions are the same operations, with strings, bit strings and
 * points delivered into the caller's own buffer.
 */
#include "interpreter/readers/sdr_reader.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "interpreter/mapping/vdc_mapping.h"
#include "interpreter/readers/clear_text_lexer.h"
#include "interpreter/readers/input.h"
#include "interpreter/records/alloc.h"
#include "interpreter/records/console.h"
#include "interpreter/records/errors.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/readers/reader_table.h"
#include "interpreter/records/output_state.h"

namespace {

InterpreterContext& ctx() { return *currentContext(); }
const ReaderTable& rd() { return *ctx().readers; }

// What one read took from the context and gives back at its end: the
// depths of the two save stacks it pushed onto, and the reader state that
// lives outside the element state.
struct OpenRead {
    // misdr_end unwinds only while this context is the current one.
    InterpreterContext* context;
    // The depths are those before misdr_begin pushed anything, so unwinding down to them also
    // removes entries left by reads inside the record.
    int32_t inputDepth;
    int32_t elementDepth;
    // The outer record's member, so that its remaining count is still right after a nested record
    // has been read.
    SdrMember member;
    int32_t elementError;
    ColourListState colourList;
    BitmapReadState bitmap;
};

// The limit covers the open reads of all contexts together, as g_reads is one stack and not one
// per context.
constexpr int MaxNestedReads = 16;
OpenRead g_reads[MaxNestedReads];
int g_readCount = 0;

bool oneOf(int32_t type, std::initializer_list<int32_t> types)
{
    for (int32_t t : types)
        if (type == t)
            return true;
    return false;
}

// The type and count checks every reader starts with: 0 to go on, else -1
// after the line on standard output. The count line names countType when
// one is given, else the member's type.
int checkMember(const char* typeName, const char* countName, std::initializer_list<int32_t> types,
                int32_t countType = 0)
{
    const SdrMember& m = ctx().sdrMember;
    char text[96];
    if (!oneOf(m.type, types)) {
        std::snprintf(text, sizeof text, "%s: type error: type=%ld\n", typeName, long(m.type));
        consoleMessage(text);
        return -1;
    }
    // A member announced with count 0 ends up here on its first read, as does one whose values
    // have all been taken.
    if (m.left <= 0) {
        std::snprintf(text, sizeof text, "%s: count error: type=%ld\n", countName, long(countType ? countType : m.type));
        consoleMessage(text);
        return -1;
    }
    return 0;
}

// Only a positive result uses up a value; after 0 or an error the count stays as it was. A result
// of 2 from a string or bitmap read also counts as one value.
void took(int r)
{
    if (r > 0)
        --ctx().sdrMember.left;
}

// A clear-text enumeration is written as its name; the caller matches it,
// since the record does not say which enumeration it belongs to.
int readEnumName(int maxChars, int32_t* textLength, char* text, int32_t* value)
{
    char token[TokenLimit + 1];
    const int length = readClearTextToken(ctx(), token);
    // No token means no value: the caller gets 0 and the member's count is untouched.
    if (length < 0)
        return 0;
    if (length == 0)
        return ErrInvalidEnum;
    // The length can exceed what token holds, so it is cut to TokenLimit and then to maxChars.
    // With maxChars 8, a 12-character name that fits the token yields its first 8 characters. No
    // terminator is written; the caller goes by textLength.
    int kept = length < TokenLimit ? length : TokenLimit;
    if (kept > maxChars)
        kept = maxChars > 0 ? maxChars : 0;
    if (kept > 0)
        std::memcpy(text, token, size_t(kept));
    *textLength = kept;
    *value = 0;
    took(1);
    return 1;
}

}  // namespace

int misdr_begin(int32_t length, const uint8_t* bytes)
{
    InterpreterContext* c = currentContext();
    if (!c || !currentOutputState() || !c->readers || g_readCount >= MaxNestedReads)
        return -1;
    // The entry is filled in before g_readCount is raised, so an early return leaves it unused and
    // the next misdr_begin overwrites it.
    OpenRead& r = g_reads[g_readCount];
    r.context = c;
    r.inputDepth = c->inputSources.depth;
    r.elementDepth = c->elementStates.depth;
    r.member = c->sdrMember;
    r.elementError = c->elementError;
    r.colourList = c->colourList;
    r.bitmap = c->bitmap;
    // The element state must be pushed before readFromMemory, which overwrites its partition
    // fields.
    if (pushElementState(0) < 0)
        return -1;
    // readFromMemory saves the input source; a failed save leaves the
    // stack where it was.
    readFromMemory(length, const_cast<uint8_t*>(bytes), nullptr);
    if (c->inputSources.depth != r.inputDepth + 1) {
        popElementState();
        return -1;
    }
    // Starts without a member, so misdr_next has to come before the first get. The outer member is
    // already kept in r.
    c->sdrMember = SdrMember{};
    // The element's own end may have been seen already; the record's bytes
    // are read up to their own end.
    c->element.separatorFlags = 0;
    c->colourList.initialised = 0;
    c->bitmap = BitmapReadState{};
    ++g_readCount;
    return 0;
}

// Closes only the innermost read. When another context is current it does nothing and the read
// stays open, so ends must come in reverse order of the begins, each with its own context
// selected.
int misdr_end()
{
    if (g_readCount == 0)
        return 0;
    OpenRead& r = g_reads[g_readCount - 1];
    InterpreterContext* c = currentContext();
    if (c != r.context)
        return 0;
    --g_readCount;
    // Loops rather than popping once, because reads inside the record may have pushed more
    // entries.
    while (c->inputSources.depth > r.inputDepth)
        popInputSource();
    while (c->elementStates.depth > r.elementDepth)
        popElementState();
    c->sdrMember = r.member;
    // An error inside the record is the reader's answer, not the element's.
    c->elementError = r.elementError;
    c->colourList = r.colourList;
    c->bitmap = r.bitmap;
    return 0;
}

int misdr_depth() { return g_readCount; }

// Gives 0 both at the end of the record and for a header it does not accept, with the outputs
// unchanged. Values left over from the previous member are not skipped, so the caller must take
// them all first, or they would be read as the next header.
int misdr_next(int32_t* type, int32_t* count)
{
    if (g_readCount == 0)
        return 0;
    InterpreterContext& c = ctx();
    int32_t t = 0;
    int32_t n = 0;
    if (rd().readIndexes(&t) != 1 || rd().readInts(1, &n) != 1)
        return 0;
    if (t < SdrRecord || t > SdrUnsigned16 || t == SdrReserved || n < 0)
        return 0;
    // The zero clears colourListReady, so each colour list member runs its own setup.
    c.sdrMember = SdrMember{t, n, 0};
    *type = t;
    *count = n;
    return 1;
}

int misdr_get_int(int32_t* out)
{
    if (checkMember("misdr_get_int", "misdr_get_int", {2, 4, 6, 8, 9, 10, 11}) != 0)
        return -1;
    const ReaderTable& t = rd();
    int r = 0;
    switch (ctx().sdrMember.type) {
    // The slot delivers an unsigned value, so it goes through a local and *out changes only when a
    // value was read.
    case SdrColourIndex: {
        uint32_t v = 0;
        r = t.readUnsignedPrec(0, &v);
        if (r == 1)
            *out = int32_t(v);
        break;
    }
    case SdrName:
        r = t.readName(out);
        break;
    case SdrInteger:
        r = t.readInts(1, out);
        break;
    case SdrInteger8:
        r = t.readIntsPrec(8, out);
        break;
    case SdrInteger16:
        r = t.readIntsPrec(16, out);
        break;
    case SdrInteger32:
        r = t.readIntsPrec(32, out);
        break;
    // Takes whichever accepted type has no case above. A type added to the list in checkMember
    // without a case would also be read as an index.
    default:
        r = t.readIndexes(out);
        break;
    }
    took(r);
    return r;
}

int misdr_get_uint(uint32_t* out)
{
    if (checkMember("misdr_get_unit", "misdr_get_uint", {17, 18, 19, 22}) != 0)
        return -1;
    const ReaderTable& t = rd();
    int r = 0;
    switch (ctx().sdrMember.type) {
    case SdrColourComponent: {
        int32_t v = 0;
        r = t.readSignedPrec(0, &v);
        if (r == 1)
            *out = uint32_t(v);
        break;
    }
    case SdrUnsigned8:
        r = t.readUintsPrec(8, out);
        break;
    case SdrUnsigned32:
        r = t.readUintsPrec(32, out);
        break;
    // The 16-bit type has no case of its own, so any further type accepted above would be read
    // with 16 bits too.
    default:
        r = t.readUintsPrec(16, out);
        break;
    }
    took(r);
    return r;
}

int misdr_get_enum(int maxChars, int32_t* textLength, char* text, int32_t* value)
{
    if (checkMember("misdr_get_enum", "misdr_get_enum", {SdrEnumerated}, SdrEnumerated) != 0)
        return -1;
    *textLength = 0;
    if (maxChars < 0 || !text)
        return -1;
    // Clear text fills text and sets the value to 0; the other encodings fill the value and leave
    // textLength at 0, so a positive textLength tells the caller to match the name. A text buffer
    // is required in every encoding.
    if (ctx().encoding == EncodingClearText)
        return readEnumName(maxChars, textLength, text, value);
    int32_t v = 0;
    const int r = rd().readEnums(0, &v);
    if (r == 1)
        *value = v;
    took(r);
    return r;
}

// Hands back a terminated copy of at most maximum characters, which the caller releases with
// kqr_free. An empty string still gets a one-byte allocation, so *text is set whenever the result
// is 1 or 2.
int misdr_get_str(int maximum, int32_t* length, char** text)
{
    *length = 0;
    *text = nullptr;
    if (checkMember("misdr_get_str", "misdr_get_str", {1, 13, 14}) != 0)
        return -1;
    if (maximum <= 0)
        return ErrParsing;
    int32_t got = 0;
    char* chunk = nullptr;
    const int r = rd().readString(maximum, &got, &chunk, -1);
    // Counted before the copy is made, so the value is used up even if the allocation below fails.
    took(r);
    if (r != 1 && r != 2) {
        kqr_free(chunk);
        return r;
    }
    if (got < 0 || !chunk)
        got = 0;
    if (got > maximum)
        got = maximum;
    auto* copy = static_cast<char*>(kqr_malloc(size_t(got) + 1));
    if (!copy) {
        kqr_free(chunk);
        return ErrOutOfMemory;
    }
    if (got > 0)
        std::memcpy(copy, chunk, size_t(got));
    copy[got] = '\0';
    kqr_free(chunk);
    *length = got;
    *text = copy;
    return r;
}

// The reader's buffer is passed on without a copy and belongs to the caller, who releases it with
// kqr_free. The count is in bits, not bytes.
int misdr_get_bitstr(int maximum, int32_t* bitCount, uint8_t** bytes)
{
    *bitCount = 0;
    *bytes = nullptr;
    if (checkMember("misdr_get_bitstr", "misdr_get_bitstr", {SdrBitStream}, SdrBitStream) != 0)
        return -1;
    int32_t bits = 0;
    uint8_t* buffer = nullptr;
    const int r = rd().readBitmap(maximum, &bits, &buffer, -1);
    took(r);
    if (r != 1 && r != 2) {
        kqr_free(buffer);
        return r;
    }
    *bitCount = bits;
    *bytes = buffer;
    return r;
}

int misdr_get_real(float* out)
{
    if (checkMember("misdr_get_real", "misdr_get_real", {SdrReal}, SdrReal) != 0)
        return -1;
    const int r = rd().readReals(1, out);
    took(r);
    return r;
}

int misdr_get_color(int n, CgmColour* out)
{
    if (checkMember("misdr_get_color", "misdr_get_color", {SdrDirectColour}) != 0)
        return -1;
    InterpreterContext& c = ctx();
    const int32_t mode = c.element.colourSelectionMode;
    // Direct colour mode applies only during this loop. The loop therefore leaves by break, never
    // by return, so that the element's own mode is restored after an error too.
    c.element.colourSelectionMode = 1;
    int done = 0;
    int r = 0;
    while (c.sdrMember.left > 0 && done < n) {
        r = rd().readDirectColr(0, out + done);
        if (r <= 0)
            break;
        --c.sdrMember.left;
        ++done;
    }
    c.element.colourSelectionMode = mode;
    // An error hides the colours already stored; otherwise the result is their number, so asking
    // for 4 with 3 left gives 3.
    return r < 0 ? r : done;
}

int misdr_get_list(int n, int32_t* count, CgmColour* out)
{
    *count = 0;
    if (checkMember("misdr_get_list", "misdr_get_list", {SdrColourList}, SdrColourList) != 0)
        return -1;
    InterpreterContext& c = ctx();
    // Setup runs once per member, however many calls read it. A list of 10 read 4 at a time gives
    // 4, 4 and 2, with setup only in the first call; a fourth call fails the count check.
    if (!c.sdrMember.colourListReady) {
        rd().setupColrList(0, 1);
        c.sdrMember.colourListReady = 1;
    }
    int done = 0;
    while (c.sdrMember.left > 0 && done < n) {
        const int r = rd().readColrList(1, out + done);
        if (r < 0)
            return r;
        if (r == 0)
            break;
        --c.sdrMember.left;
        ++done;
    }
    *count = done;
    return done;
}

// Takes one ordinate, so a point uses up two values of the member's count.
int misdr_get_ord(VdcValue* out)
{
    if (checkMember("misdr_get_ord", "misdr_get_ord", {SdrViewportCoordinate, SdrVdc}) != 0)
        return -1;
    const int r = rd().readVdcs(1, out);
    took(r);
    return r;
}

int misdr_read_int(int32_t* out) { return misdr_get_int(out); }
int misdr_read_uint(uint32_t* out) { return misdr_get_uint(out); }
int misdr_read_real(float* out) { return misdr_get_real(out); }

int misdr_read_enum(int maxChars, int32_t* textLength, char* text, int32_t* value)
{
    return misdr_get_enum(maxChars, textLength, text, value);
}

// The buffer needs room for maximum bytes. It receives *length bytes without the terminator that
// misdr_get_str adds to its copy.
int misdr_read_str(int maximum, int32_t* length, char* buffer)
{
    char* text = nullptr;
    const int r = misdr_get_str(maximum, length, &text);
    if ((r == 1 || r == 2) && *length > 0)
        std::memcpy(buffer, text, size_t(*length));
    kqr_free(text);
    return r;
}

int misdr_read_bitstr(int maximum, int32_t* bitCount, uint8_t* buffer)
{
    uint8_t* bytes = nullptr;
    const int r = misdr_get_bitstr(maximum, bitCount, &bytes);
    if ((r == 1 || r == 2) && bytes) {
        // Rounds up to whole bytes, so 13 bits take (13 + 7) / 8 = 2; the copy is then held to
        // maximum bytes.
        int32_t n = (*bitCount + 7) / 8;
        if (n > maximum)
            n = maximum;
        std::memcpy(buffer, bytes, size_t(n));
    }
    kqr_free(bytes);
    return r;
}

int misdr_get_points(int n, VdcPoint* out)
{
    int done = 0;
    while (done < n) {
        // A point counts only when both ordinates were read. A member of 5 ordinates gives 2
        // points, and its last value is used up as the x of a third that is not counted.
        if (misdr_get_ord(&out[done].x) != 1 || misdr_get_ord(&out[done].y) != 1)
            break;
        ++done;
    }
    return done;
}

// Needs room for 2 * n floats in out and writes only the points actually read, whose number it
// returns. A nonzero transform yields device coordinates, zero the plain VDC values.
int misdr_read_points(int n, float* out, int transform)
{
    if (n <= 0)
        return 0;
    auto* points = static_cast<VdcPoint*>(kqr_calloc(size_t(n), sizeof(VdcPoint)));
    if (!points)
        return ErrOutOfMemory;
    const int done = misdr_get_points(n, points);
    if (transform) {
        static_assert(sizeof(DevicePoint) == 2 * sizeof(float), "device points are float pairs");
        vdcToDevPoints(done, points, reinterpret_cast<DevicePoint*>(out));
    } else {
        // Points are packed as x and y pairs, so point 3 goes to out[6] and out[7], the same
        // layout the device points have.
        for (int i = 0; i < done; ++i)
            vdcPointToFloats(points[i], out + 2 * i, out + 2 * i + 1);
    }
    kqr_free(points);
    return done;
}
