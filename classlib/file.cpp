/*
 * Wraps one Windows file handle, with INVALID_HANDLE_VALUE marking the closed state. Open
 * translates the flags into CreateFileA arguments and stores the handle and path only on success.
 * The other operations pass a failure to ThrowLastError, which must run before another system call
 * replaces the error code.
 */
#include "file.h"

IMPLEMENT_DYNAMIC(CFile, CObject)

CFile::CFile(const char* path, UINT flags)
{
    CFileException error;
    if (!Open(path, flags, &error))
        throw error;
}

CFile::~CFile()
{
    // Calls CloseHandle directly because Close can throw, and an exception leaving a destructor
    // ends the program.
    if (IsOpen())
        CloseHandle(m_hFile);
}

bool CFile::Open(const char* path, UINT flags, CFileException* error)
{
    // Closing the previous file can throw, even though a failure to open the new one is only
    // returned.
    if (IsOpen())
        Close();
    DWORD access = 0;
    switch (flags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    default: access = GENERIC_READ | GENERIC_WRITE; break;
    }
    DWORD share = 0;
    // The share mode is a number in a masked field, not separate bits: shareDenyRead (0x30)
    // contains the bits of both 0x10 and 0x20, so it has to be compared whole.
    switch (flags & 0x70) {
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: share = 0; break;  // exclusive and compatibility
    }
    DWORD disposition = OPEN_EXISTING;
    // modeNoTruncate counts only together with modeCreate: OPEN_ALWAYS keeps an existing file's
    // contents, CREATE_ALWAYS empties it.
    if (flags & modeCreate)
        disposition = (flags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, (flags & modeNoInherit) == 0};
    HANDLE handle = CreateFileA(path, access, share, &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        LONG code = static_cast<LONG>(GetLastError());
        if (error)
            *error = CFileException(CFileException::OsErrorToException(code), code, path);
        return false;
    }
    m_hFile = handle;
    m_strFileName = path;
    return true;
}

void CFile::Close()
{
    if (!IsOpen())
        return;
    HANDLE handle = m_hFile;
    // Cleared before closing, so that if this throws, the destructor does not close the same
    // handle again.
    m_hFile = INVALID_HANDLE_VALUE;
    if (!CloseHandle(handle))
        ThrowLastError();
}

UINT CFile::Read(void* buffer, UINT count)
{
    DWORD done = 0;
    if (!ReadFile(m_hFile, buffer, count, &done, nullptr))
        ThrowLastError();
    return done;
}

void CFile::Write(const void* buffer, UINT count)
{
    DWORD done = 0;
    if (!WriteFile(m_hFile, buffer, count, &done, nullptr))
        ThrowLastError();
    // A short write that Windows reports as successful is treated as a full disk.
    if (done != count)
        AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER position;
    // SeekPosition uses the Windows constants, so `from` passes through unchanged; the offset may
    // be negative.
    if (!SetFilePointerEx(m_hFile, distance, &position, from))
        ThrowLastError();
    return static_cast<ULONGLONG>(position.QuadPart);
}

ULONGLONG CFile::GetLength() const
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_hFile, &size))
        ThrowLastError();
    return static_cast<ULONGLONG>(size.QuadPart);
}

void CFile::Flush()
{
    if (IsOpen() && !FlushFileBuffers(m_hFile))
        ThrowLastError();
}

void CFile::ThrowLastError() const
{
    LONG code = static_cast<LONG>(GetLastError());
    AfxThrowFileException(CFileException::OsErrorToException(code), code, m_strFileName);
}
