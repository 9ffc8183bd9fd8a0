// Times ImportGR on tile arrays: JPEG tiles (a grid of baseline JPEG files)
// and one bitonal T.6 tile (raw Group 4 strip bytes). A benchmark, not a
// test: tools/bench_tiles.sh makes the inputs with cjpeg and tiffcp and
// times djpeg and tiffcp on the same data. The records hash compares the
// metafiles of two builds.
//   bench_tiles <Gravfilt.dll> jpeg <tiles per side> <cells per tile> <file0.jpg> ...
//   bench_tiles <Gravfilt.dll> t6 <width> <height> <strip.g4>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "records_hash.h"
#include "tile_array_writer.h"

namespace {
using GetFilterInfoFn = int32_t(WINAPI*)(int16_t, const char*, HGLOBAL*, uint32_t);
using ImportGRFn = int32_t(WINAPI*)(HDC, void*, void*, HGLOBAL);
using Clock = std::chrono::steady_clock;

std::vector<uint8_t> readFile(const char* path)
{
    std::vector<uint8_t> data;
    FILE* in = std::fopen(path, "rb");
    if (!in)
        return data;
    uint8_t buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        data.insert(data.end(), buffer, buffer + n);
    std::fclose(in);
    return data;
}

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: bench_tiles <Gravfilt.dll> jpeg <tiles per side> <cells per tile> <files...>\n"
                             "       bench_tiles <Gravfilt.dll> t6 <width> <height> <strip.g4>\n");
        return 2;
    }
    HMODULE filter = LoadLibraryA(argv[1]);
    auto getFilterInfo = filter ? reinterpret_cast<GetFilterInfoFn>(GetProcAddress(filter, "GetFilterInfo")) : nullptr;
    auto importGR = filter ? reinterpret_cast<ImportGRFn>(GetProcAddress(filter, "ImportGR")) : nullptr;
    if (!getFilterInfo || !importGR) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    const bool jpeg = std::string(argv[2]) == "jpeg";
    const int a = std::atoi(argv[3]), b = std::atoi(argv[4]);
    std::vector<std::vector<uint8_t>> tiles;
    for (int k = 5; k < argc; ++k) {
        tiles.push_back(readFile(argv[k]));
        if (tiles.back().empty()) {
            std::fprintf(stderr, "cannot read %s\n", argv[k]);
            return 1;
        }
    }
    // One VDC unit a cell; tiles of `b` cells, `a` to a side (JPEG), or one
    // tile of a x b cells (T.6).
    const int side = jpeg ? a * b : a;
    const int high = jpeg ? a * b : b;
    if (side > 32767 || high > 32767)
        return 2;
    const std::vector<uint8_t> cgm = tilewriter::picture(side > high ? side : high, [&](BinaryCgm& m) {
        if (jpeg) {
            tilewriter::beginTileArray(m, {0, high, 0, 1, a, a, b, b, 1, 1, 0, 0, side, high});
            for (const auto& t : tiles)
                tilewriter::tile(m, 7, 0, 8, t);
        } else {
            tilewriter::beginTileArray(m, {0, high, 0, 1, 1, 1, side, high, 1, 1, 0, 0, side, high});
            tilewriter::bitonalTile(m, 2, 1, {120, 120, 120}, {0, 0, 0}, tiles[0]);
        }
        tilewriter::endTileArray(m);
    });
    const char* path = "bench_tiles.cgm";
    FILE* out = std::fopen(path, "wb");
    if (!out || std::fwrite(cgm.data(), 1, cgm.size(), out) != cgm.size())
        return 1;
    std::fclose(out);

    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
        HGLOBAL options = nullptr;
        getFilterInfo(2, "VUROZEV", &options, 0);
        auto* block = static_cast<uint8_t*>(GlobalLock(options));
        int32_t display = 3;
        std::memcpy(block + 1762, &display, 4);
        GlobalUnlock(options);
        std::vector<uint8_t> spec(8 + MAX_PATH, 0);
        std::snprintf(reinterpret_cast<char*>(spec.data()) + 8, MAX_PATH, "%s", path);
        uint8_t pict[24] = {};
        const auto start = Clock::now();
        const int32_t result = importGR(nullptr, spec.data(), pict, options);
        const double took = seconds(start);
        GlobalFree(options);
        if (result != 0) {
            std::fprintf(stderr, "ImportGR: %d\n", int(result));
            return 1;
        }
        HENHMETAFILE metafile;
        std::memcpy(&metafile, pict, sizeof metafile);
        ENHMETAHEADER header = {};
        GetEnhMetaFileHeader(metafile, sizeof header, &header);
        if (run == 0)
            std::printf("metafile: %u records, %u bytes, records hash %016llx\n", unsigned(header.nRecords),
                        unsigned(header.nBytes), static_cast<unsigned long long>(recordsHash(metafile)));
        DeleteEnhMetaFile(metafile);
        if (took < best)
            best = took;
    }
    std::remove(path);
    std::printf("%s %dx%d: ImportGR %.3f s (best of 3), CGM %.1f MB\n", jpeg ? "JPEG" : "T.6", side, high, best,
                double(cgm.size()) / (1 << 20));
    return 0;
}
