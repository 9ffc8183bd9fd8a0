/*
 * Shows the document's metafile in a child pane, scaled to fit and centred on white. An update
 * only invalidates the window; the drawing happens when WM_PAINT reaches OnPaint through
 * WindowProc.
 */
#include "plain_view.h"

#include "document/lm_doc_cgm.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(PlainView, CView)

bool PlainView::Create(HWND frame, UINT id)
{
    if (!CView::Create(frame, id, false))
        return false;
    // Windows caches the frame size, so the removed edge takes effect only with SWP_FRAMECHANGED.
    ModifyStyleEx(WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED);
    return true;
}

void PlainView::OnUpdate(CView*, LPARAM, CObject*)
{
    // A null handle would make InvalidateRect repaint the windows of the whole desktop.
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, TRUE);
}

void PlainView::OnPaint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    RECT client;
    GetClientRect(m_hWnd, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    auto* document = dynamic_cast<CLmDocCgm*>(GetDocument());
    HENHMETAFILE metafile = document ? document->GetMetafile() : nullptr;
    ENHMETAHEADER header = {};
    // The bounds are inclusive, hence the 1.0 added to each extent. A 200 x 100 picture in a 400 x
    // 400 client gets the scale min(2, 4) = 2, is drawn 400 x 200 and starts at (0, 100).
    if (metafile && GetEnhMetaFileHeader(metafile, sizeof header, &header) == sizeof header) {
        double width = header.rclBounds.right - header.rclBounds.left + 1.0;
        double height = header.rclBounds.bottom - header.rclBounds.top + 1.0;
        double scale = std::min(client.right / width, client.bottom / height);
        if (width > 0 && height > 0 && scale > 0) {
            int w = static_cast<int>(width * scale);
            int h = static_cast<int>(height * scale);
            RECT target = {(client.right - w) / 2, (client.bottom - h) / 2, 0, 0};
            target.right = target.left + w;
            target.bottom = target.top + h;
            PlayEnhMetaFile(dc, metafile, &target);
        }
    }
    // Reached with or without a picture; BeginPaint needs its EndPaint, or the window would keep
    // asking to be painted.
    EndPaint(m_hWnd, &paint);
}

LRESULT PlainView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        OnPaint();
        return 0;
    }
    return CView::WindowProc(message, wParam, lParam);
}
