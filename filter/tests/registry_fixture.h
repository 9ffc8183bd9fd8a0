// Registry keys and files made by a test and removed again, in the shared
// Wine prefix.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// A fresh HKLM key path under Software\CgmFilterTests, unique per process
// and call; the key itself is not created.
std::string UniqueTestKey(const char* purpose);

// Deletes an HKLM key with all its subkeys; true when it is gone.
bool DeleteKeyTree(const std::string& path);

// Writes a REG_SZ value, creating the key.
bool SetStringValue(const std::string& keyPath, const char* name, const char* text);

bool KeyExists(const std::string& keyPath);
// Class string of an HKLM key, "?" when it cannot be read.
std::string KeyClass(const std::string& keyPath);

// A file path in the temporary folder that does not exist yet.
std::string UniqueTempPath(const char* suffix);
// The whole file, or "<missing>".
std::string ReadWholeFile(const std::string& path);

// Removes the key tree when the scope ends.
struct ScopedKey {
    std::string path;
    explicit ScopedKey(std::string p) : path(std::move(p)) {}
    ~ScopedKey() { DeleteKeyTree(path); }
    ScopedKey(const ScopedKey&) = delete;
    ScopedKey& operator=(const ScopedKey&) = delete;
};

// Removes the file when the scope ends.
struct ScopedFile {
    std::string path;
    explicit ScopedFile(std::string p) : path(std::move(p)) {}
    ~ScopedFile() { DeleteFileA(path.c_str()); }
    ScopedFile(const ScopedFile&) = delete;
    ScopedFile& operator=(const ScopedFile&) = delete;
};
