// Region capture of the text primitives (APPEND TEXT reports nothing).
#pragma once
#include <cstdint>

#include "interpreter/mapping/vdc_mapping.h"

void txtApsTextRegion(DevicePoint position, int32_t final, const char* text, int32_t length);
void txtApsRestrictedTextRegion(DevicePoint position, int32_t final);
