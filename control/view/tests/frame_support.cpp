/*
 * Builds a real CMainFrame inside a host window and records what reaches its control and its view,
 * so tests can compare the traffic. The FrameBench constructor sizes the host and hands the frame
 * its recording control; Create then makes the frame's window with a RecordingPictureWindow as its
 * view. RectOf needs that window, so Create must succeed first. The host is shared by the benches
 * of the process, while the frame belongs to one bench.
 */
#include "frame_support.h"

IMPLEMENT_DYNCREATE(RecordingPictureWindow, CView)

LRESULT RecordingCtrl::SendControlMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The text is copied during the call, so the record does not depend on the sender's buffer
    // afterwards. With a null lParam it stays empty and wParam alone identifies the message.
    ControlMessage record = {message, wParam, ""};
    if (message == WM_SETMESSAGESTRING && lParam)
        record.text = reinterpret_cast<const char*>(lParam);
    messages.push_back(record);
    return 0;
}

LRESULT RecordingPictureWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Recorded before CView handles the message, so anything sent during that handling is listed
    // after it.
    if (message == WM_HSCROLL || message == WM_VSCROLL || message == WM_MENUSELECT || message == WM_SIZE)
        received.push_back({message, wParam, lParam});
    return CView::WindowProc(message, wParam, lParam);
}

namespace {
// One visible window for every bench of the process, left to the process's
// exit: destroying a shown top-level window costs Wine about 2 s under Xvfb.
HWND SharedHost()
{
    static HWND host = [] {
        WNDCLASSA cls = {};
        cls.lpfnWndProc = DefWindowProcA;
        cls.hInstance = GetModuleHandleA(nullptr);
        cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        cls.lpszClassName = "FrameBenchHost";
        RegisterClassA(&cls);
        return CreateWindowExA(0, "FrameBenchHost", "control", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN,
                               20, 20, 100, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    }();
    return host;
}
}  // namespace

FrameBench::FrameBench(int width, int height) : m_frame(new CMainFrame), m_host(SharedHost())
{
    RECT outer = {0, 0, width, height};
    // Width and height are meant for the client area. Adjusting moves left and top below zero, so
    // the outer size is a difference of edges.
    AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
    SetWindowPos(m_host, nullptr, 20, 20, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    m_frame->SetCtrl(&m_ctrl);
}

FrameBench::~FrameBench()
{
    // The frame goes while the control and document it was given still exist; pumping then keeps
    // its leftover messages from the next bench.
    m_frame.reset();
    PumpMessages();
}

bool FrameBench::Create()
{
    RECT client;
    GetClientRect(m_host, &client);
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(RecordingPictureWindow);
    context.m_pCurrentDoc = &m_document;
    if (!m_frame->Create("MainFrame", WS_CHILD | WS_CLIPSIBLINGS, client, m_host, 0, &context))
        return false;
    m_frame->InitialUpdateFrame(&m_document, true);
    UpdateWindow(m_host);
    PumpMessages();
    return true;
}

RECT FrameBench::RectOf(HWND window) const
{
    RECT rect;
    GetWindowRect(window, &rect);
    MapWindowPoints(nullptr, m_frame->m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void PumpMessages()
{
    MSG message;
    // PeekMessageA does not wait, so this returns once the queue is empty.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}
