// The table of 135 driver entry points through which the interpreter and the
// output layer reach the output driver. An empty slot holds null.
#pragma once
#include <cstdint>

using DriverEntry = void (*)();

constexpr int DriverSlotCount = 135;

// Slots 17, 18, 57, 78, 81, 103 and 109 are reserved.
enum DriverSlot : int {
    Slot_initWorkstation = 0,
    Slot_freeWorkstationTables = 1,
    Slot_newWorkstation = 2,
    Slot_deleteWorkstation = 3,
    Slot_errorText = 4,
    Slot_reportError = 5,
    Slot_openWorkstation = 6,
    Slot_clearStatus = 7,
    Slot_setModeBits = 8,
    Slot_setFlagWord = 9,
    Slot_backgroundColour = 10,
    Slot_clipRectangle = 11,
    Slot_clipPolygon = 12,
    Slot_vdcWindow = 13,
    Slot_colourTable = 14,
    Slot_lineTypeDefinition = 15,
    Slot_pictureModes = 16,
    Slot_hatchStyleDefinition = 19,
    Slot_geometricPatternDefinition = 20,
    Slot_background = 21,
    Slot_bracket = 22,
    Slot_delimiter = 23,
    Slot_beginSegment = 24,
    Slot_endSegment = 25,
    Slot_beginFigure = 26,
    Slot_endFigure = 27,
    Slot_beginProtectionRegion = 28,
    Slot_endProtectionRegion = 29,
    Slot_newRegion = 30,
    Slot_beginTileArray = 31,
    Slot_endTileArray = 32,
    Slot_metafileDescriptor = 33,
    Slot_pictureDescriptor = 34,
    Slot_polyline = 35,
    Slot_disjointPolyline = 36,
    Slot_polymarker = 37,
    Slot_text = 38,
    Slot_restrictedText = 39,
    Slot_appendText = 40,
    Slot_polygon = 41,
    Slot_polygonSet = 42,
    Slot_cellArray = 43,
    Slot_imageTile = 44,
    Slot_imageBand = 45,
    Slot_imageRows = 46,
    Slot_imagePalette = 47,
    Slot_transparentCellColour = 48,
    Slot_gdp = 49,
    Slot_rectangle = 50,
    Slot_circle = 51,
    Slot_circularArc = 52,
    Slot_circularArcClose = 53,
    Slot_ellipse = 54,
    Slot_ellipticalArc = 55,
    Slot_ellipticalArcClose = 56,
    Slot_hyperbolicArc = 58,
    Slot_parabolicArc = 59,
    Slot_nub = 60,
    Slot_nurb = 61,
    Slot_polybezier = 62,
    Slot_polysymbol = 63,
    Slot_bitonalTile = 64,
    Slot_bitonalTileData = 65,
    Slot_tile = 66,
    Slot_tileData = 67,
    Slot_escape = 68,
    Slot_applicationData = 69,
    Slot_message = 70,
    Slot_copySegment = 71,
    Slot_inheritanceFilter = 72,
    Slot_clipInheritance = 73,
    Slot_segmentTransformation = 74,
    Slot_segmentHighlighting = 75,
    Slot_segmentDisplayPriority = 76,
    Slot_segmentPickPriority = 77,
    Slot_inquireDeviceExtent = 79,
    Slot_inquireTextExtent = 80,
    Slot_inquireCapabilityFlags = 82,
    Slot_inquireWorkstation = 83,
    Slot_producerDefaults = 84,
    Slot_inquireLineWidths = 85,
    Slot_inquireEdgeWidths = 86,
    Slot_inquireMarkerSizes = 87,
    Slot_inquireFillCaps = 88,
    Slot_inquireFeatureFlags = 89,
    Slot_inquireFigureSupport = 90,
    Slot_inquireSegmentSupport = 91,
    Slot_inquirePalette = 92,
    Slot_colourUse = 93,
    Slot_inquireFontMetrics = 94,
    Slot_endPicture = 95,
    Slot_edgeAttributes = 96,
    Slot_fillAttributes = 97,
    Slot_lineAttributes = 98,
    Slot_markerAttributes = 99,
    Slot_patternTable = 100,
    Slot_textAttributes = 101,
    Slot_symbolAttributes = 102,
    Slot_lineTypeHook = 104,
    Slot_edgeTypeHook = 105,
    Slot_fillHook = 106,
    Slot_markerTypeHook = 107,
    Slot_selectFont = 108,
    Slot_vdcExtent = 110,
    Slot_errorCount = 111,
    Slot_colourCalibration = 112,
    Slot_fontProperties = 113,
    Slot_glyphMapping = 114,
    Slot_symbolLibraryList = 115,
    Slot_clippingModes = 116,
    Slot_connectingEdge = 117,
    Slot_protectionRegionIndicator = 118,
    Slot_primitiveContext = 119,
    Slot_pickIdentifier = 120,
    Slot_dot = 121,
    Slot_pollAbort = 122,
    Slot_readAbort = 123,
    Slot_resolveFontName = 124,
    Slot_beginAps = 125,
    Slot_beginApsBody = 126,
    Slot_endAps = 127,
    Slot_apsAttribute = 128,
    Slot_apsPolylineRegion = 129,
    Slot_apsCircleRegion = 130,
    Slot_apsPolygonRegion = 131,
    Slot_apsRectangleRegion = 132,
    Slot_apsEllipseRegion = 133,
    Slot_apsPolygonSetRegion = 134,
};

