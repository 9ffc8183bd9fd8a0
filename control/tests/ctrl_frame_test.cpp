// What the control asks of its frame and picture window: the bars shown
// and hidden, the red-liner button, the view's snapshot in what the
// control saves and draws for its container, and the fragment of src
// applied once the drawing is in. A corpus drawing with structures is
// served over http from 127.0.0.1 (http_serve.sh).
#include "document/aps.h"
#include "document/lm_doc_cgm.h"
#include "document/pic.h"
#include "document/webcgm/view_requests.h"
#include "hosted_control.h"
#include "lm_ctrl.h"
#include "property_bag.h"
#include "view/lm_view_cgm.h"
#include "view/main_frame.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using hosted::Capture;
using hosted::CaptureWindow;
using hosted::Image;
using hosted::PageUrl;
using hosted::Pump;
using hosted::Wide;

// A script call's short argument.
VARIANT Short(short value)
{
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_I2;
    argument.iVal = value;
    return argument;
}

// The control on the test's page with its src, and what these tests ask of it.
class Hosted : public hosted::HostedControl {
public:
    Hosted(HWND page, const std::string& src) : HostedControl(page, PageUrl(), {{"src", src}}) {}
    // Shown, and the drawing imported.
    bool ShowDrawing() { return Show() && control->GetDocument() && control->GetDocument()->GetMetafile(); }
    // The saved number parameters, by name.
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

// What the control draws for its container into a rectangle of that size.
Image DrawnForContainer(CLmCtrl* control, int width, int height)
{
    return Capture(width, height, [&](HDC dc) {
        RECTL bounds = {0, 0, width, height};
        IViewObject* view = nullptr;
        if (SUCCEEDED(control->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view)))) {
            view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0);
            view->Release();
        }
    });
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
            bool inA = a.Inked(x, y);
            bool inB = b.Inked(x, y);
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

class CtrlFrameTest : public hosted::ControlPageTest {
protected:
    CtrlFrameTest() : ControlPageTest(true) {}
};

TEST_F(CtrlFrameTest, HiddenBarsGiveThePaneTheFrameAndShownOnesTakeTheirRoomBack)
{
    Hosted hosted(Page(), "plain.cgm");
    ASSERT_TRUE(hosted.ShowDrawing());
    // The whole picture: the view needs no scroll bar, so none comes back.
    HWND pane = hosted.View()->m_hWnd;
    HWND toolbar = hosted.Frame()->GetToolBar().m_hWnd;
    const RECT withBars = PlaceInParent(pane);
    ASSERT_TRUE(Visible(toolbar));
    const VARIANT hide = Short(0);
    ASSERT_EQ(S_OK, hosted.Call(L"showLumenoBars", &hide));
    for (UINT id : {AFX_IDW_SIZE_BOX, AFX_IDW_HSCROLL_FIRST, AFX_IDW_VSCROLL_FIRST})
        EXPECT_FALSE(Visible(hosted.FrameChild(id))) << id;
    EXPECT_FALSE(Visible(toolbar));
    RECT frameClient;
    GetClientRect(hosted.Frame()->m_hWnd, &frameClient);
    EXPECT_TRUE(SameRect(frameClient, PlaceInParent(pane)));
    const VARIANT show = Short(1);
    ASSERT_EQ(S_OK, hosted.Call(L"showLumenoBars", &show));
    // The bars' room comes back; which bars the picture needs, the view
    // decides on the size change.
    EXPECT_TRUE(Visible(toolbar));
    EXPECT_TRUE(SameRect(withBars, PlaceInParent(pane)));
}

TEST_F(CtrlFrameTest, TheRedLinerButtonComesPressedWithItsBarAndGoesDisabled)
{
    Hosted hosted(Page(), "plain.cgm");
    ASSERT_TRUE(hosted.ShowDrawing());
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

    ASSERT_EQ(S_OK, hosted.Call(L"enable_rl_bar"));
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

    ASSERT_EQ(S_OK, hosted.Call(L"disable_rl_bar"));
    // The button and the red-liner bar behind it.
    for (UINT command : {32803u, 32794u, 32816u, 32823u})
        EXPECT_LT(toolbar.CommandToIndex(command), 0) << command;
    toolbar.GetButtonInfo(button, id, style, image);
    EXPECT_EQ(static_cast<UINT>(-1), id);
    EXPECT_NE(0u, style & TBBS_DISABLED);
    EXPECT_EQ(buttonImage, image);

    // Enabled again, no other button takes the command.
    ASSERT_EQ(S_OK, hosted.Call(L"enable_rl_bar"));
    EXPECT_EQ(enabled, commands());
    toolbar.GetButtonInfo(button, id, style, image);
    EXPECT_EQ(32803u, id);
    EXPECT_NE(0u, style & TBBS_PRESSED);
    EXPECT_EQ(0u, style & TBBS_DISABLED);
}

TEST_F(CtrlFrameTest, SavingTakesTheViewsSnapshot)
{
    Hosted hosted(Page(), "plain.cgm");
    ASSERT_TRUE(hosted.ShowDrawing());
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
    Hosted hosted(Page(), "plain.cgm");
    ASSERT_TRUE(hosted.ShowDrawing());
    HWND view = hosted.View()->m_hWnd;
    ZoomToCentre(hosted);
    InvalidateRect(view, nullptr, FALSE);
    UpdateWindow(view);
    const Image shown = CaptureWindow(view);
    const Image drawn = DrawnForContainer(hosted.control, shown.width, shown.height);
    long inked = 0;
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x)
            inked += drawn.Inked(x, y);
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
    Hosted hosted(Page(), "plain.cgm");
    ASSERT_TRUE(hosted.ShowDrawing());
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
        Hosted plain(Page(), "plain.cgm");
        ASSERT_TRUE(plain.ShowDrawing());
        target = SmallStructure(plain.control->GetDocument());
        CLmApsArray& all = plain.control->GetDocument()->GetCurrentPicture()->GetAllAps();
        for (int i = 0; i < all.GetSize(); ++i)
            ASSERT_FALSE(all.GetAt(i)->IsHighlighted());
    }
    ASSERT_FALSE(target.empty());
    Hosted linked(Page(), "plain.cgm#id(" + target + ")");
    ASSERT_TRUE(linked.ShowDrawing());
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
