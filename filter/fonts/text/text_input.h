// What the TEXT, RESTRICTED TEXT and APPEND TEXT elements hand the text
// layer: the joined strings through its entries, and the element's box and
// position.
#pragma once
#include <cstdint>

#include "interpreter/records/cgm_values.h"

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
