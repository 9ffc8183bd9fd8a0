/*
 * Guards imports with one process-wide flag, changed only by interlocked calls.
 */
#include "import_busy.h"

namespace {
LONG importBusyCount = 0;
}

bool RaiseImportBusy(DWORD limit)
{
    const DWORD start = GetTickCount();
    while (InterlockedCompareExchange(&importBusyCount, 1, 0) != 0) {
        // Unsigned subtraction keeps the elapsed time right when the tick count wraps.
        if (GetTickCount() - start >= limit)
            return false;
        Sleep(100);
    }
    return true;
}

void LowerImportBusy()
{
    InterlockedExchange(&importBusyCount, 0);
}

LONG ImportBusyCount()
{
    return InterlockedCompareExchange(&importBusyCount, 0, 0);
}
