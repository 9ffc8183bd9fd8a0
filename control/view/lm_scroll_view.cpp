/*
 * Maps a picture of a given logical size onto a scrolling window or onto printed pages. The zoom
 * methods settle m_zoom and m_sizeDevice, UpdateBars fits the scroll bars to that size, and
 * OnPrepareDC turns size and bar positions into the mapping that painting and the coordinate
 * conversions share. For printing, CalcPrintLayout works out the page count and printable area,
 * and OnPrepareDC then places one page at a time. While m_bFit is set the picture does not scroll.
 */
#include "view/lm_scroll_view.h"

#include "dc.h"
#include "module_handle.h"
#include "document/lm_doc.h"
#include "system_utils.h"
#include "view/capture_loop.h"

#include <algorithm>
#include <climits>
#include <cmath>

IMPLEMENT_DYNAMIC(CLmScrollView, CView)

namespace {

constexpr char kWindowClass[] = "LumenoScrollView";
constexpr float kMmPerInch = 25.4f;
constexpr float kZoomStep = 1.1f;
// Ceilings for the picture's size in device units. The constructor picks one by operating system,
// and both the screen zoom and the print layout are held to it.
constexpr int kMaxExtentNt = 0x3FFFFFFF;
constexpr int kMaxExtentOther = 0x3FFF;

int Truncate(double value)
{
    // The limits are tested before the cast because converting an out-of-range double to int is
    // undefined. The negated test also catches NaN, which becomes INT_MIN. Callers that want
    // rounding add 0.5 first: 99.6 becomes 100.1 and then 100.
    if (!(value > INT_MIN))
        return INT_MIN;
    if (!(value < INT_MAX))
        return INT_MAX;
    return static_cast<int>(value);
}

int Width(const RECT& r)
{
    return r.right - r.left;
}

int Height(const RECT& r)
{
    return r.bottom - r.top;
}

// Integer part plus one when a fraction remains; at least 1.
int PagesFor(int extent, int page)
{
    // A page without size would divide by zero, so it counts as one page.
    if (page <= 0)
        return 1;
    // An extent of 2500 on pages of 1000 gives 2 full pages and a remainder, so 3.
    const int pages = extent / page + (extent % page ? 1 : 0);
    return std::max(pages, 1);
}

// a / b, 0 when b is 0.
float Ratio(double a, double b)
{
    return b != 0 ? static_cast<float>(a / b) : 0.0f;
}

}  // namespace

CLmScrollView::CLmScrollView()
    : m_maxExtent(GetOsVersion().nt ? kMaxExtentNt : kMaxExtentOther)
{
    if (HDC dc = GetDC(nullptr)) {
        m_sizePixelsPerInch.cx = PixelsPerInchFrom(GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, HORZSIZE),
                                                   GetDeviceCaps(dc, LOGPIXELSX));
        m_sizePixelsPerInch.cy = PixelsPerInchFrom(GetDeviceCaps(dc, VERTRES), GetDeviceCaps(dc, VERTSIZE),
                                                   GetDeviceCaps(dc, LOGPIXELSY));
        ReleaseDC(nullptr, dc);
    }
}

// Takes the density from the display's physical size: 1920 pixels over 508 mm are 1920 * 25.4 /
// 508 = 96 per inch. When the driver reports no usable size the logical density is used. The
// result is at least 1, so it can serve as a divisor.
int CLmScrollView::PixelsPerInchFrom(int resolution, int millimetres, int logical)
{
    if (millimetres <= 0 || resolution <= 0)
        return std::max(logical, 1);
    return std::max(Truncate(resolution * static_cast<double>(kMmPerInch) / millimetres + 0.5), 1);
}

CLmScrollView::~CLmScrollView()
{
    // Destroys the window while this class's members still exist. The derived part is already gone
    // here, so messages sent during the destruction no longer reach its overrides.
    DestroyWindow();
}

bool CLmScrollView::Create(HWND parent, const RECT& rect, DWORD style, UINT id)
{
    // A class of its own: double clicks, and no background brush, since the
    // view paints every pixel of its client.
    WNDCLASSA found;
    if (!GetClassInfoA(AfxGetModuleHandle(), kWindowClass, &found)) {
        WNDCLASSA wc = {};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = AfxGetModuleHandle();
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = kWindowClass;
        if (!RegisterClassA(&wc))
            return false;
    }
    return CreateEx(0, kWindowClass, "", style, rect, parent, id);
}

LRESULT CLmScrollView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        Default();
        OnSize(static_cast<UINT>(wParam), static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        const bool horizontal = message == WM_HSCROLL;
        // A control's notification that is not one of the frame's bars of
        // this view is not ours.
        const HWND from = reinterpret_cast<HWND>(lParam);
        if (from && from != GetScrollBarCtrl(horizontal ? SB_HORZ : SB_VERT))
            return 0;
        const UINT code = LOWORD(wParam);
        // Packs both axes into one value for OnScroll: the horizontal code in the low byte, the
        // vertical one in the high byte, and 0xFF for an axis that is not scrolled. SB_LINEDOWN,
        // which is 1, becomes 0xFF01 horizontally and 0x01FF vertically.
        const UINT codes = horizontal ? (0xFF00u | code) : ((code << 8) | 0xFFu);
        OnScroll(codes, HIWORD(wParam), true);
        return 0;
    }
    case WM_MOUSEWHEEL: {
        // The coordinates are screen coordinates and can be negative on a monitor left of or above
        // the primary one, so the words are sign-extended.
        POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        return OnMouseWheel(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), point);
    }
    case WM_SETTINGCHANGE:
        OnSettingChange();
        return 0;
    case WM_PAINT:
        OnPaint();
        return 0;
    default:
        return CView::WindowProc(message, wParam, lParam);
    }
}

RECT CLmScrollView::GetClientRect() const
{
    RECT client = {0, 0, 0, 0};
    if (m_hWnd)
        ::GetClientRect(m_hWnd, &client);
    return client;
}

void CLmScrollView::Invalidate(bool erase)
{
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, erase);
}

void CLmScrollView::OnPaint()
{
    PAINTSTRUCT paint;
    HDC hdc = BeginPaint(m_hWnd, &paint);
    CDC dc;
    dc.Attach(hdc);
    OnPrepareDC(&dc);
    OnDraw(&dc);
    // EndPaint releases the context that BeginPaint handed out, so the wrapper gives up the handle
    // first.
    dc.Detach();
    EndPaint(m_hWnd, &paint);
}

void CLmScrollView::OnDraw(CDC*) {}

HWND CLmScrollView::GetScrollBarCtrl(int) const
{
    return nullptr;
}

