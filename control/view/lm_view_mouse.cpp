/*
 * Turns the picture window's mouse messages into script events, control events, link commands,
 * pans and zooms, and keeps cursor, status text and tooltip in step with the hotspot under the
 * pointer. A button press goes to the script first, and a cancelled one skips the view's own
 * action; what follows depends on the current mode. Hit tests go through the document, whose hot
 * object, links and screen tip the handlers then read. Delivering an event can destroy the view,
 * so handlers copy the window handle beforehand and check it before they touch a member again.
 */
#include "view/lm_view.h"

#include "view/main_frame.h"
#include "view/popup_menu.h"
#include "view/tracker_zoom.h"
#include "view/view_cursors.h"
#include "view/view_commands.h"
#include "view/view_mode_ids.h"
#include "view/link_menu.h"
#include "view/link_menu_ids.h"

#include "comm_lm.h"
#include "document/aps.h"
#include "document/link_uri.h"
#include "document/lm_doc_cgm.h"
#include "document/pic.h"

#include "frame_wnd.h"
#include "resource_module.h"

#include <windowsx.h>

#include <cmath>

namespace {

// A client-area context of the view for one conversion; released with it.
class ClientContext {
public:
    explicit ClientContext(HWND window) : m_window(window) { m_dc.Attach(GetDC(window)); }
    ~ClientContext()
    {
        // Detached first, so that m_dc no longer holds the handle once the window's context is
        // given back.
        ReleaseDC(m_window, m_dc.Detach());
    }
    // A copy would release the same context twice.
    ClientContext(const ClientContext&) = delete;
    ClientContext& operator=(const ClientContext&) = delete;
    CDC& dc() { return m_dc; }

private:
    HWND m_window;
    CDC m_dc;
};

// A cursor of the table; the arrow while the table lacks it.
HCURSOR ViewCursor(UINT id)
{
    const HCURSOR cursor = ViewCursorTable::Instance().Get(id);
    return cursor ? cursor : LoadCursorA(nullptr, IDC_ARROW);
}

// A listener or the container may close the control while an event is
// delivered; the view is gone then and nothing of it may be touched.
bool Gone(HWND window, const CLmView* view)
{
    // Only compares the pointer and never follows it, so it may be called with a view already
    // deleted. The handle must be a copy taken before the event, since m_hWnd goes with the view.
    return CWnd::FromHandlePermanent(window) != view;
}

bool AltDown()
{
    // Mouse messages carry Ctrl and Shift in their flags but not Alt, so Alt is read from the key
    // state, whose high bit means held down.
    return (GetKeyState(VK_MENU) & 0x8000) != 0;
}

bool KeyDown(int key)
{
    return (GetKeyState(key) & 0x8000) != 0;
}

bool InClient(HWND window, POINT point)
{
    RECT client;
    GetClientRect(window, &client);
    return PtInRect(&client, point) != 0;
}

// The button code of a mouse move: the first button held of left, middle, right.
int MoveButton(UINT flags)
{
    if (flags & MK_LBUTTON)
        return CLmView::kButtonLeft;
    if (flags & MK_MBUTTON)
        return CLmView::kButtonMiddle;
    if (flags & MK_RBUTTON)
        return CLmView::kButtonRight;
    return 0;
}

}  // namespace

