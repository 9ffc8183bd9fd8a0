// The form of every driver entry: what the interpreter, the output layer and
// the text layer pass to the output driver through the OutputDriverTable.
// The records named here belong to those layers; an entry takes them by
// address only.
#pragma once
#include <cstdint>

struct ApsCounted;
struct BitonalTileRecord;
struct ClippingModesRecord;
struct ColourCalibrationRecord;
struct DevicePoint;
struct DeviceSplineRecord;
struct EdgeAttributeRecord;
struct FeatureRecord;
struct FillAttributeRecord;
struct FillCapabilities;
struct FlaggedRange;
struct GslWorkstation;
struct HyperbolicArcRecord;
struct LineAttributeRecord;
struct MarkerAttributeRecord;
struct ParabolicArcRecord;
struct ProducerColourRecord;
struct SymbolAttributeRecord;
struct SymbolLibraryRecord;
struct TextAttributeRecord;
struct TileArrayDescriptor;
struct TileRecord;
struct WidthRange;
struct WorkstationDescription;

// The workstation's life, called by the import driver itself; the metafile
// driver's user value is its workstation.
using NewWorkstationEntry = GslWorkstation* (*)(int* status);
using InitWorkstationEntry = GslWorkstation* (*)(GslWorkstation* ws, int* status);
using OpenWorkstationEntry = int (*)(GslWorkstation* ws, int32_t a, int32_t b, int32_t c, int* status);
using WorkstationEntry = int (*)(GslWorkstation* ws, int* status);
using ErrorTextEntry = const char* (*)(void* user, int32_t code, int* status);
using SetModeBitsEntry = int (*)(void* user, int32_t modeByte, intptr_t value, int* status);
using SetFlagWordEntry = int (*)(void* user, const void* second, int32_t unread, const uint32_t* flagWord,
                                 int* status);
// The inquiries asked once per instance: the driver overwrites the fields of
// the record it knows.
template <class Record>
using InquiryEntry = int (*)(void* user, int one, Record* record, int* status);

using ReportErrorEntry = int (*)(void* user, int code);
using ErrorCountEntry = int (*)(void* user, int code, int cls, int id, int length, int counter);
using BracketEntry = int (*)(void* user, int first, int phase, int second, int kind, int* status);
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

// Colour tables, producer defaults and descriptors.
using ColourUseEntry = int (*)(void* user, int index, const float* reals, int* status);
using ColourTableDriverEntry = int (*)(void* user, int index, int one, const float* reals, int* status);
using ProducerDefaultsEntry = int (*)(void* user, int one, ProducerColourRecord* record, int* status);
// Values are words: integers, real bits or text addresses (64-bit in the native tree).
using MetafileDescriptorEntry = int (*)(void* user, int id, const intptr_t* values, int count, int* status);

using BackgroundEntry = int (*)(void* user, int one, int32_t colourIndex, const float* components, float x1,
                                float y1, float x2, float y2, int drawFlag, int zero, int* status);
using LineTypeDefinitionEntry = int (*)(void* user, int32_t lineType, float cycleLength, int32_t count,
                                        const int32_t* elements, int* status);

// Driver entries of the device mapping.
using BackgroundColourEntry = int (*)(void* user, int zero, const float* reals, int* status);
using PictureModesEntry = int (*)(void* user, int scalingMode, int colourSelectionMode, int lineWidthMode,
                                  int markerSizeMode, int edgeWidthMode, int* status);
// extent: x1, y1, x2, y2; the driver may change it in place.
using VdcExtentEntry = int (*)(void* user, int scalingMode, float metricFactor, float* extent, int* status);
using VdcWindowEntry = int (*)(void* user, float x1, float y1, float x2, float y2, int* status);
using InquireDeviceExtentEntry = int (*)(void* user, float* rectangle, int* status);
using ClipRectangleEntry = int (*)(void* user, float x1, float y1, float x2, float y2, int* status);

