/*
 * Keeps the settings tree in memory and moves it between disk and callers. OpenIniFile fills the
 * tree and binds the file name; the getters then read from memory, while the setters change the
 * tree and write the whole file through SaveIniFile. Failures are collected in m_error, which
 * IniFileGetError hands out. The Ini functions wrap one shared object for callers that cannot take
 * exceptions, so IniOpen has to succeed before a setter can reach the disk.
 */
#include "settings_file.h"

#include "settings_keys.h"

#include <windows.h>

#include <ext/stdio_filebuf.h>
#include <share.h>

#include <cstdio>
#include <cstring>
#include <istream>
#include <new>
#include <ostream>

namespace {

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

std::string Text(const char* text)
{
    return text ? text : "";
}

// The buffer a failed read leaves behind: the empty text.
void EmptyBuffer(const long& capacity, char* buffer)
{
    if (buffer && capacity > 0)
        buffer[0] = '\0';
}

// Constructed with an empty path, so no file is opened during static initialisation.
IniFileObj settingsObject;

}  // namespace

IniFileObj::IniFileObj(const std::string& path)
{
    if (!path.empty())
        OpenIniFile(path);
}

// Replaces the former error and appends the failing call, so the text runs from the cause to the
// method that met it.
void IniFileObj::TakeError(const Error& error, const std::string& context)
{
    m_error = error;
    m_error.Append(context);
}

bool IniFileObj::OpenIniFile(const std::string& path)
{
    std::string context = "bool IniFileObj::OpenIniFile( " + Quoted(path) + " )\n";
    // Binary: the reader drops the CR of CR LF itself.
    FILE* file = _fsopen(path.c_str(), "rb", _SH_DENYNO);
    if (!file) {
        m_error.Append("bool IniFileObj::OpenIniFile( " + Quoted(path) + " ): " +
                       "Couldn't open specified ini file. Please check path and " + "file name.\n");
        return false;
    }
    // Bound only once the file could be opened; after a failed open the previous name stays in
    // force for saving.
    m_fileName = path;
    bool ok = true;
    try {
        // A stdio_filebuf made from a FILE* does not close it, so the fclose below is needed. The
        // block ends the buffer's life before that.
        __gnu_cxx::stdio_filebuf<char> buffer(file, std::ios_base::in);
        std::istream in(&buffer);
        in >> m_tree;
    } catch (const Error& e) {
        TakeError(e, context);
        ok = false;
    } catch (const std::bad_alloc&) {
        TakeError(Error(0, ""), context);
        ok = false;
    }
    std::fclose(file);
    return ok;
}

bool IniFileObj::SaveIniFile()
{
    const char* ioError = "bool IniFileObj::SaveIniFile(): I/O error while saving ini file.\n";
    // Text mode: each line break becomes CR LF on disk.
    FILE* file = m_fileName.empty() ? nullptr : _fsopen(m_fileName.c_str(), "wt", _SH_DENYNO);
    // An object that has not opened a file has no name and fails here as well.
    if (!file) {
        m_error.SetMessage(ioError);
        return false;
    }
    bool ok = true;
    try {
        __gnu_cxx::stdio_filebuf<char> buffer(file, std::ios_base::out);
        std::ostream out(&buffer);
        // Stream write errors are silent by default; with badbit they throw and end up in the
        // catch below.
        out.exceptions(std::ios_base::badbit);
        out << m_tree;
        out.flush();
    } catch (const std::exception&) {
        ok = false;
    }
    // Buffered data may reach the disk only on closing, so a failure here counts as a failed save.
    if (std::fclose(file) != 0)
        ok = false;
    if (!ok)
        m_error.SetMessage(ioError);
    return ok;
}

bool IniFileObj::IniFileGetError(const long& capacity, char* buffer)
{
    const std::string& text = m_error.Message();
    // The capacity includes the terminator: a message of 12 characters needs 13. A smaller buffer
    // gets the empty text, and the complaint about its size replaces the stored message.
    if (buffer && capacity >= static_cast<long>(text.size()) + 1) {
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return true;
    }
    EmptyBuffer(capacity, buffer);
    m_error.SetMessage("bool IniFileObj::IniFileGetError( " + std::to_string(capacity) +
                       ", char* ): Error: Buffer size is to small.\n");
    return false;
}

bool IniFileObj::IniFileGetLong(const std::string& key, const std::string& path, long& value)
{
    try {
        // Assigned only after a successful lookup, so on failure the caller's value survives and
        // can serve as a default.
        value = m_tree.GetLong(key, path);
        return true;
    } catch (const Error& e) {
        TakeError(e, "bool IniFileObj::IniFileGetLong( " + Quoted(key) + ", '" + path + "', " + std::to_string(value) +
                         " )\n");
    }
    return false;
}

