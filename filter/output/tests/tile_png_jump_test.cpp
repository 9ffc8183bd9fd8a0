// An interlaced PNG tile is read whole before it is written; when libpng
// fails inside it and jumps back, nothing the decoding allocated stays
// behind (the sanitizer's leak check sees the rest).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "output/raster/tile_images.h"
#include "interpreter/records/console.h"
#include "test_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t crc32Of(const uint8_t* p, size_t n)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

void be32(Bytes& b, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(uint8_t(v >> s));
}

void chunk(Bytes& png, const char* type, const Bytes& data)
{
    be32(png, uint32_t(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    png.insert(png.end(), typed.begin(), typed.end());
    be32(png, crc32Of(typed.data(), typed.size()));
}

void quiet(const char*) {}

}  // namespace

TEST(TilePngJump, AnInterlacedTileFailingInsideItsImageKeepsNothing)
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    be32(header, 16);
    be32(header, 16);
    header.insert(header.end(), {8, 2, 0, 0, 1});   // 8-bit RGB, Adam7
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", Bytes(32, 0x5A));             // not a zlib stream
    chunk(png, "IEND", {});
    const std::string in = testfiles::writeTemp("interlaced-bad.png", png);
    const std::string raw = testfiles::tempPath("interlaced-bad.raw");
    const ConsoleSink earlier = setConsoleSink(quiet);
    int32_t rowBytes = -1;
    const int result = readPngTile(in.c_str(), raw.c_str(), &rowBytes, 1 << 20);
    setConsoleSink(earlier);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(rowBytes, 0);
    std::remove(in.c_str());
    std::remove(raw.c_str());
}
