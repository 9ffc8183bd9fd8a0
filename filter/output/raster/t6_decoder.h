// ITU-T T.6 (Group 4 facsimile) decoding of bitonal tiles into bit maps.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int T6Invalid = -99;

// Decodes `dataBytes` bytes of T.6 data into `height` rows of `width` bits,
// one row after the other without alignment, most significant bit first,
// 1 black. `output` holds *outputSize bytes and must be zeroed by the caller.
// 0: *outputSize becomes the bytes the rows fill; T6Invalid: an invalid
// code, data that ends inside a row, or rows that do not fit the output.
int decodeT6(const uint8_t* data, size_t dataBytes, int32_t width, int32_t height, uint8_t* output,
             size_t* outputSize);
