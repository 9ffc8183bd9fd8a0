// Class 3: the control elements. The VDC precisions change how later VDC
// values are read; the others set the control state of the attribute block
// (auxiliary colour, transparency, clipping, protection regions, saved
// primitive contexts, text path mode, mitre limit, transparent cell colour).
#pragma once
#include <cstdint>

#include "interpreter/records/attribute_block.h"
#include "interpreter/records/cgm_values.h"
#include "interpreter/records/driver_table.h"

// The fields of the attribute block that SAVE PRIMITIVE CONTEXT keeps; the
// names are those of AttributeBlock, so one copy routine serves both ways.
struct PrimitiveContext {
    int32_t lineBundlePosition;
    int32_t lineType;
    VdcValue lineWidth[WidthModeCount];
    CgmColour lineColour;
    uint8_t lineClippingMode;
    int32_t lineCap;
    int32_t lineDashCap;
    int32_t lineJoin;
    int32_t lineTypeContinuation;
    float lineTypeInitialOffset;
    int32_t markerBundlePosition;
    int32_t markerType;
    VdcValue markerSize[WidthModeCount];
    CgmColour markerColour;
    uint8_t markerClippingMode;
    int32_t textBundlePosition;
    int32_t textFontIndex;
    int32_t textPrecision;
    float characterExpansion;
    float characterSpacing;
    CgmColour textColour;
    VdcValue characterHeight;
    VdcValue characterOrientation[4];
    int32_t textPath;
    int32_t horizontalAlignment;
    int32_t verticalAlignment;
    float continuousHorizontalAlignment;
    float continuousVerticalAlignment;
    int32_t characterSetIndex;
    int32_t alternateCharacterSetIndex;
    int32_t interiorStyle;
    CgmColour fillColour;
    int32_t hatchIndex;
    int32_t patternIndex;
    VdcPoint fillReferencePoint;
    VdcValue patternSize[WidthModeCount][4];
    int32_t interpolatedStyle;
    VdcValue interpolatedGeometry[4];
    int32_t edgeBundlePosition;
    int32_t edgeType;
    VdcValue edgeWidth[WidthModeCount];
    CgmColour edgeColour;
    int32_t edgeVisibility;
    uint8_t edgeClippingMode;
    int32_t edgeCap;
    int32_t edgeDashCap;
    int32_t edgeJoin;
    int32_t edgeTypeContinuation;
    float edgeTypeInitialOffset;
    int32_t pickIdentifier;
    int32_t symbolLibraryIndex;
    CgmColour symbolColour;
    int32_t symbolSizeScaleIndicator;
    VdcValue symbolHeight;
    VdcValue symbolWidth;
    VdcValue symbolOrientation[4];
    uint8_t clipIndicator;
    VdcPoint clipRectangle[2];
    CgmColour auxiliaryColour;
    int32_t restrictedTextType;
    int32_t fillBundlePosition;
    uint8_t transparency;
    float mitreLimit;
    uint8_t aspectSourceFlags[AspectSourceFlagCount];

    // Owned copies.
    int32_t stageCount;
    float* stageDesignators;
    int32_t interpolationColourCount;
    CgmColour* interpolationColours;
    int32_t protectionRegionCount;
    ProtectionRegionRecord* protectionRegions;
    int32_t textScoreCount;
    TextScoreEntry* textScores;
};

struct SavedPrimitiveContext {
    int32_t name;
    PrimitiveContext context;
};

// More saved contexts or protection regions than this are refused like an
// allocation failure: each lookup is a linear search, and a file naming a
// new one per element must not cost quadratic time.
constexpr int32_t MaxSavedPrimitiveContexts = 1024;
constexpr int32_t MaxProtectionRegions = 1024;

// The class-3 handler.
void rsxctl(int* result);

// SAVE and RESTORE PRIMITIVE CONTEXT: 0 or -104.
int miisavpc(int32_t name);
int miirespc(int32_t name);
// PROTECTION REGION INDICATOR: 0.
int miiprori(int32_t region, int32_t indicator);
// Frees the saved contexts with their copied lists (END PICTURE, instance
// close).
void freePrimContexts();