// --- The bars -------------------------------------------------------------
// This view's bar rules: each bar is the frame's scroll-bar control when
// GetScrollBarCtrl names one, else the view's own window bar. A bar counts
// as there when the control exists and is enabled, or when the view has
// the bar's window style.

bool CLmScrollView::GetBarInfo(int bar, SCROLLINFO& info, UINT mask) const
{
    info = {};
    info.cbSize = sizeof info;
    info.fMask = mask;
    if (const HWND control = GetScrollBarCtrl(bar))
        return GetScrollInfo(control, SB_CTL, &info) != 0;
    return m_hWnd && GetScrollInfo(m_hWnd, bar, &info) != 0;
}

int CLmScrollView::GetBarPos(int bar) const
{
    SCROLLINFO info;
    return GetBarInfo(bar, info, SIF_POS) ? info.nPos : 0;
}

void CLmScrollView::SetBarPos(int bar, int position)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS;
    info.nPos = position;
    if (const HWND control = GetScrollBarCtrl(bar))
        SetScrollInfo(control, SB_CTL, &info, TRUE);
    else if (m_hWnd)
        SetScrollInfo(m_hWnd, bar, &info, TRUE);
}

void CLmScrollView::SetBarRange(int bar, int extent, int page)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = 0;
    // Bar ranges include their maximum, hence extent - 1. An extent of 1000 with a page of 300
    // gives 0 to 999, from which GetScrollLimit computes 700, exactly extent - page.
    info.nMax = std::max(extent - 1, 0);
    info.nPage = static_cast<UINT>(std::max(page, 0));
    const HWND control = GetScrollBarCtrl(bar);
    const HWND window = control ? control : m_hWnd;
    const int kind = control ? SB_CTL : bar;
    SetScrollInfo(window, kind, &info, TRUE);
    // The range is read back; when it did not take, the bar gets the plain range 0 to extent -
    // page, whose maximum is itself the last position.
    SCROLLINFO check;
    if (!GetBarInfo(bar, check, SIF_RANGE) || check.nMax != info.nMax)
        SetScrollRange(window, kind, 0, std::max(extent - page, 0), TRUE);
}

void CLmScrollView::ShowBar(int bar, bool show)
{
    if (const HWND control = GetScrollBarCtrl(bar)) {
        // HasBar judges a control by its enabled state, so enabling and showing must change
        // together.
        EnableWindow(control, show);
        ShowWindow(control, show ? SW_SHOWNA : SW_HIDE);
        return;
    }
    if (!m_hWnd)
        return;
    if (!show) {
        // A hidden bar keeps no range, so its limit is 0.
        SCROLLINFO info = {};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        SetScrollInfo(m_hWnd, bar, &info, FALSE);
    }
    ShowScrollBar(m_hWnd, bar, show);
}

