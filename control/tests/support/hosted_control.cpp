/*
 * Builds a client site, frame and browser around a control, feeds it parameters, and drives it
 * through its OLE interfaces from the test's own thread. A page window comes first: its
 * constructor initialises OLE, and its handle is what the control is placed in. Window messages
 * are dispatched while PumpUntil runs, so waiting for a state is also what lets the control get
 * there. Events return through a connection point to a sink that notes ready states and calls the
 * test's listener. Pictures are judged by drawing or blitting into a white bitmap and looking for
 * pixels that are no longer white.
 */
#include "hosted_control.h"

#include "lm_ctrl_property_cache.h"
#include "object_site.h"
#include "property_bag.h"
#include "view/lm_view_cgm.h"
#include "view/main_frame.h"
#include "web_browser.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Constructed during static initialisation, so the application object is there before any test
// body creates a control.
CommLMApp theApp;

const char kPageClass[] = "HostedControlPage";

// The function-local static runs the lambda on the first call alone. Registering the same window
// class a second time would fail.
void StartOnce()
{
    static const bool started = [] {
        OleInitialize(nullptr);
        WNDCLASSA cls = {};
        cls.lpfnWndProc = DefWindowProcA;
        cls.hInstance = GetModuleHandleA(nullptr);
        // White matches what Image counts as empty, so bare page area is not taken for ink.
        cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        cls.lpszClassName = kPageClass;
        return RegisterClassA(&cls) != 0;
    }();
    (void)started;
}

}  // namespace

namespace hosted {

// Widens character by character with no code page conversion, so it is meant for ASCII text such
// as urls and names.
std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

std::string HttpBase()
{
    // Without the variable the port becomes 0, which keeps the address well formed though no
    // server can be reached there.
    const char* port = std::getenv("CGM_HTTP_PORT");
    return std::string("http://127.0.0.1:") + (port ? port : "0") + "/";
}

std::string PageUrl()
{
    return HttpBase() + "page.htm";
}

std::string ServedFile(const char* name)
{
    const char* dir = std::getenv("CGM_HTTP_DIR");
    return std::string(dir ? dir : "") + "/" + name;
}

// The condition is tested before the clock, so one that already holds succeeds even with ms at 0.
// One message is handled per turn. The time limit is looked at between messages and does not
// interrupt a handler.
bool PumpUntil(const std::function<bool()>& done, DWORD ms)
{
    DWORD end = GetTickCount() + ms;
    while (!done()) {
        if (GetTickCount() > end)
            return false;
        MSG message;
        // Peeking does not block on an empty queue, as GetMessage would, so the time limit still
        // works when nothing arrives.
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        } else {
            Sleep(5);
        }
    }
    return true;
}

void Pump(DWORD ms)
{
    // The condition is never met, so this runs for the whole time and the false result means
    // nothing.
    PumpUntil([] { return false; }, ms);
}

