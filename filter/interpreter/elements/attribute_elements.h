// Class 5: the attribute elements. Each stores its value in the block the
// current-block pointer addresses and marks its attribute group changed;
// the output layer resolves the groups when the next primitive is drawn.
// PICK IDENTIFIER and PATTERN TABLE also reach the driver.
#pragma once
#include <cstdint>

#include "interpreter/records/cgm_values.h"
#include "interpreter/records/driver_table.h"

// Text score types kept per block; further new types are dropped, so a file
// naming a new type per pair cannot make the lookups quadratic.
constexpr int32_t MaxTextScoreTypes = 256;

// The class-5 handler and its group readers; a code a reader does not know
// gives -45.
void rsxatr(int* result);
void rsxatrLine(int* result);
void rsxatrMarker(int* result);
void rsxatrText(int* result);
void rsxatrFill(int* result);
void rsxatrEdge(int* result);
void rsxatrAsf(int* result);
void rsxatrPatTable(int* result);

// False while the element is suppressed, or in a COPY SEGMENT replay whose
// inheritance filter keeps the segment's value for the designator (a
// negative designator has no inheritance test).
bool attributeMayStore(int designator);

// One ASPECT SOURCE FLAGS pair; types 0..17 and the groups 506..511.
void miiasf(int32_t type, int32_t value);
// One TEXT SCORE TYPE pair.
void miitst(int32_t scoreType, int32_t indicator);
// INTERPOLATED INTERIOR: the values read; the lists are copied. 0.
int miiintint(int32_t style, const VdcValue* geometry, int32_t stageCount, const float* stages, int32_t colourCount,
              const CgmColour* colours);
// PATTERN TABLE in stages: 0 start (index, nx, ny, local colour precision),
// 1 one cell colour, 2 end (the pattern reaches the driver only when every
// cell arrived). 0 or -68.
int miipattab(int stage, int32_t index, int32_t nx, int32_t ny, int32_t precision, const CgmColour* colour);

// COLOUR TABLE element: starting index, then colours to the end of the
// element. A missing index gives -35 in *status; read errors go to the
// element error word.
void miicolrtab(int* status);
