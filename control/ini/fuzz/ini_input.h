// One fuzz input through the ini store: the whole input is a settings file
// for ReadIniFile. The names it holds then drive every other operation:
// each key, attribute name and section path seen (header names alone and
// nested as the headers nest) goes through the lookups, SetValue with an
// attribute, PrintSection both ways, copies and a removal.
//
// Checked: a second read of the same text changes nothing (reading stores
// by overwriting), and where the text holds no "[" and no carriage return
// but before a line feed, writing the tree and reading that back writes
// the same text again.
#pragma once
#include <cstddef>
#include <cstdint>

struct IniRun {
    bool refused = false;      // reading raised an Error; nothing else ran
    size_t printedBytes = 0;   // of the tree as read
    int errors = 0;            // Error values the operations raised
    size_t valueBytes = 0;     // of every value the lookups found
    int numbers = 0;           // lookups that gave a number other than 0 or true
    bool roundTripChecked = false;
};

// Aborts when a check fails.
IniRun runIniInput(const uint8_t* data, size_t size);
