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

POINT CDC::GetViewportOrg() const
{
    POINT p = {0, 0};
    GetViewportOrgEx(m_hDC, &p);
    return p;
}

SIZE CDC::GetViewportExt() const
{
    SIZE s = {0, 0};
    GetViewportExtEx(m_hDC, &s);
    return s;
}

POINT CDC::GetWindowOrg() const
{
    POINT p = {0, 0};
    GetWindowOrgEx(m_hDC, &p);
    return p;
}

SIZE CDC::GetWindowExt() const
{
    SIZE s = {0, 0};
    GetWindowExtEx(m_hDC, &s);
    return s;
}
