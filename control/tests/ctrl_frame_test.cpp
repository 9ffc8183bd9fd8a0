// What the control asks of its frame and picture window: the bars shown
// and hidden, the red-liner button, the view's snapshot in what the
// control saves and draws for its container, and the fragment of src
// applied once the drawing is in. A corpus drawing with structures is
// served over http from 127.0.0.1 (http_serve.sh).
#include "document/aps.h"
#include "document/lm_doc_cgm.h"
#include "document/pic.h"
#include "document/webcgm/view_requests.h"
#include "install_path_scope.h"
#include "lm_ctrl.h"
#include "lm_ctrl_property_cache.h"
#include "object_site.h"
#include "property_bag.h"
#include "view/lm_view_cgm.h"
#include "view/main_frame.h"
#include "web_browser.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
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

class Hosted {
public:
    Hosted(HWND window, const std::string& src) : m_window(window)
    {
        RECT place = {0, 0, kPageWidth, kPageHeight};
        m_frame = new InPlaceFrame(window);
        m_browser = new WebBrowser(nullptr);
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
        return View() != nullptr && control->GetDocument() && control->GetDocument()->GetMetafile();
    }
    CMainFrame* Frame() const { return dynamic_cast<CMainFrame*>(control->GetFrame()); }
    CLmViewCgm* View() const { return Frame() ? dynamic_cast<CLmViewCgm*>(Frame()->GetActiveView()) : nullptr; }
    HWND FrameChild(UINT id) const { return GetDlgItem(Frame()->m_hWnd, id); }
    // A script method of the control by name, with an optional short argument.
    HRESULT Call(const char* name, const short* argument = nullptr)
    {
        IDispatch* dispatch = control->GetIDispatch(false);
        std::wstring wide = Wide(name);
        LPOLESTR names = &wide[0];
        DISPID id = 0;
        HRESULT status = dispatch->GetIDsOfNames(IID_NULL, &names, 1, 0, &id);
        if (FAILED(status))
            return status;
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_I2;
        value.iVal = argument ? *argument : 0;
        DISPPARAMS params = {argument ? &value : nullptr, nullptr, argument ? 1u : 0u, 0};
        return dispatch->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    }
    // A saved number parameter.
    std::map<std::string, double> SavedNumbers()
    {
        auto* bag = new ParamBag({});
        control->Save(bag, FALSE, TRUE);
        std::map<std::string, double> values;
        for (const char* name : {"vpOrgFactorX", "vpOrgFactorY", "vpExtFactorX", "vpExtFactorY", "vpLeft", "vpTop",
                                 "vpRight", "vpBottom", "vpOrgX", "vpOrgY", "picWidth", "picHeight"}) {
            VARIANT value;
            VariantInit(&value);
            value.vt = VT_BSTR;
            std::wstring wide = Wide(name);
            if (SUCCEEDED(bag->Read(wide.c_str(), &value, nullptr)) &&
                SUCCEEDED(VariantChangeTypeEx(&value, &value, 0x409, 0, VT_R8)))
                values[name] = value.dblVal;
            VariantClear(&value);
        }
        bag->Release();
        return values;
    }

    CLmCtrl* control;
    IOleObject* ole;

private:
    HWND m_window;
    InPlaceFrame* m_frame;
    WebBrowser* m_browser;
    ObjectSite* m_site;
};

// A window's rectangle in its parent's client coordinates.
RECT PlaceInParent(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool Visible(HWND window)
{
    return window && (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE);
}

// A 32-bit top-down image.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<DWORD> pixels;
};

class Canvas {
public:
    Canvas(int width, int height)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
        m_old = SelectObject(m_dc, m_bitmap);
        RECT all = {0, 0, width, height};
        FillRect(m_dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        m_image.width = width;
        m_image.height = height;
    }
    ~Canvas()
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    HDC Dc() const { return m_dc; }
    const Image& Read()
    {
        GdiFlush();
        auto* bits = static_cast<const DWORD*>(m_bits);
        m_image.pixels.assign(bits, bits + m_image.width * m_image.height);
        for (DWORD& pixel : m_image.pixels)
            pixel &= 0xFFFFFF;
        return m_image;
    }

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    void* m_bits = nullptr;
    Image m_image;
};

