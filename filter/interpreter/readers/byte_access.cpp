/*
 * Slow paths of byte peeking: each refills only when the wanted byte lies beyond endBits, then
 * tests the limit again before reading.
 */
#include "interpreter/readers/byte_access.h"

#include "interpreter/readers/input.h"

int refillAndPeek(InterpreterContext& c)
{
    InputSource& in = c.input;
    if (in.bitPosition < in.endBits)
        return in.base[in.bitPosition >> 3];
    if (refillInput(0) != 0 || in.bitPosition >= in.endBits)
        return -1;
    return in.base[in.bitPosition >> 3];
}

int peekSecondInputByte(InterpreterContext& c)
{
    InputSource& in = c.input;
    if (peekInputByte(c) < 0)
        return -1;
    // With bitPosition 8 and endBits 16, 24 exceeds 16 and a refill follows.
    if (in.bitPosition + 16 <= in.endBits)
        return in.base[(in.bitPosition >> 3) + 1];
    if (refillInput(1) != 0 || in.bitPosition + 16 > in.endBits)
        return -1;
    return in.base[(in.bitPosition >> 3) + 1];
}