bool IniFileObj::IniFileGetString(const std::string& key, const std::string& path, const long& capacity,
                                  char* buffer)
{
    std::string value;
    try {
        value = m_tree.GetString(key, path);
    } catch (const Error& e) {
        TakeError(e, "bool IniFileObj::IniFileGetString( " + Quoted(key) + ", '" + path + "', " +
                         std::to_string(capacity) + ", char* )\n");
        EmptyBuffer(capacity, buffer);
        return false;
    }
    // 'abc' needs a capacity of 4. Text that does not fit is refused rather than cut, and the
    // needed size appears in the error text, not in capacity.
    if (!buffer || capacity < static_cast<long>(value.size()) + 1) {
        m_error.SetMessage("bool IniFileObj::IniFileGetString( " + Quoted(key) + ", '" + path + "', " +
                           std::to_string(capacity) + ", char* ): I need a buffer with " + "a size of " +
                           std::to_string(value.size() + 1) + " elements.\n");
        EmptyBuffer(capacity, buffer);
        return false;
    }
    std::memcpy(buffer, value.c_str(), value.size() + 1);
    return true;
}

bool IniFileObj::IniFileSetLong(const std::string& key, const long& value, const std::string& path)
{
    try {
        // Numbers are stored as decimal text, 5 as '5'.
        m_tree.SetValue(key, std::to_string(value), path);
    } catch (const Error& e) {
        TakeError(e, "bool IniFileObj::IniFileSetLong( " + Quoted(key) + ", " + std::to_string(value) + ", " +
                         Quoted(path) + " )\n");
        return false;
    }
    // False can also mean that only the writing failed; the tree then already holds the new value,
    // and the getters return it.
    return SaveIniFile();
}

bool IniFileObj::IniFileSetString(const std::string& key, const std::string& value, const std::string& path)
{
    try {
        m_tree.SetValue(key, value, path);
    } catch (const Error& e) {
        TakeError(e, "bool IniFileObj::IniFileSetString( " + Quoted(key) + ", '" + value + "', " + Quoted(path) +
                         " )\n");
        return false;
    }
    // As with numbers, the tree is changed first and keeps the new value when saving fails.
    return SaveIniFile();
}

IniFileObj& TheIniFileObj()
{
    return settingsObject;
}

// The plain functions are called from window procedures and COM methods:
// nothing may escape them, not even the memory exhaustion of making a text.
template <typename Call>
bool Guarded(Call call)
{
    try {
        return call();
    } catch (const std::exception&) {
        return false;
    }
}

bool IniOpen(const char* path)
{
    return Guarded([&] { return settingsObject.OpenIniFile(Text(path)); });
}

bool IniSave()
{
    return Guarded([&] { return settingsObject.SaveIniFile(); });
}

bool IniGetError(long* capacity, char* buffer)
{
    // The null test comes first, as capacity is dereferenced inside the call. A null buffer is
    // passed on and makes the method return false.
    return capacity && Guarded([&] { return settingsObject.IniFileGetError(*capacity, buffer); });
}

bool IniGetLong(const char* key, const char* path, long* value)
{
    // Note the argument order: the getters take the path before the value, the setters after it.
    return value && Guarded([&] { return settingsObject.IniFileGetLong(Text(key), Text(path), *value); });
}

bool IniGetString(const char* key, const char* path, long* capacity, char* buffer)
{
    return capacity &&
           Guarded([&] { return settingsObject.IniFileGetString(Text(key), Text(path), *capacity, buffer); });
}

bool IniSetLong(const char* key, long* value, const char* path)
{
    return value && Guarded([&] { return settingsObject.IniFileSetLong(Text(key), *value, Text(path)); });
}

bool IniSetString(const char* key, const char* value, const char* path)
{
    // A null value is stored as the empty text; the key is not removed.
    return Guarded([&] { return settingsObject.IniFileSetString(Text(key), Text(value), Text(path)); });
}

// Writes the key that GetLinkTarget and GetUriFragment read, and saves the file at once.
bool SaveUriFragment(const char* fragment)
{
    return IniSetString(kIniKeyUriFragment, fragment, kIniSectionAddOns);
}

std::string GetInstallPath()
{
    char path[MAX_PATH] = {};
    // One byte less than the array, which is zero-filled: registry strings may lack a terminator,
    // and the last byte then supplies it. A longer value makes the query fail, so the default
    // directory is used.
    DWORD size = sizeof path - 1;
    DWORD type = 0;
    HKEY key;
    bool found = false;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tervano\\Lumeno", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        // A value of another type is not text and counts as missing.
        found = RegQueryValueExA(key, "Install Path", nullptr, &type, reinterpret_cast<BYTE*>(path), &size) ==
                    ERROR_SUCCESS &&
                (type == REG_SZ || type == REG_EXPAND_SZ);
        RegCloseKey(key);
    }
    return found ? std::string(path) : std::string("c:\\programme\\tervano\\lumeno");
}

std::string GetIniFilePath()
{
    return GetInstallPath() + "\\Lumeno.ini";
}
