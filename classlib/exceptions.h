// The exception family, thrown and caught by value. Each can describe
// itself and show that description in a message box.
#pragma once

#include "narrow_string.h"
#include "object.h"

#include <windows.h>

class CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    // The description into `buffer` (at most `capacity` bytes with its
    // zero); false when there is none.
    virtual bool GetErrorMessage(char* buffer, UINT capacity) const;
    CString GetErrorText() const;
    // A message box owned by the thread's main window with the description,
    // or with string resource `messageId` when there is none; the box's
    // result.
    int ReportError(UINT type = MB_OK, UINT messageId = 0) const;
};

class CMemoryException : public CException {
    DECLARE_DYNAMIC(CMemoryException)
public:
    bool GetErrorMessage(char* buffer, UINT capacity) const override;
};

class CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)
public:
    enum Cause {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };
    CFileException(int cause = none, LONG osError = 0, const char* fileName = nullptr);
    bool GetErrorMessage(char* buffer, UINT capacity) const override;
    static int OsErrorToException(LONG osError);

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

class CArchiveException : public CException {
    DECLARE_DYNAMIC(CArchiveException)
public:
    enum Cause { none, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };
    CArchiveException(int cause = none, const char* fileName = nullptr);
    bool GetErrorMessage(char* buffer, UINT capacity) const override;

    int m_cause;
    CString m_strFileName;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowFileException(int cause, LONG osError = -1, const char* fileName = nullptr);
[[noreturn]] void AfxThrowArchiveException(int cause, const char* fileName = nullptr);
