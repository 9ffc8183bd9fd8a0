/*
 * Connects an ActiveX control's script interface and settings to the frame, view and document it
 * hosts. Methods that act on the content start from m_frame and reach the active view or document
 * through checked casts, so a call made before a frame exists has no effect on it. Construction
 * loads settings from the ini file and the registry, and destruction releases the frame, files and
 * handles in a fixed order. A new source address either moves the current view to a fragment or is
 * stored before the control window is made again, at once or through a posted message.
 */
#include "lm_ctrl.h"

#include "dlg_about.h"
#include "document/aps.h"
#include "document/fragment.h"
#include "frame_wnd.h"
#include "document/lm_doc_cgm.h"
#include "lumeno_prop_page.h"
#include "lumeno_registry.h"
#include "document/pic.h"
#include "settings_file.h"
#include "settings_keys.h"
#include "view.h"
#include "view/lm_view_cgm.h"
#include "view/main_frame.h"
#include "window_utils.h"

#include <commctrl.h>

#include <cstring>

// {9757ED43-D860-4763-AC0A-67341C61BE55} and its family.
const CLSID CLSID_Lumeno = {0x9757ED43, 0xD860, 0x4763, {0xAC, 0x0A, 0x67, 0x34, 0x1C, 0x61, 0xBE, 0x55}};
const IID DIID_DLumeno = {0x9757ED41, 0xD860, 0x4763, {0xAC, 0x0A, 0x67, 0x34, 0x1C, 0x61, 0xBE, 0x55}};
const IID DIID_DLumenoEvents = {0x9757ED42, 0xD860, 0x4763, {0xAC, 0x0A, 0x67, 0x34, 0x1C, 0x61, 0xBE, 0x55}};

namespace {

// Written to both the settings file and the registry by the constructor.
const char kVersion[] = "3.2.0.2";
const char kAddOns[] = "ActiveX/Add-Ons";
constexpr UINT kRedLinerCommand = 32803;
constexpr UINT kSizeBoxId = 59936;
constexpr UINT kHorizontalBarId = 59904;
constexpr UINT kVerticalBarId = 59920;
constexpr UINT kProgressId = 59906;

// Controls alive in this module. The constructor tests it before counting itself and the
// destructor after, so the first control in and the last one out handle the files they share.
long instanceCount = 0;

// Empty when the folder can't be had, so callers must test the result before using it as a path.
CString TempFolderFile(const char* name)
{
    char folder[MAX_PATH] = "";
    DWORD length = GetTempPathA(MAX_PATH, folder);
    // When the buffer is too small the function returns the size it needs, not 0, so both ends
    // have to be checked.
    if (length == 0 || length >= MAX_PATH)
        return CString();
    CString path = folder;
    if (path.Right(1) != "\\")
        path += "\\";
    return path + name;
}

// Null for a missing frame, for an object that is no CFrameWnd and for a frame whose window does
// not exist.
HWND FrameWindow(CObject* frame)
{
    auto* window = dynamic_cast<CFrameWnd*>(frame);
    return window ? window->GetSafeHwnd() : nullptr;
}

// The red-liner button, when the toolbar has it, with the command and its
// style changed; it keeps its image.
void ChangeRedLinerButton(CCustToolBar& toolbar, UINT command, UINT clearStyle, UINT addStyle)
{
    // A toolbar without a window is treated like one without the button, and is never asked for an
    // index.
    int index = toolbar.m_hWnd ? toolbar.CommandToIndex(kRedLinerCommand) : -1;
    if (index < 0)
        return;
    UINT id = 0;
    UINT style = 0;
    int image = 0;
    toolbar.GetButtonInfo(index, id, style, image);
    // Bits are cleared before others are added, so a bit named in both masks ends up set.
    toolbar.SetButtonInfo(index, command, (style & ~clearStyle) | addStyle, image);
}

}  // namespace

IMPLEMENT_DYNCREATE(CLmCtrl, COleControl)

