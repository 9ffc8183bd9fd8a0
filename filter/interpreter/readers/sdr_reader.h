// Structured data records: the member readers that decode a record's bytes
// with the current metafile's own parameter readers, so one decoder serves
// every encoding. A read borrows the current context's input between
// misdr_begin and misdr_end.
#pragma once
#include <cstdint>

#include "interpreter/records/cgm_values.h"

// Member data types as ISO 8632 numbers them.
enum SdrDataType : int32_t {
    SdrRecord = 1,
    SdrColourIndex = 2,
    SdrDirectColour = 3,
    SdrName = 4,
    SdrEnumerated = 5,
    SdrInteger = 6,
    SdrReserved = 7,
    SdrInteger8 = 8,
    SdrInteger16 = 9,
    SdrInteger32 = 10,
    SdrIndex = 11,
    SdrReal = 12,
    SdrString = 13,
    SdrFixedString = 14,
    SdrViewportCoordinate = 15,
    SdrVdc = 16,
    SdrColourComponent = 17,
    SdrUnsigned8 = 18,
    SdrUnsigned32 = 19,
    SdrBitStream = 20,
    SdrColourList = 21,
    SdrUnsigned16 = 22,
};

// 0, or -1 without a current context, output state or readers, or when
// reads are nested too deep.
int misdr_begin(int32_t length, const uint8_t* bytes);
// Ends the innermost read misdr_begin started; nothing when none is open.
int misdr_end();
// Number of reads open now.
int misdr_depth();
// 1 with the next member current, or 0 at the end or on a bad header.
int misdr_next(int32_t* type, int32_t* count);

int misdr_get_int(int32_t* out);
int misdr_get_uint(uint32_t* out);
// Binary and character encodings: *value, *textLength 0. Clear text: the
// name in text (not terminated), *value 0.
int misdr_get_enum(int maxChars, int32_t* textLength, char* text, int32_t* value);
// A new zero-terminated buffer of *length + 1 bytes; the caller frees it.
int misdr_get_str(int maximum, int32_t* length, char** text);
int misdr_get_bitstr(int maximum, int32_t* bitCount, uint8_t** bytes);
int misdr_get_real(float* out);
// Number of colours read (at most n), or a negative reader result.
int misdr_get_color(int n, CgmColour* out);
int misdr_get_list(int n, int32_t* count, CgmColour* out);
int misdr_get_ord(VdcValue* out);

int misdr_read_int(int32_t* out);
int misdr_read_uint(uint32_t* out);
int misdr_read_real(float* out);
int misdr_read_enum(int maxChars, int32_t* textLength, char* text, int32_t* value);
// Copies the string into buffer (at least maximum bytes), not terminated.
int misdr_read_str(int maximum, int32_t* length, char* buffer);
// Copies (bit count + 7) / 8 bytes into buffer (at least maximum bytes).
int misdr_read_bitstr(int maximum, int32_t* bitCount, uint8_t* buffer);

// Complete points read (at most n).
int misdr_get_points(int n, VdcPoint* out);
// n x (x, y) floats: device points with transform set, else the plain VDC
// values; the number of points read, or -68.
int misdr_read_points(int n, float* out, int transform);
