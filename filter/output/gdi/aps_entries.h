// The metafile driver's side of application structures: the id stack of the
// open structures, the structure comments in the metafile, host callbacks
// 11 to 15 and the region entries (device points turned back into VDC).
#pragma once
#include <cstdint>

#include "pipeline/effective_attributes.h"
#include "gdi/gdi_services.h"

// Pushes a copy of the id; false when the stack cannot grow (the structure
// then fails: it writes no comments and its end pops nothing).
bool apsIdPush(const char* id, int32_t length);
// The innermost open structure's id; top unchanged when none is open.
void apsIdTop(CountedText* top);
void apsIdPop();
void apsIdClear();

// Slots 125 to 128.
int GSLbeginAps(void* user, const char* id, int32_t idLength, const char* type, int32_t typeLength,
                int32_t inheritance, int* status);
int GSLbeginApsBody(void* user);
int GSLendAps(void* user);
int GSLapsAttribute(void* user, const char* type, int32_t typeLength, const uint8_t* data, int32_t dataLength,
                    int* status);

// Bytes of a structure comment: prefix, then the id up to its length or its
// first zero byte. Returns the record's length (no terminator is written).
int FormatApsComment(char* buffer, int size, const char* prefix, const char* id, int32_t idLength);
