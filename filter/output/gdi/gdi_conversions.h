// Conversions every driver entry shares: the status word and device values.
#pragma once
#include <windows.h>

#include <climits>

// Sets the caller's status word when there is one.
inline void setStatus(int* status, int value)
{
    if (status)
        *status = value;
}

// Truncated toward zero into int32, NaN as 0.
inline LONG truncatedLong(double v)
{
    if (!(v == v))
        return 0;
    if (v >= double(INT_MAX))
        return INT_MAX;
    if (v <= double(INT_MIN))
        return INT_MIN;
    return LONG(v);
}

// Rounded (add 0.5, truncate toward zero) into int32, NaN as 0.
inline LONG roundedLong(double v) { return truncatedLong(v + 0.5); }
