/*
 * Gives tests registry keys under HKLM and temporary files whose names carry the process id and a
 * per-process counter, so test processes running side by side do not collide. The two path makers
 * create nothing; a caller writes to the path and later deletes what it made. After the last test,
 * an environment registered during static initialisation tries to drop the common parent key as
 * well.
 */
#include "registry_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

std::string UniqueTestKey(const char* purpose)
{
    static int counter = 0;
    char path[256];
    std::snprintf(path, sizeof path, "Software\\CgmFilterTests\\%s-%lu-%d", purpose, GetCurrentProcessId(),
                  ++counter);
    return path;
}

bool DeleteKeyTree(const std::string& path)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return true;
    // The names are collected before anything is deleted, because deleting during the enumeration
    // would shift the indexes and skip subkeys.
    std::vector<std::string> children;
    char name[256];
    for (DWORD i = 0;; ++i) {
        DWORD length = sizeof name;
        if (RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        children.push_back(name);
    }
    RegCloseKey(key);
    for (const std::string& child : children)
        DeleteKeyTree(path + "\\" + child);
    // RegDeleteKeyA refuses a key that still has subkeys, so a child that could not be deleted
    // shows up here as false.
    return RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str()) == ERROR_SUCCESS;
}

bool SetStringValue(const std::string& keyPath, const char* name, const char* text)
{
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    LONG rc = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                             static_cast<DWORD>(strlen(text) + 1));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

bool KeyExists(const std::string& keyPath)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::string KeyClass(const std::string& keyPath)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "?";
    char keyClass[256];
    // Goes in as the buffer size and comes back as the class length without its terminating zero.
    DWORD length = sizeof keyClass;
    LONG rc = RegQueryInfoKeyA(key, keyClass, &length, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? std::string(keyClass, length) : "?";
}

std::string UniqueTempPath(const char* suffix)
{
    static int counter = 0;
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    char path[MAX_PATH + 64];
    std::snprintf(path, sizeof path, "%scgmfilt-%lu-%d%s", folder, GetCurrentProcessId(), ++counter, suffix);
    // Process ids are reused, so an earlier run may have left a file of this name.
    DeleteFileA(path);
    return path;
}

std::string ReadWholeFile(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return "<missing>";
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        text.append(chunk, n);
    std::fclose(f);
    return text;
}

namespace {
// Removes Software\CgmFilterTests at the end when no other test process
// still holds a key under it (a key with subkeys is not deleted).
struct RemoveTestRoot : ::testing::Environment {
    void TearDown() override { RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\CgmFilterTests"); }
};
// GoogleTest owns the environment from here on and deletes it. Registering from an initialiser
// puts it in place before main runs the tests.
const auto* g_removeTestRoot = ::testing::AddGlobalTestEnvironment(new RemoveTestRoot);
}
