/*
 * Feeds metafile bytes and bits to the readers from the context's current InputSource: its own
 * file buffer, a block in memory or a file-backed memory buffer. Reads call ensureInput, which
 * runs refillInput once the bit position reaches endBits, and then advanceBits, which keeps the
 * byte count and segment recording in step. Input sources and element states are saved on two
 * separate stacks, so an embedded read can borrow the readers and give back the old position.
 * rsxOpen, rsxAttachFile and rsxClose select the context; the read functions use whichever is
 * current.
 */
#include "interpreter/readers/input.h"

#include <cstring>

#include "interpreter/records/errors.h"
#include "interpreter/readers/reader_table.h"
#include "interpreter/records/alloc.h"
#include "interpreter/records/output_state.h"
#include "interpreter/readers/segment_recording.h"

namespace {
InterpreterContext& ctx() { return *currentContext(); }

// Moves the bit position on, counting each byte boundary crossed.
inline void advanceBits(InputSource& in, int bits)
{
    // A byte counts once its last bit is passed: from bit 6 a step of 4 gives before 0 and after
    // 1, so one byte is counted and base[0] is the one recorded. Setting bitPosition directly
    // bypasses both.
    int before = in.bitPosition >> 3;
    in.bitPosition += bits;
    int after = in.bitPosition >> 3;
    InterpreterContext& c = ctx();
    c.element.byteCounter += after - before;
    in.current = in.base + after;
    if (c.recordingSegment)
        for (int i = before; i < after; ++i)
            recordSegmentByte(in.base[i]);
}

inline bool ensureInput(InputSource& in)
{
    return in.bitPosition < in.endBits || refillInput(0) == 0;
}

int refillFile(InterpreterContext& c, InputSource& in, int keep)
{
    if (c.endOfFile)
        return -24;
    if (!c.stream)
        return -7;
    size_t room = size_t(in.sizeBytes - keep);
    size_t got = std::fread(in.base + keep, 1, room, c.stream);
    // A short read marks the end of the file, so the next refill returns -24 without touching the
    // stream; a read of nothing returns -24 at once.
    if (got < room) {
        if (std::ferror(c.stream))
            return -7;
        if (got == 0)
            return -24;
        c.endOfFile = 1;
    }
    in.endBits += int32_t(got) * 8;
    in.byteCount = keep + int32_t(got);
    return 0;
}

// Stores a copy and returns the new depth, counted from 1, or ErrOutOfMemory, which callers
// recognise as negative. Pops lower only depth, so the array grows by one entry only when a new
// greatest depth is reached.
template <class T>
int pushEntry(OwnedStack<T>& stack, const T& entry)
{
    if (stack.depth >= stack.capacity) {
        if (growArray(size_t(stack.capacity) + 1, &stack.entries) != 0)
            return ErrOutOfMemory;
        ++stack.capacity;
    }
    stack.entries[stack.depth++] = entry;
    return stack.depth;
}
}

int rsxOpenDetect(const char* path, int* encoding, FILE** stream)
{
    if (path) {
        *stream = std::fopen(path, "rb");
        if (!*stream)
            return -30;
    }
    if (!*stream)
        return -30;
    int first = std::fgetc(*stream);
    // Pushed back so that the readers still get this byte. An empty file gives EOF, which matches
    // neither test below and so counts as clear text.
    if (first != EOF)
        std::ungetc(first, *stream);
    if (first == '0')
        *encoding = EncodingCharacter;
    else if (first == 0x00)
        *encoding = EncodingBinary;
    else
        *encoding = EncodingClearText;
    return 0;
}

int rsxOpen(int contextIndex, const char* path, int* encoding, FILE** stream)
{
    if (selectInterpreterContext(contextIndex) != 0)
        return -30;
    int result = rsxOpenDetect(path, encoding, stream);
    if (result == 0)
        ctx().stream = *stream;
    return result;
}

int rsxAttachFile(int contextIndex, int encoding, FILE* stream)
{
    if (selectInterpreterContext(contextIndex) != 0)
        return -1;
    ctx().stream = stream;
    return rsxBuildReaders(encoding);
}

// The stream is closed and both pointers to it are cleared while the context still exists; only
// then is the context freed.
int rsxClose(int contextIndex)
{
    if (selectInterpreterContext(contextIndex) != 0)
        return -1;
    if (ctx().stream)
        std::fclose(ctx().stream);
    ctx().stream = nullptr;
    OutputState* os = currentOutputState();
    if (os && os->memoryInput.stream)
        os->memoryInput.stream = nullptr;  // the same stream, closed above
    return freeInterpreterContext(contextIndex);
}

