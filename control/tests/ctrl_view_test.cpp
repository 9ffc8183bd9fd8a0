// The control's frame and picture window on a page: a corpus drawing served
// over http from 127.0.0.1 (http_serve.sh), the control activated in place
// in a shown window, and the pixels of its picture window read back by a
// blit from the window.
#include "document/link_uri.h"
#include "document/lm_doc_cgm.h"
#include "document/webcgm/view_requests.h"
#include "install_path_scope.h"
#include "lm_ctrl.h"
#include "lm_ctrl_property_cache.h"
#include "object_site.h"
#include "property_bag.h"
#include "view/lm_view_cgm.h"
#include "view/main_frame.h"
#include "web_browser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

CommLMApp theApp;

constexpr int kPageWidth = 400;
constexpr int kPageHeight = 300;

std::string HttpBase()
{
    const char* port = std::getenv("CGM_HTTP_PORT");
    return std::string("http://127.0.0.1:") + (port ? port : "0") + "/";
}

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

template <typename F>
bool PumpUntil(F done, DWORD ms)
{
    DWORD end = GetTickCount() + ms;
    while (!done()) {
        if (GetTickCount() > end)
            return false;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(5);
    }
    return true;
}

void Pump(DWORD ms)
{
    PumpUntil([] { return false; }, ms);
}

// The page's browser: keeps what it is asked to navigate to.
class RecordingBrowser : public BrowserOwner {
public:
    struct Call {
        std::string url;
        std::string target;
    };
    void Navigate(const std::wstring& url, const std::wstring& target, long) override
    {
        calls.push_back({std::string(url.begin(), url.end()), std::string(target.begin(), target.end())});
    }
    std::wstring LocationUrl() const override { return Wide(HttpBase() + "page.htm"); }
    std::wstring LocationName() const override { return L"page"; }
    IDispatch* Document() override { return nullptr; }
    HWND Window() const override { return nullptr; }

    std::vector<Call> calls;
};

// One control with a drawing, activated in place over the page window.
class Hosted {
public:
    Hosted(HWND window, const std::string& src, BrowserOwner* owner = nullptr) : m_window(window)
    {
        RECT place = {0, 0, kPageWidth, kPageHeight};
        m_frame = new InPlaceFrame(window);
        m_browser = new WebBrowser(owner);
        m_site = new ObjectSite(window, place, m_frame, m_browser, Wide(HttpBase() + "page.htm"));
        control = new CLmCtrl;
        ole = static_cast<IOleObject*>(control);
        ole->SetClientSite(m_site);
        auto* bag = new ParamBag({{"src", src}});
        control->Load(bag, nullptr);
        bag->Release();
    }
    ~Hosted()
    {
        ole->Close(OLECLOSE_NOSAVE);
        ole->SetClientSite(nullptr);
        ole->Release();
        m_site->Detach();
        m_site->Release();
        m_frame->Release();
        m_browser->Release();
    }
    bool Show()
    {
        RECT place = {0, 0, kPageWidth, kPageHeight};
        if (ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, m_site, 0, m_window, &place) != S_OK)
            return false;
        if (!PumpUntil([this] { return control->GetReadyState() == READYSTATE_COMPLETE; }, 20000))
            return false;
        Pump(100);
        return View() != nullptr;
    }
    CMainFrame* Frame() const { return dynamic_cast<CMainFrame*>(control->GetFrame()); }
    CLmViewCgm* View() const { return Frame() ? dynamic_cast<CLmViewCgm*>(Frame()->GetActiveView()) : nullptr; }
    HWND FrameChild(UINT id) const { return GetDlgItem(Frame()->m_hWnd, id); }
    void Redraw() const
    {
        InvalidateRect(View()->m_hWnd, nullptr, FALSE);
        UpdateWindow(View()->m_hWnd);
        GdiFlush();
    }

    CLmCtrl* control;
    IOleObject* ole;

private:
    HWND m_window;
    InPlaceFrame* m_frame;
    WebBrowser* m_browser;
    ObjectSite* m_site;
};

// A 32-bit top-down image and what of it is not white, leaving out the
// edge where the window's image has its outline.
struct Image {
    static constexpr int kEdge = 2;
    int width = 0;
    int height = 0;
    std::vector<DWORD> pixels;

