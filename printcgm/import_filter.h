// The filter library Gravfilt.dll, loaded at run time and bound by name, and
// the translation of the CGM file into a temporary metafile file.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

using GetFilterInfoProc = int32_t(WINAPI*)(int16_t version, const char* iniName, HGLOBAL* options,
                                           uint32_t flags);
using ImportGRProc = int32_t(WINAPI*)(HDC printIC, void* fileSpec, void* pictInfo, HGLOBAL options);

struct ImportFilter {
    HMODULE module = nullptr;
    std::string directory; // with a trailing backslash
    GetFilterInfoProc getFilterInfo = nullptr;
    ImportGRProc importGR = nullptr;

    ImportFilter() = default;
    ImportFilter(const ImportFilter&) = delete;
    ImportFilter& operator=(const ImportFilter&) = delete;
    ~ImportFilter();
};

// The registry's install directory, then the program's own directory; never
// the current directory, where a library lying beside a drawing would run.
bool LoadImportFilter(ImportFilter& filter);

// The temporary metafile file; removed when the program ends.
class TempMetafile {
public:
    TempMetafile() = default;
    TempMetafile(const TempMetafile&) = delete;
    TempMetafile& operator=(const TempMetafile&) = delete;
    ~TempMetafile();
    const std::string& path() const { return path_; }
    void adopt(const std::string& path) { path_ = path; }

private:
    std::string path_;
};

bool ImportCgmToEmf(const ImportFilter& filter, const std::string& cgmFile, TempMetafile& metafile);

// Directory + (a backslash when missing) + file name.
std::string JoinPath(const std::string& directory, const std::string& file);
