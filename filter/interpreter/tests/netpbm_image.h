// The Netpbm images the raster fixtures are made from (PPM P6, PBM P4), to
// compare decoded tiles and imported pictures with their source.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "test_files.h"

namespace testfiles {

struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;   // 0xRRGGBB, or 1 black / 0 white
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The image, or an empty one (width 0) when the file is not a whole P6 or
// P4 image.
inline Image readNetpbm(const std::string& path)
{
    const std::vector<uint8_t> b = readAll(path);
    // The header is text at the start; sscanf reads a terminated copy.
    const std::string header(b.begin(), b.begin() + std::min<size_t>(b.size(), 64));
    Image im;
    char kind = 0;
    int consumed = 0, maxval = 0;
    if (std::sscanf(header.c_str(), "P%c %d %d%n", &kind, &im.width, &im.height, &consumed) < 3 ||
        (kind != '4' && kind != '6') || im.width <= 0 || im.height <= 0 || im.width > 65535 || im.height > 65535)
        return {};
    size_t at = size_t(consumed);
    if (kind == '6') {
        if (std::sscanf(header.c_str() + at, " %d%n", &maxval, &consumed) < 1)
            return {};
        at += size_t(consumed);
    }
    // One whitespace byte ends the header; the pixels may start with any byte.
    ++at;
    const size_t rowBytes = kind == '6' ? size_t(im.width) * 3 : (size_t(im.width) + 7) / 8;
    if (at > b.size() || (b.size() - at) / rowBytes < size_t(im.height))
        return {};
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            const uint8_t* row = b.data() + at + size_t(y) * rowBytes;
            im.pixels.push_back(kind == '6' ? uint32_t(row[3 * x] << 16 | row[3 * x + 1] << 8 | row[3 * x + 2])
                                            : uint32_t((row[x >> 3] >> (7 - (x & 7))) & 1));
        }
    return im;
}

}  // namespace testfiles
