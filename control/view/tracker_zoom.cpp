/*
 * Lets the user pull out a rectangle with the mouse in a message loop of its own, which Track runs
 * until release, cancel or loss of the capture. Each mouse position goes into m_rect, is clamped
 * by ClampToRect and drawn by DrawTrackerRect. Drawing is XOR, so each band must be drawn a second
 * time, at the same place, to vanish.
 */
#include "view/tracker_zoom.h"

#include "view/capture_loop.h"

#include <algorithm>

namespace {

RECT Normalised(RECT r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

bool Same(const RECT& a, const RECT& b)
{
    return EqualRect(&a, &b) != 0;
}

HPEN DottedPen()
{
    // Made on first use and shared by later calls, so callers select it out again but never delete
    // it.
    static HPEN pen = CreatePen(PS_DOT, 0, RGB(0, 0, 0));
    return pen;
}

}  // namespace

void CTrackerZoom::ClampToRect(const RECT& bounds)
{
    const RECT b = Normalised(bounds);
    // Each side is clamped by itself: 150 in bounds 0 to 100 becomes 100. A reversed rectangle
    // stays reversed.
    m_rect.left = std::min(std::max(m_rect.left, b.left), b.right);
    m_rect.right = std::min(std::max(m_rect.right, b.left), b.right);
    m_rect.top = std::min(std::max(m_rect.top, b.top), b.bottom);
    m_rect.bottom = std::min(std::max(m_rect.bottom, b.top), b.bottom);
}

void CTrackerZoom::DrawTrackerRect(const RECT& rect, HDC dc)
{
    const RECT r = Normalised(rect);
    const int rop = SetROP2(dc, R2_XORPEN);
    const HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    const HGDIOBJ pen = SelectObject(dc, DottedPen());
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, pen);
    SelectObject(dc, brush);
    SetROP2(dc, rop);
}

BOOL CTrackerZoom::Track(HWND window, HDC dc, int x, int y, RECT bounds)
{
    if (GetCapture())
        return FALSE;
    // Left and top stay at the starting point; only right and bottom follow the mouse.
    m_rect = {x, y, x, y};
    SetCapture(window);
    bool moved = false;
    bool repaint = false;
    BOOL result = TRUE;
    RECT drawn = m_rect;
    MSG message;
    while (NextCaptureMessage(window, message)) {
        const UINT kind = message.message;
        if (kind == WM_MOUSEMOVE || kind == WM_LBUTTONUP) {
            const RECT previous = m_rect;
            // The cast keeps the sign: under capture the mouse can be left of or above the window,
            // where coordinates are negative.
            m_rect.right = static_cast<short>(LOWORD(message.lParam));
            m_rect.bottom = static_cast<short>(HIWORD(message.lParam));
            ClampToRect(bounds);
            const bool changed = !Same(previous, m_rect);
            if (changed) {
                // A paint since the last move is taken to have wiped the band. Drawing it once
                // more lets the erase below remove it rather than leave it behind.
                if (repaint) {
                    DrawTrackerRect(previous, dc);
                    repaint = false;
                }
                if (moved)
                    DrawTrackerRect(drawn, dc);
                if (kind != WM_LBUTTONUP)
                    moved = true;
            }
            if (kind == WM_MOUSEMOVE && changed && !repaint) {
                DrawTrackerRect(m_rect, dc);
                drawn = m_rect;
            }
            if (kind == WM_LBUTTONUP) {
                // A release at a new position has already erased the band above; one at the same
                // position erases it here.
                if (!changed && moved)
                    DrawTrackerRect(drawn, dc);
                break;
            }
        } else if (kind == WM_RBUTTONDOWN || (kind == WM_KEYDOWN && message.wParam == VK_ESCAPE)) {
            if (moved)
                DrawTrackerRect(drawn, dc);
            moved = false;
            result = FALSE;
            // Other keys than Escape are dropped below, while remaining messages are dispatched.
            break;
        } else if (kind != WM_KEYDOWN) {
            if (kind == WM_PAINT)
                repaint = true;
            DispatchMessageA(&message);
        }
    }
    // A click without a prior move gives an empty rectangle but still TRUE, so callers must check
    // both.
    if (!moved)
        m_rect = {0, 0, 0, 0};
    ReleaseCapture();
    // Sorted only now, because the drag needs the starting corner in left and top.
    m_rect = Normalised(m_rect);
    return result;
}
