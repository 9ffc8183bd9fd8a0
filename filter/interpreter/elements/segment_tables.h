// The attribute states saved with each segment, and what a COPY SEGMENT
// takes from them under the inheritance filter.
#pragma once
#include <cstdint>

#include "interpreter/records/attribute_block.h"
#include "interpreter/records/output_state.h"

// BEGIN SEGMENT without a driver that keeps segments: the current
// attributes are saved (shared with an equal saved state) and the recording
// starts. 0 or -68.
int saveSegment(int32_t id);

// The entry of id: the descriptor table first, then (unless descriptorOnly)
// the body table; none when the segment is unknown.
SegmentEntry* findSegmentEntry(int32_t id, int descriptorOnly);

// Applies segment id's saved attributes to block (a copy of the current
// one): the values always taken from the segment, and those whose
// designator has bit value 1 in the block's inheritance flags. 0, 1 when the
// segment is unknown (the block unchanged), or -104.
int inheritSegmentAttributes(AttributeBlock* block, int32_t id);

// END PICTURE: the body table and the recordings of its segments; END
// METAFILE: the descriptor table and its recordings.
void freeBodySegments();
void freeDescriptorSegments();
// Freeing the OutputState: both tables (the recordings go with the context).
void freeSegmentTables(OutputState* os);