// The delimiters' driver entries.
using ProtectionRegionEntry = int (*)(void* user, int32_t index, int* status);
using PlainEntry = int (*)(void* user, int* status);
// The fill and edge records last sent.
using BeginFigureEntry = int (*)(void* user, const FillAttributeRecord* fill, const EdgeAttributeRecord* edge,
                                 int* status);
using EndPictureEntry = int (*)(void* user, int one, int minusOne, int* status);
using BeginApsEntry = int (*)(void* user, const char* id, int32_t idLength, const char* type, int32_t typeLength,
                              int32_t inheritance, int* status);
using ApsBodyEntry = int (*)(void* user);

// Attribute elements.
using PickIdentifierEntry = int (*)(void* user, int32_t identifier, int* status);
// cells: four reals per cell (components 1) or one colour index per cell
// (components 0); the buffer has room for four words per cell either way.
using PatternTableDriverEntry = int (*)(void* user, int32_t patternIndex, int32_t nx, int32_t ny, const float* cells,
                                        int32_t components, int* status);

using ColourCalibrationEntry = int (*)(void* user, const ColourCalibrationRecord* record, int* status);
// words: 0, indicator, priority, value length, value address.
using FontPropertiesEntry = int (*)(void* user, const intptr_t* words, int* status);
// words: index, type, length, designation, integer, index, length, string.
using GlyphMappingEntry = int (*)(void* user, const intptr_t* words, int* status);
using SymbolLibraryEntry = int (*)(void* user, const SymbolLibraryRecord* record, int* status);

// Generalized drawing primitives, symbols and tiles.
using GdpEntry = int (*)(void* user, int32_t identifier, const EdgeAttributeRecord* edge,
                         const FillAttributeRecord* fill, const LineAttributeRecord* line,
                         const MarkerAttributeRecord* marker, const TextAttributeRecord* text, int32_t count,
                         const DevicePoint* points, int32_t length, const uint8_t* data, int* status);
using PolysymbolEntry = int (*)(void* user, const SymbolAttributeRecord* symbol, int one, int32_t index,
                                int32_t count, const DevicePoint* points, int* status);
using BitonalTileEntry = int (*)(void* user, const BitonalTileRecord* tile, int* status);
using TileEntry = int (*)(void* user, const TileRecord* tile, int* status);
using TileDataEntry = int (*)(void* user, int stage, int32_t bitCount, const uint8_t* bytes, int* status);

// Hatch and geometric pattern definitions.
using HatchStyleEntry = int (*)(void* user, int32_t hatchIndex, int32_t style, float startX, float startY, float endX,
                                float endY, float cycleLength, int32_t lineCount, const int32_t* gapWidths,
                                const int32_t* lineTypes, int* status);
using GeometricPatternEntry = int (*)(void* user, int32_t patternIndex, int32_t segment, const DevicePoint* corners,
                                      int* status);

// Control elements.
using NewRegionEntry = int (*)(void* user, int* status);
// operation 1 save, 2 restore.
using PrimitiveContextEntry = int (*)(void* user, int32_t operation, int* status);
using ProtectionRegionIndicatorEntry = int (*)(void* user, int32_t region, int32_t indicator, int* status);

// Driver entries of the attribute resolution.
using LineAttributesEntry = int (*)(void* user, const LineAttributeRecord* record, int* status);
using MarkerAttributesEntry = int (*)(void* user, const MarkerAttributeRecord* record, int* status);
using TextAttributesEntry = int (*)(void* user, const TextAttributeRecord* record, int* status);
using FillAttributesEntry = int (*)(void* user, const FillAttributeRecord* record, int* status);
using EdgeAttributesEntry = int (*)(void* user, const EdgeAttributeRecord* record, int* status);
using SymbolAttributesEntry = int (*)(void* user, const SymbolAttributeRecord* record, int* status);
using ClippingModesEntry = int (*)(void* user, const ClippingModesRecord* record, int* status);
using TypeHookEntry = int (*)(void* user, int32_t* type, int* status);
using FillHookEntry = int (*)(void* user, int32_t* style, int32_t* hatch, int32_t* pattern, int* status);
using TransparentCellEntry = int (*)(void* user, int32_t indicator, const float* colour, int32_t index, int* status);
// The driver may replace the name pointer; the text is copied at once.
using SelectFontEntry = int (*)(void* user, int32_t* index, const char** name, int32_t* precision, int* status);
// Result 2: *result names the font to use.
using ResolveFontNameEntry = uint8_t (*)(void* user, const char* name, const char** result);

