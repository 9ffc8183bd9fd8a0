/*
 * Keeps the attribute state that was current when each segment was recorded, and merges it into a
 * block when the segment is copied. Two tables live in the OutputState, one for descriptor
 * segments and one for body segments; the interpreter's major state picks the table written to,
 * while lookups try the descriptor table first. A table pairs entries with attribute blocks, and
 * an entry names its block by a one-based position, so several entries can share one block.
 * saveSegment has to run for an identifier before the lookups here can find it.
 */
#include "interpreter/elements/segment_tables.h"

#include <cstring>
#include <initializer_list>
#include <utility>

#include "interpreter/records/alloc.h"
#include "interpreter/records/errors.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/records/trace.h"
#include "interpreter/readers/segment_recording.h"

namespace {
OutputState& out() { return *currentOutputState(); }

SegmentTable& tableInForce()
{
    return currentContext()->majorState == MajorDescriptorSegment ? out().descriptorSegments : out().bodySegments;
}

// Linear search in which the earliest entry wins when an identifier occurs twice. The pointer
// leads into the entries array, which saveSegment may move when it grows the table, so it must not
// be held across a save.
SegmentEntry* findIn(SegmentTable& t, int32_t id)
{
    for (int32_t i = 0; i < t.entryCount; ++i)
        if (t.entries[i].id == id)
            return &t.entries[i];
    return nullptr;
}

// Positions count from 1, so position 1 is blocks[0]. An entry whose position lies outside 1 to
// blockCount counts as not found, and the search goes on to the body table.
AttributeBlock* savedBlock(int32_t id)
{
    OutputState& os = out();
    for (SegmentTable* t : {&os.descriptorSegments, &os.bodySegments}) {
        const SegmentEntry* e = findIn(*t, id);
        if (e && e->position >= 1 && e->position <= t->blockCount)
            return &t->blocks[e->position - 1];
    }
    return nullptr;
}

// The recordings go first because their identifiers are read from the entries freed below. The
// table ends up empty with zero counts, ready to be filled again.
void freeTable(SegmentTable& t, bool withRecordings)
{
    // A later picture may define a segment of the same identifier: it must
    // be recorded anew, not replay this one.
    for (int32_t i = 0; withRecordings && i < t.entryCount; ++i)
        freeSegmentRecord(t.entries[i].id);
    for (int32_t i = 0; i < t.blockCount; ++i)
        freeAttrBlock(&t.blocks[i]);
    kqr_free(t.blocks);
    kqr_free(t.entries);
    t = SegmentTable{};
}

// The attributes designator d stands for, exchanged between the block being
// assembled (from the segment) and the current state: an exchange keeps
// the current state's value.
void keepCurrent(int d, AttributeBlock& fromSegment, AttributeBlock& current)
{
// Swapping rather than copying leaves each value in exactly one of the two blocks, so whichever
// block is freed later cannot take away something the other still uses.
#define KEEP(field) std::swap(fromSegment.field, current.field)
    switch (d) {
    case 0: KEEP(lineBundlePosition); break;
    case 1: KEEP(lineType); break;
    case 2: KEEP(lineWidth); break;
    case 3: KEEP(lineColour); break;
    case 4: KEEP(lineClippingMode); break;
    case 5: KEEP(markerBundlePosition); break;
    case 6: KEEP(markerType); break;
    case 7: KEEP(markerSize); break;
    case 8: KEEP(markerColour); break;
    case 9: KEEP(markerClippingMode); break;
    case 10: KEEP(textBundlePosition); break;
    case 11: KEEP(textFontIndex); break;
    case 12: KEEP(textPrecision); break;
    case 13: KEEP(characterExpansion); break;
    case 14: KEEP(characterSpacing); break;
    case 15: KEEP(textColour); break;
    case 16: KEEP(characterHeight); break;
    case 17: KEEP(characterOrientation); break;
    case 18: KEEP(textPath); break;
    // Designators that cover several fields move them as one group; moving only some would mix
    // alignment values of the segment with those of the current state.
    case 19:
        KEEP(horizontalAlignment);
        KEEP(verticalAlignment);
        KEEP(continuousHorizontalAlignment);
        KEEP(continuousVerticalAlignment);
        break;
    case 20: KEEP(fillBundlePosition); break;
    case 21: KEEP(interiorStyle); break;
    case 22: KEEP(fillColour); break;
    case 23: KEEP(hatchIndex); break;
    case 24: KEEP(patternIndex); break;
    case 25: KEEP(edgeBundlePosition); break;
    case 26: KEEP(edgeType); break;
    case 27: KEEP(edgeWidth); break;
    case 28: KEEP(edgeColour); break;
    case 29: KEEP(edgeVisibility); break;
    case 30: KEEP(edgeClippingMode); break;
    case 31: KEEP(fillReferencePoint); break;
    case 32: KEEP(patternSize); break;
    case 33: KEEP(auxiliaryColour); break;
    case 34: KEEP(transparency); break;
    case 43: KEEP(pickIdentifier); break;
    case 70: KEEP(mitreLimit); break;
    case 71:
        KEEP(lineCap);
        KEEP(lineDashCap);
        break;
    case 72: KEEP(lineJoin); break;
    case 73: KEEP(lineTypeContinuation); break;
    case 74: KEEP(lineTypeInitialOffset); break;
    // The count describes the scores, so the two have to change sides together. The same holds for
    // the stage and colour counts under 77.
    case 75:
        KEEP(textScoreCount);
        KEEP(textScores);
        break;
    case 76: KEEP(restrictedTextType); break;
    case 77:
        KEEP(interpolatedStyle);
        KEEP(interpolatedGeometry);
        KEEP(stageCount);
        KEEP(stageDesignators);
        KEEP(interpolationColourCount);
        KEEP(interpolationColours);
        KEEP(interpolatedGiven);
        break;
    case 78:
        KEEP(edgeCap);
        KEEP(edgeDashCap);
        break;
    case 79: KEEP(edgeJoin); break;
    case 80: KEEP(edgeTypeContinuation); break;
    case 81: KEEP(edgeTypeInitialOffset); break;
    case 82: KEEP(symbolLibraryIndex); break;
    case 83: KEEP(symbolColour); break;
    case 84:
        KEEP(symbolSizeScaleIndicator);
        KEEP(symbolHeight);
        KEEP(symbolWidth);
        break;
    case 85: KEEP(symbolOrientation); break;
    default:
        // Designators 46 to 63 map to the 18 source flags in order: 46 is flag 0 and 63 is flag
        // 17. A number with no case swaps nothing, which leaves the segment's value in place.
        if (d >= 46 && d <= 63)
            KEEP(aspectSourceFlags[d - 46]);
        break;
    }
#undef KEEP
}
}  // namespace

