/*
 * Turns window messages and commands into view actions and paints the document's current picture
 * through a cached off-screen image. WindowProc offers each message to the menu code first, then
 * passes it to the mouse, cursor, timer and key handlers or to the scroll view. OnDraw has
 * RenderImage bring m_image up to date, copies it to the window and draws the overlay on top. The
 * image is reused while the zoom and window size stay the same and the scrolled client area still
 * lies inside it. New picture content must therefore go through InvalidateAll, because a plain
 * repaint would show the old image.
 */
#include "view/lm_view.h"

#include "view/birds_eye.h"
#include "view/main_frame_resources.h"
#include "view/view_commands.h"
#include "view/view_cursors.h"
#include "view/view_print_ids.h"

#include "comm_lm.h"
#include "document/lm_doc_cgm.h"
#include "document/pic.h"

#include "afx_ids.h"
#include "cmd_ui.h"
#include "frame_wnd.h"
#include "resource_module.h"
#include "tool_bar.h"

IMPLEMENT_DYNAMIC(CLmView, CLmScrollView)

BEGIN_COMMAND_MAP(CLmView)
ON_COMMAND_RANGE(CLmView, ID_LINK_OPEN_FIRST, ID_LINK_OPEN_LAST, OnOpenLink)
ON_COMMAND_RANGE(CLmView, ID_LINK_NEW_WINDOW_FIRST, ID_LINK_NEW_WINDOW_LAST, OnOpenLinkNewWindow)
ON_UPDATE_COMMAND_UI(CLmView, ID_LINK_OPEN_FIRST, OnUpdateOpenLink)
ON_UPDATE_COMMAND_UI(CLmView, ID_LINK_NEW_WINDOW_FIRST, OnUpdateOpenLink)
ON_UPDATE_COMMAND_UI(CLmView, ID_LINK_TITLE, OnUpdateLinkTitle)
ON_COMMAND(CLmView, ID_FILE_PAGE_SETUP, OnFilePageSetup)
ON_COMMAND(CLmView, ID_FILE_PRINT, OnFilePrint)
ON_COMMAND(CLmView, ID_FILE_PRINT_DIRECT, OnFilePrint)
ON_COMMAND(CLmView, ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
ON_COMMAND(CLmView, ID_VIEW_NAVIGATE, OnViewNavigate)
ON_COMMAND(CLmView, ID_VIEW_MAGNIFY, OnViewMagnify)
ON_COMMAND(CLmView, ID_VIEW_PAN, OnViewPan)
ON_COMMAND(CLmView, ID_VIEW_MAGNIFIER, OnViewMagnifier)
ON_COMMAND(CLmView, ID_VIEW_ZOOM_IN_MODE, OnViewZoomInMode)
ON_COMMAND(CLmView, ID_VIEW_ZOOM_OUT_MODE, OnViewZoomOutMode)
ON_COMMAND(CLmView, ID_VIEW_ZOOM_RECT, OnViewZoomRectMode)
ON_COMMAND(CLmView, ID_VIEW_HOME, OnHome)
ON_COMMAND(CLmView, ID_VIEW_SCALE_TO_FIT, OnScaleToFit)
ON_COMMAND(CLmView, ID_VIEW_SCALE_TO_FILL, OnScaleToFill)
ON_COMMAND(CLmView, ID_VIEW_FIT_ALL, OnScaleToFit)
ON_COMMAND(CLmView, ID_VIEW_FIT_HEIGHT, OnFitHeight)
ON_COMMAND(CLmView, ID_VIEW_FIT_WIDTH, OnFitWidth)
ON_COMMAND(CLmView, ID_VIEW_ORIGINAL_SIZE, OnOriginalSize)
ON_COMMAND(CLmView, ID_VIEW_ZOOM_RESET, OnZoomReset)
ON_COMMAND(CLmView, ID_VIEW_ZOOM_IN, OnZoomIn)
ON_COMMAND(CLmView, ID_VIEW_ZOOM_OUT, OnZoomOut)
ON_COMMAND_RANGE(CLmView, ID_VIEW_LINE_LEFT, ID_VIEW_PAGE_DOWN, OnScrollCommand)
ON_COMMAND(CLmView, ID_VIEW_REFRESH, OnViewRefresh)
ON_COMMAND(CLmView, ID_VIEW_BIRDSEYE, OnViewBirdsEye)
ON_COMMAND(CLmView, ID_VIEW_BIRDSEYE_TOGGLE, OnViewBirdsEyeToggle)
ON_COMMAND(CLmView, ID_VIEW_ROTATE_MINUS, OnRotateClockwise)
ON_COMMAND(CLmView, ID_VIEW_ROTATE_PLUS, OnRotateCounterClockwise)
ON_COMMAND(CLmView, ID_VIEW_HIGHLIGHT_CONTEXT, OnToggleViewContext)
ON_COMMAND(CLmView, ID_HELP_FINDER, OnHelpFinder)
ON_COMMAND(CLmView, ID_RL_OPENDLG, OnRedLinerCommand)
ON_COMMAND(CLmView, ID_RL_OPTIONS, OnRedLinerCommand)
ON_COMMAND(CLmView, ID_RL_MODE, OnRedLinerCommand)
ON_COMMAND(CLmView, ID_RL_LINE_MODE, OnRedLinerCommand)
ON_COMMAND(CLmView, ID_RL_TEXT_MODE, OnRedLinerCommand)
ON_COMMAND(CLmView, ID_RL_ELLIPSE_MODE, OnRedLinerCommand)
ON_COMMAND(CLmView, ID_RL_FREE_MODE, OnRedLinerCommand)
ON_COMMAND(CLmView, ID_RL_HIGHLIGHT_MODE, OnRedLinerCommand)
ON_COMMAND(CLmView, ID_RL_EDIT_MODE, OnRedLinerCommand)
ON_COMMAND(CLmView, ID_RL_ROTATE_MODE, OnRedLinerCommand)
ON_COMMAND(CLmView, ID_RL_RECT_MODE, OnRedLinerCommand)
ON_COMMAND(CLmView, ID_RL_DELETE, OnInertCommand)
ON_COMMAND(CLmView, ID_RL_COPY, OnInertCommand)
ON_COMMAND(CLmView, ID_RL_PASTE, OnInertCommand)
ON_COMMAND(CLmView, ID_RL_UNDO, OnInertCommand)
ON_COMMAND(CLmView, ID_FILE_INFO, OnInertCommand)
ON_COMMAND(CLmView, ID_VIEW_SCROLLBAR, OnInertCommand)
// The update rules: every command above and the highlight-all button.
ON_UPDATE_COMMAND_UI_RANGE(CLmView, ID_VIEW_NAVIGATE, ID_VIEW_MAGNIFIER, OnUpdateCommand)
ON_UPDATE_COMMAND_UI(CLmView, ID_VIEW_ZOOM_OUT_MODE, OnUpdateCommand)
ON_UPDATE_COMMAND_UI_RANGE(CLmView, ID_VIEW_ZOOM_RECT, ID_VIEW_ORIGINAL_SIZE, OnUpdateCommand)
ON_UPDATE_COMMAND_UI_RANGE(CLmView, ID_VIEW_HOME, ID_HIGHLIGHT_ALL, OnUpdateCommand)
ON_UPDATE_COMMAND_UI_RANGE(CLmView, ID_VIEW_ZOOM_RESET, ID_VIEW_ZOOM_OUT, OnUpdateCommand)
ON_UPDATE_COMMAND_UI_RANGE(CLmView, ID_VIEW_LINE_LEFT, ID_VIEW_PAGE_DOWN, OnUpdateCommand)
ON_UPDATE_COMMAND_UI(CLmView, ID_VIEW_REFRESH, OnUpdateCommand)
ON_UPDATE_COMMAND_UI_RANGE(CLmView, ID_VIEW_BIRDSEYE, ID_VIEW_BIRDSEYE_TOGGLE, OnUpdateCommand)
ON_UPDATE_COMMAND_UI_RANGE(CLmView, ID_VIEW_ROTATE_MINUS, ID_VIEW_ROTATE_PLUS, OnUpdateCommand)
ON_UPDATE_COMMAND_UI(CLmView, ID_VIEW_HIGHLIGHT_CONTEXT, OnUpdateCommand)
ON_UPDATE_COMMAND_UI(CLmView, ID_HELP_FINDER, OnUpdateCommand)
ON_UPDATE_COMMAND_UI(CLmView, ID_RL_OPENDLG, OnUpdateCommand)
ON_UPDATE_COMMAND_UI(CLmView, ID_RL_OPTIONS, OnUpdateCommand)
ON_UPDATE_COMMAND_UI(CLmView, ID_RL_MODE, OnUpdateCommand)
ON_UPDATE_COMMAND_UI_RANGE(CLmView, ID_RL_LINE_MODE, ID_RL_EDIT_MODE, OnUpdateCommand)
ON_UPDATE_COMMAND_UI(CLmView, ID_RL_ROTATE_MODE, OnUpdateCommand)
ON_UPDATE_COMMAND_UI(CLmView, ID_RL_RECT_MODE, OnUpdateCommand)
ON_UPDATE_COMMAND_UI_RANGE(CLmView, ID_RL_DELETE, ID_RL_PASTE, OnUpdateCommand)
ON_UPDATE_COMMAND_UI(CLmView, ID_RL_UNDO, OnUpdateCommand)
ON_UPDATE_COMMAND_UI(CLmView, ID_FILE_INFO, OnUpdateCommand)
ON_UPDATE_COMMAND_UI(CLmView, ID_VIEW_SCROLLBAR, OnUpdateCommand)
END_COMMAND_MAP(CLmView, CLmScrollView)

CLmView::CLmView()
    : m_menus([this] {
          // A callback rather than a stored path: the document and its control are looked up at
          // the time of the call, and an empty path is returned when either is null.
          CLmDocCgm* doc = GetDocumentCgm();
          return doc && doc->GetCtrl() ? doc->GetCtrl()->GetInstallPath() : CString();
      })
{
    // With a hollow brush only the outline is drawn, so the picture inside it stays visible.
    m_outlineContext.SetBrushStyle(BS_HOLLOW);
    m_outlineContext.SetPenStyle(PS_SOLID);
    m_outlineContext.SetPenWidth(kHighlightWidth);
    m_outlineContext.SetPenColor(kHighlightColor);
    // Both flags are off by default in the scroll view and are switched on for this view.
    m_bTrackThumb = 1;
    m_bAutoFit = 1;
    // A module without the cursors leaves the arrow in their place; the
    // next view tries again. No message box: a page may have no one to
    // answer it.
    if (!ViewCursorTable::Instance().Load(AfxGetResourceHandle()))
        OutputDebugStringA("picture window: cursor resources missing\n");
}

CLmView::~CLmView()
{
    // The window is destroyed here, not left to the base destructor, because WindowProc still
    // dispatches to this class: WM_DESTROY can then reset m_hotspotTimer while the members are
    // alive.
    DestroyWindow();
}

CLmDocCgm* CLmView::GetDocumentCgm() const
{
    // The cast gives null both when no document is attached and when it is of another type, so
    // every caller has to test the result.
    return dynamic_cast<CLmDocCgm*>(GetDocument());
}

CLmPic* CLmView::CurrentPicture() const
{
    CLmDocCgm* doc = GetDocumentCgm();
    // The count is tested first, so an empty picture list yields null without asking the document
    // for a current picture.
    if (!doc || doc->GetPictures().GetSize() == 0)
        return nullptr;
    return doc->GetCurrentPicture();
}

bool CLmView::HasDocument() const
{
    return GetDocumentCgm() != nullptr;
}

bool CLmView::HasPicture() const
{
    return CurrentPicture() != nullptr;
}

bool CLmView::IsBackgroundEnabled() const
{
    CLmDocCgm* doc = GetDocumentCgm();
    return doc && doc->GetCtrl() && doc->GetCtrl()->IsBackgroundEnabled();
}

COLORREF CLmView::GetPictureBackground() const
{
    CLmPic* picture = CurrentPicture();
    // White is the answer when there is no picture; FillBackground uses the system window colour
    // in that case.
    return picture ? picture->GetBackgroundColor() : RGB(255, 255, 255);
}

void CLmView::UpdateRotation() {}

// RenderImage calls this on the off-screen image, after the background fill and with the viewport
// origin already moved by the margin.
void CLmView::DrawPicture(CDC*) {}

// OnDraw calls this on the target context after the image is copied, so what is drawn here never
// enters the cached image and can change without rendering the picture again.
void CLmView::DrawOverlay(CDC*) {}

void CLmView::HighlightAll(bool on)
{
    m_highlightAll = on;
    // Only the window is invalidated; m_image is not marked dirty, so the repaint can reuse the
    // cached picture.
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CLmView::PressHighlightAll()
{
    // The test keeps repeated presses from repainting the window each time.
    if (!m_highlightAll)
        HighlightAll(true);
}

void CLmView::ReleaseHighlightAll()
{
    if (m_highlightAll)
        HighlightAll(false);
}

void CLmView::SetMode(int mode)
{
    // Called even when the highlight is already off, because it also invalidates the window.
    // OnDraw leaves the overlay out in kModeMagnify, so entering or leaving that mode needs a
    // repaint; it comes later with WM_PAINT and sees the new m_mode.
    HighlightAll(false);
    m_mode = mode;
    // The cursor and status text change at once, not on the next move.
    POINT cursor;
    if (m_hWnd && GetCursorPos(&cursor) && ScreenToClient(m_hWnd, &cursor)) {
        const RECT client = GetClientRect();
        // Outside the client area the cursor belongs to something else and is left alone.
        if (PtInRect(&client, cursor))
            OnSetCursor(m_hWnd, HTCLIENT, WM_MOUSEMOVE);
    }
    RefreshToolbar();
}

HWND CLmView::GetScrollBarCtrl(int bar) const
{
    if (!m_hWnd)
        return nullptr;
    const LONG style = GetWindowLongA(m_hWnd, GWL_STYLE);
    // A window style with its own bar wins: null tells the scroll view to use that bar.
    if (style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL))
        return nullptr;
    const int pane = ::GetDlgCtrlID(m_hWnd);
    // The 256 accepted ids stand for 16 rows of 16 columns; a window with any other id is not a
    // pane and has no shared bars.
    if (pane < AFX_IDW_PANE_FIRST || pane > AFX_IDW_PANE_FIRST + 0xFF)
        return nullptr;
    // The low four bits of the pane id give the column and the next four the row. Pane
    // AFX_IDW_PANE_FIRST + 0x12 is row 1, column 2, so it uses horizontal bar FIRST + 2 and
    // vertical bar FIRST + 1. The horizontal case does not subtract the base and so relies on its
    // low four bits being zero.
    const int id = bar == SB_HORZ ? AFX_IDW_HSCROLL_FIRST + (pane & 0x0F)
                                  : AFX_IDW_VSCROLL_FIRST + ((pane - AFX_IDW_PANE_FIRST) >> 4);
    return ::GetDlgItem(::GetParent(m_hWnd), id);
}

void CLmView::RefreshToolbar()
{
    const HWND frame = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
    // SendMessage makes the toolbar update its buttons before this returns, without waiting for
    // idle time. TRUE asks for buttons without a handler to be disabled.
    if (const HWND toolBar = frame ? ::GetDlgItem(frame, AFX_IDW_TOOLBAR) : nullptr)
        ::SendMessageA(toolBar, WM_IDLEUPDATECMDUI, TRUE, 0);
}

void CLmView::OnInitialUpdate()
{
    if (m_hWnd) {
        // A leave request is good for one WM_MOUSELEAVE only; WindowProc renews it on every mouse
        // move.
        TRACKMOUSEEVENT leave = {sizeof leave, TME_LEAVE, m_hWnd, HOVER_DEFAULT};
        TrackMouseEvent(&leave);
    }
    CLmScrollView::OnInitialUpdate();
    // Null when the parent has no permanent window object or is not a CFrameWnd; key handling then
    // skips the frame.
    m_frame = m_hWnd ? dynamic_cast<CFrameWnd*>(FromHandlePermanent(::GetParent(m_hWnd))) : nullptr;
    InvalidateAll();
    CLmDocCgm* doc = GetDocumentCgm();
    if (CommLMCtrl* ctrl = doc ? doc->GetCtrl() : nullptr) {
        // The low byte is the horizontal alignment and the high byte the vertical one: 0x0201
        // gives m_hAlign 1 and m_vAlign 2.
        const WORD alignment = ctrl->GetAlignment();
        m_hAlign = LOBYTE(alignment);
        m_vAlign = HIBYTE(alignment);
    }
    // The handle test keeps a repeated initial update from creating the lens window twice.
    if (m_hWnd && !m_lens.m_hWnd)
        m_lens.Create(this);
}

void CLmView::OnUpdate(CView* sender, LPARAM hint, CObject* object)
{
    // A reloaded document leaves no hotspot for a queued timer message.
    if (hint == 0 && m_hotspotTimer)
        m_hotspotTimer->Stop();
    // Done for every hint, and before the base class acts, so that a paint it causes cannot reuse
    // the old image.
    InvalidateAll();
    CLmScrollView::OnUpdate(sender, hint, object);
}

void CLmView::InvalidateAll()
{
    // Without the dirty mark RenderImage would return early and the invalidated window would be
    // painted from the old picture.
    m_image.SetDirty();
    if (m_birdsEye)
        m_birdsEye->SetDirty();
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, TRUE);
}

