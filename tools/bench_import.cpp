// Imports metafiles through Gravfilt.dll and re-records each result through
// plain GDI (PlayEnhMetaFile into a new metafile), the floor no import can
// beat, in the same process. A benchmark, not a test: run it by hand under Wine.
//   bench_import <Gravfilt.dll> <file or folder>...
// Each file: best of 3 imports and best of 3 re-recordings; then the totals,
// the fixed cost (a one-polyline file imported after the first import of the
// process), the peak working set of the first import and that of the floor:
// a second process re-records the first file's metafile, loaded from disk.
// Each file's line ends with a hash of its metafile's bytes, to compare the
// records of two builds. The server round trip is timed first: Wine's costs
// follow it, and it varies with the machine's load.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cgm_builder.h"
#include "records_hash.h"

namespace {
using GetFilterInfoFn = int32_t(WINAPI*)(int16_t, const char*, HGLOBAL*, uint32_t);
using ImportGRFn = int32_t(WINAPI*)(HDC, void*, void*, HGLOBAL);
using Clock = std::chrono::steady_clock;

GetFilterInfoFn g_getFilterInfo;
ImportGRFn g_importGR;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

struct Timing {
    double import = 1e30, floor = 1e30;
    unsigned records = 0, bytes = 0;
    uint64_t hash = 0;
};

PROCESS_MEMORY_COUNTERS memoryCounters()
{
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    return memory;
}

double peakWorkingSetMb() { return double(memoryCounters().PeakWorkingSetSize) / (1 << 20); }
double workingSetMb() { return double(memoryCounters().WorkingSetSize) / (1 << 20); }

// Microseconds of one request to the Wine server (an event set), best of 5
// rounds.
double serverRoundTripUs()
{
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        auto start = Clock::now();
        for (int i = 0; i < 1000; ++i)
            SetEvent(event);
        best = std::min(best, seconds(start) * 1e3);
    }
    CloseHandle(event);
    return best;
}

// The peak after the process's first import of a real file, before any
// re-recording adds a second metafile.
double g_peakAfterFirstImport = -1;

// One import, Display 3 (no window); the metafile handle or null.
HENHMETAFILE importOnce(const std::string& path, double& took)
{
    HGLOBAL options = nullptr;
    g_getFilterInfo(2, "VUROZEV", &options, 0);
    if (auto* block = static_cast<uint8_t*>(GlobalLock(options))) {
        int32_t display = 3;
        std::memcpy(block + 1762, &display, 4);
        GlobalUnlock(options);
    }
    std::vector<uint8_t> spec(8 + MAX_PATH, 0);
    std::snprintf(reinterpret_cast<char*>(spec.data()) + 8, MAX_PATH, "%s", path.c_str());
    uint8_t pict[36] = {};
    auto start = Clock::now();
    int32_t result = g_importGR(nullptr, spec.data(), pict, options);
    took = seconds(start);
    GlobalFree(options);
    if (result != 0) {
        std::fprintf(stderr, "%s: ImportGR %d\n", path.c_str(), int(result));
        return nullptr;
    }
    HENHMETAFILE metafile;
    std::memcpy(&metafile, pict, sizeof metafile);
    return metafile;
}

double rerecord(HENHMETAFILE metafile, ENHMETAHEADER& header)
{
    GetEnhMetaFileHeader(metafile, sizeof header, &header);
    auto start = Clock::now();
    RECT frame = {header.rclFrame.left, header.rclFrame.top, header.rclFrame.right, header.rclFrame.bottom};
    HDC recorder = CreateEnhMetaFileA(nullptr, nullptr, &frame, nullptr);
    RECT bounds = {header.rclBounds.left, header.rclBounds.top, header.rclBounds.right, header.rclBounds.bottom};
    PlayEnhMetaFile(recorder, metafile, &bounds);
    DeleteEnhMetaFile(CloseEnhMetaFile(recorder));
    return seconds(start);
}

// The second process: re-records a metafile file once and prints what the
// recording added to the working set at its peak.
int replayPeak(const char* path)
{
    HENHMETAFILE metafile = GetEnhMetaFileA(path);
    if (!metafile) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    ENHMETAHEADER header = {};
    GetEnhMetaFileHeader(metafile, sizeof header, &header);
    {
        // Every page of the source is touched, as the import's result is.
        std::vector<uint8_t> bits(header.nBytes);
        GetEnhMetaFileBits(metafile, header.nBytes, bits.data());
    }
    double before = workingSetMb();
    rerecord(metafile, header);
    DeleteEnhMetaFile(metafile);
    std::printf("floor peak working set: %.1f MB, %.1f MB above the %.1f MB before the re-recording "
                "(metafile %.1f MB)\n",
                peakWorkingSetMb(), peakWorkingSetMb() - before, before, double(header.nBytes) / (1 << 20));
    return 0;
}

