// Class 1: the metafile descriptor elements. They set the reading state that
// every later element is decoded with (version, VDC type, precisions, colour
// model and extent), keep the font and character set lists, run the embedded
// loop of METAFILE DEFAULTS REPLACEMENT and recognise outside producers.
#pragma once
#include <cstdint>

#include "interpreter/records/driver_table.h"

// Producer codes of option 31.
enum MetafileProducer : int32_t {
    ProducerDetect = 1,
    ProducerHarvard = 2,
    ProducerGss = 3,
    ProducerLotus = 4,
    ProducerFreelance = 5,
    ProducerCorel = 6,
    ProducerImageMark = 9,
};

constexpr int DescriptionChunk = 16384;
constexpr int FontNameReadLimit = 2048;
constexpr int FontNameBufferSize = 256;     // 255 characters and the terminator
constexpr int FontListStep = 8;
constexpr int DescriptorTextChunk = 16384;  // property values, library names, directory names

// Driver records of the elements the metafile driver takes no part in.
struct ColourCalibrationRecord {
    int32_t selection;
    float reference[3];
    float matrices[2][9];
    int32_t tableLength;        // n; each table holds all 2n reals read
    float* tables[3];
    int32_t colourCount;        // m
    float* colours;             // 4 reals per colour (CMYK components as read)
    float* colourReals;         // 3m reals
};

struct CountedText {
    int32_t length;
    const char* text;
};

struct SymbolLibraryRecord {
    int32_t count;
    const CountedText* names;
};

// The class-1 handler.
void rsxmfd(int* result);

// METAFILE DEFAULTS REPLACEMENT: the embedded elements, then the end of the
// replacement (defaults copied into the current block).
void rsxDefaultsLoop(int* status);

// METAFILE ELEMENT LIST through the encoding's element-list reader.
void rsxmel(int* status);

// Sets the producer code from one METAFILE DESCRIPTION chunk while it is
// still ProducerDetect.
void detectMfProducer(const char* text);

// FONT LIST: stage 0 starts a new list, 1 appends one name, 2 ends it.
// 0, or -1 when the element has to stop (memory).
int miifontlist(int stage, int32_t length, const char* text);
// CHARACTER SET LIST: stage 0 starts, 1 adds one pair, 2 hands the list on.
// 0, or -1 when the pair was dropped.
int miicsl(int stage, int32_t type, int32_t length, const char* text);

// The driver's metafile-descriptor entry, when it has one.
void reportMetafileDescriptor(int id, const intptr_t* values, int count);
// A 32-bit real as a value word.
intptr_t realWord(float value);

// Frees the instance's font list (BEGIN METAFILE and instance close).
void freeFontList();

// BEGIN METAFILE: the descriptor state of the instance starts again (VDC
// type integer, no explicit defaults extent, the picture modes at their
// defaults).
void resetDescriptorState();
