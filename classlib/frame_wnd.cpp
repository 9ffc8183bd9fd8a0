/*
 * Runs a frame window: it creates the client view, arranges docked bars around it and routes
 * commands and keys. WM_CREATE builds the view and makes the first layout; later size, docking and
 * preview changes return to RecalcLayout. That takes a strip off the client for each visible bar
 * in m_bars and gives the rest to the pane AFX_IDW_PANE_FIRST. Commands and their update handlers
 * try the active view before the frame.
 */
#include "frame_wnd.h"

#include "afx_ids.h"
#include "cmd_ui.h"
#include "control_bar.h"
#include "document.h"
#include "print_ids.h"
#include "resource_module.h"
#include "view.h"

IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)

CFrameWnd::~CFrameWnd()
{
    DestroyWindow();
    // The bars can outlive the frame, so their link back to it is cleared.
    for (int i = 0; i < m_bars.GetSize(); ++i)
        m_bars[i]->m_pDockSite = nullptr;
}

bool CFrameWnd::Create(const char* title)
{
    // An existing window counts as success here, while the longer overload refuses a second
    // creation.
    if (m_hWnd)
        return true;
    RECT rect = {0, 0, 200, 200};
    return CreateEx(0, nullptr, title, WS_OVERLAPPEDWINDOW, rect, nullptr, 0);
}

bool CFrameWnd::Create(const char* title, DWORD style, const RECT& rect, HWND parent, UINT id,
                       CCreateContext* context)
{
    if (m_hWnd)
        return false;
    return CreateEx(0, nullptr, title, style, rect, parent, id, context);
}

void CFrameWnd::InitialUpdateFrame(CDocument* document, bool visible)
{
    if (document)
        document->SendInitialUpdate();
    else if (m_activeView)
        m_activeView->OnInitialUpdate();
    // Laid out before being shown, so the window appears with its bars and view already in place.
    RecalcLayout();
    if (visible)
        ShowWindow(m_hWnd, SW_SHOW);
}

CDocument* CFrameWnd::GetActiveDocument() const
{
    return m_activeView ? m_activeView->GetDocument() : nullptr;
}

bool CFrameWnd::OnCmdMsg(UINT id)
{
    // The first target that handles the command ends the search, so a view's handler hides the
    // frame's own for the same id.
    if (m_activeView && m_activeView->OnCmdMsg(id))
        return true;
    return CCmdTarget::OnCmdMsg(id);
}

bool CFrameWnd::OnCmdUpdate(CCmdUI* ui)
{
    if (m_activeView && m_activeView->OnCmdUpdate(ui))
        return true;
    return CCmdTarget::OnCmdUpdate(ui);
}

bool CFrameWnd::PreTranslateMessage(MSG* message)
{
    if (!m_hWnd || !message || !message->hwnd)
        return false;
    // IsChild accepts descendants at any depth, so keys typed in a control inside the view or a
    // bar count too.
    if (message->hwnd != m_hWnd && !IsChild(m_hWnd, message->hwnd))
        return false;
    if (m_previewKeys) {
        // The preview pane takes its own commands.
        const HWND pane = GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST);
        // TranslateAcceleratorA sends the command to the window it is given, here the pane. The
        // frame's own table is not tried during preview, even if the pane is missing.
        return pane && TranslateAcceleratorA(pane, m_previewKeys, message) != 0;
    }
    return m_accelTable && TranslateAcceleratorA(m_hWnd, m_accelTable, message) != 0;
}

void CFrameWnd::OnInitMenuPopup(HMENU popup, UINT, bool systemMenu)
{
    // The window menu belongs to the system and has no command items of the frame to update.
    if (!systemMenu && popup)
        UpdateMenuItems(popup, this);
}

int CFrameWnd::OnCreate(CREATESTRUCTA* create)
{
    // The context given to Create arrives here through the creation parameters; it is null for a
    // frame made without one, which then has no view.
    auto* context = static_cast<CCreateContext*>(create->lpCreateParams);
    if (!OnCreateClient(create, context))
        return -1;
    RecalcLayout();
    return 0;
}

