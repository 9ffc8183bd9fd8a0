// CBirdsEye: the overview of the picture window. The whole picture, 150
// pixels on its long side, with the window's visible part framed in red;
// dragging the frame scrolls the picture window there. A child window at
// the top-left of the picture window's frame or a pop-up tool window; its
// popup menu hides it or switches its kind.
#pragma once

#include "view/birds_eye_strings.h"
#include "view/draw_context.h"
#include "view/mem_dc.h"
#include "view/rect_tracker_bird.h"

#include "wnd.h"

#include <windows.h>

class CLmView;

class CBirdsEye : public CWnd {
public:
    // The long side of the client area.
    static constexpr int kSide = 150;
    static constexpr UINT kChildId = 0xE901;
    // The styles the picture window creates the two kinds with.
    static constexpr DWORD kChildStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_DLGFRAME;
    static constexpr DWORD kPopupStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | 0x80;
    static constexpr UINT kCommandShow = 33101;
    static constexpr UINT kCommandSwitch = 33102;
    static constexpr UINT kTextHide = IDS_BIRDSEYE_HIDE;
    static constexpr UINT kTextMakePopup = IDS_BIRDSEYE_MAKE_POPUP;
    static constexpr UINT kTextMakeChild = IDS_BIRDSEYE_MAKE_CHILD;

    CBirdsEye();
    ~CBirdsEye() override;

    // A new window of that kind for the view, replacing the one there was;
    // false when none was made (the object then has no window).
    virtual bool Create(DWORD style, CLmView* view);
    // The whole picture over the client area.
    virtual void PrepareDC(CDC* dc);
    virtual void Draw(CDC* dc);
    virtual void DrawPicture(CDC* dc);
    // The view's visible area in logical units; repaints when it moved.
    virtual void SetVisibleRect(const RECT& logical);
    virtual void SetDirty() { dirty = 1; }

    // The client size for a picture of that logical size.
    static SIZE ClientSize(SIZE logical);
    // The popup menu's two items for this window's kind, in the language
    // file's texts when `translated`.
    HMENU CreateContextMenu(bool translated) const;

    const RECT& GetTrackerRect() const { return tracker.m_rect; }
    bool IsDirty() const { return dirty != 0; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnPaint();
    void KeepPosition();
    void OnLButtonDown(POINT point);
    void OnRButtonDown(POINT point);
    void SendViewCommand(UINT command) const;
    HWND ViewWindow() const;

    CDrawContext outline;
    CMemDC image;
    CLmView* view = nullptr;
    CRectTrackerBird tracker;
    RECT pictureRect = {0, 0, 0, 0};
    int dirty = 0;
};
