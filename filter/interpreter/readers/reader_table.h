// The 25 reader slots through which every element handler reads its
// parameters; filled per encoding.
#pragma once
#include <cstdint>

#include "interpreter/records/cgm_values.h"

struct ReaderTable {
    int (*getByte)();
    int (*nextByte)();
    int (*peekByte)();
    int (*readHeader)();
    int (*endElement)(int executed);
    int (*noReader)();
    int (*readInts)(int n, int32_t* out);
    int (*readIntsPrec)(int width, int32_t* out);
    int (*readUintsPrec)(int width, uint32_t* out);
    int (*readIndexes)(int32_t* out);
    int (*readName)(int32_t* out);
    int (*readReals)(int n, float* out);
    int (*readDirectColr)(int precision, CgmColour* out);
    int (*readSignedPrec)(int precision, int32_t* out);
    int (*readUnsignedPrec)(int precision, uint32_t* out);
    int (*beginPointList)();
    int (*readPointList)(int n, VdcPoint* out);
    int (*readPoints)(int n, VdcPoint* out);
    int (*readVdcs)(int n, VdcValue* out);
    int (*readEnums)(int kind, int32_t* out);
    int (*readMatrix)(CgmMatrix* out);
    int (*readString)(int chunkSize, int32_t* length, char** text, int chunkIndex);
    int (*readBitmap)(int bytesPerRow, int32_t* bitCount, uint8_t** buffer, int chunkIndex);
    int (*setupColrList)(int localPrecision, int cellRepresentationMode);
    int (*readColrList)(int n, CgmColour* out);
};

// Fills the current context's table for the encoding (1 binary, 2 character,
// 3 clear text); 0, or -1 when the table cannot be allocated.
int rsxBuildReaders(int encoding);
