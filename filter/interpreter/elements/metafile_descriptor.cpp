/*
 * Handles the Metafile Descriptor elements of a CGM metafile. rsxmfd picks a handler by element
 * code; the handler reads its parameters through the reader table of the current encoding, keeps
 * in the interpreter context or output state what later elements depend on, and passes most
 * elements to the output driver under a numeric id. Handlers return 0 or an error code, and
 * parameters must be read in file order because the readers consume the input. The defaults
 * replacement is the nested case: it runs its own element loop with the default attribute block as
 * current block, then copies the defaults to the picture's block. Font names and character sets go
 * through staged calls: 0 starts a list, 1 adds an entry, 2 ends it.
 */
#include "interpreter/elements/metafile_descriptor.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>

#include "interpreter/records/alloc.h"
#include "interpreter/records/attribute_block.h"
#include "interpreter/readers/binary_reader.h"
#include "interpreter/readers/character_reader.h"
#include "interpreter/readers/clear_text_reader.h"
#include "fonts/charset_list.h"
#include "interpreter/records/colour_tables.h"
#include "interpreter/records/driver_table.h"
#include "interpreter/records/element_codes.h"
#include "interpreter/loop/element_loop.h"
#include "interpreter/records/errors.h"
#include "interpreter/readers/input.h"
#include "interpreter/records/growing_read.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/readers/reader_table.h"
#include "interpreter/records/output_state.h"
#include "fonts/companion/font_map.h"
#include "interpreter/elements/picture_descriptor.h"
#include "interpreter/records/trace.h"
#include "interpreter/mapping/vdc_mapping.h"

