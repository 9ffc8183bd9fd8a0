/*
 * Reads the attribute elements of a CGM file and stores them in the current attribute block.
 * rsxatr picks a group reader by element code; the helpers take the parameters from the reader
 * table, ask attributeMayStore, store the value and mark the group in the change bits. Reading
 * comes before that question, so the parameters are consumed even when nothing is stored. The mii
 * functions do the storing for the longer elements and take values that have already been read.
 * Errors come back as codes, and a result pointer is written only when there is one.
 */
#include "interpreter/elements/attribute_elements.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "interpreter/records/alloc.h"
#include "interpreter/records/attribute_block.h"
#include "interpreter/records/colour_tables.h"
#include "interpreter/records/driver_table.h"
#include "output/pipeline/effective_attributes.h"
#include "interpreter/records/element_codes.h"
#include "interpreter/records/errors.h"
#include "interpreter/mapping/geometry.h"
#include "interpreter/records/growing_read.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/elements/metafile_descriptor.h"
#include "interpreter/records/output_state.h"
#include "interpreter/records/trace.h"
#include "interpreter/mapping/vdc_mapping.h"
#include "interpreter/readers/reader_table.h"

namespace {

// The three accessors dereference without a test, so a context with its reader table and an output
// state must be in place before anything here runs.
InterpreterContext& ctx() { return *currentContext(); }
OutputState& out() { return *currentOutputState(); }
const ReaderTable& rd() { return *ctx().readers; }

// Enumeration kinds of the clear-text keyword rows.
constexpr int KindTextPrecision = 14;
constexpr int KindTextPath = 33;
constexpr int KindHorizontalAlignment = 35;
constexpr int KindVerticalAlignment = 36;
constexpr int KindInteriorStyle = 37;
constexpr int KindEdgeVisibility = 38;
constexpr int KindAsfType = 39;
constexpr int KindAsfValue = 40;
constexpr int KindScoreIndicator = 43;
constexpr int KindSymbolScale = 44;

// A negative designator skips the inheritance test in attributeMayStore, leaving suppression as
// the only bar.
constexpr int NoDesignator = -1;
// Mode 0 means that a size is given in VDC units; in any other mode it is read as a real.
constexpr int ModeAbsolute = 0;
// Element ids 9 to 20, both ends included, go to rsxatrText without a look at the element code.
constexpr int TextGroupFirstId = 9;
constexpr int TextGroupLastId = 20;

// Values read in runs of this many, so a count from the file sizes memory
// only as far as its data really go.

int needOne(int r) { return r == 1 ? 0 : (r < 0 ? r : ErrInsufficientData); }
// Turns a reader's count into 0 or an error. A negative count is already an error code and passes
// through; any other count than n is a shortage, so 3 values where 4 were asked for give
// ErrInsufficientData.
int needCount(int r, int n) { return r == n ? 0 : (r < 0 ? r : ErrInsufficientData); }

// The block named by currentAttrBlock() takes the values when there is one; otherwise they go to
// the output state's own attributes. The choice is made anew on each call.
AttributeBlock& block()
{
    AttributeBlock* b = currentAttrBlock();
    return b ? *b : out().currentAttributes;
}

// Bits are only added here. A setter that stores without calling this would leave its group
// unmarked.
void changed(uint32_t bits) { out().attributeChangeBits |= bits; }

void traceNumber(const char* format, long long value)
{
    char line[96];
    std::snprintf(line, sizeof line, format, value);
    vrnTrace(line);
}

// Notes the colour model in force at the time of reading, because a later change of the current
// model must not alter how this colour is understood.
int readColour(CgmColour* colour)
{
    const int r = needOne(rd().readDirectColr(0, colour));
    if (r == 0)
        colour->modelEntry = out().colourModels.current;
    return r;
}

// A real under a width mode other than absolute, else one VDC
// value; reals become float VDC values.
int readWidth(int mode, VdcValue* value)
{
    // The read type has to follow the mode exactly: taking a real for a VDC value, or the reverse,
    // would put the reader out of step with the element's data.
    if (mode != ModeAbsolute) {
        float real = 0.0f;
        const int r = needOne(rd().readReals(1, &real));
        if (r == 0)
            makeRealVdcValue(real, value);
        return r;
    }
    return needCount(rd().readVdcs(1, value), 1);
}


// ---- Element kinds shared by the groups ---------------------------------------

// LINE, MARKER, TEXT, FILL and EDGE BUNDLE INDEX: the position of the entry
// (0 when the table lacks it); the group changes only when it moves.
template <class Entry>
int bundleIndex(Entry* AttributeBlock::*table, int32_t AttributeBlock::*count, int32_t AttributeBlock::*position,
                int designator, uint32_t bit)
{
    // The position stays 0 when findBundle meets no match. Selecting the same entry again leaves
    // the block and the change bits alone.
    int32_t index = 0;
    const int r = needOne(rd().readIndexes(&index));
    if (r != 0 || !attributeMayStore(designator))
        return r;
    AttributeBlock& b = block();
    int32_t found = 0;
    findBundle(index, b.*table, b.*count, &found);
    if (found != b.*position) {
        b.*position = found;
        changed(bit);
    }
    return 0;
}

// An index stored when it is at least minimum.
int indexValue(int32_t AttributeBlock::*field, int designator, uint32_t bit,
               int32_t minimum = std::numeric_limits<int32_t>::min())
{
    // A value below the minimum is dropped without an error: r is 0 at that point and is what the
    // caller gets. PATTERN INDEX 0 is thus ignored, while 1 is stored.
    int32_t value = 0;
    const int r = needOne(rd().readIndexes(&value));
    if (r != 0 || value < minimum || !attributeMayStore(designator))
        return r;
    block().*field = value;
    changed(bit);
    return 0;
}

// The value is stored as read; no range is tested here, unlike in textPath.
int enumValue(int32_t AttributeBlock::*field, int kind, int designator, uint32_t bit)
{
    int32_t value = 0;
    const int r = needOne(rd().readEnums(kind, &value));
    if (r != 0 || !attributeMayStore(designator))
        return r;
    block().*field = value;
    changed(bit);
    return 0;
}

int realValue(float AttributeBlock::*field, int designator, uint32_t bit)
{
    float value = 0.0f;
    const int r = needOne(rd().readReals(1, &value));
    if (r != 0 || !attributeMayStore(designator))
        return r;
    block().*field = value;
    changed(bit);
    return 0;
}

// The colour is read into a local first, so a failed read leaves the stored one whole.
int colourValue(CgmColour AttributeBlock::*field, int designator, uint32_t bit)
{
    CgmColour colour{};
    const int r = readColour(&colour);
    if (r != 0 || !attributeMayStore(designator))
        return r;
    block().*field = colour;
    changed(bit);
    return 0;
}

// The parameter type follows the reading state's width mode, the
// slot the block's (both are set together by the picture descriptor).
int widthValue(VdcValue (AttributeBlock::*slots)[WidthModeCount], int32_t SpecificationModes::*readMode,
               int32_t AttributeBlock::*blockMode, int designator, uint32_t bit)
{
    VdcValue value{};
    const int r = readWidth(ctx().modes.*readMode, &value);
    if (r != 0 || !attributeMayStore(designator))
        return r;
    AttributeBlock& b = block();
    // The slot index comes from the block and not from the reading state, so it is checked before
    // it is used. A mode outside the slots drops the value and reports success.
    const int32_t mode = b.*blockMode;
    if (mode < 0 || mode >= WidthModeCount)
        return 0;
    (b.*slots)[mode] = value;
    changed(bit);
    return 0;
}

// The local buffer holds four values, so n must not exceed 4; the callers pass 1 or 4. Copying
// happens after the full count has arrived, and a short element changes nothing.
int vdcValues(VdcValue* field, int n, int designator, uint32_t bit)
{
    VdcValue values[4] = {};
    const int r = needCount(rd().readVdcs(n, values), n);
    if (r != 0 || !attributeMayStore(designator))
        return r;
    std::memcpy(field, values, size_t(n) * sizeof(VdcValue));
    changed(bit);
    return 0;
}

// LINE CAP and EDGE CAP: the cap and the dash cap.
int capPair(int32_t AttributeBlock::*cap, int32_t AttributeBlock::*dashCap, int designator, uint32_t bit)
{
    // Both indexes are read before either is stored, so an element that ends after the first
    // leaves the old pair together.
    int32_t values[2] = {0, 0};
    int r = needOne(rd().readIndexes(&values[0]));
    if (r == 0)
        r = needOne(rd().readIndexes(&values[1]));
    if (r != 0 || !attributeMayStore(designator))
        return r;
    block().*cap = values[0];
    block().*dashCap = values[1];
    changed(bit);
    return 0;
}

// ---- Text ---------------------------------------------------------------------

int textPrecision()
{
    int32_t value = 0;
    const int r = needOne(rd().readEnums(KindTextPrecision, &value));
    if (r != 0 || !attributeMayStore(12))
        return r;
    // Another value stores nothing, yet the group is marked.
    if (value >= 0 && value <= 2)
        block().textPrecision = value;
    changed(ChangeText);
    return 0;
}

int characterExpansion()
{
    float value = 0.0f;
    const int r = needOne(rd().readReals(1, &value));
    if (r != 0 || !attributeMayStore(13))
        return r;
    // An expansion of 0 would leave characters without width, so it is stored as 1.
    block().characterExpansion = value == 0.0f ? 1.0f : value;
    changed(ChangeText);
    return 0;
}

int characterSpacing()
{
    float value = 0.0f;
    const int r = needOne(rd().readReals(1, &value));
    if (r != 0 || !attributeMayStore(14))
        return r;
    // The bits are compared through a copy, because the pattern of all ones is a NaN and compares
    // unequal to everything, itself included.
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // The binary reader turns the all-ones pattern into a NaN: any value
    // that is not a number is taken the same way.
    if (bits == 0xFFFFFFFFu || value != value)
        value = 1.0f;
    else if (out().metafileProducer == ProducerImageMark && value < -32758.0f)
        value += 32768.0f;
    block().characterSpacing = value;
    changed(ChangeText);
    return 0;
}

int textPath()
{
    int32_t value = 0;
    const int r = needOne(rd().readEnums(KindTextPath, &value));
    // A path outside 0 to 3 is ignored without an error, and the text group is not marked.
    if (r != 0 || value < 0 || value > 3 || !attributeMayStore(18))
        return r;
    block().textPath = value;
    changed(ChangeText);
    return 0;
}

int textAlignment()
{
    int32_t alignment[2] = {0, 0};
    int r = needOne(rd().readEnums(KindHorizontalAlignment, &alignment[0]));
    if (r == 0)
        r = needOne(rd().readEnums(KindVerticalAlignment, &alignment[1]));
    if (r != 0)
        return r;
    // The continuous factors keep their preset 0.0 when a producer leaves
    // them out.
    float factors[2] = {0.0f, 0.0f};
    // Zero, one or two factors are accepted; only a negative count is an error. With one factor
    // given, the vertical one stays 0.0.
    const int got = rd().readReals(2, factors);
    if (got < 0)
        return got;
    if (!attributeMayStore(19))
        return 0;
    AttributeBlock& b = block();
    b.horizontalAlignment = alignment[0];
    b.verticalAlignment = alignment[1];
    b.continuousHorizontalAlignment = factors[0];
    b.continuousVerticalAlignment = factors[1];
    changed(ChangeText);
    return 0;
}

int textScoreType()
{
    int32_t type = 0;
    int32_t indicator = 0;
    int r = needOne(rd().readIndexes(&type));
    if (r == 0)
        r = needOne(rd().readEnums(KindScoreIndicator, &indicator));
    if (r != 0)
        return r;
    // The group is marked once, before the pairs are stored; miitst itself sets no change bits.
    if (attributeMayStore(75))
        changed(ChangeText);
    // The first pair is required. After it, running out of data where a new type would begin ends
    // the list normally, while a type without its indicator is an error. Pairs stored before such
    // an error stay in force.
    for (;;) {
        miitst(type, indicator);
        r = rd().readIndexes(&type);
        if (r <= 0)
            return r;
        r = needOne(rd().readEnums(KindScoreIndicator, &indicator));
        if (r != 0)
            return r;
    }
}

// ---- Fill -----------------------------------------------------------------------

int fillReferencePoint()
{
    VdcPoint point{};
    const int r = needOne(rd().readPoints(1, &point));
    if (r != 0 || !attributeMayStore(31))
        return r;
    block().fillReferencePoint = point;
    changed(ChangeFill);
    return 0;
}

int patternSize()
{
    VdcValue size[4] = {};
    int r = 0;
    // The reading state decides how the four values are read, the block's own mode which slot they
    // go into, just as in widthValue.
    if (ctx().modes.interiorStyle != ModeAbsolute) {
        float reals[4] = {};
        r = needCount(rd().readReals(4, reals), 4);
        for (int k = 0; k < 4; ++k)
            makeRealVdcValue(reals[k], &size[k]);
    } else {
        r = needCount(rd().readVdcs(4, size), 4);
    }
    if (r != 0 || !attributeMayStore(32))
        return r;
    AttributeBlock& b = block();
    const int32_t mode = b.interiorStyleMode;
    // An unknown mode has no slot, so the size is dropped quietly after its data were consumed.
    if (mode < 0 || mode >= WidthModeCount)
        return 0;
    std::memcpy(b.patternSize[mode], size, sizeof size);
    changed(ChangeFill);
    return 0;
}

// Reads style, geometry, stages and colours in file order into temporary arrays and hands them to
// miiintint. That function makes its own copies, so both arrays are freed here whatever the
// outcome.
int interpolatedInterior()
{
    int32_t style = 0;
    VdcValue geometry[4] = {};
    int r = needOne(rd().readIndexes(&style));
    // Style 1 has two geometry values and the others four. The unread ones stay zeroed, as
    // miiintint copies the whole array.
    const int references = style == 1 ? 2 : 4;
    if (r == 0)
        r = needCount(rd().readVdcs(references, geometry), references);
    int32_t stageCount = 0;
    if (r == 0)
        r = needOne(rd().readInts(1, &stageCount));
    if (r != 0)
        return r;
    float* stages = nullptr;
    CgmColour* colours = nullptr;
    r = readGrowing(stageCount, &stages, [](int k, float* to) { return rd().readReals(k, to); });
    // Style 3 has three colours whatever its stage count. Otherwise there is one colour more than
    // there are stages: 2 stages bound 3 colours. The sum is made in 64 bits, so the largest stage
    // count does not overflow, and a negative count asks for no colours.
    int64_t colourCount = style == 3 ? 3 : (stageCount < 0 ? 0 : int64_t(stageCount) + 1);
    if (r == 0)
        r = readGrowing(colourCount, &colours, [](int k, CgmColour* to) {
            // Colours are read one at a time, each into its own place. When the data end early,
            // the number already read is returned, as a reader would return it; an error code
            // passes through.
            for (int i = 0; i < k; ++i) {
                const int got = rd().readDirectColr(0, &to[i]);
                if (got != 1)
                    return got < 0 ? got : i;
            }
            return k;
        });
    if (r == 0)
        r = miiintint(style, geometry, stageCount < 0 ? 0 : stageCount, stages, int32_t(colourCount), colours);
    kqr_free(stages);
    kqr_free(colours);
    return r;
}

// ---- Pattern table ----------------------------------------------------------------

// Working state of the PATTERN TABLE being read.
struct PatternBuild {
    // Set by stage 0 and cleared by dropPattern; the later stages do nothing without it.
    bool open;
    // False for a suppressed element: its cells are still read from the file, but miipattab
    // ignores them.
    bool storing;
    // True when the driver gets four reals per cell, false when it gets one index per cell.
    bool components;
    bool keepIndexes;
    int32_t index;
    int32_t nx;
    int32_t ny;
    // The cell count promised by the header. It is 64 bits wide because 65536 by 65536 cells would
    // no longer fit in 32.
    int64_t total;
    int64_t done;
    // Counted in cells, not words; done never passes it, since growPattern runs before each cell
    // is written.
    int64_t capacity;
    int32_t savedModel;
    float* cells;       // four words per cell
    int32_t* indexes;   // kept colour indexes, one per cell
};
// There is a single build state, so one table must be closed before the next is opened; stage 0
// drops whatever an earlier one left behind.
PatternBuild pattern;

// Resetting the whole record clears the freed pointers along with the flags, so a second call has
// nothing left to free.
void dropPattern()
{
    kqr_free(pattern.cells);
    kqr_free(pattern.indexes);
    pattern = PatternBuild{};
}

// Room for at least one more cell, grown with the cells that arrive.
int growPattern()
{
    if (pattern.done < pattern.capacity)
        return 0;
    // Doubles the room but never beyond the promised total: from 100 cells with 150 in all it goes
    // to 150, not 200. A header with a huge size therefore costs memory only as its cells arrive.
    int64_t grown = pattern.capacity ? pattern.capacity * 2 : ReadRun;
    if (grown > pattern.total)
        grown = pattern.total;
    if (growArray(size_t(grown) * 4, &pattern.cells) != 0) {
        vrnTrace("No memory for PatTable floats.\n");
        return ErrOutOfMemory;
    }
    // Index cells use one word each; the rest stays defined for any reader.
    std::memset(pattern.cells + 4 * pattern.capacity, 0, size_t(grown - pattern.capacity) * 4 * sizeof(float));
    if (pattern.keepIndexes && growArray(size_t(grown), &pattern.indexes) != 0) {
        vrnTrace("No memory for PatTable Indexes.\n");
        return ErrOutOfMemory;
    }
    // Moved only after both arrays have grown, so it never claims room that one of them lacks.
    pattern.capacity = grown;
    return 0;
}

// Clear text may group a row in parentheses.
void skipClearTextSeparators()
{
    // Blanks, commas, the control characters 9 to 13 and zero bytes are skipped. The first other
    // byte is only peeked at and stays for the next read.
    for (;;) {
        const int c = rd().peekByte();
        if (!(c == ' ' || c == ',' || (c >= 9 && c <= 13) || c == 0))
            return;
        rd().nextByte();
    }
}

// Separators before the byte are consumed even when the answer is false; the unmatched byte itself
// stays unread. Either way the next colour can be read from there.
bool takeClearTextByte(int wanted)
{
    skipClearTextSeparators();
    if (rd().peekByte() != wanted)
        return false;
    rd().nextByte();
    return true;
}

}  // namespace