// Finds or makes a saved block equal to the current attributes, adds an entry that refers to it,
// then starts the recording. The entry is added last, so running out of memory before that leaves
// no entry without a block.
int saveSegment(int32_t id)
{
    SegmentTable& t = tableInForce();
    if (growArray(size_t(t.entryCount) + 1, &t.entries) != 0) {
        vrnTrace("out of memory in saveSegment");
        return ErrOutOfMemory;
    }
    const AttributeBlock* current = currentAttrBlock();
    // 0 means no equal block yet. The entry stores a position and not a pointer because growing
    // the blocks array may move it. For example, if blocks[2] equals the current state, the new
    // entry gets position 3 and no block is added.
    int32_t position = 0;
    for (int32_t i = 0; i < t.blockCount && position == 0; ++i)
        if (compareAttrBlock(&t.blocks[i], current) == 0)
            position = i + 1;
    if (position == 0) {
        if (growArray(size_t(t.blockCount) + 1, &t.blocks) != 0) {
            vrnTrace("out of memory in saveSegment");
            return ErrOutOfMemory;
        }
        AttributeBlock& fresh = t.blocks[t.blockCount++];
        // Zeroed before the copy so that freeAttrBlock can release a block whose copy stopped
        // halfway; the count is then taken back, and the slot is free for the next save.
        std::memset(&fresh, 0, sizeof fresh);
        const int r = copyAttrBlock(current, &fresh);
        if (r != 0) {
            freeAttrBlock(&fresh);
            --t.blockCount;
            return ErrOutOfMemory;
        }
        position = t.blockCount;
    }
    t.entries[t.entryCount++] = SegmentEntry{id, position};
    return startSegmentRecording(id);
}

SegmentEntry* findSegmentEntry(int32_t id, int descriptorOnly)
{
    OutputState& os = out();
    SegmentEntry* e = findIn(os.descriptorSegments, id);
    if (!e && !descriptorOnly)
        e = findIn(os.bodySegments, id);
    return e;
}

// Works on a full copy of the saved block, because other entries may share the saved one and it
// must survive for later copies. Until that copy has succeeded, block is left untouched.
int inheritSegmentAttributes(AttributeBlock* block, int32_t id)
{
    const AttributeBlock* saved = savedBlock(id);
    if (!saved)
        return 1;
    AttributeBlock assembled;
    std::memset(&assembled, 0, sizeof assembled);
    if (copyAttrBlock(saved, &assembled) != 0) {
        freeAttrBlock(&assembled);
        return ErrNoDynamicMemory;
    }
    // The filter in force at the COPY SEGMENT decides, and stays in force;
    // so do the clip inheritance and the clip polygon.
    for (int d = 0; d < InheritanceFlagCount; ++d)
        if (!(block->inheritanceFlags[d] & 1))
            keepCurrent(d, assembled, *block);
    // Only after the loop, which still reads the flags from block. Swapping them earlier would let
    // the segment's own filter decide what is inherited.
    std::swap(assembled.inheritanceFlags, block->inheritanceFlags);
    std::swap(assembled.clipInheritance, block->clipInheritance);
    std::swap(assembled.clipInheritanceOutsideReplay, block->clipInheritanceOutsideReplay);
    std::swap(assembled.clipPolygonCount, block->clipPolygonCount);
    std::swap(assembled.clipPolygon, block->clipPolygon);
    // By now block holds the values that lost: the segment's where the current state was kept, and
    // the current ones where the segment prevails. Those are freed, and the plain assignment then
    // hands everything in assembled over to block, so assembled must not be freed as well.
    freeAttrBlock(block);
    *block = assembled;
    return 0;
}

void freeBodySegments() { freeTable(out().bodySegments, true); }

void freeDescriptorSegments() { freeTable(out().descriptorSegments, true); }

void freeSegmentTables(OutputState* os)
{
    freeTable(os->bodySegments, false);
    freeTable(os->descriptorSegments, false);
}
