// The control's settings file: one IniFile tree bound to Lumeno.ini in the
// install directory, written back whole after every change. Failures become
// false results with a collected error text.
#pragma once

#include "ini_file.h"

#include <string>

class IniFileObj {
public:
    // A non-empty path is opened at once.
    explicit IniFileObj(const std::string& path = "");

    // Reads the file (shared with other readers and writers) into the tree.
    bool OpenIniFile(const std::string& path);
    // Writes the tree to the opened file; false when it cannot be created
    // or written.
    bool SaveIniFile();
    // On failure the buffer holds the empty text (when capacity allows one).
    bool IniFileGetError(const long& capacity, char* buffer);
    bool IniFileGetLong(const std::string& key, const std::string& path, long& value);
    bool IniFileGetString(const std::string& key, const std::string& path, const long& capacity, char* buffer);
    bool IniFileSetLong(const std::string& key, const long& value, const std::string& path);
    bool IniFileSetString(const std::string& key, const std::string& value, const std::string& path);

    const std::string& FileName() const { return m_fileName; }
    const IniFile& Tree() const { return m_tree; }

private:
    void TakeError(const Error& error, const std::string& context);

    std::string m_fileName;
    IniFile m_tree;
    Error m_error{0, ""};
};

// The process-wide settings object that every control instance shares.
IniFileObj& TheIniFileObj();

// Plain functions over the process-wide object; null texts are empty.
bool IniOpen(const char* path);
bool IniSave();
bool IniGetError(long* capacity, char* buffer);
bool IniGetLong(const char* key, const char* path, long* value);
bool IniGetString(const char* key, const char* path, long* capacity, char* buffer);
bool IniSetLong(const char* key, long* value, const char* path);
bool IniSetString(const char* key, const char* value, const char* path);
// "UriFragment" in "ActiveX/Add-Ons".
bool SaveUriFragment(const char* fragment);

// The install directory: "Install Path" under HKLM Software\Tervano\Lumeno,
// or "c:\programme\tervano\lumeno" when the value is missing.
std::string GetInstallPath();
// The install directory, "\" and "Lumeno.ini".
std::string GetIniFilePath();