namespace {

// Dereferenced without a test, like the two accessors below, so a context with its reader table
// and an output state must be current before a handler runs.
InterpreterContext& ctx() { return *currentContext(); }
OutputState& out() { return *currentOutputState(); }
const ReaderTable& rd() { return *ctx().readers; }

// Enumeration kinds of the clear-text keyword rows (other encodings ignore them).
constexpr int KindNone = 0;
constexpr int KindCharacterSetType = 19;
constexpr int KindCharacterCoding = 20;
constexpr int KindVdcType = 50;
constexpr int KindLocationType = 54;

// Values are read in runs of this many, so a count from the file sizes
// memory only as far as its data really go.

// 0 when the reader delivered what was asked, else its error or -35.
int needOne(int r) { return r == 1 ? 0 : (r < 0 ? r : ErrInsufficientData); }
// A short read counts as an error: 1 value where 2 were asked gives ErrInsufficientData, while a
// negative result is passed on unchanged.
int needCount(int r, int n) { return r == n ? 0 : (r < 0 ? r : ErrInsufficientData); }

bool binary() { return ctx().encoding == EncodingBinary; }
bool clearText() { return ctx().encoding == EncodingClearText; }
// The precision handlers test this after reading and reporting, so a refused element is still
// consumed and passed to the driver but changes no stored precision.
bool refused() { return ctx().element.refused != 0; }

// The format must hold exactly one conversion for a long; output beyond 95 characters is cut.
void traceNumber(const char* format, long value)
{
    char line[96];
    std::snprintf(line, sizeof line, format, value);
    vrnTrace(line);
}

// Widths the binary encoding defines for INTEGER, INDEX, NAME, COLOUR and
// COLOUR INDEX PRECISION.
bool standardWidth(int32_t w) { return w == 8 || w == 16 || w == 24 || w == 32; }

// Descriptor precisions hold for the rest of the metafile: the set in use
// and the metafile set that every BEGIN PICTURE restores.
void storePrecision(int32_t PrecisionSet::*field, int32_t value)
{
    // Takes effect at once, so the following descriptor elements are already read with the new
    // value.
    ctx().element.precision.*field = value;
    // Without this second copy the next BEGIN PICTURE would bring back the old value.
    ctx().metafilePrecision.*field = value;
}


// The callback returns how many reals it got or a negative error, and readGrowing turns that into
// 0 or an error. The caller owns the array and frees it, after a failure too.
int readRealArray(int64_t n, float** array)
{
    return readGrowing(n, array, [](int k, float* out) { return rd().readReals(k, out); });
}

// A string of at most limit bytes (the rest skipped): 1 with *text (may be
// null for an empty string), 0 when no string is left, or an error.
int readLimitedString(int limit, int32_t* length, char** text)
{
    // The last argument is a chunk number, and -1 asks for the string in one piece;
    // metafileDescription counts it up from 0 to get a long string in parts.
    int r = rd().readString(limit, length, text, -1);
    if (r <= 0) {
        // Freeing here means a caller has a text to release only after a result of 1.
        kqr_free(*text);
        *text = nullptr;
        *length = 0;
        return r;
    }
    // Callers use the length as a byte count, so a negative one is made 0.
    if (*length < 0)
        *length = 0;
    return 1;
}

// ---- Precisions -----------------------------------------------------------

// INTEGER, INDEX and NAME PRECISION.
int integerPrecision(int id, int32_t PrecisionSet::*field)
{
    // Clear text declares the smallest and largest value instead of a width in bits, so both
    // bounds are reported and the precision set stays as it was.
    if (clearText()) {
        int32_t range[2] = {0, 0};
        const int r = needCount(rd().readInts(2, range), 2);
        if (r != 0)
            return r;
        const intptr_t values[2] = {range[0], range[1]};
        reportMetafileDescriptor(id, values, 2);
        return 0;
    }
    int32_t width = 0;
    const int r = needOne(rd().readInts(1, &width));
    if (r != 0)
        return r;
    // The zero second word gives the driver two words here as well, as in the clear-text case.
    const intptr_t values[2] = {width, 0};
    reportMetafileDescriptor(id, values, 2);
    if (refused())
        return 0;
    // A width the readers cannot decode must not reach them.
    if (!standardWidth(width))
        return binary() ? ErrIllegalData : 0;
    // Reached with 8, 16, 24 or 32. A width of 12, for example, is an error in the binary
    // encoding; in the character encoding it is reported and the old width stays.
    storePrecision(field, width);
    return 0;
}

// COLOUR and COLOUR INDEX PRECISION.
int colourPrecision(int id, int32_t PrecisionSet::*field)
{
    int32_t width = 0;
    const int r = needOne(rd().readInts(1, &width));
    if (r != 0)
        return r;
    const intptr_t value = width;
    reportMetafileDescriptor(id, &value, 1);
    if (refused())
        return 0;
    // Unlike integerPrecision, the other encodings store a width here even if it is not one of the
    // four.
    if (binary() && !standardWidth(width))
        return ErrIllegalData;
    storePrecision(field, width);
    return 0;
}

// Reads the form (1 fixed, 0 floating) and the two part widths, reports them as read, and then
// checks them, so the driver also sees a declaration that is rejected afterwards.
int realPrecisionBinary()
{
    int32_t form = 0;
    int32_t pair[2] = {0, 0};
    int r = needOne(rd().readEnums(KindNone, &form));
    if (r == 0)
        r = needCount(rd().readInts(2, pair), 2);
    if (r != 0)
        return r;
    const intptr_t values[4] = {form, pair[0], pair[1], 0};
    reportMetafileDescriptor(5, values, 4);
    if (refused())
        return 0;
    // Only the four formats of the binary encoding are taken, and each sets
    // every word the reader uses, so a later declaration never leaves an
    // earlier one's width behind.
    const bool fixed16or32 = pair[0] == pair[1] && (pair[0] == 16 || pair[0] == 32);
    // The first number counts the sign with the exponent: 9 + 23 makes the 32-bit IEEE format, and
    // 12 + 52 below makes the 64-bit one.
    const bool single = pair[0] == 9 && pair[1] == 23;
    const bool dbl = pair[0] == 12 && pair[1] == 52;
    // Checked before the widths, so an unknown form gives ErrInvalidEnum whatever the pair holds.
    if (form != 0 && form != 1)
        return ErrInvalidEnum;
    if ((form == 1 && !fixed16or32) || (form == 0 && !single && !dbl))
        return ErrIllegalData;
    storePrecision(&PrecisionSet::realFixed, form);
    storePrecision(&PrecisionSet::realWhole, pair[0]);
    storePrecision(&PrecisionSet::realFraction, pair[1]);
    // Written for fixed formats too; otherwise a 64-bit float declaration followed by a fixed one
    // would leave this flag set.
    storePrecision(&PrecisionSet::real64, dbl ? 1 : 0);
    return 0;
}

// The three integers come before the form here, the reverse of the binary order. The values go to
// declaredReal and leave the precision set alone.
int realPrecisionCharacter()
{
    int32_t words[3] = {0, 0, 0};
    int32_t form = 0;
    int r = needCount(rd().readInts(3, words), 3);
    if (r == 0)
        r = needOne(rd().readEnums(KindNone, &form));
    if (r != 0)
        return r;
    const intptr_t values[4] = {words[0], words[1], words[2], form};
    reportMetafileDescriptor(5, values, 4);
    if (refused())
        return 0;
    DeclaredRealPrecision& d = ctx().declaredReal;
    std::memcpy(d.characterWords, words, sizeof words);
    d.characterForm = form;
    return 0;
}

// Reads minimum, maximum and number of digits, and keeps them in declaredReal.
int realPrecisionClearText()
{
    float range[2] = {0.0f, 0.0f};
    int32_t digits = 0;
    int r = needCount(rd().readReals(2, range), 2);
    if (r == 0)
        r = needOne(rd().readInts(1, &digits));
    if (r != 0)
        return r;
    // The driver takes integer words, so the two reals travel as their bit patterns.
    const intptr_t values[3] = {realWord(range[0]), realWord(range[1]), digits};
    reportMetafileDescriptor(5, values, 3);
    if (refused())
        return 0;
    DeclaredRealPrecision& d = ctx().declaredReal;
    // A reversed range such as 5 to 1 is reported but not stored, so the earlier bounds stay; a
    // negative digit count below is treated the same way.
    if (range[0] <= range[1]) {
        d.minimum = range[0];
        d.maximum = range[1];
    }
    if (digits >= 0)
        d.digits = digits;
    return 0;
}

int realPrecision()
{
    switch (ctx().encoding) {
    case EncodingBinary:
        return realPrecisionBinary();
    case EncodingCharacter:
        return realPrecisionCharacter();
    // Clear text comes here, as would any encoding value other than the two above.
    default:
        return realPrecisionClearText();
    }
}

// ---- Version, description, VDC type, colours ------------------------------

int metafileVersion()
{
    InterpreterContext& c = ctx();
    int32_t version = 0;
    const int r = needOne(rd().readInts(1, &version));
    if (r != 0)
        return r;
    const intptr_t value = version;
    reportMetafileDescriptor(1, &value, 1);
    // A version outside 1 to 4 is still reported to the driver but leaves the stored version as it
    // was.
    if (version >= 1 && version <= 4) {
        c.version = version;
        // The lower version is stored all the same: the conflict is raised through vrnError and
        // the handler still returns 0.
        if (version < c.highestVersionSeen)
            vrnError(ErrVersionIncompatible);
    }
    return 0;
}

int metafileDescription()
{
    // The description is taken in chunks, each reported and searched for a producer on its own; a
    // read result of 2 means that another chunk follows.
    for (int chunk = 0;; ++chunk) {
        int32_t length = 0;
        char* text = nullptr;
        const int r = rd().readString(DescriptionChunk, &length, &text, chunk);
        if (r <= 0) {
            kqr_free(text);
            if (r < 0)
                return r;
            // No data on the first read means the string is missing, while on a later one it is
            // just the end of the text.
            return chunk == 0 ? ErrStringMissing : 0;
        }
        if (length < 0)
            length = 0;
        // The extra byte holds a terminator, which detectMfProducer needs because it measures the
        // text with strlen.
        auto* copy = static_cast<char*>(kqr_malloc(size_t(length) + 1));
        if (!copy) {
            kqr_free(text);
            return ErrOutOfMemory;
        }
        if (length > 0 && text)
            std::memcpy(copy, text, size_t(length));
        copy[length] = '\0';
        const intptr_t value = reinterpret_cast<intptr_t>(copy);
        reportMetafileDescriptor(2, &value, 1);
        detectMfProducer(copy);
        // The driver was given the address of this copy, so it can use the text only during the
        // report call.
        kqr_free(copy);
        kqr_free(text);
        if (r != 2)
            return 0;
    }
}

int vdcType()
{
    InterpreterContext& c = ctx();
    OutputState& os = out();
    int32_t type = 0;
    const int r = needOne(rd().readEnums(KindVdcType, &type));
    if (r != 0)
        return r;
    // Another value would leave the readers on one type and the instance
    // (and the driver's copy) on the other.
    if (type != 0 && type != 1)
        return ErrInvalidEnum;
    // The readers use the context's type and the output side has its own copy, so the two must
    // change together.
    c.element.vdcType = type;
    os.vdcType = type;
    // An extent already given in the defaults wins over these standard ones: 0 to 1 for reals, 0
    // to 32767 for integers.
    if (!os.defaultsExtentGiven) {
        AttributeBlock& d = os.defaultAttributes;
        if (type == 1) {
            makeRealVdcPoint(0.0f, 0.0f, &d.vdcExtent[0]);
            makeRealVdcPoint(1.0f, 1.0f, &d.vdcExtent[1]);
        } else {
            makeIntVdcPoint(0, 0, &d.vdcExtent[0]);
            makeIntVdcPoint(32767, 32767, &d.vdcExtent[1]);
        }
        // Runs after both corners are set, so that it finds the new extent in the default block.
        setVdcDependentDefaults();
    }
    const intptr_t value = type;
    reportMetafileDescriptor(3, &value, 1);
    return 0;
}

int maximumColourIndex()
{
    uint32_t index = 0;
    const int r = needOne(rd().readUnsignedPrec(0, &index));
    if (r != 0)
        return r;
    // Stored whatever the state check said (a producer's habit).
    ctx().maxColourIndex = index > uint32_t(std::numeric_limits<int32_t>::max())
                               ? std::numeric_limits<int32_t>::max()
                               : int32_t(index);
    // The driver gets the value as read, not the limited one: with a 64-bit intptr_t, 4294967295
    // is passed on unchanged while 2147483647 is stored.
    const intptr_t value = intptr_t(index);
    reportMetafileDescriptor(9, &value, 1);
    return 0;
}

int colourValueExtent()
{
    InterpreterContext& c = ctx();
    // The model decides how the parameters are laid out, so COLOUR MODEL has to come before this
    // element if it is to have an effect here.
    const int model = c.element.colourModel;
    if (model == ColourRgb || model == ColourCmyk) {
        CgmColour low{};
        CgmColour high{};
        const int32_t savedMode = c.element.colourSelectionMode;
        // The extent is given as two direct colours whatever selection mode is in force, so mode 1
        // is set for these reads.
        c.element.colourSelectionMode = 1;
        int r = needOne(rd().readDirectColr(0, &low));
        if (r == 0)
            r = needOne(rd().readDirectColr(0, &high));
        // Restored before the error test, so a failed read does not leave the interpreter in
        // direct colour mode.
        c.element.colourSelectionMode = savedMode;
        if (r != 0)
            return r;
        // The context keeps three components of each corner; selectColrExtent receives the
        // complete colours.
        for (int k = 0; k < 3; ++k) {
            c.colourValueExtentMin[k] = low.component[k].i;
            c.colourValueExtentMax[k] = high.component[k].i;
        }
        return selectColrExtent(&low, &high, nullptr);
    }
    // Other models give their extent as six reals, which go to selectColrExtent in place of the
    // two colours.
    float pairs[6] = {};
    const int r = needCount(rd().readReals(6, pairs), 6);
    if (r != 0)
        return r;
    return selectColrExtent(nullptr, nullptr, pairs);
}

int colourModel()
{
    int32_t model = 0;
    const int r = needOne(rd().readIndexes(&model));
    if (r != 0)
        return r;
    // Stored without a check; a value that is neither RGB nor CMYK makes colourValueExtent take
    // its branch with six reals.
    ctx().element.colourModel = model;
    const intptr_t value = model;
    reportMetafileDescriptor(19, &value, 1);
    return 0;
}

// ---- Lists ----------------------------------------------------------------

int fontList()
{
    // Stage 0 drops the previous list. If the new one cannot be allocated, miifontlist traces it,
    // no names are read and the element is not counted as an error.
    if (miifontlist(0, 0, nullptr) != 0)
        return 0;
    int read = 0;
    int result = 0;
    for (;;) {
        int32_t length = 0;
        char* text = nullptr;
        const int r = readLimitedString(FontNameReadLimit, &length, &text);
        if (r <= 0) {
            result = r;
            break;
        }
        ++read;
        const int stored = miifontlist(1, length, text);
        kqr_free(text);
        // A name that cannot be stored ends the list without an error; the names before it remain.
        if (stored != 0)
            break;
    }
    miifontlist(2, 0, nullptr);
    // An empty list raises the error directly, and the handler still returns 0.
    if (read == 0 && result == 0)
        vrnError(ErrStringMissing);
    return result;
}

int characterSetList()
{
    // The element is a run of pairs, a set type followed by its designation string.
    miicsl(0, 0, 0, nullptr);
    int result = 0;
    for (;;) {
        int32_t type = 0;
        int r = rd().readEnums(KindCharacterSetType, &type);
        // Running out of data is the normal end here, between two pairs. After a type has been
        // read it is an error, because the pair is incomplete.
        if (r <= 0) {
            result = r;
            break;
        }
        int32_t length = 0;
        char* text = nullptr;
        r = readLimitedString(DescriptorTextChunk, &length, &text);
        if (r <= 0) {
            result = r < 0 ? r : ErrDataRecordMissing;
            break;
        }
        miicsl(1, type, length, text);
        kqr_free(text);
    }
    // Also reached after a read error, so the complete pairs collected so far are still delivered
    // and the build list is released.
    miicsl(2, 0, 0, nullptr);
    return result;
}

// Sink of the binary element-list reader.
void elementListSink(int stage, int value, void*)
{
    // rsxmel gives this sink to the list readers of all three encodings. The driver just gets id
    // 11 at stage 2 with value 0, without the listed elements.
    if (stage == 2 && value == 0)
        reportMetafileDescriptor(11, nullptr, 0);
}

// ---- Elements the metafile driver leaves to others ------------------------

struct CalibrationParts {
    // Owns the buffers of one calibration element. They start out null and the destructor frees
    // them, so colourCalibration can return at any step without its own cleanup.
    ColourCalibrationRecord record{};
    CgmColour* colours = nullptr;

