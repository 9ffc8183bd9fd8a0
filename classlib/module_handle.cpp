/*
 * Looks up the module by this function's own address, without adding a reference to release.
 */
#include "module_handle.h"

HMODULE AfxGetModuleHandle()
{
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&AfxGetModuleHandle), &module);
    return module;
}
