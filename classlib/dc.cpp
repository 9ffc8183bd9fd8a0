/*
 * Manages the life of a GDI device context and reads its mapping. CreateCompatibleDC and Attach
 * fill an empty object, and m_owned records whether the destructor deletes the handle. The mapping
 * getters share Reported, which turns the GDI out-parameter calls into return values.
 */
#include "dc.h"

CDC::~CDC()
{
    if (m_owned)
        DeleteDC();
}

bool CDC::CreateCompatibleDC(HDC dc)
{
    if (m_hDC)
        return false;
    m_hDC = ::CreateCompatibleDC(dc);
    m_owned = m_hDC != nullptr;
    return m_owned;
}

bool CDC::Attach(HDC dc)
{
    if (m_hDC || !dc)
        return false;
    m_hDC = dc;
    m_owned = false;
    return true;
}

// Ownership passes to the caller, even for a context made here.
HDC CDC::Detach()
{
    HDC dc = m_hDC;
    m_hDC = nullptr;
    m_owned = false;
    return dc;
}

bool CDC::DeleteDC()
{
    if (!m_hDC || !::DeleteDC(m_hDC))
        return false;
    m_hDC = nullptr;
    m_owned = false;
    return true;
}

namespace {
// What the context reports, or zeros when it reports nothing.
template <typename T>
T Reported(HDC dc, BOOL(WINAPI* get)(HDC, T*))
{
    T value = {};
    get(dc, &value);
    return value;
}
}  // namespace

POINT CDC::GetViewportOrg() const
{
    return Reported(m_hDC, GetViewportOrgEx);
}

SIZE CDC::GetViewportExt() const
{
    return Reported(m_hDC, GetViewportExtEx);
}

POINT CDC::GetWindowOrg() const
{
    return Reported(m_hDC, GetWindowOrgEx);
}

SIZE CDC::GetWindowExt() const
{
    return Reported(m_hDC, GetWindowExtEx);
}
