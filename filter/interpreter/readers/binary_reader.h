// Readers of the binary encoding: element headers and partitions, and every
// parameter type, working on the current context's input and element state.
#pragma once
#include <cstdint>

#include "interpreter/records/cgm_values.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/readers/reader_table.h"

// The ReaderTable slots of the binary encoding.
int binReadHeader();
int binEndElement(int executed);
int binReadInts(int n, int32_t* out);
int binReadIntsPrec(int width, int32_t* out);
int binReadUintsPrec(int width, uint32_t* out);
int binReadIndexes(int32_t* out);
int binReadName(int32_t* out);
int binReadReals(int n, float* out);
int binReadDirectColr(int precision, CgmColour* out);
int binReadSignedPrec(int precision, int32_t* out);
int binReadUnsignedPrec(int precision, uint32_t* out);
int binBeginPointList();
int binReadPointList(int n, VdcPoint* out);
int binReadPoints(int n, VdcPoint* out);
int binReadVdcs(int n, VdcValue* out);
int binReadEnums(int kind, int32_t* out);
int binReadString(int chunkSize, int32_t* length, char** text, int chunkIndex);
int binReadBitmap(int bytesPerRow, int32_t* bitCount, uint8_t** buffer, int chunkIndex);
int binSetupColrList(int localPrecision, int cellRepresentationMode);
int binReadColrList(int n, CgmColour* out);

// Binary defaults of the precision set: integer, index and name 16, colour
// and colour index 8, reals and VDC reals fixed 16+16, VDC integer 16.
void binDefaultPrecisions(PrecisionSet* set);

// Skips parameter data up to the next multiple of bits of the buffer position
// (cell rows start on 16 bits); 0, or -1 when the input ends.
int binAlignParameters(int bits);

// One run of a run-length cell list.
struct CellColourRun {
    int32_t count;
    CgmColour colour;
    CellColourRun* next;
};

// Reads (count, colour) pairs onto *list (appending after its last run)
// until the counts cover cells or maxRuns runs were read (maxRuns <= 0: no
// limit). Result: the cells covered, -51 for a negative count, or a read
// error. The caller frees the list with freeCellColourRuns.
int binReadCellRuns(int cells, int localPrecision, int maxRuns, CellColourRun** list);
void freeCellColourRuns(CellColourRun* list);

// METAFILE ELEMENT LIST: the sink gets (0, count), (1, ElementCode) per
// entry, then (2, 0) or (2, the read error). Result: entries handed over, or
// the read error.
using ElementListSink = void (*)(int stage, int value, void* user);
int binReadElementList(ElementListSink sink, void* user);

// Inquiries: 1 when the value (both values of the point) is zero.
int vdcValueIsZero(const VdcValue* value);
int vdcPointIsZero(const VdcPoint* point);
