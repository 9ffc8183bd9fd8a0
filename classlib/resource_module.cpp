/*
 * Holds one resource module handle for all threads; setting null returns to the default module.
 */
#include "resource_module.h"

#include "module_handle.h"

namespace {
HINSTANCE resourceModule = nullptr;
}

HINSTANCE AfxGetResourceHandle()
{
    return resourceModule ? resourceModule : AfxGetModuleHandle();
}

void AfxSetResourceHandle(HINSTANCE module)
{
    resourceModule = module;
}
