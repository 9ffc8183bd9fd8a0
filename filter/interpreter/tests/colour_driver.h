// Driver entries of the colour and attribute-block tests: they log the
// colour-table, colour-use and descriptor calls of the current instance and
// let a test answer the producer-defaults inquiry.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "interpreter/records/colour_tables.h"
#include "interpreter/records/driver_table.h"
#include "interpreter/records/output_state.h"

struct ColourCall {
    int index;
    std::array<float, 4> reals;
};

// The entries ignore their first argument and find the recording object through active(), so with
// several drivers alive the one constructed last gets the calls.
struct ColourDriver {
    std::vector<ColourCall> tableCalls;    // slot 14
    std::vector<ColourCall> useCalls;      // slot 93
    std::vector<int> descriptorIds;        // slot 33
    int producerCalls = 0;
    int paletteCalls = 0;
    int paletteStatus = 0;
    int32_t paletteCount = 11;   // colours the palette inquiry writes and reports
    std::function<void(ProducerColourRecord&)> answerProducer;

    static ColourDriver*& active()
    {
        static ColourDriver* driver = nullptr;
        return driver;
    }

    // Installs into the current instance's table, or into the given one.
    explicit ColourDriver(OutputDriverTable* table = nullptr)
    {
        active() = this;
        // With no table given, the current instance must already exist, because its output state
        // is dereferenced here.
        OutputDriverTable& t = table ? *table : currentOutputState()->driver;
        setDriverEntry<Slot_colourTable>(t, &colourTable);
        setDriverEntry<Slot_colourUse>(t, &colourUse);
        setDriverEntry<Slot_metafileDescriptor>(t, &descriptor);
        setDriverEntry<Slot_producerDefaults>(t, &producer);
        setDriverEntry<Slot_inquirePalette>(t, &palette);
    }
    // Unregisters this object only if no later driver has taken its place. The entries stay in the
    // table; without an active driver they still report success and record nothing, and the
    // palette inquiry returns zero colours.
    ~ColourDriver()
    {
        if (active() == this)
            active() = nullptr;
    }

    static ColourCall call(int index, const float* reals)
    {
        // Copies four floats whatever the colour model, so callers must supply four even for RGB.
        return ColourCall{index, {reals[0], reals[1], reals[2], reals[3]}};
    }
    static int colourTable(void*, int index, int one, const float* reals, int* status)
    {
        *status = 0;
        // A call for several colours at once succeeds but is not logged, so the log size counts
        // single-colour calls.
        if (active() && one == 1)
            active()->tableCalls.push_back(call(index, reals));
        return 0;
    }
    static int colourUse(void*, int index, const float* reals, int* status)
    {
        *status = 0;
        if (active())
            active()->useCalls.push_back(call(index, reals));
        return 0;
    }
    static int descriptor(void*, int id, const intptr_t*, int count, int* status)
    {
        *status = 0;
        if (active() && count == 0)
            active()->descriptorIds.push_back(id);
        return 0;
    }
    static int producer(void*, int, ProducerColourRecord* record, int* status)
    {
        *status = 0;
        if (active()) {
            ++active()->producerCalls;
            // The callback edits the caller's record in place; with none set the record stays as
            // the caller filled it.
            if (active()->answerProducer)
                active()->answerProducer(*record);
        }
        return 0;
    }
    static int palette(void*, float* entries, int32_t* count, int* status)
    {
        // Needs room for 4 * n floats: the default count of 11 writes 44. Entries and count are
        // written even when paletteStatus is set to an error.
        const int32_t n = active() ? active()->paletteCount : 0;
        *count = n;
        for (int32_t k = 0; k < 4 * n; ++k)
            entries[k] = 0.5f;
        *status = active() ? active()->paletteStatus : 0;
        if (active())
            ++active()->paletteCalls;
        return 0;
    }
};

inline CgmColour rgbColour(int r, int g, int b, int entry = 0)
{
    CgmColour c{};
    c.kind = ColourRgb;
    c.component[0].i = r;
    c.component[1].i = g;
    c.component[2].i = b;
    c.modelEntry = entry;
    return c;
}

inline CgmColour indexedColour(int index)
{
    CgmColour c{};
    c.kind = ColourIndexed;
    c.component[0].i = index;
    return c;
}
