/*
 * Finds and loads the import library, binds its two entry points and has it translate a CGM file
 * into a temporary metafile file. LoadImportFilter must succeed first, since ImportCgmToEmf calls
 * through the pointers it fills and uses the directory it stores for the options block. The
 * library handle and the temporary file are released by the destructors of ImportFilter and
 * TempMetafile, so error paths need no cleanup for them.
 */
#include "import_filter.h"

#include <cstring>
#include <vector>

#include "messages.h"
#include "options_block.h"

namespace {
const char* const FilterFileName = "Gravfilt.dll";

bool EndsWithSeparator(const std::string& directory)
{
    return !directory.empty() && (directory.back() == '\\' || directory.back() == '/');
}

std::string WithSeparator(const std::string& directory)
{
    return EndsWithSeparator(directory) ? directory : directory + "\\";
}

std::string InstallPath()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tervano\\Lumeno", 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return {};
    char buffer[MAX_PATH + 1] = {};
    DWORD type = 0;
    // The buffer is one byte longer than the size offered, so the text stays zero-terminated even
    // if the stored value lacks its terminator.
    DWORD size = MAX_PATH;
    LONG rc = RegQueryValueExA(key, "Install Path", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return {};
    // size counts a stored terminator too; strnlen cuts the text at the first zero.
    return std::string(buffer, strnlen(buffer, size));
}

std::string ProgramDirectory()
{
    char buffer[MAX_PATH + 1] = {};
    DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    // A result equal to the buffer size means the path was cut.
    if (n == 0 || n >= MAX_PATH)
        return {};
    std::string path(buffer, n);
    size_t slash = path.find_last_of('\\');
    // Keeps the last backslash, so a file name can be appended directly: C:\App\x.exe gives
    // C:\App\.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Dependencies of the library are looked up beside it, not beside the caller.
HMODULE LoadFrom(const std::string& path)
{
    return LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// The handle that ImportGR gives back belongs to the caller.
void ReleasePictureMetafile(const uint8_t* pictInfo)
{
    HENHMETAFILE handle = nullptr;
    // Copied bytewise because a byte buffer need not be aligned for a handle.
    std::memcpy(&handle, pictInfo, sizeof(handle));
    if (handle)
        DeleteEnhMetaFile(handle);
}
}

std::string JoinPath(const std::string& directory, const std::string& file)
{
    return WithSeparator(directory) + file;
}

ImportFilter::~ImportFilter()
{
    if (module)
        FreeLibrary(module);
}

// When an entry point is not found, the module stays in filter and its destructor unloads it.
bool LoadImportFilter(ImportFilter& filter)
{
    std::string install = InstallPath();
    if (!install.empty()) {
        std::string path = JoinPath(install, FilterFileName);
        filter.module = LoadFrom(path);
        if (filter.module)
            filter.directory = WithSeparator(install);
        else
            ReportWarning("Cannot load library: %s", path.c_str());
    }
    // Reached without an install path or after the warning above; only when this second place
    // fails too is it an error.
    if (!filter.module) {
        std::string own = ProgramDirectory();
        if (!own.empty())
            filter.module = LoadFrom(own + FilterFileName);
        if (!filter.module) {
            ReportError("Cannot locate Gravfilt.dll");
            return false;
        }
        filter.directory = own;
    }
    filter.importGR = reinterpret_cast<ImportGRProc>(
        reinterpret_cast<void*>(GetProcAddress(filter.module, "ImportGR")));
    if (!filter.importGR) {
        ReportError("ImportGR not found in Gravfilt.dll");
        return false;
    }
    filter.getFilterInfo = reinterpret_cast<GetFilterInfoProc>(
        reinterpret_cast<void*>(GetProcAddress(filter.module, "GetFilterInfo")));
    if (!filter.getFilterInfo) {
        ReportError("GetFilterInfo not found in Gravfilt.dll");
        return false;
    }
    return true;
}

TempMetafile::~TempMetafile()
{
    if (!path_.empty())
        DeleteFileA(path_.c_str());
}

bool ImportCgmToEmf(const ImportFilter& filter, const std::string& cgmFile, TempMetafile& metafile)
{
    char tempDirectory[MAX_PATH + 1] = {};
    DWORD n = GetTempPathA(MAX_PATH, tempDirectory);
    if (n == 0 || n > MAX_PATH) {
        ReportError("GetTempPath failed");
        return false;
    }
    char tempFile[MAX_PATH + 1] = {};
    // With 0 as the unique number Windows creates the file itself, so the path is adopted at once:
    // each later return then deletes it.
    if (GetTempFileNameA(tempDirectory, "lmpr", 0, tempFile) == 0) {
        ReportError("GetTempFileName failed");
        return false;
    }
    metafile.adopt(tempFile);

    // The filter answers a missing file in file mode with a message box,
    // which would stall an unattended console program.
    HANDLE probe = CreateFileA(cgmFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        ReportError("Read %s file failed", cgmFile.c_str());
        return false;
    }
    CloseHandle(probe);

    HGLOBAL options = nullptr;
    if (filter.getFilterInfo(1, "VUROZEV", &options, 0) != 0 && options) {
        // GlobalSize gives the size of the allocated block, which FillImportOptions checks before
        // it writes. The lock is released before the handle is freed or passed on.
        void* block = GlobalLock(options);
        bool filled = block && FillImportOptions(static_cast<uint8_t*>(block), GlobalSize(options),
                                                 metafile.path(), filter.directory);
        if (block)
            GlobalUnlock(options);
        if (!filled) {
            ReportError("Read %s file failed", cgmFile.c_str());
            GlobalFree(options);
            return false;
        }
    }

    std::vector<uint8_t> fileRecord = MakeFileSpec(cgmFile);
    uint8_t pict[PictInfoBufferSize] = {};
    // The file record and the options block must stay alive during this call, so options is freed
    // only after it. Zero means success.
    int32_t result = filter.importGR(nullptr, fileRecord.data(), pict, options);
    if (options)
        GlobalFree(options);
    if (result != 0) {
        ReportError("Read %s file failed", cgmFile.c_str());
        return false;
    }
    // For a metafile kept on disk this frees just the handle; the file stays for printing.
    ReleasePictureMetafile(pict);
    return true;
}
