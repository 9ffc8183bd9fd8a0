// Dashed lines the driver refused, drawn by the output layer from solid
// pieces through the driver's own entries: the standard line types 2 to 15
// and the private (negative) types of LINE AND EDGE TYPE DEFINITION.
#pragma once
#include <cstdint>

#include "output/pipeline/effective_attributes.h"
#include "interpreter/mapping/vdc_mapping.h"

// 0, or the status word a dash's drawing left (nothing more is drawn then).
int outLineTypeSimulate(void* user, const DevicePoint* points, int32_t count, const LineAttributeRecord* line);
// Always 0; a failure goes to *status. An unusable definition (negative
// elements, elements or repeat length summing to nothing) draws the line solid.
int outPrivateLineType(void* user, LineAttributeRecord* line, int32_t count, const DevicePoint* points, int* status);

// Registers both with the output layer.
void installLineTypeServices();
