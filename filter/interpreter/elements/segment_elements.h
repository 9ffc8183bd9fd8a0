// Class 8, the segment elements, and BEGIN and END SEGMENT: segments are
// recorded as they are read and replayed through the element loop at COPY
// SEGMENT, unless the driver keeps segments itself.
#pragma once
#include <cstdint>

// Nested COPY SEGMENT replays allowed; a deeper one (a segment that copies
// itself, directly or through others) is refused with -51.
constexpr int MaxSegmentReplayDepth = 16;
// Copies nest, so a small file could ask for exponentially many replays: a
// picture replays at most this many segments and segment bytes, and later
// copies are skipped.
constexpr int32_t MaxSegmentReplaysPerPicture = 16384;
constexpr int64_t MaxSegmentReplayBytesPerPicture = int64_t(16) << 20;

// The class-8 handler.
void rsxseg(int* result);

// BEGIN SEGMENT and END SEGMENT (called by the delimiter handler).
int beginSegmentElement();
int endSegmentElement();

// Feeds the recorded bytes of segment id through the element loop; the
// loop's result, or -1 when no such segment was recorded.
int replaySegment(int32_t id);

// The element filter's part: inside a replay, before the first primitive or
// nested COPY SEGMENT, composes the segment transformation (when the COPY
// SEGMENT applies it) and the copy matrix into the mapping.
void applySegmentCopyTransformation();
