// The table of 135 driver entry points through which the interpreter and the
// output layer reach the output driver. An empty slot holds null.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "interpreter/records/driver_entries.h"

using DriverEntry = void (*)();

// One more than the highest slot number, 134. It sizes the entry array and bounds
// driverSlotFilled, so a slot added after the last one needs this raised as well.
constexpr int DriverSlotCount = 135;

// Slots 17, 18, 57, 78, 81, 103 and 109 are reserved.
enum DriverSlot : int {
    // The values are written out because they index the entry array directly. The table is copied
    // whole, so whoever fills a copy and whoever calls through it must agree on these numbers.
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
    // Jumps from 16 to 19 over the reserved 17 and 18. Left without its explicit value, this
    // enumerator would become 17 and the enumerators that relied on counting would move with it.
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

// Both bracket enums are unscoped and convert silently to int. BracketEnd and BracketFigure are
// both 2, so where plain integers are taken the compiler cannot notice a phase and a kind passed
// in the wrong order.
enum BracketPhase : int { BracketBegin = 1, BracketEnd = 2 };
// Counts from 1, so a zeroed value names no kind.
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

// The form of each slot's entry. A reserved slot has none, so it can be
// neither read nor filled.
template <DriverSlot Slot>
struct SlotType {};
// For a slot without a SlotType specialisation there is no member type, and a function template
// that mentions this alias fails to compile for it. The slot cannot be deduced through the alias
// either, so callers spell it out, as in setDriverEntry<Slot_polyline>(table, function).
template <DriverSlot Slot>
using SlotEntry = typename SlotType<Slot>::type;

// Expands to one full specialisation without its closing semicolon, which the use supplies. The
// form must not contain a comma outside parentheses, since the preprocessor would read it as a
// third argument; InquiryEntry<int32_t> passes because it has none.
#define CGM_SLOT_TYPE(slot, form)       \
    template <>                         \
    struct SlotType<slot> {             \
        using type = form;              \
    }

// The 128 lines from here follow the enumerators one for one. A new slot needs a line here as well
// as its number, and the line must come before code that uses the slot's form, because a
// specialisation may not follow its first implicit use.
CGM_SLOT_TYPE(Slot_initWorkstation, InitWorkstationEntry);
// Has the same form as Slot_deleteWorkstation. The form check separates slots only where their
// forms differ, so a function meant for one of these two also compiles in the other.
CGM_SLOT_TYPE(Slot_freeWorkstationTables, WorkstationEntry);
CGM_SLOT_TYPE(Slot_newWorkstation, NewWorkstationEntry);
CGM_SLOT_TYPE(Slot_deleteWorkstation, WorkstationEntry);
CGM_SLOT_TYPE(Slot_errorText, ErrorTextEntry);
CGM_SLOT_TYPE(Slot_reportError, ReportErrorEntry);
CGM_SLOT_TYPE(Slot_openWorkstation, OpenWorkstationEntry);
CGM_SLOT_TYPE(Slot_clearStatus, PlainEntry);
CGM_SLOT_TYPE(Slot_setModeBits, SetModeBitsEntry);
CGM_SLOT_TYPE(Slot_setFlagWord, SetFlagWordEntry);
CGM_SLOT_TYPE(Slot_backgroundColour, BackgroundColourEntry);
CGM_SLOT_TYPE(Slot_clipRectangle, ClipRectangleEntry);
CGM_SLOT_TYPE(Slot_clipPolygon, ClipPolygonEntry);
CGM_SLOT_TYPE(Slot_vdcWindow, VdcWindowEntry);
CGM_SLOT_TYPE(Slot_colourTable, ColourTableDriverEntry);
CGM_SLOT_TYPE(Slot_lineTypeDefinition, LineTypeDefinitionEntry);
CGM_SLOT_TYPE(Slot_pictureModes, PictureModesEntry);
CGM_SLOT_TYPE(Slot_hatchStyleDefinition, HatchStyleEntry);
CGM_SLOT_TYPE(Slot_geometricPatternDefinition, GeometricPatternEntry);
CGM_SLOT_TYPE(Slot_background, BackgroundEntry);
CGM_SLOT_TYPE(Slot_bracket, BracketEntry);
CGM_SLOT_TYPE(Slot_delimiter, DelimiterEntry);
CGM_SLOT_TYPE(Slot_beginSegment, BeginSegmentEntry);
CGM_SLOT_TYPE(Slot_endSegment, EndSegmentEntry);
CGM_SLOT_TYPE(Slot_beginFigure, BeginFigureEntry);
CGM_SLOT_TYPE(Slot_endFigure, PlainEntry);
CGM_SLOT_TYPE(Slot_beginProtectionRegion, ProtectionRegionEntry);
CGM_SLOT_TYPE(Slot_endProtectionRegion, PlainEntry);
CGM_SLOT_TYPE(Slot_newRegion, NewRegionEntry);
CGM_SLOT_TYPE(Slot_beginTileArray, BeginTileArrayEntry);
CGM_SLOT_TYPE(Slot_endTileArray, PlainEntry);
CGM_SLOT_TYPE(Slot_metafileDescriptor, MetafileDescriptorEntry);
// Shares its form with slot 33. A function fits either slot, and only the slot named at the call
// tells the two apart.
CGM_SLOT_TYPE(Slot_pictureDescriptor, MetafileDescriptorEntry);
CGM_SLOT_TYPE(Slot_polyline, PolylineEntry);
// Takes the same form as slot 35, so the function cannot tell from its argument types whether the
// points form one connected line or separate pieces; the slot carries that meaning.
CGM_SLOT_TYPE(Slot_disjointPolyline, PolylineEntry);
CGM_SLOT_TYPE(Slot_polymarker, PolymarkerEntry);
CGM_SLOT_TYPE(Slot_text, TextEntry);
CGM_SLOT_TYPE(Slot_restrictedText, RestrictedTextEntry);
CGM_SLOT_TYPE(Slot_appendText, AppendTextEntry);
CGM_SLOT_TYPE(Slot_polygon, PolygonEntry);
CGM_SLOT_TYPE(Slot_polygonSet, PolygonSetEntry);
CGM_SLOT_TYPE(Slot_cellArray, CellArrayEntry);
CGM_SLOT_TYPE(Slot_imageTile, ImageTileEntry);
CGM_SLOT_TYPE(Slot_imageBand, ImageBandEntry);
CGM_SLOT_TYPE(Slot_imageRows, ImageRowsEntry);
CGM_SLOT_TYPE(Slot_imagePalette, ImagePaletteEntry);
CGM_SLOT_TYPE(Slot_transparentCellColour, TransparentCellEntry);
CGM_SLOT_TYPE(Slot_gdp, GdpEntry);
CGM_SLOT_TYPE(Slot_rectangle, RectangleEntry);
CGM_SLOT_TYPE(Slot_circle, CircleEntry);
CGM_SLOT_TYPE(Slot_circularArc, CircularArcEntry);
CGM_SLOT_TYPE(Slot_circularArcClose, CircularArcCloseEntry);
CGM_SLOT_TYPE(Slot_ellipse, EllipseEntry);
CGM_SLOT_TYPE(Slot_ellipticalArc, EllipticalArcEntry);
CGM_SLOT_TYPE(Slot_ellipticalArcClose, EllipticalArcCloseEntry);
CGM_SLOT_TYPE(Slot_hyperbolicArc, HyperbolicArcEntry);
CGM_SLOT_TYPE(Slot_parabolicArc, ParabolicArcEntry);
// Slots 60 and 61 share one spline form, so the compiler accepts an entry for either in both.
CGM_SLOT_TYPE(Slot_nub, SplineEntry);
CGM_SLOT_TYPE(Slot_nurb, SplineEntry);
CGM_SLOT_TYPE(Slot_polybezier, PolybezierEntry);
CGM_SLOT_TYPE(Slot_polysymbol, PolysymbolEntry);
CGM_SLOT_TYPE(Slot_bitonalTile, BitonalTileEntry);
// Same form as Slot_tileData, although the forms that open the two kinds of tile, slots 64 and 66,
// are different.
CGM_SLOT_TYPE(Slot_bitonalTileData, TileDataEntry);
CGM_SLOT_TYPE(Slot_tile, TileEntry);
CGM_SLOT_TYPE(Slot_tileData, TileDataEntry);
CGM_SLOT_TYPE(Slot_escape, EscapeEntry);
CGM_SLOT_TYPE(Slot_applicationData, ApplicationDataEntry);
CGM_SLOT_TYPE(Slot_message, MessageEntry);
CGM_SLOT_TYPE(Slot_copySegment, CopySegmentEntry);
CGM_SLOT_TYPE(Slot_inheritanceFilter, InheritanceFilterEntry);
CGM_SLOT_TYPE(Slot_clipInheritance, ClipInheritanceEntry);
CGM_SLOT_TYPE(Slot_segmentTransformation, SegmentTransformationEntry);
// This slot and the next two share one form, so highlighting, display priority and pick priority
// are distinguished by slot number alone.
CGM_SLOT_TYPE(Slot_segmentHighlighting, SegmentValueEntry);
CGM_SLOT_TYPE(Slot_segmentDisplayPriority, SegmentValueEntry);
CGM_SLOT_TYPE(Slot_segmentPickPriority, SegmentValueEntry);
CGM_SLOT_TYPE(Slot_inquireDeviceExtent, InquireDeviceExtentEntry);
CGM_SLOT_TYPE(Slot_inquireTextExtent, InquireTextExtentEntry);
// The inquiry forms are parameterised by the type they deal in. Slot 85 uses WidthRange while 86
// and 87 use FlaggedRange, so changing one of these records changes the form that a driver
// function must have.
CGM_SLOT_TYPE(Slot_inquireCapabilityFlags, InquiryEntry<int32_t>);
CGM_SLOT_TYPE(Slot_inquireWorkstation, InquiryEntry<WorkstationDescription>);
CGM_SLOT_TYPE(Slot_producerDefaults, ProducerDefaultsEntry);
CGM_SLOT_TYPE(Slot_inquireLineWidths, InquiryEntry<WidthRange>);
CGM_SLOT_TYPE(Slot_inquireEdgeWidths, InquiryEntry<FlaggedRange>);
CGM_SLOT_TYPE(Slot_inquireMarkerSizes, InquiryEntry<FlaggedRange>);
CGM_SLOT_TYPE(Slot_inquireFillCaps, InquiryEntry<FillCapabilities>);
CGM_SLOT_TYPE(Slot_inquireFeatureFlags, InquiryEntry<FeatureRecord>);
// Figure and segment support both use a single byte and thus the same form; mixing up slots 90 and
// 91 would compile.
CGM_SLOT_TYPE(Slot_inquireFigureSupport, InquiryEntry<uint8_t>);
CGM_SLOT_TYPE(Slot_inquireSegmentSupport, InquiryEntry<uint8_t>);
CGM_SLOT_TYPE(Slot_inquirePalette, InquireImagePaletteEntry);
CGM_SLOT_TYPE(Slot_colourUse, ColourUseEntry);
CGM_SLOT_TYPE(Slot_inquireFontMetrics, InquireFontMetricsEntry);
CGM_SLOT_TYPE(Slot_endPicture, EndPictureEntry);
CGM_SLOT_TYPE(Slot_edgeAttributes, EdgeAttributesEntry);
CGM_SLOT_TYPE(Slot_fillAttributes, FillAttributesEntry);
CGM_SLOT_TYPE(Slot_lineAttributes, LineAttributesEntry);
CGM_SLOT_TYPE(Slot_markerAttributes, MarkerAttributesEntry);
CGM_SLOT_TYPE(Slot_patternTable, PatternTableDriverEntry);
CGM_SLOT_TYPE(Slot_textAttributes, TextAttributesEntry);
CGM_SLOT_TYPE(Slot_symbolAttributes, SymbolAttributesEntry);
// The line, edge and marker type hooks share a form, while the fill hook between them in slot 106
// has its own.
CGM_SLOT_TYPE(Slot_lineTypeHook, TypeHookEntry);
CGM_SLOT_TYPE(Slot_edgeTypeHook, TypeHookEntry);
CGM_SLOT_TYPE(Slot_fillHook, FillHookEntry);
CGM_SLOT_TYPE(Slot_markerTypeHook, TypeHookEntry);
CGM_SLOT_TYPE(Slot_selectFont, SelectFontEntry);
CGM_SLOT_TYPE(Slot_vdcExtent, VdcExtentEntry);
CGM_SLOT_TYPE(Slot_errorCount, ErrorCountEntry);
CGM_SLOT_TYPE(Slot_colourCalibration, ColourCalibrationEntry);
CGM_SLOT_TYPE(Slot_fontProperties, FontPropertiesEntry);
CGM_SLOT_TYPE(Slot_glyphMapping, GlyphMappingEntry);
CGM_SLOT_TYPE(Slot_symbolLibraryList, SymbolLibraryEntry);
CGM_SLOT_TYPE(Slot_clippingModes, ClippingModesEntry);
CGM_SLOT_TYPE(Slot_connectingEdge, ConnectingEdgeEntry);
CGM_SLOT_TYPE(Slot_protectionRegionIndicator, ProtectionRegionIndicatorEntry);
CGM_SLOT_TYPE(Slot_primitiveContext, PrimitiveContextEntry);
CGM_SLOT_TYPE(Slot_pickIdentifier, PickIdentifierEntry);
CGM_SLOT_TYPE(Slot_dot, DotEntry);
CGM_SLOT_TYPE(Slot_pollAbort, PollAbortEntry);
CGM_SLOT_TYPE(Slot_readAbort, ReadAbortEntry);
CGM_SLOT_TYPE(Slot_resolveFontName, ResolveFontNameEntry);
CGM_SLOT_TYPE(Slot_beginAps, BeginApsEntry);
// Begin body and end share this form; the opening call in slot 125 has a different one.
CGM_SLOT_TYPE(Slot_beginApsBody, ApsBodyEntry);
CGM_SLOT_TYPE(Slot_endAps, ApsBodyEntry);
CGM_SLOT_TYPE(Slot_apsAttribute, ApsAttributeEntry);
CGM_SLOT_TYPE(Slot_apsPolylineRegion, ApsPolylineEntry);
CGM_SLOT_TYPE(Slot_apsCircleRegion, ApsCircleEntry);
CGM_SLOT_TYPE(Slot_apsPolygonRegion, ApsPolygonEntry);
CGM_SLOT_TYPE(Slot_apsRectangleRegion, ApsRectangleEntry);
CGM_SLOT_TYPE(Slot_apsEllipseRegion, ApsEllipseEntry);
CGM_SLOT_TYPE(Slot_apsPolygonSetRegion, ApsPolygonSetEntry);
#undef CGM_SLOT_TYPE

// The 135 entries in slot order, nothing else: the driver's table is copied
// and cleared as a whole. Entries go in and out only through the accessors
// below, each under its slot's form.
class OutputDriverTable {
    // Has no initialiser, so a table declared without braces holds indeterminate pointers. It must
    // be value-initialised, cleared or copied over as a whole before a test for an empty slot
    // means anything.
    DriverEntry entry[DriverSlotCount];

