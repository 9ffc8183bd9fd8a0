#include "install_fixture.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {
const char kKey[] = "Software\\Tervano\\Lumeno";
const char kValue[] = "Install Path";
}  // namespace

InstallFixture::InstallFixture()
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    m_directory = std::string(temp) + "lumeno-install-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(m_directory.c_str(), nullptr);
    HKEY key;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    char previous[MAX_PATH] = {};
    DWORD size = sizeof previous - 1;
    m_hadPrevious = RegQueryValueExA(key, kValue, nullptr, nullptr, reinterpret_cast<BYTE*>(previous), &size) ==
                    ERROR_SUCCESS;
    m_previous = previous;
    RegSetValueExA(key, kValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(m_directory.c_str()),
                   static_cast<DWORD>(m_directory.size() + 1));
    RegCloseKey(key);
}

InstallFixture::~InstallFixture()
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        if (m_hadPrevious)
            RegSetValueExA(key, kValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(m_previous.c_str()),
                           static_cast<DWORD>(m_previous.size() + 1));
        else
            RegDeleteValueA(key, kValue);
        RegCloseKey(key);
    }
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((m_directory + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string file = m_directory + "\\" + found.cFileName;
            SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(file.c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(m_directory.c_str());
}

std::string InstallFixture::Read(const char* name) const
{
    std::ifstream in(Path(name), std::ios::binary);
    if (!in)
        return "<missing>";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void InstallFixture::Write(const char* name, const std::string& bytes) const
{
    std::ofstream(Path(name), std::ios::binary) << bytes;
}
