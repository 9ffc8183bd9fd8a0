// The control window: its frame, document and view, timers, the download
// of src and its copy into the document, and the drawing for the container.
#include "lm_ctrl.h"

#include "archive.h"
#include "control_strings.h"
#include "dlg_error.h"
#include "frame_wnd.h"
#include "lm_ctrl_origin.h"
#include "tool_bar.h"
#include "document/lm_doc_cgm.h"
#include "view/lm_view_cgm.h"
#include "view/main_frame.h"
#include "url_utils.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr UINT_PTR kIdleTimer = 867;
constexpr UINT_PTR kHostPageTimer = 105;
constexpr UINT kShowMessages = 33011;
constexpr UINT kBlock = 4096;

ULONGLONG inflateLimit = 1ull << 30;

// The picture window the control's frame shows.
const CRuntimeClass* const kPictureWindowClass = RUNTIME_CLASS(CLmViewCgm);

// A page's numbers truncated to device units; out of range or not a
// number, they stay inside what GDI takes.
LONG Truncate(double value)
{
    // The test is negated so that NaN, which fails every comparison, also lands here and becomes
    // 0.
    if (!(value > -1073741824.0))
        return value != value ? 0 : -1073741824;
    if (value > 1073741824.0)
        return 1073741824;
    return static_cast<LONG>(value);
}

// Returning TRUE keeps the enumeration going to the next child window.
BOOL CALLBACK SendIdleUpdate(HWND window, LPARAM)
{
    SendMessageA(window, WM_IDLEUPDATECMDUI, 1, 0);
    return TRUE;
}

}  // namespace

ULONGLONG CLmCtrl::InflateLimit()
{
    return inflateLimit;
}

// Shared by all controls in the process. CopyDownload reads it for every block, so a change also
// reaches a copy that is under way.
void CLmCtrl::SetInflateLimit(ULONGLONG bytes)
{
    inflateLimit = bytes;
}

// Messages answered here do not reach COleControl; those that break out of the switch, such as
// other commands, do.
LRESULT CLmCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return OnCreate();
    case WM_SIZE:
        OnSize();
        return 0;
    case WM_TIMER:
        OnTimer(wParam);
        return 0;
    case WM_DESTROY:
        OnDestroy();
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
            OnActivateInPlace(true, nullptr);
        return 0;
    case kRecreateWindow:
        RecreateControlWindow();
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kShowMessages) {
            OnShowMessages();
            return 0;
        }
        break;
    default:
        break;
    }
    return COleControl::WindowProc(message, wParam, lParam);
}

// Builds the frame with a new document and the picture window as its view. The members are set
// only once the frame has an active view, so after a failure both objects are released and the
// members stay null.
bool CLmCtrl::CreateFrame()
{
    RECT client;
    GetClientRect(GetSafeHwnd(), &client);
    auto* frame = new CMainFrame;
    frame->SetCtrl(this);
    auto* document = new CLmDocCgm(this);
    CCreateContext context;
    context.m_pNewViewClass = kPictureWindowClass;
    context.m_pCurrentDoc = document;
    if (!frame->Create("MainFrame", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, client,
                       GetSafeHwnd(), 0, &context) ||
        !frame->GetActiveView()) {
        frame->ExternalRelease();
        document->ExternalRelease();
        return false;
    }
    // The picture window's keys, whether the container or the window
    // itself offers them.
    frame->SetAccelTable(LoadAcceleratorsA(AfxGetModuleHandle(), MAKEINTRESOURCEA(3)));
    m_frameWnd = frame;
    m_document = document;
    SetFrame(frame);
    frame->InitialUpdateFrame(document, true);
    return true;
}

// Copes with null members, as after a failed CreateFrame. The base class lets go of the frame
// first, then the frame's window goes, and the document is released last because the view uses it
// until then.
void CLmCtrl::DestroyFrame()
{
    SetFrame(nullptr);
    // The view goes with the frame's window and leaves the document then.
    if (m_frameWnd) {
        m_frameWnd->DestroyWindow();
        m_frameWnd->ExternalRelease();
    }
    if (m_document)
        m_document->ExternalRelease();
    m_frameWnd = nullptr;
    m_document = nullptr;
    m_progress = nullptr;
}

