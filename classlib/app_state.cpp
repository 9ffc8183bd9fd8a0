#include "app_state.h"

namespace {
thread_local HWND threadMainWindow = nullptr;
}

HWND AfxGetMainWnd()
{
    return threadMainWindow;
}

void AfxSetMainWnd(HWND window)
{
    threadMainWindow = window;
}