// Gives the final word on whether a value takes effect. A suppressed element stores nothing.
// During a replay, bit 0 of the inheritance flag for the designator decides: with a flag of 2,
// that bit is clear and the value is dropped. Outside a replay, and for designators without a
// flag, the value is stored.
bool attributeMayStore(int designator)
{
    const OutputState& os = out();
    if (os.suppressElement)
        return false;
    if (designator >= 0 && designator < InheritanceFlagCount && os.replayFlag)
        return (block().inheritanceFlags[designator] & 1) != 0;
    return true;
}

// Sets one aspect source flag, a whole group or all of them, depending on type. Types 0 to 17 are
// single flags with designators 46 to 63; 506 to 510 are groups, and 511 means every flag. An
// unknown type does nothing.
void miiasf(int32_t type, int32_t value)
{
    static const uint32_t memberBit[AspectSourceFlagCount] = {
        ChangeLine, ChangeLine, ChangeLine, ChangeMarker, ChangeMarker, ChangeMarker,
        ChangeText, ChangeText, ChangeText, ChangeText, ChangeText, ChangeFill,
        ChangeFill, ChangeFill, ChangeFill, ChangeEdge, ChangeEdge, ChangeEdge,
    };
    struct Group {
        int32_t type;
        int designator;
        int first;
        int last;
    };
    // Each row gives a group type, its designator and its first and last member: 510 covers flags
    // 0 to 2, which belong to lines, and 508 covers flags 6 to 10, which belong to text.
    static const Group groups[] = {
        {510, 64, 0, 2}, {509, 65, 3, 5}, {508, 66, 6, 10}, {507, 67, 11, 14}, {506, 68, 15, 17},
    };
    if (type >= 0 && type < AspectSourceFlagCount) {
        if (!attributeMayStore(46 + type))
            return;
        block().aspectSourceFlags[type] = uint8_t(value);
        changed(memberBit[type]);
        return;
    }
    if (type == 511) {
        if (!attributeMayStore(69))
            return;
        // Fills all flags at once, so the designators of the single flags and groups are not
        // asked; 69 alone decides.
        std::memset(block().aspectSourceFlags, uint8_t(value), AspectSourceFlagCount);
        changed(ChangeLine | ChangeMarker | ChangeEdge | ChangeFill | ChangeText);
        return;
    }
    for (const Group& g : groups) {
        if (g.type != type)
            continue;
        if (!attributeMayStore(g.designator))
            return;
        // The fill group is marked even if every member is then refused by its own designator. The
        // other groups are marked through their members.
        if (type == 507)
            changed(ChangeFill);
        // Each member goes through this function again and is tested against its own designator,
        // so during a replay a group may be set in part.
        for (int member = g.first; member <= g.last; ++member)
            miiasf(member, value);
        return;
    }
}

