// Class 2: the picture descriptor elements. They set the width, size and
// interior modes that decide how later widths and sizes are read and kept, the VDC
// extent and background colour, the bundle tables, private line types and
// the hatch and geometric pattern definitions. Inside METAFILE DEFAULTS
// REPLACEMENT they change the metafile defaults.
#pragma once
#include <cstdint>

#include "interpreter/mapping/vdc_mapping.h"

constexpr int MaxDashElements = 100;

// Driver entries (both unset in the metafile driver).
using HatchStyleEntry = int (*)(void* user, int32_t hatchIndex, int32_t style, float startX, float startY, float endX,
                                float endY, float cycleLength, int32_t lineCount, const int32_t* gapWidths,
                                const int32_t* lineTypes, int* status);
using GeometricPatternEntry = int (*)(void* user, int32_t patternIndex, int32_t segment, const DevicePoint* corners,
                                      int* status);

// The class-2 handler.
void rsxpcd(int* result);

// HATCH STYLE DEFINITION and GEOMETRIC PATTERN DEFINITION: read the element
// and hand it to the driver; 0 or an error.
int miihatchdef();
int miigpatdef();

// BEGIN METAFILE: the modes in force and their defaults copies start at
// indexed colour, scaled widths and sizes, absolute interior style.
void resetPictureModes();
// BEGIN PICTURE: the modes in force come back from the defaults copies.
void restorePictureModes();
