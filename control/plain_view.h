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

    // The pane window of `frame`, without the view's client edge.
    bool Create(HWND frame, UINT id);
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnPaint();
};
