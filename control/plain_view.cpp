#include "plain_view.h"

#include "document/lm_doc_cgm.h"
#include "ole_factory.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(PlainView, CView)

namespace {

const char kViewClass[] = "LumenoPlainView";

}  // namespace

PlainView::~PlainView()
{
    DestroyWindow();
}

bool PlainView::Create(HWND parent, const RECT& rect, UINT id)
{
    HMODULE module = AfxGetModuleHandle();
    WNDCLASSA found;
    if (!GetClassInfoA(module, kViewClass, &found)) {
        WNDCLASSA cls = {};
        cls.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        cls.lpfnWndProc = &PlainView::WindowProc;
        cls.hInstance = module;
        cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
        cls.lpszClassName = kViewClass;
        if (!RegisterClassA(&cls))
            return false;
    }
    m_hWnd = CreateWindowExA(0, kViewClass, "", WS_CHILD | WS_VISIBLE, rect.left, rect.top, rect.right - rect.left,
                             rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                             module, nullptr);
    if (!m_hWnd)
        return false;
    SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return true;
}

void PlainView::DestroyWindow()
{
    if (!m_hWnd)
        return;
    HWND window = m_hWnd;
    m_hWnd = nullptr;
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    ::DestroyWindow(window);
}

void PlainView::OnUpdate(CView*, LPARAM, CObject*)
{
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
    EndPaint(m_hWnd, &paint);
}

LRESULT CALLBACK PlainView::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* view = reinterpret_cast<PlainView*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (view) {
        // Nothing a handler throws leaves the window procedure.
        try {
            if (message == WM_PAINT) {
                view->OnPaint();
                return 0;
            }
            if (message == WM_COMMAND && lParam == 0) {
                view->OnCmdMsg(LOWORD(wParam));
                return 0;
            }
        } catch (...) {
            return 0;
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
