#include "frame_wnd.h"

#include "afx_ids.h"
#include "document.h"
#include "ole_factory.h"
#include "view.h"

IMPLEMENT_DYNAMIC(CFrameWnd, CCmdTarget)

namespace {
const char kFrameClass[] = "ClasslibFrame";

bool RegisterFrameClass(WNDPROC procedure)
{
    WNDCLASSA found;
    // Registered for this module: a control's copy of the library must not
    // find another module's class.
    if (GetClassInfoA(AfxGetModuleHandle(), kFrameClass, &found))
        return true;
    WNDCLASSA cls = {};
    cls.lpfnWndProc = procedure;
    cls.hInstance = AfxGetModuleHandle();
    cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
    cls.lpszClassName = kFrameClass;
    return RegisterClassA(&cls) != 0;
}
}  // namespace

CFrameWnd::~CFrameWnd()
{
    DestroyWindow();
}

bool CFrameWnd::Create(const char* title)
{
    return Create(title, WS_OVERLAPPEDWINDOW, RECT{0, 0, 200, 200}, nullptr);
}

bool CFrameWnd::Create(const char* title, DWORD style, const RECT& rect, HWND parent)
{
    if (m_hWnd)
        return true;
    if (!RegisterFrameClass(&CFrameWnd::WindowProc))
        return false;
    int x = parent ? rect.left : CW_USEDEFAULT;
    int y = parent ? rect.top : CW_USEDEFAULT;
    m_hWnd = CreateWindowExA(0, kFrameClass, title, style, x, y, rect.right - rect.left, rect.bottom - rect.top,
                             parent, nullptr, AfxGetModuleHandle(), nullptr);
    if (!m_hWnd)
        return false;
    SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return true;
}

void CFrameWnd::DestroyWindow()
{
    if (!m_hWnd)
        return;
    HWND window = m_hWnd;
    m_hWnd = nullptr;
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    ::DestroyWindow(window);
}

CDocument* CFrameWnd::GetActiveDocument() const
{
    return m_activeView ? m_activeView->GetDocument() : nullptr;
}

bool CFrameWnd::OnCmdMsg(UINT id)
{
    if (m_activeView && m_activeView->OnCmdMsg(id))
        return true;
    return CCmdTarget::OnCmdMsg(id);
}

LRESULT CALLBACK CFrameWnd::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE) {
        HWND pane = GetDlgItem(window, AFX_IDW_PANE_FIRST);
        if (pane)
            MoveWindow(pane, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
    }
    if (message == WM_COMMAND) {
        auto* frame = reinterpret_cast<CFrameWnd*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (frame) {
            // Nothing a handler throws leaves the window procedure.
            try {
                if (frame->OnCmdMsg(LOWORD(wParam)))
                    return 0;
            } catch (...) {
                return 0;
            }
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
