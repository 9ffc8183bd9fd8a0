#include "frame_wnd.h"

#include "document.h"
#include "view.h"

IMPLEMENT_DYNAMIC(CFrameWnd, CCmdTarget)

namespace {
const char kFrameClass[] = "ClasslibFrame";

bool RegisterFrameClass(WNDPROC procedure)
{
    WNDCLASSA found;
    if (GetClassInfoA(GetModuleHandleA(nullptr), kFrameClass, &found))
        return true;
    WNDCLASSA cls = {};
    cls.lpfnWndProc = procedure;
    cls.hInstance = GetModuleHandleA(nullptr);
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
    if (m_hWnd)
        return true;
    if (!RegisterFrameClass(&CFrameWnd::WindowProc))
        return false;
    m_hWnd = CreateWindowExA(0, kFrameClass, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 200, 200,
                             nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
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