POINT CLmView::MessagePoint(LPARAM lParam)
{
    // The macros keep the sign: a point left of or above the client area arrives negative, where
    // LOWORD would turn -1 into 65535.
    return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

// Sends the event with the position in the metafile's own coordinates and returns true when the
// script cancelled it. The target is the document's present hot object; no new hit test is made
// here.
bool CLmView::FireScriptMouseEvent(UINT flags, POINT point, const char* type, short button, long presses)
{
    CLmDocCgm* doc = GetDocumentCgm();
    CommLMCtrl* ctrl = doc ? doc->GetCtrl() : nullptr;
    if (!ctrl || !m_hWnd)
        return false;
    PointF at(0, 0);
    {
        // The context lives only for the conversion and is released before the event fires, when
        // the window may be destroyed.
        ClientContext client(m_hWnd);
        OnPrepareDC(&client.dc());
        m_rotation.SetWorldTransform(client.dc());
        client.dc().DPtoLP(&point, 1);
        const POINT corner = m_geometry.GetRotatedOrigin();
        at = PointF(static_cast<float>(point.x + corner.x), static_cast<float>(point.y + corner.y));
    }
    doc->LogicalToVdc(&at, 1);
    // Nothing of the view is used once the event is out; the caller must test Gone before going
    // on.
    IDispatch* target = doc->GetHotDispatch();
    return ctrl->FireWebCGMEvent(type, target, button, presses, at.x, at.y, (flags & MK_CONTROL) != 0,
                                 (flags & MK_SHIFT) != 0, AltDown(), false) != 0;
}

bool CLmView::HitTestHotspot(POINT point)
{
    CLmDocCgm* doc = GetDocumentCgm();
    if (!doc || !m_hWnd)
        return false;
    ClientContext client(m_hWnd);
    OnPrepareDC(&client.dc());
    // The tolerance by the extents' ratio: the world transform of a turned
    // picture would shrink or flip a converted width.
    const SIZE window = client.dc().GetWindowExt();
    const SIZE viewport = client.dc().GetViewportExt();
    // With a window extent of 2000 over a viewport of 500, each pixel of tolerance counts as 4
    // logical units. A zero viewport extent gives no tolerance instead of a division by zero.
    const float tolerance =
        viewport.cx != 0 ? std::fabs(static_cast<float>(kHitTolerance) * window.cx / viewport.cx) : 0.0f;
    m_rotation.SetWorldTransform(client.dc());
    client.dc().DPtoLP(&point, 1);
    return doc->HitTestHotspot(PointF(static_cast<float>(point.x), static_cast<float>(point.y)), tolerance) != 0;
}

void CLmView::FireControlEvent(int number, IDispatch* source, POINT point, int button, bool ctrl, bool shift,
                               bool alt)
{
    CLmDocCgm* doc = GetDocumentCgm();
    CommLMCtrl* control = doc ? doc->GetCtrl() : nullptr;
    if (!control)
        return;
    // The event object belongs to the control and is filled anew for each event; Reset clears what
    // the previous one left. Position is in client pixels, unlike the script events.
    CLmEvent& event = control->Event();
    event.Reset();
    event.SetSrcElement(source);
    event.SetClientXY(point.x, point.y);
    event.SetButton(button);
    event.SetCtrlKey(ctrl);
    event.SetShiftKey(shift);
    event.SetAltKey(alt);
    // Has to stay the last step, as a listener may close the control here. Callers check Gone
    // afterwards.
    event.Fire(number);
}

LRESULT CLmView::OnLButtonDown(UINT flags, POINT point)
{
    const HWND window = m_hWnd;
    const bool cancelled = FireScriptMouseEvent(flags, point, "mousedown", 0, 1);
    if (Gone(window, this))
        return 0;
    if (cancelled)
        return Default();
    RelayToolTipEvent();
    if (!InClient(m_hWnd, point))
        return Default();
    switch (m_mode) {
    case kModeNavigate: {
        // Tested before the event fires, so that the click names the object under this press and
        // not an earlier one.
        const bool hit = HitTestHotspot(point);
        CLmDocCgm* doc = GetDocumentCgm();
        FireControlEvent(kEventClick, doc ? doc->GetHotDispatch() : nullptr, point, kButtonLeft,
                         (flags & MK_CONTROL) != 0, (flags & MK_SHIFT) != 0, AltDown());
        if (Gone(window, this))
            return 0;
        // A listener may have taken the document away.
        doc = GetDocumentCgm();
        if (!hit || !doc)
            break;
        const int links = doc->GetHotLinks().GetSize();
        const bool newWindow = (flags & MK_SHIFT) != 0;
        // A single link goes through WM_COMMAND and so takes the same path as the menu entry.
        // Several links open a menu to choose from, and Shift asks for a new window in both cases.
        if (links == 1)
            SendMessage(WM_COMMAND, newWindow ? ID_LINK_NEW_WINDOW_FIRST : ID_LINK_OPEN_FIRST, 0);
        else if (links > 1)
            ShowLinkMenu(point, newWindow);
        break;
    }
    case kModePan: {
        // The drag cursor is set before tracking starts, and the plain pan cursor returns when
        // TrackPan does.
        SetCursor(ViewCursor(IDC_PAN_DRAG));
        ClientContext client(m_hWnd);
        TrackPan(&client.dc(), point.x, point.y);
        SetCursor(ViewCursor(IDC_PAN));
        break;
    }
    case kModeZoomIn:
    case kModeZoomOut:
        ZoomAtClick(point, m_mode == kModeZoomIn);
        break;
    case kModeZoomRect: {
        CTrackerZoom tracker;
        BOOL tracked = FALSE;
        {
            ClientContext client(m_hWnd);
            tracked = tracker.Track(m_hWnd, client.dc(), point.x, point.y, GetClientRect());
        }
        if (!tracked)
            break;
        RECT r = tracker.m_rect;
        // A drag less than 2 pixels wide or high counts as a click: from (100, 100) to (101, 140)
        // the width is 1, so the view zooms in at the pressed point.
        if (std::abs(r.right - r.left) < 2 || std::abs(r.bottom - r.top) < 2) {
            ZoomAtClick(point, true);
            break;
        }
        {
            ClientContext client(m_hWnd);
            OnPrepareDC(&client.dc());
            // A RECT is laid out as two POINTs, left-top and right-bottom, so both corners convert
            // in one call. No world transform is set, because ZoomToRect takes coordinates of the
            // turned picture, as OnHome passes them.
            client.dc().DPtoLP(reinterpret_cast<POINT*>(&r), 2);
        }
        ZoomToRect(r.left, r.top, r.right, r.bottom);
        break;
    }
    default:
        break;
    }
    return 0;
}

// Common part of the middle press and the double clicks. The control event fires only in navigate
// mode; false means that the view is gone and the caller must return at once, without Default.
bool CLmView::PassPress(UINT flags, POINT point, int event, int button)
{
    const HWND window = m_hWnd;
    RelayToolTipEvent();
    HighlightAll(false);
    if (m_mode != kModeNavigate)
        return true;
    CLmDocCgm* doc = GetDocumentCgm();
    FireControlEvent(event, doc ? doc->GetHotDispatch() : nullptr, point, button, (flags & MK_CONTROL) != 0,
                     (flags & MK_SHIFT) != 0, AltDown());
    return !Gone(window, this);
}

// Converts without the world transform, like the zoom rectangle, so the point stays in the turned
// picture's coordinates.
void CLmView::ZoomAtClick(POINT point, bool zoomIn)
{
    POINT at = point;
    {
        ClientContext client(m_hWnd);
        OnPrepareDC(&client.dc());
        client.dc().DPtoLP(&at, 1);
    }
    ZoomAtPoint(at.x, at.y, zoomIn);
}

LRESULT CLmView::OnMButtonDown(UINT flags, POINT point)
{
    const HWND window = m_hWnd;
    const bool cancelled = FireScriptMouseEvent(flags, point, "mousedown", 1, 1);
    if (Gone(window, this))
        return 0;
    // A cancelled press skips the control event and the highlight change but still gets the
    // default handling.
    if (!cancelled && !PassPress(flags, point, kEventClick, kButtonMiddle))
        return 0;
    return Default();
}

LRESULT CLmView::OnRButtonDown(UINT flags, POINT point)
{
    const HWND window = m_hWnd;
    const bool cancelled = FireScriptMouseEvent(flags, point, "mousedown", 2, 1);
    if (Gone(window, this))
        return 0;
    if (cancelled)
        return Default();
    RelayToolTipEvent();
    HighlightAll(false);
    // In the zoom rectangle mode the right button zooms out again, unless the whole picture is
    // already fitted.
    if (m_mode == kModeZoomRect && !m_bFit)
        ZoomAtClick(point, false);
    return 0;
}

// The two button arguments are different codes for one button: script is the number given to
// script events (0 left, 1 middle, 2 right), button the code given to control events.
LRESULT CLmView::OnButtonDblClk(UINT flags, POINT point, short script, int button)
{
    const HWND window = m_hWnd;
    const bool cancelled = FireScriptMouseEvent(flags, point, "click", script, 2);
    if (Gone(window, this))
        return 0;
    if (!cancelled && !PassPress(flags, point, kEventDblClick, button))
        return 0;
    return Default();
}

LRESULT CLmView::OnButtonUp(UINT flags, POINT point, short script)
{
    const HWND window = m_hWnd;
    // The release is reported as mouseup and then as click. Each may close the view, so each has
    // its own check; only the answer to the click is used.
    FireScriptMouseEvent(flags, point, "mouseup", script, 1);
    if (Gone(window, this))
        return 0;
    const bool cancelled = FireScriptMouseEvent(flags, point, "click", script, 1);
    if (Gone(window, this))
        return 0;
    // The right button's default handling asks for the context menu.
    if (script == 2 && cancelled)
        return 0;
    return Default();
}

LRESULT CLmView::OnMouseMove(UINT flags, POINT point)
{
    const HWND window = m_hWnd;
    const bool cancelled = FireScriptMouseEvent(flags, point, "mouseover", 0, 0);
    if (Gone(window, this))
        return 0;
    if (cancelled)
        return Default();
    // Highlights held on all hotspots end with the first move made without the left button.
    if (!(flags & MK_LBUTTON))
        ReleaseHighlightAll();
    RelayToolTipEvent();
    if (m_mode == kModeNavigate) {
        POINT screen = point;
        ClientToScreen(m_hWnd, &screen);
        const HWND under = WindowFromPoint(screen);
        // Made on the first move in navigate mode, when the window it needs surely exists.
        if (!m_hotspotTimer)
            m_hotspotTimer = std::make_unique<HotspotTimer>(m_hWnd);
        CLmDocCgm* doc = GetDocumentCgm();
        if (HitTestHotspot(point) && doc)
            m_hotspotTimer->Enter(doc->GetHotAps());
        else
            m_hotspotTimer->Stop();
        // Another window may cover the picture at this point, such as the child overview or the
        // tooltip. The move is reported only when the picture itself is under the pointer.
        if (under == m_hWnd && InClient(m_hWnd, point)) {
            doc = GetDocumentCgm();
            FireControlEvent(kEventMouseMove, doc ? doc->GetHotDispatch() : nullptr, point, MoveButton(flags),
                             (flags & MK_CONTROL) != 0, (flags & MK_SHIFT) != 0, AltDown());
            if (Gone(window, this))
                return 0;
            // Called directly so that cursor, status text and the over and out events follow this
            // move. It fires events too, hence the second check.
            OnSetCursor(m_hWnd, HTCLIENT, WM_MOUSEMOVE);
            if (Gone(window, this))
                return 0;
        } else {
            auto* frame = dynamic_cast<CMainFrame*>(m_frame);
            CToolTipCtrl* tip = frame ? frame->GetToolTip() : nullptr;
            // The tip stays active while the pointer is on the tip window itself and is switched
            // off over anything else.
            ResetToolTip(tip && under && under == tip->m_hWnd);
        }
    } else if (m_mode == kModeMagnify) {
        // The lens position is stored in the image and the window is repainted at once, so that
        // the lens keeps up with the pointer.
        m_image.SetMagnifier(true, point.x, point.y, this);
        InvalidateRect(m_hWnd, nullptr, TRUE);
        UpdateWindow(m_hWnd);
    }
    return Default();
}

BOOL CLmView::OnSetCursor(HWND, UINT hitTest, UINT)
{
    if (hitTest != HTCLIENT)
        return static_cast<BOOL>(Default());
    // Sets a cursor only when it differs from the current one.
    auto setCursor = [](HCURSOR cursor) {
        if (GetCursor() != cursor)
            SetCursor(cursor);
    };
    if (m_mode == kModeNavigate) {
        const HWND window = m_hWnd;
        CLmDocCgm* doc = GetDocumentCgm();
        POINT point;
        GetCursorPos(&point);
        ScreenToClient(m_hWnd, &point);
        // Tip and hot object are noted before the hit test, which may replace them; comparing old
        // and new tells whether the pointer has changed hotspots.
        const CString tip = doc ? doc->GetHotScreenTip() : CString();
        IDispatch* before = doc ? doc->GetHotDispatch() : nullptr;
        const bool hit = HitTestHotspot(point);
        doc = GetDocumentCgm();
        IDispatch* now = doc ? doc->GetHotDispatch() : nullptr;
        const int links = doc ? doc->GetHotLinks().GetSize() : 0;
        if (hit) {
            // A hit implies a document, since HitTestHotspot returns false without one.
            if (doc->GetHotScreenTip() != tip)
                ResetToolTip(true);
            const ModeLook look = NavigateLook(true, links);
            if (look.kind == CursorKind::Resource)
                setCursor(ViewCursor(look.cursor));
            else
                setCursor(ViewCursor(0));
            if (look.statusIsUri)
                SendStatus(0, doc->GetHotLinks().GetAt(0)->GetUri());
            else
                SendStatus(look.status);
            // Fires on entering an object, not on each further move within it.
            if (now != before)
                FireControlEvent(kEventMouseOver, now, point, kButtonNone, KeyDown(VK_CONTROL), KeyDown(VK_SHIFT),
                                 AltDown());
            if (Gone(window, this))
                return TRUE;
        } else {
            setCursor(ViewCursor(0));
            SendStatus(IDS_STATUS_DONE);
            ResetToolTip(false);
            // The source is the object just left, as the document may have no hot object by now.
            // With none before, nothing was left and no event fires.
            if (before)
                FireControlEvent(kEventMouseOut, before, point, kButtonNone, KeyDown(VK_CONTROL), KeyDown(VK_SHIFT),
                                 AltDown());
            if (Gone(window, this))
                return TRUE;
        }
        // A change of hot object needs a repaint for its highlight, except while all hotspots are
        // highlighted.
        if (!m_highlightAll && now != before)
            InvalidateRect(m_hWnd, nullptr, TRUE);
        return TRUE;
    }
    const ModeLook* look = FindModeLook(m_mode);
    if (!look)
        return static_cast<BOOL>(Default());
    if (look->kind == CursorKind::Hidden) {
        SetCursor(nullptr);
    } else if (look->kind == CursorKind::Resource) {
        const HCURSOR cursor = ViewCursor(look->cursor);
        const HCURSOR drag = look->dragCursor ? ViewCursor(look->dragCursor) : nullptr;
        // Pan keeps its drag cursor while the drag runs.
        if (GetCursor() != drag || !drag)
            setCursor(cursor);
    }
    if (look->status)
        SendStatus(look->status);
    return TRUE;
}

LRESULT CLmView::OnTimer(UINT_PTR id)
{
    // Expire tells the hotspot timer from the window's other timers, which get only the default
    // handling. When it runs out, the highlight of every hotspot except the hot one is cleared and
    // all views are refreshed.
    if (m_hotspotTimer && m_hotspotTimer->Expire(id)) {
        CLmDocCgm* doc = GetDocumentCgm();
        CLmPic* picture = CurrentPicture();
        if (doc && picture) {
            CLmApsArray& all = picture->GetAllAps();
            for (int i = 0; i < all.GetSize(); ++i) {
                CLmAps* aps = all.GetAt(i);
                if (aps != doc->GetHotAps() && aps->IsHotspot(doc->AreAllHotspotsActive()))
                    aps->ClearHighlight();
            }
            doc->UpdateAllViews(nullptr);
        }
    }
    return Default();
}

void CLmView::SendStatus(UINT id, const CString& text)
{
    const HWND frame = m_frame ? m_frame->m_hWnd : nullptr;
    if (!frame)
        return;
    // The frame takes either a string resource id or, with id 0, a pointer to the text. The
    // message is sent, not posted, so the text outlives its use.
    if (id)
        ::SendMessageA(frame, WM_SETMESSAGESTRING, id, 0);
    else
        ::SendMessageA(frame, WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(static_cast<const char*>(text)));
}

void CLmView::ResetToolTip(bool activate)
{
    auto* frame = dynamic_cast<CMainFrame*>(m_frame);
    CToolTipCtrl* tip = frame ? frame->GetToolTip() : nullptr;
    if (!tip || !m_hWnd)
        return;
    // Removing the window as a tool and adding it again makes the tip start over, instead of
    // staying up with the text of the previous hotspot.
    tip->DelTool(m_hWnd);
    tip->AddTool(m_hWnd);
    tip->Activate(activate);
}

void CLmView::RelayToolTipEvent()
{
    auto* frame = dynamic_cast<CMainFrame*>(m_frame);
    CToolTipCtrl* tip = frame ? frame->GetToolTip() : nullptr;
    if (!tip)
        return;
    // The tooltip control needs the original message, so the one being handled is passed on rather
    // than one built from the arguments. Double clicks aren't in the list and are dropped here.
    MSG message = GetCurrentMessage();
    switch (message.message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: {
        tip->SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&message));
        break;
    }
    default:
        break;
    }
}

