// Class 2: the picture descriptor elements. They set the width, size and
// interior modes that decide how later widths and sizes are read and kept, the VDC
// extent and background colour, the bundle tables, private line types and
// the hatch and geometric pattern definitions. Inside METAFILE DEFAULTS
// REPLACEMENT they change the metafile defaults.
#pragma once
#include <cstdint>

#include "interpreter/mapping/vdc_mapping.h"
#include "interpreter/records/driver_table.h"

constexpr int MaxDashElements = 100;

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