BEGIN_DISPATCH_MAP(CLmCtrl)
DISP_PROPERTY_EX("preventDefaultBehavior", &CLmCtrl::ScriptGetPreventDefault, &CLmCtrl::ScriptSetPreventDefault)
DISP_PROPERTY_READONLY("doc", &CLmCtrl::ScriptGetDoc)
DISP_PROPERTY_READONLY("event", &CLmCtrl::ScriptGetEvent)
DISP_PROPERTY_EX("src", &CLmCtrl::ScriptGetSrc, &CLmCtrl::ScriptSetSrc)
DISP_FUNCTION("viewRefresh", &CLmCtrl::ViewRefresh)
DISP_FUNCTION("zoomReset", &CLmCtrl::ZoomReset)
DISP_FUNCTION("zoomIn", &CLmCtrl::ZoomIn)
DISP_FUNCTION("zoomOut", &CLmCtrl::ZoomOut)
DISP_FUNCTION("pageLeft", &CLmCtrl::PageLeft)
DISP_FUNCTION("pageRight", &CLmCtrl::PageRight)
DISP_FUNCTION("pageUp", &CLmCtrl::PageUp)
DISP_FUNCTION("pageDown", &CLmCtrl::PageDown)
DISP_FUNCTION("lineLeft", &CLmCtrl::LineLeft)
DISP_FUNCTION("lineRight", &CLmCtrl::LineRight)
DISP_FUNCTION("lineUp", &CLmCtrl::LineUp)
DISP_FUNCTION("lineDown", &CLmCtrl::LineDown)
DISP_FUNCTION("fileSaveAs", &CLmCtrl::FileSaveAs)
DISP_FUNCTION("filePageSetup", &CLmCtrl::FilePageSetup)
DISP_FUNCTION("filePrintPreview", &CLmCtrl::FilePrintPreview)
DISP_FUNCTION("filePrint", &CLmCtrl::FilePrint)
DISP_FUNCTION("importOptions", &CLmCtrl::ImportOptions)
DISP_FUNCTION("importAgain", &CLmCtrl::ImportAgain)
DISP_FUNCTION("aboutBox", &CLmCtrl::AboutBox)
DISP_FUNCTION("showLumenoBars", &CLmCtrl::ShowLumenoBars)
DISP_FUNCTION("getWebCGMDocument", &CLmCtrl::ScriptGetWebCGMDocument)
DISP_FUNCTION("disable_rl_bar", &CLmCtrl::DisableRedLinerBar)
DISP_FUNCTION("enable_rl_bar", &CLmCtrl::EnableRedLinerBar)
END_DISPATCH_MAP_DEFAULT(CLmCtrl, COleControl, "src")

