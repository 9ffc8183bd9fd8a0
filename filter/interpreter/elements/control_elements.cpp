/*
 * Reads and applies the control elements: VDC precisions, auxiliary colour, transparency,
 * clipping, primitive contexts, protection regions and a few related modes. rsxctl chooses a
 * handler by the current element code; a handler with parameters reads them all before it decides
 * whether they may take effect. Values go to the current attribute block or, for precisions, to
 * the interpreter context, and change bits or clip calls carry them to the output layer. Saved
 * primitive contexts sit in an array in the output state and own copies of their lists until they
 * are overwritten or freePrimContexts releases them.
 */
#include "interpreter/elements/control_elements.h"

#include <cstring>
#include <initializer_list>

#include "interpreter/records/alloc.h"
#include "interpreter/elements/attribute_elements.h"
#include "interpreter/records/driver_table.h"
#include "output/pipeline/effective_attributes.h"
#include "interpreter/records/element_codes.h"
#include "interpreter/records/errors.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/readers/reader_table.h"
#include "interpreter/records/output_state.h"
#include "output/pipeline/primitives.h"
#include "interpreter/records/trace.h"

namespace {

InterpreterContext& ctx() { return *currentContext(); }
OutputState& out() { return *currentOutputState(); }
const ReaderTable& rd() { return *ctx().readers; }

// Enumeration kinds of the clear-text keyword rows.
constexpr int KindNone = 0;
constexpr int KindClippingMode = 1;
constexpr int KindTextPathMode = 4;
constexpr int KindTransparentCell = 5;
constexpr int KindTransparency = 28;
constexpr int KindClipIndicator = 29;

constexpr int DesignatorLineClipping = 4;
constexpr int DesignatorMarkerClipping = 9;
constexpr int DesignatorEdgeClipping = 30;
constexpr int DesignatorAuxiliaryColour = 33;
constexpr int DesignatorTransparency = 34;
constexpr int DesignatorMitreLimit = 70;

constexpr uint32_t ChangeAllButSymbol = ChangeLine | ChangeMarker | ChangeText | ChangeFill | ChangeEdge;

// Turns a reader's count into an error code: 1 becomes 0, a negative count passes through as the
// error, and anything else means too little data.
int needOne(int r) { return r == 1 ? 0 : (r < 0 ? r : ErrInsufficientData); }
// The same conversion for n values: with n = 2, a count of 2 gives 0, a count of 1 gives
// ErrInsufficientData and a negative count is returned unchanged.
int needCount(int r, int n) { return r == n ? 0 : (r < 0 ? r : ErrInsufficientData); }

bool suppressed() { return out().suppressElement != 0; }
bool refused() { return ctx().element.refused != 0; }

AttributeBlock& block()
{
    AttributeBlock* b = currentAttrBlock();
    // With no block supplied, the output state's own attributes are used. The result is a
    // reference, so handlers write straight into the live block.
    return b ? *b : out().currentAttributes;
}

int readColour(CgmColour* colour)
{
    const int r = needOne(rd().readDirectColr(0, colour));
    // The colour is tagged with the colour model current at this moment, so the stored value stays
    // linked to the model it was read under. A failed read leaves the tag alone.
    if (r == 0)
        colour->modelEntry = out().colourModels.current;
    return r;
}

// The clip area is computed against the picture's mapping, which exists
// only in the picture body; the defaults replacement changes defaults only.
bool clipAreaDue() { return !ctx().inDefaults && out().pictureBody; }

// ---- Precisions -------------------------------------------------------------

// Inside the defaults replacement the value is also left for every later
// picture (BEGIN PICTURE restores the reading state from these copies).
int vdcIntegerPrecision()
{
    InterpreterContext& c = ctx();
    // Clear text declares a minimum and a maximum instead of a bit width, so this branch fills the
    // declared range and leaves the binary reading precision as it was.
    if (c.encoding == EncodingClearText) {
        int32_t range[2] = {0, 0};
        const int r = needCount(rd().readInts(2, range), 2);
        if (r != 0 || suppressed())
            return r;
        // The second pointer is null outside the defaults replacement and is skipped, so one loop
        // covers both the current copy and the default one.
        for (DeclaredVdcPrecision* d : {&c.declaredVdc, c.inDefaults ? &c.defaultDeclaredVdc : nullptr}) {
            if (!d)
                continue;
            d->integerMinimum = range[0];
            d->integerMaximum = range[1];
        }
        return 0;
    }
    int32_t width = 0;
    const int r = needOne(rd().readInts(1, &width));
    if (r != 0 || suppressed() || refused())
        return r;
    // An unsupported width such as 8 is ignored without an error and the earlier precision stays
    // in force.
    if (width != 16 && width != 24 && width != 32)
        return 0;
    c.element.precision.vdcIntegerPrecision = width;
    if (c.inDefaults)
        c.metafilePrecision.vdcIntegerPrecision = width;
    return 0;
}

void setVdcReal(PrecisionSet& p, int32_t form, const int32_t* pair)
{
    // The form decides only between the two 32-bit formats. A 64-bit pair
    // has one reading whatever the form says: (12, 52) the IEEE double,
    // (32, 32) fixed point; another reading would leave the values unread
    // or out of step with the data.
    const bool dbl = pair[0] == 12 && pair[1] == 52;
    const bool wideFixed = pair[0] == 32 && pair[1] == 32;
    // The condition groups as (wideFixed or (form nonzero and not dbl)): (32, 32) gives 1 and (12,
    // 52) gives 0 whatever the form, while (16, 16) gives 1 only for a nonzero form.
    p.vdcRealFixed = wideFixed || (form != 0 && !dbl) ? 1 : 0;
    p.vdcRealWhole = pair[0];
    p.vdcRealFraction = pair[1];
    // Set by every declaration, so a (9, 23) after a (12, 52) is read as
    // single precision again.
    p.vdcReal64 = dbl ? 1 : 0;
}

int vdcRealPrecisionBinary()
{
    InterpreterContext& c = ctx();
    int32_t form = 0;
    int32_t pair[2] = {0, 0};
    int r = needOne(rd().readEnums(KindNone, &form));
    if (r == 0)
        r = needCount(rd().readInts(2, pair), 2);
    if (r != 0 || suppressed())
        return r;
    // Accepted pairs are (9, 23), (12, 52), (16, 16) and (32, 32). Anything else leaves both
    // precision sets as they were and reports no error.
    const bool known = (pair[0] == 9 && pair[1] == 23) || (pair[0] == 12 && pair[1] == 52) ||
                       (pair[0] == pair[1] && (pair[0] == 16 || pair[0] == 32));
    if (!known)
        return 0;
    setVdcReal(c.element.precision, form, pair);
    if (c.inDefaults)
        setVdcReal(c.metafilePrecision, form, pair);
    return 0;
}

int vdcRealPrecisionCharacter()
{
    InterpreterContext& c = ctx();
    int32_t words[3] = {0, 0, 0};
    int32_t form = 0;
    // In the character encoding the three integers come before the form, the reverse of the binary
    // order, so the two readers can't share their read sequence.
    int r = needCount(rd().readInts(3, words), 3);
    if (r == 0)
        r = needOne(rd().readEnums(KindNone, &form));
    if (r != 0 || suppressed() || refused())
        return r;
    for (DeclaredVdcPrecision* d : {&c.declaredVdc, c.inDefaults ? &c.defaultDeclaredVdc : nullptr}) {
        if (!d)
            continue;
        // The three words are kept as read, without a range check, in the current declaration and,
        // inside the defaults replacement, in the default one.
        std::memcpy(d->characterWords, words, sizeof words);
        d->characterForm = form;
    }
    return 0;
}

int vdcRealPrecisionClearText()
{
    InterpreterContext& c = ctx();
    float range[2] = {0.0f, 0.0f};
    int32_t digits = 0;
    // Clear text gives the real range first and then a digit count. Nothing is stored unless both
    // reads succeed.
    int r = needCount(rd().readReals(2, range), 2);
    if (r == 0)
        r = needOne(rd().readInts(1, &digits));
    if (r != 0 || suppressed() || refused())
        return r;
    for (DeclaredVdcPrecision* d : {&c.declaredVdc, c.inDefaults ? &c.defaultDeclaredVdc : nullptr}) {
        if (!d)
            continue;
        d->realMinimum = range[0];
        d->realMaximum = range[1];
        d->realDigits = digits;
    }
    return 0;
}

// ---- Colour, transparency, clipping -------------------------------------------

int auxiliaryColour()
{
    CgmColour colour{};
    const int r = readColour(&colour);
    // The colour is read before the permission test, so its data is consumed either way. When
    // storing isn't allowed r is 0, and the element ends normally with nothing changed.
    if (r != 0 || !attributeMayStore(DesignatorAuxiliaryColour))
        return r;
    block().auxiliaryColour = colour;
    // Marks the line, marker, text, fill and edge groups as changed, so that the new colour is
    // taken up by all five.
    out().attributeChangeBits |= ChangeAllButSymbol;
    return 0;
}

int transparency()
{
    int32_t value = 0;
    const int r = needOne(rd().readEnums(KindTransparency, &value));
    if (r != 0 || !attributeMayStore(DesignatorTransparency))
        return r;
    // Any value other than 1 is stored as 0, so the block holds nothing but 0 or 1.
    block().transparency = value == 1 ? 1 : 0;
    out().attributeChangeBits |= ChangeAllButSymbol;
    return 0;
}

int clipRectangle()
{
    VdcPoint corners[2];
    const int r = needCount(rd().readPoints(2, corners), 2);
    if (r != 0 || suppressed())
        return r;
    AttributeBlock& b = block();
    // The corners are stored in the order read, without sorting, so code using them can't assume
    // that the first is the lower left.
    b.clipRectangle[0] = corners[0];
    b.clipRectangle[1] = corners[1];
    b.clipRectangleGiven = 1;
    if (clipAreaDue())
        outClipArea(0);
    return 0;
}

int clipIndicator()
{
    int32_t value = 0;
    const int r = needOne(rd().readEnums(KindClipIndicator, &value));
    if (r != 0 || suppressed())
        return r;
    // As with transparency, any value but 1 switches the indicator off.
    block().clipIndicator = value == 1 ? 1 : 0;
    if (clipAreaDue())
        outClipArea(0);
    return 0;
}

// The pointer to member lets one function serve the line, marker and edge modes; the designator
// must belong to the same group, since it decides whether the value may be stored.
int clippingMode(uint8_t AttributeBlock::*mode, int designator)
{
    int32_t value = 0;
    const int r = needOne(rd().readEnums(KindClippingMode, &value));
    if (r != 0 || !attributeMayStore(designator))
        return r;
    // The range is checked before the cast to eight bits: 3 becomes 0, and 257 becomes 0 too,
    // where the cast alone would have turned it into 1.
    block().*mode = uint8_t(value >= 0 && value <= 2 ? value : 0);
    outClipModes();
    return 0;
}

// A closed figure is open and the interpreter gathers it itself.
bool collectingFigure()
{
    const OutputState& os = out();
    return ctx().minorState == MinorFigure && (os.device.figureSupport[0] == 0 || (os.driverOverrideBits & OverrideFigures));
}

int newRegion()
{
    if (suppressed())
        return 0;
    OutputState& os = out();
    // The driver is told first, then the figure being gathered. Both calls write to local status
    // words that are dropped, so this element doesn't report their errors.
    if (auto call = driverEntry<Slot_newRegion>(os.driver)) {
        int status = 0;
        call(os.driverUser, &status);
    }
    if (collectingFigure())
        if (auto figure = outputLayerServices()->figure) {
            int status = 0;
            figure(1, nullptr, 0, &status);
        }
    return 0;
}

int primitiveContextElement(bool save)
{
    int32_t name = 0;
    const int r = needOne(rd().readName(&name));
    if (r != 0 || suppressed())
        return r;
    // The name is read in one place for both elements; the flag alone decides between saving and
    // restoring.
    return save ? miisavpc(name) : miirespc(name);
}

int protectionRegionIndicator()
{
    int32_t region = 0;
    int32_t indicator = 0;
    // The region index comes first and the indicator second. If either read fails, miiprori isn't
    // called and the region list stays as it was.
    int r = needOne(rd().readIndexes(&region));
    if (r == 0)
        r = needOne(rd().readIndexes(&indicator));
    if (r != 0 || suppressed())
        return r;
    return miiprori(region, indicator);
}

int textPathMode()
{
    int32_t value = 0;
    const int r = needOne(rd().readEnums(KindTextPathMode, &value));
    if (r != 0 || suppressed())
        return r;
    // Values other than 1 and 2 are ignored: the old mode stays, no change bit is set and the
    // result is still 0.
    if (value == 1 || value == 2) {
        block().textPathMode = value;
        out().attributeChangeBits |= ChangeText;
    }
    return 0;
}

int mitreLimit()
{
    float value = 0.0f;
    const int r = needOne(rd().readReals(1, &value));
    if (r != 0 || !attributeMayStore(DesignatorMitreLimit))
        return r;
    // NaN (an undefined real) fails the test too.
    if (value >= 0.0f) {
        block().mitreLimit = value;
        // Lines and edges share the one limit, so both groups must be marked; a negative limit
        // changes neither the block nor the bits.
        out().attributeChangeBits |= ChangeEdge | ChangeLine;
    }
    return 0;
}

int transparentCellColour()
{
    int32_t indicator = 0;
    CgmColour colour{};
    int r = needOne(rd().readEnums(KindTransparentCell, &indicator));
    if (r == 0)
        r = readColour(&colour);
    if (r != 0 || suppressed())
        return r;
    AttributeBlock& b = block();
    // The colour is stored even when the indicator is off, so the block holds the latest colour
    // whatever the indicator says.
    b.transparentCellColour = colour;
    b.transparentCellIndicator = indicator == 1 ? 1 : 0;
    out().attributeChangeBits |= ChangeFill;
    return 0;
}

// ---- Primitive contexts -------------------------------------------------------

template <class T, size_t N>
void copyArray(T (&to)[N], const T (&from)[N])
{
    // Both arrays must have the same type and length or the template won't match. The bytes are
    // copied as they are, so elements must be plain data.
    std::memcpy(to, from, sizeof to);
}

// The plain fields of a primitive context, either way.
template <class From, class To>
void copyContextFields(const From& f, To& t)
{
    // Used in both directions: block to context when saving and context to block when restoring. A
    // field must have the same name in both types, and one left out here is neither saved nor
    // restored. The four lists are excluded because copying their pointers would give them two
    // owners.
    t.lineBundlePosition = f.lineBundlePosition;
    t.lineType = f.lineType;
    copyArray(t.lineWidth, f.lineWidth);
    t.lineColour = f.lineColour;
    t.lineClippingMode = f.lineClippingMode;
    t.lineCap = f.lineCap;
    t.lineDashCap = f.lineDashCap;
    t.lineJoin = f.lineJoin;
    t.lineTypeContinuation = f.lineTypeContinuation;
    t.lineTypeInitialOffset = f.lineTypeInitialOffset;
    t.markerBundlePosition = f.markerBundlePosition;
    t.markerType = f.markerType;
    copyArray(t.markerSize, f.markerSize);
    t.markerColour = f.markerColour;
    t.markerClippingMode = f.markerClippingMode;
    t.textBundlePosition = f.textBundlePosition;
    t.textFontIndex = f.textFontIndex;
    t.textPrecision = f.textPrecision;
    t.characterExpansion = f.characterExpansion;
    t.characterSpacing = f.characterSpacing;
    t.textColour = f.textColour;
    t.characterHeight = f.characterHeight;
    copyArray(t.characterOrientation, f.characterOrientation);
    t.textPath = f.textPath;
    t.horizontalAlignment = f.horizontalAlignment;
    t.verticalAlignment = f.verticalAlignment;
    t.continuousHorizontalAlignment = f.continuousHorizontalAlignment;
    t.continuousVerticalAlignment = f.continuousVerticalAlignment;
    t.characterSetIndex = f.characterSetIndex;
    t.alternateCharacterSetIndex = f.alternateCharacterSetIndex;
    t.interiorStyle = f.interiorStyle;
    t.fillColour = f.fillColour;
    t.hatchIndex = f.hatchIndex;
    t.patternIndex = f.patternIndex;
    t.fillReferencePoint = f.fillReferencePoint;
    std::memcpy(t.patternSize, f.patternSize, sizeof t.patternSize);
    t.interpolatedStyle = f.interpolatedStyle;
    copyArray(t.interpolatedGeometry, f.interpolatedGeometry);
    t.edgeBundlePosition = f.edgeBundlePosition;
    t.edgeType = f.edgeType;
    copyArray(t.edgeWidth, f.edgeWidth);
    t.edgeColour = f.edgeColour;
    t.edgeVisibility = f.edgeVisibility;
    t.edgeClippingMode = f.edgeClippingMode;
    t.edgeCap = f.edgeCap;
    t.edgeDashCap = f.edgeDashCap;
    t.edgeJoin = f.edgeJoin;
    t.edgeTypeContinuation = f.edgeTypeContinuation;
    t.edgeTypeInitialOffset = f.edgeTypeInitialOffset;
    t.pickIdentifier = f.pickIdentifier;
    t.symbolLibraryIndex = f.symbolLibraryIndex;
    t.symbolColour = f.symbolColour;
    t.symbolSizeScaleIndicator = f.symbolSizeScaleIndicator;
    t.symbolHeight = f.symbolHeight;
    t.symbolWidth = f.symbolWidth;
    copyArray(t.symbolOrientation, f.symbolOrientation);
    t.clipIndicator = f.clipIndicator;
    copyArray(t.clipRectangle, f.clipRectangle);
    t.auxiliaryColour = f.auxiliaryColour;
    t.restrictedTextType = f.restrictedTextType;
    t.fillBundlePosition = f.fillBundlePosition;
    t.transparency = f.transparency;
    t.mitreLimit = f.mitreLimit;
    copyArray(t.aspectSourceFlags, f.aspectSourceFlags);
}

// A new copy of count entries (none for count <= 0); false when out of memory.
template <class T>
bool copyList(const T* from, int32_t count, T** to, int32_t* toCount)
{
    *to = nullptr;
    *toCount = 0;
    // The outputs have already been cleared, so an empty or absent list leaves a null pointer with
    // a count of 0 and still counts as success.
    if (count <= 0 || !from)
        return true;
    auto* list = static_cast<T*>(kqr_calloc(size_t(count), sizeof(T)));
    if (!list)
        return false;
    // The new list belongs to the caller, who releases it with kqr_free. Pointer and count are set
    // together only after allocation succeeds, so they can't disagree.
    std::memcpy(list, from, size_t(count) * sizeof(T));
    *to = list;
    *toCount = count;
    return true;
}

// The four lists of a context, copied from a block or from another context.
template <class From>
bool copyContextLists(const From& f, PrimitiveContext* t)
{
    // Copying stops at the first failure and leaves the earlier lists in *t, so the caller must
    // then call freeContextLists. The target has to start out zeroed, or the lists not reached
    // would hold stray pointers.
    return copyList(f.stageDesignators, f.stageCount, &t->stageDesignators, &t->stageCount) &&
           copyList(f.interpolationColours, f.interpolationColourCount, &t->interpolationColours,
                    &t->interpolationColourCount) &&
           copyList(f.protectionRegions, f.protectionRegionCount, &t->protectionRegions,
                    &t->protectionRegionCount) &&
           copyList(f.textScores, f.textScoreCount, &t->textScores, &t->textScoreCount);
}

void freeContextLists(PrimitiveContext& c)
{
    kqr_free(c.stageDesignators);
    kqr_free(c.interpolationColours);
    kqr_free(c.protectionRegions);
    kqr_free(c.textScores);
    // Clearing pointers and counts keeps a second call from releasing the same lists again and
    // leaves the context reading as empty.
    c.stageDesignators = nullptr;
    c.interpolationColours = nullptr;
    c.protectionRegions = nullptr;
    c.textScores = nullptr;
    c.stageCount = c.interpolationColourCount = c.protectionRegionCount = c.textScoreCount = 0;
}

SavedPrimitiveContext* findContext(int32_t name)
{
    OutputState& os = out();
    // The returned pointer refers into the array, which growArray may move, so it mustn't be kept
    // across a later save.
    for (int32_t i = 0; os.primitiveContexts && i < os.primitiveContextCount; ++i)
        if (os.primitiveContexts[i].name == name)
            return &os.primitiveContexts[i];
    return nullptr;
}

// Inside a segment a driver that keeps segments keeps the contexts too;
// without its entry the interpreter keeps them, as outside segments.
PrimitiveContextEntry segmentContextEntry()
{
    const int16_t major = ctx().majorState;
    if (major != 4 && major != 5 && major != 8)
        return nullptr;
    return driverEntry<Slot_primitiveContext>(out().driver);
}

}  // namespace

