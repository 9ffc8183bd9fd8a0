#include "print_test_support.h"

#include "view/print_header_footer.h"

#include "print_ids.h"

#include "import_host.h"

#include <cstring>

TiledPictureView::TiledPictureView(HENHMETAFILE picture_, int across_, int down_)
    : picture(picture_), across(across_), down(down_)
{
}

TiledPictureView::~TiledPictureView()
{
    if (m_font)
        DeleteObject(m_font);
}

bool TiledPictureView::OnPreparePrinting(CPrintInfo* info)
{
    info->m_bDirect = direct;
    info->SetMaxPage(static_cast<UINT>(across * down));
    info->m_strOutputFile = printOutputFile;
    if (spooler)
        info->m_spooler = spooler;
    return DoPreparePrinting(info, owner);
}

void TiledPictureView::OnBeginPrinting(CDC* dc, CPrintInfo* info)
{
    ++beginCount;
    m_font = CreateHeaderFooterFont(*dc);
    const HeaderFooterValues values = MakeHeaderFooterValues(
        document.GetTitle(), document.GetPathName(), static_cast<int>(info->GetFromPage()),
        static_cast<int>(info->GetToPage()));
    m_header = ExpandJobPlaceholders(headerSetting, values);
    m_footer = ExpandJobPlaceholders(footerSetting, values);
}

void TiledPictureView::OnPrint(CDC* dc, CPrintInfo* info)
{
    pagesPrinted.push_back(info->m_nCurPage);
    if (owner && IsWindowEnabled(owner))
        ownerEnabledWhilePrinting = true;
    const int width = GetDeviceCaps(*dc, HORZRES);
    const int height = GetDeviceCaps(*dc, VERTRES);
    const int index = static_cast<int>(info->m_nCurPage) - 1;
    const int column = index % across;
    const int row = index / across;
    const RECT page = {0, 0, width, height};
    const RECT whole = {-column * width, -row * height, (across - column) * width, (down - row) * height};
    const int saved = SaveDC(*dc);
    IntersectClipRect(*dc, page.left, page.top, page.right, page.bottom);
    PlayEnhMetaFile(*dc, picture, &whole);
    RestoreDC(*dc, saved);
    PrintHeaderFooter(*dc, m_font, page, m_header, m_footer, static_cast<int>(info->m_nCurPage));
    if (onPage)
        onPage(this, info);
}

void TiledPictureView::OnEndPrinting(CDC*, CPrintInfo*)
{
    ++endCount;
    if (m_font)
        DeleteObject(m_font);
    m_font = nullptr;
}

namespace {
const char kHostFrameClass[] = "PrintTestFrame";
}  // namespace

PreviewHostFrame::PreviewHostFrame()
{
    WNDCLASSA found;
    if (!GetClassInfoA(GetModuleHandleA(nullptr), kHostFrameClass, &found)) {
        WNDCLASSA cls = {};
        cls.lpfnWndProc = WindowProc;
        cls.hInstance = GetModuleHandleA(nullptr);
        cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        cls.lpszClassName = kHostFrameClass;
        RegisterClassA(&cls);
    }
    window = CreateWindowExA(0, kHostFrameClass, "print test frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800,
                             700, nullptr, nullptr, GetModuleHandleA(nullptr), this);
    ownView = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, window, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
}

PreviewHostFrame::~PreviewHostFrame()
{
    if (window)
        DestroyWindow(window);
}

void PreviewHostFrame::OnSetPreviewMode(bool preview)
{
    previewModes.push_back(preview);
    ShowWindow(ownView, preview ? SW_HIDE : SW_SHOW);
}

void PreviewHostFrame::RecalcLayout()
{
    RECT client;
    GetClientRect(window, &client);
    HWND bar = GetDlgItem(window, AFX_IDW_PREVIEW_BAR);
    int top = 0;
    if (bar) {
        RECT r;
        GetWindowRect(bar, &r);
        top = r.bottom - r.top;
        MoveWindow(bar, 0, 0, client.right, top, TRUE);
    }
    if (HWND pane = GetDlgItem(window, AFX_IDW_PANE_FIRST))
        MoveWindow(pane, 0, top, client.right, client.bottom - top, TRUE);
}

LRESULT CALLBACK PreviewHostFrame::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
    auto* frame = reinterpret_cast<PreviewHostFrame*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (frame && message == WM_SETMESSAGESTRING) {
        if (lParam) {
            frame->statusTexts.push_back(reinterpret_cast<const char*>(lParam));
        } else {
            CString text;
            text.LoadString(static_cast<UINT>(wParam));
            frame->statusTexts.push_back(text.str());
        }
        return 0;
    }
    if (frame && message == WM_COMMAND) {
        frame->commands.push_back(LOWORD(wParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

namespace {
thread_local MessageBoxWatch* t_watch = nullptr;
}  // namespace

MessageBoxWatch::MessageBoxWatch()
{
    t_watch = this;
    m_hook = SetWindowsHookExA(WH_CBT, Hook, nullptr, GetCurrentThreadId());
}

MessageBoxWatch::~MessageBoxWatch()
{
    UnhookWindowsHookEx(m_hook);
    t_watch = nullptr;
}

void CALLBACK MessageBoxWatch::Close(HWND window, UINT, UINT_PTR id, DWORD)
{
    KillTimer(window, id);
    char text[512] = "";
    GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
    if (t_watch)
        t_watch->texts.push_back(text);
    PostMessageA(window, WM_COMMAND, IDOK, 0);
}

LRESULT CALLBACK MessageBoxWatch::Hook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE && t_watch) {
        HWND window = reinterpret_cast<HWND>(wParam);
        char cls[16] = "";
        GetClassNameA(window, cls, sizeof cls);
        // A message box: a dialog with the message text control.
        if (std::strcmp(cls, "#32770") == 0 && GetDlgItem(window, 0xFFFF))
            SetTimer(window, 1, 10, Close);
    }
    return CallNextHookEx(t_watch ? t_watch->m_hook : nullptr, code, wParam, lParam);
}

HENHMETAFILE ImportCorpusDrawing(const char* name)
{
    if (!importhost::filter().importGR)
        return nullptr;
    importhost::Import imported;
    importhost::importFile(importhost::windowsPath(std::string(CGM_CORPUS_DIR) + "/" + name), &imported);
    // The import deletes its metafile when it goes.
    return imported.result == 0 && imported.metafile ? CopyEnhMetaFileA(imported.metafile, nullptr) : nullptr;
}

namespace {
BOOL CALLBACK CountChild(HWND, LPARAM count)
{
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

BOOL CALLBACK CountWindow(HWND window, LPARAM count)
{
    ++*reinterpret_cast<int*>(count);
    EnumChildWindows(window, CountChild, count);
    return TRUE;
}
}  // namespace

int ThreadWindowCount()
{
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

DWORD GdiObjects()
{
    return GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
}

DWORD UserObjects()
{
    return GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
}

void PumpMessages(int milliseconds)
{
    const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(5);
    } while (static_cast<LONG>(end - GetTickCount()) > 0);
}