CLmCtrl::CLmCtrl() : m_dataPath(this)
{
    InitializeIIDs(&DIID_DLumeno, &DIID_DLumenoEvents, CLSID_Lumeno, LIBID_LUMENOLib, 1, 0);
    m_event.SetSink(this);
    CreateTempFileName(m_localCopy, "lm1");

    char installPath[MAX_PATH];
    RegGetString("Lumeno", "Install Path", "c:\\programme\\tervano\\lumeno", installPath, sizeof installPath,
                 "Software\\Tervano", HKEY_LOCAL_MACHINE);
    m_installPath = installPath;
    m_settingsPath = m_installPath + "\\Lumeno.ini";
    // Tested before the count goes up: a control created while another is alive leaves the log in
    // place.
    if (instanceCount == 0)
        DeleteFileA(m_installPath + "\\lm_errs.log");
    ++instanceCount;

    long hostPage = 0;
    // The three conditions run in order and stop at the first failure. Without a settings file,
    // the key or a successful write of the version, the host page, spotgen and browser members
    // keep their initial values.
    if (IniOpen(m_settingsPath) && IniGetLong("UseHtmlCompFile", kAddOns, &hostPage) &&
        IniSetString("Version", kVersion, "ActiveX")) {
        m_hostPage = static_cast<int32_t>(hostPage);
        RegSetString("Lumeno", "Current Version", kVersion, "Software\\Tervano", HKEY_LOCAL_MACHINE);
        char spotgen[256] = "";
        long capacity = sizeof spotgen;
        IniGetString("EnableSpotgen", kAddOns, &capacity, spotgen);
        // Only the first character counts: "0" turns it off, while "1" or a buffer left empty
        // turns it on.
        m_spotgen = spotgen[0] != '0';
        char version[64];
        RegGetString("Internet Explorer", "Version", "5", version, sizeof version, "Software\\Microsoft",
                     HKEY_LOCAL_MACHINE);
        // Looks at the first and third characters: "4.72" gives 4, "5.00" gives 5 and "5.50" gives
        // 55. The test of version[1] keeps a bare "5" from being read past its terminator; that
        // text, like "6.0", leaves the member unchanged.
        if (version[0] == '4')
            m_browserVersion = 4;
        else if (version[0] == '5' && version[1] && version[2] == '0')
            m_browserVersion = 5;
        else if (version[0] == '5' && version[1] && version[2] == '5')
            m_browserVersion = 55;
    }
}

CLmCtrl::~CLmCtrl()
{
    ReleaseWebCGMMetafile();
    m_dataPath.Close();
    // Before the local copy is deleted: a document that still held the file open could make
    // DeleteFileA fail.
    DestroyFrame();
    if (!m_localCopy.IsEmpty())
        DeleteFileA(m_localCopy);
    if (m_browser)
        m_browser->Release();
    m_browser = nullptr;
    // The print file has one fixed name in the temp folder, so it may go only when no other
    // control is left.
    if (--instanceCount == 0) {
        CString printFile = TempFolderFile("LMPRINT.DAT");
        if (!printFile.IsEmpty())
            DeleteFileA(printFile);
    }
    if (m_pictureMetafile)
        DeleteEnhMetaFile(m_pictureMetafile);
}

// Null without a frame, without an active document, or when the document is of another class;
// callers have to check.
CLmDocCgm* CLmCtrl::GetDocument() const
{
    auto* frame = dynamic_cast<CFrameWnd*>(m_frame);
    return frame ? dynamic_cast<CLmDocCgm*>(frame->GetActiveDocument()) : nullptr;
}

CView* CLmCtrl::GetActiveView() const
{
    auto* frame = dynamic_cast<CFrameWnd*>(m_frame);
    return frame ? frame->GetActiveView() : nullptr;
}

std::vector<CLSID> CLmCtrl::GetPropPageIDs() const
{
    return {CLSID_LmPropPage};
}

// Puts the persistent picture settings back to their defaults. The source address and the
// remembered highlights are not touched.
void CLmCtrl::OnResetState()
{
    m_dataPath.Close();
    m_dataPath.ResetData();
    if (m_pictureMetafile)
        DeleteEnhMetaFile(m_pictureMetafile);
    // Cleared because the destructor deletes any handle it still finds here.
    m_pictureMetafile = nullptr;
    for (float& factor : m_vpFactors)
        factor = 0;
    for (int i = 0; i < 4; ++i) {
        m_viewport[i] = 0;
        m_viewportPercent[i] = 0;
    }
    m_fixed = 0;
    m_background = 1;
    m_mapping = 1;
    m_horizontalAlignment = 1;
    m_verticalAlignment = 1;
}

// The state is kept twice: in the control and in the event object, which is told separately.
void CLmCtrl::OnFreezeEvents(bool frozen)
{
    m_eventsFrozen = frozen;
    m_event.SetFrozen(frozen);
}

void CLmCtrl::OnAmbientPropertyChanged(DISPID id)
{
    if (id == DISPID_AMBIENT_USERMODE)
        m_designMode = !m_designMode;
}

