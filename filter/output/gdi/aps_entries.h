// The metafile driver's side of application structures: the id stack of the
// open structures, the structure comments in the metafile, host callbacks
// 11 to 15 and the region entries (device points turned back into VDC).
#pragma once
#include <cstdint>

#include "output/pipeline/effective_attributes.h"
#include "interpreter/mapping/vdc_mapping.h"
#include "output/structures/aps_tree.h"
#include "output/gdi/gdi_services.h"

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

// Device to VDC with the inverse of the VDC-to-device matrix. False when
// the matrix is singular (nothing is written then).
bool GSLinverseMatrix(DeviceMatrix* inverse);
bool GSLtransformPoints(const DevicePoint* in, DevicePoint* out, int32_t count);
bool GSLregionBox(const float* deviceBox, float* vdcBox);
bool GSLdeviceLength(float length, float* vdcLength);

// The descriptor host callback 15 receives (32-bit layout).
struct HotspotShape {
    int32_t size;   // 32
    int32_t kind;   // 1 rectangle, 2 circle or ellipse, 3 polygon, 5 polyline, 6 polygon set
    float width;
    int32_t filled;
    int32_t count;
    const float* points;
    const float* box;
    const int32_t* edgeFlags;
};

// A text piece's box as a polygon region of the structure it came in.
void ApsTextRegion(const DevicePoint* corners, const char* id, int32_t idLength);

// Slots 129 to 134 (argument forms: structures/aps_regions.h).
void GSLapsPolyline(void* user, const LineAttributeRecord* line, const DevicePoint* points, int32_t count,
                    const float* box, const ApsCounted* id);
void GSLapsCircle(void* user, const EdgeAttributeRecord* edge, const FillAttributeRecord* fill,
                  const DevicePoint* centre, float radius, const float* box, const ApsCounted* id);
void GSLapsPolygon(void* user, const EdgeAttributeRecord* edge, const FillAttributeRecord* fill,
                   const DevicePoint* points, int32_t count, const float* box, const ApsCounted* id);
void GSLapsRectangle(void* user, const EdgeAttributeRecord* edge, const FillAttributeRecord* fill,
                     const DevicePoint* corners, const float* box, const ApsCounted* id);
void GSLapsEllipse(void* user, const EdgeAttributeRecord* edge, const FillAttributeRecord* fill,
                   const DevicePoint* centre, const DevicePoint* ends, const float* box, const ApsCounted* id);
void GSLapsPolygonSet(void* user, const EdgeAttributeRecord* edge, const FillAttributeRecord* fill, int32_t count,
                      const DevicePoint* points, const int32_t* flags, const float* box, const ApsCounted* id);
