/*
 * Moves a rectangle with the mouse inside a modal capture loop. Track takes the capture, computes
 * each position from the starting rectangle, passes it through AdjustRect and stores it in m_rect,
 * so the rectangle is current during the drag; any ending other than a button release puts the
 * start back. The press point and m_rect must share the window's client coordinates.
 */
#include "view/rect_tracker_bird.h"

#include "view/capture_loop.h"

#include <algorithm>

namespace {

LONG Clamp(LONG value, LONG low, LONG high)
{
    return std::max(low, std::min(value, high));
}

void DrawOutline(HDC dc, const RECT& r)
{
    if (dc)
        DrawFocusRect(dc, &r);
}

}  // namespace

void CRectTrackerBird::AdjustRect(int handle, RECT* rect)
{
    if (!rect || IsRectEmpty(&m_bounds))
        return;
    // The bounds may be given reversed; the order is put right on a copy, so m_bounds stays as
    // set.
    RECT b = m_bounds;
    if (b.left > b.right)
        std::swap(b.left, b.right);
    if (b.top > b.bottom)
        std::swap(b.top, b.bottom);
    const LONG w = rect->right - rect->left;
    const LONG h = rect->bottom - rect->top;
    // A move shifts the opposite side by the same amount: with left bound 0, a rectangle from -5
    // to 35 becomes 0 to 40.
    if (handle == kHandleMiddle || handle == 0) {
        if (rect->left < b.left) {
            rect->left = b.left;
            rect->right = rect->left + w;
        } else if (rect->right > b.right) {
            rect->right = b.right;
            rect->left = rect->right - w;
        }
        if (rect->top < b.top) {
            rect->top = b.top;
            rect->bottom = rect->top + h;
        } else if (rect->bottom > b.bottom) {
            rect->bottom = b.bottom;
            rect->top = rect->bottom - h;
        }
        return;
    }
    rect->left = Clamp(rect->left, b.left, b.right);
    rect->right = Clamp(rect->right, b.left, b.right);
    rect->top = Clamp(rect->top, b.top, b.bottom);
    rect->bottom = Clamp(rect->bottom, b.top, b.bottom);
}

BOOL CRectTrackerBird::Track(HWND window, HDC dc, int x, int y)
{
    if (!window || GetCapture())
        return FALSE;
    const RECT start = m_rect;
    RECT drawn = start;
    bool shown = false;
    bool released = false;
    SetCapture(window);
    MSG message;
    while (NextCaptureMessage(window, message)) {
        const UINT kind = message.message;
        if (kind == WM_MOUSEMOVE || kind == WM_LBUTTONUP) {
            // The cast to short keeps the sign, since a captured mouse can be left of or above the
            // client area.
            const int px = static_cast<short>(LOWORD(message.lParam));
            const int py = static_cast<short>(HIWORD(message.lParam));
            RECT moved = start;
            // Offsetting from the start, not from the last position, keeps the rectangle under the
            // mouse after it was held at a bound. A press at x 20 and a mouse at x 25 always mean
            // start plus 5.
            OffsetRect(&moved, px - x, py - y);
            AdjustRect(kHandleMiddle, &moved);
            // DrawFocusRect works by XOR, so drawing the same outline again erases it; this must
            // come before the new one is drawn.
            if (shown)
                DrawOutline(dc, drawn);
            shown = false;
            m_rect = moved;
            if (kind == WM_LBUTTONUP) {
                released = true;
                break;
            }
            DrawOutline(dc, moved);
            drawn = moved;
            shown = true;
        } else if (kind == WM_RBUTTONDOWN || (kind == WM_KEYDOWN && message.wParam == VK_ESCAPE)) {
            break;
        } else if (kind != WM_KEYDOWN) {
            // Other messages still reach their windows during the drag, while keys other than
            // Escape are dropped.
            DispatchMessageA(&message);
        }
    }
    if (shown)
        DrawOutline(dc, drawn);
    // The capture may have passed to another window meanwhile, which must keep it.
    if (GetCapture() == window)
        ReleaseCapture();
    if (!released)
        m_rect = start;
    return released && !EqualRect(&m_rect, &start);
}

bool CRectTrackerBird::SetCursor(HWND window) const
{
    POINT p;
    if (!GetCursorPos(&p) || !ScreenToClient(window, &p) || !PtInRect(&m_rect, p))
        return false;
    ::SetCursor(LoadCursor(nullptr, IDC_SIZEALL));
    return true;
}
