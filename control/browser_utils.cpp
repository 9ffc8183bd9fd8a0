/*
 * Finds the command registered for HTML documents and starts a file with it. The lookup goes from
 * the class name stored under .htm to that class's open command, which is cut at its document
 * placeholder. OpenInBrowser can try the shell first and falls back on this command; as with
 * ShellExecute and WinExec, results above 32 mean success.
 */
#include "browser_utils.h"

#include <shellapi.h>

#include <algorithm>
#include <cstring>

namespace {
const int kMaxCommandLine = 512;
}

LONG RegGetDefaultValue(HKEY key, const char* subkey, char* buffer)
{
    HKEY opened;
    LONG status = RegOpenKeyExA(key, subkey, 0, KEY_QUERY_VALUE, &opened);
    if (status != ERROR_SUCCESS)
        return status;
    const DWORD capacity = 260;
    DWORD size = capacity;
    DWORD type = 0;
    char value[capacity + 1];
    // Data over 260 bytes fails the query and gives the empty text. What is read is cut to 259
    // characters, so `buffer` must hold 260 bytes. Variables in a REG_EXPAND_SZ value stay
    // unexpanded.
    if (RegQueryValueExA(opened, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        value[std::min<DWORD>(size, capacity - 1)] = '\0';  // a value may lack its terminator
        std::strcpy(buffer, value);
    } else {
        buffer[0] = '\0';
    }
    RegCloseKey(opened);
    return ERROR_SUCCESS;
}

CString StripDocumentPlaceholder(const CString& command)
{
    // The quoted form is looked for first so that its opening quote is cut too: b.exe "%1" -x
    // becomes b.exe and a blank. Whatever follows the placeholder is dropped.
    int cut = command.Find("\"%1\"");
    if (cut < 0)
        cut = command.Find("%1");
    return cut < 0 ? command : command.Left(cut);
}

namespace {

bool ReadBrowserCommand(CString& command)
{
    char htmlClass[261];
    if (RegGetDefaultValue(HKEY_CLASSES_ROOT, ".htm", htmlClass) != ERROR_SUCCESS)
        return false;
    char text[261];
    if (RegGetDefaultValue(HKEY_CLASSES_ROOT, CString(htmlClass) + "\\shell\\open\\command", text) != ERROR_SUCCESS)
        return false;
    command = StripDocumentPlaceholder(text);
    return true;
}

}  // namespace

CString GetBrowserCommand()
{
    CString command;
    ReadBrowserCommand(command);
    return command;
}

UINT OpenInBrowser(const char* file, int showCommand, bool useShell)
{
    // The highest failure value, returned when the shell was not asked and the registry gives no
    // command. After a failed shell call its own code is returned instead.
    UINT result = 32;
    if (useShell) {
        result = static_cast<UINT>(
            reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", file, nullptr, nullptr, showCommand)));
        if (result > 32)
            return result;
    }
    CString command;
    if (!ReadBrowserCommand(command))
        return result;
    // Quoted, so that blanks and shell characters of the file stay one argument.
    if (std::strchr(file, '"'))
        return ERROR_FILE_NOT_FOUND;
    command += " \"" + CString(file) + "\"";
    // At most 511 characters pass, which leaves room for the terminator in 512 bytes.
    if (command.GetLength() >= kMaxCommandLine)
        return ERROR_BAD_FORMAT;
    return WinExec(command, static_cast<UINT>(showCommand));
}
