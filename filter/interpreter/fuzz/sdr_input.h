// One fuzz input through the structured data record reader as an element
// handler or host drives it: a 4-byte prefix chooses the metafile
// precisions the members decode with, the rest is the record. Every member
// is read with the getter of its type (a nested record is read in turn),
// and with another type's getter where the prefix asks.
//
// Prefix bytes:
//   0  integer precision: 16, 8, 24 or 32 by the low 2 bits; bit 2 VDC real
//   1  real precision: fixed 32, fixed 64, floating 32 or 64 by the low 2 bits
//   2  index precision by bits 0-1, colour precision by bits 2-3 (16, 8, 24, 32)
//   3  1: the read_ forms into fixed buffers, 2: one getter of another type
//      per member
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t SdrInputPrefixSize = 4;

struct SdrRun {
    int members = 0;    // members read
    int messages = 0;   // texts through the console function
};

// scratch: a path prefix for the small metafile that sets the precisions
// (a scratch file that cannot be written aborts).
SdrRun runSdrInput(const uint8_t* data, size_t size, const std::string& scratch);
