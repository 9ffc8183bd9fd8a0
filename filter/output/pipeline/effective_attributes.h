// Effective attribute records: what the output layer resolves from the
// attribute block (individual values, bundles, aspect source flags) into
// device terms and hands to the driver's attribute and primitive entries.
// Needs no interpreter header beyond the device point, so the instance
// record can embed the layer's state.
#pragma once
#include <cstdint>

#include "interpreter/mapping/vdc_mapping.h"
#include "interpreter/records/driver_table.h"

// Colours are in the driver's form: an index and four normalised reals.

enum LineRecordBit : uint32_t {
    LineBitColour = 0x1,
    LineBitType = 0x2,
    LineBitWidth = 0x4,
    LineBitTransparency = 0x8,
    LineBitAuxiliary = 0x10,
    LineBitCap = 0x20,
    LineBitDashCap = 0x40,
    LineBitJoin = 0x80,
    LineBitContinuation = 0x100,
    LineBitInitialOffset = 0x200,
    LineBitMitreLimit = 0x400,
};

struct LineAttributeRecord {
    uint32_t changeBits;
    int32_t colourIndex;
    float colour[4];
    int32_t lineType;
    float widthRelative;
    float widthDevice;
    uint8_t transparency;   // 1: gaps transparent
    int32_t auxiliaryColourIndex;
    float auxiliaryColour[4];
    int32_t cap;
    int32_t dashCap;
    int32_t join;
    int32_t typeContinuation;
    float typeInitialOffset;
    float mitreLimit;
};

enum MarkerRecordBit : uint32_t {
    MarkerBitColour = 0x1,
    MarkerBitType = 0x2,
    MarkerBitSize = 0x4,
    MarkerBitTransparency = 0x8,
    MarkerBitAuxiliary = 0x10,
};

struct MarkerAttributeRecord {
    uint32_t changeBits;
    int32_t colourIndex;
    float colour[4];
    int32_t markerType;
    float sizeRelative;
    float sizeDevice;
    uint8_t transparency;
    int32_t auxiliaryColourIndex;
    float auxiliaryColour[4];
};

enum TextRecordBit : uint32_t {
    TextBitColour = 0x1,
    TextBitFont = 0x2,
    TextBitExpansion = 0x4,
    TextBitSpacing = 0x8,
    TextBitPrecision = 0x10,
    TextBitPath = 0x20,
    TextBitHeight = 0x40,
    TextBitOrientation = 0x80,
    TextBitAlignment = 0x100,
    TextBitCharacterSet = 0x200,
    TextBitAlternateSet = 0x400,
    TextBitTransparency = 0x800,
    TextBitAuxiliary = 0x1000,
    TextBitScores = 0x2000,
    TextBitRestrictedType = 0x4000,
    TextBitPathMode = 0x8000,
};

constexpr int FontNameCapacity = 256;   // 255 characters and the terminator

struct TextScorePair {
    int32_t scoreType;
    int32_t indicator;
};

// The font names are held in the record, not pointed at, so that copies of
// the record (queued texts) stay valid after the next resolution.
struct TextAttributeRecord {
    uint32_t changeBits;
    int32_t colourIndex;
    float colour[4];
    int32_t fontIndex;
    char fontName[FontNameCapacity];
    char fontListName[FontNameCapacity];   // FONT LIST entry of the index
    uint8_t fontListNameGiven;             // 0: the FONT LIST lacks the index
    int32_t precision;
    float characterExpansion;
    float characterSpacing;
    float characterHeight;   // device units
    float baseX, baseY;      // device vectors
    float upX, upY;
    int32_t textPath;
    int32_t horizontalAlignment;
    int32_t verticalAlignment;
    float continuousHorizontal;
    float continuousVertical;
    int32_t characterSetIndex;
    int32_t alternateCharacterSetIndex;
    uint8_t transparency;
    int32_t auxiliaryColourIndex;
    float auxiliaryColour[4];
    int32_t scoreCount;
    TextScorePair* scores;   // owned by the record; scoreCount entries
    int32_t restrictedTextType;
    int32_t textPathMode;
    int32_t finalFlag;       // of the text element in progress
};

enum FillRecordBit : uint32_t {
    FillBitColour = 0x1,
    FillBitStyle = 0x2,
    FillBitHatch = 0x4,
    FillBitPattern = 0x8,
    FillBitPatternSize = 0x10,
    FillBitReferencePoint = 0x20,
    FillBitTransparency = 0x40,
    FillBitAuxiliary = 0x80,
    FillBitInterpolated = 0x100,
    FillBitTransparentCell = 0x200,
};

struct FillAttributeRecord {
    uint32_t changeBits;
    int32_t colourIndex;
    float colour[4];
    int32_t interiorStyle;   // 0 hollow, 1 solid, 2 pattern, 3 hatch, 4 empty, 5 geometric, 6 interpolated
    int32_t hatchIndex;
    int32_t patternIndex;
    float patternSize[4];    // height vector x, y, width vector x, y
    float referencePoint[2];
    uint8_t transparency;
    int32_t auxiliaryColourIndex;
    float auxiliaryColour[4];
    int32_t interpolatedStyle;
    float interpolatedGeometry[4];
    // Owned arrays; a count is never larger than its array.
    int32_t stageCount;
    float* stages;
    int32_t interpolationColourCount;
    float* interpolationColours;     // four reals per colour
    int32_t* interpolationIndexes;   // one per colour
    float transparentCellColour[4];
    int32_t transparentCellIndex;
    int32_t transparentCellIndicator;
};

