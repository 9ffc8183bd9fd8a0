/*
 * Takes a fresh count on each call and keeps no state in between, so a caller compares a count
 * from before its work with one from after.
 */
#include "gdi_object_count.h"

#include <windows.h>

int GdiObjectCount()
{
    const DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (counted > 0)
        return int(counted);
    // Zero is also what GetGuiResources returns on failure.
    int live = 0;
    for (UINT_PTR index = 1; index < 0x10000; ++index)
        live += GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0;
    return live;
}

namespace {

BOOL CALLBACK CountChild(HWND, LPARAM count)
{
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

// A top-level window and all its descendants.
BOOL CALLBACK CountWindow(HWND window, LPARAM count)
{
    ++*reinterpret_cast<int*>(count);
    // EnumChildWindows descends into grandchildren by itself, so CountChild does not recurse.
    EnumChildWindows(window, CountChild, count);
    return TRUE;
}

}  // namespace

int ThreadWindowCount()
{
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}