// Settles src and the fragment, then builds the frame and starts the download. On a host page with
// a figure group the download is left to the timer. When the frame fails, -1 makes Windows destroy
// the window again.
int CLmCtrl::OnCreate()
{
    CreateTempFileName(m_localCopy, "lm1");
    CString container = GetContainerUrl();
    BackslashToSlash(m_documentUrl);
    BackslashToSlash(container);
    CString scheme, directory, file, query, fragment;
    SplitUrl(container, scheme, directory, file, query, fragment);
    CString location = scheme + directory + file;
    if (!query.IsEmpty())
        location += "?" + query;
    m_pageFile = file;
    // Without a src the browser's own address is used.
    if (m_documentUrl.IsEmpty() && m_browser) {
        BSTR url = nullptr;
        if (SUCCEEDED(m_browser->get_LocationURL(&url)) && url)
            m_documentUrl = FromSysString(url);
        SysFreeString(url);
    }
    if (m_documentUrl.CompareNoCase(location) == 0)
        m_documentUrl = location;
    // A link's hand-over names the fragment; without one the drawing's own
    // src keeps its fragment for the view.
    if (container.IsEmpty()) {
        CString srcScheme, srcDirectory, srcFile, srcQuery;
        SplitUrl(m_documentUrl, srcScheme, srcDirectory, srcFile, srcQuery, fragment);
    }
    m_fragment = fragment;

    if (!CreateFrame())
        return -1;
    SetTimer(GetSafeHwnd(), kIdleTimer, 200, nullptr);
    // A page with a figure group is polled every 500 ms until it is finished. Otherwise m_hostPage
    // is cleared, which lets OpenDataPath run at once below and makes the link members treat the
    // control as not on a host page.
    if (m_hostPage) {
        ScanHostPage(m_pageCallouts, nullptr, m_documentUrl, ScanMode::Language);
        if (ScanHostPage(m_pageCallouts, nullptr, m_documentUrl, ScanMode::HasFigureGroup))
            SetTimer(GetSafeHwnd(), kHostPageTimer, 500, nullptr);
        else
            m_hostPage = 0;
    }
    m_creatingWindow = true;
    if (!m_hostPage)
        OpenDataPath();
    m_creatingWindow = false;
    // The low word of 256 is not WA_INACTIVE, so WindowProc activates the control in place.
    // Posting delays that until creation has returned.
    PostMessageA(GetSafeHwnd(), WM_ACTIVATE, 256, 0);
    return 0;
}

void CLmCtrl::OpenDataPath()
{
    if (m_documentUrl.IsEmpty()) {
        InternalSetReadyState(READYSTATE_COMPLETE);
        return;
    }
    CString resolved;
    if (!MayPageOpen(PageUrl(), m_documentUrl, resolved)) {
        ReportDownloadError("The page may not open this drawing.");
        return;
    }
    // Set first: a binding may end before Open returns.
    InternalSetReadyState(READYSTATE_INTERACTIVE);
    // The state is tested again because a binding that failed inside Open has already set COMPLETE
    // through OnDownloadFailed; it is not set a second time.
    if (!m_dataPath.Open(resolved, this) && GetReadyState() == READYSTATE_INTERACTIVE)
        InternalSetReadyState(READYSTATE_COMPLETE);
}

void CLmCtrl::OnTimer(UINT_PTR id)
{
    if (id == kIdleTimer && GetSafeHwnd()) {
        EnumChildWindows(GetSafeHwnd(), SendIdleUpdate, 0);
    } else if (id == kHostPageTimer &&
               ScanHostPage(m_pageCallouts, nullptr, m_documentUrl, ScanMode::HasFinish)) {
        // The timer goes first, so that a later tick does not start the download again. The
        // callouts are collected before the drawing is requested.
        KillTimer(GetSafeHwnd(), kHostPageTimer);
        ScanHostPage(m_pageCallouts, nullptr, m_documentUrl, ScanMode::Collect);
        OpenDataPath();
    }
}

