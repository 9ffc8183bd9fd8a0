// Colour records, the colour-model table, the colour table of an attribute
// block and the conversion of colours into the driver's form.
#pragma once
#include <cstdint>

#include "interpreter/records/cgm_values.h"
#include "interpreter/records/driver_table.h"

enum ColourKind : int32_t {
    ColourIndexed = 0,
    ColourRgb = 1,
    ColourCieLab = 2,
    ColourCieLuv = 3,
    ColourCmyk = 4,
    ColourRgbRelated = 5,
};

// One COLOUR VALUE EXTENT as it was in force; colours keep the position of
// their entry so a later extent does not change them.
struct ColourModelEntry {
    int32_t model;       // ColourKind 1..5
    int32_t minimum[4];  // RGB and CMYK: black reference
    int32_t maximum[4];  // RGB and CMYK: white reference
    float pairs[3][2];   // CIE-based models: (first, second) per component
};

struct ColourModelTable {
    ColourModelEntry* entries;
    int32_t count;
    int32_t capacity;
    int32_t current;
};

struct ColourTableEntry {
    CgmColour colour;
    int32_t index;
};

// Direct colours of drivers that take colour indexes only; pseudo index =
// position + 1.
struct PseudoColourTable {
    CgmColour* entries;
    int32_t count;
    int32_t capacity;
};

// Given to the driver's producer-defaults entry at BEGIN METAFILE.
struct ProducerColourRecord {
    float foreground[4];
    float background[4];
    int32_t maxColourCount;   // 0 = no limit
    uint8_t indexFlag;        // driver accepts colour indexes
    uint8_t componentFlag;    // driver accepts normalised components
    float colourTolerance;
    uint8_t paletteFlag;      // driver asks for the two palette words
};

struct ColourRun {
    int32_t count;
    CgmColour colour;
};

constexpr float InterpreterColourTolerance = 0.000001f;
constexpr int32_t DefaultMaxColourCount = 256;

void setColrRGB(CgmColour* colour, float red, float green, float blue);
int colrcmp(const CgmColour* a, const CgmColour* b);
int colrComponents(const CgmColour* colour, CgmComponent* out);
void initIndexColr(CgmColour* colour, int32_t index);

int resetColrModels();
// COLOUR VALUE EXTENT under the context's colour model: minimum and maximum
// for RGB and CMYK, else pairs (six reals). Reports id 10 () to the driver's
// metafile-descriptor entry itself. 0 or -68.
int selectColrExtent(const CgmColour* minimum, const CgmColour* maximum, const float* pairs);
// Appends an entry of the model and makes it current. 0 or -68.
int miicve(int32_t model, const CgmColour* minimum, const CgmColour* maximum, const float* pairs);
ColourModelEntry* currentColrModelEntry();

// Colour table of the block the current-block pointer addresses.
int setColrTableEntry(const CgmColour* colour, int32_t index);
void fillDefaultColrTable(int32_t n);
void initDefaultColours();

int setGSLcolor(const CgmColour* colour, int32_t* index, float* reals);
void normGslColr(const CgmColour* colour, float* reals);
void colrIndexToGsl(int32_t index, float* reals);
void mapRgb2IColr(int32_t* pseudoIndex, const CgmColour* colour);
int cmpColrEps(const CgmColour* a, const CgmColour* b, float* distance);
int colrEntryToGsl(const ColourRun* run, float* out);

void freeColrTables();
// Whoever frees a block's colour table other than through freeAttrBlock
// passes it here first (null forgets any table).
void forgetColourIndexMap(const ColourTableEntry* table);