LRESULT CLmView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT handled = 0;
    // The menu code sees every message first; when it takes one, its result goes back through
    // `handled` and nothing below runs.
    if (OnMenuMessage(message, wParam, lParam, handled))
        return handled;
    switch (message) {
    case WM_ERASEBKGND:
        // The image covers the window; erasing first would flicker.
        return 1;
    case WM_MOUSEMOVE: {
        TRACKMOUSEEVENT leave = {sizeof leave, TME_LEAVE, m_hWnd, HOVER_DEFAULT};
        TrackMouseEvent(&leave);
        return OnMouseMove(static_cast<UINT>(wParam), MessagePoint(lParam));
    }
    case WM_MOUSELEAVE:
        if (m_mode == kModeMagnify) {
            // The magnifier is switched off as the pointer leaves, and UpdateWindow repaints at
            // once so that it does not linger in the window.
            m_image.SetMagnifier(false, 0, 0, nullptr);
            InvalidateRect(m_hWnd, nullptr, TRUE);
            UpdateWindow(m_hWnd);
        }
        return Default();
    case WM_LBUTTONDOWN:
        return OnLButtonDown(static_cast<UINT>(wParam), MessagePoint(lParam));
    case WM_MBUTTONDOWN:
        return OnMButtonDown(static_cast<UINT>(wParam), MessagePoint(lParam));
    case WM_RBUTTONDOWN:
        return OnRButtonDown(static_cast<UINT>(wParam), MessagePoint(lParam));
    case WM_LBUTTONDBLCLK:
        return OnButtonDblClk(static_cast<UINT>(wParam), MessagePoint(lParam), 0, kButtonLeft);
    case WM_MBUTTONDBLCLK:
        return OnButtonDblClk(static_cast<UINT>(wParam), MessagePoint(lParam), 1, kButtonMiddle);
    case WM_RBUTTONDBLCLK:
        return OnButtonDblClk(static_cast<UINT>(wParam), MessagePoint(lParam), 2, kButtonRight);
    case WM_LBUTTONUP:
        return OnButtonUp(static_cast<UINT>(wParam), MessagePoint(lParam), 0);
    case WM_MBUTTONUP:
        return OnButtonUp(static_cast<UINT>(wParam), MessagePoint(lParam), 1);
    case WM_RBUTTONUP:
        return OnButtonUp(static_cast<UINT>(wParam), MessagePoint(lParam), 2);
    case WM_SETCURSOR:
        return OnSetCursor(reinterpret_cast<HWND>(wParam), LOWORD(lParam), HIWORD(lParam));
    case WM_TIMER:
        return OnTimer(static_cast<UINT_PTR>(wParam));
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        // The frame's keyboard table comes first.
        MSG key = GetCurrentMessage();
        // A key the frame translates ends here with 0; otherwise it goes on to the scroll view.
        if (m_frame && m_frame->PreTranslateMessage(&key))
            return 0;
        return CLmScrollView::WindowProc(message, wParam, lParam);
    }
    case WM_MOUSEACTIVATE:
        // Taking the focus on a click is what brings later key messages to this window.
        SetFocus(m_hWnd);
        return CLmScrollView::WindowProc(message, wParam, lParam);
    case WM_DESTROY:
        // The timer goes while the window handle is still valid. The pointer is null from then on,
        // which is why OnUpdate tests it.
        m_hotspotTimer.reset();
        return CLmScrollView::WindowProc(message, wParam, lParam);
    default:
        return CLmScrollView::WindowProc(message, wParam, lParam);
    }
}

