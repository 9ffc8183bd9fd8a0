/*
 * Arranges a view and its scroll bar controls inside a frame window and swaps them for a print
 * preview. OnCreateClient turns the scroll styles asked for into child controls before the view is
 * made, and records which bars are wanted. RecalcLayout cuts the client area down by border, bars
 * and docked edges and moves the children in one batch; OnPaint fills the border left around them.
 * OnSetPreviewMode hides these children and gives the view another id, after which RecalcLayout
 * takes its preview branch. Scrolling travels from the bars through WindowProc to the view.
 */
#include "tool_frame_wnd.h"

#include "main_frame_resources.h"
#include "print_ids.h"
#include "system_utils.h"

IMPLEMENT_DYNAMIC(CToolFrameWnd, CFrameWnd)

namespace {
const UINT kFramedControls[] = {AFX_IDW_HSCROLL_FIRST, AFX_IDW_VSCROLL_FIRST, AFX_IDW_SIZE_BOX};
// While previewing the view steps aside under this id, so that the preview
// pane is the frame's pane.
const UINT kSavedPaneId = 0xEA21;

// GetWindowRect answers in screen coordinates. Mapping from the null window converts both corners
// to the parent's client coordinates, the ones DeferWindowPos uses for a child.
RECT WindowRectIn(HWND window, HWND parent)
{
    RECT rect;
    GetWindowRect(window, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// "Framed": the window reaches one pixel beyond the given rectangle on each
// side; it moves only when that differs from where it is.
void PlaceFramed(HDWP& positions, HWND window, HWND parent, int x, int y, int width, int height)
{
    // Callers pass a rectangle already shrunk by one pixel per side, so the window ends up exactly
    // on the area they mean: x 3 and width 377 give 2 to 381.
    RECT wanted = {x - 1, y - 1, x - 1 + width + 2, y - 1 + height + 2};
    RECT now = WindowRectIn(window, parent);
    // A null handle means the batch could not be started or an earlier step failed; the remaining
    // windows are then skipped.
    if (EqualRect(&wanted, &now) || !positions)
        return;
    // The handle may change with each call, which is why it is passed by reference and stored
    // back.
    positions = DeferWindowPos(positions, window, nullptr, wanted.left, wanted.top, width + 2, height + 2,
                               SWP_NOZORDER | SWP_NOACTIVATE);
}

// Bars too small to show their own edges get a border.
void SetBarBorder(HWND bar, int width, int height)
{
    // Width and height are the inner sizes given to PlaceFramed, two less than the window's.
    LONG style = GetWindowLongA(bar, GWL_STYLE);
    LONG wanted = (width < 2 || height < 2) ? (style | WS_BORDER) : (style & ~WS_BORDER);
    if (wanted != style)
        SetWindowLongA(bar, GWL_STYLE, wanted);
}
}  // namespace

// The system's bar sizes are read once, here; a later change of the metrics does not reach the
// layout. The border of 2 matches the two one-pixel rings that OnPaint draws.
CToolFrameWnd::CToolFrameWnd()
    : m_verticalBarWidth(GetSystemMetrics(SM_CXVSCROLL)),
      m_horizontalBarHeight(GetSystemMetrics(SM_CYHSCROLL)),
      m_borderX(GetOsVersion().version4OrLater ? 2 : 0),
      m_borderY(GetOsVersion().version4OrLater ? 2 : 0)
{
}

CToolFrameWnd::~CToolFrameWnd()
{
    // Done while the object is still a CToolFrameWnd, so messages sent during destruction can
    // reach this class's overrides.
    DestroyWindow();
}

HWND CToolFrameWnd::GetScrollBar(int bar) const
{
    // Any value other than SB_HORZ selects the vertical bar. The result is null until the controls
    // exist.
    return GetDlgItem(m_hWnd, bar == SB_HORZ ? AFX_IDW_HSCROLL_FIRST : AFX_IDW_VSCROLL_FIRST);
}

bool CToolFrameWnd::CreateScrollBarCtrl(DWORD style, UINT id)
{
    // For a child window the menu argument carries the control id, by which GetDlgItem finds the
    // bar later. The size of 1 x 1 lasts until RecalcLayout places it.
    HWND bar = CreateWindowExA(0, "SCROLLBAR", "", style | WS_CHILD | WS_VISIBLE | WS_DISABLED, 0, 0, 1, 1, m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), GetModuleHandleA(nullptr),
                               nullptr);
    return bar != nullptr;
}

bool CToolFrameWnd::CreateScrollBars(bool horizontal, bool vertical)
{
    m_hasHorizontalBar = horizontal;
    m_hasVerticalBar = vertical;
    // All three controls are made whatever is asked for, and the unwanted ones are hidden
    // afterwards, so each id can be looked up. The chain stops at the first failure, and
    // m_scrollBarsCreated then stays 0.
    if (!CreateScrollBarCtrl(SBS_HORZ, AFX_IDW_HSCROLL_FIRST) || !CreateScrollBarCtrl(SBS_VERT, AFX_IDW_VSCROLL_FIRST) ||
        !CreateScrollBarCtrl(SBS_SIZEBOX, AFX_IDW_SIZE_BOX))
        return false;
    if (!horizontal)
        ShowWindow(GetDlgItem(m_hWnd, AFX_IDW_HSCROLL_FIRST), SW_HIDE);
    if (!vertical)
        ShowWindow(GetDlgItem(m_hWnd, AFX_IDW_VSCROLL_FIRST), SW_HIDE);
    if (!(horizontal && vertical))
        ShowWindow(GetDlgItem(m_hWnd, AFX_IDW_SIZE_BOX), SW_HIDE);
    m_scrollBarsCreated = 1;
    return true;
}

bool CToolFrameWnd::OnCreateClient(CREATESTRUCTA* create, CCreateContext* context)
{
    // Both wishes must be read before the styles are cleared below, as nothing else keeps them.
    bool horizontal = (create->style & WS_HSCROLL) != 0;
    bool vertical = (create->style & WS_VSCROLL) != 0;
    // The frame's own window bars would double the controls.
    create->style &= ~(WS_HSCROLL | WS_VSCROLL);
    // Clearing the create structure does not change a window that already exists, so its style is
    // changed as well.
    ModifyStyle(WS_HSCROLL | WS_VSCROLL, 0, SWP_NOREDRAW);
    // Failing here fails WM_CREATE, which takes the frame's window away.
    if (!CreateScrollBars(horizontal, vertical))
        return false;
    // Comes last, so the bars are already there when the view is created.
    return CFrameWnd::OnCreateClient(create, context);
}

// Example without a client edge or docked bars, with border 2 and bars 17 wide: a client area of
// 400 x 300 shrinks to (2, 2)-(398, 298), then to (2, 2)-(381, 281) for the view. The horizontal
// bar takes (2, 281)-(381, 298), the vertical one (381, 2)-(398, 281), and the size box the corner
// between them. The pieces meet without gap or overlap.
void CToolFrameWnd::RecalcLayout()
{
    if (!m_hWnd)
        return;
    if (m_previewMode) {
        RecalcPreviewLayout();
        return;
    }
    // The view is placed once, below, so it sees one size change.
    RECT inside;
    GetClientRect(m_hWnd, &inside);
    // RepositionBars works on a copy, so inside keeps the full client area; the docked edges are
    // subtracted from it below through m_docked.
    RECT bars = inside;
    RepositionBars(bars);
    // A frame that gets here without bars receives all three, hidden. If that fails, the layout is
    // left undone.
    if (!m_scrollBarsCreated && !CreateScrollBars(false, false))
        return;

    if (!(GetExStyle() & WS_EX_CLIENTEDGE))
        InflateRect(&inside, -m_borderX, -m_borderY);
    if (m_hasVerticalBar)
        inside.right -= m_verticalBarWidth;
    if (m_hasHorizontalBar)
        inside.bottom -= m_horizontalBarHeight;
    // A docked top or bottom edge takes two pixels more than its own size; the left and right
    // edges take just their size.
    if (m_docked.top >= 1)
        inside.top += m_docked.top + 2;
    if (m_docked.bottom >= 1)
        inside.bottom -= m_docked.bottom + 2;
    inside.left += m_docked.left;
    inside.right -= m_docked.right;
    int width = inside.right - inside.left;
    int height = inside.bottom - inside.top;

    // The count is only a starting capacity. Batching moves the children together instead of
    // showing each step.
    HDWP positions = BeginDeferWindowPos(5);
    HWND horizontal = GetDlgItem(m_hWnd, AFX_IDW_HSCROLL_FIRST);
    if (horizontal && m_hasHorizontalBar) {
        int barWidth = width - 2;
        int barHeight = m_horizontalBarHeight - 2;
        SetBarBorder(horizontal, barWidth, barHeight);
        PlaceFramed(positions, horizontal, m_hWnd, inside.left + 1, inside.bottom + 1, barWidth, barHeight);
    }
    HWND vertical = GetDlgItem(m_hWnd, AFX_IDW_VSCROLL_FIRST);
    if (vertical && m_hasVerticalBar) {
        int barWidth = m_verticalBarWidth - 2;
        int barHeight = height - 2;
        SetBarBorder(vertical, barWidth, barHeight);
        PlaceFramed(positions, vertical, m_hWnd, inside.right + 1, inside.top + 1, barWidth, barHeight);
    }
    HWND box = GetDlgItem(m_hWnd, AFX_IDW_SIZE_BOX);
    if (box && GetOsVersion().version4OrLater && m_hasHorizontalBar && m_hasVerticalBar)
        PlaceSizeBox(positions, box, inside);
    HWND view = GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST);
    if (view) {
        LONG exStyle = GetWindowLongA(view, GWL_EXSTYLE);
        if (exStyle & WS_EX_CLIENTEDGE) {
            // The frame paints the sunken edge itself, so the view's own would double it. The
            // style change takes effect only through SWP_FRAMECHANGED, which makes the system
            // recompute the view's client area.
            SetWindowLongA(view, GWL_EXSTYLE, exStyle & ~WS_EX_CLIENTEDGE);
            SetWindowPos(view, nullptr, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        }
        PlaceFramed(positions, view, m_hWnd, inside.left + 1, inside.top + 1, width - 2, height - 2);
    }
    // Nothing in the batch moves before this call.
    if (positions)
        EndDeferWindowPos(positions);
}

void CToolFrameWnd::RecalcPreviewLayout()
{
    RECT client;
    GetClientRect(m_hWnd, &client);
    // Unlike in RecalcLayout, the rectangle passed here is the one the rest of the layout goes on
    // with.
    RepositionBars(client);
    // The bar keeps the height the preview gave it.
    if (HWND bar = GetDlgItem(m_hWnd, AFX_IDW_PREVIEW_BAR)) {
        RECT now;
        GetWindowRect(bar, &now);
        const int height = now.bottom - now.top;
        SetWindowPos(bar, nullptr, client.left, client.top, client.right - client.left, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        client.top += height;
    }
    // While previewing, this id belongs to the preview pane, because SetViewShown has given the
    // view kSavedPaneId.
    if (HWND pane = GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST)) {
        // A bar taller than the client area would make the height negative: top 30 and bottom 20
        // give 0 instead.
        const int height = client.bottom > client.top ? client.bottom - client.top : 0;
        SetWindowPos(pane, nullptr, client.left, client.top, client.right - client.left, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

UINT CToolFrameWnd::GetPreviewToolBarId() const
{
    return IDR_PREVIEW_TOOLBAR;
}

// Looks the view up by the id it has before the switch. Hiding twice would find whatever pane has
// taken AFX_IDW_PANE_FIRST meanwhile and hide that, so the caller must call this only on a real
// change of mode.
void CToolFrameWnd::SetViewShown(bool shown)
{
    HWND view = GetDlgItem(m_hWnd, shown ? kSavedPaneId : AFX_IDW_PANE_FIRST);
    if (!view)
        return;
    SetWindowLongPtrA(view, GWLP_ID, shown ? AFX_IDW_PANE_FIRST : kSavedPaneId);
    ShowWindow(view, shown ? SW_SHOWNA : SW_HIDE);
}

void CToolFrameWnd::PlaceSizeBox(HDWP& positions, HWND box, const RECT& inside)
{
    int x = inside.right + 1;
    int y = inside.bottom + 1;
    int width = m_verticalBarWidth - 2;
    int height = m_horizontalBarHeight - 2;
    PlaceFramed(positions, box, m_hWnd, x, y, width, height);

    // A grip only where dragging it sizes a window: the frame, or its
    // parent when the frame has no sizing border, whose lower right client
    // corner is the box's.
    HWND sizer = (GetStyle() & WS_THICKFRAME) ? m_hWnd : GetParent(m_hWnd);
    bool grip = false;
    // The style is tested again because the parent may lack a sizing border too. A maximised
    // window cannot be sized by dragging, so it gets no grip.
    if (sizer && (GetWindowLongA(sizer, GWL_STYLE) & WS_THICKFRAME) && !IsZoomed(sizer)) {
        // This is the lower right corner PlaceFramed gives the box. Both corners go to screen
        // coordinates, since they may start in the client areas of different windows. With the
        // frame itself as sizer, an inset of 2 puts the box's corner at (398, 298) against (400,
        // 300), so there is no grip; without the inset they coincide.
        POINT boxCorner = {x - 1 + width + 2, y - 1 + height + 2};
        ClientToScreen(m_hWnd, &boxCorner);
        RECT client;
        GetClientRect(sizer, &client);
        POINT sizerCorner = {client.right, client.bottom};
        ClientToScreen(sizer, &sizerCorner);
        grip = boxCorner.x == sizerCorner.x && boxCorner.y == sizerCorner.y;
    }
    LONG style = GetWindowLongA(box, GWL_STYLE);
    LONG wanted = grip ? (style | SBS_SIZEGRIP) : (style & ~SBS_SIZEGRIP);
    // Without a grip the box is disabled and takes no mouse input.
    EnableWindow(box, grip);
    if (wanted != style) {
        SetWindowLongA(box, GWL_STYLE, wanted);
        InvalidateRect(box, nullptr, TRUE);
        UpdateWindow(box);
    }
}

void CToolFrameWnd::OnSetPreviewMode(bool preview)
{
    // The view steps aside and back once, however often the mode is told.
    const bool changed = IsPreviewMode() != preview;
    // Overwritten only after the comparison above; RecalcLayout chooses its branch by this value.
    m_previewMode = preview;
    for (UINT id : kFramedControls) {
        HWND control = GetDlgItem(m_hWnd, id);
        if (!control)
            continue;
        bool wanted = id == AFX_IDW_HSCROLL_FIRST ? m_hasHorizontalBar
                      : id == AFX_IDW_VSCROLL_FIRST ? m_hasVerticalBar
                                                     : (m_hasHorizontalBar && m_hasVerticalBar);
        // A bar the frame never showed stays hidden after the preview.
        ShowWindow(control, preview ? SW_HIDE : (wanted ? SW_SHOWNA : SW_HIDE));
    }
    if (changed)
        SetViewShown(!preview);
    // The base is told last, when ids and visibility already fit the new mode.
    CFrameWnd::OnSetPreviewMode(preview);
}

void CToolFrameWnd::OnPaint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    if (!(GetExStyle() & WS_EX_CLIENTEDGE)) {
        RECT rect;
        GetClientRect(m_hWnd, &rect);
        rect.left += m_docked.left;
        rect.top += m_docked.top;
        rect.right -= m_docked.right;
        rect.bottom -= m_docked.bottom;
        // The top and left strips stop one pixel short, so the top right and bottom left corner
        // pixels take the second colour. The brushes belong to the system and must not be deleted.
        auto frame3d = [dc](RECT r, int topLeft, int bottomRight) {
            HBRUSH light = GetSysColorBrush(topLeft);
            HBRUSH dark = GetSysColorBrush(bottomRight);
            RECT edge = {r.left, r.top, r.right - 1, r.top + 1};
            FillRect(dc, &edge, light);
            edge = {r.left, r.top, r.left + 1, r.bottom - 1};
            FillRect(dc, &edge, light);
            edge = {r.right - 1, r.top, r.right, r.bottom};
            FillRect(dc, &edge, dark);
            edge = {r.left, r.bottom - 1, r.right, r.bottom};
            FillRect(dc, &edge, dark);
        };
        // The darker colour goes on the top and left, which makes the edge look sunken; the second
        // ring lies one pixel further in.
        frame3d(rect, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
        InflateRect(&rect, -1, -1);
        frame3d(rect, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
    }
    EndPaint(m_hWnd, &paint);
}

LRESULT CToolFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        HWND bar = reinterpret_cast<HWND>(lParam);
        HWND view = GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST);
        // A null lParam means a window's own scroll bar, and a control with another parent is not
        // one of the frame's; both go to the base class. The view's result is returned to the
        // sender.
        if (bar && view && GetParent(bar) == m_hWnd)
            return ::SendMessageA(view, message, wParam, lParam);
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
    default:
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
}
