// Readers of the character encoding: opcodes, basic format numbers, strings
// between string delimiters, bit-stream colours and bitmaps, and point lists
// as displacements.
#pragma once
#include <cstdint>

#include "interpreter/records/cgm_values.h"
#include "interpreter/readers/binary_reader.h"

int chrReadHeader();
int chrEndElement(int executed);
int chrReadInts(int n, int32_t* out);
int chrReadIntsPrec(int width, int32_t* out);
int chrReadUintsPrec(int width, uint32_t* out);
int chrReadIndexes(int32_t* out);
int chrReadName(int32_t* out);
int chrReadReals(int n, float* out);
int chrReadDirectColr(int precision, CgmColour* out);
int chrReadSignedPrec(int precision, int32_t* out);
int chrReadUnsignedPrec(int precision, uint32_t* out);
int chrBeginPointList();
int chrReadPointList(int n, VdcPoint* out);
int chrReadPoints(int n, VdcPoint* out);
int chrReadVdcs(int n, VdcValue* out);
int chrReadEnums(int kind, int32_t* out);
int chrReadString(int chunkSize, int32_t* length, char** text, int chunkIndex);
int chrReadBitmap(int bytesPerRow, int32_t* bitCount, uint8_t** buffer, int chunkIndex);
int chrSetupColrList(int localPrecision, int cellRepresentationMode);
int chrReadColrList(int n, CgmColour* out);

// Character defaults of the precisions and of the incremental point state.
void chrDefaultPrecisions(InterpreterContext& c);

// METAFILE ELEMENT LIST: between ESC "X" and ESC "\", opcodes and basic
// format integers naming element sets. The sink gets (0, 0), (1,
// ElementCode) per entry, then (2, 0) or (2, the error).
int chrReadElementList(ElementListSink sink, void* user);
