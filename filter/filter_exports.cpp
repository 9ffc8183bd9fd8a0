/*
 * Lets the host obtain a filled options block, set the registry key and leave a preference for
 * later. The GetFilterInfo, GetFilterPref and SetFilterPref calls run EnsureFilterKey before
 * anything else. An options record is adopted only for the length of a call and released before
 * its memory is unlocked or freed, so the current options do not point at it afterwards.
 */
#include "filter/filter_exports.h"

#include <cstring>

#include "interpreter/records/alloc.h"
#include "filter/imp_trace.h"
#include "filter/import_options.h"
#include "filter/registry_store.h"

const char FilterIniName[] = "VUROZEV";

ImportOptions* LockHostOptions(HGLOBAL block)
{
    // A smaller block would be overrun by the 2238 bytes of the record.
    if (!block || GlobalSize(block) < ImportOptionsSize)
        return nullptr;
    return static_cast<ImportOptions*>(GlobalLock(block));
}

extern "C" int32_t WINAPI SetICGMReg(const char* keyPath) { return SetFilterKey(keyPath); }

extern "C" int32_t WINAPI GetFilterInfo(int16_t version, const char* iniName, HGLOBAL* options, uint32_t flags)
{
    EnsureFilterKey();
    if (iniName && options && std::strcmp(iniName, FilterIniName) == 0) {
        bool allocated = false;
        if (!*options) {
            *options = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, ImportOptionsSize);
            if (!*options)
                return 0;
            allocated = true;
        }
        ImportOptions* block = LockHostOptions(*options);
        if (!block) {
            // Only a block made by this call is freed and its handle cleared; one the host
            // supplied stays as it is.
            if (allocated) {
                GlobalFree(*options);
                *options = nullptr;
            }
            return 0;
        }
        AdoptOptions(block);
        std::memset(block, 0, ImportOptionsSize);
        ReadIniFile(block);
        ReleaseOptions();
        GlobalUnlock(*options);
    }
    TraceText("Entering GetFilterInfo\n");
    // Drops a preference left by an earlier SetFilterPref; the early returns above keep it.
    g_pendingPreference = {PendingNone, 0};
    // Version 1 is treated as 2, so both store and return 2. Other versions are stored as given.
    if (version == 1)
        version = 2;
    g_interfaceVersion = version;
    if (version == 2) {
        TraceText("Leaving GetFilterInfo\n");
        return 2;
    }
    return (flags & 0x20000) ? FilterInfoOtherVersion : 0;
}

extern "C" int32_t WINAPI GetFilterPref(HINSTANCE, HWND, HGLOBAL options, uint32_t)
{
    EnsureFilterKey();
    // A host block is not filled from the ini file here, and the answer is 0 even when it cannot
    // be locked.
    if (options) {
        ImportOptions* block = LockHostOptions(options);
        if (block) {
            AdoptOptions(block);
            ReleaseOptions();
            GlobalUnlock(options);
        }
        return 0;
    }
    auto* temporary = static_cast<ImportOptions*>(kqr_calloc(1, ImportOptionsSize));
    if (!temporary)
        return 0;
    AdoptOptions(temporary);
    ReadIniFile(temporary);
    ReleaseOptions();  // the trace level survives, not a pointer to the freed record
    kqr_free(temporary);
    return 0;
}

extern "C" int32_t WINAPI SetFilterPref(HGLOBAL, const char* name, const char* value, int32_t, int32_t)
{
    EnsureFilterKey();
    if (name && std::strcmp(name, "ShowOptionsDialog") == 0) {
        // Case matters and only three characters are compared: "Yes" counts, "yes" and null do
        // not. The stored number is 0 for yes and 1 otherwise.
        bool yes = value && std::strncmp(value, "Yes", 3) == 0;
        g_pendingPreference = {PendingShowOptionsDialog, yes ? 0 : 1};
        return 0;
    }
    if (name && std::strcmp(name, "Picture") == 0) {
        g_pendingPreference = {PendingPicture, 0};
        return 0;
    }
    return FilterPrefUnknownName;
}
