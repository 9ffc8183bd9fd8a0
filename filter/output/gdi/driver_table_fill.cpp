// The metafile driver's OutputDriverTable: one static table for the process.
#include <cstring>
#include <type_traits>

#include "output/gdi/app_data.h"
#include "output/raster/cell_array.h"
#include "output/raster/tile_geometry.h"
#include "interpreter/elements/graphical_primitives.h"
#include "interpreter/records/colour_tables.h"
#include "output/gdi/aps_entries.h"
#include "output/gdi/gdi_driver.h"
#include "output/gdi/gdi_text.h"
#include "output/gdi/gdi_services.h"
#include "interpreter/mapping/geometry.h"
#include "output/pipeline/primitives.h"
#include "output/structures/aps_regions.h"
#include "fonts/text/text_metrics.h"
#include "fonts/text/text_pieces.h"

// The callers' forms of the entries, checked where the table is filled.
template <class Entry, class F>
constexpr bool sameForm(F*)
{
    return std::is_same_v<Entry, F*>;
}
static_assert(sameForm<ReportErrorEntry>(GSLerror));
static_assert(sameForm<ErrorCountEntry>(GSLcountError));
static_assert(sameForm<BracketEntry>(GSLbracket));
static_assert(sameForm<DelimiterEntry>(GSLdelimiter));
static_assert(sameForm<PollAbortEntry>(GSLpollAbort));
static_assert(sameForm<ReadAbortEntry>(GSLreadAbort));
static_assert(sameForm<BackgroundEntry>(GSLbackground));
static_assert(sameForm<LineTypeDefinitionEntry>(GSLlineTypeDef));
static_assert(sameForm<BackgroundColourEntry>(GSLbackgroundColour));
static_assert(sameForm<VdcExtentEntry>(GSLvdcExtent));
static_assert(sameForm<VdcWindowEntry>(GSLsetVdcWindow));
static_assert(sameForm<InquireDeviceExtentEntry>(GSLinqDeviceExtent));
static_assert(sameForm<ClipRectangleEntry>(GSLclipRect));
static_assert(sameForm<MetafileDescriptorEntry>(GSLmetafileDescriptor));
static_assert(sameForm<ColourUseEntry>(GSLcountColour));
static_assert(sameForm<ColourTableDriverEntry>(GSLcolourTable));
static_assert(sameForm<TransparentCellEntry>(GSLtransparentCellColour));
static_assert(sameForm<PolylineEntry>(GSLpolyline));
static_assert(sameForm<PolygonEntry>(GSLpolygon));
static_assert(sameForm<PolygonSetEntry>(GSLpolygonSet));
static_assert(sameForm<RectangleEntry>(GSLrectangle));
static_assert(sameForm<CircleEntry>(GSLcircle));
static_assert(sameForm<CellArrayEntry>(GSLcellArray));
static_assert(sameForm<ProducerDefaultsEntry>(GSLinqProducerDefaults));
static_assert(sameForm<TypeHookEntry>(GSLproducerMarkerType));
static_assert(sameForm<BeginTileArrayEntry>(GSLtileArray));
static_assert(sameForm<BitonalTileEntry>(GSLbitonalTile));
static_assert(sameForm<TileDataEntry>(GSLbitonalTileData));
static_assert(sameForm<EscapeEntry>(GSLescape));
static_assert(sameForm<ApplicationDataEntry>(GSLapplicationData));
static_assert(sameForm<TextEntry>(GSLtext));
static_assert(sameForm<ApsPolylineEntry>(GSLapsPolyline));
static_assert(sameForm<ApsCircleEntry>(GSLapsCircle));
static_assert(sameForm<ApsPolygonEntry>(GSLapsPolygon));
static_assert(sameForm<ApsRectangleEntry>(GSLapsRectangle));
static_assert(sameForm<ApsEllipseEntry>(GSLapsEllipse));
static_assert(sameForm<ApsPolygonSetEntry>(GSLapsPolygonSet));
static_assert(sameForm<RestrictedTextEntry>(GSLrestrictedText));
static_assert(sameForm<AppendTextEntry>(GSLappendText));
static_assert(sameForm<InquireTextExtentEntry>(GSLinqTextExtent));
static_assert(sameForm<InquireFontMetricsEntry>(GSLinqFontMetrics));
static_assert(sameForm<SelectFontEntry>(GSLselectFont));
static_assert(sameForm<ResolveFontNameEntry>(GSLresolveFontName));