    ~CalibrationParts()
    {
        for (float* table : record.tables)
            kqr_free(table);
        kqr_free(record.colours);
        kqr_free(record.colourReals);
        kqr_free(colours);
    }
};

int readCmykColours(int64_t m, CgmColour** colours)
{
    InterpreterContext& c = ctx();
    const int32_t savedMode = c.element.colourSelectionMode;
    const int32_t savedModel = c.element.colourModel;
    // The table holds direct CMYK colours whatever the metafile has declared, so mode and model
    // are switched for these reads and put back below, also after an error.
    c.element.colourSelectionMode = 1;
    c.element.colourModel = ColourCmyk;
    const int r = readGrowing(m, colours, [](int k, CgmColour* out) {
        for (int i = 0; i < k; ++i) {
            const int got = rd().readDirectColr(0, &out[i]);
            // Like the array readers, it reports how many items are complete: if the third of five
            // colours is missing, it returns 2.
            if (got != 1)
                return got < 0 ? got : i;
        }
        return k;
    });
    c.element.colourSelectionMode = savedMode;
    c.element.colourModel = savedModel;
    return r;
}

int colourCalibration()
{
    CalibrationParts parts;
    ColourCalibrationRecord& rec = parts.record;
    int r = needOne(rd().readIndexes(&rec.selection));
    if (r == 0)
        r = needCount(rd().readReals(3, rec.reference), 3);
    if (r == 0)
        r = needCount(rd().readReals(9, rec.matrices[0]), 9);
    if (r == 0)
        r = needCount(rd().readReals(9, rec.matrices[1]), 9);
    if (r == 0)
        r = needOne(rd().readInts(1, &rec.tableLength));
    if (r != 0)
        return r;
    // A negative length is treated as an empty table, and the colour count below likewise.
    if (rec.tableLength < 0)
        rec.tableLength = 0;
    // Each of the three tables has two reals per entry. The product is formed in 64 bits because a
    // length of 2147483647 gives 4294967294, too large for int32_t.
    for (int t = 0; t < 3 && r == 0; ++t)
        r = readRealArray(2 * int64_t(rec.tableLength), &rec.tables[t]);
    if (r == 0)
        r = needOne(rd().readInts(1, &rec.colourCount));
    if (r != 0)
        return r;
    if (rec.colourCount < 0)
        rec.colourCount = 0;
    r = readCmykColours(rec.colourCount, &parts.colours);
    if (r == 0)
        r = readRealArray(3 * int64_t(rec.colourCount), &rec.colourReals);
    if (r != 0)
        return r;
    if (rec.colourCount > 0) {
        // The record wants the CMYK components as floats, four in a row per colour: component 3 of
        // colour 2 is at 4 * 2 + 3 = 11.
        rec.colours = static_cast<float*>(kqr_calloc(size_t(rec.colourCount), 4 * sizeof(float)));
        if (!rec.colours)
            return ErrOutOfMemory;
        for (int32_t i = 0; i < rec.colourCount; ++i)
            for (int k = 0; k < 4; ++k)
                rec.colours[4 * i + k] = float(parts.colours[i].component[k].i);
    }
    reportMetafileDescriptor(20, nullptr, 0);
    // A driver may lack this entry; it then gets the plain report alone. The record and its arrays
    // last just until this function returns.
    if (auto call = outputDriverEntry<Slot_colourCalibration>()) {
        int status = 0;
        call(out().driverUser, &rec, &status);
    }
    return 0;
}

int fontProperties()
{
    // Reported before anything is read, so the driver gets id 21 even for an empty list or one
    // that fails later.
    reportMetafileDescriptor(21, nullptr, 0);
    for (;;) {
        int32_t indicator = 0;
        int r = rd().readIndexes(&indicator);
        // No further indicator is the regular end of the list and returns 0. Once an indicator is
        // read, its priority and value must follow.
        if (r <= 0)
            return r;
        int32_t priority = 0;
        r = needOne(rd().readInts(1, &priority));
        if (r != 0)
            return r;
        int32_t length = 0;
        char* value = nullptr;
        r = readLimitedString(DescriptorTextChunk, &length, &value);
        if (r <= 0)
            return r < 0 ? r : ErrInsufficientData;
        // Each property is passed on as soon as it is complete, so a later error does not take
        // back the earlier ones.
        if (auto call = outputDriverEntry<Slot_fontProperties>()) {
            const intptr_t words[5] = {0, indicator, priority, length, reinterpret_cast<intptr_t>(value ? value : "")};
            int status = 0;
            call(out().driverUser, words, &status);
        }
        kqr_free(value);
    }
}

int glyphMapping()
{
    int32_t setIndex = 0;
    int32_t setType = 0;
    int32_t number = 0;
    int32_t index = 0;
    int32_t lengths[2] = {0, 0};
    char* texts[2] = {nullptr, nullptr};
    int r = needOne(rd().readIndexes(&setIndex));
    if (r == 0)
        r = needOne(rd().readEnums(KindCharacterSetType, &setType));
    if (r == 0) {
        r = readLimitedString(DescriptorTextChunk, &lengths[0], &texts[0]);
        // readLimitedString returns 1 for success while this chain of reads goes on at 0, so the
        // result is converted; a missing string becomes an error.
        r = r == 1 ? 0 : (r < 0 ? r : ErrInsufficientData);
    }
    if (r == 0)
        r = needOne(rd().readInts(1, &number));
    if (r == 0)
        r = needOne(rd().readIndexes(&index));
    if (r == 0) {
        r = readLimitedString(DescriptorTextChunk, &lengths[1], &texts[1]);
        r = r == 1 ? 0 : (r < 0 ? r : ErrInsufficientData);
    }
    if (r == 0) {
        // Unlike fontProperties, the report waits until all six parameters have been read.
        reportMetafileDescriptor(22, nullptr, 0);
        if (auto call = outputDriverEntry<Slot_glyphMapping>()) {
            const intptr_t words[8] = {setIndex, setType, lengths[0], reinterpret_cast<intptr_t>(texts[0] ? texts[0] : ""),
                                       number,   index,   lengths[1], reinterpret_cast<intptr_t>(texts[1] ? texts[1] : "")};
            int status = 0;
            call(out().driverUser, words, &status);
        }
    }
    // The strings are freed on success and failure alike; one that was not read is still null.
    kqr_free(texts[0]);
    kqr_free(texts[1]);
    return r;
}

int symbolLibraryList()
{
    CountedText* names = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    int result = 0;
    for (;;) {
        int32_t length = 0;
        char* text = nullptr;
        const int r = readLimitedString(DescriptorTextChunk, &length, &text);
        if (r <= 0) {
            result = r;
            break;
        }
        // Capacity goes 16, 32, 64 and so on. It is computed in 64 bits so that the limit test
        // sees the true value.
        if (count == capacity) {
            const int64_t grown = capacity ? int64_t(capacity) * 2 : 16;
            if (grown > std::numeric_limits<int32_t>::max() || growArray(size_t(grown), &names) != 0) {
                // This text is not yet in the array, so the cleanup loop at the end would miss it.
                kqr_free(text);
                result = ErrOutOfMemory;
                break;
            }
            capacity = int32_t(grown);
        }
        names[count].length = length;
        // The array takes over the string, which is freed below after the driver call.
        names[count].text = text;
        ++count;
    }
    // The driver gets the complete list or nothing; an empty list is passed with count 0 and a
    // null array.
    if (result == 0) {
        reportMetafileDescriptor(23, nullptr, 0);
        if (auto call = outputDriverEntry<Slot_symbolLibraryList>()) {
            const SymbolLibraryRecord record{count, names};
            int status = 0;
            call(out().driverUser, &record, &status);
        }
    }
    for (int32_t i = 0; i < count; ++i)
        kqr_free(const_cast<char*>(names[i].text));
    kqr_free(names);
    return result;
}

// Gives the width in bits of a picture location: 16 for type 1, 32 for type 2 and 8 for other
// values.
int locationWidth(int32_t type) { return type == 1 ? 16 : (type == 2 ? 32 : 8); }

int pictureDirectory()
{
    int32_t type = 0;
    int r = needOne(rd().readEnums(KindLocationType, &type));
    if (r != 0)
        return r;
    const int width = locationWidth(type);
    // Each entry is a string and two location numbers. They are read to move through the element
    // and to detect a truncated entry; nothing is kept or reported.
    for (;;) {
        int32_t length = 0;
        char* text = nullptr;
        r = readLimitedString(DescriptorTextChunk, &length, &text);
        kqr_free(text);
        if (r <= 0)
            return r;
        for (int k = 0; k < 2; ++k) {
            uint32_t location = 0;
            r = needOne(rd().readUintsPrec(width, &location));
            if (r != 0)
                return r;
        }
    }
}

// For elements with a single enumerated value that the driver is told about and the interpreter
// does not store.
int simpleReport(int id, int kind)
{
    int32_t value = 0;
    const int r = needOne(rd().readEnums(kind, &value));
    if (r != 0)
        return r;
    const intptr_t word = value;
    reportMetafileDescriptor(id, &word, 1);
    return 0;
}

int maximumVdcExtent()
{
    VdcPoint corners[2];
    const int r = needCount(rd().readPoints(2, corners), 2);
    if (r != 0)
        return r;
    // The corners had to be read, but the driver is told only that the element occurred.
    reportMetafileDescriptor(17, nullptr, 0);
    return 0;
}

int segmentPriorityExtent()
{
    int32_t range[2] = {0, 0};
    const int r = needCount(rd().readInts(2, range), 2);
    if (r != 0)
        return r;
    const intptr_t values[2] = {range[0], range[1]};
    reportMetafileDescriptor(18, values, 2);
    return 0;
}

// ---- Defaults replacement -------------------------------------------------

// END METAFILE DEFAULTS REPLACEMENT: the picture's block is written again and
// starts from the new defaults.
int endDefaultsReplacement()
{
    OutputState& os = out();
    // From here on attribute elements write to the picture's block again, so the defaults stay as
    // the replacement left them.
    os.currentBlock = &os.currentAttributes;
    const int r = copyAttrBlock(&os.defaultAttributes, &os.currentAttributes);
    reportMetafileDescriptor(0, nullptr, 0);
    return r;
}

// An embedded element may not reach beyond the element that holds it.
void confineToDefaults(InterpreterContext& c)
{
    if (c.defaultsRemainingBits >= 0)
        return;
    // A negative remainder is the number of bits by which the element overruns. With -16 left, an
    // element of 48 bits is cut to 32.
    const int32_t over = -c.defaultsRemainingBits;
    ElementState& e = c.element;
    e.partitionBits = e.partitionBits > over ? e.partitionBits - over : 0;
    e.elementBits = e.elementBits > over ? e.elementBits - over : 0;
    // With the flag cleared, no continuation partition is looked for beyond the end of the
    // replacement.
    e.partitionFlag = 0;
    c.defaultsRemainingBits = 0;
}

// Reports an element's status and error as the main loop does; false when
// the element is not to count as executed.
bool reportElement(InterpreterContext& c, int result)
{
    bool executed = true;
    if (result != 0 && vrnError(result) == SeverityElement)
        executed = false;
    // The comparison with result keeps the same error from being raised twice.
    if (c.elementError < 0 && c.elementError != result && vrnError(c.elementError) == SeverityElement)
        executed = false;
    return executed;
}

// The embedded elements; false when the interpretation has to stop.
bool runDefaultsElements(InterpreterContext& c, OutputState& os, bool bin)
{
    for (;;) {
        // A binary element header takes 16 bits, so a shorter remainder cannot hold another
        // element.
        if (bin && c.defaultsRemainingBits < 16)
            return true;
        // Cleared for each element so that an error, refusal or abort of the one before does not
        // affect this one.
        c.elementError = 0;
        c.element.refused = 0;
        os.abortElement = 0;
        const int header = readNextHeader();
        if (header != 0) {
            vrnError(header);
            if (header == ErrUnrecognizedElement && bin) {
                // The rest of the replacement is passed over, so the next
                // header read is the element after it.
                if (rd().endElement(0) != 0)
                    return false;
                if (c.defaultsRemainingBits > 0)
                    skipBits(c.defaultsRemainingBits);
                c.defaultsRemainingBits = 0;
                return true;
            }
            // Other header errors end the replacement but let the interpretation go on; only the
            // end of the input stops it.
            return header != ErrUnexpectedEof;
        }
        // Has to come after the header, which sets the element's size, and before any parameter is
        // read.
        if (bin)
            confineToDefaults(c);
        ++c.defaultsElementCounter;
        const int code = c.element.code;
        const bool last = code == EC_ENDMFDEFAULTS;

        const int filter = elementFilter(code);
        if (filter == -1)
            return false;
        // -1 above ends the interpretation, while -2 skips just this element, whose parameters are
        // passed over by endElement.
        if (filter == -2) {
            if (rd().endElement(0) != 0)
                return false;
            continue;
        }
        int result = 0;
        bool executed = true;
        // The END element is not dispatched, because rsxDefaultsLoop does its work itself after
        // the loop. The order of the tests also keeps classes above 8 from the dispatcher.
        if (last || c.element.cls > 8 || !dispatchElement(c.element.cls, &result))
            executed = false;
        if (!reportElement(c, result))
            executed = false;
        // Taken before elementError is cleared on the next line, or an end of input noted there
        // would be lost.
        const bool inputEnded = result == ErrUnexpectedEof || c.elementError == ErrUnexpectedEof;
        c.elementError = 0;
        if (inputEnded)
            return false;
        if (rd().endElement(executed ? 1 : 0) != 0)
            return false;
        if (endOfElement() != 0)
            return false;
        // Tested last, so the END element is closed like the others before the loop is left.
        if (last)
            return true;
    }
}

// ---- Font list and character set list -------------------------------------

struct CharsetListBuild {
    intptr_t* items;   // designation address, type, designation address, type, ...
    // Counts words, not pairs, so it stays even; three character sets give 6.
    int32_t count;
    int32_t capacity;
};
// One list shared by all calls of miicsl, so two lists cannot be built at the same time.
CharsetListBuild charsetBuild;

void dropCharsetBuild()
{
    // The addresses at even positions are owned strings; the types at odd positions need no
    // freeing.
    for (int32_t i = 0; i + 1 < charsetBuild.count; i += 2)
        kqr_free(reinterpret_cast<char*>(charsetBuild.items[i]));
    kqr_free(charsetBuild.items);
    charsetBuild = CharsetListBuild{};
}

// Ignores case in the text only, so the word must be given in capitals. It matches inside longer
// words too, and the test of p[k] stops at the end of the text.
bool containsWord(const char* text, const char* word)
{
    const size_t n = std::strlen(word);
    for (const char* p = text; *p; ++p) {
        size_t k = 0;
        // toupper is undefined for negative values other than EOF, hence the cast for bytes above
        // 127.
        while (k < n && p[k] && std::toupper(static_cast<unsigned char>(p[k])) == word[k])
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

}  // namespace

// Carries a float's bits in a driver word without converting the value: 1.0f becomes 0x3F800000,
// not 1.
intptr_t realWord(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return intptr_t(bits);
}

// Does nothing if the driver lacks the entry, and ignores the status it returns. Addresses among
// the values remain the caller's property.
void reportMetafileDescriptor(int id, const intptr_t* values, int count)
{
    if (auto call = outputDriverEntry<Slot_metafileDescriptor>()) {
        int status = 0;
        call(out().driverUser, id, values, count, &status);
    }
}

void detectMfProducer(const char* text)
{
    OutputState& os = out();
    // The search goes on until one producer is found, so a later chunk cannot change the result.
    // The shortest word has three letters, so shorter texts cannot match.
    if (os.metafileProducer != ProducerDetect || !text || std::strlen(text) < 3)
        return;
    struct Producer {
        const char* word;
        int32_t code;
    };
    static const Producer producers[] = {
        {"FREELANCE", ProducerFreelance}, {"LOTUS", ProducerLotus}, {"COREL", ProducerCorel},
        {"HARVARD", ProducerHarvard},     {"GSS", ProducerGss},     {"IMAGEMARK", ProducerImageMark},
    };
    // The table order decides when several words occur: a text with both LOTUS and FREELANCE gives
    // Freelance.
    for (const Producer& p : producers) {
        if (containsWord(text, p.word)) {
            os.metafileProducer = p.code;
            return;
        }
    }
}

void freeFontList()
{
    OutputState* os = currentOutputState();
    // May be called without an output state, unlike the functions that use out().
    if (!os)
        return;
    if (os->fontList) {
        for (int32_t i = 0; i < os->fontListCount; ++i)
            kqr_free(os->fontList[i]);
        kqr_free(os->fontList);
    }
    // Cleared so that a second call finds nothing to free and stage 1 of miifontlist refuses names
    // until a new list is started.
    os->fontList = nullptr;
    os->fontListCount = 0;
}

// Stage 0 replaces the list with an empty one and stage 1 adds a name; other stages do nothing.
// Returns -1 on failure, leaving the names already stored in place.
int miifontlist(int stage, int32_t length, const char* text)
{
    OutputState& os = out();
    if (stage == 0) {
        freeFontList();
        auto** list = static_cast<char**>(kqr_calloc(FontListStep, sizeof(char*)));
        if (!list) {
            traceNumber("No memory for font list(%ld)", 32);
            return -1;
        }
        os.fontList = list;
        return 0;
    }
    if (stage != 1)
        return 0;
    if (!os.fontList)
        return -1;
    const int32_t n = os.fontListCount;
    // The capacity is not stored but follows from the count: room is added in steps of
    // FontListStep, so the list is full exactly when the count is a multiple of it. Stage 0 has
    // already allocated the first step.
    if (n > 0 && n % FontListStep == 0) {
        const size_t grown = size_t(n) + FontListStep;
        if (n > std::numeric_limits<int32_t>::max() - FontListStep || growArray(grown, &os.fontList) != 0) {
            traceNumber("No more memory for MEL(%ld)", long(grown * 4));
            return -1;
        }
    }
    // Each buffer has the same fixed size, since MapCgmFontName works on it in place and is given
    // no length.
    auto* name = static_cast<char*>(kqr_calloc(1, FontNameBufferSize));
    if (!name) {
        traceNumber("No memory for font name(%ld)", long(length) + 1);
        return -1;
    }
    int32_t k = length < 0 ? 0 : length;
    // Longer names are cut to leave room for the terminator.
    if (k > FontNameBufferSize - 1)
        k = FontNameBufferSize - 1;
    if (k > 0 && text)
        std::memcpy(name, text, size_t(k));
    name[k] = '\0';
    MapCgmFontName(name);
    os.fontList[n] = name;
    os.fontListCount = n + 1;
    // The driver sees the name after mapping. The string belongs to the list and stays until
    // freeFontList.
    const intptr_t value = reinterpret_cast<intptr_t>(name);
    reportMetafileDescriptor(13, &value, 1);
    return 0;
}

int miicsl(int stage, int32_t type, int32_t length, const char* text)
{
    if (stage == 0) {
        dropCharsetBuild();
        return 0;
    }
    if (stage == 2) {
        // An empty list is not sent to the driver at all.
        if (charsetBuild.count >= 2) {
            int32_t status = 0;
            csetListRecord(out().driverUser, CsetCharacterSetListCode, charsetBuild.items, charsetBuild.count, &status);
            reportMetafileDescriptor(14, charsetBuild.items, charsetBuild.count);
        }
        // The strings are freed here, so the driver can use their addresses only during the two
        // calls above.
        dropCharsetBuild();
        return 0;
    }
    if (length < 0 || !text)
        length = 0;
    // Two-byte designations are big-endian; their low bytes are the text.
    const bool twoByte = ctx().stringCodingMode == 2;
    // An odd last byte is dropped: 5 bytes give 2 characters, taken from positions 1 and 3.
    const int32_t copied = twoByte ? length / 2 : length;
    auto* copy = static_cast<char*>(kqr_malloc(size_t(copied) + 1));
    if (copy) {
        for (int32_t j = 0; j < copied; ++j)
            copy[j] = twoByte ? text[2 * j + 1] : text[j];
        copy[copied] = '\0';
    }
    // Room for both words of a pair is made before either is written, so a failure leaves the
    // earlier pairs intact.
    if (copy && charsetBuild.count + 2 > charsetBuild.capacity) {
        const int64_t grown = charsetBuild.capacity ? int64_t(charsetBuild.capacity) * 2 : 16;
        if (grown > std::numeric_limits<int32_t>::max() || growArray(size_t(grown), &charsetBuild.items) != 0) {
            kqr_free(copy);
            copy = nullptr;
        } else {
            charsetBuild.capacity = int32_t(grown);
        }
    }
    if (!copy) {
        vrnTrace("out of memory in miicsl.\n");
        return -1;
    }
    charsetBuild.items[charsetBuild.count++] = reinterpret_cast<intptr_t>(copy);
    charsetBuild.items[charsetBuild.count++] = type;
    return 0;
}

void rsxmel(int* status)
{
    if (binary()) {
        const int r = binReadElementList(elementListSink, nullptr);
        // Only negative results are errors; others leave the caller's status alone, here and in
        // the two cases below.
        if (r < 0)
            *status = r;
        return;
    }
    if (clearText()) {
        const int r = ctxReadElementList(elementListSink, nullptr);
        if (r < 0)
            *status = r;
        return;
    }
    const int r = chrReadElementList(elementListSink, nullptr);
    if (r < 0)
        *status = r;
}

void rsxDefaultsLoop(int* status)
{
    InterpreterContext& c = ctx();
    OutputState& os = out();
    const bool bin = binary();
    // While this is set, rsxmfd rejects another BEGIN METAFILE DEFAULTS REPLACEMENT, so
    // replacements do not nest.
    c.inDefaults = 1;
    // In the binary encoding the embedded elements lie inside this element's own data, so its
    // length is the limit for the loop.
    if (bin)
        c.defaultsRemainingBits = c.element.elementBits;
    bool goOn = true;
    // A binary replacement split into partitions is not run; the steps after the branch still
    // restore the state.
    if (bin && c.element.partitionFlag) {
        *status = ErrDefaultsContinuation;
    } else {
        c.defaultsElementCounter = 0;
        // Embedded attribute elements now change the defaults through currentBlock, until
        // endDefaultsReplacement switches it back.
        os.currentBlock = &os.defaultAttributes;
        reportMetafileDescriptor(12, nullptr, 0);
        goOn = runDefaultsElements(c, os, bin);
    }
    if (bin)
        stcEndDefaults();
    c.inDefaults = 0;
    c.defaultsRemainingBits = 0;
    c.elementError = 0;
    const int copied = endDefaultsReplacement();
    // An error set earlier takes precedence over a failed copy.
    if (*status == 0 && copied != 0)
        *status = copied;
    // The main loop ends the interpretation at its own end of element.
    if (!goOn)
        os.abortAll = 1;
}

void resetDescriptorState()
{
    OutputState& os = out();
    InterpreterContext& c = ctx();
    os.vdcType = 0;
    // With this cleared, the next VDC TYPE sets the standard default extent again.
    os.defaultsExtentGiven = 0;
    c.element.vdcType = 0;
    freeFontList();
    resetPictureModes();
}

void rsxmfd(int* result)
{
    InterpreterContext& c = ctx();
    // Must start at 0, because rsxmel and rsxDefaultsLoop write it only on an error and the latter
    // also tests it.
    int r = 0;
    switch (c.element.code) {
    case EC_MFVERSION:
        r = metafileVersion();
        break;
    case EC_MFDESC:
        r = metafileDescription();
        break;
    case EC_VDCTYPE:
        r = vdcType();
        break;
    case EC_INTEGERPREC:
        r = integerPrecision(4, &PrecisionSet::integerPrecision);
        break;
    case EC_REALPREC:
        r = realPrecision();
        break;
    case EC_INDEXPREC:
        r = integerPrecision(6, &PrecisionSet::indexPrecision);
        break;
    case EC_COLRPREC:
        r = colourPrecision(7, &PrecisionSet::colourPrecision);
        break;
    case EC_COLRINDEXPREC:
        r = colourPrecision(8, &PrecisionSet::colourIndexPrecision);
        break;
    case EC_MAXCOLRINDEX:
        r = maximumColourIndex();
        break;
    case EC_COLRVALUEEXT:
        r = colourValueExtent();
        break;
    case EC_MFELEMLIST:
        rsxmel(&r);
        break;
    case EC_BEGMFDEFAULTS:
        if (c.inDefaults)
            r = ErrUnrecognizedElement;
        else
            rsxDefaultsLoop(&r);
        break;
    case EC_ENDMFDEFAULTS:
        // Serves an END met outside the replacement loop, since the loop does not dispatch its
        // own.
        r = endDefaultsReplacement();
        break;
    case EC_FONTLIST:
        r = fontList();
        break;
    case EC_CHARSETLIST:
        r = characterSetList();
        break;
    case EC_CHARCODING:
        r = simpleReport(15, KindCharacterCoding);
        break;
    case EC_NAMEPREC:
        r = integerPrecision(16, &PrecisionSet::namePrecision);
        break;
    case EC_MAXVDCEXT:
        r = maximumVdcExtent();
        break;
    case EC_SEGPRIEXT:
        r = segmentPriorityExtent();
        break;
    case EC_COLRMODEL:
        r = colourModel();
        break;
    case EC_COLRCALIB:
        r = colourCalibration();
        break;
    case EC_FONTPROP:
        r = fontProperties();
        break;
    case EC_GLYPHMAP:
        r = glyphMapping();
        break;
    case EC_SYMBOLLIBLIST:
        r = symbolLibraryList();
        break;
    case EC_PICDIR:
        r = pictureDirectory();
        break;
    default:
        r = ErrUnrecognizedElement;
        break;
    }
    // On success *result is not touched, so the caller has to set it beforehand.
    if (r != 0)
        *result = r;
}