int miisavpc(int32_t name)
{
    OutputState& os = out();
    if (auto call = segmentContextEntry()) {
        // Pending attribute changes are sent first, so that the driver has the current values when
        // it is asked to save them. The 1 passed below means save; miirespc passes 2 for restore.
        outAllAttributes();
        int status = 0;
        call(os.driverUser, 1, &status);
        return 0;
    }
    // The copy is made first, so a record never holds half a context.
    PrimitiveContext fresh{};
    const AttributeBlock& b = block();
    copyContextFields(b, fresh);
    if (!copyContextLists(b, &fresh)) {
        // Some lists may already have been copied when another fails. Releasing them here leaves
        // any context already saved under this name untouched.
        freeContextLists(fresh);
        return ErrNoDynamicMemory;
    }
    SavedPrimitiveContext* record = findContext(name);
    if (record) {
        // Saving under an existing name reuses its record. The old lists must go first, because
        // the assignment at the end overwrites their pointers.
        freeContextLists(record->context);
    } else {
        const int32_t n = os.primitiveContexts ? os.primitiveContextCount : 0;
        // A full table and a failed growth end the same way: the copy is released, the save is
        // dropped with a trace and 0 is returned, so the file goes on being read.
        if (n >= MaxSavedPrimitiveContexts || growArray(size_t(n) + 1, &os.primitiveContexts) != 0) {
            vrnTrace("miisavpc: out of memory.");
            freeContextLists(fresh);
            return 0;
        }
        record = &os.primitiveContexts[n];
        record->name = name;
        // The count is raised only after the array has grown. With two saved contexts, n is 2, the
        // new record goes to index 2 and the count becomes 3.
        os.primitiveContextCount = n + 1;
    }
    // This hands the lists over to the record, so fresh must not be released afterwards.
    record->context = fresh;
    return 0;
}