void CLmView::ShowLinkMenu(POINT point, bool newWindow)
{
    const HMENU menu =
        LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(newWindow ? IDR_LINK_MENU_NEW_WINDOW : IDR_LINK_MENU));
    if (!menu)
        return;
    // A loaded menu is a bar, and only its popup can be tracked. Destroying the bar frees the
    // popup too, so the popup has no cleanup of its own.
    if (const HMENU popup = GetSubMenu(menu, 0)) {
        ClientToScreen(m_hWnd, &point);
        const HWND owner = m_frame ? m_frame->m_hWnd : m_hWnd;
        ShowPopupMenu(popup, 0, point, owner);
    }
    DestroyMenu(menu);
}

void CLmView::OnOpenLink(UINT id)
{
    CLmDocCgm* doc = GetDocumentCgm();
    // A missing document gives -1, and any negative index leaves the command without effect.
    const int n = doc ? LinkIndexOfCommand(id, ID_LINK_OPEN_FIRST, doc->GetHotLinks().GetSize()) : -1;
    if (n >= 0)
        doc->FollowLink(doc->GetHotLinks().GetAt(n));
}

void CLmView::OnOpenLinkNewWindow(UINT id)
{
    CLmDocCgm* doc = GetDocumentCgm();
    const int n = doc ? LinkIndexOfCommand(id, ID_LINK_NEW_WINDOW_FIRST, doc->GetHotLinks().GetSize()) : -1;
    // Passes only the link's URI, with "_blank" as the target, where OnOpenLink hands the document
    // the whole link.
    if (n >= 0)
        doc->NavigateLink(doc->GetHotLinks().GetAt(n)->GetUri(), "_blank");
}
