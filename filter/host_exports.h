// Exports for hosts that read what an import left behind: the hotspot list
// of record mode and the extent of the last picture.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "output/gdi/hotspot_records.h"

struct PictureExtent {
    float x1;
    float y1;
    float x2;
    float y2;
    float metricFactor;
};
static_assert(sizeof(PictureExtent) == 20 && offsetof(PictureExtent, metricFactor) == 16, "five 32-bit values");

extern "C" {
// 1 with the list's head in record mode when the list holds records, else
// 0 with null.
int32_t WINAPI GetLumenoData(HotspotNode** out);
// Record mode: frees the list and its records.
void WINAPI FreeLumenoData();
PictureExtent* WINAPI GetExtent(PictureExtent* out);
}
