/*
 * Paints a magnified part of the view's picture in a small child window. ShowAt stores the point,
 * places the window and paints at once; OnPaint borrows the view's own mapping, enlarges it around
 * that point and has the view draw into an off-screen bitmap. Create must succeed before ShowAt
 * has a window to work with.
 */
#include "view/lens_wnd.h"

#include "view/lm_view.h"

#include "dc.h"
#include "gdi_object.h"
#include "module_handle.h"

#include <cmath>

namespace {

constexpr char kLensClass[] = "LmLensWnd";

// The picture covers the lens: no background to erase.
const char* LensClass()
{
    WNDCLASSA found;
    // Registering a class name twice fails, so an earlier registration is looked for first.
    if (GetClassInfoA(AfxGetModuleHandle(), kLensClass, &found))
        return kLensClass;
    WNDCLASSA cls = {};
    cls.lpfnWndProc = DefWindowProcA;
    cls.hInstance = AfxGetModuleHandle();
    cls.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    cls.lpszClassName = kLensClass;
    return RegisterClassA(&cls) ? kLensClass : nullptr;
}

LONG Scaled(LONG value, float factor)
{
    return static_cast<LONG>(std::lround(value * static_cast<double>(factor)));
}

}  // namespace

bool CLmMagnWnd::Create(CLmView* view)
{
    m_view = view;
    const char* cls = LensClass();
    if (!view || !view->GetSafeHwnd() || !cls)
        return false;
    const RECT rect = {0, 0, m_size, m_size};
    return CreateEx(0, cls, "", WS_CHILD | WS_BORDER, rect, view->GetSafeHwnd(), kId);
}

void CLmMagnWnd::ShowAt(POINT point)
{
    if (!m_hWnd)
        return;
    m_point = point;
    RECT frame = {0, 0, m_size, m_size};
    // Grows the window by its border so that the client stays m_size wide: 100 with a border of 1
    // on each side makes 102.
    AdjustWindowRectEx(&frame, GetStyle(), FALSE, GetExStyle());
    const int side = frame.right - frame.left;
    SetWindowPos(m_hWnd, HWND_TOP, point.x - side / 2, point.y - side / 2, side, side, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(m_hWnd, nullptr, FALSE);
    UpdateWindow(m_hWnd);
}

void CLmMagnWnd::Hide()
{
    if (m_hWnd)
        ShowWindow(m_hWnd, SW_HIDE);
}

void CLmMagnWnd::OnPaint()
{
    PAINTSTRUCT paint;
    const HDC target = BeginPaint(m_hWnd, &paint);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    CDC image;
    CBitmap bitmap;
    if (m_view && image.CreateCompatibleDC(target) &&
        bitmap.CreateCompatibleBitmap(target, client.right, client.bottom)) {
        const HGDIOBJ previous = image.SelectObject(bitmap.GetSafeHandle());
        FillRect(image, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // Saved after the bitmap is selected, so RestoreDC drops the view's mapping but keeps the
        // bitmap.
        const int saved = image.SaveDC();
        m_view->OnPrepareDC(&image);
        // The view's device point under the lens centre lands at the centre,
        // everything around it m_magnification times farther away.
        const POINT origin = image.GetViewportOrg();
        const SIZE extent = image.GetViewportExt();
        const POINT centre = {client.right / 2, client.bottom / 2};
        // With the centre at 50, origin 0, point 30 and factor 2 the origin becomes 50 - 60 = -10,
        // and view point 30 lands at -10 + 60 = 50.
        image.SetViewportOrg({centre.x + Scaled(origin.x - m_point.x, m_magnification),
                              centre.y + Scaled(origin.y - m_point.y, m_magnification)});
        image.SetViewportExt({Scaled(extent.cx, m_magnification), Scaled(extent.cy, m_magnification)});
        m_view->DrawPicture(&image);
        // BitBlt reads its source through the context's mapping, so the enlarged mapping must be
        // gone before the copy.
        image.RestoreDC(saved);
        BitBlt(target, 0, 0, client.right, client.bottom, image, 0, 0, SRCCOPY);
        image.SelectObject(previous);
    } else {
        FillRect(target, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    EndPaint(m_hWnd, &paint);
}

LRESULT CLmMagnWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        return TRUE;
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}
