/*
 * Builds the current output state's device description by writing defaults into a record, then
 * letting the driver's inquiry entry overwrite them. The order matters: line and marker defaults
 * scale with the workstation width just reported, and edge defaults copy the line widths just
 * reported.
 */
#include "interpreter/records/device_description.h"

#include <cstring>

#include "interpreter/records/driver_table.h"
#include "interpreter/records/output_state.h"

namespace {
template <DriverSlot Slot, class Record>
void inquire(OutputState& os, Record* record)
{
    // Without an entry the defaults stand; status and result are dropped, so a failed call leaves
    // the record as the driver left it.
    if (auto call = driverEntry<Slot>(os.driver)) {
        int status = 0;
        call(os.driverUser, 1, record, &status);
    }
}

template <DriverSlot Slot>
bool has(const OutputState& os)
{
    return hasDriverEntry<Slot>(os.driver);
}
}

void setupDeviceDescription()
{
    OutputState& os = *currentOutputState();
    DeviceDescription& d = os.device;
    std::memset(&d, 0, sizeof d);

    d.workstation = {"DEFAULT_WORKSTATION_TYPE", 0, 1024.0f, 1024.0f, 0, {0.5f, 0.5f}, 1024, 1024};
    inquire<Slot_inquireWorkstation>(os, &d.workstation);

    float width = d.workstation.width;
    // A driver that reports no device raster keeps a sane nominal width.
    float nominal = d.workstation.maxX > 0 ? width / float(d.workstation.maxX) : width * 0.001f;
    // With the default width 1024 and maxX 1024 this gives minimum 1.024, maximum 1024 and nominal
    // 1.
    d.lineWidths = {width * 0.001f, width, nominal};
    inquire<Slot_inquireLineWidths>(os, &d.lineWidths);

    d.edgeWidths = {0, d.lineWidths.minimum, d.lineWidths.maximum, d.lineWidths.nominal};
    inquire<Slot_inquireEdgeWidths>(os, &d.edgeWidths);

    float marker = width * 0.01f;
    d.markerSizes = {0, marker, marker * 100.0f, marker * 0.1f};
    inquire<Slot_inquireMarkerSizes>(os, &d.markerSizes);

    for (uint8_t& flag : d.fill.flags)
        flag = 1;
    d.fill.words[0] = 16;
    d.fill.words[1] = 256;
    inquire<Slot_inquireFillCaps>(os, &d.fill);

    d.features.word = 32;
    for (uint8_t& flag : d.features.flags)
        flag = 1;
    inquire<Slot_inquireFeatureFlags>(os, &d.features);

    // Needs all six entries and override bit 4 clear; otherwise support stays 0 and the driver
    // isn't asked.
    bool segments = has<Slot_beginSegment>(os) && has<Slot_endSegment>(os) && has<Slot_copySegment>(os) &&
                    has<Slot_inheritanceFilter>(os) && has<Slot_clipInheritance>(os) &&
                    has<Slot_segmentTransformation>(os) && !(os.driverOverrideBits & 4);
    d.segmentSupport = segments ? 1 : 0;
    if (segments)
        inquire<Slot_inquireSegmentSupport>(os, &d.segmentSupport);

    // Asked first, so the check below overrides the driver's answer when either figure entry is
    // absent.
    inquire<Slot_inquireFigureSupport>(os, d.figureSupport);
    if (!has<Slot_beginFigure>(os) || !has<Slot_endFigure>(os))
        d.figureSupport[0] = 0;

    inquire<Slot_inquireCapabilityFlags>(os, &d.capabilityWord);
}
