/*
 * Loads the filter and the text-to-hotspot library from the control's install directory and binds
 * their exports to the document's function pointers. LoadFilterLibraries clears the pointers,
 * loads whichever library is not yet loaded, then looks up each export through GetFilterProc,
 * which logs a missing name. UnloadFilterLibraries frees both modules and clears the pointers
 * again. Handles and pointers are members of the document, so a pointer can be null even after a
 * load that returned 1.
 */
#include "document/lm_doc_cgm.h"

#include "control_strings.h"
#include "system_utils.h"

namespace {
bool Loaded(HMODULE module)
{
    // Handles up to 32 count as failures, the old LoadLibrary convention of returning small error
    // codes; null falls under the same test.
    return module > reinterpret_cast<HMODULE>(32);
}

// An export as the function type it has.
template <typename Function>
Function Bound(FARPROC address)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

CString LibraryPath(const CString& directory, const char* file)
{
    CString path = directory;
    if (path.IsEmpty() || path.GetAt(path.GetLength() - 1) != '\\')
        path += "\\";
    return path + file;
}
}  // namespace

FARPROC CLmDocCgm::GetFilterProc(HMODULE module, const char* path, const char* name)
{
    FARPROC address = GetProcAddress(module, name);
    if (!address && m_ctrl) {
        CString message;
        AfxFormatString1(message, IDS_FUNCTION_NOT_FOUND, name);
        m_ctrl->Log().AddEntry(path, "", "", message, 2);
    }
    return address;
}

void CLmDocCgm::ClearFilterEntries()
{
    m_importGR = nullptr;
    m_setICGMReg = nullptr;
    m_getFilterInfo = nullptr;
    m_getFilterPref = nullptr;
    m_registerCallback = nullptr;
    m_decodeSdr = nullptr;
    m_decodeFree = nullptr;
    m_text2Hotspot = nullptr;
}

int CLmDocCgm::LoadFilterLibraries()
{
    ClearFilterEntries();
    if (!m_ctrl)
        return 0;
    m_ctrl->Log().AddResourceLine(IDS_LOADING_DLLS);
    const CString directory = m_ctrl->GetInstallPath();
    const CString filterPath = LibraryPath(directory, "gravfilt.dll");
    const CString spotgenPath = LibraryPath(directory, "spotgen.dll");

    UINT previousMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
    if (!Loaded(m_filter))
        m_filter = LoadLibraryA(filterPath);
    // The error is saved at once, because the second load and SetErrorMode may overwrite the
    // thread's last error; it is put back before its text is fetched.
    DWORD filterError = Loaded(m_filter) ? 0 : GetLastError();
    if (!Loaded(m_spotgen))
        m_spotgen = LoadLibraryA(spotgenPath);
    DWORD spotgenError = Loaded(m_spotgen) ? 0 : GetLastError();
    // The error mode belongs to the whole process, so the previous one is restored as soon as both
    // loads are done.
    SetErrorMode(previousMode);

    int result = 1;
    if (!Loaded(m_filter)) {
        SetLastError(filterError);
        m_ctrl->Log().AddEntry(filterPath, "", "", GetLastErrorText(), 2);
        // A library that fails makes the result 0, yet the other one is still bound; a missing
        // export leaves a null pointer without changing the result.
        result = 0;
    } else {
        CString line;
        AfxFormatString1(line, IDS_LOADED_DLL, filterPath);
        m_ctrl->Log().AddLine(line);
        m_setICGMReg = Bound<SetICGMRegFn>(GetFilterProc(m_filter, filterPath, "SetICGMReg"));
        m_getFilterInfo = Bound<GetFilterInfoFn>(GetFilterProc(m_filter, filterPath, "GetFilterInfo"));
        m_importGR = Bound<ImportGRFn>(GetFilterProc(m_filter, filterPath, "ImportGR"));
        m_getFilterPref = Bound<GetFilterPrefFn>(GetFilterProc(m_filter, filterPath, "GetFilterPref"));
        m_registerCallback =
            Bound<CixRegisterCallbackFn>(GetFilterProc(m_filter, filterPath, "CIX_RegisterCallback"));
        m_decodeSdr = Bound<CixDecodeSdrFn>(GetFilterProc(m_filter, filterPath, "CIX_DecodeSdr"));
        m_decodeFree = Bound<CixDecodeFreeFn>(GetFilterProc(m_filter, filterPath, "CIX_DecodeFree"));
    }
    if (!Loaded(m_spotgen)) {
        SetLastError(spotgenError);
        m_ctrl->Log().AddEntry(spotgenPath, "", "", GetLastErrorText(), 2);
        result = 0;
    } else {
        m_text2Hotspot = Bound<LmText2HotspotFn>(GetFilterProc(m_spotgen, spotgenPath, "LM_Text2Hotspot"));
    }
    return result;
}

void CLmDocCgm::UnloadFilterLibraries()
{
    if (Loaded(m_filter))
        FreeLibrary(m_filter);
    if (Loaded(m_spotgen))
        FreeLibrary(m_spotgen);
    // With null handles Loaded answers false, so a second unload frees nothing and a later load
    // starts afresh.
    m_filter = nullptr;
    m_spotgen = nullptr;
    ClearFilterEntries();
}
