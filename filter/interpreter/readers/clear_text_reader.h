// Readers of the clear-text encoding: element keywords, numbers, points,
// enumeration keywords, quoted strings and hexadecimal bitmaps.
#pragma once
#include <cstdint>

#include "interpreter/records/cgm_values.h"
#include "interpreter/readers/binary_reader.h"

int ctxReadHeader();
int ctxEndElement(int executed);
int ctxReadInts(int n, int32_t* out);
int ctxReadIntsPrec(int width, int32_t* out);
int ctxReadUintsPrec(int width, uint32_t* out);
int ctxReadIndexes(int32_t* out);
int ctxReadName(int32_t* out);
int ctxReadReals(int n, float* out);
int ctxReadSignedPrec(int precision, int32_t* out);
int ctxReadUnsignedPrec(int precision, uint32_t* out);
int ctxReadPoints(int n, VdcPoint* out);
int ctxReadVdcs(int n, VdcValue* out);
int ctxReadEnums(int kind, int32_t* out);
int ctxReadString(int chunkSize, int32_t* length, char** text, int chunkIndex);
int ctxReadBitmap(int bytesPerRow, int32_t* bitCount, uint8_t** buffer, int chunkIndex);
int ctxSetupColrList(int localPrecision, int cellRepresentationMode);
int ctxReadColrList(int n, CgmColour* out);

// Clear-text defaults of the precision set and the declared precisions.
void ctxDefaultPrecisions(InterpreterContext& c);

// METAFILE ELEMENT LIST: one quoted string of element and set keywords; the
// sink gets (0, 0), (1, ElementCode or -1) per keyword, then (2, 0) or
// (2, the error). Result: keywords handed over, or the error.
int ctxReadElementList(ElementListSink sink, void* user);
