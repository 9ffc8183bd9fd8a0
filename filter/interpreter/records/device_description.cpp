#include "interpreter/records/device_description.h"

#include <cstring>

#include "interpreter/records/driver_table.h"
#include "interpreter/records/output_state.h"

namespace {
using InquiryEntry = int (*)(void* user, int one, void* record, int* status);

void inquire(OutputState& os, DriverSlot slot, void* record)
{
    if (auto call = driverEntry<InquiryEntry>(os.driver, slot)) {
        int status = 0;
        call(os.driverUser, 1, record, &status);
    }
}

bool has(const OutputState& os, DriverSlot slot) { return os.driver.entry[slot] != nullptr; }
}

void setupDeviceDescription()
{
    OutputState& os = *currentOutputState();
    DeviceDescription& d = os.device;
    std::memset(&d, 0, sizeof d);

    d.workstation = {"DEFAULT_WORKSTATION_TYPE", 0, 1024.0f, 1024.0f, 0, {0.5f, 0.5f}, 1024, 1024};
    inquire(os, Slot_inquireWorkstation, &d.workstation);

    float width = d.workstation.width;
    // A driver that reports no device raster keeps a sane nominal width.
    float nominal = d.workstation.maxX > 0 ? width / float(d.workstation.maxX) : width * 0.001f;
    d.lineWidths = {width * 0.001f, width, nominal};
    inquire(os, Slot_inquireLineWidths, &d.lineWidths);

    d.edgeWidths = {0, d.lineWidths.minimum, d.lineWidths.maximum, d.lineWidths.nominal};
    inquire(os, Slot_inquireEdgeWidths, &d.edgeWidths);

    float marker = width * 0.01f;
    d.markerSizes = {0, marker, marker * 100.0f, marker * 0.1f};
    inquire(os, Slot_inquireMarkerSizes, &d.markerSizes);

    for (uint8_t& flag : d.fill.flags)
        flag = 1;
    d.fill.words[0] = 16;
    d.fill.words[1] = 256;
    inquire(os, Slot_inquireFillCaps, &d.fill);

    d.features.word = 32;
    for (uint8_t& flag : d.features.flags)
        flag = 1;
    inquire(os, Slot_inquireFeatureFlags, &d.features);

    bool segments = has(os, Slot_beginSegment) && has(os, Slot_endSegment) && has(os, Slot_copySegment) &&
                    has(os, Slot_inheritanceFilter) && has(os, Slot_clipInheritance) &&
                    has(os, Slot_segmentTransformation) && !(os.driverOverrideBits & 4);
    d.segmentSupport = segments ? 1 : 0;
    if (segments)
        inquire(os, Slot_inquireSegmentSupport, &d.segmentSupport);

    inquire(os, Slot_inquireFigureSupport, d.figureSupport);
    if (!has(os, Slot_beginFigure) || !has(os, Slot_endFigure))
        d.figureSupport[0] = 0;

    inquire(os, Slot_inquireCapabilityFlags, &d.capabilityWord);
}
