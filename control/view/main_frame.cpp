/*
 * Runs the frame window around a picture view: it builds and docks a toolbar, blanks the buttons
 * the viewer does not use, and passes messages on to the control and the active view. The
 * control's settings decide during creation which parts exist. A fixed control or one with hidden
 * bars gets no toolbar, so later toolbar work tests for its window first. The docking side goes to
 * the application object at WM_DESTROY and is read back when a frame is next created.
 */
#include "main_frame.h"

#include "comm_lm.h"
#include "main_frame_resources.h"
#include "picture_window_link.h"
#include "view.h"

IMPLEMENT_DYNAMIC(CMainFrame, CToolFrameWnd)

namespace {
// The toolbar control: flat, with tips; the window: child, visible, with
// gripper, tips, fly-by status and dynamic size.
const DWORD kToolBarControlStyle = 0x910;
const DWORD kToolBarWindowStyle = WS_CHILD | WS_VISIBLE | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC;
static_assert(kToolBarWindowStyle == 0x50400034, "the toolbar's window and bar style");
// Equals -1 as a command. A blanked button can no longer be found by its old command until the
// toolbar is loaded again.
const UINT kNoCommand = 0xFFFFFFFF;
const int kNoImage = -1;

// Buttons for what this viewer does not offer on its toolbar.
const UINT kUnofferedButtons[] = {ID_VIEW_OPTIONS,    ID_FILE_INFO,          ID_VIEW_BIRDSEYE, ID_FILE_PRINT,
                                  ID_FILE_PAGE_SETUP, ID_FILE_PRINT_PREVIEW, ID_APP_ABOUT};

bool IsLinkItem(UINT item)
{
    return (item >= ID_LINK_OPEN_FIRST && item <= ID_LINK_OPEN_LAST) ||
           (item >= ID_LINK_NEW_WINDOW_FIRST && item <= ID_LINK_NEW_WINDOW_LAST);
}
}  // namespace

// The window has to go while this is still a CMainFrame: from the base destructor, WM_DESTROY
// would no longer reach this class's WindowProc, and the docking side would not be saved.
CMainFrame::~CMainFrame()
{
    DestroyWindow();
}

PictureWindowLink* CMainFrame::GetPictureWindow() const
{
    return dynamic_cast<PictureWindowLink*>(GetActiveView());
}

// The styles are settled before the base call, which receives the same structure. A fixed control
// removes both scroll bars, hidden bars leave the style as it came, and anything else, a missing
// control included, adds both.
bool CMainFrame::OnCreateClient(CREATESTRUCTA* create, CCreateContext* context)
{
    if (m_ctrl && m_ctrl->IsFixed())
        create->style &= ~(WS_HSCROLL | WS_VSCROLL);
    else if (!m_ctrl || !m_ctrl->AreBarsHidden())
        create->style |= WS_HSCROLL | WS_VSCROLL;
    return CToolFrameWnd::OnCreateClient(create, context);
}

int CMainFrame::OnCreate(CREATESTRUCTA* create)
{
    if (CToolFrameWnd::OnCreate(create) == -1)
        return -1;
    if (m_ctrl && m_ctrl->IsFixed()) {
        EnableWindow(m_hWnd, FALSE);
        return 0;
    }
    if (m_ctrl && m_ctrl->AreBarsHidden())
        return 0;

    CommLMApp* app = TheCommLMApp();
    // A stored placement of 0 means none, and the bar then starts at the top. With kDockedTop the
    // style becomes 0x2800 | 0x50400034 = 0x50402834.
    DWORD barStyle = app && app->m_toolbarPlacement ? static_cast<DWORD>(app->m_toolbarPlacement) : kDockedTop;
    if (!m_toolBar.CreateEx(m_hWnd, kToolBarControlStyle, barStyle | kToolBarWindowStyle, AFX_IDW_TOOLBAR) ||
        !m_toolBar.LoadToolBar(IDR_MAINFRAME_TOOLBAR))
        return -1;
    m_toolBar.SetOwnerFrame(this);
    m_toolBar.SetLastCommand(-1);
    m_toolBar.EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_toolBar);

    HideToolButton(ID_HOTSPOT_LIST);
    HideToolButton(ID_FILE_INFO);
    ClearButtons(ID_RL_MODE, ID_RL_ROTATE_MODE, 1, TBBS_HIDDEN | TBBS_DISABLED);
    HideUnofferedButtons();
    return 0;
}

void CMainFrame::HideToolButton(UINT command)
{
    if (!m_toolBar.m_hWnd)
        return;
    int index = m_toolBar.CommandToIndex(command);
    if (index >= 0)
        m_toolBar.SetButtonInfo(index, kNoCommand, m_toolBar.GetButtonStyle(index) | TBBS_HIDDEN | TBBS_DISABLED,
                                kNoImage);
}

// Buttons are blanked, not removed, so the indices of the others hold. With the first at 10, the
// last at 14 and extra 1, entries 10 to 15 change, or fewer if the bar ends earlier. If either end
// is missing, nothing happens.
void CMainFrame::ClearButtons(UINT first, UINT last, int extra, UINT addedStyle)
{
    int from = m_toolBar.CommandToIndex(first);
    int to = m_toolBar.CommandToIndex(last);
    if (from < 0 || to < from)
        return;
    to += extra;
    int count = m_toolBar.GetCount();
    for (int i = from; i <= to && i < count; ++i)
        m_toolBar.SetButtonInfo(i, kNoCommand, m_toolBar.GetButtonStyle(i) | addedStyle, kNoImage);
}