bool CFrameWnd::OnCreateClient(CREATESTRUCTA*, CCreateContext* context)
{
    if (!context || !context->m_pNewViewClass)
        return true;
    return CreateView(context, AFX_IDW_PANE_FIRST) != nullptr;
}

CView* CFrameWnd::CreateView(CCreateContext* context, UINT id)
{
    CObject* object = context->m_pNewViewClass->CreateObject();
    if (!object)
        return nullptr;
    // The class comes from the caller's context, so the object is checked before the static_cast;
    // one of another kind is deleted and the creation fails.
    if (!object->IsKindOf(RUNTIME_CLASS(CView))) {
        delete object;
        return nullptr;
    }
    auto* view = static_cast<CView*>(object);
    // The view joins its document before its window is made, so code that runs during window
    // creation can already reach the document.
    if (context->m_pCurrentDoc)
        context->m_pCurrentDoc->AddView(view);
    if (!view->Create(m_hWnd, id, true)) {
        delete view;
        return nullptr;
    }
    // Only the first view becomes active by itself; a later one needs SetActiveView.
    if (!m_activeView)
        m_activeView = view;
    return view;
}

void CFrameWnd::DockControlBar(CControlBar* bar)
{
    static const DWORD kSides[] = {CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM, CBRS_ALIGN_LEFT, CBRS_ALIGN_RIGHT};
    // A side must be allowed by all three masks. With a bar style of left and right, a docking
    // style of any side and a frame allowing top and right, only right remains. If nothing
    // remains, the bar goes to the top.
    DWORD allowed = bar->GetBarStyle() & bar->GetDockingStyle() & m_dockStyle;
    DWORD side = CBRS_ALIGN_TOP;
    for (DWORD candidate : kSides) {
        if (allowed & candidate) {
            side = candidate;
            break;
        }
    }
    // All side bits are replaced by the chosen one, because RepositionBars compares the side as a
    // single value.
    bar->SetBarStyle((bar->GetBarStyle() & ~CBRS_ALIGN_ANY) | side);
    // A bar already docked here is not added twice; one from another frame is taken off that
    // frame's list first.
    if (bar->m_pDockSite != this) {
        if (bar->m_pDockSite)
            bar->m_pDockSite->RemoveControlBar(bar);
        bar->m_pDockSite = this;
        m_bars.Add(bar);
    }
    RecalcLayout();
}

void CFrameWnd::RemoveControlBar(CControlBar* bar)
{
    // The preview list is searched too, or leaving preview would use a bar that is gone. Going
    // backwards keeps the remaining indexes valid after RemoveAt. No layout is made here; the
    // freed strip is given away at the next RecalcLayout.
    for (CArrayOf<CControlBar*>* list : {&m_bars, &m_hiddenForPreview}) {
        for (int i = list->GetSize() - 1; i >= 0; --i) {
            if ((*list)[i] == bar)
                list->RemoveAt(i);
        }
    }
    bar->m_pDockSite = nullptr;
}

