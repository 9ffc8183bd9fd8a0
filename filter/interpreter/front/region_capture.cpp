// Connects the element handlers' region reports with the output layer's
// region capture of application structures.
#include "interpreter/front/region_capture.h"

#include "interpreter/elements/closed_shapes.h"
#include "interpreter/elements/graphical_primitives.h"
#include "output/pipeline/primitives.h"
#include "output/raster/cell_array.h"
#include "output/structures/aps_regions.h"
#include "fonts/text/text_regions.h"

// Both report tables are overwritten whole and filled by position, so the functions must keep the
// order of the structs' fields. The last primitive report is null: that kind gets no region
// function from here.
void installRegionCapture()
{
    *primitiveRegionReports() = PrimitiveRegionReports{
        outApsPolylineRegion, outApsDisjointPolylineRegion, outApsPolymarkerRegion,     outApsPolygonRegion,
        outApsPolygonSetRegion, txtApsTextRegion,           txtApsRestrictedTextRegion, nullptr};
    *shapeRegionReports() = ShapeRegionReports{outApsRectangleRegion,       outApsCircleRegion,
                                               outApsCircularArcRegion,     outApsEllipseRegion,
                                               outApsEllipticalArcRegion,   outApsPolybezierRegion};
    // Dots and cell arrays are reported through the output side's own services, where just this
    // one pointer in each is set.
    outputLayerServices()->apsDotRegion = outApsDotRegion;
    cellArrayServices()->apsRegion = outApsCellArrayRegion;
}