// What the picture window shows, blitted from its window.
Image Shown(HWND view)
{
    RECT client;
    GetClientRect(view, &client);
    Canvas canvas(client.right, client.bottom);
    HDC window = GetDC(view);
    BitBlt(canvas.Dc(), 0, 0, client.right, client.bottom, window, 0, 0, SRCCOPY);
    ReleaseDC(view, window);
    return canvas.Read();
}

// What the control draws for its container into a rectangle of that size.
Image DrawnForContainer(CLmCtrl* control, int width, int height)
{
    Canvas canvas(width, height);
    RECTL bounds = {0, 0, width, height};
    IViewObject* view = nullptr;
    if (SUCCEEDED(control->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view)))) {
        view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, canvas.Dc(), &bounds, nullptr, nullptr, 0);
        view->Release();
    }
    return canvas.Read();
}

bool Inked(DWORD pixel)
{
    return pixel != 0xFFFFFF;
}

// Of the pixels either image inks, the share both ink, leaving out a band
// of `edge` pixels on each side where the window draws its outline.
double InkOverlap(const Image& a, const Image& b, int edge)
{
    if (a.width != b.width || a.height != b.height)
        return 0;
    long either = 0;
    long both = 0;
    for (int y = edge; y < a.height - edge; ++y)
        for (int x = edge; x < a.width - edge; ++x) {
            bool inA = Inked(a.pixels[y * a.width + x]);
            bool inB = Inked(b.pixels[y * b.width + x]);
            either += inA || inB;
            both += inA && inB;
        }
    return either ? static_cast<double>(both) / either : 0;
}

// The view zoomed to the middle quarter of the picture, as a script would.
void ZoomToCentre(Hosted& hosted)
{
    CLmDocCgm* document = hosted.control->GetDocument();
    const RECT picture = document->GetPictureRect();
    const LONG w = picture.right - picture.left;
    const LONG h = picture.bottom - picture.top;
    ScriptZoomRequest request;
    request.rect = {picture.left + w * 3 / 8, picture.top + h * 3 / 8, picture.left + w * 5 / 8,
                    picture.top + h * 5 / 8};
    document->UpdateAllViews(nullptr, kHintScriptZoom, &request);
    Pump(100);
}

class CtrlFrameTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        OleInitialize(nullptr);
        WNDCLASSA cls = {};
        cls.lpfnWndProc = DefWindowProcA;
        cls.hInstance = GetModuleHandleA(nullptr);
        cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        cls.lpszClassName = "CtrlFrameTestPage";
        RegisterClassA(&cls);
    }
    void SetUp() override
    {
        PropertyCache::Clear();
        RECT outer = {0, 0, kPageWidth, kPageHeight};
        AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
        m_window = CreateWindowExA(WS_EX_TOPMOST, "CtrlFrameTestPage", "page",
                                   WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, outer.right - outer.left,
                                   outer.bottom - outer.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(nullptr, m_window);
        Pump(50);
    }
    void TearDown() override { DestroyWindow(m_window); }
    HWND m_window = nullptr;
    InstallPathScope m_install{CGM_STAGING_DIR};
};

TEST_F(CtrlFrameTest, HiddenBarsGiveThePaneTheFrameAndShownOnesTakeTheirRoomBack)
{
    Hosted hosted(m_window, "plain.cgm");
    ASSERT_TRUE(hosted.Show());
    // The whole picture: the view needs no scroll bar, so none comes back.
    HWND pane = hosted.View()->m_hWnd;
    HWND toolbar = hosted.Frame()->GetToolBar().m_hWnd;
    const RECT withBars = PlaceInParent(pane);
    ASSERT_TRUE(Visible(toolbar));
    const short hide = 0;
    ASSERT_EQ(S_OK, hosted.Call("showLumenoBars", &hide));
    for (UINT id : {AFX_IDW_SIZE_BOX, AFX_IDW_HSCROLL_FIRST, AFX_IDW_VSCROLL_FIRST})
        EXPECT_FALSE(Visible(hosted.FrameChild(id))) << id;
    EXPECT_FALSE(Visible(toolbar));
    RECT frameClient;
    GetClientRect(hosted.Frame()->m_hWnd, &frameClient);
    EXPECT_TRUE(SameRect(frameClient, PlaceInParent(pane)));
    const short show = 1;
    ASSERT_EQ(S_OK, hosted.Call("showLumenoBars", &show));
    // The bars' room comes back; which bars the picture needs, the view
    // decides on the size change.
    EXPECT_TRUE(Visible(toolbar));
    EXPECT_TRUE(SameRect(withBars, PlaceInParent(pane)));
}

