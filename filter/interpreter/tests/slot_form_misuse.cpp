// Built by slot_form_check.cmake once per case: case 0 must compile, every
// other case uses a slot under another form and must not.
#include "interpreter/records/driver_table.h"

int polyline(void*, const LineAttributeRecord*, int32_t, const DevicePoint*, int*) { return 0; }

void use(OutputDriverTable& t)
{
#if SLOT_CASE == 0
    setDriverEntry<Slot_polyline>(t, polyline);
    PolylineEntry read = driverEntry<Slot_polyline>(t);
    (void)read;
#elif SLOT_CASE == 1
    setDriverEntry<Slot_polygon>(t, polyline);
#elif SLOT_CASE == 2
    PlainEntry read = driverEntry<Slot_polyline>(t);
    (void)read;
#elif SLOT_CASE == 3
    driverEntry<DriverSlot(17)>(t);
#elif SLOT_CASE == 4
    setDriverEntry<Slot_polyline>(t, reinterpret_cast<DriverEntry>(polyline));
#elif SLOT_CASE == 5
    t.entry[Slot_polygon] = reinterpret_cast<DriverEntry>(polyline);
#endif
}