    bool Inked(int x, int y) const { return (pixels[y * width + x] & 0xFFFFFF) != 0xFFFFFF; }
    RECT InkBounds() const
    {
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
    int InkCount() const
    {
        int count = 0;
        for (int y = kEdge; y < height - kEdge; ++y)
            for (int x = kEdge; x < width - kEdge; ++x)
                count += Inked(x, y) ? 1 : 0;
        return count;
    }
};

// Draws into a white DIB section of the size and keeps its pixels.
template <typename F>
Image Capture(int width, int height, F draw)
{
    Image image;
    image.width = width;
    image.height = height;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    draw(dc);
    GdiFlush();
    auto* pixel = static_cast<const DWORD*>(bits);
    image.pixels.assign(pixel, pixel + width * height);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return image;
}

// What the picture window shows, blitted from its window.
Image Shown(const Hosted& hosted)
{
    hosted.Redraw();
    HWND view = hosted.View()->m_hWnd;
    RECT client;
    GetClientRect(view, &client);
    return Capture(client.right, client.bottom, [&](HDC dc) {
        HDC window = GetDC(view);
        BitBlt(dc, 0, 0, client.right, client.bottom, window, 0, 0, SRCCOPY);
        ReleaseDC(view, window);
    });
}

// The process's GDI objects: the system's count, or, where it has none,
// the handles that name an object.
int LiveGdiObjects()
{
    const DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (counted > 0)
        return int(counted);
    int live = 0;
    for (UINT_PTR index = 1; index < 0x10000; ++index)
        live += GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0;
    return live;
}

SCROLLINFO BarInfo(HWND bar)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(bar, SB_CTL, &info);
    return info;
}

class CtrlViewTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        OleInitialize(nullptr);
        WNDCLASSA cls = {};
        cls.lpfnWndProc = DefWindowProcA;
        cls.hInstance = GetModuleHandleA(nullptr);
        cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        cls.lpszClassName = "CtrlViewTestPage";
        RegisterClassA(&cls);
    }
    void SetUp() override
    {
        PropertyCache::Clear();
        RECT outer = {0, 0, kPageWidth, kPageHeight};
        AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
        m_window = CreateWindowExA(WS_EX_TOPMOST, "CtrlViewTestPage", "page",
                                   WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, outer.right - outer.left,
                                   outer.bottom - outer.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(nullptr, m_window);
        Pump(50);
    }
    void TearDown() override { DestroyWindow(m_window); }
    HWND m_window = nullptr;
    InstallPathScope m_install{CGM_STAGING_DIR};
};

TEST_F(CtrlViewTest, TheFrameShowsTheCgmViewBetweenItsOwnBarsAndToolbar)
{
    Hosted hosted(m_window, "plain.cgm");
    ASSERT_TRUE(hosted.Show());
    CLmViewCgm* view = hosted.View();
    EXPECT_EQ(view->m_hWnd, hosted.FrameChild(0xE900));
    EXPECT_NE(nullptr, hosted.FrameChild(0xE800));
    EXPECT_EQ(hosted.control->GetDocument(), view->GetDocument());
    EXPECT_EQ(static_cast<PictureWindowLink*>(view), hosted.Frame()->GetPictureWindow());
    // The window has no bars of its own: the frame's take its scrolling.
    LONG style = GetWindowLongA(view->m_hWnd, GWL_STYLE);
    EXPECT_EQ(0, style & (WS_HSCROLL | WS_VSCROLL));
}

TEST_F(CtrlViewTest, TheFitShownIsTheFiltersRenderScaled)
{
    Hosted hosted(m_window, "plain.cgm");
    ASSERT_TRUE(hosted.Show());
    Image shown = Shown(hosted);
    ASSERT_GT(shown.width, 100);
    HENHMETAFILE metafile = hosted.control->GetDocument()->GetMetafile();
    ASSERT_NE(nullptr, metafile);
    // The filter's render fitted into the same client, centred, aspect kept.
    RECT picture = hosted.control->GetDocument()->GetPictureRect();
    double pw = picture.right - picture.left;
    double ph = picture.bottom - picture.top;
    ASSERT_GT(pw, 0);
    ASSERT_GT(ph, 0);
    double scale = std::min(shown.width / pw, shown.height / ph);
    int w = static_cast<int>(pw * scale);
    int h = static_cast<int>(ph * scale);
    Image own = Capture(shown.width, shown.height, [&](HDC dc) {
        RECT target = {(shown.width - w) / 2, (shown.height - h) / 2, 0, 0};
        target.right = target.left + w;
        target.bottom = target.top + h;
        PlayEnhMetaFile(dc, metafile, &target);
    });
    RECT a = shown.InkBounds();
    RECT b = own.InkBounds();
    ASSERT_GE(b.right, 0) << "the filter's render is blank";
    EXPECT_NEAR(a.left, b.left, 3);
    EXPECT_NEAR(a.top, b.top, 3);
    EXPECT_NEAR(a.right, b.right, 3);
    EXPECT_NEAR(a.bottom, b.bottom, 3);
    double ratio = static_cast<double>(shown.InkCount()) / own.InkCount();
    EXPECT_NEAR(1.0, ratio, 0.1);
}

