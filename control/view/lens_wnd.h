// CLmMagnWnd: the picture window's lens, a square child window that shows
// the picture around a point of the window magnified.
#pragma once

#include "wnd.h"

#include <windows.h>

class CLmView;

class CLmMagnWnd : public CWnd {
public:
    static constexpr UINT kId = 0xFFFF;
    static constexpr int kDefaultSize = 100;

    // A hidden child of the view; false when it cannot be made.
    bool Create(CLmView* view);
    // Shows the lens centred on a point of the view's client, the picture
    // under it magnified.
    void ShowAt(POINT point);
    void Hide();

    int GetLensSize() const { return m_size; }
    float GetMagnification() const { return m_magnification; }
    POINT GetPoint() const { return m_point; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnPaint();

    CLmView* m_view = nullptr;
    int m_size = kDefaultSize;
    float m_magnification = 2.0f;
    POINT m_point = {0, 0};
};