// Saves the file's metafile and runs replayPeak on it in a new process.
void measureFloorPeak(const std::string& file)
{
    double took = 0;
    HENHMETAFILE metafile = importOnce(file, took);
    if (!metafile)
        return;
    char dir[MAX_PATH], path[MAX_PATH], self[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    GetTempFileNameA(dir, "bch", 0, path);
    HENHMETAFILE saved = CopyEnhMetaFileA(metafile, path);
    DeleteEnhMetaFile(metafile);
    if (!saved || !GetModuleFileNameA(nullptr, self, MAX_PATH)) {
        DeleteFileA(path);
        return;
    }
    DeleteEnhMetaFile(saved);
    std::string command = std::string("\"") + self + "\" --replay-peak \"" + path + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::fflush(stdout);
    if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    DeleteFileA(path);
}

bool measure(const std::string& path, Timing& t)
{
    for (int run = 0; run < 3; ++run) {
        double took = 0;
        HENHMETAFILE metafile = importOnce(path, took);
        if (!metafile)
            return false;
        if (g_peakAfterFirstImport < 0)
            g_peakAfterFirstImport = peakWorkingSetMb();
        if (run == 0)
            t.hash = recordsHash(metafile);
        ENHMETAHEADER header = {};
        double floor = rerecord(metafile, header);
        DeleteEnhMetaFile(metafile);
        t.import = std::min(t.import, took);
        t.floor = std::min(t.floor, floor);
        t.records = unsigned(header.nRecords);
        t.bytes = unsigned(header.nBytes);
    }
    return true;
}

void addFiles(const std::string& arg, std::vector<std::string>& files)
{
    DWORD attributes = GetFileAttributesA(arg.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        files.push_back(arg);
        return;
    }
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((arg + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::string> names;
    do {
        std::string name = found.cFileName;
        std::string lower = name;
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && lower.size() > 4 &&
            lower.compare(lower.size() - 4, 4, ".cgm") == 0)
            names.push_back(arg + "\\" + name);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    std::sort(names.begin(), names.end());
    files.insert(files.end(), names.begin(), names.end());
}

std::string onePolylineFile()
{
    BinaryCgm m;
    BinaryCgm::Bytes line;
    for (int v : {0, 0, 1000, 1000})
        BinaryCgm::i16(line, v);
    m.beginMetafile("fixed cost").version(1).beginPicture("one").beginPictureBody();
    m.element(4, 1, line);
    m.endPicture().endMetafile();
    char dir[MAX_PATH], path[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    GetTempFileNameA(dir, "bch", 0, path);
    FILE* out = std::fopen(path, "wb");
    if (out) {
        std::fwrite(m.data.data(), 1, m.data.size(), out);
        std::fclose(out);
    }
    return path;
}
}

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--replay-peak") == 0)
        return replayPeak(argv[2]);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_import <Gravfilt.dll> <file or folder>...\n");
        return 2;
    }
    HMODULE filter = LoadLibraryA(argv[1]);
    g_getFilterInfo = filter ? reinterpret_cast<GetFilterInfoFn>(GetProcAddress(filter, "GetFilterInfo")) : nullptr;
    g_importGR = filter ? reinterpret_cast<ImportGRFn>(GetProcAddress(filter, "ImportGR")) : nullptr;
    if (!g_getFilterInfo || !g_importGR) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    std::vector<std::string> files;
    for (int i = 2; i < argc; ++i)
        addFiles(argv[i], files);

    std::printf("server round trip: %.1f us\n", serverRoundTripUs());
    std::string small = onePolylineFile();
    double first = 0;
    if (HENHMETAFILE m = importOnce(small, first))
        DeleteEnhMetaFile(m);
    Timing fixed;
    measure(small, fixed);
    DeleteFileA(small.c_str());
    g_peakAfterFirstImport = -1;
    double peakBefore = peakWorkingSetMb();

    double totalImport = 0, totalFloor = 0;
    unsigned firstBytes = 0;
    int failed = 0;
    for (const std::string& file : files) {
        Timing t;
        if (!measure(file, t)) {
            ++failed;
            continue;
        }
        totalImport += t.import;
        totalFloor += t.floor;
        if (&file == &files.front())
            firstBytes = t.bytes;
        std::printf("%-60s %7u records  ImportGR %8.2f ms  floor %8.2f ms  ratio %5.2f  %016llx\n",
                    file.substr(file.find_last_of("\\/") + 1).c_str(), t.records, t.import * 1e3, t.floor * 1e3,
                    t.import / t.floor, static_cast<unsigned long long>(t.hash));
    }
    std::printf("total: %zu files (%d failed)  ImportGR %.1f ms  floor %.1f ms  ratio %.2f\n", files.size(), failed,
                totalImport * 1e3, totalFloor * 1e3, totalFloor > 0 ? totalImport / totalFloor : 0.0);
    std::printf("fixed cost: first import %.2f ms, later imports %.2f ms (one polyline; floor %.2f ms)\n", first * 1e3,
                fixed.import * 1e3, fixed.floor * 1e3);
    if (!files.empty())
        std::printf("peak working set: %.1f MB before the files, %.1f MB after the first import of %s "
                    "(its metafile %.1f MB)\n",
                    peakBefore, g_peakAfterFirstImport, files.front().c_str(), double(firstBytes) / (1 << 20));
    if (!files.empty())
        measureFloorPeak(files.front());
    return failed ? 1 : 0;
}
