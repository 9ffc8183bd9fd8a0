/*
 * Carries an error code and its text out of a dispatch member by a C++ throw; the two helpers
 * never return to their caller.
 */
#include "dispatch_exception.h"

#include <olectl.h>

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNAMIC(COleDispatchException, CException)

COleDispatchException::COleDispatchException(HRESULT scode, const char* description)
    : m_scError(scode), m_strDescription(description)
{
}

bool COleDispatchException::GetErrorMessage(char* buffer, UINT capacity) const
{
    if (!buffer || capacity == 0)
        return false;
    // One byte is kept for the zero: "Property is read-only." has 22 characters, so a capacity of
    // 8 copies 7. Capacity 0 is already turned away, so the subtraction cannot wrap.
    size_t n = std::min(static_cast<size_t>(m_strDescription.GetLength()), static_cast<size_t>(capacity) - 1);
    std::memcpy(buffer, static_cast<const char*>(m_strDescription), n);
    buffer[n] = '\0';
    return !m_strDescription.IsEmpty();
}

void AfxThrowOleDispatchException(HRESULT scode, const char* description)
{
    throw COleDispatchException(scode, description);
}

void ThrowSetNotSupported()
{
    throw COleDispatchException(CTL_E_SETNOTSUPPORTED, "Property is read-only.");
}