// Driver primitive entries as the layer calls them.
using PolylineEntry = int (*)(void* user, const LineAttributeRecord* line, int32_t count, const DevicePoint* points,
                              int* status);
using PolymarkerEntry = int (*)(void* user, const MarkerAttributeRecord* marker, int32_t count,
                                const DevicePoint* points, int* status);
using PolygonEntry = int (*)(void* user, const EdgeAttributeRecord* edge, const FillAttributeRecord* fill,
                             int32_t count, const DevicePoint* points, int* status);
using PolygonSetEntry = int (*)(void* user, const EdgeAttributeRecord* edge, const FillAttributeRecord* fill,
                                int32_t count, const DevicePoint* points, const int32_t* flags, int* status);
using PolybezierEntry = int (*)(void* user, const LineAttributeRecord* line, int continuity, int32_t count,
                                const DevicePoint* points, const uint8_t* chunkFlags, int* status);
// Two corner points.
using RectangleEntry = int (*)(void* user, const EdgeAttributeRecord* edge, const FillAttributeRecord* fill,
                               const DevicePoint* corners, int* status);
using CircleEntry = int (*)(void* user, const EdgeAttributeRecord* edge, const FillAttributeRecord* fill,
                            const DevicePoint* centre, float radius, int* status);
using DotEntry = int (*)(void* user, const LineAttributeRecord* line, const DevicePoint* point, int* status);
using ClipPolygonEntry = int (*)(void* user, int32_t count, const DevicePoint* points, int* status);

// Driver entries of the curve elements.
using CircularArcEntry = int (*)(void* user, const LineAttributeRecord* line, const DevicePoint* centre,
                                 const DevicePoint* start, float radius, float sweep, int closure, int* status);
using CircularArcCloseEntry = int (*)(void* user, const EdgeAttributeRecord* edge, const FillAttributeRecord* fill,
                                      const DevicePoint* centre, float radius, const DevicePoint* start, float sweep,
                                      int closure, int* status);
using EllipseEntry = int (*)(void* user, const EdgeAttributeRecord* edge, const FillAttributeRecord* fill,
                             const DevicePoint* centre, const DevicePoint* conjugate, int* status);
// vectors: start and end.
using EllipticalArcEntry = int (*)(void* user, const LineAttributeRecord* line, const DevicePoint* centre,
                                   const DevicePoint* conjugate, const DevicePoint* vectors, float sweep, int closure,
                                   int* status);
using EllipticalArcCloseEntry = int (*)(void* user, const EdgeAttributeRecord* edge, const FillAttributeRecord* fill,
                                        const DevicePoint* centre, const DevicePoint* conjugate,
                                        const DevicePoint* vectors, float sweep, int closure, int* status);
using HyperbolicArcEntry = int (*)(void* user, const LineAttributeRecord* line, const HyperbolicArcRecord* arc,
                                   int* status);
using ParabolicArcEntry = int (*)(void* user, const LineAttributeRecord* line, const ParabolicArcRecord* arc,
                                  int* status);
using SplineEntry = int (*)(void* user, const LineAttributeRecord* line, const DeviceSplineRecord* spline,
                            int* status);
using ConnectingEdgeEntry = int (*)(void* user, const EdgeAttributeRecord* edge, int* status);

// The region entries as the reporters call them; box: x1, y1, x2, y2.
using ApsPolylineEntry = void (*)(void* user, const LineAttributeRecord* line, const DevicePoint* points,
                                  int32_t count, const float* box, const ApsCounted* id);
using ApsCircleEntry = void (*)(void* user, const EdgeAttributeRecord* edge, const FillAttributeRecord* fill,
                                const DevicePoint* centre, float radius, const float* box, const ApsCounted* id);
