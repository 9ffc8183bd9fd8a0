/*
 * Shared helpers that let the printing tests run without a user and see what happened.
 * TiledPictureView spreads one metafile over a grid of pages and counts the printing calls, while
 * PreviewHostFrame is a real window that records status texts, modes and commands. MessageBoxWatch
 * hooks the thread, notes the text of each message box and presses OK. LiveGdiObjects redirects
 * the executable's gdi32 imports to watchers that keep a set of live handles, so it must be called
 * before the objects of interest are made.
 */
#include "print_test_support.h"

#include "view/print_header_footer.h"

#include "print_ids.h"

#include "import_host.h"

#include <cstring>
#include <set>

// The picture is borrowed: the view plays it but does not delete it, so it has to outlive the
// view.
TiledPictureView::TiledPictureView(HENHMETAFILE picture_, int across_, int down_)
    : picture(picture_), across(across_), down(down_)
{
}

TiledPictureView::~TiledPictureView()
{
    // Still set only if a job began and OnEndPrinting did not follow.
    if (m_font)
        DeleteObject(m_font);
}

bool TiledPictureView::OnPreparePrinting(CPrintInfo* info)
{
    // The job's settings go into info before DoPreparePrinting receives it. A grid of 2 x 1 makes
    // page 2 the last.
    info->m_bDirect = direct;
    info->SetMaxPage(static_cast<UINT>(across * down));
    info->m_strOutputFile = printOutputFile;
    // Without a spooler of the test's own, the one already in info stays.
    if (spooler)
        info->m_spooler = spooler;
    return DoPreparePrinting(info, owner);
}

void TiledPictureView::OnBeginPrinting(CDC* dc, CPrintInfo* info)
{
    ++beginCount;
    // Made once per job for this device context and used by every page until OnEndPrinting deletes
    // it.
    m_font = CreateHeaderFooterFont(*dc);
    const HeaderFooterValues values = MakeHeaderFooterValues(
        document.GetTitle(), document.GetPathName(), static_cast<int>(info->GetFromPage()),
        static_cast<int>(info->GetToPage()));
    // Placeholders that hold for the whole job are expanded here; the current page number is
    // handed to PrintHeaderFooter page by page.
    m_header = ExpandJobPlaceholders(headerSetting, values);
    m_footer = ExpandJobPlaceholders(footerSetting, values);
}

void TiledPictureView::OnPrint(CDC* dc, CPrintInfo* info)
{
    pagesPrinted.push_back(info->m_nCurPage);
    // Remembered once seen, so a test can tell whether the owner was enabled during any page.
    if (owner && IsWindowEnabled(owner))
        ownerEnabledWhilePrinting = true;
    const int width = GetDeviceCaps(*dc, HORZRES);
    const int height = GetDeviceCaps(*dc, VERTRES);
    // Pages run along a row first, then down. With 3 across, page 5 has index 4, so column 1 and
    // row 1.
    const int index = static_cast<int>(info->m_nCurPage) - 1;
    const int column = index % across;
    const int row = index / across;
    const RECT page = {0, 0, width, height};
    // The whole picture's rectangle, shifted so that this page's tile falls on the page. For page
    // 2 of a 2 x 1 grid with pages of 1000 x 1400 it is -1000, 0, 1000, 1400: the right half lands
    // on 0 to 1000.
    const RECT whole = {-column * width, -row * height, (across - column) * width, (down - row) * height};
    // The full picture is played each time and the clip leaves one tile of it. Restoring takes the
    // clip off again before the header and footer are drawn.
    const int saved = SaveDC(*dc);
    IntersectClipRect(*dc, page.left, page.top, page.right, page.bottom);
    PlayEnhMetaFile(*dc, picture, &whole);
    RestoreDC(*dc, saved);
    PrintHeaderFooter(*dc, m_font, page, m_header, m_footer, static_cast<int>(info->m_nCurPage));
    // Runs last, when the page is fully drawn.
    if (onPage)
        onPage(this, info);
}

void TiledPictureView::OnEndPrinting(CDC*, CPrintInfo*)
{
    ++endCount;
    if (m_font)
        DeleteObject(m_font);
    // Cleared so that the destructor does not delete it again and the view can take another job.
    m_font = nullptr;
}

namespace {
const char kHostFrameClass[] = "PrintTestFrame";
}  // namespace

PreviewHostFrame::PreviewHostFrame()
{
    WNDCLASSA found;
    // The class lasts for the process, so just the first frame registers it.
    if (!GetClassInfoA(GetModuleHandleA(nullptr), kHostFrameClass, &found)) {
        WNDCLASSA cls = {};
        cls.lpfnWndProc = WindowProc;
        cls.hInstance = GetModuleHandleA(nullptr);
        cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        cls.lpszClassName = kHostFrameClass;
        RegisterClassA(&cls);
    }
    // `this` travels as the creation parameter, and WindowProc stores it when WM_NCCREATE arrives.
    window = CreateWindowExA(0, kHostFrameClass, "print test frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800,
                             700, nullptr, nullptr, GetModuleHandleA(nullptr), this);
    ownView = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, window, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
}

