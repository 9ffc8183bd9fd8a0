// An output driver for fuzz targets and their replay: every entry takes what
// it gets, reads every point, index and text it is handed (so an array
// shorter than its count shows up under the address sanitizer) and checks
// the counts; a check that fails aborts with the slot's name.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "interpreter/records/driver_table.h"

// Which entries the table holds and what they answer; the rest is left
// empty, so the interpreter's own fallbacks run.
enum AcceptingDriverMode : uint8_t {
    RefusePrimitives = 1,    // primitive entries answer 1: the layer simulates
    NoPrimitives = 2,        // no primitive entries at all
    NoCurves = 4,            // no curve and closed-shape entries
    NoAttributeEntries = 8,  // no attribute record, background, table or
                             // definition entries
    NoClipPolygon = 16,      // clip areas only as rectangles
    HostEntries = 32,        // a host's own entries too: segments, figures,
                             // structures and their regions, tile arrays,
                             // images, escapes, device extent; colours as
                             // indexes of at most 16 pseudo colours; it
                             // cancels long drawings and reads
};

struct AcceptingDriver {
    OutputDriverTable table{};
    std::vector<std::string> pictureNames;   // from BEGIN PICTURE delimiters
    int errorsCounted = 0;
    long pointsSeen = 0;
    int primitiveAnswer;                     // what the primitive entries return
    bool host;                               // the HostEntries mode

    explicit AcceptingDriver(uint8_t mode);
};