int miirespc(int32_t name)
{
    OutputState& os = out();
    if (auto call = segmentContextEntry()) {
        int status = 0;
        call(os.driverUser, 2, &status);
        return 0;
    }
    const SavedPrimitiveContext* record = findContext(name);
    // Restoring a name that was never saved changes nothing and isn't an error.
    if (!record)
        return 0;
    // The block keeps its own lists until every copy exists.
    PrimitiveContext lists{};
    // The lists are copied rather than moved out of the record, so the same context can be
    // restored again later.
    if (!copyContextLists(record->context, &lists)) {
        freeContextLists(lists);
        return ErrNoDynamicMemory;
    }
    AttributeBlock& b = block();
    copyContextFields(record->context, b);
    // The block's old lists are released only now, when nothing further can fail; on the error
    // path above the block stays complete.
    kqr_free(b.stageDesignators);
    kqr_free(b.interpolationColours);
    kqr_free(b.protectionRegions);
    kqr_free(b.textScores);
    // The block takes over the new lists, so the local context isn't released on this path.
    b.stageDesignators = lists.stageDesignators;
    b.stageCount = lists.stageCount;
    b.interpolationColours = lists.interpolationColours;
    b.interpolationColourCount = lists.interpolationColourCount;
    b.protectionRegions = lists.protectionRegions;
    b.protectionRegionCount = lists.protectionRegionCount;
    b.textScores = lists.textScores;
    b.textScoreCount = lists.textScoreCount;
    // The restored values reach the driver only through changed groups and
    // a new clip computation.
    os.attributeChangeBits |= ChangeAll;
    if (clipAreaDue()) {
        outClipArea(0);
        outClipModes();
    }
    return 0;
}