bool CLmScrollView::HasBar(int bar) const
{
    if (const HWND control = GetScrollBarCtrl(bar))
        return IsWindowEnabled(control) != 0;
    if (!m_hWnd)
        return false;
    const LONG style = GetWindowLongA(m_hWnd, GWL_STYLE);
    return (style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
}

int CLmScrollView::GetScrollLimit(int bar) const
{
    SCROLLINFO info;
    if (!GetBarInfo(bar, info, SIF_RANGE | SIF_PAGE))
        return 0;
    // With a page, the last position that can be reached is nMax - page + 1: 999 with a page of
    // 300 stops at 700. Without a page it is nMax. The result is not below 0, even when the page
    // exceeds the range.
    int limit = info.nMax;
    if (info.nPage > 0)
        limit -= static_cast<int>(info.nPage) - 1;
    return std::max(limit, 0);
}

SIZE CLmScrollView::GetScrollBarSizes() const
{
    SIZE sizes = {0, 0};
    const LONG style = m_hWnd ? GetWindowLongA(m_hWnd, GWL_STYLE) : 0;
    // A bar that is a separate control takes no room from this window's client, so its thickness
    // counts as 0. UpdateBars relies on this when it trades room between the axes.
    if (!GetScrollBarCtrl(SB_VERT)) {
        sizes.cx = GetSystemMetrics(SM_CXVSCROLL);
        if (style & WS_BORDER)
            sizes.cx -= GetSystemMetrics(SM_CXBORDER);
    }
    if (!GetScrollBarCtrl(SB_HORZ)) {
        sizes.cy = GetSystemMetrics(SM_CYHSCROLL);
        if (style & WS_BORDER)
            sizes.cy -= GetSystemMetrics(SM_CYBORDER);
    }
    return sizes;
}

POINT CLmScrollView::GetDeviceScrollPosition() const
{
    // A fitted picture is at the origin whatever position a bar may still hold.
    if (m_bFit)
        return {0, 0};
    POINT p = {GetBarPos(SB_HORZ), GetBarPos(SB_VERT)};
    p.x = std::min(std::max(p.x, 0L), static_cast<LONG>(GetScrollLimit(SB_HORZ)));
    p.y = std::min(std::max(p.y, 0L), static_cast<LONG>(GetScrollLimit(SB_VERT)));
    return p;
}

void CLmScrollView::ScrollToDevicePosition(int x, int y, bool scrollWindow)
{
    if (m_bFit)
        return;
    // Callers may pass any position, as panning past an edge does; clamping here also keeps the
    // distance for ScrollContents equal to the distance really moved.
    x = std::min(std::max(x, 0), GetScrollLimit(SB_HORZ));
    y = std::min(std::max(y, 0), GetScrollLimit(SB_VERT));
    const int oldX = GetBarPos(SB_HORZ);
    const int oldY = GetBarPos(SB_VERT);
    // A bar is redrawn only when its position changes: each redraw costs
    // more than copying the picture.
    if (x != oldX)
        SetBarPos(SB_HORZ, x);
    if (y != oldY)
        SetBarPos(SB_VERT, y);
    // Contents move against the position: going from 100 to 130 shifts the pixels by -30.
    if (scrollWindow)
        ScrollContents(oldX - x, oldY - y);
}

// Takes the position as given, without the clamping and the m_bFit test of ScrollToDevicePosition,
// so the caller has to pass one within the bars' limits. The contents move by the full difference.
void CLmScrollView::SetDeviceScrollPosition(int x, int y)
{
    const int oldX = GetBarPos(SB_HORZ);
    const int oldY = GetBarPos(SB_VERT);
    if (x != oldX)
        SetBarPos(SB_HORZ, x);
    if (y != oldY)
        SetBarPos(SB_VERT, y);
    ScrollContents(oldX - x, oldY - y);
}

void CLmScrollView::ScrollContents(int dx, int dy)
{
    if (m_hWnd && (dx || dy))
        ScrollWindow(m_hWnd, dx, dy, nullptr, nullptr);
}

void CLmScrollView::CenterOnDevicePoint(int x, int y)
{
    const RECT client = GetClientRect();
    const POINT p = GetDeviceScrollPosition();
    // Adding the scroll position turns the client point into a position on the picture. In a
    // client 400 wide, scrolled by 100, point 300 gives 300 + 100 - 200 = 200, which brings the
    // point to the middle. Near an edge the clamping leaves it off centre.
    ScrollToDevicePosition(x + p.x - Width(client) / 2, y + p.y - Height(client) / 2, true);
    Invalidate(true);
}

void CLmScrollView::ClampPointToRect(POINT* point, const RECT* rect)
{
    if (!point || !rect)
        return;
    RECT r = *rect;
    // A rectangle with its sides reversed is put in order first; otherwise min and max would pick
    // the wrong limits. The right and bottom sides count as inside.
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    point->x = std::min(std::max(point->x, r.left), r.right);
    point->y = std::min(std::max(point->y, r.top), r.bottom);
}

// Asked by SetScrollSizes when a zoom exceeds m_maxExtent. An override that returns TRUE gets the
// largest permitted zoom; FALSE goes back to the zoom matching the current device size.
BOOL CLmScrollView::ConfirmMaxZoom()
{
    return FALSE;
}

// CalcPrintLayout passes false and returns the answer to its caller. OnPrepareDC passes true when
// it is about to abort a running job, and ignores the answer.
BOOL CLmScrollView::ConfirmMaxPrintZoom(bool)
{
    return FALSE;
}

void CLmScrollView::FillOutsideRect(CDC* dc, HBRUSH brush)
{
    if (!dc)
        return;
    const RECT client = GetClientRect();
    const RECT right = {m_sizeDevice.cx, 0, client.right, client.bottom};
    // Ends at the picture's right edge, so the two strips do not overlap: the one on the right
    // already covers the full height.
    const RECT below = {0, m_sizeDevice.cy, std::min<LONG>(m_sizeDevice.cx, client.right), client.bottom};
    if (!IsRectEmpty(&right))
        FillRect(*dc, &right, brush);
    if (!IsRectEmpty(&below))
        FillRect(*dc, &below, brush);
}

void CLmScrollView::ResizeParentToFit(bool shrinkOnly)
{
    if (!m_hWnd)
        return;
    const HWND parent = GetParent(m_hWnd);
    if (!parent)
        return;
    const RECT client = GetClientRect();
    RECT frame;
    GetWindowRect(parent, &frame);
    // Keeps whatever the parent has around the client: a frame of 500 with a client of 460 and a
    // picture of 300 becomes 340.
    int width = Width(frame) + m_sizeDevice.cx - Width(client);
    int height = Height(frame) + m_sizeDevice.cy - Height(client);
    if (shrinkOnly) {
        width = std::min(width, static_cast<int>(Width(frame)));
        height = std::min(height, static_cast<int>(Height(frame)));
    }
    SetWindowPos(parent, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// --- Zoom -------------------------------------------------------------------

SIZE CLmScrollView::DeviceExtent(SIZE logical, float zoom) const
{
    const double unit = m_unitsPerInch > 0 ? m_unitsPerInch : 1;
    // Logical size over units per inch gives inches, which zoom and density turn into pixels: 2000
    // units at 1000 per inch, zoom 1.5 and 96 pixels per inch make 288.
    return {Truncate(logical.cx * static_cast<double>(zoom) * m_sizePixelsPerInch.cx / unit + 0.5),
            Truncate(logical.cy * static_cast<double>(zoom) * m_sizePixelsPerInch.cy / unit + 0.5)};
}

// Recomputes the device size for m_zoom and leaves any fit or fill mode. Only the logical size is
// used; the mapping mode and the other two sizes have no effect. The zoom may come out different
// from the one asked for, by automatic fitting or by the size ceiling, so callers read m_zoom
// afterwards.
void CLmScrollView::SetScrollSizes(int, SIZE logical, SIZE, SIZE)
{
    m_sizeLogical = logical;
    m_bFit = 0;
    m_bFill = 0;
    SIZE e = DeviceExtent(logical, m_zoom);
    if (m_bAutoFit && m_hWnd) {
        const RECT client = GetClientRect();
        const SIZE bars = GetScrollBarSizes();
        // The room of the bars is added because they would disappear once the picture fits.
        if (e.cx <= Width(client) + bars.cx && e.cy <= Height(client) + bars.cy) {
            if (!m_bKeepZoomOnFit) {
                SetZoomFit(logical.cx, logical.cy);
                return;
            }
            // The zoom is kept; the flag only stops scrolling, and the size is still set below.
            m_bFit = 1;
        }
    }
    if (e.cx <= m_maxExtent && e.cy <= m_maxExtent) {
        m_sizeDevice = e;
    } else if (ConfirmMaxZoom()) {
        const double unit = m_unitsPerInch;
        // The longer side is set to the ceiling and the zoom is worked back from it, the reverse
        // of DeviceExtent. The other side follows from the new zoom, and min guards against
        // rounding past the ceiling.
        if (e.cx > e.cy) {
            m_zoom = Ratio(m_maxExtent, logical.cx) * static_cast<float>(unit / m_sizePixelsPerInch.cx);
            m_sizeDevice = {m_maxExtent, std::min<LONG>(DeviceExtent(logical, m_zoom).cy, m_maxExtent)};
        } else {
            m_zoom = Ratio(m_maxExtent, logical.cy) * static_cast<float>(unit / m_sizePixelsPerInch.cy);
            m_sizeDevice = {std::min<LONG>(DeviceExtent(logical, m_zoom).cx, m_maxExtent), m_maxExtent};
        }
    } else {
        // m_sizeDevice has not been touched, so the zoom is derived again from the size still in
        // force.
        m_zoom = Ratio(m_sizeDevice.cx, logical.cx) *
                 static_cast<float>(static_cast<double>(m_unitsPerInch) / m_sizePixelsPerInch.cx);
    }
    if (m_hWnd) {
        UpdateBars();
        Invalidate(true);
    }
    RefreshToolbar();
}

void CLmScrollView::SetZoomFit(int width, int height)
{
    m_sizeLogical = {width, height};
    // Set before the bars are hidden: if hiding them raises WM_SIZE, OnSize sees the fit mode and
    // fits again instead of restoring a scrolling layout.
    m_bFit = 1;
    m_bFill = 0;
    if (m_hWnd && (GetWindowLongA(m_hWnd, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL))) {
        SetBarPos(SB_HORZ, 0);
        SetBarPos(SB_VERT, 0);
        ShowBar(SB_HORZ, false);
        ShowBar(SB_VERT, false);
    }
    // Measured only after the bars are gone, since hiding them enlarges the client.
    const RECT client = GetClientRect();
    const int w = Width(client);
    const int h = Height(client);
    const float zx = Ratio(w, width) * static_cast<float>(static_cast<double>(m_unitsPerInch) / m_sizePixelsPerInch.cx);
    const float zy = Ratio(h, height) * static_cast<float>(static_cast<double>(m_unitsPerInch) / m_sizePixelsPerInch.cy);
    // The smaller zoom lets both sides fit. For a client of 400 by 300 and a picture of 800 by 400
    // pixels at zoom 1, the ratios are 0.5 and 0.75, so the result is 400 by 200. The limiting
    // side takes the client's size directly, so rounding cannot leave a gap.
    if (zy > zx) {
        m_zoom = zx;
        m_sizeDevice = {w, DeviceExtent(m_sizeLogical, m_zoom).cy};
    } else {
        m_zoom = zy;
        m_sizeDevice = {DeviceExtent(m_sizeLogical, m_zoom).cx, h};
    }
    if (m_hWnd) {
        UpdateBars();
        Invalidate(true);
    }
    RefreshToolbar();
}

void CLmScrollView::SetZoomFitSide(int width, int height, bool byWidth)
{
    m_sizeLogical = {width, height};
    m_bFit = 0;
    m_bFill = 0;
    const RECT client = GetClientRect();
    const int w = Width(client);
    const int h = Height(client);
    if (byWidth) {
        m_zoom = Ratio(w, width) * static_cast<float>(static_cast<double>(m_unitsPerInch) / m_sizePixelsPerInch.cx);
        // Only the chosen side matches the client; the other may be larger and scroll, up to the
        // ceiling.
        m_sizeDevice = {w, std::min<LONG>(DeviceExtent(m_sizeLogical, m_zoom).cy, m_maxExtent)};
    } else {
        m_zoom = Ratio(h, height) * static_cast<float>(static_cast<double>(m_unitsPerInch) / m_sizePixelsPerInch.cy);
        m_sizeDevice = {std::min<LONG>(DeviceExtent(m_sizeLogical, m_zoom).cx, m_maxExtent), h};
    }
    if (m_hWnd) {
        UpdateBars();
        Invalidate(true);
    }
    RefreshToolbar();
}

void CLmScrollView::SetZoomFill(int width, int height)
{
    m_sizeLogical = {width, height};
    m_bFit = 0;
    const RECT client = GetClientRect();
    const float zx =
        Ratio(Width(client), width) * static_cast<float>(static_cast<double>(m_unitsPerInch) / m_sizePixelsPerInch.cx);
    const float zy =
        Ratio(Height(client), height) * static_cast<float>(static_cast<double>(m_unitsPerInch) / m_sizePixelsPerInch.cy);
    // The larger ratio makes the picture cover the client on both axes, with the excess on one of
    // them left to scrolling.
    SetZoomAroundCenter(std::max(zx, zy));
    // SetScrollSizes clears m_bFill, so the flag can only be set after it has run, and not when it
    // has chosen fit mode instead.
    if (!m_bFit)
        m_bFill = 1;
    const int lx = GetScrollLimit(SB_HORZ);
    const int ly = GetScrollLimit(SB_VERT);
    // Alignments 1 and 3 show the middle of the excess, 2 its far end, and other values its start.
    const int x = (m_hAlign == 1 || m_hAlign == 3) ? lx / 2 : m_hAlign == 2 ? lx : 0;
    const int y = (m_vAlign == 1 || m_vAlign == 3) ? ly / 2 : m_vAlign == 2 ? ly : 0;
    ScrollToDevicePosition(x, y, true);
}

void CLmScrollView::SetZoomAroundCenter(float zoom)
{
    m_zoom = zoom;
    // Without a device size or a window there is no centre to hold on to, so only the sizes are
    // set.
    if (m_sizeDevice.cx == 0 || m_sizeDevice.cy == 0 || !m_hWnd) {
        SetScrollSizes(MM_ANISOTROPIC, m_sizeLogical);
        return;
    }
    const RECT client = GetClientRect();
    POINT centre = {Truncate(Width(client) / 2.0 + client.left + 0.5), Truncate(Height(client) / 2.0 + client.top + 0.5)};
    CDC dc;
    dc.Attach(GetDC(m_hWnd));
    int saved = dc.SaveDC();
    // m_zoom is already new, but OnPrepareDC maps by m_sizeDevice, which SetScrollSizes has yet to
    // change. The client's centre is therefore converted with the old mapping into the logical
    // point to keep.
    OnPrepareDC(&dc);
    dc.DPtoLP(&centre, 1);
    dc.RestoreDC(saved);
    SetScrollSizes(MM_ANISOTROPIC, m_sizeLogical);
    saved = dc.SaveDC();
    // The mapping is prepared again because size and scroll position have changed; the same
    // logical point now has a new device position, which is then centred.
    OnPrepareDC(&dc);
    dc.LPtoDP(&centre, 1);
    dc.RestoreDC(saved);
    ReleaseDC(m_hWnd, dc.Detach());
    CenterOnDevicePoint(centre.x, centre.y);
}

void CLmScrollView::ZoomAtPoint(int x, int y, bool zoomIn)
{
    // Steps are multiplicative, so one step in and one out return to the start apart from
    // rounding: 1.0, 1.1, 1.0.
    m_zoom = zoomIn ? m_zoom * kZoomStep : m_zoom / kZoomStep;
    SetScrollSizes(MM_ANISOTROPIC, m_sizeLogical);
    if (!m_hWnd)
        return;
    // The point is logical, which is why it can be converted after the zoom with the new mapping.
    POINT point = {x, y};
    CDC dc;
    dc.Attach(GetDC(m_hWnd));
    const int saved = dc.SaveDC();
    OnPrepareDC(&dc);
    dc.LPtoDP(&point, 1);
    dc.RestoreDC(saved);
    ReleaseDC(m_hWnd, dc.Detach());
    CenterOnDevicePoint(point.x, point.y);
}

// Takes a logical rectangle, with its corners in any order, and makes it as large as the client
// allows. Four zeros only end the fit and fill modes.
void CLmScrollView::ZoomToRect(int left, int top, int right, int bottom)
{
    m_bFit = 0;
    m_bFill = 0;
    if (left == 0 && top == 0 && right == 0 && bottom == 0)
        return;
    if (!m_hWnd)
        return;
    CDC dc;
    dc.Attach(GetDC(m_hWnd));
    const int saved = dc.SaveDC();
    OnPrepareDC(&dc);
    RECT r = {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    POINT centre = {r.left + Width(r) / 2, r.top + Height(r) / 2};
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    // The corners are measured in pixels of the current mapping, so the ratios below are factors
    // on the current zoom. A rectangle of 100 by 50 pixels in a client of 400 by 300 gives 4 and
    // 6; the smaller one keeps all of it visible.
    dc.LPtoDP(corners, 2);
    const RECT client = GetClientRect();
    // A rectangle of no device width or height zooms as one of a pixel;
    // SetScrollSizes then keeps the extent within m_maxExtent.
    const double dw = std::max(std::abs(static_cast<double>(corners[1].x) - corners[0].x), 1.0);
    const double dh = std::max(std::abs(static_cast<double>(corners[1].y) - corners[0].y), 1.0);
    const double rx = Width(client) / dw;
    const double ry = Height(client) / dh;
    m_zoom = static_cast<float>(m_zoom * std::min(rx, ry));
    SetScrollSizes(MM_ANISOTROPIC, m_sizeLogical);
    // SetScrollSizes has changed the mapping, so the context needs the new one before the centre
    // is converted.
    OnPrepareDC(&dc);
    dc.LPtoDP(&centre, 1);
    dc.RestoreDC(saved);
    ReleaseDC(m_hWnd, dc.Detach());
    CenterOnDevicePoint(centre.x, centre.y);
}

float CLmScrollView::GetVpOrgFactorX() const
{
    const RECT client = GetClientRect();
    // How far the picture's origin lies left of the client, in client widths: an origin of -200 in
    // a client 400 wide gives 0.5. The origin is the one the last OnPrepareDC stored.
    return IsRectEmpty(&client) ? 0.0f : Ratio(client.left - m_ptViewportOrg.x, Width(client));
}

float CLmScrollView::GetVpOrgFactorY() const
{
    const RECT client = GetClientRect();
    return IsRectEmpty(&client) ? 0.0f : Ratio(client.top - m_ptViewportOrg.y, Height(client));
}

float CLmScrollView::GetVpExtFactorX() const
{
    const RECT client = GetClientRect();
    // The zoomed width in client widths: 800 pixels in a client of 400 give 2.
    return IsRectEmpty(&client) ? 0.0f : Ratio(m_sizeDevice.cx, Width(client));
}

float CLmScrollView::GetVpExtFactorY() const
{
    const RECT client = GetClientRect();
    return IsRectEmpty(&client) ? 0.0f : Ratio(m_sizeDevice.cy, Height(client));
}

// --- Panning ----------------------------------------------------------------

void CLmScrollView::TrackPan(CDC*, int x, int y)
{
    // Does nothing when there is nothing to scroll or when some window of the thread already holds
    // the mouse. Otherwise it runs its own message loop and returns only when the drag has ended.
    if (m_bFit || GetCapture() || !m_hWnd)
        return;
    SetCapture(m_hWnd);
    POINT previous = {x, y};
    bool moved = false;
    MSG message;
    while (NextCaptureMessage(m_hWnd, message)) {
        // Other messages are dispatched as usual, so painting goes on during the drag.
        if (message.message != WM_MOUSEMOVE && message.message != WM_LBUTTONUP) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
            continue;
        }
        const POINT now = {static_cast<short>(LOWORD(message.lParam)), static_cast<short>(HIWORD(message.lParam))};
        if (now.x != previous.x || now.y != previous.y) {
            if (message.message != WM_LBUTTONUP)
                moved = true;
            // The picture follows the mouse: at position 50, a move from 100 to 110 scrolls to 40.
            ScrollToDevicePosition(GetBarPos(SB_HORZ) + previous.x - now.x, GetBarPos(SB_VERT) + previous.y - now.y,
                                   true);
            previous = now;
        }
        if (message.message == WM_LBUTTONUP)
            break;
    }
    // The capture may have passed to another window in the meantime, and that one must keep it.
    if (GetCapture() == m_hWnd)
        ReleaseCapture();
    if (moved) {
        Invalidate(true);
        UpdateWindow(m_hWnd);
    }
}

// --- Mapping ----------------------------------------------------------------

void CLmScrollView::OnPrepareDC(CDC* dc, PrintPageInfo* info)
{
    if (!dc)
        return;
    const RECT client = GetClientRect();
    // Extents can only be set freely in this mode, so it comes before them.
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowOrg({0, 0});
    const bool logical = m_sizeLogical.cx != 0 && m_sizeLogical.cy != 0;
    if (logical)
        dc->SetWindowExt(m_sizeLogical);
    POINT o = {0, 0};
    SIZE e = m_sizeDevice;
    SIZE available = {Width(client), Height(client)};
    bool selection = false;
    RECT r = {0, 0, 0, 0};
    if (info) {
        const double cx = std::max<LONG>(m_sizeLogical.cx, 1);
        const double cy = m_sizeLogical.cy;
        // Height over width of the picture. Comparing it with the shape of the available area
        // tells which side limits the size.
        const float a = static_cast<float>(cy / cx);
        // Before any screen paint there is no visible area: its ratios are 1.
        const float rx = Width(m_rectVisible) ? Ratio(cx, Width(m_rectVisible)) : 1.0f;
        const float ry = Height(m_rectVisible) ? Ratio(cy, Height(m_rectVisible)) : 1.0f;
        const int ppx = std::max(GetDeviceCaps(*dc, LOGPIXELSX), 1);
        const int ppy = std::max(GetDeviceCaps(*dc, LOGPIXELSY), 1);
        const int pageW = Width(m_rectPage);
        const int pageH = Height(m_rectPage);
        int across;
        float f;
        if (m_bFitPages) {
            across = std::max(m_pagesAcross, 1);
            const int down = std::max(m_pagesDown, 1);
            available = {pageW * across, pageH * down};
            // Two pages of 1000 by 1500 side by side offer 2000 by 1500. With a = 0.5 the full
            // width needs a height of 1000, which fits, so the size is 2000 by 1000. Otherwise the
            // height is filled and the width follows.
            if (available.cy > available.cx * a) {
                e = {available.cx, Truncate(available.cx * static_cast<double>(a) + 0.5)};
                f = rx;
            } else {
                e = {a > 0 ? Truncate(available.cy / static_cast<double>(a) + 0.5) : available.cx, available.cy};
                f = ry;
            }
        } else {
            const double unit = std::max(m_unitsPerInch, 1);
            // Uses the printer's density instead of the screen's, so the print scale does not
            // depend on m_zoom.
            e = {Truncate(m_sizeLogical.cx * static_cast<double>(m_printScale) * ppx / unit + 0.5),
                 Truncate(m_sizeLogical.cy * static_cast<double>(m_printScale) * ppy / unit + 0.5)};
            across = PagesFor(e.cx, pageW);
            const int down = PagesFor(e.cy, pageH);
            available = {pageW * across, pageH * down};
            f = available.cy > available.cx * a ? rx : ry;
        }
        const int n = static_cast<int>(std::max(info->currentPage, 1u)) - 1;
        // Pages count from 1 and run along each row before the next. With 3 across, page 5 has n =
        // 4, column 1 and row 1, so the picture moves one page left and one page up.
        o = {m_rectPage.left - (n % across) * pageW, m_rectPage.top - (n / across) * pageH};
        if (info->selectionOnly) {
            selection = true;
            r = m_rectVisible;
            // Printing a selection means printing m_rectVisible, the part last shown on screen.
            // The whole picture is enlarged by f so that this part takes the place the picture
            // would have had.
            e = {Truncate(e.cx * static_cast<double>(f)), Truncate(e.cy * static_cast<double>(f))};
            // A temporary mapping at origin 0 gives the visible part's position in device units,
            // measured from the picture's corner.
            dc->SetViewportOrg({0, 0});
            dc->SetViewportExt(e);
            POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
            dc->LPtoDP(corners, 2);
            r = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
        }
        if (selection) {
            if (Width(r) <= available.cx) {
                if (m_hAlign == 1)
                    o.x += (available.cx - Width(r)) / 2;
                else if (m_hAlign == 2)
                    o.x += available.cx - Width(r);
                else if (m_hAlign == 3 && Width(r) > 0) {
                    // Stretches by a whole factor: a selection 300 wide in 1000 is tripled. r.left
                    // grows with it because it is subtracted from the origin below.
                    const int s = available.cx / Width(r);
                    e.cx *= s;
                    r.left *= s;
                }
            }
            if (Height(r) <= available.cy) {
                if (m_vAlign == 1)
                    o.y += (available.cy - Height(r)) / 2;
                else if (m_vAlign == 2)
                    o.y += available.cy - Height(r);
                else if (m_vAlign == 3 && Height(r) > 0) {
                    const int s = available.cy / Height(r);
                    e.cy *= s;
                    r.top *= s;
                }
            }
            // Moves the picture so that the selection's corner, not the picture's own, lands on
            // the aligned place. This has to follow the alignment, which may have scaled r.
            o.x -= r.left;
            o.y -= r.top;
            if ((a <= 1 && e.cx > m_maxExtent) || (a > 1 && e.cy > m_maxExtent)) {
                // The page cannot be drawn at this size: the job is aborted, and the context still
                // gets a bounded mapping.
                ConfirmMaxPrintZoom(true);
                info->continuePrinting = false;
                AbortDoc(*dc);
                o = {0, 0};
                e = {m_maxExtent, m_maxExtent};
            }
        }
    } else {
        const POINT p = GetDeviceScrollPosition();
        o = {-p.x, -p.y};
    }
    if (!selection) {
        // Alignment only applies where there is room to spare: 300 in a client of 500, centred,
        // moves the origin by 100. Value 3 stretches the axis to the full room, so the proportions
        // may change.
        if (e.cx <= available.cx) {
            if (m_hAlign == 1)
                o.x += (available.cx - e.cx) / 2;
            else if (m_hAlign == 2)
                o.x += available.cx - e.cx;
            else if (m_hAlign == 3)
                e.cx = available.cx;
        }
        if (e.cy <= available.cy) {
            if (m_vAlign == 1)
                o.y += (available.cy - e.cy) / 2;
            else if (m_vAlign == 2)
                o.y += available.cy - e.cy;
            else if (m_vAlign == 3)
                e.cy = available.cy;
        }
    }
    dc->SetViewportOrg(o);
    m_ptViewportOrg = o;
    // A zero extent would make the mapping fail; one device unit stands in.
    dc->SetViewportExt({e.cx ? e.cx : 1, e.cy ? e.cy : 1});
    // Only the screen mapping records the visible part; a print pass reads it and must not
    // overwrite it. The conversion needs both extents, so it comes last.
    if (!info && logical) {
        POINT corners[2] = {{client.left, client.top}, {client.right, client.bottom}};
        dc->DPtoLP(corners, 2);
        m_rectVisible = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    }
}

BOOL CLmScrollView::CalcPrintLayout(CDC* printer, int left, int top, int right, int bottom, int* across, int* down,
                                    RECT* printable)
{
    if (!printer)
        return FALSE;
    const HDC dc = *printer;
    const int ppx = std::max(GetDeviceCaps(dc, LOGPIXELSX), 1);
    const int ppy = std::max(GetDeviceCaps(dc, LOGPIXELSY), 1);
    const int physW = GetDeviceCaps(dc, PHYSICALWIDTH);
    const int physH = GetDeviceCaps(dc, PHYSICALHEIGHT);
    const int offX = GetDeviceCaps(dc, PHYSICALOFFSETX);
    const int offY = GetDeviceCaps(dc, PHYSICALOFFSETY);
    const int resX = GetDeviceCaps(dc, HORZRES);
    const int resY = GetDeviceCaps(dc, VERTRES);
    const int borderL = offX;
    const int borderT = offY;
    // What remains of the paper after the left offset and the printable width is the strip on the
    // right that the printer cannot reach.
    const int borderR = physW - resX - offX;
    const int borderB = physH - resY - offY;
    // Margins are in thousandths of an inch and are raised to what the printer can reach: an
    // offset of 150 dots at 600 per inch is 250, so a margin of 100 becomes 250.
    left = std::max(left, borderL * 1000 / ppx);
    top = std::max(top, borderT * 1000 / ppy);
    right = std::max(right, borderR * 1000 / ppx);
    bottom = std::max(bottom, borderB * 1000 / ppy);
    RECT page = {Truncate(left / 1000.0 * ppx), Truncate(top / 1000.0 * ppy), Truncate(physW - right / 1000.0 * ppx),
                 Truncate(physH - bottom / 1000.0 * ppy)};
    // The rectangle was measured from the paper's corner, but the printer's origin is the corner
    // of its printable area.
    OffsetRect(&page, -offX, -offY);
    const double cx = std::max<LONG>(m_sizeLogical.cx, 1);
    const double cy = m_sizeLogical.cy;
    const float a = static_cast<float>(cy / cx);
    const int pageW = Width(page);
    const int pageH = Height(page);
    BOOL result = TRUE;
    int pagesX;
    int pagesY;
    if (m_bFitPages) {
        const SIZE area = {pageW * std::max(m_pagesAcross, 1), pageH * std::max(m_pagesDown, 1)};
        SIZE e;
        if (area.cy > area.cx * a)
            e = {area.cx, Truncate(area.cx * static_cast<double>(a) + 0.5)};
        else
            e = {a > 0 ? Truncate(area.cy / static_cast<double>(a) + 0.5) : area.cx, area.cy};
        // With a at most 1 the width is the longer side, otherwise the height, so testing that one
        // is enough. Once the size is cut to the ceiling, the pages are counted again because
        // fewer may do.
        if (a <= 1 && e.cx > m_maxExtent) {
            result = ConfirmMaxPrintZoom(false);
            e = {m_maxExtent, Truncate(m_maxExtent * static_cast<double>(a))};
            pagesX = PagesFor(e.cx, pageW);
            pagesY = PagesFor(e.cy, pageH);
        } else if (a > 1 && e.cy > m_maxExtent) {
            result = ConfirmMaxPrintZoom(false);
            e = {Truncate(m_maxExtent / static_cast<double>(a)), m_maxExtent};
            pagesX = PagesFor(e.cx, pageW);
            pagesY = PagesFor(e.cy, pageH);
        } else {
            pagesX = m_pagesAcross;
            pagesY = m_pagesDown;
        }
    } else {
        const double unit = std::max(m_unitsPerInch, 1);
        SIZE e = {Truncate(m_sizeLogical.cx * static_cast<double>(m_printScale) * ppx / unit + 0.5),
                  Truncate(m_sizeLogical.cy * static_cast<double>(m_printScale) * ppy / unit + 0.5)};
        if (a <= 1 && e.cx > m_maxExtent) {
            result = ConfirmMaxPrintZoom(false);
            e = {m_maxExtent, Truncate(m_maxExtent * static_cast<double>(a))};
            // The reduced scale is stored because OnPrepareDC computes the size from m_printScale
            // again and has to agree with the pages counted here.
            m_printScale = Ratio(m_maxExtent, cx) * static_cast<float>(unit / ppx);
        } else if (a > 1 && e.cy > m_maxExtent) {
            result = ConfirmMaxPrintZoom(false);
            e = {Truncate(m_maxExtent / static_cast<double>(a)), m_maxExtent};
            m_printScale = Ratio(m_maxExtent, cy) * static_cast<float>(unit / ppy);
        }
        pagesX = PagesFor(e.cx, pageW);
        pagesY = PagesFor(e.cy, pageH);
    }
    if (across)
        *across = std::max(pagesX, 1);
    if (down)
        *down = std::max(pagesY, 1);
    if (printable)
        *printable = page;
    return result;
}

// --- Scrolling --------------------------------------------------------------

int CLmScrollView::PageAmount(int bar)
{
    SCROLLINFO info;
    const int extent = bar == SB_HORZ ? m_sizeDevice.cx : m_sizeDevice.cy;
    // An unreadable bar gives a tenth of the picture as its page. A line is a tenth of a page, so
    // a page of 300 has lines of 30.
    const int page = GetBarInfo(bar, info, SIF_ALL) ? static_cast<int>(info.nPage) : extent / 10;
    const int line = page / 10;
    if (bar == SB_HORZ) {
        m_sizePage.cx = page;
        m_sizeLine.cx = line;
    } else {
        m_sizePage.cy = page;
        m_sizeLine.cy = line;
    }
    return page;
}

// A thumb notification carries 16 bits of the position; the bar's own
// record holds all 32.
int CLmScrollView::ThumbPosition(int bar, UINT position) const
{
    SCROLLINFO info;
    return GetBarInfo(bar, info, SIF_TRACKPOS) ? info.nTrackPos : static_cast<int>(position);
}

BOOL CLmScrollView::OnScroll(UINT codes, UINT position, bool doScroll)
{
    SIZE delta = {0, 0};
    for (int bar : {SB_HORZ, SB_VERT}) {
        const UINT code = bar == SB_HORZ ? (codes & 0xFF) : ((codes >> 8) & 0xFF);
        if (code == 0xFF)
            continue;
        const int current = GetBarPos(bar);
        const int page = PageAmount(bar);
        const int line = page / 10;
        // Held in 64 bits because a jump to the bottom or a large page could overflow an int; the
        // difference is brought back into range below.
        long long target = current;
        switch (code) {
        case SB_LINEUP:
            target -= line;
            break;
        case SB_LINEDOWN:
            target += line;
            break;
        case SB_PAGEUP:
            target -= page;
            break;
        case SB_PAGEDOWN:
            target += page;
            break;
        case SB_THUMBPOSITION:
            // m_bTrackThumb decides which of the two thumb notifications moves the view: while
            // dragging, or only on release.
            if (!m_bTrackThumb)
                target = ThumbPosition(bar, position);
            break;
        case SB_THUMBTRACK:
            if (m_bTrackThumb)
                target = ThumbPosition(bar, position);
            break;
        case SB_TOP:
            target = 0;
            break;
        case SB_BOTTOM:
            // Deliberately beyond the end; OnScrollBy clamps it to the limit.
            target = INT_MAX;
            break;
        default:
            break;
        }
        const long long difference = std::min<long long>(std::max<long long>(target - current, INT_MIN), INT_MAX);
        (bar == SB_HORZ ? delta.cx : delta.cy) = static_cast<LONG>(difference);
    }
    const BOOL scrolled = OnScrollBy(delta, doScroll);
    if (scrolled && doScroll && m_hWnd)
        UpdateWindow(m_hWnd);
    return scrolled;
}

BOOL CLmScrollView::OnScrollBy(SIZE delta, bool doScroll)
{
    // An axis without a bar does not scroll, whatever was asked.
    if (!HasBar(SB_HORZ))
        delta.cx = 0;
    if (!HasBar(SB_VERT))
        delta.cy = 0;
    const int oldX = GetBarPos(SB_HORZ);
    const int oldY = GetBarPos(SB_VERT);
    const long long limitX = GetScrollLimit(SB_HORZ);
    const long long limitY = GetScrollLimit(SB_VERT);
    // Added in 64 bits, since the old position plus a difference near INT_MAX does not fit in 32.
    const int x = static_cast<int>(std::min(std::max<long long>(static_cast<long long>(oldX) + delta.cx, 0), limitX));
    const int y = static_cast<int>(std::min(std::max<long long>(static_cast<long long>(oldY) + delta.cy, 0), limitY));
    // FALSE tells the caller that the view is already at its limit. With doScroll false the answer
    // is given without moving anything.
    if (x == oldX && y == oldY)
        return FALSE;
    if (!doScroll)
        return TRUE;
    ScrollContents(oldX - x, oldY - y);
    if (x != oldX)
        SetBarPos(SB_HORZ, x);
    if (y != oldY)
        SetBarPos(SB_VERT, y);
    return TRUE;
}

// This view's rules for its bars. The client size counts the room of an own
// bar that is now shown as free. A bar is needed on an axis whose extent
// exceeds the client size; a needed bar takes its thickness from the other
// axis, which may then need its bar too. The position is kept where it
// still fits and set to 0 on an axis without a bar.
void CLmScrollView::UpdateBars()
{
    // Showing or hiding a bar changes the client and can lead through OnSize back to this method;
    // the flag stops that nested call.
    if (m_bInsideUpdate || !m_hWnd)
        return;
    m_bInsideUpdate = 1;
    const RECT client = GetClientRect();
    SIZE size = {Width(client), Height(client)};
    const SIZE bars = GetScrollBarSizes();
    const LONG style = GetWindowLongA(m_hWnd, GWL_STYLE);
    if (bars.cx && (style & WS_VSCROLL))
        size.cx += bars.cx;
    if (bars.cy && (style & WS_HSCROLL))
        size.cy += bars.cy;
    if (size.cx > bars.cx && size.cy > bars.cy) {
        SIZE range = {m_sizeDevice.cx - size.cx, m_sizeDevice.cy - size.cy};
        POINT move = GetDeviceScrollPosition();
        // Each range is the picture's excess over the room. With room for 400 by 300, bars of 16
        // and a picture of 410 by 290, the horizontal bar is needed; it turns the vertical excess
        // from -10 into 6, so the vertical bar is needed too.
        bool needH = range.cx > 0;
        if (!needH)
            move.x = 0;
        else
            range.cy += bars.cy;
        bool needV = range.cy > 0;
        if (!needV)
            move.y = 0;
        else
            range.cx += bars.cx;
        // The reverse case: a picture of 390 by 310 needs only the vertical bar at first, but its
        // 16 turn the horizontal excess from -10 into 6.
        if (needV && !needH && range.cx > 0) {
            needH = true;
            range.cy += bars.cy;
        }
        if (range.cx > 0 && move.x >= range.cx)
            move.x = range.cx;
        if (range.cy > 0 && move.y >= range.cy)
            move.y = range.cy;
        if (needH)
            size.cy -= bars.cy;
        if (needV)
            size.cx -= bars.cx;
        ShowBar(SB_HORZ, needH);
        // The range is set after showing, because ShowBar clears the range of a window bar it
        // hides; the page is the room left beside the other bar.
        if (needH)
            SetBarRange(SB_HORZ, m_sizeDevice.cx, size.cx);
        ShowBar(SB_VERT, needV);
        if (needV)
            SetBarRange(SB_VERT, m_sizeDevice.cy, size.cy);
        ScrollToDevicePosition(move.x, move.y, true);
        // Drops any pending paint, so a caller has to invalidate after this method, as
        // SetScrollSizes does.
        ValidateRect(m_hWnd, nullptr);
    } else if (size.cx > 0 && size.cy > 0) {
        ShowBar(SB_HORZ, false);
        ShowBar(SB_VERT, false);
    }
    m_bInsideUpdate = 0;
}

BOOL CLmScrollView::OnMouseWheel(UINT flags, short delta, POINT point)
{
    if (flags & (MK_CONTROL | MK_SHIFT))
        return FALSE;
    return DoMouseWheel(flags, delta, point);
}

void CLmScrollView::OnSettingChange()
{
    m_wheelLinesRead = false;
}

BOOL CLmScrollView::DoMouseWheel(UINT, short delta, POINT)
{
    const bool vertical = HasBar(SB_VERT);
    if (!vertical && !HasBar(SB_HORZ))
        return FALSE;
    if (!m_wheelLinesRead) {
        // Stays at 3 lines if the system query fails. The value is kept until OnSettingChange asks
        // for a new reading.
        m_wheelLines = 3;
        SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &m_wheelLines, 0);
        m_wheelLinesRead = true;
    }
    const bool pages = m_wheelLines == WHEEL_PAGESCROLL;
    // Turning the wheel forward gives a positive delta and scrolls up, hence the sign. One notch
    // of 120 at 3 lines gives -3, which with lines of 30 moves by -90; the distance is capped at
    // one page.
    const int n = MulDiv(-delta, pages ? 1 : static_cast<int>(m_wheelLines), WHEEL_DELTA);
    // The horizontal bar is used only when there is no vertical one.
    const int bar = vertical ? SB_VERT : SB_HORZ;
    const int page = PageAmount(bar);
    const int line = page / 10;
    int amount;
    if (n == -1 || pages)
        amount = delta > 0 ? -page : page;
    else
        amount = n >= 0 ? std::min(n * line, page) : std::max(n * line, -page);
    const SIZE by = vertical ? SIZE{0, amount} : SIZE{amount, 0};
    const BOOL scrolled = OnScrollBy(by, true);
    if (scrolled && m_hWnd)
        UpdateWindow(m_hWnd);
    return scrolled;
}

void CLmScrollView::OnSize(UINT, int, int)
{
    if (m_bFirstSize) {
        // Cleared first, because the zoom to the initial view can change the bars and bring
        // another WM_SIZE.
        m_bFirstSize = 0;
        ApplyInitialView();
    }
    if (m_bFit) {
        // In fit mode each new window size gives a new zoom; otherwise the zoom is kept and the
        // bars adapt.
        SetZoomFit(m_sizeLogical.cx, m_sizeLogical.cy);
    } else if (m_hWnd && (m_sizeLogical.cx != 0 || m_sizeLogical.cy != 0)) {
        SetScrollSizes(MM_ANISOTROPIC, m_sizeLogical);
        UpdateBars();
        Invalidate(true);
    }
}

void CLmScrollView::ApplyInitialView()
{
    auto* doc = dynamic_cast<CLmDoc*>(GetDocument());
    if (!doc)
        return;
    const RECT initial = doc->GetInitialView();
    const RECT picture = doc->GetPictureRect();
    RECT view;
    // Only the part of the initial view that lies on the picture counts. If there is none, or the
    // rectangle is empty, the view stays as it is.
    if (IntersectRect(&view, &initial, &picture))
        ZoomToRect(view.left, view.top, view.right, view.bottom);
}
