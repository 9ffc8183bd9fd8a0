// The reader-level entries the front uses: each makes the given context
// current and works on it.
#pragma once
#include <cstdint>

int rsxReadDescriptor(int contextIndex);
int rsxInterpretPicture(int contextIndex, int32_t n);
int rsxInterpretNamed(int contextIndex, const char* name);
int rsxSkip(int contextIndex);
// Reads on to the n-th BEGIN PICTURE and leaves it in hand.
int rsxSeekPicture(int32_t n, int* status);