PageWindow::PageWindow(bool shown, SIZE size)
{
    StartOnce();
    // A hidden window just needs to be roomy enough, so its frame is allowed for with fixed
    // margins.
    if (!shown) {
        m_window = CreateWindowExA(0, kPageClass, "page", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, size.cx + 20,
                                   size.cy + 40, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        return;
    }
    RECT outer = {0, 0, size.cx, size.cy};
    // Grows the rectangle so that the client area, not the outer window, has the wanted size. Left
    // and top become negative: with borders of 8, a width of 400 turns into -8 to 408, and right
    // minus left gives 416.
    AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
    m_window = CreateWindowExA(WS_EX_TOPMOST, kPageClass, "page", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE,
                               0, 0, outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    // Lets the new window get its first messages and paint before anything is captured from it.
    Pump(50);
}

PageWindow::~PageWindow()
{
    if (m_window)
        DestroyWindow(m_window);
}

// Records the ready state each change shows and hands every event to the
// test's listener.
class HostedControl::Events final : public IDispatch {
public:
    // Starts with one reference, which belongs to HostedControl and is given back in its
    // destructor.
    explicit Events(CLmCtrl* control) : m_control(control) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        // The connection point asks the sink for its own event interface, so that id must be
        // answered too or Advise fails.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, DIID_DLumenoEvents)) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is copied first because the member is gone after the delete.
        ULONG count = --m_references;
        if (count == 0)
            delete this;
        return count;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                     UINT*) override
    {
        // No C++ exception may cross the COM call, so whatever the listener throws is turned into
        // a failure code. The ready state is read during the call itself, which catches states
        // that have already passed by the next pump.
        try {
            if (id == DISPID_READYSTATECHANGE)
                states.push_back(m_control->GetReadyState());
            if (listener)
                listener(id, params);
        } catch (...) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }
    std::vector<long> states;
    std::function<void(DISPID, DISPPARAMS*)> listener;

private:
    ULONG m_references = 1;
    CLmCtrl* m_control;
};

// The order matters: the site is set and the sink connected before Load, so the control knows its
// page while reading parameters and the state changes made by loading are recorded.
HostedControl::HostedControl(HWND page, const std::string& pageUrl, const Params& params, BrowserOwner* owner,
                             SIZE size)
    : m_page(page), m_place{0, 0, size.cx, size.cy}
{
    m_frame = new InPlaceFrame(page);
    m_browser = new WebBrowser(owner);
    m_site = new ObjectSite(page, m_place, m_frame, m_browser, Wide(pageUrl));
    control = new CLmCtrl;
    // Not add-ref'd: it shares the reference the control was created with, and the destructor's
    // ole->Release gives that one back.
    ole = static_cast<IOleObject*>(control);
    ole->SetClientSite(m_site);
    m_events = new Events(control);
    IConnectionPoint* point = nullptr;
    // If this fails, m_point stays null and Close skips the disconnection.
    if (SUCCEEDED(control->FindConnectionPoint(DIID_DLumenoEvents, &point))) {
        point->Advise(m_events, &m_cookie);
        m_point = point;
    }
    auto* bag = new ParamBag(params);
    // The result is kept for the test to judge, since a constructor cannot return it.
    loaded = control->Load(bag, nullptr);
    bag->Release();
}

HostedControl::~HostedControl()
{
    // Disconnects everything first, so the releases below drop references to objects that are no
    // longer calling each other.
    Close();
    m_events->Release();
    ole->Release();
    m_site->Release();
    m_frame->Release();
    m_browser->Release();
}

void HostedControl::Close()
{
    if (m_closed)
        return;
    // Set before the calls below, so a second Close, including the destructor's, does nothing.
    m_closed = true;
    if (m_point) {
        // The sink goes first, so events fired while closing do not reach a listener that may
        // refer to locals of the test.
        m_point->Unadvise(m_cookie);
        m_point->Release();
        m_point = nullptr;
    }
    ole->Close(OLECLOSE_NOSAVE);
    ole->SetClientSite(nullptr);
    m_site->Detach();
}

HRESULT HostedControl::Activate()
{
    return ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, m_site, 0, m_page, &m_place);
}

bool HostedControl::WaitReady(DWORD ms)
{
    return PumpUntil([this] { return control->GetReadyState() == READYSTATE_COMPLETE; }, ms);
}

bool HostedControl::Show()
{
    // Exactly S_OK is wanted; S_FALSE counts as a failure here, although SUCCEEDED would accept
    // it.
    if (Activate() != S_OK || !WaitReady())
        return false;
    // Gives messages still queued after completion, such as layout and painting, time to be
    // handled.
    Pump(100);
    return View() != nullptr;
}

