// Opening a drawing as the control's document does (ImportGR with the
// callbacks that build the model, the text hotspots included) against
// ImportGR alone with the same options, through the installed libraries.
// A benchmark, not a test: run it by hand under Wine in the installed prefix.
//   bench_open <file or folder>...
// Each file: best of 7 for both, in milliseconds, and their ratio; then the
// totals.
#include "model_dump_ctrl.h"

#include "document/filter_interface.h"
#include "document/lm_doc_cgm.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// The count is a double, so an open shorter than one millisecond keeps its fraction instead of
// rounding down to zero.
double Milliseconds(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// One instance serves the whole run. ImportAlone passes the same options handle by address in each
// round, and main frees it once after the last file.
struct Filter {
    SetICGMRegFn setICGMReg = nullptr;
    GetFilterInfoFn getFilterInfo = nullptr;
    ImportGRFn importGR = nullptr;
    HGLOBAL options = nullptr;
    char output[MAX_PATH] = {};
};

// The step through void* avoids compiler warnings about casting between unrelated function types.
// Function must match the export's real signature, since nothing here can verify it.
template <typename Function>
Function Bind(HMODULE module, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// ImportGR alone, in the document's options: file mode, no window, no
// background, the first picture. False when it fails.
bool ImportAlone(Filter& filter, const std::string& path)
{
    // Both calls are repeated in each round, so their cost is part of the ImportGR time that main
    // measures.
    filter.setICGMReg(kControlImportKey);
    filter.getFilterInfo(1, kFilterIniName, &filter.options, 0);
    if (auto* block = static_cast<unsigned char*>(GlobalLock(filter.options))) {
        using namespace options_block;
        const int32_t mode = kFileMode, display = kDisplayNone, background = kBackgroundSuppress, picture = 1;
        std::memcpy(block + kImportMode, &mode, 4);
        // The copy below leaves out the terminating zero. The cleared field supplies it.
        std::memset(block + kOutputFile, 0, kPathField);
        std::memcpy(block + kOutputFile, filter.output, std::strlen(filter.output));
        std::memcpy(block + kDisplay, &display, 4);
        std::memcpy(block + kBackgroundMode, &background, 4);
        std::memcpy(block + kPicture, &picture, 4);
        GlobalUnlock(filter.options);
    }
    FilterFileSpec spec{};
    // Equality is refused too, because strcpy writes a terminator: a field of n bytes holds at
    // most n - 1 characters.
    if (path.size() >= sizeof spec.path)
        return false;
    std::strcpy(spec.path, path.c_str());
    FilterPictInfo info{};
    const int32_t result = filter.importGR(nullptr, &spec, &info, filter.options);
    // The metafile is released whatever the result, so repeated rounds do not pile up GDI handles.
    // This happens inside the timed span.
    if (info.metafile)
        DeleteEnhMetaFile(info.metafile);
    return result == 0;
}

// A path that is not a folder, even a missing one, is returned unchanged and so still gets a row
// in the table. A folder yields its direct .cgm entries, without descending into subfolders.
std::vector<std::string> Files(const std::string& argument)
{
    std::vector<std::string> files;
    const DWORD attributes = GetFileAttributesA(argument.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so the directory test alone would take a missing
    // path for a folder.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        files.push_back(argument);
        return files;
    }
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((argument + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return files;
    // FindFirstFileA has already delivered one entry, so the body runs before the first
    // FindNextFileA.
    do {
        std::string name = found.cFileName;
        std::string lower = name;
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        // The length test keeps compare in range and skips a file named just ".cgm". "A.CGM"
        // matches through its lowered copy but is listed with its own spelling.
        if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".cgm") == 0)
            files.push_back(argument + "\\" + name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(files.begin(), files.end());
    return files;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_open <file or folder>...\n");
        return 2;
    }
    CommLMApp app;
    ModelDumpCtrl ctrl;
    const CString install = ctrl.GetInstallPath();
    HMODULE module = LoadLibraryA(install + "\\gravfilt.dll");
    if (!module) {
        std::fprintf(stderr, "bench_open: no filter in '%s'\n", static_cast<const char*>(install));
        return 1;
    }
    Filter filter;
    filter.setICGMReg = Bind<SetICGMRegFn>(module, "SetICGMReg");
    filter.getFilterInfo = Bind<GetFilterInfoFn>(module, "GetFilterInfo");
    filter.importGR = Bind<ImportGRFn>(module, "ImportGR");
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    // With 0 as the unique number, the call also creates the file, which is why it is deleted at
    // the end.
    GetTempFileNameA(folder, "bop", 0, filter.output);
    // The document lives as long as the control: its libraries are bound once.
    auto* document = new CLmDocCgm(&ctrl);

    double totalAlone = 0, totalOpen = 0;
    std::printf("%-56s %10s %10s %10s %7s\n", "file", "bytes", "ImportGR", "open", "ratio");
    for (int a = 1; a < argc; ++a)
        for (const std::string& path : Files(argv[a])) {
            double alone = 1e30, open = 1e30;
            bool ok = true;
            // Both measurements alternate within a round, so a slow spell of the machine tends to
            // touch both. Taking the minimum drops the disturbed rounds.
            for (int round = 0; round < 7; ++round) {
                auto start = Clock::now();
                // ImportAlone stands left of && so that it runs even after a failed round. The
                // other way round it would be skipped, and a time near zero would win the minimum.
                ok = ImportAlone(filter, path) && ok;
                alone = std::min(alone, Milliseconds(start));
                ctrl.SetDocumentUrl(path.c_str());
                // The clock restarts here so that setting the URL counts towards neither time.
                start = Clock::now();
                document->OnOpenDocument(path.c_str());
                open = std::min(open, Milliseconds(start));
                ok = ok && document->GetMetafile() != nullptr;
            }
            WIN32_FILE_ATTRIBUTE_DATA data{};
            GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
            // Without a separator, find_last_of gives npos, and npos + 1 wraps to 0, so the whole
            // path is printed.
            const size_t slash = path.find_last_of("\\/");
            std::printf("%-56s %10lu %10.2f %10.2f %7.3f%s\n", path.substr(slash + 1).c_str(),
                        static_cast<unsigned long>(data.nFileSizeLow), alone, open, open / alone,
                        ok ? "" : "  (failed)");
            // The total ratio weighs files by their time: 10 against 20 ms and 90 against 99 ms
            // give 119 / 100 = 1.19, not the mean of 2.0 and 1.1.
            totalAlone += alone;
            totalOpen += open;
        }
    std::printf("%-56s %10s %10.2f %10.2f %7.3f\n", "total", "", totalAlone, totalOpen, totalOpen / totalAlone);
    // The document was built on ctrl's address, so it is released while ctrl still exists.
    document->ExternalRelease();
    GlobalFree(filter.options);
    DeleteFileA(filter.output);
    FreeLibrary(module);
    return 0;
}
