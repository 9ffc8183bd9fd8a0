// CToolFrameWnd: a frame that owns the scroll bars of its view as child
// controls, lays them out itself around the view and draws a sunken border
// around its client area.
//
// What the view gets from the frame:
// - the horizontal bar is the frame's child AFX_IDW_HSCROLL_FIRST (0xEA00),
//   the vertical bar AFX_IDW_VSCROLL_FIRST (0xEA10), the size box
//   AFX_IDW_SIZE_BOX (0xEA20); the view, pane AFX_IDW_PANE_FIRST (0xE900),
//   finds them with GetDlgItem on its parent and sets their ranges, pages and
//   positions with SetScrollInfo (SB_CTL) and enables them;
// - the bars exist from OnCreateClient on, disabled; a bar the create style
//   does not ask for (WS_HSCROLL, WS_VSCROLL) is hidden, the size box unless
//   both are asked for;
// - WM_HSCROLL and WM_VSCROLL of the bars are sent on to the view unchanged,
//   the bar's window in lParam, as a window's own bars would send them.
//
// The frame hosts the print preview: in preview mode its bars, size box and
// view are hidden, the preview's toolbar (made from IDR_PREVIEW_TOOLBAR)
// spans the top and the preview pane the rest.
#pragma once

#include "afx_ids.h"
#include "frame_wnd.h"
#include "preview_view.h"

#include <windows.h>

class CToolFrameWnd : public CFrameWnd, public CPreviewFrame {
    DECLARE_DYNAMIC(CToolFrameWnd)
public:
    CToolFrameWnd();
    ~CToolFrameWnd() override;

    // Outside preview: view, scroll bars and size box; in preview: the
    // preview's toolbar at the top, its pane below.
    void RecalcLayout() override;
    // Stores the mode; while previewing the bars, the size box and the view
    // are hidden and the layout leaves them alone; afterwards the ones wanted
    // are shown.
    void OnSetPreviewMode(bool preview) override;
    HWND GetPreviewFrameWindow() const override { return m_hWnd; }
    UINT GetPreviewToolBarId() const override;

    bool IsPreviewMode() const { return m_previewMode != 0; }
    bool HasHorizontalBar() const { return m_hasHorizontalBar != 0; }
    bool HasVerticalBar() const { return m_hasVerticalBar != 0; }
    HWND GetScrollBar(int bar) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Creates the bars from the create style, then the view.
    bool OnCreateClient(CREATESTRUCTA* create, CCreateContext* context) override;
    // A disabled visible "SCROLLBAR" child of 1 x 1 pixel at (0, 0) with the
    // style and the control identifier; whether it was created.
    virtual bool CreateScrollBarCtrl(DWORD style, UINT id);

private:
    bool CreateScrollBars(bool horizontal, bool vertical);
    void PlaceSizeBox(HDWP& positions, HWND box, const RECT& inside);
    void RecalcPreviewLayout();
    void SetViewShown(bool shown);
    void OnPaint();

    int m_previewMode = 0;
    int m_scrollBarsCreated = 0;
    int m_hasHorizontalBar = 0;
    int m_hasVerticalBar = 0;
    int m_verticalBarWidth;
    int m_horizontalBarHeight;
    int m_borderX;
    int m_borderY;
};
