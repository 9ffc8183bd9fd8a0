/*
 * Connects window handles to objects. Attach stores the object as a window property and puts
 * StandardProc in place of the window's procedure. From then on StandardProc looks the object up,
 * records the message for the thread and calls the virtual WindowProc, whose Default hands the
 * recorded message to the replaced procedure. CreateEx attaches through a hook during creation,
 * SubclassWindow to a finished window. WM_NCDESTROY ends the link: Detach runs first, then
 * PostNcDestroy, which may delete the object.
 */
#include "wnd.h"

#include "module_handle.h"

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

namespace {
const char kWndClass[] = "ClasslibWnd";
const char kWndProperty[] = "ClasslibWndObject";

// The object whose window CreateEx is making; its first message attaches it.
thread_local CWnd* creating = nullptr;

struct CurrentMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Kept per thread because a window's messages are handled on the thread that made it.
thread_local CurrentMessage current = {};

bool RegisterWndClass()
{
    // Registering the same name twice fails, so a class that is already there counts as success.
    WNDCLASSA found;
    if (GetClassInfoA(AfxGetModuleHandle(), kWndClass, &found))
        return true;
    WNDCLASSA cls = {};
    cls.style = CS_DBLCLKS;
    // Attach replaces this procedure in each window made by CreateEx, which makes DefWindowProcA
    // the m_superProc that Default calls.
    cls.lpfnWndProc = DefWindowProcA;
    cls.hInstance = AfxGetModuleHandle();
    cls.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpszClassName = kWndClass;
    return RegisterClassA(&cls) != 0;
}
}  // namespace

CWnd::~CWnd()
{
    // The object is already being destroyed; with the flag set, PostNcDestroy would delete it
    // again from within DestroyWindow.
    m_autoDelete = false;
    DestroyWindow();
}

CWnd* CWnd::FromHandlePermanent(HWND window)
{
    return window ? static_cast<CWnd*>(GetPropA(window, kWndProperty)) : nullptr;
}

void CWnd::Attach(HWND window)
{
    m_hWnd = window;
    // The property comes before the procedure: StandardProc finds the object through it and would
    // otherwise pass messages straight to DefWindowProcA.
    SetPropA(window, kWndProperty, this);
    m_superProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::StandardProc)));
}

void CWnd::Detach()
{
    if (!m_hWnd)
        return;
    RemovePropA(m_hWnd, kWndProperty);
    if (m_superProc)
        SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_superProc));
    m_hWnd = nullptr;
}

bool CWnd::CreateEx(DWORD exStyle, const char* className, const char* title, DWORD style, const RECT& rect,
                    HWND parent, UINT id, void* param)
{
    if (m_hWnd)
        return false;
    if (!className) {
        if (!RegisterWndClass())
            return false;
        className = kWndClass;
    }
    // A CBT hook subclasses the new window before its first message, so
    // WM_NCCREATE and WM_CREATE reach WindowProc whatever its class.
    CWnd* outer = creating;
    creating = this;
    HHOOK hook = SetWindowsHookExA(WH_CBT, &CWnd::CreationHook, nullptr, GetCurrentThreadId());
    HWND window = CreateWindowExA(exStyle, className, title ? title : "", style, rect.left, rect.top,
                                  rect.right - rect.left, rect.bottom - rect.top, parent,
                                  (style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)) : nullptr,
                                  AfxGetModuleHandle(), param);
    if (hook)
        UnhookWindowsHookEx(hook);
    // Needed even when the hook never ran: a stale `creating` would attach a later window to this
    // object.
    creating = outer;
    if (!window) {
        m_hWnd = nullptr;
        m_superProc = nullptr;
        return false;
    }
    // Without the hook nothing attached the window, so its messages could not reach this object
    // and the creation counts as failed.
    if (m_hWnd != window) {
        ::DestroyWindow(window);
        return false;
    }
    return true;
}

bool CWnd::SubclassWindow(HWND window)
{
    if (m_hWnd || !window || FromHandlePermanent(window))
        return false;
    Attach(window);
    return true;
}

bool CWnd::DestroyWindow()
{
    if (!m_hWnd)
        return false;
    return ::DestroyWindow(m_hWnd) != 0;
}

bool CWnd::ModifyStyle(DWORD remove, DWORD add, UINT frameFlags)
{
    DWORD style = GetStyle();
    // `add` is applied last, so a bit in both masks ends up set. Style 6 with remove 2 and add 1
    // gives 4 | 1 = 5.
    DWORD changed = (style & ~remove) | add;
    if (changed == style)
        return false;
    SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(changed));
    // Windows caches frame data, so a changed border or caption style takes effect only after
    // SWP_FRAMECHANGED.
    if (frameFlags)
        SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | frameFlags);
    return true;
}

bool CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT frameFlags)
{
    DWORD style = GetExStyle();
    DWORD changed = (style & ~remove) | add;
    if (changed == style)
        return false;
    SetWindowLongA(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(changed));
    if (frameFlags)
        SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | frameFlags);
    return true;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM)
{
    // Only the low word, the id, is used. The notification code in the high word is ignored, so a
    // menu item and any notification of a control with the same id reach the same handler.
    if (message == WM_COMMAND && OnCmdMsg(LOWORD(wParam)))
        return 0;
    return Default();
}

LRESULT CWnd::Default()
{
    // Uses the recorded message, not the arguments of WindowProc: an override that changes its
    // parameters before calling the base does not change what arrives here.
    if (m_superProc)
        return CallWindowProcA(m_superProc, current.window, current.message, current.wParam, current.lParam);
    return DefWindowProcA(current.window, current.message, current.wParam, current.lParam);
}

MSG CWnd::GetCurrentMessage()
{
    MSG message = {};
    message.hwnd = current.window;
    message.message = current.message;
    message.wParam = current.wParam;
    message.lParam = current.lParam;
    message.time = static_cast<DWORD>(GetMessageTime());
    const DWORD position = GetMessagePos();
    // The casts to short keep the sign of positions left of or above the primary monitor: 0xFFF6
    // becomes -10, not 65526.
    message.pt = {static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
    return message;
}

void CWnd::PostNcDestroy()
{
    if (m_autoDelete)
        delete this;
}

LRESULT CALLBACK CWnd::CreationHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND && creating) {
        CWnd* object = creating;
        // Cleared at the first window, so that child windows made while this one handles WM_CREATE
        // are not attached to the same object.
        creating = nullptr;
        object->Attach(reinterpret_cast<HWND>(wParam));
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK CWnd::StandardProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* object = FromHandlePermanent(window);
    if (!object)
        return DefWindowProcA(window, message, wParam, lParam);
    // Handlers can send messages that come back here before they return. Restoring the outer
    // record lets a Default called after such a send still pass on its own message.
    CurrentMessage outer = current;
    current = {window, message, wParam, lParam};
    LRESULT result = 0;
    try {
        result = object->WindowProc(message, wParam, lParam);
    } catch (...) {
        result = 0;
    }
    current = outer;
    // For other messages `object` is not touched after WindowProc, since a handler may have
    // destroyed the window and, with m_autoDelete, the object.
    if (message == WM_NCDESTROY) {
        // Detach leaves m_hWnd null, so the destructor that PostNcDestroy may run does not destroy
        // the window a second time.
        object->Detach();
        try {
            object->PostNcDestroy();
        } catch (...) {
        }
    }
    return result;
}
