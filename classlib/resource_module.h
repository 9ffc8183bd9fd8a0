// The one module every resource load of the control reads from: the control's
// own module, or a language library that replaces it.
#pragma once

#include <windows.h>

// Until a module is set, resources are read from the module this copy of
// the library is linked into.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);