// Keeps one entry per score type: a known type gets its new indicator in place, and a new one is
// added at the end. Types beyond MaxTextScoreTypes are dropped, and a lack of memory is only
// traced, so the caller is not told of either.
void miitst(int32_t scoreType, int32_t indicator)
{
    if (!attributeMayStore(75))
        return;
    AttributeBlock& b = block();
    // A missing array counts as empty whatever the stored count says.
    const int32_t n = b.textScores ? b.textScoreCount : 0;
    for (int32_t k = 0; k < n; ++k)
        if (b.textScores[k].scoreType == scoreType) {
            b.textScores[k].indicator = indicator;
            return;
        }
    if (n >= MaxTextScoreTypes)
        return;
    if (growArray(size_t(n) + 1, &b.textScores) != 0) {
        traceNumber("No memory for text score type(%lld)\n", (long long)((n + 1) * sizeof(TextScoreEntry)));
        return;
    }
    b.textScores[n] = {scoreType, indicator};
    b.textScoreCount = n + 1;
}

// Replaces the block's interpolated interior with copies of the arguments, which remain the
// caller's. The geometry must hold as many values as the block's own array, since all of it is
// copied. The return value is 0 on each path, also when memory runs out, which is only traced.
int miiintint(int32_t style, const VdcValue* geometry, int32_t stageCount, const float* stages, int32_t colourCount,
              const CgmColour* colours)
{
    if (!attributeMayStore(77))
        return 0;
    AttributeBlock& b = block();
    kqr_free(b.stageDesignators);
    kqr_free(b.interpolationColours);
    b.stageDesignators = nullptr;
    b.interpolationColours = nullptr;
    // The counts go to 0 together with the freed arrays and are raised again only once a new array
    // is filled, so a count never speaks of memory that is not there.
    b.stageCount = 0;
    b.interpolationColourCount = 0;
    b.interpolatedStyle = style;
    std::memcpy(b.interpolatedGeometry, geometry, sizeof b.interpolatedGeometry);
    if (stageCount > 0 && stages) {
        b.stageDesignators = static_cast<float*>(kqr_calloc(size_t(stageCount), sizeof(float)));
        if (!b.stageDesignators) {
            traceNumber("No memory: Interpolated Interior stages(%lld)\n", (long long)(stageCount * sizeof(float)));
            return 0;
        }
        std::memcpy(b.stageDesignators, stages, size_t(stageCount) * sizeof(float));
        b.stageCount = stageCount;
    }
    if (colourCount > 0 && colours) {
        b.interpolationColours = static_cast<CgmColour*>(kqr_calloc(size_t(colourCount), sizeof(CgmColour)));
        if (!b.interpolationColours) {
            traceNumber("No memory: Interpolated Interior colors(%lld)\n",
                        (long long)(colourCount * sizeof(CgmColour)));
            return 0;
        }
        // Every colour gets the model current at the time of storing, whatever the caller had
        // entered.
        const int32_t model = out().colourModels.current;
        for (int32_t k = 0; k < colourCount; ++k) {
            b.interpolationColours[k] = colours[k];
            b.interpolationColours[k].modelEntry = model;
        }
        b.interpolationColourCount = colourCount;
    }
    b.interpolatedGiven = 1;
    changed(ChangeFill);
    return 0;
}

