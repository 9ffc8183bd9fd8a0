#include <windows.h>

#include "output/gdi/held_fonts.h"
#include "filter/import_options.h"
#include "filter/progress.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    FilterAttach(instance);
    // On process exit (reserved set) the windows go with the process.
    if (reason == DLL_PROCESS_DETACH && !reserved) {
        ReleaseHiddenDialog();
        ReleaseHeldFonts();
    }
    return TRUE;
}
