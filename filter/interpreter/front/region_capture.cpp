// Connects the element handlers' region reports with the output layer's
// region capture of application structures.
#include "front/region_capture.h"

#include "elements/closed_shapes.h"
#include "elements/graphical_primitives.h"
#include "pipeline/primitives.h"
#include "raster/cell_array.h"
#include "structures/aps_regions.h"
#include "text/text_regions.h"

void installRegionCapture()
{
    *primitiveRegionReports() = PrimitiveRegionReports{
        outApsPolylineRegion, outApsDisjointPolylineRegion, outApsPolymarkerRegion,     outApsPolygonRegion,
        outApsPolygonSetRegion, txtApsTextRegion,           txtApsRestrictedTextRegion, nullptr};
    *shapeRegionReports() = ShapeRegionReports{outApsRectangleRegion,       outApsCircleRegion,
                                               outApsCircularArcRegion,     outApsEllipseRegion,
                                               outApsEllipticalArcRegion,   outApsPolybezierRegion};
    outputLayerServices()->apsDotRegion = outApsDotRegion;
    cellArrayServices()->apsRegion = outApsCellArrayRegion;
}
