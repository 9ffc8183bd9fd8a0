/*
 * Wraps the Win32 registry and the COM category manager for the module's settings and its
 * self-registration. Functions close the keys they open, except RegCreateKeyPath, whose handle
 * belongs to the caller. Most report failure through a status, a bool or a null handle; the file
 * type and MIME type helpers return nothing and carry on after a failed write.
 */
#include "lumeno_registry.h"

#include <comcat.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

void RegGetString(const char* appKey, const char* name, const char* defaultValue, char* buffer, DWORD size,
                  const char* baseKey, HKEY root)
{
    // With size 0 there is no room even for the zero, and size - 1 below would wrap around to a
    // huge number.
    if (!buffer || size == 0)
        return;
    bool read = false;
    HKEY base = nullptr;
    if (RegOpenKeyExA(root, baseKey, 0, KEY_READ, &base) == ERROR_SUCCESS) {
        HKEY app = nullptr;
        if (RegOpenKeyExA(base, appKey, 0, KEY_READ, &app) == ERROR_SUCCESS) {
            DWORD type = 0;
            DWORD needed = 0;
            // The first query fetches only type and size. A value of another type or too long for
            // the buffer thus falls back to the default whole, never cut. REG_EXPAND_SZ text is
            // returned with its variables unexpanded.
            if (RegQueryValueExA(app, name, nullptr, &type, nullptr, &needed) == ERROR_SUCCESS && needed <= size &&
                (type == REG_SZ || type == REG_EXPAND_SZ)) {
                // The call replaces length with the bytes read. For a buffer of 32, "500" with its
                // zero gives 4 and the extra zero goes to buffer[4]; a value of 32 bytes puts it
                // at buffer[31].
                DWORD length = size;
                read = RegQueryValueExA(app, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &length) ==
                       ERROR_SUCCESS;
                // A value stored without its zero still ends inside the buffer.
                if (read)
                    buffer[length < size ? length : size - 1] = '\0';
            }
            RegCloseKey(app);
        }
        RegCloseKey(base);
    }
    // Reached for a missing key or value as well as a failed read. strncpy adds no zero when the
    // text fills the space, so the last byte is set by hand.
    if (!read) {
        std::strncpy(buffer, defaultValue ? defaultValue : "", size - 1);
        buffer[size - 1] = '\0';
    }
}

// Tries to open first and creates only if that fails and create is set; missing keys along the
// path are made too. The caller must close the returned handle.
HKEY RegCreateKeyPath(HKEY key, const char* subkey, bool create)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExA(key, subkey, 0, create ? KEY_READ | KEY_WRITE : KEY_READ, &opened) == ERROR_SUCCESS)
        return opened;
    if (!create)
        return nullptr;
    if (RegCreateKeyExA(key, subkey, 0, nullptr, 0, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, &opened,
                        nullptr) != ERROR_SUCCESS)
        return nullptr;
    return opened;
}

// The base key must already exist; only appKey below it is created. A null value deletes the
// entry, and deleting one that is absent returns an error status.
LONG RegSetString(const char* appKey, const char* name, const char* value, const char* baseKey, HKEY root)
{
    HKEY base = nullptr;
    LONG status = RegOpenKeyExA(root, baseKey, 0, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, &base);
    if (status != ERROR_SUCCESS)
        return status;
    HKEY app = RegCreateKeyPath(base, appKey, true);
    // The opened subkey stays valid after its parent's handle is closed.
    RegCloseKey(base);
    if (!app)
        return ERROR_CANTOPEN;
    status = value ? RegSetValueExA(app, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                    static_cast<DWORD>(std::strlen(value) + 1))
                   : RegDeleteValueA(app, name);
    RegCloseKey(app);
    return status;
}

// A null name sets the key's default value. The value itself must not be null, because strlen
// reads it.
LONG RegSetClassesString(HKEY root, const char* key, const char* name, const char* value)
{
    HKEY opened = nullptr;
    LONG status = RegOpenKeyA(root, key, &opened);
    // Only a missing key is created; any other error, such as denied access, goes back to the
    // caller.
    if (status == ERROR_FILE_NOT_FOUND)
        status = RegCreateKeyA(root, key, &opened);
    if (status != ERROR_SUCCESS)
        return status;
    status = RegSetValueExA(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                            static_cast<DWORD>(std::strlen(value) + 1));
    RegCloseKey(opened);
    return status;
}

