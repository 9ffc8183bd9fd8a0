// The handle of the module this copy of the library is linked into: window
// classes, registration paths and resources belong to it, not to the process.
#pragma once

#include <windows.h>

HMODULE AfxGetModuleHandle();
