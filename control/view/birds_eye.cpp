/*
 * Shows a small overview of the picture in a child or pop-up window, with a frame around the
 * visible part. The picture is drawn into a buffered image and copied from there at each paint;
 * the frame, kept in tracker.m_rect in the overview's device units, is drawn on top.
 * SetVisibleRect moves the frame to a given part of the picture, and dragging the frame scrolls
 * the view in turn. Hiding the window and switching its kind are not done here but sent to the
 * view as commands.
 */
#include "view/birds_eye.h"

#include "view/lm_view.h"
#include "view/menu_translator.h"
#include "view/popup_menu.h"

#include "comm_lm.h"
#include "document/lm_doc_cgm.h"
#include "module_handle.h"
#include "system_utils.h"

#include <windowsx.h>

#include <algorithm>
#include <utility>

namespace {

constexpr char kPopupClass[] = "LmBirdsEyePopup";
constexpr LRESULT kHelpContext = 0x10000 + CBirdsEye::kCommandShow;
// The class library's help hit-test query.
constexpr UINT kHelpHitTest = 0x0366;

// The pop-up kind's class, registered once per module.
const char* PopupClass()
{
    WNDCLASSA found;
    if (GetClassInfoA(AfxGetModuleHandle(), kPopupClass, &found))
        return kPopupClass;
    WNDCLASSA cls = {};
    cls.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS | CS_BYTEALIGNCLIENT;
    cls.lpfnWndProc = DefWindowProcA;
    cls.hInstance = AfxGetModuleHandle();
    cls.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    cls.lpszClassName = kPopupClass;
    return RegisterClassA(&cls) ? kPopupClass : nullptr;
}

RECT Normalised(RECT r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

}  // namespace

CBirdsEye::CBirdsEye()
{
    outline.SetPenColor(RGB(255, 0, 0));
}

CBirdsEye::~CBirdsEye() = default;

SIZE CBirdsEye::ClientSize(SIZE logical)
{
    // An empty picture has no aspect to keep: a square.
    if (logical.cx <= 0 || logical.cy <= 0)
        return {kSide, kSide};
    // The longer side gets kSide. A picture of 400 x 100 has the ratio 0.25 and becomes a quarter
    // as high as wide; 100 x 400 has 4 and becomes the reverse. The limit of 1 keeps a very long
    // picture from a side of 0.
    const float ratio = static_cast<float>(logical.cy) / static_cast<float>(logical.cx);
    if (ratio < 1)
        return {kSide, std::max(1, static_cast<int>(ratio * kSide))};
    return {std::max(1, static_cast<int>(kSide / ratio)), kSide};
}

HWND CBirdsEye::ViewWindow() const
{
    return view ? view->GetSafeHwnd() : nullptr;
}

bool CBirdsEye::Create(DWORD style, CLmView* owner)
{
    view = owner;
    const SIZE logical = view ? view->GetLogicalSize() : SIZE{0, 0};
    pictureRect = {0, 0, logical.cx, logical.cy};
    const SIZE size = ClientSize(logical);
    RECT rect = {0, 0, size.cx, size.cy};
    if (m_hWnd) {
        ShowWindow(m_hWnd, SW_HIDE);
        DestroyWindow();
    }
    // The new window needs a fresh image, and the emptied frame lets the next real rectangle pass
    // the comparison in SetVisibleRect.
    dirty = 1;
    tracker.m_rect = {0, 0, 0, 0};
    const HWND viewWindow = ViewWindow();
    if (!viewWindow)
        return false;
    const HWND frame = GetParent(viewWindow);
    const CString caption = LoadCommandText(kCommandShow);
    if (!(style & WS_POPUP)) {
        if (!CreateEx(0, nullptr, caption, style, rect, frame, kChildId))
            return false;
        // The window is made at the client size and then enlarged by the borders of its actual
        // styles, so the client area keeps the picture's proportions.
        AdjustWindowRectEx(&rect, style, FALSE, GetExStyle());
        SetWindowPos(m_hWnd, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The overview stays above the picture window.
        SetWindowPos(viewWindow, m_hWnd, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    } else if (!(style & WS_CHILD)) {
        const char* cls = PopupClass();
        if (!cls || !CreateEx(WS_EX_TOOLWINDOW, cls, caption, style, rect, frame, 0))
            return false;
        AdjustWindowRectEx(&rect, style, FALSE, GetExStyle());
        // Borders make these negative: with a left border of 3 the window starts at -3, and its
        // client area lies exactly at the view's client corner.
        POINT corner = {rect.left, rect.top};
        ClientToScreen(viewWindow, &corner);
        SetWindowPos(m_hWnd, nullptr, corner.x, corner.y, rect.right - rect.left, rect.bottom - rect.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        // Owned by the picture window: the pop-up stays above it. A child
        // keeps the frame as parent (setting a child's owner re-parents it).
        SetWindowLongPtrA(m_hWnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(viewWindow));
    }
    return m_hWnd != nullptr;
}

void CBirdsEye::PrepareDC(CDC* dc)
{
    if (!dc || !m_hWnd || IsRectEmpty(&pictureRect))
        return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    if (IsRectEmpty(&client))
        return;
    // Extents are ignored in the fixed mapping modes, so the mode comes first. A picture of 1000 x
    // 500 on a client area of 200 x 100 puts logical (500, 250) at device (100, 50).
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowOrg({pictureRect.left, pictureRect.top});
    dc->SetWindowExt({pictureRect.right - pictureRect.left, pictureRect.bottom - pictureRect.top});
    dc->SetViewportOrg({client.left, client.top});
    dc->SetViewportExt({client.right - client.left, client.bottom - client.top});
}

void CBirdsEye::Draw(CDC* dc)
{
    if (!dc || !m_hWnd)
        return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    const SIZE shown = image.GetImageSize();
    // Moving the frame alone passes this test by, so it costs a copy of the image and no new
    // drawing of the picture.
    if (dirty || shown.cx != client.right - client.left || shown.cy != client.bottom - client.top) {
        dirty = 0;
        if (image.Create(dc, client))
            DrawPicture(&image);
    }
    image.BlitTo(dc, 0, 0);
    outline.Select(dc);
    // The context is mapped to the picture by now, so the frame's device units are converted back
    // before drawing.
    RECT r = tracker.m_rect;
    dc->DPtoLP(reinterpret_cast<POINT*>(&r), 2);
    dc->Rectangle(r);
    outline.Restore(dc);
}

void CBirdsEye::DrawPicture(CDC* dc)
{
    if (view)
        view->DrawPicture(dc);
}

void CBirdsEye::SetVisibleRect(const RECT& logical)
{
    if (!m_hWnd)
        return;
    CDC dc;
    if (!dc.Attach(GetDC(m_hWnd)))
        return;
    PrepareDC(&dc);
    RECT device = logical;
    dc.LPtoDP(reinterpret_cast<POINT*>(&device), 2);
    ReleaseDC(m_hWnd, dc.Detach());
    // The sides are put in order so that a swapped pair does not look like a new frame below.
    device = Normalised(device);
    if (EqualRect(&device, &tracker.m_rect))
        return;
    tracker.m_rect = device;
    InvalidateRect(m_hWnd, nullptr, TRUE);
    UpdateWindow(m_hWnd);
}

void CBirdsEye::KeepPosition()
{
    const HWND viewWindow = ViewWindow();
    // A child sits at the view's corner; a pop-up stays where the user put it.
    if (!viewWindow || !(GetStyle() & WS_CHILD))
        return;
    RECT owner;
    GetWindowRect(viewWindow, &owner);
    POINT corner = {owner.left, owner.top};
    // SetWindowPos takes a child's position in its parent's client coordinates.
    ScreenToClient(GetParent(m_hWnd), &corner);
    SetWindowPos(m_hWnd, HWND_TOP, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

void CBirdsEye::OnPaint()
{
    KeepPosition();
    PAINTSTRUCT paint;
    CDC dc;
    dc.Attach(BeginPaint(m_hWnd, &paint));
    PrepareDC(&dc);
    Draw(&dc);
    // The handle goes back to the system through EndPaint, so dc lets go of it first.
    dc.Detach();
    EndPaint(m_hWnd, &paint);
}

// Lets the tracker drag the frame, then takes its top left corner from the overview's device units
// to picture units and on to the view's device units. With a picture of 1000 x 500 on 200 x 100,
// the corner (50, 20) is (250, 100) in the picture.
void CBirdsEye::OnLButtonDown(POINT point)
{
    ::GetClientRect(m_hWnd, &tracker.m_bounds);
    const HDC trackDC = GetDC(m_hWnd);
    const BOOL moved = tracker.Track(m_hWnd, trackDC, point.x, point.y);
    ReleaseDC(m_hWnd, trackDC);
    const HWND viewWindow = ViewWindow();
    if (!moved || !viewWindow)
        return;
    CDC dc;
    if (!dc.Attach(GetDC(m_hWnd)))
        return;
    const int saved = dc.SaveDC();
    PrepareDC(&dc);
    POINT corner = {tracker.m_rect.left, tracker.m_rect.top};
    dc.DPtoLP(&corner, 1);
    CDC viewDC;
    if (viewDC.Attach(GetDC(viewWindow))) {
        const int viewSaved = viewDC.SaveDC();
        view->OnPrepareDC(&viewDC);
        viewDC.LPtoDP(&corner, 1);
        // Taking the viewport origin off turns the point into a distance from that origin: (120,
        // 80) under an origin of (-300, -200) becomes (420, 280).
        const POINT origin = viewDC.GetViewportOrg();
        corner.x -= origin.x;
        corner.y -= origin.y;
        viewDC.RestoreDC(viewSaved);
        ReleaseDC(viewWindow, viewDC.Detach());
        view->ScrollToDevicePosition(corner.x, corner.y, true);
    }
    InvalidateRect(m_hWnd, nullptr, TRUE);
    dc.RestoreDC(saved);
    ReleaseDC(m_hWnd, dc.Detach());
}

HMENU CBirdsEye::CreateContextMenu(bool translated) const
{
    const HMENU menu = CreatePopupMenu();
    if (!menu)
        return nullptr;
    const bool child = (GetStyle() & WS_CHILD) != 0;
    const bool popup = (GetStyle() & WS_POPUP) != 0;
    // A window with both style bits gets 0 and so no second item.
    const UINT second = !child ? kTextMakeChild : (!popup ? kTextMakePopup : 0);
    AppendMenuA(menu, MF_STRING, kCommandShow, LoadCommandText(kTextHide));
    if (second)
        AppendMenuA(menu, MF_STRING, kCommandSwitch, LoadCommandText(second));
    // The items keep the text loaded above unless a control is there to translate for; positions 0
    // and 1 follow the order of appending.
    if (translated && view && view->GetDocumentCgm() && view->GetDocumentCgm()->GetCtrl()) {
        CommLMCtrl* ctrl = view->GetDocumentCgm()->GetCtrl();
        MenuTranslator translator([ctrl] { return ctrl->GetInstallPath(); });
        ModifyMenuA(menu, 0, MF_BYPOSITION | MF_STRING, kCommandShow, translator.GetText(kTextHide));
        if (second)
            ModifyMenuA(menu, 1, MF_BYPOSITION | MF_STRING, kCommandSwitch, translator.GetText(second));
    }
    return menu;
}

void CBirdsEye::OnRButtonDown(POINT point)
{
    CommLMCtrl* ctrl = view && view->GetDocumentCgm() ? view->GetDocumentCgm()->GetCtrl() : nullptr;
    const HMENU menu = CreateContextMenu(ctrl && ctrl->IsHostPageEnabled());
    if (!menu)
        return;
    ClientToScreen(m_hWnd, &point);
    ShowPopupMenu(menu, TPM_RIGHTBUTTON, point, ViewWindow());
    // The menu is attached to no window, so nothing else would free it.
    DestroyMenu(menu);
}

void CBirdsEye::SendViewCommand(UINT command) const
{
    // The call returns only after the view has handled the command, so callers should not count on
    // this window being unchanged afterwards.
    if (const HWND viewWindow = ViewWindow())
        ::SendMessageA(viewWindow, WM_COMMAND, command, 0);
}

LRESULT CBirdsEye::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only the mouse cases use the point; in other messages lParam means something else.
    const POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        // Draw copies the image over the client area, so erasing first would only flicker.
        return TRUE;
    case WM_SETCURSOR:
        if (reinterpret_cast<HWND>(wParam) == m_hWnd && tracker.SetCursor(m_hWnd))
            return TRUE;
        return Default();
    case WM_CLOSE:
        // Default handling would destroy the window; here the view decides what closing does.
        SendViewCommand(kCommandShow);
        return 0;
    case WM_LBUTTONDOWN:
        OnLButtonDown(point);
        return 0;
    case WM_RBUTTONDOWN:
        OnRButtonDown(point);
        return 0;
    case WM_LBUTTONDBLCLK:
        SendViewCommand(kCommandSwitch);
        return 0;
    case WM_NCLBUTTONDBLCLK:
        // Returning 0 without the default handling keeps a double click on the caption from
        // maximising the window as well.
        if (wParam == HTCLIENT || wParam == HTCAPTION) {
            SendViewCommand(kCommandSwitch);
            return 0;
        }
        return Default();
    case kHelpHitTest:
        return kHelpContext;
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}
