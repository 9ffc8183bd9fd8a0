#include <windows.h>

#include "import_options.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD, LPVOID)
{
    FilterAttach(instance);
    return TRUE;
}
