/*
 * Passes reads to the file, which a loading archive must have.
 */
#include "archive.h"

UINT CArchive::Read(void* buffer, UINT count)
{
    if (!IsLoading())
        AfxThrowArchiveException(CArchiveException::writeOnly, m_file ? m_file->GetFilePath() : nullptr);
    return m_file->Read(buffer, count);
}
