/*
 * Replaces one registry value in the constructor and puts the old state back in the destructor.
 * Whether a value existed is remembered, so that an absent one is deleted again and not left
 * empty.
 */
#include "install_path_scope.h"

#include <windows.h>

namespace {
const char kKey[] = "Software\\Tervano\\Lumeno";
const char kValue[] = "Install Path";
}  // namespace

InstallPathScope::InstallPathScope(const std::string& folder)
{
    HKEY key;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    char previous[MAX_PATH] = {};
    // One byte is held back because a registry string may be stored without its terminator; the
    // zeroed buffer then supplies it.
    DWORD size = sizeof previous - 1;
    m_hadPrevious = RegQueryValueExA(key, kValue, nullptr, nullptr, reinterpret_cast<BYTE*>(previous), &size) ==
                    ERROR_SUCCESS;
    m_previous = previous;
    RegSetValueExA(key, kValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>(folder.size() + 1));
    RegCloseKey(key);
}

InstallPathScope::~InstallPathScope()
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    if (m_hadPrevious)
        RegSetValueExA(key, kValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(m_previous.c_str()),
                       static_cast<DWORD>(m_previous.size() + 1));
    else
        RegDeleteValueA(key, kValue);
    RegCloseKey(key);
}
