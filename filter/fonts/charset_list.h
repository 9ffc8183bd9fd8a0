// The interpreter's copy of the last CHARACTER SET LIST, so the text layer
// can fold 16-bit strings to bytes. Process-wide.
#pragma once
#include <cstdint>

constexpr int CsetListMaxEntries = 256;
constexpr int32_t CsetCharacterSetListCode = 14;   // class-1 element id
constexpr int16_t CsetCompleteCode = 4;

// items alternate a designation text (its address) and a character set type
// (low 16 bits used). Only element code 14 is recorded. *status: 0, or -68
// with the previous list kept.
void csetListRecord(void* driverUser, int32_t elementCode, const intptr_t* items, int32_t itemCount,
                    int32_t* status);
void csetListReset(int32_t mode);
// Folds big-endian 16-bit text to its low bytes in place when string mode 1
// and the set charsetIndex (1-based) is a complete code ending in "L".
void csetNarrow16(char* text, int32_t* length, int32_t charsetIndex);
