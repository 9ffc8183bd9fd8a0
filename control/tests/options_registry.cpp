/*
 * Clears, writes and reads back string values in subkeys of the import options key under
 * HKEY_LOCAL_MACHINE. Failures are silent: a key that can't be opened leaves a write undone and
 * makes a read return an empty map. The map is ordered by name, so two reads can be compared
 * whatever order the registry lists the values in.
 */
#include "options_registry.h"

#include "import_options_store.h"

#include <windows.h>
#include <shlwapi.h>

void ClearImportOptionsKey()
{
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, kImportOptionsKey);
}

void WriteImportOptionValues(const char* subkey, const RegistryValues& values)
{
    std::string path = std::string(kImportOptionsKey) + "\\" + subkey;
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    for (const auto& [name, text] : values)
        RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
}

RegistryValues ReadImportOptionValues(const char* subkey)
{
    RegistryValues values;
    std::string path = std::string(kImportOptionsKey) + "\\" + subkey;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return values;
    for (DWORD i = 0;; ++i) {
        char name[256];
        BYTE data[1024];
        DWORD nameSize = sizeof name;
        // One byte is held back so that the terminator below still fits after 1023 bytes of data.
        DWORD dataSize = sizeof data - 1;
        DWORD type = 0;
        if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
            break;
        data[dataSize] = 0;
        values[name] = type == REG_SZ ? std::string(reinterpret_cast<char*>(data)) : std::string("<not REG_SZ>");
    }
    RegCloseKey(key);
    return values;
}
