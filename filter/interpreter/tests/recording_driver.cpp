#include "recording_driver.h"

#include <cstdio>

namespace {
RecordingDriver* active;

void record(const std::string& line)
{
    if (active)
        active->log.push_back(line);
}

int delimiter(void*, int code, const char* name, int* status)
{
    *status = 0;
    record("delimiter " + std::to_string(code) + (name ? std::string(" ") + name : std::string()));
    return 0;
}

int bracket(void*, int first, int phase, int second, int kind, int* status)
{
    *status = 0;
    // Primitive brackets are too many to log; tests count them instead.
    (void)first;
    record("bracket " + std::to_string(phase) + " kind " + std::to_string(kind) +
           (kind == 7 ? " id " + std::to_string(second) : std::string()));
    return 0;
}

int errorCount(void*, int code, int cls, int id, int, int)
{
    if (active)
        active->errors.push_back(code);
    record("error " + std::to_string(code) + " at " + std::to_string(cls) + "/" + std::to_string(id));
    return 0;
}

int readAbort(void*, int32_t fileSize, int32_t position)
{
    if (active)
        active->readAborts.emplace_back(fileSize, position);
    return 0;
}

int pollAbort(void*) { return active ? active->pollAbortAnswer : 0; }

template <class Entry>
void set(OutputDriverTable& table, DriverSlot slot, Entry entry)
{
    table.entry[slot] = reinterpret_cast<DriverEntry>(entry);
}
}

RecordingDriver::RecordingDriver()
{
    set(table, Slot_delimiter, delimiter);
    set(table, Slot_bracket, bracket);
    set(table, Slot_errorCount, errorCount);
    set(table, Slot_readAbort, readAbort);
    set(table, Slot_pollAbort, pollAbort);
    active = this;
}

RecordingDriver::~RecordingDriver()
{
    if (active == this)
        active = nullptr;
}

std::vector<std::string> RecordingDriver::eventsStartingWith(const std::string& prefix) const
{
    std::vector<std::string> out;
    for (const auto& line : log)
        if (line.compare(0, prefix.size(), prefix) == 0)
            out.push_back(line);
    return out;
}