void CLmCtrl::OnSize()
{
    // The control can be sized while it has no frame, for example when CreateFrame is still
    // running.
    if (!m_frameWnd || !m_frameWnd->GetSafeHwnd())
        return;
    RECT client;
    GetClientRect(GetSafeHwnd(), &client);
    // A client rectangle starts at (0, 0), so right and bottom are its width and height.
    MoveWindow(m_frameWnd->GetSafeHwnd(), 0, 0, client.right, client.bottom, TRUE);
}

// The timers and the data path are stopped while the frame and document still exist, because a
// tick or arriving data would use them.
void CLmCtrl::OnDestroy()
{
    KillTimer(GetSafeHwnd(), kIdleTimer);
    KillTimer(GetSafeHwnd(), kHostPageTimer);
    m_dataPath.Close();
    DestroyFrame();
}

void CLmCtrl::OnShowMessages()
{
    CDlgError dialog(GetSafeHwnd());
    CString header;
    header.LoadString(12401);
    CString summary;
    CString pattern;
    pattern.LoadString(12403);
    // The pattern from the string table must take the error count first and the warning count
    // second.
    summary.Format(pattern, m_log.GetErrorCount(), m_log.GetWarningCount());
    dialog.m_details = header + m_log.GetText() + summary;
    dialog.DoModal();
    if (dialog.m_clearLog)
        m_log.Clear();
}

bool CLmCtrl::PreTranslateMessage(MSG* message)
{
    return m_frameWnd && m_frameWnd->PreTranslateMessage(message);
}

// Logs the reason against src and completes the ready state, so a page waiting for the end of the
// load sees it after a failure too.
void CLmCtrl::ReportDownloadError(const CString& reason)
{
    m_log.AddEntry(m_documentUrl, nullptr, "", reason, 2);
    InternalSetReadyState(READYSTATE_COMPLETE);
}

void CLmCtrl::OnDownloadFailed(const CString& reason)
{
    ReportDownloadError(reason);
}

// Works in two passes: the received bytes go to a temporary file, which zlib then reads into the
// local copy. gzread passes data without a gzip header through unchanged, so packed and plain
// drawings take the same path. On failure reason holds the text for the log.
bool CLmCtrl::CopyDownload(CArchive& archive, CString& reason)
{
    CString raw;
    if (!CreateTempFileName(raw, "gz1")) {
        reason = "No temporary file for the download.";
        return false;
    }
    InternalSetReadyState(READYSTATE_LOADING);
    std::vector<char> buffer(kBlock);
    // A short read is not the end: copy until a read gives nothing.
    try {
        CFile out(raw, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive);
        for (;;) {
            UINT read = archive.Read(buffer.data(), kBlock);
            if (read == 0)
                break;
            out.Write(buffer.data(), read);
        }
        out.Close();
    } catch (const CException& error) {
        reason = error.GetErrorText();
        // Unwinding has destroyed the CFile by now, so it no longer holds the file that is to be
        // deleted.
        DeleteFileA(raw);
        return false;
    }
    gzFile packed = gzopen(raw, "rb");
    if (!packed) {
        reason = "The download could not be opened.";
        DeleteFileA(raw);
        return false;
    }
    bool ok = true;
    ULONGLONG total = 0;
    try {
        CFile copy(m_localCopy, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive);
        for (;;) {
            int read = gzread(packed, buffer.data(), kBlock);
            if (read < 0) {
                int code = 0;
                reason = CString("The drawing could not be decompressed: ") + gzerror(packed, &code);
                ok = false;
                break;
            }
            if (read == 0)
                break;
            total += static_cast<ULONGLONG>(read);
            // Tested before the write, so the local copy does not grow past the limit, however far
            // a small packed file would inflate.
            if (total > InflateLimit()) {
                reason = "The drawing is larger than the control accepts.";
                ok = false;
                break;
            }
            copy.Write(buffer.data(), static_cast<UINT>(read));
        }
        if (ok) {
            // A packed file that ends too early can make gzread return 0 as at a normal end; only
            // gzerror then tells that the stream was incomplete.
            int code = Z_OK;
            const char* message = gzerror(packed, &code);
            if (code != Z_OK) {
                reason = CString("The drawing could not be decompressed: ") + message;
                ok = false;
            }
        }
        if (ok && total == 0) {
            reason = "The drawing is empty.";
            ok = false;
        }
        // Closed inside the try, so an exception from closing fails the copy as well.
        copy.Close();
    } catch (const CException& error) {
        reason = error.GetErrorText();
        ok = false;
    }
    gzclose(packed);
    DeleteFileA(raw);
    // Nothing of a failed copy stays for anyone to open.
    if (!ok) {
        CFile empty;
        empty.Open(m_localCopy, CFile::modeCreate | CFile::modeWrite);
    }
    return ok;
}