PreviewHostFrame::~PreviewHostFrame()
{
    // A test that destroyed the window itself sets this to null first. The own view is a child and
    // goes with the window.
    if (window)
        DestroyWindow(window);
}

void PreviewHostFrame::OnSetPreviewMode(bool preview)
{
    previewModes.push_back(preview);
    ShowWindow(ownView, preview ? SW_HIDE : SW_SHOW);
}

// The bar keeps its height and takes the full width; the pane gets what is left. With a bar of 28
// in a client area 600 high, the pane starts at 28 and is 572 high; without a bar it starts at 0.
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
    // Falls through to DefWindowProc, whose answer lets the creation go on. Messages that come
    // earlier find no frame and take the default way.
    if (message == WM_NCCREATE)
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
    auto* frame = reinterpret_cast<PreviewHostFrame*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // The text comes either directly in lParam or, when that is null, as a string resource id in
    // wParam.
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
        // The low word is the command id. It is recorded and not carried out.
        frame->commands.push_back(LOWORD(wParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

namespace {
// The hook and timer callbacks are static and get no object, so they find the watch here. There is
// one slot per thread, so watches must not be nested.
thread_local MessageBoxWatch* t_watch = nullptr;
}  // namespace

MessageBoxWatch::MessageBoxWatch()
{
    // Set before the hook is in place, so that the hook finds its watch from the first call.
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
    // A window timer repeats until killed, and one answer per box is enough.
    KillTimer(window, id);
    char text[512] = "";
    GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
    if (t_watch)
        t_watch->texts.push_back(text);
    // Posted, not sent, so the box ends after this callback has returned.
    PostMessageA(window, WM_COMMAND, IDOK, 0);
}

LRESULT CALLBACK MessageBoxWatch::Hook(int code, WPARAM wParam, LPARAM lParam)
{
    // At activation the box is not yet ready to be answered, so a short timer does it from the
    // box's own message loop. Activating it again just restarts timer 1.
    if (code == HCBT_ACTIVATE && t_watch) {
        HWND window = reinterpret_cast<HWND>(wParam);
        char cls[16] = "";
        GetClassNameA(window, cls, sizeof cls);
        // A message box: a dialog with the message text control.
        if (std::strcmp(cls, "#32770") == 0 && GetDlgItem(window, 0xFFFF))
            SetTimer(window, 1, 10, Close);
    }
    // Other hooks in the chain get the event whatever was done here.
    return CallNextHookEx(t_watch ? t_watch->m_hook : nullptr, code, wParam, lParam);
}

// The caller owns the returned copy. Null means that the import filter is absent or the import
// failed.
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

// A set, so a handle counts once. Being local and static, it exists by the first use.
std::set<HGDIOBJ>& Live()
{
    static std::set<HGDIOBJ> live;
    return live;
}

// Notes a new handle and passes it through; null, a failed creation, is not counted.
template <class T>
T Made(T object)
{
    if (object)
        Live().insert(reinterpret_cast<HGDIOBJ>(object));
    return object;
}

// Erasing an unknown handle does nothing, so objects made before the watching began do no harm.
template <class T>
void Gone(T object)
{
    Live().erase(reinterpret_cast<HGDIOBJ>(object));
}

// The real functions, filled when the import table is redirected.
struct {
    // The watchers must call through these pointers: a plain call would go through the redirected
    // import and land in the watcher again.
    decltype(&::CreateDCA) createDC;
    decltype(&::DeleteDC) deleteDC;
    decltype(&::CreateEnhMetaFileA) createEnhMetaFile;
    decltype(&::CloseEnhMetaFile) closeEnhMetaFile;
    decltype(&::DeleteEnhMetaFile) deleteEnhMetaFile;
    decltype(&::CopyEnhMetaFileA) copyEnhMetaFile;
    decltype(&::CreateFontIndirectA) createFont;
    decltype(&::CreatePen) createPen;
    decltype(&::CreateHatchBrush) createHatchBrush;
    decltype(&::DeleteObject) deleteObject;
} g_real;

HDC WINAPI WatchCreateDC(LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODEA* mode)
{
    return Made(g_real.createDC(driver, device, port, mode));
}
BOOL WINAPI WatchDeleteDC(HDC dc)
{
    // Forgotten only if the deletion worked, so an object whose deletion failed still counts as
    // live.
    const BOOL ok = g_real.deleteDC(dc);
    if (ok)
        Gone(dc);
    return ok;
}
HDC WINAPI WatchCreateEnhMetaFile(HDC reference, LPCSTR file, const RECT* frame, LPCSTR description)
{
    return Made(g_real.createEnhMetaFile(reference, file, frame, description));
}
HENHMETAFILE WINAPI WatchCloseEnhMetaFile(HDC dc)
{
    // Closing trades the recording context for a metafile handle, so one live object stays one
    // until the metafile is deleted too.
    Gone(dc);
    return Made(g_real.closeEnhMetaFile(dc));
}
BOOL WINAPI WatchDeleteEnhMetaFile(HENHMETAFILE metafile)
{
    const BOOL ok = g_real.deleteEnhMetaFile(metafile);
    if (ok)
        Gone(metafile);
    return ok;
}
HENHMETAFILE WINAPI WatchCopyEnhMetaFile(HENHMETAFILE metafile, LPCSTR file)
{
    return Made(g_real.copyEnhMetaFile(metafile, file));
}
HFONT WINAPI WatchCreateFont(const LOGFONTA* font)
{
    return Made(g_real.createFont(font));
}
HPEN WINAPI WatchCreatePen(int style, int width, COLORREF color)
{
    return Made(g_real.createPen(style, width, color));
}
HBRUSH WINAPI WatchCreateHatchBrush(int style, COLORREF color)
{
    return Made(g_real.createHatchBrush(style, color));
}
BOOL WINAPI WatchDeleteObject(HGDIOBJ object)
{
    const BOOL ok = g_real.deleteObject(object);
    if (ok)
        Gone(object);
    return ok;
}

// Points this executable's gdi32 imports of those names at the watchers.
void RedirectImports()
{
    const struct {
        const char* name;
        void* watcher;
        void** real;
    } table[] = {
        {"CreateDCA", reinterpret_cast<void*>(&WatchCreateDC), reinterpret_cast<void**>(&g_real.createDC)},
        {"DeleteDC", reinterpret_cast<void*>(&WatchDeleteDC), reinterpret_cast<void**>(&g_real.deleteDC)},
        {"CreateEnhMetaFileA", reinterpret_cast<void*>(&WatchCreateEnhMetaFile),
         reinterpret_cast<void**>(&g_real.createEnhMetaFile)},
        {"CloseEnhMetaFile", reinterpret_cast<void*>(&WatchCloseEnhMetaFile),
         reinterpret_cast<void**>(&g_real.closeEnhMetaFile)},
        {"DeleteEnhMetaFile", reinterpret_cast<void*>(&WatchDeleteEnhMetaFile),
         reinterpret_cast<void**>(&g_real.deleteEnhMetaFile)},
        {"CopyEnhMetaFileA", reinterpret_cast<void*>(&WatchCopyEnhMetaFile),
         reinterpret_cast<void**>(&g_real.copyEnhMetaFile)},
        {"CreateFontIndirectA", reinterpret_cast<void*>(&WatchCreateFont),
         reinterpret_cast<void**>(&g_real.createFont)},
        {"CreatePen", reinterpret_cast<void*>(&WatchCreatePen), reinterpret_cast<void**>(&g_real.createPen)},
        {"CreateHatchBrush", reinterpret_cast<void*>(&WatchCreateHatchBrush),
         reinterpret_cast<void**>(&g_real.createHatchBrush)},
        {"DeleteObject", reinterpret_cast<void*>(&WatchDeleteObject), reinterpret_cast<void**>(&g_real.deleteObject)},
    };
    // All real addresses are filled in before the first import is changed, or a watcher could call
    // through a null pointer.
    HMODULE gdi = GetModuleHandleA("gdi32.dll");
    for (const auto& entry : table)
        *entry.real = reinterpret_cast<void*>(GetProcAddress(gdi, entry.name));
    // Just the executable's own import table is changed; calls that DLLs make to gdi32 through
    // their tables are not counted.
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // The list of imported DLLs ends with an entry whose Name is zero.
    for (auto* module = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         module->Name; ++module) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + module->Name), "gdi32.dll") != 0)
            continue;
        // Two parallel arrays: the first keeps the function names, the second holds the addresses
        // the loader filled in. Both are stepped together, so a name found in one gives the slot
        // to change in the other.
        auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + module->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // An import by ordinal has no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const char* name =
                reinterpret_cast<const char*>(reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name);
            for (const auto& entry : table) {
                if (std::strcmp(name, entry.name) != 0)
                    continue;
                DWORD old;
                // The page may be read-only, so it is made writable for the one store and then set
                // back.
                VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old);
                slots->u1.Function = reinterpret_cast<ULONG_PTR>(entry.watcher);
                VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
            }
        }
    }
}

}  // namespace

size_t LiveGdiObjects()
{
    // The static's initializer redirects the imports on the first call and on no later one.
    static const bool redirected = (RedirectImports(), true);
    (void)redirected;
    return Live().size();
}

// Handles messages for about that long, and at least one round even for 0.
void PumpMessages(int milliseconds)
{
    // The tick count may wrap, which the signed difference below allows for: from 0xFFFFFFF0, 50
    // ms end at 0x22, and at tick 0x10 there are still 18 to go.
    const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Leaves the processor free between rounds while timers and posted messages come due.
        Sleep(5);
    } while (static_cast<LONG>(end - GetTickCount()) > 0);
}