int refillInput(int keep)
{
    InterpreterContext& c = ctx();
    InputSource& in = c.input;
    if (keep < 0 || keep > in.byteCount || keep >= in.sizeBytes)
        keep = 0;
    // Moves the position along with the kept bytes: with endBits 800, bitPosition 800 and keep 1
    // it becomes 8, just past the kept byte, which the memmove puts at base[0].
    in.bitPosition += keep * 8 - in.endBits;
    if (in.bitPosition < 0)
        in.bitPosition = 0;
    if (keep > 0)
        std::memmove(in.base, in.base + in.byteCount - keep, size_t(keep));
    in.current = in.base;
    in.endBits = keep * 8;
    in.byteCount = keep;
    // Without a refill routine only the context's own buffer is filled from the file. A memory
    // block just ends, and its readers see the end of input.
    if (!in.refill)
        return in.base == c.inputBuffer ? refillFile(c, in, keep) : -1;
    int n = in.refill(keep);
    if (n < 0)
        return n;
    if (n == 0)
        return -1;
    in.current = in.base;
    in.endBits = n * 8;
    in.bitPosition = 0;
    // From here sizeBytes is the amount delivered, not the buffer's room, so a refill routine must
    // know its own capacity, as refillFromFile does.
    in.sizeBytes = n;
    in.byteCount = n;
    return 0;
}

int inputGetByte()
{
    InputSource& in = ctx().input;
    if (!ensureInput(in))
        return -1;
    if ((in.bitPosition & 7) == 0 && in.bitPosition + 8 <= in.endBits) {
        int byte = in.base[in.bitPosition >> 3];
        advanceBits(in, 8);
        return byte;
    }
    // An unaligned byte is built from single bits, highest first, because getBit can refill
    // between them when the byte straddles two buffers.
    int byte = 0;
    for (int i = 0; i < 8; ++i) {
        int bit = getBit();
        if (bit < 0)
            return -1;
        byte = (byte << 1) | bit;
    }
    return byte;
}

int inputNextByte()
{
    inputGetByte();
    return 0;
}

int inputPeekByte()
{
    InputSource& in = ctx().input;
    if (!ensureInput(in))
        return -1;
    if ((in.bitPosition & 7) == 0 || in.bitPosition + 8 <= in.endBits) {
        int offset = in.bitPosition & 7;
        int index = in.bitPosition >> 3;
        if (offset == 0)
            return in.base[index];
        // With offset 3, the low 5 bits of this byte become the high bits of the result and the
        // top 3 bits of the next byte fill the rest.
        return ((in.base[index] << offset) | (in.base[index + 1] >> (8 - offset))) & 0xFF;
    }
    return -1;
}

int getBit()
{
    InputSource& in = ctx().input;
    if (!ensureInput(in))
        return -1;
    int bit = (in.base[in.bitPosition >> 3] >> (7 - (in.bitPosition & 7))) & 1;
    advanceBits(in, 1);
    return bit;
}

int peekBit()
{
    InputSource& in = ctx().input;
    if (!ensureInput(in))
        return -1;
    return (in.base[in.bitPosition >> 3] >> (7 - (in.bitPosition & 7))) & 1;
}

void skipBits(int n)
{
    InputSource& in = ctx().input;
    while (n > 0) {
        if (!ensureInput(in))
            return;
        // Each step stops at the buffer end, so a refill can take place before the next one.
        int step = in.endBits - in.bitPosition;
        if (step > n)
            step = n;
        advanceBits(in, step);
        n -= step;
    }
}

int alignInput(int n)
{
    if (n <= 0)
        return 0;
    InputSource& in = ctx().input;
    // Counts in bits from the buffer start: for n 16 at position 24 it is (16 - 8) % 16 = 8. The
    // outer remainder turns a full n into 0 when the position is already aligned.
    int skip = (n - in.bitPosition % n) % n;
    if (skip)
        skipBits(skip);
    return skip;
}

// Uses data in place, so the block must stay valid until the source is popped. It also overwrites
// element fields, so callers save the element state first.
void readFromMemory(int32_t length, uint8_t* data, RefillRoutine refill)
{
    InterpreterContext& c = ctx();
    pushInputSource(0);
    if (length < 0)
        length = 0;
    c.element.inputFromFile = 0;
    // The block is the whole parameter data: no partition header follows it.
    c.element.partitionFlag = 0;
    c.element.partitionBits = length * 8;
    InputSource& in = c.input;
    in.refill = refill;
    in.base = data;
    in.current = data;
    in.endBits = length * 8;
    in.bitPosition = 0;
    in.sizeBytes = length;
    in.byteCount = length;
}

// Saves the current source and returns the new depth. With n 0 the source stays current; n from 1
// loads the source saved at that depth. An entry holds the base pointer, not the bytes, so a saved
// buffer must stay in place.
int pushInputSource(int n)
{
    InterpreterContext& c = ctx();
    int depth = pushEntry(c.inputSources, c.input);
    if (depth < 0)
        return depth;
    // Only saved states can be made current again: bounded by the depth.
    if (n > 0 && n <= c.inputSources.depth)
        c.input = c.inputSources.entries[n - 1];
    return depth;
}

