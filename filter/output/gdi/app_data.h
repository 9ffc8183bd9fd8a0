// APPLICATION DATA and ESCAPE on the driver side: the host callbacks 10 and
// 102, and in record mode the hotspot records decoded from the two hotspot
// payloads (the hotspot string -12345 and the hotspot record -19799).
#pragma once
#include <cstdint>

#include "output/gdi/hotspot_records.h"

enum AppDataIdentifier : int32_t {
    AppDataHotspotString = -12345,
    AppDataHotspotRecord = -19799,
    AppDataHotspotEnd = -19798,
    AppDataLayerMarker = -19797,
    AppDataLayerNumbers = -19796,
};

// Slot 69 and slot 68.
int GSLapplicationData(void* user, int32_t identifier, int32_t length, const uint8_t* data, int* status);
int GSLescape(void* user, int32_t identifier, int32_t length, const uint8_t* data, int* status);

// Decodes one payload into a zeroed record: 0 when the record is complete,
// else nonzero (the record then holds nothing).
int GSLdecodeAppData(int32_t identifier, int32_t length, const uint8_t* data, HotspotRecord* record, int* status);
// The hotspot string "link[ TARGET="target"]|text|values": 0 when complete.
int GSLparseHotspotString(int32_t length, const uint8_t* data, HotspotRecord* record, int* status);
// For the host: the payload up to its second "|", then the values as
// upper-case hexadecimal text (the first value less one). 1 with *text a
// new zero-terminated text of *textLength bytes (the caller frees it), 0
// when the payload goes unchanged (no coordinate pair, or no memory with
// status -68).
int GSLencodeHotspotString(int32_t length, const uint8_t* data, char** text, int32_t* textLength, int* status);
// The encoding of the metafile being read: 1 binary, 2 character, 3 clear
// text (0 when none is open).
int GSLcurrentEncoding();
