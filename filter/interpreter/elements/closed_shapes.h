// Class 4 closed shapes: RECTANGLE, the circles and circular arcs, the
// ellipses and elliptical arcs, CONNECTING EDGE. Each first tries the
// driver's own entry and otherwise has the output layer tessellate it.
#pragma once
#include <cstdint>

#include "interpreter/records/cgm_values.h"
#include "interpreter/records/driver_table.h"
#include "interpreter/records/output_state.h"
#include "interpreter/mapping/vdc_mapping.h"

// Puts the readers of codes 97 to 112 into rsxgpr's table.
void registerShapeReaders();

struct ReversedArcRecord {
    VdcPoint centre;
    VdcValue startX, startY;
    VdcValue endX, endY;
    VdcValue radius;
};

struct EllipseRecord {
    VdcPoint centre;
    VdcPoint conjugate[2];   // conjugate diameter end points
};

// Each returns 0 unless stated; the open centre arcs return the status word.
int miirect(const VdcPoint& p, const VdcPoint& q);
int miicircle(const VdcPoint& centre, VdcValue radius);
// points: start, intermediate, end. closeType 0 pie, 1 chord.
int miiarc3p(const VdcPoint* points);
int miiarc3pc(const VdcPoint* points, int32_t closeType);
int miiarcctr(const VdcPoint& centre, const VdcPoint& start, const VdcPoint& end, VdcValue radius);
int miiarcctrc(const VdcPoint& centre, const VdcPoint& start, const VdcPoint& end, VdcValue radius,
               int32_t closeType);
int miiarcctrr(const ReversedArcRecord& arc);
int miiellipse(const EllipseRecord& ellipse);
// vectors: start and end.
int miiellarc(const EllipseRecord& ellipse, const VdcPoint* vectors);
int miiellarcc(const EllipseRecord& ellipse, const VdcPoint* vectors, int32_t closeType);
int miiconnedge();

// Shared with the curve elements.
// A closed figure is open and the interpreter gathers it itself.
int shapeCollecting();
void shapeCloseSubPath();
// Whether the driver's entry may take the shape: the override bit clear, not
// collecting and, for filled shapes, the interior visible.
bool shapeMayUseDriver(uint32_t overrideBit, int filled, int collect);
// The driver's entry for the shape when it may take it, else null.
template <DriverSlot Slot>
SlotEntry<Slot> shapeDriverEntry(uint32_t overrideBit, int filled, int collect)
{
    return shapeMayUseDriver(overrideBit, filled, collect) ? outputDriverEntry<Slot>() : nullptr;
}
// The segment transformation scales the axes differently or shears: a
// circle is no longer circular in device space.
bool mappingAnisotropic();

// Region reports of application-structure capture; a null entry reports
// nothing.
struct ShapeRegionReports {
    void (*rectangle)(int32_t count, const DevicePoint* corners);
    void (*circle)(DevicePoint centre, float radius);
    void (*circularArc)(DevicePoint centre, DevicePoint start, float radius, float sweep, int closure);
    void (*ellipse)(DevicePoint centre, const DevicePoint* conjugate);
    void (*ellipticalArc)(DevicePoint centre, const DevicePoint* conjugate, const DevicePoint* vectors, float sweep,
                          int closure);
    void (*polybezier)(int continuity, int32_t count, const DevicePoint* points);
};
ShapeRegionReports* shapeRegionReports();