using ApsPolygonEntry = void (*)(void* user, const EdgeAttributeRecord* edge, const FillAttributeRecord* fill,
                                 const DevicePoint* points, int32_t count, const float* box, const ApsCounted* id);
using ApsRectangleEntry = void (*)(void* user, const EdgeAttributeRecord* edge, const FillAttributeRecord* fill,
                                   const DevicePoint* corners, const float* box, const ApsCounted* id);
using ApsEllipseEntry = void (*)(void* user, const EdgeAttributeRecord* edge, const FillAttributeRecord* fill,
                                 const DevicePoint* centre, const DevicePoint* ends, const float* box,
                                 const ApsCounted* id);
using ApsPolygonSetEntry = void (*)(void* user, const EdgeAttributeRecord* edge, const FillAttributeRecord* fill,
                                    int32_t count, const DevicePoint* points, const int32_t* flags,
                                    const float* box, const ApsCounted* id);

// Driver entries (slots 45, 46, 47, 92). Corners of a band: start, far
// corner, end of its first row. Palette entries: red, green, blue, fourth.
using ImageBandEntry = int (*)(void* user, const DevicePoint* start, const DevicePoint* far,
                               const DevicePoint* endOfRow, int32_t nx, int32_t rows, int* status);
using ImageRowsEntry = int (*)(void* user, int32_t byteCount, const uint8_t* bytes, int* status);
using ImagePaletteEntry = int (*)(void* user, int32_t count, const float* entries, int* status);
// The device's current palette: entries has room for ImagePaletteCapacity
// colours of four floats.
constexpr int32_t ImagePaletteCapacity = 256;
using InquireImagePaletteEntry = int (*)(void* user, float* entries, int32_t* count, int* status);

// The driver's beginTileArray entry (slot 31): 0 takes the array.
using BeginTileArrayEntry = int (*)(void* user, const TileArrayDescriptor* array, int* status);

// The driver's cellArray entry (slot 43). corners: P, Q, R; band: the cells
// of this call as start, far corner, end of row; runs: per run the count and
// then a colour index or red, green, blue; flags: first call, last call.
using CellArrayEntry = int (*)(void* user, const DevicePoint* corners, const DevicePoint* band, int32_t nx,
                               int32_t ny, int32_t rows, const float* runs, int32_t floatCount,
                               int32_t localColourPrecision, int32_t axisAligned, const uint8_t* flags,
                               int* status);

// The driver entry that may draw a JPEG tile itself from its file (path);
// nonzero leaves the tile to the layer.
using ImageTileEntry = int (*)(void* user, const DevicePoint* corners, const DevicePoint* band, int32_t width,
                               int32_t height, const char* path, int32_t eight, int32_t one, int* status);

// The driver's metrics and extent entries (slots 94 and 80).
using InquireFontMetricsEntry = int (*)(void* user, const TextAttributeRecord* record, int32_t* heightCount,
                                        float** heights, int32_t* expansionCount, float** expansions,
                                        int32_t* spacingCount, float** spacings, uint8_t* fixedWidth,
                                        uint8_t* heightIndependent, float* missingOffset, float* bottom, float* base,
                                        float* half, float* cap, float* top, int32_t* first, int32_t* last,
                                        float** widths, int32_t* rotation, uint8_t* skew, int* status);
using InquireTextExtentEntry = int (*)(void* user, const TextAttributeRecord* record, const char* text, float* width,
                                       float* height, int* status);

// Driver text entries (slots 38 to 40).
using TextEntry = int (*)(void* user, const TextAttributeRecord* record, float x, float y, const char* text,
                          uint8_t final, int* status);
using RestrictedTextEntry = int (*)(void* user, const TextAttributeRecord* record, float x, float y, float width,
                                    float height, const char* text, uint8_t final, int* status);
using AppendTextEntry = int (*)(void* user, const TextAttributeRecord* record, const char* text, uint8_t final,
                                int* status);
