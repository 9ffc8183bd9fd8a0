/*
 * Opens a drawing in a document, shows it in a CGM view inside a bare popup window and gives tests
 * its pixels and coordinates. Grab copies what the window shows, while Render plays the picture
 * straight into a canvas with the same mapping. Construction ends with a full repaint, so both can
 * be used at once, but only after Opened has been checked.
 */
#include "view_harness.h"

#include "dc.h"

namespace {

constexpr char kFrameClass[] = "ViewHarnessFrame";

HWND MakeFrame(int width, int height)
{
    // The class is registered once per process, on the first call, since a second registration of
    // the same name would fail.
    static const ATOM registered = [] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kFrameClass;
        return RegisterClassA(&wc);
    }();
    if (!registered)
        return nullptr;
    RECT r = {0, 0, width, height};
    // The rectangle is grown by the frame style's borders so that the client area gets the
    // requested size.
    AdjustWindowRect(&r, WS_POPUP, FALSE);
    return CreateWindowExA(WS_EX_TOPMOST, kFrameClass, "view", WS_POPUP | WS_VISIBLE, 0, 0, r.right - r.left,
                           r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

}  // namespace

std::string CorpusPath(const char* name)
{
    return std::string(CGM_CORPUS_DIR) + "/" + name;
}

ViewHarness::ViewHarness(const std::string& drawing, int width, int height, DWORD style)
    : m_install(CGM_STAGING_DIR), m_doc(new CLmDocCgm(&m_ctrl))
{
    m_ctrl.SetDocumentUrl(drawing.c_str());
    m_opened = m_doc->OnOpenDocument(drawing.c_str()) && m_doc->GetMetafile();
    m_frame = MakeFrame(width, height);
    RECT client = {0, 0, width, height};
    m_view.Create(m_frame, client, WS_CHILD | WS_VISIBLE | style, 1);
    m_doc->AddView(&m_view);
    m_view.OnInitialUpdate();
    Repaint(true);
}

ViewHarness::~ViewHarness()
{
    // The document drops its pointer to the view before the window goes, and is itself released
    // last.
    m_doc->RemoveView(&m_view);
    m_view.DestroyWindow();
    if (m_frame)
        DestroyWindow(m_frame);
    m_doc->ExternalRelease();
}

void ViewHarness::Pump()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void ViewHarness::Repaint(bool all)
{
    if (all)
        m_view.InvalidateAll();
    else
        InvalidateRect(Window(), nullptr, FALSE);
    UpdateWindow(Window());
    // GDI batches drawing calls; flushing makes the pixels final before a test reads them.
    GdiFlush();
}

void ViewHarness::Grab(DibCanvas& canvas) const
{
    RECT client;
    GetClientRect(Window(), &client);
    HDC dc = GetDC(Window());
    BitBlt(canvas.dc(), 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(Window(), dc);
    canvas.ClearAlpha();
}

void ViewHarness::Render(DibCanvas& canvas)
{
    CDC dc;
    dc.Attach(canvas.dc());
    const int saved = dc.SaveDC();
    m_view.OnPrepareDC(&dc);
    m_view.DrawPicture(&dc);
    dc.RestoreDC(saved);
    dc.Detach();
    canvas.ClearAlpha();
}

POINT ViewHarness::ToClient(POINT logical)
{
    CDC dc;
    dc.Attach(GetDC(Window()));
    m_view.OnPrepareDC(&dc);
    dc.LPtoDP(&logical, 1);
    // Detach hands the DC back, so it is released once and not also deleted by the CDC.
    ReleaseDC(Window(), dc.Detach());
    return logical;
}

POINT ViewHarness::ToLogical(POINT client)
{
    CDC dc;
    dc.Attach(GetDC(Window()));
    m_view.OnPrepareDC(&dc);
    dc.DPtoLP(&client, 1);
    ReleaseDC(Window(), dc.Detach());
    return client;
}
