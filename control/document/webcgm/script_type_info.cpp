/*
 * Finds the type information of a script interface by building its identifier from the library's
 * and looking that up in the loaded type library.
 */
#include "document/webcgm/script_type_info.h"

#include "ole_registration.h"

const GUID LIBID_LUMENOLib = {0x9757ED40, 0xD860, 0x4763, {0xAC, 0x0A, 0x67, 0x34, 0x1C, 0x61, 0xBE, 0x55}};

IID ScriptInterfaceId(ScriptInterface which)
{
    // Only the first field is replaced, so the enum values must match the identifiers in the type
    // library.
    IID id = LIBID_LUMENOLib;
    id.Data1 = static_cast<unsigned long>(which);
    return id;
}

ITypeInfo* ScriptTypeInfo(ScriptInterface which)
{
    ITypeLib* library = AfxLoadTypeLib(LIBID_LUMENOLib, 1, 0);
    if (!library)
        return nullptr;
    ITypeInfo* info = nullptr;
    if (FAILED(library->GetTypeInfoOfGuid(ScriptInterfaceId(which), &info)))
        info = nullptr;
    // The library is released on success and failure alike; the type information carries its own
    // reference to the caller.
    library->Release();
    return info;
}
