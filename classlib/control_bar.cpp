/*
 * Tells the dock site that a bar is going, on WM_DESTROY as well as in the destructor.
 */
#include "control_bar.h"

#include "frame_wnd.h"

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

CControlBar::~CControlBar()
{
    if (m_pDockSite)
        m_pDockSite->RemoveControlBar(this);
}

RECT CControlBar::BorderInsets() const
{
    // In RECT order left, top, right, bottom: CBRS_BORDER_TOP alone gives {0, kBarBorder, 0, 0}.
    RECT insets = {(m_dwStyle & CBRS_BORDER_LEFT) ? kBarBorder : 0, (m_dwStyle & CBRS_BORDER_TOP) ? kBarBorder : 0,
                   (m_dwStyle & CBRS_BORDER_RIGHT) ? kBarBorder : 0,
                   (m_dwStyle & CBRS_BORDER_BOTTOM) ? kBarBorder : 0};
    return insets;
}

LRESULT CControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY && m_pDockSite)
        m_pDockSite->RemoveControlBar(this);
    return CWnd::WindowProc(message, wParam, lParam);
}
