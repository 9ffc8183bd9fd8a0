#include "resource_module.h"

namespace {
HINSTANCE resourceModule = nullptr;
}

HINSTANCE AfxGetResourceHandle()
{
    return resourceModule ? resourceModule : GetModuleHandleA(nullptr);
}

void AfxSetResourceHandle(HINSTANCE module)
{
    resourceModule = module;
}
