/*
 * Turns error causes into text and throws the exception types. Each class overrides
 * GetErrorMessage, and GetErrorText and ReportError in the base build on that one virtual call.
 * The cause tables are indexed by the Cause enums, so their order must match. For files, a Windows
 * error code takes precedence over the table text.
 */
#include "exceptions.h"

#include "app_state.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

namespace {

// Cuts the text to fit and always ends it with a zero: "Out of memory" with capacity 8 gives the 7
// characters "Out of ". The result tells whether there was text, not whether it all fitted.
bool CopyMessage(const CString& text, char* buffer, UINT capacity)
{
    if (!buffer || capacity == 0)
        return false;
    size_t n = std::min(static_cast<size_t>(text.GetLength()), static_cast<size_t>(capacity) - 1);
    std::memcpy(buffer, static_cast<const char*>(text), n);
    buffer[n] = '\0';
    return !text.IsEmpty();
}

CString SystemMessage(DWORD code)
{
    char* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the
    // pointer argument, hence the cast; LocalFree must release it. IGNORE_INSERTS is needed
    // because no arguments are supplied for placeholders such as %1. On failure n is 0 and text
    // stays null.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text),
                             0, nullptr);
    CString result(text, static_cast<int>(n));
    LocalFree(text);
    // System messages end in a line break, which would otherwise show up in the composed text.
    return result.TrimRight();
}

// One text for each CFileException::Cause, in enum order; a new cause needs its text at the same
// index.
const char* const fileCauseTexts[] = {
    "No error",          "Unspecified file error", "File not found",      "Bad path",
    "Too many open files", "Access denied",         "Invalid file",        "Cannot remove the current directory",
    "Directory full",    "Bad seek",               "Hardware I/O error", "Sharing violation",
    "Lock violation",    "Disk full",              "End of file reached"};

const char* const archiveCauseTexts[] = {"No error",      "Unspecified archive error", "Archive is read-only",
                                         "End of archive", "Archive is write-only",    "Bad index",
                                         "Bad class",      "Bad schema"};

template <size_t N>
const char* CauseText(const char* const (&texts)[N], int cause)
{
    // A cause outside the table, negative or too large, gets entry 1, the unspecified error. For
    // files, 11 gives "Sharing violation" and 99 gives "Unspecified file error".
    return cause >= 0 && static_cast<size_t>(cause) < N ? texts[cause] : texts[1];
}

}  // namespace

bool CException::GetErrorMessage(char* buffer, UINT capacity) const
{
    if (buffer && capacity)
        buffer[0] = '\0';
    return false;
}

CString CException::GetErrorText() const
{
    // Longer descriptions are cut to 1023 characters.
    char buffer[1024];
    return GetErrorMessage(buffer, sizeof buffer) ? CString(buffer) : CString();
}

int CException::ReportError(UINT type, UINT messageId) const
{
    CString text = GetErrorText();
    // The resource is only a fallback; with messageId 0 and no description the box appears without
    // text.
    if (text.IsEmpty() && messageId)
        text.LoadString(messageId);
    return MessageBoxA(AfxGetMainWnd(), text, nullptr, type);
}

bool CMemoryException::GetErrorMessage(char* buffer, UINT capacity) const
{
    return CopyMessage("Out of memory", buffer, capacity);
}

CFileException::CFileException(int cause, LONG osError, const char* fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName)
{
}

bool CFileException::GetErrorMessage(char* buffer, UINT capacity) const
{
    // Only a positive system code is looked up. The default of -1, 0, or a code without a system
    // text falls back to the cause: badPath with file "a.txt" and -1 gives "'a.txt': Bad path".
    CString text = m_lOsError > 0 ? SystemMessage(static_cast<DWORD>(m_lOsError)) : CString();
    if (text.IsEmpty())
        text = CauseText(fileCauseTexts, m_cause);
    if (!m_strFileName.IsEmpty())
        text = "'" + m_strFileName + "': " + text;
    return CopyMessage(text, buffer, capacity);
}

// Several system codes share one cause, so the mapping cannot be reversed; CFile therefore stores
// the original code beside the cause. Unlisted codes become genericException.
int CFileException::OsErrorToException(LONG osError)
{
    switch (osError) {
    case NO_ERROR: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_CURRENT_DIRECTORY: return removeCurrentDir;
    case ERROR_CANNOT_MAKE: return directoryFull;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK: return badSeek;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE: return hardIO;
    default: return genericException;
    }
}

CArchiveException::CArchiveException(int cause, const char* fileName) : m_cause(cause), m_strFileName(fileName) {}

bool CArchiveException::GetErrorMessage(char* buffer, UINT capacity) const
{
    CString text = CauseText(archiveCauseTexts, m_cause);
    if (!m_strFileName.IsEmpty())
        text = "'" + m_strFileName + "': " + text;
    return CopyMessage(text, buffer, capacity);
}

void AfxThrowMemoryException()
{
    throw CMemoryException();
}

void AfxThrowFileException(int cause, LONG osError, const char* fileName)
{
    throw CFileException(cause, osError, fileName);
}

void AfxThrowArchiveException(int cause, const char* fileName)
{
    throw CArchiveException(cause, fileName);
}