void RegisterFileType(const char* extension, const char* className, const char* mimeType)
{
    RegSetClassesString(HKEY_CLASSES_ROOT, extension, nullptr, className);
    RegSetClassesString(HKEY_CLASSES_ROOT, extension, "Content Type", mimeType);
}

// Takes away the MIME type only; the extension's key and its class name remain.
void UnregisterFileType(const char* extension)
{
    HKEY key = nullptr;
    if (RegOpenKeyA(HKEY_CLASSES_ROOT, extension, &key) != ERROR_SUCCESS)
        return;
    RegDeleteValueA(key, "Content Type");
    RegCloseKey(key);
}

void RegisterMimeType(const char* mimeType, const char* clsidText, const char* extension, const char* description)
{
    std::string key = std::string("MIME\\Database\\Content Type\\") + mimeType;
    RegSetClassesString(HKEY_CLASSES_ROOT, key.c_str(), nullptr, description);
    RegSetClassesString(HKEY_CLASSES_ROOT, key.c_str(), "Extension", extension);
    RegSetClassesString(HKEY_CLASSES_ROOT, key.c_str(), "CLSID", clsidText);
    char fullPage[300];
    std::snprintf(fullPage, sizeof fullPage, "CLSID\\%s\\EnableFullPage\\%s", clsidText, extension);
    // The presence of this key is what counts, so it is created and closed without a value.
    HKEY created = nullptr;
    if (RegCreateKeyA(HKEY_CLASSES_ROOT, fullPage, &created) == ERROR_SUCCESS)
        RegCloseKey(created);
}

void UnregisterMimeType(const char* mimeType)
{
    // An empty type would leave the path of the key that holds all MIME types, and the tree
    // deletion would then start there.
    if (!mimeType || !*mimeType)
        return;
    std::string key = std::string("MIME\\Database\\Content Type\\") + mimeType;
    RegDeleteKeyTree(HKEY_CLASSES_ROOT, key.c_str());
}

// RegDeleteKeyA refuses a key that has subkeys, so the function calls itself on each child before
// it deletes the key.
LONG RegDeleteKeyTree(HKEY root, const char* key)
{
    HKEY opened = nullptr;
    LONG status = RegOpenKeyExA(root, key, 0, KEY_READ | KEY_WRITE, &opened);
    if (status != ERROR_SUCCESS)
        return status;
    char name[256];
    for (;;) {
        // RegEnumKeyExA overwrites length with the length of the name found, so it is set anew
        // each time.
        DWORD length = sizeof name;
        // The index stays 0 because every round deletes the first child: with A, B and C, A goes,
        // then B is first, then C, until no items are left. Counting up would skip children.
        status = RegEnumKeyExA(opened, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status != ERROR_SUCCESS)
            break;
        status = RegDeleteKeyTree(opened, name);
        if (status != ERROR_SUCCESS)
            break;
    }
    RegCloseKey(opened);
    // If a child could not be deleted, status holds that error and the key itself is kept.
    if (status == ERROR_NO_MORE_ITEMS || status == ERROR_BADKEY)
        status = RegDeleteKeyA(root, key);
    return status;
}

// COM must be initialized on the calling thread, which the control factory's UpdateRegistry sees
// to.
bool CreateComponentCategory(REFGUID category, const wchar_t* description)
{
    ICatRegister* registrar = nullptr;
    if (FAILED(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                                reinterpret_cast<void**>(&registrar))))
        return false;
    CATEGORYINFO info = {};
    info.catid = category;
    info.lcid = 1033;
    // The field holds 128 characters: at most 127 are copied and the last is kept for the zero.
    std::wcsncpy(info.szDescription, description, 127);
    info.szDescription[127] = L'\0';
    HRESULT status = registrar->RegisterCategories(1, &info);
    registrar->Release();
    return SUCCEEDED(status);
}

bool RegisterClsidInCategory(REFCLSID clsid, REFGUID category)
{
    ICatRegister* registrar = nullptr;
    if (FAILED(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                                reinterpret_cast<void**>(&registrar))))
        return false;
    // The interface takes a count and an array, hence an array of one.
    CATID categories[1] = {category};
    HRESULT status = registrar->RegisterClassImplCategories(clsid, 1, categories);
    registrar->Release();
    return SUCCEEDED(status);
}