void CLmView::FillBackground(CDC* dc)
{
    if (!IsBackgroundEnabled())
        return;
    CLmPic* picture = CurrentPicture();
    const COLORREF colour = picture ? picture->GetBackgroundColor() : GetSysColor(COLOR_WINDOW);
    const SIZE size = GetLogicalSize();
    // In logical units, this covers the picture's own area; the surroundings keep the container's
    // colour that RenderImage clears with.
    const RECT all = {0, 0, size.cx, size.cy};
    const HBRUSH brush = CreateSolidBrush(colour);
    FillRect(*dc, &all, brush);
    DeleteObject(brush);
}

void CLmView::RenderImage(CDC& window, const RECT& client)
{
    // The viewport origin carries the scroll position and the viewport extent the zoom; both are
    // compared with the values saved at the last rendering.
    const POINT origin = window.GetViewportOrg();
    const SIZE extent = window.GetViewportExt();
    const SIZE size = {client.right - client.left, client.bottom - client.top};
    // Where the client's corner now lies in the image.
    const POINT at = {m_imageMargin.cx - (origin.x - m_imageOrigin.x), m_imageMargin.cy - (origin.y - m_imageOrigin.y)};
    const SIZE image = m_image.GetImageSize();
    // For a client 800 wide and a margin of 400 the image is 1600 wide. If the origin moves from
    // -100 to -300, at.x is 400 + 200 = 600 and 600 + 800 = 1400 still fits. At -600 it is 900,
    // and 1700 exceeds 1600, so the picture is rendered again.
    const bool covered = at.x >= 0 && at.y >= 0 && at.x + size.cx <= image.cx && at.y + size.cy <= image.cy;
    if (!m_image.IsDirty() && covered && extent.cx == m_imageExtent.cx && extent.cy == m_imageExtent.cy &&
        size.cx == m_imageClient.cx && size.cy == m_imageClient.cy)
        return;
    // A picture larger than the window is rendered with half a window more
    // on each side it scrolls to, so a scroll copies from the image instead
    // of playing the metafile again.
    const SIZE device = GetDeviceSize();
    // An axis on which the whole picture fits gets no margin.
    m_imageMargin = {device.cx > size.cx ? size.cx / 2 : 0, device.cy > size.cy ? size.cy / 2 : 0};
    const RECT rect = {0, 0, size.cx + 2 * m_imageMargin.cx, size.cy + 2 * m_imageMargin.cy};
    m_image.SetLensDirty();
    // A new image is cleared in the container's background colour.
    CLmDocCgm* doc = GetDocumentCgm();
    const COLORREF back = doc && doc->GetCtrl() ? doc->GetCtrl()->GetAmbientBackColor() : GetSysColor(COLOR_WINDOW);
    const HBRUSH brush = CreateSolidBrush(back);
    const HPEN pen = CreatePen(PS_SOLID, 0, back);
    const HGDIOBJ oldBrush = ::SelectObject(m_image, brush);
    const HGDIOBJ oldPen = ::SelectObject(m_image, pen);
    if (!m_image.Create(&window, rect)) {
        // If the enlarged image cannot be made, one of the client's size is tried. The margins
        // must be zero then, since the coverage test and OnDraw both count from them.
        m_imageMargin = {0, 0};
        m_image.Create(&window, client);
    }
    // Moving the origin by the margin puts the window's top left corner at (margin, margin) in the
    // image, leaving room for the parts to its left and above.
    m_image.SetViewportOrg({origin.x + m_imageMargin.cx, origin.y + m_imageMargin.cy});
    FillBackground(&m_image);
    DrawPicture(&m_image);
    ::SelectObject(m_image, oldBrush);
    ::SelectObject(m_image, oldPen);
    // Deleted only after the old objects are selected back, as a GDI object must not be deleted
    // while a context holds it.
    DeleteObject(brush);
    DeleteObject(pen);
    // These three describe the image just made and must be stored together, because the next call
    // judges by them whether it can be reused.
    m_imageOrigin = origin;
    m_imageExtent = extent;
    m_imageClient = size;
}

void CLmView::OnDraw(CDC* dc)
{
    if (!dc || !m_hWnd)
        return;
    const RECT client = GetClientRect();
    RenderImage(*dc, client);
    const POINT origin = dc->GetViewportOrg();
    // The image is shifted left and up by the client corner's place in it, the same `at` as in
    // RenderImage: margin 400 and an origin moved by -200 give an offset of -600.
    m_image.BlitTo(dc, -(m_imageMargin.cx - (origin.x - m_imageOrigin.x)),
                   -(m_imageMargin.cy - (origin.y - m_imageOrigin.y)));
    // The lens shows the picture without highlights.
    if (m_mode != kModeMagnify)
        DrawOverlay(dc);
    // The bird's-eye view follows the window only; drawing on another context leaves its rectangle
    // alone.
    if (m_birdsEye && dc->GetWindow() == m_hWnd) {
        RECT visible = client;
        // Both corners are converted in place, the RECT being treated as two points, so the
        // bird's-eye view gets the visible part in the picture's logical units.
        dc->DPtoLP(reinterpret_cast<POINT*>(&visible), 2);
        m_birdsEye->SetVisibleRect(visible);
    }
}
