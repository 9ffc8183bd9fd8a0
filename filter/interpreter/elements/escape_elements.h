// Classes 6, 7 and 9: ESCAPE, MESSAGE, APPLICATION DATA and APPLICATION
// STRUCTURE ATTRIBUTE pass their data, gathered into one buffer, to the
// driver. ESCAPE 22 also sets the transparent cell colour.
#pragma once
#include <cstdint>

void rsxesc(int* result);
void rsxext(int* result);
void rsxaps(int* result);

// Stages: ESCAPE 0 start (length carries the identifier), 1 and 2 append,
// 3 finish; MESSAGE and APPLICATION DATA 0 start, 1 append, 2 finish.
int miiescape(int stage, int32_t length, const uint8_t* bytes);
int miimessage(int stage, int32_t action, int32_t length, const uint8_t* bytes);
int miiappid(int32_t identifier);
int miiapp2(int stage, int32_t length, const uint8_t* bytes);
int miiapsattr(const char* type, int32_t typeLength, const uint8_t* data, int32_t dataLength);
// ESCAPE 22: the record {enumerated indicator, colour} in the metafile's
// encoding.
int miiesctransparent(const uint8_t* data, int32_t length);

// Two-byte (string mode 2) texts are big-endian: the low byte of each
// character remains and the length is halved.
void narrowTwoByteText(char* text, int32_t* length);
