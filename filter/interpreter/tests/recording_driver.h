// An output driver for tests: its entries log what they receive, so tests
// compare call logs instead of internal fields.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "interpreter/records/driver_table.h"

struct RecordingDriver {
    OutputDriverTable table{};
    std::vector<std::string> log;
    std::vector<int> errors;                            // codes given to errorCount
    std::vector<std::pair<int32_t, int32_t>> readAborts; // (file size, position)
    int pollAbortAnswer = 0;

    // Fills the table with the recording entries and makes this the driver
    // the entries log into.
    RecordingDriver();
    ~RecordingDriver();

    // Events of one kind, e.g. "delimiter" or "bracket".
    std::vector<std::string> eventsStartingWith(const std::string& prefix) const;

    // Output-layer entries: attribute records, primitives, dots, clipping.
    // Not installed by the constructor, so other logs stay as they are.
    // Each logs one compact line ("polyline 3: 0,0 1,0 1,1 [t1 c1 w1]"),
    // writes statusWrites[slot] (default 0) into the status word and
    // returns answers[slot] (default 0). clipPolygon is installed apart.
    std::map<int, int> answers;
    std::map<int, int> statusWrites;
    void addOutputEntries();
    // The device inquiries (slots 82 to 91, 84 at every BEGIN METAFILE):
    // each logs "inquire <slot>" and leaves the interpreter's defaults.
    void addInquiryEntries();
    void addClipPolygonEntry();
    // The cellArray entry (slot 43): "cellArray <nx>x<ny> rows<n> band ...
    // runs <count>:<colour>... p<precision> first<f> last<l>".
    void addCellArrayEntry();
    // The curve and closed-shape entries the metafile driver leaves empty
    // (slots 52 to 56, 58 to 61 and 117), logged and answered alike.
    void addCurveEntries();
    template <DriverSlot Slot>
    void emptySlot()
    {
        clearDriverEntry<Slot>(table);
    }
};