int popInputSource()
{
    InterpreterContext& c = ctx();
    if (c.inputSources.depth > 0)
        c.input = c.inputSources.entries[--c.inputSources.depth];
    return c.inputSources.depth;
}

int appendElementState()
{
    InterpreterContext& c = ctx();
    return pushEntry(c.elementStates, c.element);
}

int pushElementState(int n)
{
    InterpreterContext& c = ctx();
    int depth = appendElementState();
    if (depth < 0)
        return depth;
    if (n > 0 && n <= c.elementStates.depth)
        c.element = c.elementStates.entries[n - 1];
    return depth;
}

int popElementState()
{
    InterpreterContext& c = ctx();
    if (c.elementStates.depth > 0)
        c.element = c.elementStates.entries[--c.elementStates.depth];
    return c.elementStates.depth;
}

// Copies saved state n, counted from 1, over the current one; nothing is popped, and the
// overwritten state is not saved.
int loadElementState(int n)
{
    InterpreterContext& c = ctx();
    if (n < 1 || n > c.elementStates.depth)
        return -1;
    c.element = c.elementStates.entries[n - 1];
    return 0;
}

int refillFromFile(int keep)
{
    OutputState* os = currentOutputState();
    InputSource& in = ctx().input;
    MemoryInput& mem = os->memoryInput;
    // The buffer's own size: option 13 may have changed since it was made.
    int size = mem.capacity;
    if (keep < 0)
        keep = 0;
    if (keep > 0) {
        if (keep >= size || keep > in.byteCount)
            return -1;
        // The kept bytes may overlap the front of mem.buffer, which memcpy does not allow, so they
        // pass through a separate copy.
        auto* saved = static_cast<uint8_t*>(kqr_malloc(size_t(keep)));
        if (!saved)
            return ErrOutOfMemory;
        std::memcpy(saved, in.base + in.byteCount - keep, size_t(keep));
        std::memcpy(mem.buffer, saved, size_t(keep));
        kqr_free(saved);
    }
    if (!mem.stream)
        return keep;
    size_t got = std::fread(mem.buffer + keep, 1, size_t(size - keep), mem.stream);
    if (std::ferror(mem.stream))
        return -7;
    mem.filePosition = int32_t(std::ftell(mem.stream));
    auto readAbort = driverEntry<Slot_readAbort>(os->driver);
    if (readAbort && readAbort(os->driverUser, os->fileSize, mem.filePosition) == -1)
        return -1;
    return keep + int32_t(got);
}

int startMemoryInput()
{
    OutputState* os = currentOutputState();
    InterpreterContext& c = ctx();
    // Binary elements are word-aligned in the file and the readers align
    // within the buffer: an even size starts every refill on a word.
    const int32_t capacity = os->memoryInputSize & ~1;
    os->memoryInput.buffer = static_cast<uint8_t*>(kqr_malloc(size_t(capacity)));
    if (!os->memoryInput.buffer)
        return ErrOutOfMemory;
    os->memoryInput.capacity = capacity;
    if (pushInputSource(0) < 0) {
        freeMemoryInput();
        return ErrOutOfMemory;
    }
    InputSource& in = c.input;
    in.refill = refillFromFile;
    in.base = os->memoryInput.buffer;
    in.current = in.base;
    // An empty buffer makes the first read call refillFromFile.
    in.endBits = 0;
    in.bitPosition = 0;
    in.sizeBytes = os->memoryInput.capacity;
    in.byteCount = 0;
    return 0;
}

void freeMemoryInput()
{
    MemoryInput& mem = currentOutputState()->memoryInput;
    mem.stream = nullptr;
    kqr_free(mem.buffer);
    mem.buffer = nullptr;
    mem.capacity = 0;
    mem.filePosition = 0;
    mem.word = 0;
}

int rewindInput(int* status)
{
    InterpreterContext& c = ctx();
    if (!c.stream || std::fseek(c.stream, 0, SEEK_SET) != 0) {
        *status = -60;
        return -60;
    }
    c.pictureCounter = 0;
    c.elementCounter = 0;
    c.element.headerStart = 0;
    c.element.elementStart = 0;
    c.element.byteCounter = 0;
    // Emptying the buffer forces a refill from the new file position; endOfFile must be cleared
    // too, or refillFile would return -24 straight away.
    c.input.endBits = 0;
    c.input.bitPosition = 0;
    c.input.byteCount = 0;
    c.endOfFile = 0;
    return 0;
}

void beginEmbeddedRead(int32_t length, uint8_t* data)
{
    // Saved before readFromMemory changes the partition fields. Restoring it also brings back
    // byteCounter, so embedded bytes do not count towards the outer element.
    appendElementState();
    readFromMemory(length, data, nullptr);
}

void endEmbeddedRead()
{
    InterpreterContext& c = ctx();
    // Pops both stacks or neither, which keeps the pairs pushed by beginEmbeddedRead matched.
    if (c.inputSources.depth > 0 && c.elementStates.depth > 0) {
        popInputSource();
        popElementState();
    }
}
