// Imports a large generated metafile through Gravfilt.dll and re-records the
// result through plain GDI (PlayEnhMetaFile into a new metafile), the floor
// no import can beat. A benchmark, not a test: run it by hand under Wine.
//   bench_import <Gravfilt.dll> [megabytes]
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cgm_builder.h"

namespace {
using GetFilterInfoFn = int32_t(WINAPI*)(int16_t, const char*, HGLOBAL*, uint32_t);
using ImportGRFn = int32_t(WINAPI*)(HDC, void*, void*, HGLOBAL);
using Clock = std::chrono::steady_clock;

std::vector<uint8_t> makeMetafile(size_t megabytes)
{
    BinaryCgm m;
    BinaryCgm::Bytes extent;
    for (int v : {0, 0, 32000, 32000})
        BinaryCgm::i16(extent, v);
    m.beginMetafile("benchmark").version(1).beginPicture("big").element(2, 6, extent).beginPictureBody();
    BinaryCgm::Bytes polyline, polygon, colour;
    for (int i = 0; i < 100; ++i) {
        BinaryCgm::i16(polyline, (i * 37) % 30000);
        BinaryCgm::i16(polyline, (i * 91) % 30000);
    }
    for (int i = 0; i < 50; ++i) {
        BinaryCgm::i16(polygon, (i * 53) % 30000);
        BinaryCgm::i16(polygon, (i * 17) % 30000);
    }
    for (int k = 0; m.data.size() < (megabytes << 20); ++k) {
        colour.assign(1, uint8_t(k & 0x3F));
        m.element(5, 4, colour);     // LINE COLOUR
        m.element(4, 1, polyline);   // POLYLINE
        m.element(5, 23, colour);    // FILL COLOUR
        m.element(4, 7, polygon);    // POLYGON
    }
    m.endPicture().endMetafile();
    return m.data;
}

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_import <Gravfilt.dll> [megabytes]\n");
        return 2;
    }
    size_t megabytes = argc > 2 ? size_t(std::atoi(argv[2])) : 20;
    HMODULE filter = LoadLibraryA(argv[1]);
    auto getFilterInfo = filter ? reinterpret_cast<GetFilterInfoFn>(GetProcAddress(filter, "GetFilterInfo")) : nullptr;
    auto importGR = filter ? reinterpret_cast<ImportGRFn>(GetProcAddress(filter, "ImportGR")) : nullptr;
    if (!getFilterInfo || !importGR) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> data = makeMetafile(megabytes);
    const char* path = "bench_import.cgm";
    FILE* out = std::fopen(path, "wb");
    if (!out || std::fwrite(data.data(), 1, data.size(), out) != data.size())
        return 1;
    std::fclose(out);

    double bestImport = 1e30, bestFloor = 1e30;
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
        auto start = Clock::now();
        int32_t result = importGR(nullptr, spec.data(), pict, options);
        double importTime = seconds(start);
        GlobalFree(options);
        if (result != 0) {
            std::fprintf(stderr, "ImportGR: %d\n", int(result));
            return 1;
        }
        HENHMETAFILE metafile;
        std::memcpy(&metafile, pict, sizeof metafile);
        ENHMETAHEADER header = {};
        GetEnhMetaFileHeader(metafile, sizeof header, &header);
        start = Clock::now();
        RECT frame = {header.rclFrame.left, header.rclFrame.top, header.rclFrame.right, header.rclFrame.bottom};
        HDC recorder = CreateEnhMetaFileA(nullptr, nullptr, &frame, nullptr);
        RECT bounds = {header.rclBounds.left, header.rclBounds.top, header.rclBounds.right, header.rclBounds.bottom};
        PlayEnhMetaFile(recorder, metafile, &bounds);
        HENHMETAFILE again = CloseEnhMetaFile(recorder);
        double floorTime = seconds(start);
        if (run == 0)
            std::printf("metafile: %u records, %u bytes\n", unsigned(header.nRecords), unsigned(header.nBytes));
        DeleteEnhMetaFile(again);
        DeleteEnhMetaFile(metafile);
        if (importTime < bestImport)
            bestImport = importTime;
        if (floorTime < bestFloor)
            bestFloor = floorTime;
    }
    std::remove(path);
    double mb = double(data.size()) / (1 << 20);
    std::printf("%.1f MB: ImportGR %.3f s, re-recording %.3f s, ratio %.2f\n", mb, bestImport, bestFloor,
                bestImport / bestFloor);
    return 0;
}