// Builds a pattern table over several calls: stage 0 opens it with index, size and precision,
// stage 1 adds one cell, and any other stage finishes it. Stage 1 uses only the colour, and the
// last stage uses no further argument. The finishing call is needed after an error too, because it
// frees the buffers and restores the colour model.
int miipattab(int stage, int32_t index, int32_t nx, int32_t ny, int32_t precision, const CgmColour* colour)
{
    OutputState& os = out();
    if (stage == 0) {
        dropPattern();
        pattern.open = true;
        if (os.suppressElement)
            return 0;
        pattern.storing = true;
        pattern.index = index;
        pattern.nx = nx;
        pattern.ny = ny;
        outTransparentCellColour();
        // Saved before fitColrValueExtent is called for a local precision, and put back by the
        // finishing stage, so the table's own colour settings end with it.
        pattern.savedModel = os.colourModels.current;
        if (precision != 0)
            fitColrValueExtent(precision);
        changed(ChangeFill);
        const bool direct = block().colourSelectionMode != 0;
        // A driver without index colours gets components. One with index colours gets them only if
        // it takes components as well and the colour selection is direct; otherwise it gets
        // indexes.
        pattern.components = !os.colourIndexFlag || (os.colourComponentFlag && direct);
        // Indexed cells sent out as components would lose their indexes, so these are kept beside
        // them for the pattern entry.
        pattern.keepIndexes = !direct && !os.colourIndexFlag;
        // A size of zero or less gives an empty table: no memory is taken, and nothing is stored
        // at the end.
        pattern.total = nx > 0 && ny > 0 ? int64_t(nx) * ny : 0;
        return pattern.total > 0 ? growPattern() : 0;
    }
    if (!pattern.open)
        return 0;
    if (stage == 1) {
        // Cells past the promised total are ignored without an error.
        if (!pattern.storing || !colour || pattern.done >= pattern.total)
            return 0;
        const int r = growPattern();
        if (r != 0)
            return r;
        // Preset to -1, and setGSLcolor fills in the form that applies; which of the two is used
        // was settled in stage 0.
        int32_t driverIndex = -1;
        float reals[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
        setGSLcolor(colour, &driverIndex, reals);
        if (pattern.components)
            std::memcpy(pattern.cells + 4 * pattern.done, reals, sizeof reals);
        else
            std::memcpy(pattern.cells + pattern.done, &driverIndex, sizeof driverIndex);
        if (pattern.keepIndexes)
            pattern.indexes[pattern.done] = colour->component[0].i;
        ++pattern.done;
        return 0;
    }
    if (pattern.storing) {
        // A table is passed on only when complete: 3 by 2 with five cells read is dropped.
        if (pattern.total > 0 && pattern.done == pattern.total) {
            if (pattern.keepIndexes) {
                PatternEntry entry{};
                entry.patternIndex = pattern.index;
                entry.dimensions[0] = pattern.nx;
                entry.dimensions[1] = pattern.ny;
                entry.colourIndexes = pattern.indexes;
                // Without this, dropPattern below would free the indexes that the stored entry
                // still uses.
                pattern.indexes = nullptr;   // the entry list owns it now
                storePatternEntry(entry);
            }
            // The cells are lent for the length of the call, as dropPattern frees them right after
            // it. The status is not looked at.
            if (auto call = driverEntry<Slot_patternTable>(os.driver)) {
                int status = 0;
                call(os.driverUser, pattern.index, pattern.nx, pattern.ny, pattern.cells, pattern.components ? 1 : 0,
                     &status);
            }
        }
        os.colourModels.current = pattern.savedModel;
    }
    dropPattern();
    return 0;
}

// ---- Group readers ------------------------------------------------------------------

void rsxatrLine(int* result)
{
    // As in the other group readers, a result of 0 is not written, so the caller must set *result
    // beforehand.
    int r = 0;
    switch (ctx().element.code) {
    case EC_LINEINDEX:
        r = bundleIndex(&AttributeBlock::lineBundles, &AttributeBlock::lineBundleCount,
                        &AttributeBlock::lineBundlePosition, 0, ChangeLine);
        break;
    case EC_LINETYPE:
        r = indexValue(&AttributeBlock::lineType, 1, ChangeLine);
        break;
    case EC_LINEWIDTH:
        r = widthValue(&AttributeBlock::lineWidth, &SpecificationModes::lineWidth, &AttributeBlock::lineWidthMode, 2,
                       ChangeLine);
        break;
    case EC_LINECOLR:
        r = colourValue(&AttributeBlock::lineColour, 3, ChangeLine);
        break;
    default:
        r = ErrUnrecognizedElement;
        break;
    }
    if (r != 0)
        *result = r;
}

void rsxatrMarker(int* result)
{
    int r = 0;
    switch (ctx().element.code) {
    case EC_MARKERINDEX:
        r = bundleIndex(&AttributeBlock::markerBundles, &AttributeBlock::markerBundleCount,
                        &AttributeBlock::markerBundlePosition, 5, ChangeMarker);
        break;
    case EC_MARKERTYPE:
        r = indexValue(&AttributeBlock::markerType, 6, ChangeMarker);
        break;
    case EC_MARKERSIZE:
        r = widthValue(&AttributeBlock::markerSize, &SpecificationModes::markerSize, &AttributeBlock::markerSizeMode,
                       7, ChangeMarker);
        break;
    case EC_MARKERCOLR:
        r = colourValue(&AttributeBlock::markerColour, 8, ChangeMarker);
        break;
    default:
        r = ErrUnrecognizedElement;
        break;
    }
    if (r != 0)
        *result = r;
}

void rsxatrText(int* result)
{
    int r = 0;
    switch (ctx().element.code) {
    case EC_TEXTINDEX:
        r = bundleIndex(&AttributeBlock::textBundles, &AttributeBlock::textBundleCount,
                        &AttributeBlock::textBundlePosition, 10, ChangeText);
        break;
    case EC_TEXTFONTINDEX:
        r = indexValue(&AttributeBlock::textFontIndex, 11, ChangeText);
        break;
    case EC_TEXTPREC:
        r = textPrecision();
        break;
    case EC_CHAREXPAN:
        r = characterExpansion();
        break;
    case EC_CHARSPACE:
        r = characterSpacing();
        break;
    case EC_TEXTCOLR:
        r = colourValue(&AttributeBlock::textColour, 15, ChangeText);
        break;
    case EC_CHARHEIGHT:
        r = vdcValues(&block().characterHeight, 1, 16, ChangeText);
        break;
    case EC_CHARORI:
        r = vdcValues(block().characterOrientation, 4, 17, ChangeText);
        break;
    case EC_TEXTPATH:
        r = textPath();
        break;
    case EC_TEXTALIGN:
        r = textAlignment();
        break;
    case EC_CHARSETINDEX:
        // Neither character set index has an inheritance designator, so a replay stores it unless
        // the element is suppressed. Values below 1 are ignored.
        r = indexValue(&AttributeBlock::characterSetIndex, NoDesignator, ChangeText, 1);
        break;
    case EC_ALTCHARSETINDEX:
        r = indexValue(&AttributeBlock::alternateCharacterSetIndex, NoDesignator, ChangeText, 1);
        break;
    default:
        r = ErrUnrecognizedElement;
        break;
    }
    if (r != 0)
        *result = r;
}

void rsxatrFill(int* result)
{
    int r = 0;
    switch (ctx().element.code) {
    case EC_FILLINDEX:
        r = bundleIndex(&AttributeBlock::fillBundles, &AttributeBlock::fillBundleCount,
                        &AttributeBlock::fillBundlePosition, 20, ChangeFill);
        break;
    case EC_INTSTYLE:
        r = enumValue(&AttributeBlock::interiorStyle, KindInteriorStyle, 21, ChangeFill);
        break;
    case EC_FILLCOLR:
        r = colourValue(&AttributeBlock::fillColour, 22, ChangeFill);
        break;
    case EC_HATCHINDEX:
        r = indexValue(&AttributeBlock::hatchIndex, 23, ChangeFill);
        break;
    case EC_PATINDEX:
        r = indexValue(&AttributeBlock::patternIndex, 24, ChangeFill, 1);
        break;
    case EC_FILLREFPT:
        r = fillReferencePoint();
        break;
    case EC_PATSIZE:
        r = patternSize();
        break;
    default:
        r = ErrUnrecognizedElement;
        break;
    }
    if (r != 0)
        *result = r;
}

void rsxatrEdge(int* result)
{
    int r = 0;
    switch (ctx().element.code) {
    case EC_EDGEINDEX:
        r = bundleIndex(&AttributeBlock::edgeBundles, &AttributeBlock::edgeBundleCount,
                        &AttributeBlock::edgeBundlePosition, 25, ChangeEdge);
        break;
    case EC_EDGETYPE:
        r = indexValue(&AttributeBlock::edgeType, 26, ChangeEdge);
        break;
    case EC_EDGEWIDTH:
        r = widthValue(&AttributeBlock::edgeWidth, &SpecificationModes::edgeWidth, &AttributeBlock::edgeWidthMode, 27,
                       ChangeEdge);
        break;
    case EC_EDGECOLR:
        r = colourValue(&AttributeBlock::edgeColour, 28, ChangeEdge);
        break;
    case EC_EDGEVIS:
        r = enumValue(&AttributeBlock::edgeVisibility, KindEdgeVisibility, 29, ChangeEdge);
        break;
    default:
        r = ErrUnrecognizedElement;
        break;
    }
    if (r != 0)
        *result = r;
}

// The element is an open list of type and value pairs, each applied as soon as it is read. Pairs
// ahead of an error therefore stay in force; a type without a value is an error.
void rsxatrAsf(int* result)
{
    if (ctx().element.code != EC_ASF) {
        *result = ErrUnrecognizedElement;
        return;
    }
    for (;;) {
        int32_t type = 0;
        int r = rd().readEnums(KindAsfType, &type);
        if (r == 0)
            return;   // an empty list is accepted
        if (r != 1) {
            *result = r < 0 ? r : ErrInvalidEnum;
            return;
        }
        int32_t value = 0;
        r = needOne(rd().readEnums(KindAsfValue, &value));
        if (r != 0) {
            *result = r;
            return;
        }
        miiasf(type, value);
    }
}

void rsxatrPatTable(int* result)
{
    if (ctx().element.code != EC_PATTABLE) {
        *result = ErrUnrecognizedElement;
        return;
    }
    int32_t index = 0;
    int32_t size[3] = {0, 0, 0};   // nx, ny, local colour precision
    int r = rd().readIndexes(&index);
    // Stops at the first value that is missing or fails, leaving its count in r for the test
    // below.
    for (int k = 0; k < 3 && r == 1; ++k)
        r = rd().readInts(1, &size[k]);
    // A missing header value ends the element quietly.
    if (r != 1) {
        if (r < 0)
            *result = r;
        return;
    }
    // Called even for an empty or suppressed table, because it sets up the state that the
    // finishing call takes down.
    r = miipattab(0, index, size[0], size[1], size[2], nullptr);
    if (r == 0 && size[0] > 0 && size[1] > 0) {
        const bool clearText = ctx().encoding == EncodingClearText;
        rd().setupColrList(size[2], 1);
        // Cells arrive row by row: 2 columns and 3 rows make six stage 1 calls. Any error ends
        // both loops, so a table promising more cells than the file has stops at the first one
        // missing.
        for (int32_t row = 0; row < size[1] && r == 0; ++row) {
            const bool grouped = clearText && takeClearTextByte('(');
            for (int32_t column = 0; column < size[0] && r == 0; ++column) {
                CgmColour colour{};
                const int got = rd().readColrList(1, &colour);
                if (got != 1) {
                    r = got < 0 ? got : ErrInsufficientData;
                    break;
                }
                // Taken after stage 0, which may have changed the current model for the table's
                // local precision.
                colour.modelEntry = out().colourModels.current;
                r = miipattab(1, 0, 0, 0, 0, &colour);
            }
            // A closing parenthesis is looked for only if the row began with one. Its absence is
            // reported, yet the next row is still read.
            if (r == 0 && grouped && !takeClearTextByte(')'))
                vrnError(ErrClearTextParenthesis);
        }
    }
    // Runs after errors as well: it restores the colour model and frees the cells, and an
    // incomplete table is dropped there.
    miipattab(2, 0, 0, 0, 0, nullptr);
    if (r != 0)
        *result = r;
}

void rsxatr(int* result)
{
    const InterpreterContext& c = ctx();
    // Must come before the switch, which has no cases for the basic text elements and would report
    // them as unrecognized.
    if (c.element.id >= TextGroupFirstId && c.element.id <= TextGroupLastId) {
        rsxatrText(result);
        return;
    }
    int r = 0;
    switch (c.element.code) {
    case EC_LINEINDEX:
    case EC_LINETYPE:
    case EC_LINEWIDTH:
    case EC_LINECOLR:
        rsxatrLine(result);
        return;
    case EC_MARKERINDEX:
    case EC_MARKERTYPE:
    case EC_MARKERSIZE:
    case EC_MARKERCOLR:
        rsxatrMarker(result);
        return;
    case EC_FILLINDEX:
    case EC_INTSTYLE:
    case EC_FILLCOLR:
    case EC_HATCHINDEX:
    case EC_PATINDEX:
    case EC_FILLREFPT:
    case EC_PATSIZE:
        rsxatrFill(result);
        return;
    case EC_EDGEINDEX:
    case EC_EDGETYPE:
    case EC_EDGEWIDTH:
    case EC_EDGECOLR:
    case EC_EDGEVIS:
        rsxatrEdge(result);
        return;
    case EC_PATTABLE:
        rsxatrPatTable(result);
        return;
    case EC_COLRTABLE:
        miicolrtab(result);
        return;
    case EC_ASF:
        rsxatrAsf(result);
        return;
    case EC_PICKID: {
        int32_t identifier = 0;
        r = needOne(rd().readName(&identifier));
        if (r == 0 && attributeMayStore(43)) {
            OutputState& os = out();
            block().pickIdentifier = identifier;
            // The driver is told of the new identifier at once, with no change bit; a driver
            // without this entry is passed over.
            if (auto call = driverEntry<Slot_pickIdentifier>(os.driver)) {
                int status = 0;
                call(os.driverUser, identifier, &status);
            }
        }
        break;
    }
    case EC_LINECAP:
        r = capPair(&AttributeBlock::lineCap, &AttributeBlock::lineDashCap, 71, ChangeLine);
        break;
    case EC_LINEJOIN:
        r = indexValue(&AttributeBlock::lineJoin, 72, ChangeLine);
        break;
    case EC_LINETYPECONT:
        r = indexValue(&AttributeBlock::lineTypeContinuation, 73, ChangeLine);
        break;
    case EC_LINETYPEINITOFFSET:
        r = realValue(&AttributeBlock::lineTypeInitialOffset, 74, ChangeLine);
        break;
    case EC_TEXTSCORETYPE:
        r = textScoreType();
        break;
    case EC_RESTRTEXTTYPE: {
        int32_t type = 0;
        r = needOne(rd().readIndexes(&type));
        // Types outside 1 to 6 are read and ignored without an error.
        if (r == 0 && type >= 1 && type <= 6 && attributeMayStore(76)) {
            block().restrictedTextType = type;
            changed(ChangeText);
        }
        break;
    }
    case EC_INTERPINT:
        r = interpolatedInterior();
        break;
    case EC_EDGECAP:
        r = capPair(&AttributeBlock::edgeCap, &AttributeBlock::edgeDashCap, 78, ChangeEdge);
        break;
    case EC_EDGEJOIN:
        r = indexValue(&AttributeBlock::edgeJoin, 79, ChangeEdge);
        break;
    case EC_EDGETYPECONT:
        r = indexValue(&AttributeBlock::edgeTypeContinuation, 80, ChangeEdge);
        break;
    case EC_EDGETYPEINITOFFSET:
        r = realValue(&AttributeBlock::edgeTypeInitialOffset, 81, ChangeEdge);
        break;
    case EC_SYMBOLLIBINDEX:
        r = indexValue(&AttributeBlock::symbolLibraryIndex, 82, ChangeSymbol);
        break;
    case EC_SYMBOLCOLR: {
        CgmColour colour{};
        r = readColour(&colour);
        // Stored even while the element is suppressed.
        const OutputState& os = out();
        // Repeats by hand the replay half of attributeMayStore, for designator 83.
        const bool filtered = os.replayFlag && !(block().inheritanceFlags[83] & 1);
        if (r == 0 && !filtered) {
            block().symbolColour = colour;
            changed(ChangeSymbol);
        }
        break;
    }
    case EC_SYMBOLSIZE: {
        int32_t scale = 0;
        VdcValue size[2] = {};
        r = needOne(rd().readEnums(KindSymbolScale, &scale));
        if (r == 0)
            r = needCount(rd().readVdcs(2, size), 2);
        // The indicator and both sizes are stored together, so a short element cannot mix new and
        // old values.
        if (r == 0 && attributeMayStore(84)) {
            AttributeBlock& b = block();
            b.symbolSizeScaleIndicator = scale;
            b.symbolHeight = size[0];
            b.symbolWidth = size[1];
            changed(ChangeSymbol);
        }
        break;
    }
    case EC_SYMBOLORI:
        r = vdcValues(block().symbolOrientation, 4, 85, ChangeSymbol);
        break;
    default:
        r = ErrUnrecognizedElement;
        break;
    }
    if (r != 0)
        *result = r;
}

// Reads a start index and then direct colours to the end of the element, storing them at
// consecutive indexes. With a start of 5, three colours fill entries 5, 6 and 7. Only a missing
// start index is reported through *status; a later read error goes to the context's elementError,
// and the entries stored before it remain.
void miicolrtab(int* status)
{
    InterpreterContext& c = *currentContext();
    OutputState& os = out();
    const ReaderTable& r = *c.readers;
    uint32_t start = 0;
    int got = r.readUnsignedPrec(0, &start);
    if (got <= 0) {
        *status = got < 0 ? got : ErrInsufficientData;
        return;
    }
    // A suppressed element is still read to its end, with the colours thrown away. The change bits
    // are set before the first colour, so even a table without colours marks all groups.
    bool store = !os.suppressElement;
    if (store)
        os.attributeChangeBits |= ChangeAll;
    int32_t index = int32_t(start);
    r.setupColrList(0, 1);
    for (;;) {
        // Table entries are colour values even while the picture selects by index, so the mode is
        // switched to direct around each read and put back before the result is examined, errors
        // included.
        int32_t mode = c.element.colourSelectionMode;
        c.element.colourSelectionMode = 1;
        CgmColour colour;
        std::memset(&colour, 0, sizeof colour);
        got = r.readColrList(1, &colour);
        c.element.colourSelectionMode = mode;
        if (got < 0) {
            c.elementError = got;
            break;
        }
        if (got == 0)
            break;
        if (!store)
            continue;
        colour.modelEntry = os.colourModels.current;
        // An entry that finds no memory is traced and skipped; the index still moves on, so the
        // following colours keep their places.
        if (setColrTableEntry(&colour, index) != 0) {
            const char* text = "";
            vrnErrMsg(ErrOutOfMemory, &text);
            vrnTrace(text);
            vrnTrace("\n");
        }
        // Wraps like the unsigned index it came from.
        index = int32_t(uint32_t(index) + 1u);
    }
}
