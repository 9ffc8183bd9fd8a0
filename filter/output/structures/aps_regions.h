// Region capture: the geometry of each primitive drawn inside an
// application structure body, reported to the driver's region entries
// (slots 129 to 134) as the current structure's region.
#pragma once
#include <cstdint>

#include "output/pipeline/effective_attributes.h"
#include "output/structures/aps_tree.h"
#include "interpreter/mapping/vdc_mapping.h"
#include "interpreter/records/driver_table.h"

void outApsPolylineRegion(const DevicePoint* points, int32_t count);
void outApsDisjointPolylineRegion(const DevicePoint* points, int32_t count);
void outApsPolymarkerRegion(const DevicePoint* points, int32_t count);
void outApsPolygonRegion(const DevicePoint* points, int32_t count);
void outApsPolygonSetRegion(int32_t count, const DevicePoint* points, const int32_t* flags);
void outApsRectangleRegion(int32_t count, const DevicePoint* corners);
void outApsCircleRegion(DevicePoint centre, float radius);
void outApsEllipseRegion(DevicePoint centre, const DevicePoint* conjugate);
void outApsEllipticalArcRegion(DevicePoint centre, const DevicePoint* conjugate, const DevicePoint* vectors,
                               float sweep, int closure);
void outApsCircularArcRegion(DevicePoint centre, DevicePoint start, float radius, float sweep, int closure);
void outApsPolybezierRegion(int continuity, int32_t count, const DevicePoint* points);
void outApsDotRegion(DevicePoint centre);
void outApsCellArrayRegion(const DevicePoint* points, int32_t count, int axisAligned);
// The four corners of a text box from the position along the current text
// frame: width along the base vector, height along the up vector.
void outApsTextBoxRegion(DevicePoint position, float width, float height);