struct OutputDriverTable {
    DriverEntry entry[DriverSlotCount];
};

// Typed forms of the entries the interpreter calls.
using ReportErrorEntry = int (*)(void* user, int code);
using ErrorCountEntry = int (*)(void* user, int code, int cls, int id, int length, int counter);
using BracketEntry = int (*)(void* user, int first, int phase, int second, int kind, int* status);
enum BracketPhase : int { BracketBegin = 1, BracketEnd = 2 };
enum BracketKind : int {
    BracketPictureBody = 1,
    BracketFigure = 2,
    BracketSegment = 3,
    BracketProtectionRegion = 4,
    BracketCompoundLine = 5,
    BracketCompoundTextPath = 6,
    BracketElementPrimitive = 7,   // a graphical primitive element, around its handler
    BracketOutputPrimitive = 8,    // one primitive call of the output layer
};
using DelimiterEntry = int (*)(void* user, int code, const char* name, int* status);
using PollAbortEntry = int (*)(void* user);
using ReadAbortEntry = int (*)(void* user, int32_t fileSize, int32_t filePosition);
// Segments kept by the driver. The matrices are device matrices: the 2 by
// 2 part as it was read, the translation in device units.
using BeginSegmentEntry = int (*)(void* user, int place, int32_t id);
using EndSegmentEntry = int (*)(void* user);
using CopySegmentEntry = int (*)(void* user, int32_t id, const float* matrix, int apply);
using InheritanceFilterEntry = int (*)(void* user, const int32_t* designators, int count, int setting);
using ClipInheritanceEntry = int (*)(void* user, int value);
using SegmentTransformationEntry = int (*)(void* user, int32_t id, const float* matrix);
using SegmentValueEntry = int (*)(void* user, int32_t value);
// ESCAPE, APPLICATION DATA, MESSAGE and APPLICATION STRUCTURE ATTRIBUTE: the
// bytes are not zero-terminated and belong to the interpreter.
using EscapeEntry = int (*)(void* user, int32_t identifier, int32_t length, const uint8_t* bytes, int* status);
using ApplicationDataEntry = int (*)(void* user, int32_t identifier, int32_t length, const uint8_t* bytes,
                                     int* status);
using MessageEntry = int (*)(void* user, int32_t action, int32_t length, const uint8_t* bytes, int* status);
using ApsAttributeEntry = int (*)(void* user, const char* type, int32_t typeLength, const uint8_t* data,
                                  int32_t dataLength, int* status);

template <class Entry>
Entry driverEntry(const OutputDriverTable& table, DriverSlot slot)
{
    return reinterpret_cast<Entry>(table.entry[slot]);
}
