#include "document/webcgm/script_type_info.h"

#include "module_handle.h"

#include <oleauto.h>

namespace {

// {9757ED40-D860-4763-AC0A-67341C61BE55}: the control's type library.
constexpr GUID kLibrary = {0x9757ED40, 0xD860, 0x4763, {0xAC, 0x0A, 0x67, 0x34, 0x1C, 0x61, 0xBE, 0x55}};

ITypeLib* LoadControlTypeLibrary()
{
    ITypeLib* library = nullptr;
    if (SUCCEEDED(LoadRegTypeLib(kLibrary, 1, 0, 0, &library)))
        return library;
    wchar_t path[MAX_PATH] = L"";
    if (!GetModuleFileNameW(AfxGetModuleHandle(), path, MAX_PATH) ||
        FAILED(LoadTypeLibEx(path, REGKIND_NONE, &library)))
        return nullptr;
    return library;
}

}  // namespace

IID ScriptInterfaceId(ScriptInterface which)
{
    IID id = kLibrary;
    id.Data1 = static_cast<unsigned long>(which);
    return id;
}

ITypeInfo* ScriptTypeInfo(ScriptInterface which)
{
    ITypeLib* library = LoadControlTypeLibrary();
    if (!library)
        return nullptr;
    ITypeInfo* info = nullptr;
    if (FAILED(library->GetTypeInfoOfGuid(ScriptInterfaceId(which), &info)))
        info = nullptr;
    library->Release();
    return info;
}