void CLmCtrl::ScriptSetPreventDefault(bool value)
{
    m_preventDefaultBehavior = value;
    SetModifiedFlag();
}

IDispatch* CLmCtrl::ScriptGetDoc()
{
    CLmDocCgm* document = GetDocument();
    // The true argument adds a reference, which passes to the script caller to release.
    return document ? document->GetIDispatch(true) : nullptr;
}

// Posts the command, so the caller returns before the view has handled it. Without a frame window,
// an active view or a first pane the command is dropped.
void CLmCtrl::PostViewCommand(UINT id)
{
    HWND frame = FrameWindow(m_frame);
    HWND window = frame && GetActiveView() ? GetDlgItem(frame, AFX_IDW_PANE_FIRST) : nullptr;
    if (window)
        PostMessageA(window, WM_COMMAND, id, 0);
}

void CLmCtrl::AboutBox()
{
    CDlgAbout about(GetSafeHwnd());
    about.DoModal();
}

void CLmCtrl::ShowLumenoBars(short show)
{
    auto* frame = dynamic_cast<CMainFrame*>(m_frame);
    if (!frame || !frame->m_hWnd)
        return;
    // Bars that the frame has not created are skipped.
    for (UINT id : {kSizeBoxId, kHorizontalBarId, kVerticalBarId}) {
        HWND bar = GetDlgItem(frame->m_hWnd, id);
        if (bar)
            ShowWindow(bar, show ? SW_SHOW : SW_HIDE);
    }
    HWND toolbar = frame->GetToolBar().m_hWnd;
    if (toolbar)
        ShowWindow(toolbar, show ? SW_SHOW : SW_HIDE);
    if (show) {
        frame->RecalcLayout();
        return;
    }
    // Only the docked bars keep their strips: the pane takes the rest,
    // the scroll bars' room included.
    static_cast<CFrameWnd*>(frame)->CFrameWnd::RecalcLayout();
    // The pane now covers ground the bars held, so the whole view has to be painted again.
    if (auto* view = dynamic_cast<CLmViewCgm*>(frame->GetActiveView()))
        view->InvalidateAll();
}

void CLmCtrl::DisableRedLinerBar()
{
    auto* frame = dynamic_cast<CMainFrame*>(m_frame);
    if (!frame)
        return;
    frame->DisableRedLinerBar();
    ChangeRedLinerButton(frame->GetToolBar(), static_cast<UINT>(-1), 0, TBBS_DISABLED);
}

void CLmCtrl::EnableRedLinerBar()
{
    auto* frame = dynamic_cast<CMainFrame*>(m_frame);
    if (!frame)
        return;
    frame->EnableRedLinerBar();
    // Enabled as well as pressed: the disabled state must not stay.
    ChangeRedLinerButton(frame->GetToolBar(), kRedLinerCommand, TBBS_DISABLED, TBBS_PRESSED);
}

// The value doubles as a command: -1 creates the bar, -2 removes it, and other values set its
// position. No range is set, so positions run over the control's default 0 to 100.
void CLmCtrl::ShowProgress(int value)
{
    HWND frame = FrameWindow(m_frame);
    if (!frame)
        return;
    HWND bar = GetDlgItem(frame, kHorizontalBarId);
    if (value == -1) {
        // A repeated start keeps the existing bar; a second window would overwrite the only handle
        // to the first.
        if (m_progress)
            return;
        RECT place;
        GetClientRect(frame, &place);
        if (bar) {
            GetWindowRect(bar, &place);
            // GetWindowRect gives screen coordinates, but a child is placed in its parent's client
            // coordinates. The count of 2 converts both corners of the rectangle.
            MapWindowPoints(HWND_DESKTOP, frame, reinterpret_cast<POINT*>(&place), 2);
            ShowWindow(bar, SW_HIDE);
        } else {
            // Without a scroll bar to cover, the bar takes a strip of the same height at the
            // bottom: a client height of 400 and a scroll bar height of 17 give a top of 383.
            place.top = place.bottom - GetSystemMetrics(SM_CYHSCROLL);
        }
        // Registers the progress class; window creation fails for a class that is not registered.
        INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&classes);
        m_progress = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, place.left, place.top,
                                     place.right - place.left, place.bottom - place.top, frame,
                                     reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kProgressId)),
                                     AfxGetModuleHandle(), nullptr);
    } else if (value == -2) {
        if (m_progress)
            DestroyWindow(m_progress);
        m_progress = nullptr;
        // Shown again even when no progress bar existed, so -2 can be sent at any time.
        if (bar)
            ShowWindow(bar, SW_SHOW);
    } else if (m_progress) {
        SendMessageA(m_progress, PBM_SETPOS, static_cast<WPARAM>(value), 0);
    }
}