enum EdgeRecordBit : uint32_t {
    EdgeBitVisibility = 0x1,
    EdgeBitColour = 0x2,
    EdgeBitType = 0x4,
    EdgeBitWidth = 0x8,
    EdgeBitTransparency = 0x10,
    EdgeBitAuxiliary = 0x20,
    EdgeBitCap = 0x40,
    EdgeBitDashCap = 0x80,
    EdgeBitJoin = 0x100,
    EdgeBitContinuation = 0x200,
    EdgeBitInitialOffset = 0x400,
    EdgeBitMitreLimit = 0x800,
};

struct EdgeAttributeRecord {
    uint32_t changeBits;
    uint8_t visibility;
    int32_t colourIndex;
    float colour[4];
    int32_t edgeType;
    float widthRelative;
    float widthDevice;
    uint8_t transparency;
    int32_t auxiliaryColourIndex;
    float auxiliaryColour[4];
    int32_t cap;
    int32_t dashCap;
    int32_t join;
    int32_t typeContinuation;
    float typeInitialOffset;
    float mitreLimit;
};

enum SymbolRecordBit : uint32_t {
    SymbolBitColour = 0x1,
    SymbolBitLibrary = 0x2,
    SymbolBitSize = 0x4,
    SymbolBitOrientation = 0x10,
};

struct SymbolAttributeRecord {
    uint32_t changeBits;
    int32_t colourIndex;
    float colour[4];
    int32_t libraryIndex;
    int32_t scaleIndicator;
    float height;   // device units
    float width;
    float baseX, baseY;
    float upX, upY;
};

enum ClipModesBit : uint32_t { ClipModesLine = 0x1, ClipModesMarker = 0x2, ClipModesEdge = 0x4 };

struct ClippingModesRecord {
    uint32_t changeBits;
    uint8_t lineMode;
    uint8_t markerMode;
    uint8_t edgeMode;
};

// Everything the output layer keeps in the instance record. Starts from
// outInitLayerState, is released by outFreeLayerState.
struct OutputLayerState {
    LineAttributeRecord line;
    MarkerAttributeRecord marker;
    TextAttributeRecord text;
    FillAttributeRecord fill;
    EdgeAttributeRecord edge;
    SymbolAttributeRecord symbol;
    ClippingModesRecord clipModes;

    // Set by the text element before outTextAttributes: its final flag.
    int32_t textElementFinal;
    // Choices handed to the text layer.
    uint8_t driverResolvedFont;      // byte result of resolveFontName
    int32_t textSimulationChoice;    // 0 no font library, 1 name known, 2 FONT LIST name known, 3 neither
    uint8_t simulatePath;
    uint8_t simulateHorizontal;
    uint8_t simulateVertical;
    // Text capabilities of the workstation: nonzero = the driver renders it.
    uint8_t textPathCaps[4];
    uint8_t horizontalAlignCaps[5];
    uint8_t verticalAlignCaps[7];

    // Clip area last handed to the driver.
    uint8_t clipSent;   // 0 until the first send: the first area always goes out
    float lastClipBox[4];
    int32_t lastClipIndicator;
    int32_t lastClipPolygonCount;
    DevicePoint* lastClipPolygon;   // owned

    // Point buffer the element handlers convert into (see outPointBuffer).
    int32_t pointBufferPoints;     // points the instance's buffer holds

    uint8_t figureOpen;            // a closed figure collects primitives
    uint8_t figureDisjoint;        // the batch handed to the figure is disjoint pairs

    // Dashes and gaps the picture's line types walked (dashWalk's bound).
    int32_t dashElements;
};

// Record defaults ("unknown" values, so the first resolution marks every
// field changed) and release of the owned arrays.
void outInitLayerState(OutputLayerState* state);
void outFreeLayerState(OutputLayerState* state);

// Resolve groups whose change bit is set (and clear it), then send.
void outAllAttributes();
int outLineAttributes();
int outMarkerAttributes();
int outTextAttributes();
int outFillAttributes();
int outEdgeAttributes();
int outSymbolAttributes();

// Hand a record to the driver's attribute entry when its change word is
// nonzero.
void outSendLineAttributes();
void outSendMarkerAttributes();
void outSendTextAttributes();
void outSendFillAttributes();
void outSendEdgeAttributes();
void outSendSymbolAttributes();

void outTransparentCellColour();
// Clamps the device width to the line-width description; relative follows.
void storeLineWidth(float device, float relative);

// Temporary set-ups of the simulations. Each sends the record it changed
// and marks that group changed, so the next primitive resolves it again.
void outMarkerLineAttributes();
void outFillLineAttributes();
void outHollowEdgeAttributes();
void outEdgeLineAttributes();
void outGlyphLineAttributes();
void outGlyphFillAttributes();
