// A splitter of our own for binary CGM files, apart from the filter's
// reader, so tests can check the filter and its hosts against it.
#pragma once

#include <cstdint>
#include <vector>

struct RawElement {
    int cls;
    int id;
    std::vector<uint8_t> params;  // partitions joined
};

// The elements in file order, up to END METAFILE or where the bytes end.
std::vector<RawElement> rawElements(const std::vector<uint8_t>& file);
