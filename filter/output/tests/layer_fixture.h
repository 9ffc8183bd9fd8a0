// One instance with metafile attribute defaults, an identity VDC-to-device
// mapping and the recording driver's output entries, for output-layer tests.
#pragma once
#include <string>
#include <vector>

#include "interpreter/front/instance_parts.h"
#include "interpreter/records/alloc.h"
#include "interpreter/records/attribute_block.h"
#include "interpreter/records/device_description.h"
#include "interpreter/records/output_state.h"
#include "output/pipeline/primitives.h"
#include "recording_driver.h"

struct LayerFixture {
    RecordingDriver driver;
    OutputState* os = nullptr;

    LayerFixture()
    {
        wireInstanceParts();
        os = newOutputState();
        initOutputState();
        driver.addOutputEntries();
        initAttrDefaults();
        copyAttrBlock(&os->defaultAttributes, &os->currentAttributes);
        os->mainMatrix = {1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        os->clipMatrix = os->mainMatrix;
        os->deviceWidth = 1000.0f;
        attach();
        setupDeviceDescription();
        os->device.lineWidths = {0.5f, 100.0f, 1.0f};
        os->device.edgeWidths = {0, 0.5f, 100.0f, 1.0f};
        os->device.markerSizes = {0, 1.0f, 500.0f, 10.0f};
        os->attributeChangeBits = ChangeAll;
        *outputLayerServices() = OutputLayerServices{};
    }
    ~LayerFixture()
    {
        *outputLayerServices() = OutputLayerServices{};
        kqrFailAbove(0);
        if (os)
            freeOutputState(os);
    }
    LayerFixture(const LayerFixture&) = delete;
    LayerFixture& operator=(const LayerFixture&) = delete;

    // The instance keeps a copy of the table: call after changing slots.
    void attach() { os->driver = driver.table; }

    AttributeBlock& block() { return os->currentAttributes; }

    // Resolves the groups a primitive needs, as the element handlers do.
    void resolveAreaAttributes()
    {
        outFillAttributes();
        outEdgeAttributes();
        outLineAttributes();
    }

    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(driver.log);
        return out;
    }

    // The log without bracket lines.
    std::vector<std::string> drawn()
    {
        std::vector<std::string> out;
        for (auto& line : take())
            if (line.compare(0, 8, "bracket ") != 0)
                out.push_back(line);
        return out;
    }
};

inline CgmColour indexColour(int32_t index)
{
    CgmColour c{};
    initIndexColr(&c, index);
    return c;
}

inline VdcValue real(float v)
{
    VdcValue out;
    makeRealVdcValue(v, &out);
    return out;
}