int miiprori(int32_t region, int32_t indicator)
{
    OutputState& os = out();
    AttributeBlock& b = block();
    const int32_t n = b.protectionRegions ? b.protectionRegionCount : 0;
    int32_t k = 0;
    // Stops at the matching entry or at n. With regions 3 and 7 stored, region 7 gives k = 1 and
    // is updated in place, while region 9 gives k = 2, equal to n, and is appended.
    while (k < n && b.protectionRegions[k].regionIndex != region)
        ++k;
    if (k < n) {
        b.protectionRegions[k].indicator = indicator;
    } else if (n >= MaxProtectionRegions || growArray(size_t(n) + 1, &b.protectionRegions) != 0) {
        vrnTrace("miiprori: out of memory.");
        // Leaving here also skips the driver call below, so the driver isn't told of a region that
        // the block couldn't store.
        return 0;
    } else {
        b.protectionRegions[n] = {region, indicator};
        b.protectionRegionCount = n + 1;
    }
    // The driver receives the indicator directly instead of through change bits, both for a new
    // region and for an updated one. Its status is dropped.
    if (auto call = driverEntry<Slot_protectionRegionIndicator>(os.driver)) {
        int status = 0;
        call(os.driverUser, region, indicator, &status);
    }
    return 0;
}

void freePrimContexts()
{
    OutputState* os = currentOutputState();
    if (!os)
        return;
    // The lists must be released before the array, because the array holds the only pointers to
    // them.
    for (int32_t i = 0; os->primitiveContexts && i < os->primitiveContextCount; ++i)
        freeContextLists(os->primitiveContexts[i].context);
    kqr_free(os->primitiveContexts);
    // Null pointer and zero count make a later save start again with an empty table, and make
    // another call here find no contexts.
    os->primitiveContexts = nullptr;
    os->primitiveContextCount = 0;
}