void CLmCtrl::Serialize(CArchive& archive)
{
    if (!archive.IsLoading())
        return;
    CLmDocCgm* document = GetDocument();
    if (!m_browser)
        m_browser = GetWebBrowser();
    if (!document)
        return;
    // A script answering the ready state may set src, which replaces the
    // document: the copy then belongs to nobody and stops.
    document->ExternalAddRef();
    CString reason;
    bool copied = CopyDownload(archive, reason);
    // The reference taken above keeps the old document alive, so a new one cannot have the same
    // address and pass this test by chance. The ready state is left alone here, since it now
    // belongs to the newer load.
    if (GetDocument() != document) {
        document->ExternalRelease();
        return;
    }
    if (!copied) {
        document->ExternalRelease();
        ReportDownloadError(reason);
        return;
    }
    // Only the title depends on the drawing opening. The views are updated and the state completed
    // in either case.
    if (document->OnOpenDocument(m_localCopy)) {
        CString scheme, directory, file, query, fragment;
        SplitUrl(m_documentUrl, scheme, directory, file, query, fragment);
        document->SetTitle(file);
    }
    document->UpdateAllViews(nullptr);
    document->ExternalRelease();
    InternalSetReadyState(READYSTATE_COMPLETE);
}

// Without a live picture window the earlier values stay, so drawing and saving go on with the last
// known view.
void CLmCtrl::TakeSnapshot()
{
    auto* view = dynamic_cast<CLmViewCgm*>(GetActiveView());
    if (!view || !view->m_hWnd)
        return;
    m_vpFactors[0] = view->GetVpOrgFactorX();
    m_vpFactors[1] = view->GetVpOrgFactorY();
    m_vpFactors[2] = view->GetVpExtFactorX();
    m_vpFactors[3] = view->GetVpExtFactorY();
    m_snapshotTransform = view->m_rotation;
    // The visible rectangle: the client's corners in the view's mapping.
    CDC dc;
    HDC window = GetDC(view->m_hWnd);
    if (window && dc.Attach(window)) {
        view->OnPrepareDC(&dc);
        RECT client;
        ::GetClientRect(view->m_hWnd, &client);
        POINT corners[2] = {{client.left, client.top}, {client.right, client.bottom}};
        // Turns the window's corners into the view's logical units. They are kept in the order
        // left, top, right, bottom, which ExchangePicture relies on when it names them.
        if (dc.DPtoLP(corners, 2)) {
            m_visible[0] = static_cast<float>(corners[0].x);
            m_visible[1] = static_cast<float>(corners[0].y);
            m_visible[2] = static_cast<float>(corners[1].x);
            m_visible[3] = static_cast<float>(corners[1].y);
        }
        // The device context came from GetDC, so it is detached before the CDC is destroyed and
        // given back with ReleaseDC.
        dc.Detach();
    }
    if (window)
        ReleaseDC(view->m_hWnd, window);
    const SIZE shown = view->GetPictureGeometry().GetRotatedSize();
    m_shownSize[0] = static_cast<float>(shown.cx);
    m_shownSize[1] = static_cast<float>(shown.cy);
}

