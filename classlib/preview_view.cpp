/*
 * Runs a print preview as a child pane inside a host frame. DoPrintPreview puts the frame in
 * preview mode, creates the pane and then its toolbar, and hands the target to the pane, which
 * takes the printer context from the target's own preparation. Each paint records the visible
 * pages as metafiles against that context and plays them scaled onto drawn sheets. Toolbar
 * commands and keys reach the pane's window procedure, which turns the page or closes the preview.
 * CPrintPreviewState ties these parts together and must outlive the pane, which keeps a pointer to
 * it.
 */
#include "preview_view.h"

#include "module_handle.h"

#include "print_ids.h"
#include "tool_bar.h"

#include <commctrl.h>

namespace {

const char kPreviewClass[] = "ClasslibPreview";
const int kToolBarHeight = 28;
const int kPageGap = 8;  // pixels around and between the pages in the pane

bool RegisterPreviewClass(WNDPROC procedure)
{
    // Registering the same name twice fails, so a class left by an earlier preview counts as
    // success.
    WNDCLASSA found;
    if (GetClassInfoA(AfxGetModuleHandle(), kPreviewClass, &found))
        return true;
    WNDCLASSA cls = {};
    cls.lpfnWndProc = procedure;
    cls.hInstance = AfxGetModuleHandle();
    cls.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    // A system colour used as a class brush is its index plus one, so that index 0 is not taken
    // for no brush.
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    cls.lpszClassName = kPreviewClass;
    return RegisterClassA(&cls) != 0;
}

// The bar goes with its window.
class CPreviewToolBar : public CToolBar {
public:
    CPreviewToolBar() { m_autoDelete = true; }
};

// Child, visible, at the top with its border below, with gripper, tips,
// fly-by status and dynamic size.
const DWORD kPreviewBarStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM | CBRS_GRIPPER |
                               CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC;
// Stops the build if a change to one of the constants alters the combined style.
static_assert(kPreviewBarStyle == 0x50402834, "the preview bar's window and bar style");

// The buttons of the common controls' images: print, previous and next
// page, one or two pages, close.
bool AddStandardButtons(HWND bar)
{
    TBADDBITMAP standard = {HINST_COMMCTRL, IDB_STD_SMALL_COLOR};
    // TB_ADDBITMAP returns the index of the first image added, the base for that set: if the
    // history images start at 15, HIST_FORWARD (1) is image 16.
    const int std = static_cast<int>(SendMessageA(bar, TB_ADDBITMAP, 0, reinterpret_cast<LPARAM>(&standard)));
    TBADDBITMAP history = {HINST_COMMCTRL, IDB_HIST_SMALL_COLOR};
    const int hist = static_cast<int>(SendMessageA(bar, TB_ADDBITMAP, 0, reinterpret_cast<LPARAM>(&history)));
    const TBBUTTON buttons[] = {
        {std + STD_PRINT, AFX_ID_PREVIEW_PRINT, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, -1},
        {0, 0, 0, BTNS_SEP, {}, 0, -1},
        {hist + HIST_BACK, AFX_ID_PREVIEW_PREV, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, -1},
        {hist + HIST_FORWARD, AFX_ID_PREVIEW_NEXT, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, -1},
        {0, 0, 0, BTNS_SEP, {}, 0, -1},
        {std + STD_PRINTPRE, AFX_ID_PREVIEW_NUMPAGE, TBSTATE_ENABLED, BTNS_CHECK, {}, 0, -1},
        {0, 0, 0, BTNS_SEP, {}, 0, -1},
        {I_IMAGENONE, AFX_ID_PREVIEW_CLOSE, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, -1},
    };
    return SendMessageA(bar, TB_ADDBUTTONSA, sizeof buttons / sizeof buttons[0], reinterpret_cast<LPARAM>(buttons)) !=
           0;
}

// The preview's toolbar in the frame, from the toolbar resource when there
// is one; the buttons notify the preview pane.
HWND CreatePreviewToolBar(HWND frame, HWND pane, UINT resource)
{
    // Only a failed CreateEx needs the explicit delete. After that the bar goes with its window,
    // so the later failure path destroys the window and leaves the object alone.
    auto* bar = new CPreviewToolBar;
    if (!bar->CreateEx(frame, TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | TBSTYLE_LIST, kPreviewBarStyle,
                       AFX_IDW_PREVIEW_BAR)) {
        delete bar;
        return nullptr;
    }
    HWND window = bar->m_hWnd;
    const bool filled = resource ? bar->LoadToolBar(resource) : AddStandardButtons(window);
    // The close button must exist to take its text.
    if (!filled || SendMessageA(window, TB_COMMANDTOINDEX, AFX_ID_PREVIEW_CLOSE, 0) < 0) {
        ::DestroyWindow(window);
        return nullptr;
    }
    TBBUTTONINFOA close = {};
    close.cbSize = sizeof close;
    close.dwMask = TBIF_TEXT | TBIF_STYLE;
    close.fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE;
    // The structure takes a non-const pointer, hence a local array rather than a literal.
    char closeText[] = "&Close";
    close.pszText = closeText;
    SendMessageA(window, TB_SETBUTTONINFOA, AFX_ID_PREVIEW_CLOSE, reinterpret_cast<LPARAM>(&close));
    // Routes the buttons' WM_COMMAND to the pane instead of the frame, so that
    // CPreviewView::WindowProc receives them.
    SendMessageA(window, TB_SETPARENT, reinterpret_cast<WPARAM>(pane), 0);
    RECT client;
    GetClientRect(frame, &client);
    SetWindowPos(window, nullptr, 0, 0, client.right, kToolBarHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    return window;
}

}  // namespace

void CPreviewTarget::EndPrintPreview(CDC* dc, CPrintInfo* info, POINT, CPreviewView* view)
{
    // Comes first because dc and info belong to the pane and die with it. It also runs after a
    // refused preview, when OnBeginPrinting was not called.
    OnEndPrinting(dc, info);
    // State and frame are fetched before the pane is destroyed; from then on view, dc and info are
    // dangling and only these two may be used.
    CPrintPreviewState* state = view->GetPreviewState();
    CPreviewFrame* frame = state->frame;
    frame->OnSetPreviewMode(false);
    view->DestroyWindow();
    HWND window = frame->GetPreviewFrameWindow();
    frame->RecalcLayout();
    SendMessageA(window, WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE, 0);
    // The window that had the focus may have been destroyed while the preview ran.
    if (state->previousFocus && IsWindow(state->previousFocus))
        SetFocus(state->previousFocus);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

CPreviewView::CPreviewView() = default;

CPreviewView::~CPreviewView()
{
    if (m_pPreviewState && m_pPreviewState->previewView == this)
        m_pPreviewState->previewView = nullptr;
    // The context belongs to the print dialog inside the print info, which deletes it. Detaching
    // first leaves it with that one owner.
    m_printerDC.Detach();
    delete m_pPreviewInfo;
}

bool CPreviewView::Create(HWND frame, CPrintPreviewState* state)
{
    if (!RegisterPreviewClass(&CPreviewView::StaticProc))
        return false;
    // Stored before the window exists, since CreateWindowExA already sends messages to this
    // object.
    m_pPreviewState = state;
    RECT client;
    GetClientRect(frame, &client);
    // The last argument hands this object to StaticProc. The pane takes what the bar leaves: a
    // client area 600 pixels high gives a pane of 572 starting at 28.
    m_hWnd = CreateWindowExA(0, kPreviewClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, kToolBarHeight,
                             client.right, client.bottom - kToolBarHeight, frame,
                             reinterpret_cast<HMENU>(AFX_IDW_PANE_FIRST), AfxGetModuleHandle(), this);
    return m_hWnd != nullptr;
}

// Destroying the window also deletes this object, through WM_NCDESTROY in StaticProc, so a caller
// must not touch the pane afterwards.
void CPreviewView::DestroyWindow()
{
    if (m_hWnd)
        ::DestroyWindow(m_hWnd);
}

bool CPreviewView::SetPrintView(CPreviewTarget* view)
{
    m_pPrintView = view;
    m_pPreviewInfo = new CPrintInfo;
    // Set before OnPreparePrinting, because DoPreparePrinting reads it to skip the print dialog.
    m_pPreviewInfo->m_bPreview = true;
    // A null context counts as a refusal too, since DoPreparePrinting returns true even when the
    // printer could not be opened. The print info stays in place, as OnPreviewClose needs it.
    if (!view->OnPreparePrinting(m_pPreviewInfo) || !m_pPreviewInfo->m_pPD->m_pd.hDC)
        return false;
    m_printerDC.Attach(m_pPreviewInfo->m_pPD->m_pd.hDC);
    view->OnBeginPrinting(&m_printerDC, m_pPreviewInfo);
    // The page count has to be settled before SetCurrentPage, whose upper limit depends on it.
    m_nPages = m_pPreviewInfo->m_nNumPreviewPages == 2 && m_pPreviewInfo->GetMaxPage() > 1 ? 2 : 1;
    SetCurrentPage(m_pPreviewInfo->m_nCurPage);
    return true;
}

void CPreviewView::SetCurrentPage(UINT page)
{
    const UINT low = m_pPreviewInfo->GetMinPage();
    UINT high = m_pPreviewInfo->GetMaxPage();
    // Lowers the limit so that the last position fills both slots: with pages 1 to 5 and two
    // shown, a request for 5 gives 4 and 5. When the range is shorter than the pages shown, the
    // limit stays as it is.
    if (high >= low + m_nPages - 1)
        high -= m_nPages - 1;
    m_nCurrentPage = page < low ? low : (page > high ? high : page);
    OnDisplayPageNumber(m_nCurrentPage, m_nPages);
    UpdateToolBar();
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, TRUE);
}

// Keeps the current page where the range allows. Switching to two pages on page 5 of 5 moves back
// to 4, through the clamp in SetCurrentPage.
void CPreviewView::SetPagesShown(UINT pages)
{
    m_nPages = pages == 2 && m_pPreviewInfo->GetMaxPage() > m_pPreviewInfo->GetMinPage() ? 2 : 1;
    SetCurrentPage(m_nCurrentPage);
}

void CPreviewView::OnPreviewClose()
{
    CPrintPreviewState* state = m_pPreviewState;
    if (state->toolBar) {
        ::DestroyWindow(state->toolBar);
        // Cleared so that UpdateToolBar finds no bar to send to from here on.
        state->toolBar = nullptr;
    }
    // Painting leaves the last recorded page here, such as 4 when 3 and 4 are shown. This puts
    // back 3, the page the preview stands on, for OnEndPrinting.
    m_pPreviewInfo->m_nCurPage = m_nCurrentPage;
    // The pane is gone after this call.
    m_pPrintView->EndPrintPreview(&m_printerDC, m_pPreviewInfo, POINT{0, 0}, this);
}

void CPreviewView::OnNextPage()
{
    // Moves by one page even when two are shown, so 3 and 4 become 4 and 5. SetCurrentPage stops
    // it at the end.
    SetCurrentPage(m_nCurrentPage + 1);
}

void CPreviewView::OnPrevPage()
{
    // The page is unsigned, so subtracting from 0 would wrap to a huge number and clamp to the
    // last page.
    if (m_nCurrentPage > 1)
        SetCurrentPage(m_nCurrentPage - 1);
}

void CPreviewView::OnNumPageChange()
{
    SetPagesShown(m_nPages == 1 ? 2 : 1);
}

void CPreviewView::UpdateToolBar()
{
    HWND bar = m_pPreviewState ? m_pPreviewState->toolBar : nullptr;
    if (!bar || !m_pPreviewInfo)
        return;
    const UINT last = m_pPreviewInfo->GetMaxPage();
    SendMessageA(bar, TB_ENABLEBUTTON, AFX_ID_PREVIEW_PREV, m_nCurrentPage > m_pPreviewInfo->GetMinPage());
    // Compares the last visible page with the end of the range: with 4 and 5 of 5 shown, 4 + 2 - 1
    // is not below 5 and the button is disabled.
    SendMessageA(bar, TB_ENABLEBUTTON, AFX_ID_PREVIEW_NEXT, m_nCurrentPage + m_nPages - 1 < last);
}

void CPreviewView::OnDisplayPageNumber(UINT, UINT) {}

// Fits the printer's proportions into one slot, by width first and by height if that is too tall,
// then centres the result. In a pane of 824 by 516 with two pages, a slot is 400 by 500. A 200 by
// 280 shape would be 560 high, so it becomes 357 by 500, and the second page starts at 8 + 408 +
// 21 = 437.
RECT CPreviewView::PageRect(UINT index) const
{
    RECT client;
    GetClientRect(m_hWnd, &client);
    // The paper's shape, from the printer.
    const int paperWidth = GetDeviceCaps(m_printerDC, HORZSIZE);
    const int paperHeight = GetDeviceCaps(m_printerDC, VERTSIZE);
    const int slotWidth = (client.right - kPageGap * static_cast<int>(m_nPages + 1)) / static_cast<int>(m_nPages);
    const int slotHeight = client.bottom - 2 * kPageGap;
    int width = slotWidth;
    // MulDiv returns -1 for a zero divisor, so a size reported as zero falls back to the slot's
    // own.
    int height = paperWidth > 0 ? MulDiv(width, paperHeight, paperWidth) : slotHeight;
    if (height > slotHeight) {
        height = slotHeight;
        width = paperHeight > 0 ? MulDiv(height, paperWidth, paperHeight) : slotWidth;
    }
    // A pane smaller than its gaps gives negative slots; the page then becomes empty instead of
    // inverted.
    if (width < 0 || height < 0)
        width = height = 0;
    RECT page;
    page.left = kPageGap + static_cast<int>(index) * (slotWidth + kPageGap) + (slotWidth - width) / 2;
    page.top = kPageGap + (slotHeight - height) / 2;
    page.right = page.left + width;
    page.bottom = page.top + height;
    return page;
}

HENHMETAFILE CPreviewView::RecordPage(UINT page)
{
    // The frame of the whole printable area, in 0.01 mm.
    const int horzRes = GetDeviceCaps(m_printerDC, HORZRES);
    const int vertRes = GetDeviceCaps(m_printerDC, VERTRES);
    // An inch is 2540 units, so 4800 pixels at 600 per inch give 20320. Without an explicit frame
    // GDI would use the bounds of what was drawn, and playback would stretch a small drawing over
    // the whole printable area.
    const RECT frame = {0, 0, MulDiv(horzRes, 2540, GetDeviceCaps(m_printerDC, LOGPIXELSX)),
                        MulDiv(vertRes, 2540, GetDeviceCaps(m_printerDC, LOGPIXELSY))};
    HDC recorder = CreateEnhMetaFileA(m_printerDC, nullptr, &frame, nullptr);
    if (!recorder)
        return nullptr;
    CDC dc;
    dc.Attach(recorder);
    m_pPreviewInfo->m_nCurPage = page;
    // Set again for each page, because the target may have cleared it on an earlier one.
    m_pPreviewInfo->m_bContinuePrinting = true;
    // Filled before OnPrepareDC, so the target starts from the full printable area in device
    // pixels.
    m_pPreviewInfo->m_rectDraw = {0, 0, horzRes, vertRes};
    m_pPrintView->OnPrepareDC(&dc, m_pPreviewInfo);
    m_pPrintView->OnPrint(&dc, m_pPreviewInfo);
    // CloseEnhMetaFile ends the recording context itself, so dc must let go of it first. The
    // caller owns the returned metafile and must delete it.
    dc.Detach();
    return CloseEnhMetaFile(recorder);
}

// Pages are not cached: the target's OnPrint runs again for each visible page on every repaint.
void CPreviewView::OnPaint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    // Before the target accepted the preview there is nothing to show.
    const UINT shown = m_printerDC.GetSafeHdc() ? m_nPages : 0;
    for (UINT i = 0; i < shown; ++i) {
        const UINT page = m_nCurrentPage + i;
        if (page > m_pPreviewInfo->GetMaxPage())
            break;
        const RECT r = PageRect(i);
        // The shadow is drawn before the sheet, which leaves just a 3 pixel edge of it showing at
        // the right and bottom.
        RECT shadow = {r.left + 3, r.top + 3, r.right + 3, r.bottom + 3};
        FillRect(dc, &shadow, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // The printable area inside the paper.
        const int paperWidth = GetDeviceCaps(m_printerDC, PHYSICALWIDTH);
        const int paperHeight = GetDeviceCaps(m_printerDC, PHYSICALHEIGHT);
        if (paperWidth <= 0 || paperHeight <= 0)
            continue;
        const int width = r.right - r.left;
        const int height = r.bottom - r.top;
        RECT printable;
        // Scales printer units to the drawn sheet. For a sheet 510 pixels wide at x = 100 and
        // paper 5100 units wide, an offset of 150 and a printable width of 4800 give left 115 and
        // right 595.
        printable.left = r.left + MulDiv(GetDeviceCaps(m_printerDC, PHYSICALOFFSETX), width, paperWidth);
        printable.top = r.top + MulDiv(GetDeviceCaps(m_printerDC, PHYSICALOFFSETY), height, paperHeight);
        printable.right = printable.left + MulDiv(GetDeviceCaps(m_printerDC, HORZRES), width, paperWidth);
        printable.bottom = printable.top + MulDiv(GetDeviceCaps(m_printerDC, VERTRES), height, paperHeight);
        HENHMETAFILE recorded = RecordPage(page);
        if (!recorded)
            continue;
        // Restoring the context afterwards removes the clip, which would otherwise cut off the
        // second page.
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
        PlayEnhMetaFile(dc, recorded, &printable);
        RestoreDC(dc, saved);
        DeleteEnhMetaFile(recorded);
    }
    EndPaint(m_hWnd, &paint);
}

LRESULT CPreviewView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The commands and keys need the target's print info.
    if (!m_pPreviewInfo && message != WM_PAINT)
        return DefWindowProcA(m_hWnd, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case AFX_ID_PREVIEW_CLOSE:
            // The pane has been deleted when this returns, so the case must return at once;
            // breaking out would read m_hWnd from freed memory. The same holds for Esc below.
            OnPreviewClose();
            return 0;
        case AFX_ID_PREVIEW_NEXT:
            OnNextPage();
            return 0;
        case AFX_ID_PREVIEW_PREV:
            OnPrevPage();
            return 0;
        case AFX_ID_PREVIEW_NUMPAGE:
            OnNumPageChange();
            return 0;
        default:
            break;
        }
        break;
    case WM_KEYDOWN:
        // The preview's keys: PgDn, PgUp, Esc.
        if (wParam == VK_NEXT) {
            OnNextPage();
            return 0;
        }
        if (wParam == VK_PRIOR) {
            OnPrevPage();
            return 0;
        }
        if (wParam == VK_ESCAPE) {
            OnPreviewClose();
            return 0;
        }
        break;
    case WM_SIZE:
        // Sheet positions and sizes depend on the client area, so the whole pane is erased and
        // redrawn.
        InvalidateRect(m_hWnd, nullptr, TRUE);
        break;
    default:
        break;
    }
    return DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CALLBACK CPreviewView::StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Ties the object to its window at creation. Messages that arrive earlier find no pointer and
    // get default handling.
    if (message == WM_NCCREATE) {
        auto* view = static_cast<CPreviewView*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
        view->m_hWnd = window;
    }
    auto* view = reinterpret_cast<CPreviewView*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!view)
        return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // Cleared before the delete, so a later message cannot reach the freed object. This may
        // run inside OnPreviewClose, because DestroyWindow sends the message synchronously.
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        view->m_hWnd = nullptr;
        delete view;
        return DefWindowProcA(window, message, wParam, lParam);
    }
    // Nothing a handler throws leaves the window procedure.
    try {
        return view->WindowProc(message, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

bool DoPrintPreview(CPrintPreviewState* state, CPreviewFrame* frame, CPreviewTarget* printView,
                    CPreviewView* previewView)
{
    HWND window = frame->GetPreviewFrameWindow();
    state->frame = frame;
    state->printView = printView;
    state->previewView = previewView;
    // Taken before the frame changes mode, since hiding its view can move the focus.
    state->previousFocus = GetFocus();
    frame->OnSetPreviewMode(true);
    if (!previewView->Create(window, state)) {
        frame->OnSetPreviewMode(false);
        delete previewView;
        // The destructor clears this only if Create got as far as storing the state, which it does
        // not when class registration fails.
        state->previewView = nullptr;
        return false;
    }
    // Created after the pane, whose handle it needs for its notifications, and before
    // SetPrintView, whose first SetCurrentPage sets the button states.
    state->toolBar = CreatePreviewToolBar(window, previewView->GetSafeHwnd(), frame->GetPreviewToolBarId());
    if (!state->toolBar) {
        frame->OnSetPreviewMode(false);
        // This also deletes previewView, and its destructor clears state->previewView, so no
        // delete follows.
        previewView->DestroyWindow();
        return false;
    }
    if (!previewView->SetPrintView(printView)) {
        // Refused: the preview closes at once; that is no failure.
        previewView->OnPreviewClose();
        return true;
    }
    // The pane needs the focus for PgDn, PgUp and Esc to reach its window procedure.
    SetFocus(previewView->GetSafeHwnd());
    frame->RecalcLayout();
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return true;
}
