// Value types that cross between the readers, the element handlers and the
// output layer.
#pragma once
#include <cstdint>

// A word of the front's argument blocks: a number or an address.
using FrontWord = intptr_t;

enum VdcKind : int32_t { VdcReal = 0, VdcInteger = 1 };

struct VdcValue {
    int32_t kind;  // VdcKind
    union {
        int32_t i;
        float r;
    };
};

struct VdcPoint {
    VdcValue x;
    VdcValue y;
};

union CgmComponent {
    int32_t i;  // RGB, CMYK and colour indexes
    float r;    // CIELAB, CIELUV, RGB-related
};

// kind 0 indexed (component[0] is the index), else the colour model 1..5.
struct CgmColour {
    int32_t kind;
    CgmComponent component[4];
    int32_t modelEntry;
};
static_assert(sizeof(CgmColour) == 24, "colour record is six 32-bit words");

// The 2 by 2 part and the translation of a transformation parameter.
struct CgmMatrix {
    float m[4];
    VdcValue t[2];
};

// INTERIOR STYLE values.
enum InteriorStyle : int32_t {
    InteriorHollow = 0,
    InteriorSolid = 1,
    InteriorPattern = 2,
    InteriorHatch = 3,
    InteriorEmpty = 4,
    InteriorGeometricPattern = 5,
    InteriorInterpolated = 6,
};

// Device space: points and the VDC-to-device matrices.
struct DevicePoint {
    float x;
    float y;
};

// (x, y) -> (xx*x + xy*y + tx, yx*x + yy*y + ty)
struct DeviceMatrix {
    float xx;
    float yy;
    float tx;
    float ty;
    float xy;
    float yx;
};

struct DeviceMatrixEntry {
    DeviceMatrix main;
    DeviceMatrix clip;
};

// Stages of a primitive handed on in calls (point lists, GDPs, symbols,
// tiles, the cell array outline).
// StageDiscard ends an element whose reader failed: everything gathered is
// freed and nothing is drawn.
enum PrimitiveStage : int {
    StageStart = 0,
    StageAdd = 1,
    StageFinish = 2,
    StageDiscard = -1,
};

// Value operations; inline, as every point conversion runs through them.
inline float vdcFloat(VdcValue v)
{
    return v.kind == VdcInteger ? static_cast<float>(v.i) : v.r;
}

inline double vdcValue(VdcValue v) { return v.kind == VdcInteger ? double(v.i) : double(v.r); }

inline void vdcPointToFloats(const VdcPoint& p, float* x, float* y)
{
    *x = vdcFloat(p.x);
    *y = vdcFloat(p.y);
}

inline void makeRealVdcValue(float v, VdcValue* result)
{
    result->kind = VdcReal;
    result->r = v;
}

inline void makeIntVdcValue(int32_t v, VdcValue* result)
{
    result->kind = VdcInteger;
    result->i = v;
}

inline void makeRealVdcPoint(float x, float y, VdcPoint* result)
{
    makeRealVdcValue(x, &result->x);
    makeRealVdcValue(y, &result->y);
}

inline void makeIntVdcPoint(int32_t x, int32_t y, VdcPoint* result)
{
    makeIntVdcValue(x, &result->x);
    makeIntVdcValue(y, &result->y);
}
