// Shared geometry and table routines: tolerance tests, three-point arcs,
// sweeps, conjugate frames of elliptical arcs, the picture background, the
// pattern entries, line type definitions, tile compression, counted bytes and
// the colour value extent of a local colour precision.
#pragma once
#include <cstdint>

#include "interpreter/records/attribute_block.h"
#include "interpreter/records/cgm_values.h"
#include "interpreter/mapping/vdc_mapping.h"
#include "interpreter/records/driver_table.h"

constexpr float GeometryTolerance = 0.00001f;
constexpr float FullTurn = 6.2831854820251465f;

// An entry owns both arrays.
struct PatternEntry {
    int32_t patternIndex;
    int32_t dimensions[2];
    int32_t* colourIndexes;
    void* further;
};

struct CountedBytes {
    int32_t length;
    uint8_t* bytes;
};

int notZeroEps(float x);
int pointsDiffer(DevicePoint a, DevicePoint b);
int vdcPointsDiffer(const VdcPoint& a, const VdcPoint& b);

// Geometry case 0..5: 0 circle through three points, 1 two adjacent points
// coincide, 2 P1 = P3 (full circle on the diameter P1P2), 3 all equal,
// 4 collinear with P2 between P1 and P3, 5 collinear otherwise. Centre and
// radius are written for cases 0 and 2.
int arc3ptCentre(const VdcPoint& p1, const VdcPoint& p2, const VdcPoint& p3, VdcPoint* centre,
                 VdcValue* radius);
void arc3ptSweep(const VdcPoint& centre, const VdcPoint& p1, const VdcPoint& p2, const VdcPoint& p3,
                 float* sweep);
void vectorSweep(const VdcPoint& s, const VdcPoint& e, float* sweep);
float ccwAngle(float sx, float sy, float ex, float ey);
int classifyPoints(DevicePoint o, DevicePoint a, DevicePoint b);
void solveConjugate(float ux, float uy, float vx, float vy, float targetX, float targetY, float* s, float* t);
void unitArcPoints(DevicePoint s, DevicePoint e, int n, DevicePoint* out);
// affine: a, b, c, d, e, f; x' = a*x + c*y + e, y' = b*x + d*y + f.
void applyAffine(const float* affine, int n, DevicePoint* points);
void ellipArcPoints(DevicePoint centre, DevicePoint d1, DevicePoint d2, DevicePoint start, DevicePoint end, int n,
                    DevicePoint* out, float* value);
void rectCorners(const VdcPoint& p, const VdcPoint& q, VdcPoint* out);

// Takes the entry's arrays in every case (freed on failure). 0 or -68.
int storePatternEntry(const PatternEntry& entry);
void freePatternEntries();

int devHasCompression(int type);

LineTypeDefinition* findLineTypeDef(int32_t lineType);
void sendLineTypeDef(int32_t lineType);
void freeLineTypeDefs(int32_t count, LineTypeDefinition* list);

int cmpCountedBytes(const CountedBytes* a, const CountedBytes* b);
int dupCountedBytes(const CountedBytes* source, CountedBytes* copy);

void fitColrValueExtent(int precision);