namespace {

OutputDriverTable g_gslTable;

template <class F>
void put(DriverSlot slot, F* function)
{
    g_gslTable.entry[slot] = reinterpret_cast<DriverEntry>(function);
}

}  // namespace

OutputDriverTable* GSLfillDriverTable(void*, int32_t, OutputDriverTable** table, int* status)
{
    std::memset(&g_gslTable, 0, sizeof g_gslTable);
    put(Slot_initWorkstation, GSLinitWs);
    put(Slot_freeWorkstationTables, GSLfreeWsTables);
    put(Slot_newWorkstation, GSLnewWs);
    put(Slot_deleteWorkstation, GSLdeleteWs);
    put(Slot_errorText, GSLerrMsg);
    put(Slot_reportError, GSLerror);
    put(Slot_openWorkstation, GSLopenWs);
    put(Slot_clearStatus, GSLclearStatus);
    put(Slot_setModeBits, GSLsetWsMode);
    put(Slot_setFlagWord, GSLsetWsFlags);
    put(Slot_backgroundColour, GSLbackgroundColour);
    put(Slot_clipRectangle, GSLclipRect);
    put(Slot_vdcWindow, GSLsetVdcWindow);
    put(Slot_colourTable, GSLcolourTable);
    put(Slot_lineTypeDefinition, GSLlineTypeDef);
    put(Slot_background, GSLbackground);
    put(Slot_bracket, GSLbracket);
    put(Slot_delimiter, GSLdelimiter);
    put(Slot_metafileDescriptor, GSLmetafileDescriptor);
    put(Slot_polyline, GSLpolyline);
    put(Slot_polygon, GSLpolygon);
    put(Slot_polygonSet, GSLpolygonSet);
    put(Slot_cellArray, GSLcellArray);
    put(Slot_transparentCellColour, GSLtransparentCellColour);
    if (GslHost().options().Rectangles)
        put(Slot_rectangle, GSLrectangle);
    put(Slot_circle, GSLcircle);
    put(Slot_inquireDeviceExtent, GSLinqDeviceExtent);
    put(Slot_inquireCapabilityFlags, GSLinqCapabilityFlags);
    put(Slot_inquireWorkstation, GSLinqWorkstation);
    put(Slot_inquireLineWidths, GSLinqLineWidths);
    put(Slot_inquireEdgeWidths, GSLinqEdgeWidths);
    put(Slot_inquireFillCaps, GSLinqFillCaps);
    put(Slot_inquireFeatureFlags, GSLinqFeatureFlags);
    put(Slot_colourUse, GSLcountColour);
    put(Slot_patternTable, GSLpatternTable);
    put(Slot_vdcExtent, GSLvdcExtent);
    put(Slot_errorCount, GSLcountError);
    put(Slot_pollAbort, GSLpollAbort);
    put(Slot_readAbort, GSLreadAbort);
    put(Slot_producerDefaults, GSLinqProducerDefaults);
    put(Slot_markerTypeHook, GSLproducerMarkerType);
    put(Slot_beginTileArray, GSLtileArray);
    put(Slot_bitonalTile, GSLbitonalTile);
    put(Slot_bitonalTileData, GSLbitonalTileData);
    put(Slot_escape, GSLescape);
    put(Slot_applicationData, GSLapplicationData);
    put(Slot_text, GSLtext);
    put(Slot_restrictedText, GSLrestrictedText);
    put(Slot_appendText, GSLappendText);
    put(Slot_inquireTextExtent, GSLinqTextExtent);
    put(Slot_inquireFontMetrics, GSLinqFontMetrics);
    put(Slot_selectFont, GSLselectFont);
    put(Slot_resolveFontName, GSLresolveFontName);
    put(Slot_beginAps, GSLbeginAps);
    put(Slot_beginApsBody, GSLbeginApsBody);
    put(Slot_endAps, GSLendAps);
    put(Slot_apsAttribute, GSLapsAttribute);
    put(Slot_apsPolylineRegion, GSLapsPolyline);
    put(Slot_apsCircleRegion, GSLapsCircle);
    put(Slot_apsPolygonRegion, GSLapsPolygon);
    put(Slot_apsRectangleRegion, GSLapsRectangle);
    put(Slot_apsEllipseRegion, GSLapsEllipse);
    put(Slot_apsPolygonSetRegion, GSLapsPolygonSet);
    if (table)
        *table = &g_gslTable;
    if (status)
        *status = 0;
    return &g_gslTable;
}
