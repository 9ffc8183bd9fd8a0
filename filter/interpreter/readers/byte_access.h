// Byte-aligned access straight over the input buffer, for the readers of
// the character and clear-text encodings (they never read single bits).
#pragma once
#include <cstdint>

#include "interpreter/records/interpreter_context.h"
#include "interpreter/readers/segment_recording.h"

// The byte in hand after a refill, or -1 at the end of the input.
int refillAndPeek(InterpreterContext& c);

inline int peekInputByte(InterpreterContext& c)
{
    const InputSource& in = c.input;
    if (in.bitPosition < in.endBits)
        return in.base[in.bitPosition >> 3];
    return refillAndPeek(c);
}

// Moves past the byte peekInputByte answered; the segment recorder sees it.
inline void advanceInputByte(InterpreterContext& c)
{
    InputSource& in = c.input;
    if (c.recordingSegment)
        recordSegmentByte(in.base[in.bitPosition >> 3]);
    in.bitPosition += 8;
    in.current = in.base + (in.bitPosition >> 3);
    ++c.element.byteCounter;
}

// The byte after the one in hand without moving, or -1; a refill keeps the
// byte in hand.
int peekSecondInputByte(InterpreterContext& c);
