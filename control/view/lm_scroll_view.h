// CLmScrollView: the viewer's scroll view. The picture's logical size at
// m_unitsPerInch units per inch is shown through MM_ANISOTROPIC at a float
// zoom (1.0: real size on the screen), with fit, fit-one-side, fill and
// around-centre zooms, zoom at a point or to a rectangle, panning, the
// view's own scroll bars (or the frame's, through GetScrollBarCtrl), the
// wheel, alignment of a small picture, a maximum device extent and the
// print mapping with tiling.
#pragma once

#include "view.h"

#include "view/print_page_info.h"
#include "view/xform_f.h"

#include <windows.h>

class CDC;

class CLmScrollView : public CView {
    DECLARE_DYNAMIC(CLmScrollView)
public:
    CLmScrollView();
    ~CLmScrollView() override;

    // The view's window, a child of `parent`; false when it cannot be made.
    bool Create(HWND parent, const RECT& rect, DWORD style, UINT id);

    virtual POINT GetDeviceScrollPosition() const;
    virtual void ZoomToRect(int left, int top, int right, int bottom);
    virtual void ZoomAtPoint(int x, int y, bool zoomIn);
    virtual void TrackPan(CDC* dc, int x, int y);
    virtual void ClampPointToRect(POINT* point, const RECT* rect);
    virtual BOOL ConfirmMaxZoom();
    virtual BOOL ConfirmMaxPrintZoom(bool abortOnly);
    // Margins in thousandths of an inch.
    virtual BOOL CalcPrintLayout(CDC* printer, int left, int top, int right, int bottom, int* across, int* down,
                                 RECT* printable);
    virtual void ScrollToDevicePosition(int x, int y, bool scrollWindow);
    virtual void FillOutsideRect(CDC* dc, HBRUSH brush);
    virtual int GetScrollLimit(int bar) const;
    virtual void ResizeParentToFit(bool shrinkOnly);
    virtual BOOL DoMouseWheel(UINT flags, short delta, POINT point);
    virtual void CenterOnDevicePoint(int x, int y);
    virtual void SetDeviceScrollPosition(int x, int y);
    // The frame's scroll-bar control for SB_HORZ or SB_VERT, which the view
    // then uses instead of its own bar; null here: the view's own bars.
    virtual HWND GetScrollBarCtrl(int bar) const;

    virtual void OnPrepareDC(CDC* dc, PrintPageInfo* info = nullptr);
    virtual void OnDraw(CDC* dc);
    virtual BOOL OnScroll(UINT codes, UINT position, bool doScroll);
    virtual BOOL OnScrollBy(SIZE delta, bool doScroll);
    // WM_PAINT: OnPrepareDC and OnDraw on the paint context.
    virtual void OnPaint();
    // Every drop is refused.
    virtual BOOL OnDrop() { return FALSE; }

    void SetScrollSizes(int mapMode, SIZE logical, SIZE page = {0, 0}, SIZE line = {0, 0});
    void SetZoomFit(int width, int height);
    void SetZoomFitSide(int width, int height, bool byWidth);
    void SetZoomFill(int width, int height);
    void SetZoomAroundCenter(float zoom);
    float GetZoom() const { return m_zoom; }
    void SetUnitsPerInch(int unitsPerInch) { m_unitsPerInch = unitsPerInch; }
    float GetVpOrgFactorX() const;
    float GetVpOrgFactorY() const;
    float GetVpExtFactorX() const;
    float GetVpExtFactorY() const;
    void UpdateBars();

    // Pixels per inch of an axis: resolution x 25.4 / millimetres, rounded;
    // the logical resolution when the device gives no physical size.
    static int PixelsPerInchFrom(int resolution, int millimetres, int logical);
    // The device extent of a logical size at a zoom, per axis.
    SIZE DeviceExtent(SIZE logical, float zoom) const;
    SIZE GetDeviceSize() const { return m_sizeDevice; }
    SIZE GetLogicalSize() const { return m_sizeLogical; }
    SIZE GetPixelsPerInch() const { return m_sizePixelsPerInch; }
    bool IsFit() const { return m_bFit != 0; }
    bool IsFill() const { return m_bFill != 0; }
    RECT GetClientRect() const;

    XFormF m_rotation;
    int m_bKeepZoomOnFit = 0;
    int m_bTrackThumb = 0;
    int m_bAutoFit = 0;
    int m_bFitPages = 1;
    float m_printScale = 1.0f;
    int m_maxExtent;
    int m_hAlign = 1;
    int m_vAlign = 1;
    int m_pagesAcross = 1;
    int m_pagesDown = 1;
    RECT m_rectPage = {0, 0, 0, 0};
    int m_bFirstSize = 1;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual void OnSize(UINT type, int cx, int cy);
    virtual BOOL OnMouseWheel(UINT flags, short delta, POINT point);
    virtual void OnSettingChange();
    // The bars' room that a zoom may use in the automatic fit: the system
    // size of each own bar, less the border when the view has one; 0 for a
    // bar the frame provides.
    SIZE GetScrollBarSizes() const;
    // Asks the control's frame to refresh its toolbar; nothing here.
    virtual void RefreshToolbar() {}

    SIZE m_sizeLogical = {0, 0};
    SIZE m_sizeDevice = {0, 0};
    SIZE m_sizePage = {0, 0};
    SIZE m_sizeLine = {0, 0};
    int m_bInsideUpdate = 0;
    POINT m_ptViewportOrg = {0, 0};
    RECT m_rectVisible = {0, 0, 0, 0};
    SIZE m_sizePixelsPerInch = {96, 96};
    int m_bFit = 0;
    int m_bFill = 0;
    float m_zoom = 1.0f;
    int m_unitsPerInch = 1000;

private:
    // The bar helpers: the frame's control when it has one, else the
    // view's own bar.
    bool GetBarInfo(int bar, SCROLLINFO& info, UINT mask) const;
    int GetBarPos(int bar) const;
    void SetBarPos(int bar, int position);
    void SetBarRange(int bar, int extent, int page);
    void ShowBar(int bar, bool show);
    // The bar exists and is enabled.
    bool HasBar(int bar) const;
    // The page and line amounts of one axis (device units), stored in
    // m_sizePage and m_sizeLine.
    int PageAmount(int bar);
    // The new thumb position of a thumb notification in 32 bits.
    int ThumbPosition(int bar, UINT position) const;
    void Invalidate(bool erase);
    // Moves the window's contents by (dx, dy) device units after a scroll.
    void ScrollContents(int dx, int dy);
    // The document's initial view rectangle within its logical picture
    // rectangle, zoomed to unless empty.
    void ApplyInitialView();

    UINT m_wheelLines = 0;
    bool m_wheelLinesRead = false;
};
