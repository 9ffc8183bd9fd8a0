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
