/*
 * Builds, compares, copies and frees the block of drawing attributes together with the bundle
 * tables, line type definitions and other lists it owns. At the start of a metafile the default
 * block is rebuilt, values that follow from the VDC extent are derived, and the driver may then
 * adjust the colour settings before the default colours are made. Copies are deep and are skipped
 * when the two blocks already agree. Defaults and current block live in the current output state,
 * which must exist first. Each list pointer travels with its count, and freeing and comparing rely
 * on the two matching.
 */
#include "interpreter/records/attribute_block.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "interpreter/records/alloc.h"
#include "interpreter/records/driver_table.h"
#include "interpreter/records/errors.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/records/output_state.h"

namespace {
OutputState& out() { return *currentOutputState(); }

constexpr CompanionAttributeDefaults BuiltInCompanion = {1, 1, 1, 1, 1, 1, 1, 1, 32767.0f, 0, 0, {}, 0, nullptr};
// Kept outside the attribute blocks, so values set here outlive a rebuild of the defaults until
// resetCompanionAttributeDefaults restores the built-in ones.
CompanionAttributeDefaults companion = BuiltInCompanion;

// Linear search for the first entry with this bundle index. The position is 0 both for a match in
// the first place and for no match, so the returned pointer is what tells the two apart.
template <class Entry>
Entry* findIn(int32_t bundleIndex, Entry* table, int32_t count, int32_t* position)
{
    if (table)
        for (int32_t p = 0; p < count; ++p)
            if (table[p].bundleIndex == bundleIndex) {
                *position = p;
                return &table[p];
            }
    *position = 0;
    return nullptr;
}

// Replaces the entry that has the same bundle index, or appends a new one, so a table built
// through here holds each index once. Appending may move the table, which makes earlier pointers
// into it stale.
template <class Entry>
int storeIn(const Entry* entry, Entry** table, int32_t* count)
{
    // Without a table the old count means nothing, so storing starts again from an empty one.
    if (!*table || *count < 0)
        *count = 0;
    int32_t position = 0;
    if (Entry* same = findIn(entry->bundleIndex, *table, *count, &position)) {
        *same = *entry;
        return 0;
    }
    // The limit test keeps the count from overflowing. When growing fails, table and count are
    // both unchanged and still belong to the block.
    if (*count == std::numeric_limits<int32_t>::max() || growArray(size_t(*count) + 1, table) != 0)
        return ErrOutOfMemory;
    (*table)[*count] = *entry;
    ++*count;
    return 0;
}

// Clearing the pointer makes a second call harmless, because freeing null does nothing.
template <class T>
void freeList(T** list)
{
    kqr_free(*list);
    *list = nullptr;
}

// Each definition owns its dash list, so those go before the array that holds their pointers. Just
// the counted definitions are visited, which is why copyAttrBlock raises the count one entry at a
// time.
void freeLineTypeList(AttributeBlock* b)
{
    if (b->lineTypeDefinitions)
        for (int32_t k = 0; k < b->lineTypeDefinitionCount; ++k)
            kqr_free(b->lineTypeDefinitions[k].dashElements);
    freeList(&b->lineTypeDefinitions);
    b->lineTypeDefinitionCount = 0;
}

void freeBundles(AttributeBlock* b)
{
    freeList(&b->lineBundles);
    freeList(&b->markerBundles);
    freeList(&b->textBundles);
    freeList(&b->fillBundles);
    freeList(&b->edgeBundles);
    b->lineBundleCount = b->markerBundleCount = b->textBundleCount = 0;
    b->fillBundleCount = b->edgeBundleCount = 0;
}

VdcValue realVdc(float v)
{
    VdcValue value;
    value.kind = VdcReal;
    value.r = v;
    return value;
}

VdcValue intVdc(int32_t v)
{
    VdcValue value;
    value.kind = VdcInteger;
    value.i = v;
    return value;
}

// The whole colour is zeroed first because same() compares colours byte for byte: leftovers in
// unused components would make two equal index colours differ.
void indexColour(CgmColour* colour, int32_t index)
{
    std::memset(colour, 0, sizeof *colour);
    colour->kind = ColourIndexed;
    colour->component[0].i = index;
}

// Replaces the bundle tables with five line, marker, edge and fill entries and two text entries.
// The specification modes of the block must be set before the call, as they are copied into the
// entries.
int buildDefaultBundles(AttributeBlock* b)
{
    freeBundles(b);
    for (int32_t i = 1; i <= 5; ++i) {
        LineBundleEntry line{};
        line.bundleIndex = i;
        line.lineType = i;
        line.width = realVdc(1.0f);
        indexColour(&line.colour, 1);
        // The entry keeps the mode its width was given in, so a later change of the block's mode
        // does not reinterpret the stored 1.0.
        line.widthMode = uint8_t(b->lineWidthMode);
        MarkerBundleEntry marker{};
        marker.bundleIndex = i;
        marker.markerType = i;
        marker.size = realVdc(1.0f);
        indexColour(&marker.colour, 1);
        marker.sizeMode = uint8_t(b->markerSizeMode);
        EdgeBundleEntry edge{};
        edge.bundleIndex = i;
        edge.edgeType = i;
        edge.width = realVdc(1.0f);
        indexColour(&edge.colour, 1);
        edge.widthMode = uint8_t(b->edgeWidthMode);
        FillBundleEntry fill{};
        fill.bundleIndex = i;
        fill.interiorStyle = InteriorHatch;
        indexColour(&fill.colour, 1);
        fill.hatchIndex = i;
        fill.patternIndex = 1;
        fill.styleMode = uint8_t(b->interiorStyleMode);
        // storeBundle copies the entry, so these locals can be reused in the next round. After a
        // failure the remaining stores are skipped and the error is returned; entries already
        // stored stay owned by the block.
        int r = storeBundle(&line, &b->lineBundles, &b->lineBundleCount);
        if (r == 0)
            r = storeBundle(&marker, &b->markerBundles, &b->markerBundleCount);
        if (r == 0)
            r = storeBundle(&edge, &b->edgeBundles, &b->edgeBundleCount);
        if (r == 0)
            r = storeBundle(&fill, &b->fillBundles, &b->fillBundleCount);
        if (r != 0)
            return r;
    }
    for (int32_t i = 1; i <= 2; ++i) {
        TextBundleEntry text{};
        text.bundleIndex = i;
        text.fontIndex = 1;
        text.precision = 2;
        // The two text bundles differ in the expansion factor alone: index 1 gives normal width
        // and index 2 gives characters narrowed to 0.7.
        text.expansion = i == 1 ? 1.0f : 0.7f;
        text.spacing = 0.0f;
        indexColour(&text.colour, 1);
        int r = storeBundle(&text, &b->textBundles, &b->textBundleCount);
        if (r != 0)
            return r;
    }
    return 0;
}

// Word-for-word equality of padding-free values (ints, floats, VdcValue,
// CgmColour and arrays of them): -0.0 and 0.0 differ, equal NaNs agree.
template <class T>
bool same(const T& a, const T& b)
{
    static_assert(sizeof(T) % 4 == 0, "compared word by word");
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// One-byte fields need this because same() refuses at compile time a type whose size is not a
// multiple of four.
bool sameBytes(uint8_t a, uint8_t b) { return a == b; }

// Takes one count for both lists, so the caller must have found the two counts equal. An empty
// list matches whatever the pointers are; with entries expected, a null list matches just another
// null one.
template <class T>
bool sameList(const T* a, const T* b, int32_t count)
{
    static_assert(sizeof(T) % 4 == 0, "compared word by word");
    if (count <= 0)
        return true;
    if (!a || !b)
        return a == b;
    return std::memcmp(a, b, size_t(count) * sizeof(T)) == 0;
}

// Entries are compared member by member because padding around the one-byte mode could hold
// different bytes in equal entries. The overloads let sameEntries pick the right comparison by
// type.
bool sameEntry(const LineBundleEntry& a, const LineBundleEntry& b)
{
    return a.bundleIndex == b.bundleIndex && a.lineType == b.lineType && same(a.width, b.width) &&
           same(a.colour, b.colour) && a.widthMode == b.widthMode;
}

bool sameEntry(const MarkerBundleEntry& a, const MarkerBundleEntry& b)
{
    return a.bundleIndex == b.bundleIndex && a.markerType == b.markerType && same(a.size, b.size) &&
           same(a.colour, b.colour) && a.sizeMode == b.sizeMode;
}

bool sameEntry(const EdgeBundleEntry& a, const EdgeBundleEntry& b)
{
    return a.bundleIndex == b.bundleIndex && a.edgeType == b.edgeType && same(a.width, b.width) &&
           same(a.colour, b.colour) && a.widthMode == b.widthMode;
}

bool sameEntry(const FillBundleEntry& a, const FillBundleEntry& b)
{
    return a.bundleIndex == b.bundleIndex && a.interiorStyle == b.interiorStyle && same(a.colour, b.colour) &&
           a.hatchIndex == b.hatchIndex && a.patternIndex == b.patternIndex && a.styleMode == b.styleMode;
}

bool sameEntry(const TextBundleEntry& a, const TextBundleEntry& b)
{
    return a.bundleIndex == b.bundleIndex && a.fontIndex == b.fontIndex && a.precision == b.precision &&
           same(a.expansion, b.expansion) && same(a.spacing, b.spacing) && same(a.colour, b.colour);
}

// Compares the dash values and not the pointers, so a deep copy counts as equal. The sent mark
// takes part too: a definition already passed to the driver differs from the same one not yet
// passed.
bool sameEntry(const LineTypeDefinition& a, const LineTypeDefinition& b)
{
    return a.lineType == b.lineType && same(a.repeatLength, b.repeatLength) && a.dashCount == b.dashCount &&
           a.sentToDriver == b.sentToDriver && sameList(a.dashElements, b.dashElements, a.dashCount);
}

template <class T>
bool sameEntries(const T* a, const T* b, int32_t count)
{
    if (count <= 0)
        return true;
    if (!a || !b)
        return a == b;
    for (int32_t k = 0; k < count; ++k)
        if (!sameEntry(a[k], b[k]))
            return false;
    return true;
}

// Plain fields, one by one: the record has padding, so it is never compared
// as a whole.
bool samePlainFields(const AttributeBlock& a, const AttributeBlock& b)
{
    // A field added to the block has to be added here as well. copyAttrBlock does nothing when the
    // blocks compare equal, so a difference in a field missing from this list would never reach
    // the destination. The list counts are part of the comparison because the list checks that
    // follow it pass the count of one block for both.
    return same(a.vdcExtent, b.vdcExtent) && a.scalingMode == b.scalingMode &&
           same(a.metricScaleFactor, b.metricScaleFactor) && a.lineWidthMode == b.lineWidthMode &&
           a.markerSizeMode == b.markerSizeMode && a.edgeWidthMode == b.edgeWidthMode &&
           a.interiorStyleMode == b.interiorStyleMode && same(a.auxiliaryColour, b.auxiliaryColour) &&
           a.colourSelectionMode == b.colourSelectionMode && same(a.backgroundColour, b.backgroundColour) &&
           sameBytes(a.backgroundGiven, b.backgroundGiven) &&
           // line
           a.lineBundlePosition == b.lineBundlePosition && a.lineType == b.lineType &&
           same(a.lineWidth, b.lineWidth) && same(a.lineColour, b.lineColour) && a.lineCap == b.lineCap &&
           a.lineDashCap == b.lineDashCap && a.lineJoin == b.lineJoin &&
           a.lineTypeContinuation == b.lineTypeContinuation &&
           same(a.lineTypeInitialOffset, b.lineTypeInitialOffset) &&
           // marker
           a.markerBundlePosition == b.markerBundlePosition && a.markerType == b.markerType &&
           same(a.markerSize, b.markerSize) && same(a.markerColour, b.markerColour) &&
           // text
           a.textBundlePosition == b.textBundlePosition && a.textFontIndex == b.textFontIndex &&
           a.textPrecision == b.textPrecision && same(a.characterExpansion, b.characterExpansion) &&
           same(a.characterSpacing, b.characterSpacing) && same(a.textColour, b.textColour) &&
           same(a.characterHeight, b.characterHeight) && same(a.characterOrientation, b.characterOrientation) &&
           a.textPath == b.textPath && a.horizontalAlignment == b.horizontalAlignment &&
           a.verticalAlignment == b.verticalAlignment &&
           same(a.continuousHorizontalAlignment, b.continuousHorizontalAlignment) &&
           same(a.continuousVerticalAlignment, b.continuousVerticalAlignment) &&
           a.characterSetIndex == b.characterSetIndex && a.alternateCharacterSetIndex == b.alternateCharacterSetIndex &&
           a.textScoreCount == b.textScoreCount && a.restrictedTextType == b.restrictedTextType &&
           // fill
           a.fillBundlePosition == b.fillBundlePosition && a.interiorStyle == b.interiorStyle &&
           same(a.fillColour, b.fillColour) && a.hatchIndex == b.hatchIndex && a.patternIndex == b.patternIndex &&
           same(a.fillReferencePoint, b.fillReferencePoint) && same(a.patternSize, b.patternSize) &&
           a.interpolatedStyle == b.interpolatedStyle && same(a.interpolatedGeometry, b.interpolatedGeometry) &&
           a.stageCount == b.stageCount && a.interpolationColourCount == b.interpolationColourCount &&
           sameBytes(a.interpolatedGiven, b.interpolatedGiven) &&
           same(a.transparentCellColour, b.transparentCellColour) &&
           sameBytes(a.transparentCellIndicator, b.transparentCellIndicator) &&
           // edge
           a.edgeBundlePosition == b.edgeBundlePosition && a.edgeType == b.edgeType &&
           same(a.edgeWidth, b.edgeWidth) && same(a.edgeColour, b.edgeColour) &&
           a.edgeVisibility == b.edgeVisibility && a.edgeCap == b.edgeCap && a.edgeDashCap == b.edgeDashCap &&
           a.edgeJoin == b.edgeJoin && a.edgeTypeContinuation == b.edgeTypeContinuation &&
           same(a.edgeTypeInitialOffset, b.edgeTypeInitialOffset) &&
           // symbol
           a.symbolLibraryIndex == b.symbolLibraryIndex && same(a.symbolColour, b.symbolColour) &&
           a.symbolSizeScaleIndicator == b.symbolSizeScaleIndicator && same(a.symbolHeight, b.symbolHeight) &&
           same(a.symbolWidth, b.symbolWidth) && same(a.symbolOrientation, b.symbolOrientation) &&
           // flags, clipping and counts
           std::memcmp(a.aspectSourceFlags, b.aspectSourceFlags, sizeof a.aspectSourceFlags) == 0 &&
           sameBytes(a.clipIndicator, b.clipIndicator) && sameBytes(a.clipRectangleGiven, b.clipRectangleGiven) &&
           same(a.clipRectangle, b.clipRectangle) && a.clipPolygonCount == b.clipPolygonCount &&
           sameBytes(a.lineClippingMode, b.lineClippingMode) &&
           sameBytes(a.markerClippingMode, b.markerClippingMode) &&
           sameBytes(a.edgeClippingMode, b.edgeClippingMode) && sameBytes(a.transparency, b.transparency) &&
           a.protectionRegionCount == b.protectionRegionCount && a.lineBundleCount == b.lineBundleCount &&
           a.markerBundleCount == b.markerBundleCount && a.textBundleCount == b.textBundleCount &&
           a.fillBundleCount == b.fillBundleCount && a.edgeBundleCount == b.edgeBundleCount &&
           a.colourTableCapacity == b.colourTableCapacity && a.colourTableCount == b.colourTableCount &&
           same(a.fallbackColour, b.fallbackColour) && a.pickIdentifier == b.pickIdentifier &&
           same(a.mitreLimit, b.mitreLimit) && a.textPathMode == b.textPathMode &&
           same(a.inheritanceFlags, b.inheritanceFlags) && a.clipInheritance == b.clipInheritance &&
           a.clipInheritanceOutsideReplay == b.clipInheritanceOutsideReplay &&
           a.lineTypeDefinitionCount == b.lineTypeDefinitionCount;
}

// A fresh copy of count entries, or null; count <= 0 copies nothing.
template <class T>
bool duplicate(const T* source, int32_t count, T** copy, int32_t capacity = 0)
{
    *copy = nullptr;
    // The capacity is at least the count. For 3 entries with a capacity of 8, eight are allocated,
    // three are copied and the last five stay zero.
    if (capacity < count)
        capacity = count;
    // Success with a null copy: callers have to look at the pointer before taking over the
    // source's count.
    if (count <= 0 || !source)
        return true;
    auto* block = static_cast<T*>(kqr_calloc(size_t(capacity), sizeof(T)));
    if (!block)
        return false;
    std::memcpy(block, source, size_t(count) * sizeof(T));
    *copy = block;
    return true;
}
}

// Hands out the live record and not a copy, so a change made through the pointer shows the next
// time initAttrDefaults runs. A dash list set in it must stay valid until then, when
// storeLineTypeDef copies it.
CompanionAttributeDefaults* companionAttributeDefaults() { return &companion; }
void resetCompanionAttributeDefaults() { companion = BuiltInCompanion; }

AttributeBlock* currentAttrBlock() { return out().currentBlock; }

LineBundleEntry* findBundle(int32_t i, LineBundleEntry* t, int32_t n, int32_t* p) { return findIn(i, t, n, p); }
MarkerBundleEntry* findBundle(int32_t i, MarkerBundleEntry* t, int32_t n, int32_t* p) { return findIn(i, t, n, p); }
TextBundleEntry* findBundle(int32_t i, TextBundleEntry* t, int32_t n, int32_t* p) { return findIn(i, t, n, p); }
FillBundleEntry* findBundle(int32_t i, FillBundleEntry* t, int32_t n, int32_t* p) { return findIn(i, t, n, p); }
EdgeBundleEntry* findBundle(int32_t i, EdgeBundleEntry* t, int32_t n, int32_t* p) { return findIn(i, t, n, p); }

int storeBundle(const LineBundleEntry* e, LineBundleEntry** t, int32_t* n) { return storeIn(e, t, n); }
int storeBundle(const MarkerBundleEntry* e, MarkerBundleEntry** t, int32_t* n) { return storeIn(e, t, n); }
int storeBundle(const TextBundleEntry* e, TextBundleEntry** t, int32_t* n) { return storeIn(e, t, n); }
int storeBundle(const FillBundleEntry* e, FillBundleEntry** t, int32_t* n) { return storeIn(e, t, n); }
int storeBundle(const EdgeBundleEntry* e, EdgeBundleEntry** t, int32_t* n) { return storeIn(e, t, n); }

// Releases what the block owns, but not the block itself, and sets each count to 0 with its
// pointer. Plain fields keep their values, and a second call finds nothing left to free.
void freeAttrBlock(AttributeBlock* b)
{
    // Has to come before the table is freed, since the map is looked up by the table's address and
    // freeList clears that pointer.
    forgetColourIndexMap(b->colourTable);
    freeList(&b->colourTable);
    b->colourTableCount = b->colourTableCapacity = 0;
    freeList(&b->textScores);
    b->textScoreCount = 0;
    freeList(&b->protectionRegions);
    b->protectionRegionCount = 0;
    freeBundles(b);
    freeList(&b->stageDesignators);
    b->stageCount = 0;
    freeList(&b->interpolationColours);
    b->interpolationColourCount = 0;
    freeLineTypeList(b);
    freeList(&b->clipPolygon);
    b->clipPolygonCount = 0;
}

// Defines a line type in the current block, replacing an earlier definition of the same type. The
// dash list is copied, so the caller keeps its own. Without a current block, or when memory runs
// out, the existing definitions stay as they were.
void storeLineTypeDef(int32_t lineType, VdcValue cycleLength, int32_t count, const int32_t* list)
{
    AttributeBlock* b = out().currentBlock;
    if (!b)
        return;
    // A negative count or a missing list gives a definition without dashes, so the count and the
    // stored pointer agree.
    if (count < 0 || !list)
        count = 0;
    int32_t* copy = nullptr;
    if (count > 0) {
        copy = static_cast<int32_t*>(kqr_calloc(size_t(count), sizeof(int32_t)));
        if (!copy)
            return;
        std::memcpy(copy, list, size_t(count) * sizeof(int32_t));
    }
    // The closing 0 is the sent mark: a definition that replaces one already passed to the driver
    // starts out as not sent.
    LineTypeDefinition made{lineType, cycleLength, count, copy, 0};
    for (int32_t i = 0; i < b->lineTypeDefinitionCount; ++i) {
        LineTypeDefinition& d = b->lineTypeDefinitions[i];
        if (d.lineType == lineType) {
            // The old dash list is freed first because the assignment overwrites the last pointer
            // to it.
            kqr_free(d.dashElements);
            d = made;
            return;
        }
    }
    if (b->lineTypeDefinitionCount >= INT32_MAX - 1 ||
        growArray(size_t(b->lineTypeDefinitionCount) + 1, &b->lineTypeDefinitions) != 0) {
        // The copy has not been handed to the block yet, so it would leak if it were not freed
        // here.
        kqr_free(copy);
        return;
    }
    b->lineTypeDefinitions[b->lineTypeDefinitionCount++] = made;
}


// Derives positions and sizes from the extent in the default block, so it must run after that
// extent is set. It writes the defaults and leaves the current block alone.
void setVdcDependentDefaults()
{
    AttributeBlock& d = out().defaultAttributes;
    float x1, y1, x2, y2;
    vdcPointToFloats(d.vdcExtent[0], &x1, &y1);
    vdcPointToFloats(d.vdcExtent[1], &x2, &y2);
    // Absolute differences keep the sizes positive when the extent runs from right to left or top
    // to bottom. The corners themselves are used below in the order given, without sorting.
    float w = std::fabs(x1 - x2);
    float h = std::fabs(y1 - y2);
    float most = w > h ? w : h;

    makeRealVdcPoint(x1, y1, &d.fillReferencePoint);
    makeRealVdcValue(x2, &d.interpolatedGeometry[0]);
    makeRealVdcValue(y2, &d.interpolatedGeometry[1]);
    makeRealVdcPoint(x1, y1, &d.clipRectangle[0]);
    makeRealVdcPoint(x2, y2, &d.clipRectangle[1]);

    // Two vectors, up (0, h) and base (h, 0). Their equal length and right angle give upright,
    // unskewed characters and symbols, even when the extent is not square.
    const float orientation[4] = {0.0f, h, h, 0.0f};
    for (int i = 0; i < 4; ++i) {
        makeRealVdcValue(orientation[i], &d.characterOrientation[i]);
        makeRealVdcValue(orientation[i], &d.symbolOrientation[i]);
    }
    // Height vector, then width vector. In mode 0 one pattern covers the full extent, h by w; the
    // other modes get unit factors in the same layout.
    const float absolutePattern[4] = {0.0f, h, w, 0.0f};
    const float unitPattern[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    for (int mode = 0; mode < WidthModeCount; ++mode)
        for (int i = 0; i < 4; ++i)
            makeRealVdcValue(mode == 0 ? absolutePattern[i] : unitPattern[i], &d.patternSize[mode][i]);

    // One default for each specification mode, so a change of mode finds a fitting value at once.
    // Mode 0 is in VDC and follows the longer side: with 32767 a line is 32.767 wide and a marker
    // 327.67 in size. The other three do not depend on the extent.
    const float widths[WidthModeCount] = {0.001f * most, 1.0f, 0.001f, 0.35f};
    const float sizes[WidthModeCount] = {0.01f * most, 1.0f, 0.01f, 2.5f};
    for (int mode = 0; mode < WidthModeCount; ++mode) {
        makeRealVdcValue(widths[mode], &d.lineWidth[mode]);
        makeRealVdcValue(widths[mode], &d.edgeWidth[mode]);
        makeRealVdcValue(sizes[mode], &d.markerSize[mode]);
    }
    // A hundredth of the longer side, the same as the mode 0 marker size.
    makeRealVdcValue(0.01f * most, &d.characterHeight);
    makeRealVdcValue(0.01f * most, &d.symbolHeight);
    makeRealVdcValue(0.01f * most, &d.symbolWidth);
}


// Rebuilds the default block from nothing: lists are released, the fields are zeroed, then the
// non-zero defaults are filled in. The order matters, as the bundles need the modes and the
// derived sizes need the extent. An error return leaves the block partly filled, but what it holds
// is still owned by it and can be freed.
int initAttrDefaults()
{
    OutputState& os = out();
    // Each font name is its own allocation and has to go before the array of pointers.
    if (os.fontList)
        for (int32_t k = 0; k < os.fontListCount; ++k)
            kqr_free(os.fontList[k]);
    kqr_free(os.fontList);
    os.fontList = nullptr;
    os.fontListCount = 0;
    int r = resetColrModels();
    if (r != 0)
        return r;

    AttributeBlock& b = os.defaultAttributes;
    // The colour table survives; initDefaultColours rewrites it. Every other
    // list is dropped and every field, padding included, starts from zero.
    ColourTableEntry* colourTable = b.colourTable;
    // The counts are saved along with the pointer because freeAttrBlock sets them to 0. Clearing
    // the pointer in the block hides the table from that call, and the values are put back after
    // the memset.
    int32_t colourTableCount = b.colourTableCount;
    int32_t colourTableCapacity = b.colourTableCapacity;
    CgmColour fallback = b.fallbackColour;
    b.colourTable = nullptr;
    freeAttrBlock(&b);
    std::memset(&b, 0, sizeof b);
    b.colourTable = colourTable;
    b.colourTableCount = colourTableCount;
    b.colourTableCapacity = colourTableCapacity;
    b.fallbackColour = fallback;

    b.scalingMode = 0;
    b.metricScaleFactor = 1.0f;
    // These modes have to be in place before buildDefaultBundles, which copies them into each
    // entry.
    b.lineWidthMode = 1;
    b.markerSizeMode = 1;
    b.edgeWidthMode = 1;
    b.interiorStyleMode = 0;
    indexColour(&b.auxiliaryColour, 0);
    b.transparency = 1;
    b.backgroundGiven = 0;
    r = buildDefaultBundles(&b);
    if (r != 0)
        return r;
    b.clipIndicator = 1;
    b.clipRectangleGiven = 0;
    // The VDC type is reset together with the extent, which is given as integers below. The
    // defaults can also be built without an interpreter context, hence the test.
    if (InterpreterContext* c = currentContext())
        c->element.vdcType = 0;
    b.vdcExtent[0].x = intVdc(0);
    b.vdcExtent[0].y = intVdc(0);
    b.vdcExtent[1].x = intVdc(32767);
    b.vdcExtent[1].y = intVdc(32767);
    // Has to follow the extent: with sides of 32767 the character height becomes 327.67. Run
    // earlier, it would see the zeroed extent and produce sizes of 0.
    setVdcDependentDefaults();

    b.colourSelectionMode = 0;
    indexColour(&b.backgroundColour, 0);
    // The individual attributes follow. Fields not assigned here, such as textPath and
    // aspectSourceFlags, keep the zero from the memset.
    b.lineType = 1;
    indexColour(&b.lineColour, 1);
    b.markerType = 3;
    indexColour(&b.markerColour, 1);
    b.textFontIndex = 1;
    b.textPrecision = 0;
    b.characterExpansion = 1.0f;
    b.characterSpacing = 0.0f;
    indexColour(&b.textColour, 1);
    b.characterSetIndex = 1;
    b.alternateCharacterSetIndex = 1;
    b.restrictedTextType = 1;
    // The individual style is hollow, whereas the fill bundles built above are hatched.
    b.interiorStyle = InteriorHollow;
    indexColour(&b.fillColour, 1);
    b.hatchIndex = 1;
    b.patternIndex = 1;
    b.interpolatedStyle = 1;
    indexColour(&b.transparentCellColour, 0);
    b.edgeType = 1;
    indexColour(&b.edgeColour, 1);
    b.edgeVisibility = 0;
    b.symbolLibraryIndex = 0;
    indexColour(&b.symbolColour, 1);
    b.symbolSizeScaleIndicator = 1;
    b.pickIdentifier = 0;
    b.textPathMode = 0;

    // Caps, joins and the mitre limit come from the companion record and not from constants, so
    // values a caller has set there apply to the metafile being started.
    b.lineCap = companion.lineCap;
    b.lineDashCap = companion.lineDashCap;
    b.lineJoin = companion.lineJoin;
    b.lineTypeContinuation = companion.lineTypeContinuation;
    b.edgeCap = companion.edgeCap;
    b.edgeDashCap = companion.edgeDashCap;
    b.edgeJoin = companion.edgeJoin;
    b.edgeTypeContinuation = companion.edgeTypeContinuation;
    b.mitreLimit = companion.mitreLimit;

    // One stage at 1.0 and one colour form the smallest interpolation. They are allocated like
    // longer lists so that freeAttrBlock can release them. If one of the two fails, the other
    // stays in the block and is released with it.
    b.stageDesignators = static_cast<float*>(kqr_calloc(1, sizeof(float)));
    b.interpolationColours = static_cast<CgmColour*>(kqr_calloc(1, sizeof(CgmColour)));
    if (!b.stageDesignators || !b.interpolationColours)
        return ErrOutOfMemory;
    b.stageDesignators[0] = 1.0f;
    b.stageCount = 1;
    indexColour(&b.interpolationColours[0], 0);
    b.interpolationColourCount = 1;

    for (int32_t& flag : b.inheritanceFlags)
        flag = 1;
    b.clipInheritance = 0;
    b.clipInheritanceOutsideReplay = 0;

    // The definitions were emptied above, so this one becomes the first entry. The current-block
    // pointer is switched just for the call and put back at once, leaving the caller's block
    // untouched.
    if (companion.lineTypeDefined) {
        // storeLineTypeDef writes the block the current-block pointer addresses.
        AttributeBlock* saved = os.currentBlock;
        os.currentBlock = &b;
        storeLineTypeDef(companion.lineType, companion.repeatLength, companion.dashCount, companion.dashElements);
        os.currentBlock = saved;
    }
    return 0;
}

// Prepares the output state for a new metafile. The attribute defaults come first, then the driver
// may overwrite the proposed colour settings, and the accepted values are stored before the
// default colours are built.
int beginMetafileAttributes()
{
    int r = initAttrDefaults();
    if (r != 0)
        return r;
    OutputState& os = out();
    ProducerColourRecord& rec = os.producerColours;
    std::memset(&rec, 0, sizeof rec);
    for (int i = 0; i < 3; ++i)
        rec.foreground[i] = 1.0f;
    rec.maxColourCount = DefaultMaxColourCount;
    rec.indexFlag = 1;
    rec.componentFlag = 1;
    // The proposal starts from the tolerance already in the output state, so a driver that leaves
    // the field alone keeps it.
    rec.colourTolerance = os.colourTolerance;
    rec.paletteFlag = 0;
    // The driver entry is optional: without it the values proposed above are used as they are.
    if (auto call = driverEntry<Slot_producerDefaults>(os.driver)) {
        int status = 0;
        call(os.driverUser, 1, &rec, &status);
    }
    // A negative limit would refuse every pseudo colour.
    os.maxColourCount = rec.maxColourCount < 0 ? DefaultMaxColourCount : rec.maxColourCount;
    // Reduces whatever non-zero value the driver wrote to a plain 1.
    os.colourIndexFlag = rec.indexFlag != 0;
    os.colourComponentFlag = rec.componentFlag != 0;
    os.colourTolerance = rec.colourTolerance;
    if (rec.paletteFlag) {
        auto call = driverEntry<Slot_inquirePalette>(os.driver);
        int status = 0;
        if (call) {
            // The entry writes a whole palette: it gets room for one, its
            // own on every call, as imports may run on several threads.
            float palette[4 * ImagePaletteCapacity] = {};
            call(os.driverUser, palette, &os.paletteWords[0], &status);
        }
        // The flag stays set just when the driver has a palette entry and that entry reported
        // status 0. A promised palette that could not be fetched is treated as none.
        if (!call || status != 0)
            rec.paletteFlag = 0;
    }
    // The colour table kept by initAttrDefaults is rewritten here, once the driver's limits, flags
    // and palette have been taken over.
    initDefaultColours();
    return 0;
}

// Returns 0 for equal and 1 for different; the result gives no ordering. Lists are compared by
// content, so a block and its deep copy match.
int compareAttrBlock(const AttributeBlock* a, const AttributeBlock* b)
{
    if (a == b)
        return 0;
    // The plain fields have to come first: they include the list counts, and the evaluation stops
    // there if those differ. Otherwise the count of a could run past the end of a shorter list in
    // b.
    bool equal = samePlainFields(*a, *b) && sameList(a->protectionRegions, b->protectionRegions, a->protectionRegionCount) &&
                 sameList(a->textScores, b->textScores, a->textScoreCount) &&
                 // Over the entries in use: the capacity is a plain field and the tail holds nothing.
                 sameList(a->colourTable, b->colourTable, a->colourTableCount) &&
                 sameEntries(a->lineBundles, b->lineBundles, a->lineBundleCount) &&
                 sameEntries(a->markerBundles, b->markerBundles, a->markerBundleCount) &&
                 sameEntries(a->textBundles, b->textBundles, a->textBundleCount) &&
                 sameEntries(a->fillBundles, b->fillBundles, a->fillBundleCount) &&
                 sameEntries(a->edgeBundles, b->edgeBundles, a->edgeBundleCount) &&
                 sameList(a->stageDesignators, b->stageDesignators, a->stageCount) &&
                 sameList(a->interpolationColours, b->interpolationColours, a->interpolationColourCount) &&
                 sameEntries(a->lineTypeDefinitions, b->lineTypeDefinitions, a->lineTypeDefinitionCount) &&
                 sameList(a->clipPolygon, b->clipPolygon, a->clipPolygonCount);
    return equal ? 0 : 1;
}

// Makes destination a deep copy of source, with lists of its own. On failure it holds the plain
// fields and the lists copied so far, with matching counts, so it can still be freed or copied
// into again.
int copyAttrBlock(const AttributeBlock* source, AttributeBlock* destination)
{
    // Equal blocks are left alone, so no change bits are raised and pointers into the
    // destination's lists remain valid. Copying a block onto itself must stop here too, because
    // the next step would free its lists.
    if (source == destination || compareAttrBlock(source, destination) == 0)
        return 0;
    freeAttrBlock(destination);
    // For a moment both blocks point to the same lists. The pointers have to be cleared before the
    // first possible return, or freeing both blocks would free each list twice.
    std::memcpy(destination, source, sizeof *destination);
    // Raised as soon as the plain fields have changed, so the bits are set even when a list copy
    // fails further down.
    out().attributeChangeBits |= ChangeAll;

    // The destination owns only what is copied below: until a list is copied
    // it has no pointer and no entries, so a failure leaves no shared list.
    AttributeBlock& d = *destination;
    d.protectionRegions = nullptr;
    d.textScores = nullptr;
    d.colourTable = nullptr;
    d.lineBundles = nullptr;
    d.markerBundles = nullptr;
    d.textBundles = nullptr;
    d.fillBundles = nullptr;
    d.edgeBundles = nullptr;
    d.stageDesignators = nullptr;
    d.interpolationColours = nullptr;
    d.lineTypeDefinitions = nullptr;
    d.clipPolygon = nullptr;
    d.protectionRegionCount = d.textScoreCount = 0;
    d.colourTableCount = d.colourTableCapacity = 0;
    d.lineBundleCount = d.markerBundleCount = d.textBundleCount = d.fillBundleCount = d.edgeBundleCount = 0;
    d.stageCount = d.interpolationColourCount = 0;
    d.lineTypeDefinitionCount = 0;
    d.clipPolygonCount = 0;

    const AttributeBlock& s = *source;
    if (!duplicate(s.protectionRegions, s.protectionRegionCount, &d.protectionRegions))
        return ErrNoDynamicMemory;
    // The count follows the pointer: a source with a count but no list gives a copy with 0
    // entries. The lists below follow the same rule.
    d.protectionRegionCount = d.protectionRegions ? s.protectionRegionCount : 0;
    if (!duplicate(s.textScores, s.textScoreCount, &d.textScores))
        return ErrNoDynamicMemory;
    d.textScoreCount = d.textScores ? s.textScoreCount : 0;
    // The whole capacity, so appends in the copy grow as in the source.
    if (!duplicate(s.colourTable, s.colourTableCount, &d.colourTable, s.colourTableCapacity))
        return ErrNoDynamicMemory;
    // The capacity repeats the choice made in duplicate, so it matches the allocation. With 10
    // entries used out of 64, the copy has room for 64 and counts 10.
    if (d.colourTable) {
        d.colourTableCount = s.colourTableCount;
        d.colourTableCapacity = s.colourTableCapacity > s.colourTableCount ? s.colourTableCapacity
                                                                              : s.colourTableCount;
    }
    // Each bundle table on its own: a table the copy lacks has count 0.
    if (!duplicate(s.lineBundles, s.lineBundleCount, &d.lineBundles))
        return ErrNoDynamicMemory;
    d.lineBundleCount = d.lineBundles ? s.lineBundleCount : 0;
    if (!duplicate(s.markerBundles, s.markerBundleCount, &d.markerBundles))
        return ErrNoDynamicMemory;
    d.markerBundleCount = d.markerBundles ? s.markerBundleCount : 0;
    if (!duplicate(s.textBundles, s.textBundleCount, &d.textBundles))
        return ErrNoDynamicMemory;
    d.textBundleCount = d.textBundles ? s.textBundleCount : 0;
    if (!duplicate(s.fillBundles, s.fillBundleCount, &d.fillBundles))
        return ErrNoDynamicMemory;
    d.fillBundleCount = d.fillBundles ? s.fillBundleCount : 0;
    if (!duplicate(s.edgeBundles, s.edgeBundleCount, &d.edgeBundles))
        return ErrNoDynamicMemory;
    d.edgeBundleCount = d.edgeBundles ? s.edgeBundleCount : 0;
    if (!duplicate(s.stageDesignators, s.stageCount, &d.stageDesignators))
        return ErrNoDynamicMemory;
    d.stageCount = d.stageDesignators ? s.stageCount : 0;
    if (!duplicate(s.interpolationColours, s.interpolationColourCount, &d.interpolationColours))
        return ErrNoDynamicMemory;
    d.interpolationColourCount = d.interpolationColours ? s.interpolationColourCount : 0;

    // A flat copy is not enough here, since each definition owns a dash list that needs its own
    // duplicate.
    if (s.lineTypeDefinitionCount > 0 && s.lineTypeDefinitions) {
        d.lineTypeDefinitions =
            static_cast<LineTypeDefinition*>(kqr_calloc(size_t(s.lineTypeDefinitionCount), sizeof(LineTypeDefinition)));
        if (!d.lineTypeDefinitions)
            return ErrNoDynamicMemory;
        for (int32_t k = 0; k < s.lineTypeDefinitionCount; ++k) {
            const LineTypeDefinition& from = s.lineTypeDefinitions[k];
            LineTypeDefinition& to = d.lineTypeDefinitions[k];
            // The assignment brings along the source's dash pointer, but duplicate clears it
            // before trying to allocate, so a failure does not leave the list shared.
            to = from;
            if (!duplicate(from.dashElements, from.dashCount, &to.dashElements))
                return ErrNoDynamicMemory;
            if (!to.dashElements)
                to.dashCount = 0;
            // Counting up entry by entry keeps a failure clean to undo: if the third dash list
            // cannot be allocated, the count is 2 and freeLineTypeList visits just the two
            // finished definitions.
            d.lineTypeDefinitionCount = k + 1;
        }
    }
    if (!duplicate(s.clipPolygon, s.clipPolygonCount, &d.clipPolygon))
        return ErrOutOfMemory;
    d.clipPolygonCount = d.clipPolygon ? s.clipPolygonCount : 0;
    return 0;
}
