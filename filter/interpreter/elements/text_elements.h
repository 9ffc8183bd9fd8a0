// TEXT, RESTRICTED TEXT and APPEND TEXT: the string chunks of one element
// are joined here and handed to the text layer in one call.
#pragma once
#include <cstdint>

#include "interpreter/records/cgm_values.h"
#include "interpreter/mapping/vdc_mapping.h"
#include "fonts/text/text_input.h"

// Readers of ElementCode 88/89 and 90.
void rsxText(int* result);
void rsxAppendText(int* result);

// Stages 0 start, 1 set up (deltas only for RESTRICTED TEXT, else none),
// 2 append a chunk, 3 finish. 0 or the nonzero driver status word.
int miitxt(int stage, const VdcValue* deltas, const VdcPoint* point, int32_t final, int32_t length,
           const char* bytes);
// Stages 0 start, 1 append a chunk, 2 finish.
int miiatx(int stage, int32_t final, int32_t length, const char* bytes);

// What the elements hand the text layer: text/text_input.h.