TEST_F(CtrlFrameTest, TheRedLinerButtonComesPressedWithItsBarAndGoesDisabled)
{
    Hosted hosted(m_window, "plain.cgm");
    ASSERT_TRUE(hosted.Show());
    CCustToolBar& toolbar = hosted.Frame()->GetToolBar();
    auto commands = [&toolbar] {
        std::vector<UINT> all;
        for (int i = 0; i < toolbar.GetCount(); ++i) {
            UINT id = 0;
            UINT style = 0;
            int image = 0;
            toolbar.GetButtonInfo(i, id, style, image);
            all.push_back(id);
        }
        return all;
    };
    // The frame starts without the red-liner buttons.
    ASSERT_LT(toolbar.CommandToIndex(32803), 0);

    ASSERT_EQ(S_OK, hosted.Call("enable_rl_bar"));
    const int button = toolbar.CommandToIndex(32803);
    ASSERT_GE(button, 0);
    EXPECT_GE(toolbar.CommandToIndex(32794), 0);
    UINT id = 0;
    UINT style = 0;
    int image = 0;
    toolbar.GetButtonInfo(button, id, style, image);
    EXPECT_NE(0u, style & TBBS_PRESSED);
    EXPECT_EQ(0u, style & TBBS_DISABLED);
    const int buttonImage = image;
    const std::vector<UINT> enabled = commands();

    ASSERT_EQ(S_OK, hosted.Call("disable_rl_bar"));
    // The button and the red-liner bar behind it.
    for (UINT command : {32803u, 32794u, 32816u, 32823u})
        EXPECT_LT(toolbar.CommandToIndex(command), 0) << command;
    toolbar.GetButtonInfo(button, id, style, image);
    EXPECT_EQ(static_cast<UINT>(-1), id);
    EXPECT_NE(0u, style & TBBS_DISABLED);
    EXPECT_EQ(buttonImage, image);

    // Enabled again, no other button takes the command.
    ASSERT_EQ(S_OK, hosted.Call("enable_rl_bar"));
    EXPECT_EQ(enabled, commands());
    toolbar.GetButtonInfo(button, id, style, image);
    EXPECT_EQ(32803u, id);
    EXPECT_NE(0u, style & TBBS_PRESSED);
    EXPECT_EQ(0u, style & TBBS_DISABLED);
}

TEST_F(CtrlFrameTest, SavingTakesTheViewsSnapshot)
{
    Hosted hosted(m_window, "plain.cgm");
    ASSERT_TRUE(hosted.Show());
    CLmViewCgm* view = hosted.View();
    ZoomToCentre(hosted);
    std::map<std::string, double> saved = hosted.SavedNumbers();
    EXPECT_FLOAT_EQ(view->GetVpOrgFactorX(), saved["vpOrgFactorX"]);
    EXPECT_FLOAT_EQ(view->GetVpOrgFactorY(), saved["vpOrgFactorY"]);
    EXPECT_FLOAT_EQ(view->GetVpExtFactorX(), saved["vpExtFactorX"]);
    EXPECT_FLOAT_EQ(view->GetVpExtFactorY(), saved["vpExtFactorY"]);
    const SIZE shown = view->GetPictureGeometry().GetRotatedSize();
    EXPECT_EQ(shown.cx, saved["vpOrgX"]);
    EXPECT_EQ(shown.cy, saved["vpOrgY"]);
    // Zoomed in, the window sees part of the picture: the visible rectangle
    // is the window's client in the view's logical units.
    const RECT picture = hosted.control->GetDocument()->GetPictureRect();
    const double width = saved["vpRight"] - saved["vpLeft"];
    const double height = saved["vpBottom"] - saved["vpTop"];
    EXPECT_GT(width, 0);
    EXPECT_LT(width, 0.9 * (picture.right - picture.left));
    RECT client;
    GetClientRect(view->m_hWnd, &client);
    EXPECT_NEAR(static_cast<double>(client.right) / client.bottom, width / height, 0.05);
}