void rsxctl(int* result)
{
    int r = 0;
    switch (ctx().element.code) {
    case EC_VDCINTEGERPREC:
        r = vdcIntegerPrecision();
        break;
    case EC_VDCREALPREC:
        // The three encodings lay this element out differently, so each has its own reader; any
        // encoding that is neither binary nor character is read as clear text.
        r = ctx().encoding == EncodingBinary      ? vdcRealPrecisionBinary()
            : ctx().encoding == EncodingCharacter ? vdcRealPrecisionCharacter()
                                                  : vdcRealPrecisionClearText();
        break;
    case EC_AUXCOLR:
        r = auxiliaryColour();
        break;
    case EC_TRANSPARENCY:
        r = transparency();
        break;
    case EC_CLIPRECT:
        r = clipRectangle();
        break;
    case EC_CLIP:
        r = clipIndicator();
        break;
    case EC_LINECLIPMODE:
        r = clippingMode(&AttributeBlock::lineClippingMode, DesignatorLineClipping);
        break;
    case EC_MARKERCLIPMODE:
        r = clippingMode(&AttributeBlock::markerClippingMode, DesignatorMarkerClipping);
        break;
    case EC_EDGECLIPMODE:
        r = clippingMode(&AttributeBlock::edgeClippingMode, DesignatorEdgeClipping);
        break;
    case EC_NEWREGION:
        r = newRegion();
        break;
    case EC_SAVEPRIMCONT:
        r = primitiveContextElement(true);
        break;
    case EC_RESPRIMCONT:
        r = primitiveContextElement(false);
        break;
    case EC_PROTREGION:
        r = protectionRegionIndicator();
        break;
    case EC_GENTEXTPATHMODE:
        r = textPathMode();
        break;
    case EC_MITRELIMIT:
        r = mitreLimit();
        break;
    case EC_TRANSPCELLCOLR:
        r = transparentCellColour();
        break;
    default:
        r = ErrUnrecognizedElement;
        break;
    }
    // Success leaves *result untouched, so whatever the caller put there beforehand stands unless
    // a handler failed.
    if (r != 0)
        *result = r;
}
