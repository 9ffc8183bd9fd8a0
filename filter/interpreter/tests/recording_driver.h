// An output driver for tests: its entries log what they receive, so tests
// compare call logs instead of internal fields.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "driver_table.h"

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
};