TEST_F(CtrlViewTest, TheFramesBarsTrackAScriptZoom)
{
    Hosted hosted(m_window, "plain.cgm");
    ASSERT_TRUE(hosted.Show());
    HWND horizontal = hosted.FrameChild(0xEA00);
    HWND vertical = hosted.FrameChild(0xEA10);
    ASSERT_NE(nullptr, horizontal);
    ASSERT_NE(nullptr, vertical);
    EXPECT_FALSE(IsWindowEnabled(horizontal));
    RECT picture = hosted.control->GetDocument()->GetPictureRect();
    LONG w = picture.right - picture.left;
    LONG h = picture.bottom - picture.top;
    // A quarter of the picture's width and height around its centre.
    ScriptZoomRequest request;
    request.rect = {picture.left + w * 3 / 8, picture.top + h * 3 / 8, picture.left + w * 5 / 8,
                    picture.top + h * 5 / 8};
    hosted.control->GetDocument()->UpdateAllViews(nullptr, kHintScriptZoom, &request);
    Pump(50);
    for (HWND bar : {horizontal, vertical}) {
        EXPECT_TRUE(IsWindowEnabled(bar));
        SCROLLINFO info = BarInfo(bar);
        ASSERT_GT(info.nPage, 0u);
        // The rectangle fills the window along one side at least: the page
        // is half the range or less, the thumb about the middle.
        double range = info.nMax - info.nMin + 1.0;
        EXPECT_GT(range / info.nPage, 1.5);
        double middle = (info.nPos + info.nPage / 2.0) / range;
        EXPECT_NEAR(0.5, middle, 0.1);
    }
    hosted.control->GetDocument()->UpdateAllViews(nullptr, kHintScriptRedraw, nullptr);
    hosted.View()->OnHome();
    Pump(50);
    EXPECT_FALSE(IsWindowVisible(horizontal) && IsWindowEnabled(horizontal));
}

TEST_F(CtrlViewTest, RedrawsLeaveTheGdiObjectCountAsItWas)
{
    Hosted hosted(m_window, "plain.cgm");
    ASSERT_TRUE(hosted.Show());
    CLmDocCgm* document = hosted.control->GetDocument();
    document->UpdateAllViews(nullptr, kHintScriptRedraw, nullptr);
    const int before = LiveGdiObjects();
    ASSERT_GT(before, 0);
    for (int i = 0; i < 100; ++i)
        document->UpdateAllViews(nullptr, kHintScriptRedraw, nullptr);
    EXPECT_EQ(before, LiveGdiObjects());
}

TEST_F(CtrlViewTest, TheDocumentsLinksNavigateThroughTheControlsBrowser)
{
    RecordingBrowser browser;
    Hosted hosted(m_window, "plain.cgm", &browser);
    ASSERT_TRUE(hosted.Show());
    struct Case {
        const char* uri;
        const char* behaviour;
        std::string url;  // as the control passes it on; empty: not navigated
        const char* target;
    } cases[] = {
        {"other.htm", "_blank", "other.htm", "_blank"},
        {"other.htm", "", "other.htm", "_self"},
        {"second.cgm#pictseqno(2)", "", "second.cgm", "_self"},
        {"javascript:alert(1)", "_blank", "", ""},
        {"#id(nothing)", "", "", ""},
    };
    for (const Case& c : cases) {
        browser.calls.clear();
        CLmLinkUri link(c.uri, "", c.behaviour);
        hosted.control->GetDocument()->FollowLink(&link);
        if (c.url.empty()) {
            EXPECT_TRUE(browser.calls.empty()) << c.uri;
            continue;
        }
        ASSERT_EQ(1u, browser.calls.size()) << c.uri;
        EXPECT_EQ(c.url, browser.calls[0].url) << c.uri;
        EXPECT_EQ(c.target, browser.calls[0].target) << c.uri;
    }
}

}  // namespace
