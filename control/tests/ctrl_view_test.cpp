// The control's frame and picture window on a page: a corpus drawing served
// over http from 127.0.0.1 (http_serve.sh), the control activated in place
// in a shown window, and the pixels of its picture window read back by a
// blit from the window.
#include "document/link_uri.h"
#include "document/lm_doc_cgm.h"
#include "document/webcgm/view_requests.h"
#include "gdi_object_count.h"
#include "hosted_control.h"
#include "lm_ctrl.h"
#include "view/lm_view_cgm.h"
#include "view/main_frame.h"
#include "web_browser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using hosted::Capture;
using hosted::Image;
using hosted::PageUrl;
using hosted::Pump;
using hosted::RecordingBrowser;

// One control with a drawing on the served page.
class Hosted : public hosted::HostedControl {
public:
    Hosted(HWND page, const std::string& src, BrowserOwner* owner = nullptr)
        : HostedControl(page, PageUrl(), {{"src", src}}, owner)
    {
    }
};

// What the picture window shows, blitted from its window.
Image Shown(const Hosted& hosted)
{
    hosted.Redraw();
    return hosted::CaptureWindow(hosted.PictureWindow());
}

SCROLLINFO BarInfo(HWND bar)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(bar, SB_CTL, &info);
    return info;
}

class CtrlViewTest : public hosted::ControlPageTest {
protected:
    CtrlViewTest() : ControlPageTest(true) {}
};

TEST_F(CtrlViewTest, TheFrameShowsTheCgmViewBetweenItsOwnBarsAndToolbar)
{
    Hosted hosted(Page(), "plain.cgm");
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
    Hosted hosted(Page(), "plain.cgm");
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
    Hosted hosted(Page(), "plain.cgm");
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
    Hosted hosted(Page(), "plain.cgm");
    ASSERT_TRUE(hosted.Show());
    CLmDocCgm* document = hosted.control->GetDocument();
    document->UpdateAllViews(nullptr, kHintScriptRedraw, nullptr);
    const int before = GdiObjectCount();
    ASSERT_GT(before, 0);
    for (int i = 0; i < 100; ++i)
        document->UpdateAllViews(nullptr, kHintScriptRedraw, nullptr);
    EXPECT_EQ(before, GdiObjectCount());
}

TEST_F(CtrlViewTest, TheDocumentsLinksNavigateThroughTheControlsBrowser)
{
    RecordingBrowser browser;
    Hosted hosted(Page(), "plain.cgm", &browser);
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
