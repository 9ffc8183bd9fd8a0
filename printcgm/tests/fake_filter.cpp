// A stand-in Gravfilt.dll for the program's own tests: it logs what the
// program hands it and turns a one-line text "drawing" into a metafile.
//   rect <left> <top> <right> <bottom>   a black filled rectangle
//   empty                                a metafile with nothing drawn
//   fail <code>                          ImportGR answers <code>
// The log file is named by the environment variable PRINTCGM_FAKE_LOG.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
// Set when the library is loaded. With a null handle GetModuleFileNameA would name the program
// instead of this library, and the tests could not tell which copy was loaded.
HMODULE self = nullptr;

// Opens and closes the file for each line, so a line is on disk before the filter goes on, and
// appends, so the calls of one run stay in order. Without the variable nothing is logged.
void Log(const std::string& line)
{
    char path[MAX_PATH] = {};
    if (GetEnvironmentVariableA("PRINTCGM_FAKE_LOG", path, MAX_PATH) == 0)
        return;
    if (FILE* f = std::fopen(path, "ab")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

// Used by GetFilterInfo alone, as Int32At is by ImportGR; the builds that leave one export out
// would otherwise warn about an unused function.
[[maybe_unused]] std::string ModulePath()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(self, path, MAX_PATH);
    return path;
}

// Copies the bytes because some fields are not aligned: offset 1762, for one, is no multiple of 4.
[[maybe_unused]] int32_t Int32At(const uint8_t* b, size_t at)
{
    int32_t v;
    std::memcpy(&v, b + at, 4);
    return v;
}
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD, LPVOID)
{
    self = instance;
    return TRUE;
}

#ifndef FAKE_WITHOUT_GETFILTERINFO
// Logs the call first, whatever the arguments. It allocates options only for the expected name and
// an empty handle, and answers 0 only when that allocation fails. The block is left to the caller;
// nothing here frees it.
extern "C" __declspec(dllexport) int32_t WINAPI GetFilterInfo(int16_t version, const char* iniName,
                                                              HGLOBAL* options, uint32_t flags)
{
    Log("GetFilterInfo version=" + std::to_string(version) + " ini=" + (iniName ? iniName : "(null)") +
        " flags=" + std::to_string(flags) + " module=" + ModulePath());
    if (iniName && std::strcmp(iniName, "VUROZEV") == 0 && options && !*options) {
        *options = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 2238);
        if (!*options)
            return 0;
        // Registry-like values that the program must overwrite.
        auto* b = static_cast<uint8_t*>(GlobalLock(*options));
        int32_t display = 0, background = 1, picture = 1;
        std::memcpy(b + 1762, &display, 4);
        std::memcpy(b + 1754, &background, 4);
        std::memcpy(b + 1744, &picture, 4);
        std::strcpy(reinterpret_cast<char*>(b + 261), "c:\\lm_font.cfg");
        GlobalUnlock(*options);
    }
    return 2;
}
#endif

#ifndef FAKE_WITHOUT_IMPORTGR
// Logs the options, then carries out the one command in the drawing. It returns 0 with a metafile
// handle in pictInfo, or a non-zero code with pictInfo untouched.
extern "C" __declspec(dllexport) int32_t WINAPI ImportGR(HDC, void* fileSpec, void* pictInfo, HGLOBAL options)
{
    const char* name = static_cast<const char*>(fileSpec) + 8;
    auto* b = static_cast<uint8_t*>(GlobalLock(options));
    if (!b) {
        Log("ImportGR without options");
        return 5311;
    }
    // A copy, because the path is still needed for the metafile after the options are unlocked.
    std::string outputFile(reinterpret_cast<const char*>(b + 4));
    char line[1200];
    uint32_t pictureName;
    std::memcpy(&pictureName, b + 2222, 4);
    std::snprintf(line, sizeof(line),
                  "ImportGR mode=%d out=%s fontmap=%s display=%d background=%d picture=%d name=%u cgm=%s "
                  "size=%u",
                  int(Int32At(b, 0)), outputFile.c_str(), reinterpret_cast<const char*>(b + 261),
                  int(Int32At(b, 1762)), int(Int32At(b, 1754)), int(Int32At(b, 1744)), pictureName, name,
                  unsigned(GlobalSize(options)));
    GlobalUnlock(options);
    Log(line);

    char command[64] = {};
    long l = 0, t = 0, r = 0, bt = 0;
    FILE* f = std::fopen(name, "rb");
    if (!f)
        return 5813;
    // The number of fields read tells the commands apart: "rect 0 0 2000 1000" gives 5, "fail
    // 5383" gives 2 and "empty" gives 1. Anything that is neither a full rect nor a fail ends as
    // an empty metafile.
    int n = std::fscanf(f, "%63s %ld %ld %ld %ld", command, &l, &t, &r, &bt);
    std::fclose(f);
    if (n >= 2 && std::strcmp(command, "fail") == 0)
        return int32_t(l);
    HDC dc = CreateEnhMetaFileA(nullptr, outputFile.c_str(), nullptr, nullptr);
    if (!dc)
        return 5311;
    if (n == 5 && std::strcmp(command, "rect") == 0) {
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        SelectObject(dc, GetStockObject(NULL_PEN));
        Rectangle(dc, int(l), int(t), int(r), int(bt));
    }
    HENHMETAFILE hmf = CloseEnhMetaFile(dc);
    if (!hmf)
        return 5311;
    // The handle goes into the first bytes of the caller's structure. It stays open, and both it
    // and the file on disk are the caller's to clean up.
    std::memcpy(pictInfo, &hmf, sizeof(hmf));
    return 0;
}
#endif
