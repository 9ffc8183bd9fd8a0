// The hotspot list of record mode, which GetLumenoData hands to the host, and
// the store that builds callout records from application structures when no
// host takes them. The two layouts cross the library boundary.
#pragma once
#include <cstddef>
#include <cstdint>

struct HotspotTriple {
    char* first;
    char* second;
    char* third;
};

struct HotspotRecord {
    uint32_t type;        // 10 hotspot string, 12 callout, 20 from a hotspot record
    int32_t value;        // the hotspot's value, or a callout's region kind
    int32_t pointCount;
    float* points;        // (x, y) pairs in VDC
    char* text;
    int32_t tripleCount;
    HotspotTriple* triples;
};

struct HotspotNode {
    HotspotRecord* record;
    HotspotNode* next;
};

static_assert(sizeof(HotspotTriple) == 12, "string triple is three addresses");
static_assert(sizeof(HotspotRecord) == 28, "hotspot record is 28 bytes");
static_assert(offsetof(HotspotRecord, value) == 4 && offsetof(HotspotRecord, pointCount) == 8 &&
                  offsetof(HotspotRecord, points) == 12 && offsetof(HotspotRecord, text) == 16 &&
                  offsetof(HotspotRecord, tripleCount) == 20 && offsetof(HotspotRecord, triples) == 24,
              "hotspot record fields");
static_assert(sizeof(HotspotNode) == 8 && offsetof(HotspotNode, next) == 4, "hotspot node is two addresses");

enum HotspotRecordType : uint32_t {
    HotspotString = 10,
    HotspotCallout = 12,
    HotspotFromRecord = 20,
};

// A zero-terminated copy of the bytes (empty for a negative length); null
// when memory runs out.
char* hotspotText(const uint8_t* bytes, int32_t length);

// The VDC member of count values of a record being read (misdr): count / 2
// points as (x, y) floats, untransformed, in a new array. 0, 1 when the
// member is malformed or cut short, -1 when memory runs out.
int hotspotReadPoints(int32_t count, int32_t recordLength, float** points, int32_t* pointCount);

// Head of the list (null when empty).
HotspotNode* hotspotListHead();
// Appends a node for a record of type 10, 12 or 20 (the list then owns it);
// 0, 1 when the type is not listed (the caller keeps the record), -1 when
// memory runs out.
int hotspotListAppend(uint32_t type, HotspotRecord* record);
// Frees what the record holds (not the record itself).
void hotspotRecordFree(HotspotRecord* record);
// Frees the list with its records and resets the record store.
void hotspotListFree();

// Record store steps; 0 applied, 1 does not apply, -1 with status -68 when
// memory runs out. A step that does not apply frees the entry it concerned.
// Pairing: by identity first (a region attribute belongs to the callout
// that is open, a refext to the callout that encloses it, a refloc to the
// refext that is open), else by order (the n-th of each kind goes to the
// n-th callout).
int apsCalloutRecord(int32_t idLength, const uint8_t* id, int* status);
int apsRefextTriple(int32_t idLength, const uint8_t* id, int32_t parentLength, const uint8_t* parent, int* status);
int apsRegionAttribute(int32_t openLength, const uint8_t* openId, int32_t dataLength, const uint8_t* data,
                       int* status);
int apsReflocAttribute(int32_t openLength, const uint8_t* openId, int32_t dataLength, const uint8_t* data,
                       int* status);
void apsRecordStoreReset();
