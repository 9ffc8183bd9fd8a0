// The import driver: ImportGR and the end of a translation.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "filter/translation.h"

extern "C" int32_t WINAPI ImportGR(HDC printIC, void* fileSpec, void* pict, HGLOBAL options);

int32_t EndCGMTrans(TranslationRecord* record);

// The exclusive OR of the ten header words before the checksum.
int32_t PlaceableChecksum(const uint16_t words[10]);
// The placeable file's name from WMFFileName (a '*' takes the CGM file's
// name without directory and extension).
void PlaceableFileName(const char* pattern, const char* cgmPath, const char* resourceDirectory, char* out,
                       size_t size);
