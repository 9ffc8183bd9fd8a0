/*
 * Wraps a control handle; a failed attach leaves it null, which makes Invalidate do nothing.
 */
#include "button.h"

bool CButton::AttachDlgItem(HWND dialog, int id)
{
    m_hWnd = ::GetDlgItem(dialog, id);
    return m_hWnd != nullptr;
}

void CButton::Invalidate() const
{
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CButton::DrawItem(const DRAWITEMSTRUCT&) {}
