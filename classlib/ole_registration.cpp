/*
 * Writes and removes the registry entries that let COM find the module's controls and property
 * pages, and registers, loads and unregisters its type library. Class functions turn the CLSID
 * into text, build key paths below HKEY_CLASSES_ROOT and pass them to the SetText and DeleteKey
 * helpers. Paths are taken from the running module, so the entries point to wherever it was loaded
 * from.
 */
#include "ole_registration.h"

#include "ole_factory.h"

#include <oleauto.h>

#include <cstdio>
#include <string>

namespace {

// Creates the key, with any missing parents, or opens an existing one, then sets one string value.
// A null name sets the key's default value.
bool SetText(const std::string& key, const char* name, const std::string& value)
{
    HKEY handle = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr) !=
        ERROR_SUCCESS)
        return false;
    // The stored size counts the terminator, so "0" is written as two bytes.
    LONG status = RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>(value.size() + 1));
    RegCloseKey(handle);
    return status == ERROR_SUCCESS;
}

std::string ModulePath()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(AfxGetModuleHandle(), path, MAX_PATH);
    return path;
}

bool DeleteKey(const std::string& key)
{
    LONG status = RegDeleteTreeA(HKEY_CLASSES_ROOT, key.c_str());
    if (status == ERROR_SUCCESS)
        status = RegDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str());
    // A key that is already absent counts as deleted, so unregistering twice still succeeds.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

bool RegisterServer(const std::string& classKey, const char* typeName)
{
    return SetText(classKey, nullptr, typeName) && SetText(classKey + "\\InprocServer32", nullptr, ModulePath()) &&
           SetText(classKey + "\\InprocServer32", "ThreadingModel", "Apartment");
}

}  // namespace

bool AfxGuidText(REFGUID guid, char text[39])
{
    // Two braces, four hyphens and 32 hex digits make 38 characters, which with the terminator
    // fill the 39-byte buffer exactly; any other count is reported as failure.
    return std::snprintf(text, 39, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                         static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0],
                         guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6],
                         guid.Data4[7]) == 38;
}

bool AfxOleRegisterControlClass(REFCLSID clsid, const char* progId, const char* typeName, UINT bitmapId,
                                DWORD miscStatus, REFGUID libId, WORD major, WORD minor)
{
    char classText[39];
    char libText[39];
    if (!AfxGuidText(clsid, classText) || !AfxGuidText(libId, libText))
        return false;
    std::string key = std::string("CLSID\\") + classText;
    char version[16];
    std::snprintf(version, sizeof version, "%u.%u", major, minor);
    // The entries are written in this order and the first failure ends the chain. The MiscStatus
    // default of 0 applies to aspects without a subkey of their own, while subkey 1, the content
    // aspect, holds the control's flags. The bitmap entry is the module path, a comma and the
    // resource number, such as "path, 101" for bitmapId 101.
    return RegisterServer(key, typeName) && SetText(key + "\\ProgID", nullptr, progId) &&
           SetText(key + "\\Control", nullptr, "") && SetText(key + "\\Insertable", nullptr, "") &&
           SetText(key + "\\ToolboxBitmap32", nullptr, ModulePath() + ", " + std::to_string(bitmapId)) &&
           SetText(key + "\\MiscStatus", nullptr, "0") &&
           SetText(key + "\\MiscStatus\\1", nullptr, std::to_string(miscStatus)) &&
           SetText(key + "\\TypeLib", nullptr, libText) && SetText(key + "\\Version", nullptr, version) &&
           SetText(progId, nullptr, typeName) && SetText(std::string(progId) + "\\CLSID", nullptr, classText);
}

bool AfxOleRegisterPropertyPageClass(REFCLSID clsid, const char* typeName)
{
    char classText[39];
    return AfxGuidText(clsid, classText) && RegisterServer(std::string("CLSID\\") + classText, typeName);
}

bool AfxOleUnregisterClass(REFCLSID clsid, const char* progId)
{
    char classText[39];
    if (!AfxGuidText(clsid, classText))
        return false;
    bool ok = DeleteKey(std::string("CLSID\\") + classText);
    // Tried even when the class key could not be deleted, so as much as possible is removed. Pass
    // null for a class registered without a ProgID, as property pages are.
    if (progId && !DeleteKey(progId))
        ok = false;
    return ok;
}

bool AfxOleRegisterTypeLib()
{
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(AfxGetModuleHandle(), path, MAX_PATH);
    ITypeLib* library = nullptr;
    // REGKIND_NONE only loads the library; registering is left to the explicit call below, whose
    // result is the one returned.
    if (FAILED(LoadTypeLibEx(path, REGKIND_NONE, &library)))
        return false;
    HRESULT status = RegisterTypeLib(library, path, nullptr);
    library->Release();
    return SUCCEEDED(status);
}

ITypeLib* AfxLoadTypeLib(REFGUID libId, WORD major, WORD minor)
{
    ITypeLib* library = nullptr;
    // The registered library is preferred, and the one embedded in the module serves when none is
    // registered. Either way the caller owns the returned reference.
    if (SUCCEEDED(LoadRegTypeLib(libId, major, minor, 0, &library)))
        return library;
    wchar_t path[MAX_PATH] = L"";
    if (!GetModuleFileNameW(AfxGetModuleHandle(), path, MAX_PATH) ||
        FAILED(LoadTypeLibEx(path, REGKIND_NONE, &library)))
        return nullptr;
    return library;
}

bool AfxOleUnregisterTypeLib(REFGUID libId, WORD major, WORD minor)
{
    HRESULT status = UnRegisterTypeLib(libId, major, minor, 0, SYS_WIN32);
    // A library that is not registered counts as removed, and a registry access error is accepted
    // as well.
    return SUCCEEDED(status) || status == TYPE_E_REGISTRYACCESS || status == TYPE_E_LIBNOTREGISTERED;
}
