/*
 * Keeps the main window and wait cursor separately for each thread, while the lock count is shared
 * by all threads and changed with interlocked operations.
 */
#include "app_state.h"

namespace {
thread_local HWND threadMainWindow = nullptr;
thread_local int waitDepth = 0;
thread_local HCURSOR cursorBeforeWait = nullptr;
}

HWND AfxGetMainWnd()
{
    return threadMainWindow;
}

void AfxSetMainWnd(HWND window)
{
    threadMainWindow = window;
}

void AfxBeginWaitCursor()
{
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    // Only the outermost begin saves the cursor; a nested one would save the wait cursor itself.
    if (waitDepth++ == 0)
        cursorBeforeWait = previous;
}

void AfxEndWaitCursor()
{
    if (waitDepth == 0)
        return;
    if (--waitDepth == 0)
        SetCursor(cursorBeforeWait);
}

int AfxWaitCursorDepth()
{
    return waitDepth;
}

namespace {
LONG oleLocks = 0;
}

void AfxOleLockApp()
{
    InterlockedIncrement(&oleLocks);
}

void AfxOleUnlockApp()
{
    InterlockedDecrement(&oleLocks);
}

long AfxOleLockCount()
{
    return InterlockedCompareExchange(&oleLocks, 0, 0);
}
