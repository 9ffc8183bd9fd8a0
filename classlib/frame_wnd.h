// CFrameWnd: a top-level window holding the active view. WM_COMMAND that
// reaches its window goes to the active view (and on to its document), then
// to the frame's own command map.
#pragma once

#include "cmd_target.h"

#include <windows.h>

class CDocument;
class CView;

class CFrameWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CFrameWnd)
public:
    CFrameWnd() = default;
    ~CFrameWnd() override;

    // A hidden window with this frame's routing; false when it cannot be made.
    bool Create(const char* title = "");
    // A window of the given style, a child when a parent is given; the
    // child window with the pane identifier 59648 fills its client area.
    bool Create(const char* title, DWORD style, const RECT& rect, HWND parent);
    void DestroyWindow();
    HWND GetSafeHwnd() const { return m_hWnd; }

    void SetActiveView(CView* view) { m_activeView = view; }
    CView* GetActiveView() const { return m_activeView; }
    CDocument* GetActiveDocument() const;
    bool OnCmdMsg(UINT id) override;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;
    CView* m_activeView = nullptr;
};
