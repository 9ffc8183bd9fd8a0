// The attribute block: individual attribute values, bundle tables, aspect
// source flags, colour table and the picture and control state kept with
// them. The OutputState holds three; element implementations write the one
// the current-block pointer addresses.
#pragma once
#include <cstdint>

#include "interpreter/records/cgm_values.h"
#include "interpreter/records/colour_tables.h"

constexpr int AspectSourceFlagCount = 18;
constexpr int InheritanceFlagCount = 87;
constexpr int WidthModeCount = 4;   // absolute, scaled, fractional, millimetres

enum AttributeChangeBit : uint32_t {
    ChangeLine = 0x01,
    ChangeMarker = 0x02,
    ChangeText = 0x04,
    ChangeFill = 0x08,
    ChangeEdge = 0x10,
    ChangeSymbol = 0x20,
    ChangeAll = 0x3F,
};

enum AspectSourceFlag : int {
    AsfLineType, AsfLineWidth, AsfLineColour, AsfMarkerType, AsfMarkerSize, AsfMarkerColour,
    AsfTextFontIndex, AsfTextPrecision, AsfCharacterExpansion, AsfCharacterSpacing, AsfTextColour,
    AsfInteriorStyle, AsfFillColour, AsfHatchIndex, AsfPatternIndex, AsfEdgeType, AsfEdgeWidth,
    AsfEdgeColour,
};

struct LineBundleEntry {
    int32_t bundleIndex;
    int32_t lineType;
    VdcValue width;
    CgmColour colour;
    uint8_t widthMode;
};

struct MarkerBundleEntry {
    int32_t bundleIndex;
    int32_t markerType;
    VdcValue size;
    CgmColour colour;
    uint8_t sizeMode;
};

struct EdgeBundleEntry {
    int32_t bundleIndex;
    int32_t edgeType;
    VdcValue width;
    CgmColour colour;
    uint8_t widthMode;
};

struct FillBundleEntry {
    int32_t bundleIndex;
    int32_t interiorStyle;
    CgmColour colour;
    int32_t hatchIndex;
    int32_t patternIndex;
    uint8_t styleMode;
};

struct TextBundleEntry {
    int32_t bundleIndex;
    int32_t fontIndex;
    int32_t precision;
    float expansion;
    float spacing;
    CgmColour colour;
};

struct TextScoreEntry {
    int32_t scoreType;
    int32_t indicator;
};

struct ProtectionRegionRecord {
    int32_t regionIndex;
    int32_t indicator;
};

struct LineTypeDefinition {
    int32_t lineType;
    VdcValue repeatLength;
    int32_t dashCount;
    int32_t* dashElements;   // owned
    int32_t sentToDriver;
};

struct ClipPolygonPoint {
    float x;
    float y;
};

struct AttributeBlock {
    VdcPoint vdcExtent[2];
    int32_t scalingMode;
    float metricScaleFactor;
    int32_t lineWidthMode;
    int32_t markerSizeMode;
    int32_t edgeWidthMode;
    int32_t interiorStyleMode;
    CgmColour auxiliaryColour;
    int32_t colourSelectionMode;
    CgmColour backgroundColour;
    uint8_t backgroundGiven;

    int32_t lineBundlePosition;
    int32_t lineType;
    VdcValue lineWidth[WidthModeCount];   // indexed by lineWidthMode
    CgmColour lineColour;
    int32_t lineCap;
    int32_t lineDashCap;
    int32_t lineJoin;
    int32_t lineTypeContinuation;
    float lineTypeInitialOffset;

    int32_t markerBundlePosition;
    int32_t markerType;
    VdcValue markerSize[WidthModeCount];
    CgmColour markerColour;

    int32_t textBundlePosition;
    int32_t textFontIndex;
    int32_t textPrecision;
    float characterExpansion;
    float characterSpacing;
    CgmColour textColour;
    VdcValue characterHeight;
    VdcValue characterOrientation[4];   // up x, up y, base x, base y
    int32_t textPath;
    int32_t horizontalAlignment;
    int32_t verticalAlignment;
    float continuousHorizontalAlignment;
    float continuousVerticalAlignment;
    int32_t characterSetIndex;
    int32_t alternateCharacterSetIndex;
    int32_t textScoreCount;
    int32_t restrictedTextType;

    int32_t fillBundlePosition;
    int32_t interiorStyle;
    CgmColour fillColour;
    int32_t hatchIndex;
    int32_t patternIndex;
    VdcPoint fillReferencePoint;
    VdcValue patternSize[WidthModeCount][4];   // per interiorStyleMode: height x, y, width x, y
    int32_t interpolatedStyle;
    VdcValue interpolatedGeometry[4];
    int32_t stageCount;
    int32_t interpolationColourCount;
    uint8_t interpolatedGiven;
    CgmColour transparentCellColour;
    uint8_t transparentCellIndicator;

    int32_t edgeBundlePosition;
    int32_t edgeType;
    VdcValue edgeWidth[WidthModeCount];
    CgmColour edgeColour;
    int32_t edgeVisibility;
    int32_t edgeCap;
    int32_t edgeDashCap;
    int32_t edgeJoin;
    int32_t edgeTypeContinuation;
    float edgeTypeInitialOffset;

