// TEXT, RESTRICTED TEXT and APPEND TEXT: the string chunks of one element
// are joined here and handed to the text layer in one call.
#pragma once
#include <cstdint>

#include "records/cgm_values.h"
#include "mapping/vdc_mapping.h"

// Readers of ElementCode 88/89 and 90.
void rsxText(int* result);
void rsxAppendText(int* result);

// Stages 0 start, 1 set up (deltas only for RESTRICTED TEXT, else none),
// 2 append a chunk, 3 finish. 0 or the nonzero driver status word.
int miitxt(int stage, const VdcValue* deltas, const VdcPoint* point, int32_t final, int32_t length,
           const char* bytes);
// Stages 0 start, 1 append a chunk, 2 finish.
int miiatx(int stage, int32_t final, int32_t length, const char* bytes);

// What a text element leaves for the text layer besides its string.
struct TextElementState {
    uint8_t restricted;        // a RESTRICTED TEXT is being drawn
    float restrictedWidth;     // its box in device units
    float restrictedHeight;
    DevicePoint position;      // device text position of the last TEXT
};
TextElementState* textElementState();

// Entries of the text layer that take the joined strings; a null entry
// drops the string once the element ends.
struct TextLayerEntries {
    int (*textString)(DevicePoint point, const char* text, int32_t length, int32_t final, int* status);
    int (*restrictedTextString)(DevicePoint point, const char* text, int32_t length, int32_t final, int* status);
    int (*appendTextString)(const char* text, int32_t length, int32_t final, int* status);
    void (*freeQueuedText)();
};
TextLayerEntries* textLayerEntries();
