// The metafile driver's OutputDriverTable: one static table for the process.
#include <cstring>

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

namespace {

// Nothing outside can name this table; callers hold its address instead. A second fill rewrites
// the same storage, so it changes the table under every holder of an earlier pointer.
OutputDriverTable g_gslTable;

// The slot is a template argument, so SlotEntry<Slot> fixes the parameter type at compile time. An
// entry whose signature does not convert to its slot's type fails to compile instead of being
// called with wrong arguments later.
template <DriverSlot Slot>
void put(SlotEntry<Slot> function)
{
    setDriverEntry<Slot>(g_gslTable, function);
}

}  // namespace

// The first two arguments are not read. The table goes out both through the out parameter and as
// the result, either of which is enough, and both out pointers may be null. No step here reports
// an error, so a given status word becomes 0.
OutputDriverTable* GSLfillDriverTable(void*, int32_t, OutputDriverTable** table, int* status)
{
    // Must come before the first put: it clears what an earlier fill left. Without it, a fill with
    // Rectangles off would keep the GSLrectangle entry of a fill made with Rectangles on.
    std::memset(&g_gslTable, 0, sizeof g_gslTable);
    put<Slot_initWorkstation>(GSLinitWs);
    put<Slot_freeWorkstationTables>(GSLfreeWsTables);
    put<Slot_newWorkstation>(GSLnewWs);
    put<Slot_deleteWorkstation>(GSLdeleteWs);
    put<Slot_errorText>(GSLerrMsg);
    put<Slot_reportError>(GSLerror);
    put<Slot_openWorkstation>(GSLopenWs);
    put<Slot_clearStatus>(GSLclearStatus);
    put<Slot_setModeBits>(GSLsetWsMode);
    put<Slot_setFlagWord>(GSLsetWsFlags);
    put<Slot_backgroundColour>(GSLbackgroundColour);
    put<Slot_clipRectangle>(GSLclipRect);
    put<Slot_vdcWindow>(GSLsetVdcWindow);
    put<Slot_colourTable>(GSLcolourTable);
    put<Slot_lineTypeDefinition>(GSLlineTypeDef);
    put<Slot_background>(GSLbackground);
    put<Slot_bracket>(GSLbracket);
    put<Slot_delimiter>(GSLdelimiter);
    put<Slot_metafileDescriptor>(GSLmetafileDescriptor);
    put<Slot_polyline>(GSLpolyline);
    put<Slot_polygon>(GSLpolygon);
    put<Slot_polygonSet>(GSLpolygonSet);
    put<Slot_cellArray>(GSLcellArray);
    put<Slot_transparentCellColour>(GSLtransparentCellColour);
    // The one entry that depends on an option. The option is read now, so the host has to be
    // attached before the fill, and a later change of Rectangles shows only after the table is
    // filled again. With the option off the slot keeps the zero from the memset.
    if (GslHost().options().Rectangles)
        put<Slot_rectangle>(GSLrectangle);
    put<Slot_circle>(GSLcircle);
    put<Slot_inquireDeviceExtent>(GSLinqDeviceExtent);
    put<Slot_inquireCapabilityFlags>(GSLinqCapabilityFlags);
    put<Slot_inquireWorkstation>(GSLinqWorkstation);
    put<Slot_inquireLineWidths>(GSLinqLineWidths);
    put<Slot_inquireEdgeWidths>(GSLinqEdgeWidths);
    put<Slot_inquireFillCaps>(GSLinqFillCaps);
    put<Slot_inquireFeatureFlags>(GSLinqFeatureFlags);
    put<Slot_colourUse>(GSLcountColour);
    put<Slot_patternTable>(GSLpatternTable);
    put<Slot_vdcExtent>(GSLvdcExtent);
    put<Slot_errorCount>(GSLcountError);
    put<Slot_pollAbort>(GSLpollAbort);
    put<Slot_readAbort>(GSLreadAbort);
    put<Slot_producerDefaults>(GSLinqProducerDefaults);
    put<Slot_markerTypeHook>(GSLproducerMarkerType);
    put<Slot_beginTileArray>(GSLtileArray);
    put<Slot_bitonalTile>(GSLbitonalTile);
    put<Slot_bitonalTileData>(GSLbitonalTileData);
    put<Slot_escape>(GSLescape);
    put<Slot_applicationData>(GSLapplicationData);
    put<Slot_text>(GSLtext);
    put<Slot_restrictedText>(GSLrestrictedText);
    put<Slot_appendText>(GSLappendText);
    put<Slot_inquireTextExtent>(GSLinqTextExtent);
    put<Slot_inquireFontMetrics>(GSLinqFontMetrics);
    put<Slot_selectFont>(GSLselectFont);
    put<Slot_resolveFontName>(GSLresolveFontName);
    put<Slot_beginAps>(GSLbeginAps);
    put<Slot_beginApsBody>(GSLbeginApsBody);
    put<Slot_endAps>(GSLendAps);
    put<Slot_apsAttribute>(GSLapsAttribute);
    put<Slot_apsPolylineRegion>(GSLapsPolyline);
    put<Slot_apsCircleRegion>(GSLapsCircle);
    put<Slot_apsPolygonRegion>(GSLapsPolygon);
    put<Slot_apsRectangleRegion>(GSLapsRectangle);
    put<Slot_apsEllipseRegion>(GSLapsEllipse);
    put<Slot_apsPolygonSetRegion>(GSLapsPolygonSet);
    // The address stays the same for the whole process, so callers must not free it.
    if (table)
        *table = &g_gslTable;
    if (status)
        *status = 0;
    return &g_gslTable;
}
