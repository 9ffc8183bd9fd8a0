// Structured data records for the host: CIX_DecodeSdr hands out one member
// at a time, converted by its data type, from inside a host callback.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

// Element of the string arrays: zero-terminated text and its byte count.
struct CixSdrString {
    int32_t length;
    char* text;
};
static_assert(sizeof(CixSdrString) == 8 && offsetof(CixSdrString, text) == 4, "counted text is two words");

extern "C" {
// 0 while a member was delivered; 1 at the end, on bad arguments or on
// failure (the read is then ended).
int32_t WINAPI CIX_DecodeSdr(const void* sdr, int32_t byteCount, int32_t* memberType, int32_t* memberCount,
                             void** values, int32_t* auxFlag);
// Frees a values array of CIX_DecodeSdr with the texts it holds; null is
// allowed.
void WINAPI CIX_DecodeFree(void* values);
}

// Ends the host's open read, if any.
void CixEndSdrDecode();
