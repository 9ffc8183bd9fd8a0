// CArchive: the file a document loads from or stores into, and which way.
#pragma once

#include "file.h"

class CArchive {
public:
    enum Mode { store = 0, load = 1 };

    CArchive(CFile* file, UINT mode) : m_file(file), m_mode(mode) {}
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const { return (m_mode & load) != 0; }
    bool IsStoring() const { return !IsLoading(); }
    CFile* GetFile() const { return m_file; }
    // The bytes read from the file; throws CArchiveException when storing.
    UINT Read(void* buffer, UINT count);

private:
    CFile* m_file;
    UINT m_mode;
};