TEST_F(CtrlFrameTest, TheContainerGetsWhatTheViewShowsZoomedIn)
{
    Hosted hosted(m_window, "plain.cgm");
    ASSERT_TRUE(hosted.Show());
    HWND view = hosted.View()->m_hWnd;
    ZoomToCentre(hosted);
    InvalidateRect(view, nullptr, FALSE);
    UpdateWindow(view);
    const Image shown = Shown(view);
    const Image drawn = DrawnForContainer(hosted.control, shown.width, shown.height);
    long inked = 0;
    for (DWORD pixel : drawn.pixels)
        inked += Inked(pixel);
    ASSERT_GT(inked, 100);
    EXPECT_GT(InkOverlap(shown, drawn, 3), 0.8);
}

// The identifier of a structure with a small box of its own, or "".
std::string SmallStructure(CLmDocCgm* document)
{
    CLmApsArray& all = document->GetCurrentPicture()->GetAllAps();
    for (int i = 0; i < all.GetSize(); ++i) {
        RectF box;
        if (!all.GetAt(i)->GetId().IsEmpty() && all.GetAt(i)->GetBoundingBox(box) && box.Width() > 0 &&
            box.Width() < 0.5f)
            return static_cast<const char*>(all.GetAt(i)->GetId());
    }
    return std::string();
}

TEST_F(CtrlFrameTest, SrcSetToAFragmentAloneAppliesItToTheShownDrawing)
{
    Hosted hosted(m_window, "plain.cgm");
    ASSERT_TRUE(hosted.Show());
    CLmDocCgm* document = hosted.control->GetDocument();
    const std::string target = SmallStructure(document);
    ASSERT_FALSE(target.empty());
    IDispatch* dispatch = hosted.control->GetIDispatch(false);
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(Wide("#id(" + target + ")").c_str());
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params = {&value, &named, 1, 1};
    ASSERT_EQ(S_OK, dispatch->Invoke(4, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr));
    VariantClear(&value);
    Pump(100);
    // The same drawing, not loaded again, with the structure highlighted.
    ASSERT_EQ(document, hosted.control->GetDocument());
    CLmAps* aps = document->GetCurrentPicture()->FindApsById(target.c_str());
    ASSERT_NE(nullptr, aps);
    EXPECT_TRUE(aps->IsHighlighted());
}

TEST_F(CtrlFrameTest, AFragmentOfSrcIsAppliedToTheViewOnLoad)
{
    std::string target;
    {
        Hosted plain(m_window, "plain.cgm");
        ASSERT_TRUE(plain.Show());
        target = SmallStructure(plain.control->GetDocument());
        CLmApsArray& all = plain.control->GetDocument()->GetCurrentPicture()->GetAllAps();
        for (int i = 0; i < all.GetSize(); ++i)
            ASSERT_FALSE(all.GetAt(i)->IsHighlighted());
    }
    ASSERT_FALSE(target.empty());
    Hosted linked(m_window, "plain.cgm#id(" + target + ")");
    ASSERT_TRUE(linked.Show());
    CLmApsArray& all = linked.control->GetDocument()->GetCurrentPicture()->GetAllAps();
    int highlighted = 0;
    for (int i = 0; i < all.GetSize(); ++i)
        if (all.GetAt(i)->IsHighlighted()) {
            ++highlighted;
            EXPECT_EQ(target, std::string(all.GetAt(i)->GetId()));
        }
    EXPECT_GE(highlighted, 1);
    // The view takes the structure's box as where its home view goes.
    CLmDocCgm* document = linked.control->GetDocument();
    const RECT view = document->GetInitialView();
    const RECT picture = document->GetPictureRect();
    EXPECT_GT(view.right - view.left, 0);
    EXPECT_LT(view.right - view.left, (picture.right - picture.left) / 2);
    EXPECT_GE(view.left, picture.left);
    EXPECT_LE(view.right, picture.right);
}

}  // namespace