    // The friend templates have to repeat the signatures of the definitions below exactly, or they
    // would befriend different functions and leave the accessors without access. hasDriverEntry is
    // not listed because it reads through driverEntry.
    template <DriverSlot Slot>
    friend SlotEntry<Slot> driverEntry(const OutputDriverTable& table);
    template <DriverSlot Slot>
    friend void setDriverEntry(OutputDriverTable& table, SlotEntry<Slot> function);
    template <DriverSlot Slot>
    friend void clearDriverEntry(OutputDriverTable& table);
    // Not a template, since its slot number is known only at run time and it hands out no typed
    // pointer.
    friend bool driverSlotFilled(const OutputDriverTable& table, int slot);
};
// A virtual function or a further member would change the size and shift or lengthen what a
// whole-table copy moves. With 8-byte pointers the table takes 135 * 8 = 1080 bytes.
static_assert(sizeof(OutputDriverTable) == DriverSlotCount * sizeof(DriverEntry), "135 pointers, no padding");
// Trivial copyability is what permits a bytewise copy of the table. Standard layout puts the array
// at offset 0, so the table's address is also that of slot 0.
static_assert(std::is_standard_layout_v<OutputDriverTable> && std::is_trivially_copyable_v<OutputDriverTable>);

// Whether a slot number holds an entry, whatever its form; false for
// numbers outside the table.
inline bool driverSlotFilled(const OutputDriverTable& table, int slot)
{
    // The range tests must stay first: for -1 or 135 the evaluation stops before the array is
    // indexed. A reserved number such as 17 passes them and reports whatever a whole-table copy
    // left there.
    return slot >= 0 && slot < DriverSlotCount && table.entry[slot] != nullptr;
}

// The entry in a slot, typed by the slot; null when the slot is empty.
template <DriverSlot Slot>
SlotEntry<Slot> driverEntry(const OutputDriverTable& table)
{
    // Converting a function pointer to another function pointer type and back gives the original
    // value, and null stays null. The result must be called under the form it was stored with;
    // calling through the plain DriverEntry type would be undefined behaviour.
    return reinterpret_cast<SlotEntry<Slot>>(table.entry[Slot]);
}

// The counterpart of driverSlotFilled for a slot fixed at compile time.
template <DriverSlot Slot>
bool hasDriverEntry(const OutputDriverTable& table)
{
    // Going through the typed read makes a reserved slot a compile error here, where
    // driverSlotFilled would accept its number.
    return driverEntry<Slot>(table) != nullptr;
}

// Fills a slot; only a function of the slot's form converts to its parameter.
template <DriverSlot Slot>
void setDriverEntry(OutputDriverTable& table, SlotEntry<Slot> function)
{
    // The signature is dropped for storage and comes back from SlotType in driverEntry. Whatever
    // the slot held is overwritten, and a null function leaves it empty, just as clearDriverEntry
    // does.
    table.entry[Slot] = reinterpret_cast<DriverEntry>(function);
}

// Its signature mentions no form, so unlike the reader and the setter it also compiles for a
// reserved slot number.
template <DriverSlot Slot>
void clearDriverEntry(OutputDriverTable& table)
{
    // From here on driverEntry returns null for this slot, so callers have to test before calling
    // through it. Clearing an empty slot changes nothing.
    table.entry[Slot] = nullptr;
}