// Bars are placed in list order and each one shrinks `client` for the next, so earlier bars get
// the full edge and later ones fit between them.
void CFrameWnd::RepositionBars(RECT& client)
{
    m_docked = {0, 0, 0, 0};
    for (int i = 0; i < m_bars.GetSize(); ++i) {
        CControlBar* bar = m_bars[i];
        if (!bar->m_hWnd || !(bar->GetStyle() & WS_VISIBLE))
            continue;
        DWORD side = bar->GetBarStyle() & CBRS_ALIGN_ANY;
        bool horizontal = side == CBRS_ALIGN_TOP || side == CBRS_ALIGN_BOTTOM;
        bar->Orient(horizontal);
        SIZE size = bar->CalcFixedLayout(horizontal);
        RECT insets = bar->BorderInsets();
        RECT strip = client;
        // Each branch cuts a strip as thick as the bar plus its insets. In a client 200 high, a
        // top bar of height 26 with insets of 2 above and below takes 30: client.top becomes 30,
        // and the bar's window sits at 2 with height 26.
        if (side == CBRS_ALIGN_BOTTOM) {
            int thickness = size.cy + insets.top + insets.bottom;
            strip.top = client.bottom - thickness;
            client.bottom = strip.top;
            m_docked.bottom += thickness;
        } else if (side == CBRS_ALIGN_LEFT) {
            int thickness = size.cx + insets.left + insets.right;
            strip.right = client.left + thickness;
            client.left = strip.right;
            m_docked.left += thickness;
        } else if (side == CBRS_ALIGN_RIGHT) {
            int thickness = size.cx + insets.left + insets.right;
            strip.left = client.right - thickness;
            client.right = strip.left;
            m_docked.right += thickness;
        } else {
            int thickness = size.cy + insets.top + insets.bottom;
            strip.bottom = client.top + thickness;
            client.top = strip.bottom;
            m_docked.top += thickness;
        }
        SetWindowPos(bar->m_hWnd, nullptr, strip.left + insets.left, strip.top + insets.top,
                     strip.right - strip.left - insets.left - insets.right,
                     strip.bottom - strip.top - insets.top - insets.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CFrameWnd::RecalcLayout()
{
    if (!m_hWnd)
        return;
    RECT client;
    GetClientRect(m_hWnd, &client);
    RepositionBars(client);
    // The pane is found by its id, not through m_activeView, so whatever window holds that id
    // fills the space.
    HWND view = GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST);
    if (view)
        SetWindowPos(view, nullptr, client.left, client.top, client.right - client.left, client.bottom - client.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
}

void CFrameWnd::OnSetPreviewMode(bool preview)
{
    // The frame's own table stays in m_accelTable, so clearing m_previewKeys is enough to bring it
    // back.
    m_previewKeys = preview ? LoadAcceleratorsA(AfxGetResourceHandle(), MAKEINTRESOURCEA(AFX_IDR_PREVIEW_ACCEL)) : nullptr;
    if (preview) {
        for (int i = 0; i < m_bars.GetSize(); ++i) {
            HWND bar = m_bars[i]->m_hWnd;
            // Tests the bar's own style bit, since IsWindowVisible would also be false while the
            // frame itself is hidden. Only bars hidden here are recorded, so one the user had
            // switched off stays off after preview.
            if (bar && (GetWindowLongA(bar, GWL_STYLE) & WS_VISIBLE)) {
                m_hiddenForPreview.Add(m_bars[i]);
                ShowWindow(bar, SW_HIDE);
            }
        }
    } else {
        for (int i = 0; i < m_hiddenForPreview.GetSize(); ++i) {
            if (m_hiddenForPreview[i]->m_hWnd)
                ShowWindow(m_hiddenForPreview[i]->m_hWnd, SW_SHOWNA);
        }
        m_hiddenForPreview.RemoveAll();
    }
    RecalcLayout();
}

void CFrameWnd::SetMessageText(const char* text)
{
    // Null becomes an empty string, because a zero lParam would make the handler look at wParam
    // instead.
    if (m_hWnd)
        ::SendMessageA(m_hWnd, WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam)
{
    // lParam wins when both are set. For a command, "Open a file\nOpen" shows "Open a file"; an id
    // without a string leaves the buffer, and so the status text, empty.
    if (lParam) {
        m_messageText = reinterpret_cast<const char*>(lParam);
    } else if (wParam) {
        char text[512] = "";
        LoadStringA(AfxGetResourceHandle(), static_cast<UINT>(wParam), text, sizeof text);
        if (char* feed = strchr(text, '\n'))
            *feed = '\0';
        m_messageText = text;
    } else {
        m_messageText = "";
    }
    return 0;
}

LRESULT CFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        // Returning -1 from WM_CREATE makes Windows destroy the new window, so the Create call
        // fails.
        if (OnCreate(reinterpret_cast<CREATESTRUCTA*>(lParam)) == -1)
            return -1;
        return Default();
    case WM_SIZE:
        // A minimized frame has no useful client area, so the layout is left as it was.
        if (wParam != SIZE_MINIMIZED)
            RecalcLayout();
        return Default();
    case WM_SETMESSAGESTRING:
        return OnSetMessageString(wParam, lParam);
    case WM_INITMENUPOPUP:
        OnInitMenuPopup(reinterpret_cast<HMENU>(wParam), LOWORD(lParam), HIWORD(lParam) != 0);
        return Default();
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}