void CMainFrame::HideUnofferedButtons()
{
    for (UINT command : kUnofferedButtons)
        HideToolButton(command);
}

// Reloading brings back the commands and images that blanking removed; ClearButtons needs them to
// find both ends of its range. The unoffered buttons come back too, so they are hidden again.
void CMainFrame::DisableRedLinerBar()
{
    if (!m_toolBar.m_hWnd || !m_toolBar.LoadToolBar(IDR_MAINFRAME_TOOLBAR))
        return;
    ClearButtons(ID_RL_OPENDLG, ID_RL_ROTATE_MODE, 0, TBBS_DISABLED);
    HideUnofferedButtons();
}

void CMainFrame::EnableRedLinerBar()
{
    if (!m_toolBar.m_hWnd || !m_toolBar.LoadToolBar(IDR_MAINFRAME_TOOLBAR))
        return;
    HideUnofferedButtons();
}

CToolTipCtrl* CMainFrame::GetToolTip()
{
    if (m_toolTip.m_hWnd)
        return &m_toolTip;
    if (m_toolTip.Create(m_hWnd, TTS_ALWAYSTIP) && m_toolTip.AddTool(m_hWnd)) {
        if (m_toolBar.m_hWnd && m_toolTip.AddTool(m_toolBar.m_hWnd))
            m_toolBar.SetToolTips(m_toolTip.m_hWnd);
        m_toolTip.SetMaxTipWidth(0x7FFF);
        m_toolTip.SetDelayTime(TTDT_AUTOPOP, 0x7FFF);
        m_toolTip.SetDelayTime(TTDT_INITIAL, 200);
        m_toolTip.SetDelayTime(TTDT_RESHOW, 200);
    }
    return m_toolTip.m_hWnd ? &m_toolTip : nullptr;
}

LRESULT CMainFrame::OnSetMessageString(WPARAM wParam, LPARAM lParam)
{
    if (m_ctrl)
        m_ctrl->SendControlMessage(WM_SETMESSAGESTRING, wParam, lParam);
    return CToolFrameWnd::OnSetMessageString(wParam, lParam);
}

// Has to run before the base class handles WM_DESTROY, while the toolbar can still be asked. A
// missing toolbar, or one not docked to this frame, leaves 0, which OnCreate reads as docked at
// the top.
void CMainFrame::SaveDockSide()
{
    CommLMApp* app = TheCommLMApp();
    if (!app)
        return;
    app->m_toolbarPlacement = 0;
    if (!m_toolBar.m_hWnd || m_toolBar.GetDockSite() != this)
        return;
    switch (m_toolBar.GetBarStyle() & CBRS_ALIGN_ANY) {
    case CBRS_ALIGN_LEFT:
        app->m_toolbarPlacement = kDockedLeft;
        break;
    case CBRS_ALIGN_TOP:
        app->m_toolbarPlacement = kDockedTop;
        break;
    case CBRS_ALIGN_RIGHT:
        app->m_toolbarPlacement = kDockedRight;
        break;
    case CBRS_ALIGN_BOTTOM:
        app->m_toolbarPlacement = kDockedBottom;
        break;
    default:
        break;
    }
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // The base class acts first and its result is kept; the control then hears WA_CLICKACTIVE
    // however the window was activated, and nothing on deactivation.
    case WM_ACTIVATE: {
        LRESULT result = CToolFrameWnd::WindowProc(message, wParam, lParam);
        if (LOWORD(wParam) != WA_INACTIVE && m_ctrl)
            m_ctrl->SendControlMessage(WM_ACTIVATE, WA_CLICKACTIVE, 0);
        return result;
    }
    case WM_MENUSELECT: {
        CView* view = GetActiveView();
        if (IsLinkItem(LOWORD(wParam)) && view && view->m_hWnd)
            return view->SendMessage(WM_MENUSELECT, wParam, lParam);
        return CToolFrameWnd::WindowProc(message, wParam, lParam);
    }
    case WM_NOTIFY: {
        // The tip of the picture window's tool comes from the window.
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        CView* view = GetActiveView();
        if (header && header->code == TTN_GETDISPINFOA && view && view->m_hWnd &&
            header->idFrom == reinterpret_cast<UINT_PTR>(view->m_hWnd))
            return view->SendMessage(WM_NOTIFY, wParam, lParam);
        return CToolFrameWnd::WindowProc(message, wParam, lParam);
    }
    case WM_MOUSEMOVE:
        // A move without the left button means that its release may have gone to another window,
        // so the highlight is dropped here too.
        if (!(wParam & MK_LBUTTON)) {
            if (PictureWindowLink* view = GetPictureWindow())
                view->ReleaseHighlightAll();
        }
        return CToolFrameWnd::WindowProc(message, wParam, lParam);
    case WM_LBUTTONUP:
        if (PictureWindowLink* view = GetPictureWindow())
            view->ReleaseHighlightAll();
        return CToolFrameWnd::WindowProc(message, wParam, lParam);
    case WM_DESTROY:
        SaveDockSide();
        return CToolFrameWnd::WindowProc(message, wParam, lParam);
    default:
        return CToolFrameWnd::WindowProc(message, wParam, lParam);
    }
}
