// PlainView: a view window that plays its document's metafile fitted into
// its client area, keeping the picture's aspect. Commands posted to it go
// through the view's routing to the document.
#pragma once

#include "view.h"

#include <windows.h>

class PlainView : public CView {
    DECLARE_DYNAMIC(PlainView)
public:
    PlainView() = default;
    ~PlainView() override;

    bool Create(HWND parent, const RECT& rect, UINT id);
    void DestroyWindow();
    HWND GetSafeHwnd() const { return m_hWnd; }
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void OnPaint();

    HWND m_hWnd = nullptr;
};
