// A language library with start-up code: loading it for its resources must
// not run it.
#include "navigation_test_lexpack.h"

#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        SetEnvironmentVariableA(LEXPACK_RAN_VARIABLE, "1");
    return TRUE;
}