HRESULT HostedControl::Call(const wchar_t* name, const VARIANT* argument) const
{
    IDispatch* dispatch = Dispatch();
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    // The name is resolved at run time as a script engine does it, so an unknown method shows up
    // as the returned failure code.
    const HRESULT status = dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(status))
        return status;
    // A null argument gives a count of 0, so the null pointer is not read.
    DISPPARAMS params = {const_cast<VARIANT*>(argument), nullptr, argument ? 1u : 0u, 0};
    return dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
}

std::vector<long>& HostedControl::ReadyStates()
{
    return m_events->states;
}

void HostedControl::OnEvent(std::function<void(DISPID, DISPPARAMS*)> listener)
{
    m_events->listener = std::move(listener);
}

HWND HostedControl::FrameWindow() const
{
    // Searches by window title; the class is left open.
    return FindWindowExA(control->GetSafeHwnd(), nullptr, nullptr, "MainFrame");
}

HWND HostedControl::FrameChild(UINT id) const
{
    HWND frame = FrameWindow();
    return frame ? GetDlgItem(frame, id) : nullptr;
}

CMainFrame* HostedControl::Frame() const
{
    // Null when there is no frame yet or it is of another class, which View relies on.
    return dynamic_cast<CMainFrame*>(control->GetFrame());
}

CLmViewCgm* HostedControl::View() const
{
    return Frame() ? dynamic_cast<CLmViewCgm*>(Frame()->GetActiveView()) : nullptr;
}

void HostedControl::Redraw() const
{
    HWND view = PictureWindow();
    InvalidateRect(view, nullptr, FALSE);
    // Sends the paint message directly instead of waiting for the queue, so the drawing is done on
    // return.
    UpdateWindow(view);
    GdiFlush();
}

RECT Image::InkBounds() const
{
    // Starts inside out, so without ink right stays below left. Right and bottom are exclusive: a
    // single inked pixel at (10, 20) gives 10, 20, 11, 21.
    RECT box = {width, height, -1, -1};
    for (int y = kEdge; y < height - kEdge; ++y)
        for (int x = kEdge; x < width - kEdge; ++x)
            if (Inked(x, y)) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

int Image::InkCount() const
{
    int count = 0;
    for (int y = kEdge; y < height - kEdge; ++y)
        for (int x = kEdge; x < width - kEdge; ++x)
            count += Inked(x, y) ? 1 : 0;
    return count;
}

Image Capture(int width, int height, const std::function<void(HDC)>& draw)
{
    Image image;
    image.width = width;
    image.height = height;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // The negative height makes the top row come first, which is what indexing by y * width + x
    // expects.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // A size of zero ends up here as well, and the result is an image of 0 by 0 with no pixels.
    if (!bitmap) {
        DeleteDC(dc);
        image.width = image.height = 0;
        return image;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    draw(dc);
    // GDI may batch its calls, so they must be finished before the bits are read directly. Rows of
    // 32-bit pixels have no padding, so one copy of width * height takes them all.
    GdiFlush();
    auto* pixel = static_cast<const DWORD*>(bits);
    image.pixels.assign(pixel, pixel + width * height);
    // A bitmap still selected into a context cannot be deleted, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return image;
}

Image CaptureWindow(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    return Capture(client.right, client.bottom, [&](HDC dc) {
        HDC source = GetDC(window);
        BitBlt(dc, 0, 0, client.right, client.bottom, source, 0, 0, SRCCOPY);
        ReleaseDC(window, source);
    });
}

ControlPageTest::ControlPageTest(bool shown, SIZE size) : m_shown(shown), m_size(size), m_install(CGM_STAGING_DIR) {}

void ControlPageTest::SetUp()
{
    // The cache belongs to the process, so entries of an earlier test would otherwise reach this
    // one.
    PropertyCache::Clear();
    m_page = std::make_unique<PageWindow>(m_shown, m_size);
    ASSERT_NE(nullptr, Page());
}

void ControlPageTest::TearDown()
{
    // The test body has ended by now, so controls that were its locals are closed before their
    // page window is destroyed.
    m_page.reset();
}

}  // namespace hosted
