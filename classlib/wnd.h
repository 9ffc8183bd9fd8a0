// CWnd: one window and the object that receives its messages. Windows this
// library creates, and windows it subclasses (common controls), hand every
// message to the virtual WindowProc; Default passes the message being handled
// on to the window's own procedure. No C++ exception leaves the window
// procedure: a handler that throws answers 0.
#pragma once

#include "cmd_target.h"

#include <windows.h>

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd() = default;
    // Destroys the window while it exists.
    ~CWnd() override;

    HWND GetSafeHwnd() const { return m_hWnd; }
    // The object of a window created or subclassed here; null for any other.
    static CWnd* FromHandlePermanent(HWND window);

    // A window of `className`, or of this library's own class when it is
    // null; `param` reaches WM_CREATE as lpCreateParams. False on failure.
    bool CreateEx(DWORD exStyle, const char* className, const char* title, DWORD style, const RECT& rect,
                  HWND parent, UINT id, void* param = nullptr);
    // Takes over a window made elsewhere; false when it already has an object.
    bool SubclassWindow(HWND window);
    bool DestroyWindow();

    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    DWORD GetStyle() const { return static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_EXSTYLE)); }
    // True when the style changed; `frameFlags` non-zero also re-frames the window.
    bool ModifyStyle(DWORD remove, DWORD add, UINT frameFlags = 0);
    bool ModifyStyleEx(DWORD remove, DWORD add, UINT frameFlags = 0);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageA(m_hWnd, message, wParam, lParam);
    }

    HWND m_hWnd = nullptr;

protected:
    // Every message of the window; the base handles WM_COMMAND through
    // OnCmdMsg and passes all others to Default.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The message being handled, to the window's own procedure.
    LRESULT Default();
    // The message being handled, with the time and cursor position of the
    // thread's last message.
    static MSG GetCurrentMessage();
    // After the window's last message; deletes the object when m_autoDelete
    // is set (objects the library made with new for a window it owns).
    virtual void PostNcDestroy();

    bool m_autoDelete = false;

private:
    static LRESULT CALLBACK StandardProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam);
    void Attach(HWND window);
    void Detach();

    WNDPROC m_superProc = nullptr;
};
