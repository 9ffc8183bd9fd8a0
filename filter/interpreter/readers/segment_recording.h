// Recording the raw bytes of segments while they are read, for COPY SEGMENT
// to feed them through the element loop again.
#pragma once
#include <cstdint>

#include "interpreter/records/interpreter_context.h"

// Starts recording segment id (recording flag set). A segment already
// recorded keeps its first recording; ids of 0 or below are not recorded.
// 0, or -68 when the reader state cannot be saved.
int startSegmentRecording(int32_t id);

// Called for every byte the input layer reads while a recording is on.
void recordSegmentByte(uint8_t byte);

// Ends the recording at END SEGMENT, taking the END SEGMENT bytes read so
// far off the end; 0, or -68. A recording that lost a byte to a failed
// allocation is dropped with -68 instead of being kept cut.
int endSegmentRecording();

// The recording of segment id, or none.
SegmentRecord* findSegmentRecord(int32_t id);
void freeSegmentRecord(int32_t id);
void freeSegmentRecords(InterpreterContext* c);
