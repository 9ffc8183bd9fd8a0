/*
 * Collects the raw bytes of the segment being read in one growing buffer and moves that buffer to
 * the context's list of finished recordings when the segment ends. Start, bytes and end must come
 * in that order, since they share the context's single open recording. An open recording id of 0
 * or below makes the byte and end calls do nothing useful, which is how unwanted segments pass
 * through.
 */
#include "interpreter/readers/segment_recording.h"

#include <cstring>

#include "interpreter/records/alloc.h"
#include "interpreter/records/errors.h"
#include "interpreter/readers/input.h"

namespace {
InterpreterContext& ctx() { return *currentContext(); }

constexpr int32_t RecordStep = 100;

void clearRecording(SegmentRecord& r, int32_t id)
{
    kqr_free(r.bytes);
    r = SegmentRecord{id, nullptr, 0, 0, 0, 0};
}
}  // namespace

SegmentRecord* findSegmentRecord(int32_t id)
{
    InterpreterContext& c = ctx();
    for (int32_t i = 0; i < c.segmentRecordCount; ++i)
        if (c.segmentRecords[i].id == id)
            return &c.segmentRecords[i];
    return nullptr;
}

int startSegmentRecording(int32_t id)
{
    InterpreterContext& c = ctx();
    c.recordingFlag = 1;
    if (findSegmentRecord(id))
        return 0;
    // The open recording still owns its buffer if it was never ended, so it is freed before the
    // new id is set.
    clearRecording(c.segmentRecording, id);
    if (id <= 0) {
        c.recordingSegment = nullptr;
        return 0;
    }
    const int position = appendElementState();
    if (position < 0) {
        c.segmentRecording.id = -1;
        return ErrOutOfMemory;
    }
    c.segmentRecording.statePosition = position;
    c.recordingSegment = &c.segmentRecording;
    return 0;
}

void recordSegmentByte(uint8_t byte)
{
    InterpreterContext& c = ctx();
    SegmentRecord& r = c.segmentRecording;
    if (r.id <= 0 || r.failed)
        return;
    // Room grows by a fixed step: the first byte allocates 100, the 101st raises the capacity to
    // 200. Once a step fails, later bytes are ignored and the end call drops the recording.
    if (r.length == r.capacity) {
        if (r.capacity > INT32_MAX - RecordStep) {
            r.failed = 1;
            return;
        }
        auto* grown = static_cast<uint8_t*>(kqr_realloc(r.bytes, size_t(r.capacity) + RecordStep));
        if (!grown) {
            r.failed = 1;
            return;
        }
        r.bytes = grown;
        r.capacity += RecordStep;
    }
    r.bytes[r.length++] = byte;
}

int endSegmentRecording()
{
    InterpreterContext& c = ctx();
    SegmentRecord& r = c.segmentRecording;
    c.recordingFlag = 0;
    c.recordingSegment = nullptr;
    if (r.id <= 0 || !r.bytes) {
        r.id = -1;
        return 0;
    }
    if (r.failed) {
        clearRecording(r, -1);
        return ErrOutOfMemory;
    }
    // The END SEGMENT element itself was recorded as it was read.
    const int32_t read = c.element.byteCounter - c.element.elementStart;
    // With 250 bytes recorded and 4 of them belonging to the closing element, 246 remain.
    r.length = read > 0 && read <= r.length ? r.length - read : r.length;
    auto* shrunk = static_cast<uint8_t*>(kqr_realloc(r.bytes, size_t(r.length > 0 ? r.length : 1)));
    if (shrunk)
        r.bytes = shrunk;
    r.capacity = r.length;
    if (growArray(size_t(c.segmentRecordCount) + 1, &c.segmentRecords) != 0) {
        clearRecording(r, -1);
        return ErrOutOfMemory;
    }
    // The struct copy hands the buffer to the list; the reset below keeps the next start from
    // freeing it.
    c.segmentRecords[c.segmentRecordCount++] = r;
    r = SegmentRecord{-1, nullptr, 0, 0, 0, 0};
    return 0;
}

void freeSegmentRecord(int32_t id)
{
    InterpreterContext& c = ctx();
    for (int32_t i = 0; i < c.segmentRecordCount; ++i) {
        if (c.segmentRecords[i].id != id)
            continue;
        kqr_free(c.segmentRecords[i].bytes);
        // Later records move down one place, so pointers obtained earlier from findSegmentRecord
        // no longer match them.
        std::memmove(&c.segmentRecords[i], &c.segmentRecords[i + 1],
                     sizeof(SegmentRecord) * size_t(c.segmentRecordCount - i - 1));
        --c.segmentRecordCount;
        return;
    }
}

void freeSegmentRecords(InterpreterContext* c)
{
    for (int32_t i = 0; i < c->segmentRecordCount; ++i)
        kqr_free(c->segmentRecords[i].bytes);
    kqr_free(c->segmentRecords);
    c->segmentRecords = nullptr;
    c->segmentRecordCount = 0;
    kqr_free(c->segmentRecording.bytes);
    c->segmentRecording = SegmentRecord{0, nullptr, 0, 0, 0, 0};
    c->recordingSegment = nullptr;
    c->recordingFlag = 0;
}