// Scales the visible part of the picture into the container's bounds with its proportions kept,
// then maps the whole picture so that this part lands there and clips away the rest.
void CLmCtrl::OnDraw(HDC dc, const RECT& bounds, const RECT&)
{
    CLmDocCgm* document = GetDocument();
    if (document) {
        TakeSnapshot();
        if (!m_pictureMetafile)
            m_pictureMetafile = GetEnhMetaFileA(document->GetLocalCopyPath());
        // The live picture's size, also after src named another drawing.
        RECT box = document->GetPictureRect();
        m_picWidth = box.right - box.left;
        m_picHeight = box.bottom - box.top;
    }
    if (m_picWidth == 0 || m_picHeight == 0)
        return;
    RECT visible = {Truncate(m_visible[0]), Truncate(m_visible[1]), Truncate(m_visible[2]), Truncate(m_visible[3])};
    RECT b = bounds;
    RECT target;
    double rw = static_cast<double>(visible.right) - visible.left;
    double rh = static_cast<double>(visible.bottom) - visible.top;
    // Bounds or a visible rectangle smaller than one unit would lead to a division by zero below,
    // so the control's client area is the target instead.
    if (b.right - b.left < 1 || b.bottom - b.top < 1 || rw < 1 || rh < 1) {
        GetClientRect(GetSafeHwnd(), &target);
    } else {
        double heightRatio = (b.bottom - b.top) / rh;
        double widthRatio = (b.right - b.left) / rw;
        // The smaller ratio fits both ways, and the other side of the bounds shrinks to match. A
        // visible part of 200 by 100 in bounds of 400 by 400 has ratios 2 and 4, so s is 2 and the
        // height becomes 200.
        double s = std::min(heightRatio, widthRatio);
        if (heightRatio <= widthRatio)
            b.right = b.left + std::max<LONG>(1, Truncate(s * rw));
        else
            b.bottom = b.top + std::max<LONG>(1, Truncate(s * rh));
        // In floating point: whole-number division makes d zero.
        double d = rw / (b.right - b.left);
        // d is picture units per device unit, and e and f are the picture coordinates at device 0.
        // With visible left 50, d 0.5 and bounds starting at 0, e is 50; a picture 300 wide then
        // runs from -100 to 500 on the device.
        double e = m_visible[0] - b.left * d;
        double f = m_visible[1] - b.top * d;
        target = {Truncate(-e / d), Truncate(-f / d), Truncate((m_picWidth - e) / d), Truncate((m_picHeight - f) / d)};
    }
    // The device context belongs to the caller: RestoreDC at the end takes back the clipping,
    // mapping and transform set in between.
    int saved = SaveDC(dc);
    HRGN clip = CreateRectRgnIndirect(&b);
    SelectClipRgn(dc, clip);
    // SelectClipRgn works with a copy of the region, so the handle can be deleted at once.
    DeleteObject(clip);
    // The mode comes first, because the extents set below are ignored in the fixed mapping modes.
    SetMapMode(dc, MM_ANISOTROPIC);
    // The target is where the picture's logical (0, 0) to (width, height)
    // lands, so the window starts at the picture's origin.
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetWindowExtEx(dc, m_picWidth, m_picHeight, nullptr);
    SetViewportOrgEx(dc, target.left, target.top, nullptr);
    SetViewportExtEx(dc, target.right - target.left, target.bottom - target.top, nullptr);
    m_snapshotTransform.SetWorldTransform(dc);
    HENHMETAFILE metafile = document ? document->GetMetafile() : nullptr;
    ENHMETAHEADER header = {};
    if (metafile && GetEnhMetaFileHeader(metafile, sizeof header, &header) == sizeof header) {
        // Playing the metafile into its own recorded bounds keeps its coordinates as they are and
        // leaves the scaling to the mapping above.
        RECT place = {header.rclBounds.left, header.rclBounds.top, header.rclBounds.right, header.rclBounds.bottom};
        PlayEnhMetaFile(dc, metafile, &place);
    }
    RestoreDC(dc, saved);
}