// The second argument is dropped: the container receives the event's id alone.
void CLmCtrl::FireEvent(DISPID id, const void*)
{
    COleControl::FireEvent(id);
}

void CLmCtrl::SetMessageText(const CString& text)
{
    SetStatusText(text);
}

LRESULT CLmCtrl::SendControlMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Without a window the result is 0, which a caller can't tell from a handler's own 0.
    return GetSafeHwnd() ? SendMessageA(GetSafeHwnd(), message, wParam, lParam) : 0;
}

// The options sit under HKEY_LOCAL_MACHINE, so controls in other processes see the same values,
// and SetImportOption needs write access to that key.
CString CLmCtrl::GetImportOption(const CString& name)
{
    char value[256];
    RegGetString("Options", name, "", value, sizeof value, "SOFTWARE\\Tervano\\Lumeno\\ActiveX\\Import\\CGM",
                 HKEY_LOCAL_MACHINE);
    return value;
}

void CLmCtrl::SetImportOption(const CString& name, const CString& value)
{
    RegSetString("Options", name, value, "SOFTWARE\\Tervano\\Lumeno\\ActiveX\\Import\\CGM", HKEY_LOCAL_MACHINE);
}

void CLmCtrl::SetSrc(const CString& src)
{
    SetModifiedFlag();
    // "#id" passes "id" to the view already showing and returns: nothing is reloaded and the
    // stored address stays. Without a suitable view the fragment is ignored.
    if (src.Left(1) == "#") {
        CLmFragment fragment(src.Mid(1));
        if (auto* view = dynamic_cast<CLmViewCgm*>(GetActiveView()))
            view->ApplyFragment(&fragment);
        return;
    }
    CString url = src;
    int hash = url.Find('#');
    if (hash >= 0) {
        // Takes the full address before the cut: for "a.cgm#id" the variable holds all of it,
        // while url goes on as "a.cgm".
        SetEnvironmentVariableA("_webCGMFragmentURL", url);
        url = url.Left(hash);
    }
    // Emptied first, so ids from an earlier change of source don't linger when there is no picture
    // now.
    m_highlightedIds.RemoveAll();
    CLmDocCgm* document = GetDocument();
    CLmPic* picture = document ? document->GetPictures().GetAt(0) : nullptr;
    if (picture) {
        // Gathered before the window is made again, while the old document still exists. Ids are
        // kept instead of pointers, which would not survive it.
        CLmApsArray& all = picture->GetAllAps();
        for (int i = 0; i < all.GetSize(); ++i)
            if (all.GetAt(i)->IsHighlighted())
                m_highlightedIds.Add(all.GetAt(i)->GetId());
    }
    // Must be set before either route below, since neither passes the address on.
    m_documentUrl = url;
    // Not from inside window creation (a script answering its ready state)
    // nor from a listener of a mouse event, whose document and view must
    // outlive the delivery: the window is made again once they are over.
    if (m_creatingWindow || m_deliveringWebCGMEvent > 0)
        PostMessageA(GetSafeHwnd(), kRecreateWindow, 0, 0);
    else
        RecreateControlWindow();
}