    int32_t symbolLibraryIndex;
    CgmColour symbolColour;
    int32_t symbolSizeScaleIndicator;
    VdcValue symbolHeight;
    VdcValue symbolWidth;
    VdcValue symbolOrientation[4];

    uint8_t aspectSourceFlags[AspectSourceFlagCount];   // 0 individual, else bundled
    uint8_t clipIndicator;
    uint8_t clipRectangleGiven;
    VdcPoint clipRectangle[2];
    int32_t clipPolygonCount;
    uint8_t lineClippingMode;
    uint8_t markerClippingMode;
    uint8_t edgeClippingMode;
    uint8_t transparency;
    int32_t protectionRegionCount;
    int32_t lineBundleCount;
    int32_t markerBundleCount;
    int32_t textBundleCount;
    int32_t fillBundleCount;
    int32_t edgeBundleCount;
    int32_t colourTableCapacity;
    int32_t colourTableCount;
    CgmColour fallbackColour;
    int32_t pickIdentifier;
    float mitreLimit;
    int32_t textPathMode;
    int32_t inheritanceFlags[InheritanceFlagCount];   // bit 0: applied during a COPY SEGMENT replay
    int32_t clipInheritance;
    int32_t clipInheritanceOutsideReplay;
    int32_t lineTypeDefinitionCount;

    // Owned lists, freed by freeAttrBlock; never shared between blocks.
    float* stageDesignators;               // stageCount
    CgmColour* interpolationColours;       // interpolationColourCount
    ColourTableEntry* colourTable;         // colourTableCount of colourTableCapacity
    TextScoreEntry* textScores;            // textScoreCount
    ProtectionRegionRecord* protectionRegions;   // protectionRegionCount
    LineBundleEntry* lineBundles;
    MarkerBundleEntry* markerBundles;
    TextBundleEntry* textBundles;
    FillBundleEntry* fillBundles;
    EdgeBundleEntry* edgeBundles;
    LineTypeDefinition* lineTypeDefinitions;   // lineTypeDefinitionCount
    ClipPolygonPoint* clipPolygon;         // clipPolygonCount
};

// Process-wide defaults the companion attribute file may change.
struct CompanionAttributeDefaults {
    int32_t lineCap;
    int32_t lineDashCap;
    int32_t lineJoin;
    int32_t lineTypeContinuation;
    int32_t edgeCap;
    int32_t edgeDashCap;
    int32_t edgeJoin;
    int32_t edgeTypeContinuation;
    float mitreLimit;
    // A line type the companion file defines (lineTypeDefined 1).
    int32_t lineTypeDefined;
    int32_t lineType;
    VdcValue repeatLength;
    int32_t dashCount;
    const int32_t* dashElements;
};
CompanionAttributeDefaults* companionAttributeDefaults();
void resetCompanionAttributeDefaults();

// The block element implementations write (OutputState.currentBlock).
AttributeBlock* currentAttrBlock();

// LINE TYPE DEFINITION into the block the current-block pointer addresses
// (replaces a definition of the same line type; nothing when out of memory).
void storeLineTypeDef(int32_t lineType, VdcValue cycleLength, int32_t count, const int32_t* list);
// The defaults of the default block that follow its VDC extent.
void setVdcDependentDefaults();
int initAttrDefaults();
// BEGIN METAFILE: attribute defaults, the producer colour record through the
// driver and the default colour table. 0 or initAttrDefaults' error.
int beginMetafileAttributes();

// Linear search by bundle index: the entry and its position, else none and
// position 0.
LineBundleEntry* findBundle(int32_t bundleIndex, LineBundleEntry* table, int32_t count, int32_t* position);
MarkerBundleEntry* findBundle(int32_t bundleIndex, MarkerBundleEntry* table, int32_t count, int32_t* position);
TextBundleEntry* findBundle(int32_t bundleIndex, TextBundleEntry* table, int32_t count, int32_t* position);
FillBundleEntry* findBundle(int32_t bundleIndex, FillBundleEntry* table, int32_t count, int32_t* position);
EdgeBundleEntry* findBundle(int32_t bundleIndex, EdgeBundleEntry* table, int32_t count, int32_t* position);

// Replaces the entry with the same bundle index, else appends. 0 or -68.
int storeBundle(const LineBundleEntry* entry, LineBundleEntry** table, int32_t* count);
int storeBundle(const MarkerBundleEntry* entry, MarkerBundleEntry** table, int32_t* count);
int storeBundle(const TextBundleEntry* entry, TextBundleEntry** table, int32_t* count);
int storeBundle(const FillBundleEntry* entry, FillBundleEntry** table, int32_t* count);
int storeBundle(const EdgeBundleEntry* entry, EdgeBundleEntry** table, int32_t* count);

// Deep copy; nothing when both are equal, else all six change bits set.
// 0, -104 (-68 for the clip polygon); on failure the destination is partly
// copied but owns every list it points to.
int copyAttrBlock(const AttributeBlock* source, AttributeBlock* destination);
// 0 equal, 1 not.
int compareAttrBlock(const AttributeBlock* a, const AttributeBlock* b);
void freeAttrBlock(AttributeBlock* block);
