// The scroll view in a window of its own: zoom numbers, fit, zoom at a
// point and to a rectangle, panning by the mouse delta, the bars' numbers,
// 32-bit thumb positions, the print mapping and layout, the rubber band,
// and the modal loops' ends.
#include "view/lm_scroll_view.h"
#include "view/tracker_zoom.h"

#include "dc.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Drives a CLmScrollView in a real window and checks the numbers it derives: device extent, scroll
// position, bar ranges, and viewport origin and extent. Hosted builds the frame and the view; a
// test then sets the logical size and reads the result from the view or by converting points
// through its mapping. The modal loops for panning and the rubber band get their input posted
// beforehand, because the call returns only when the loop has ended. The print tests use a memory
// or printer DC and read the mapping or page rectangle from it.
constexpr char kFrameClass[] = "ScrollViewTestFrame";

// A top-level window whose client the view fills.
class Hosted {
public:
    // Passing 0 for style leaves out the scroll bars, so the client is the full width x height and
    // the expected numbers need no system metrics.
    Hosted(int width, int height, DWORD style = WS_HSCROLL | WS_VSCROLL)
    {
        // The static runs the registration once per process; registering the same class name a
        // second time would fail.
        static const ATOM registered = [] {
            WNDCLASSA wc = {};
            wc.lpfnWndProc = DefWindowProcA;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = kFrameClass;
            return RegisterClassA(&wc);
        }();
        (void)registered;
        // A popup without border or caption has a client of exactly width x height, so the view's
        // rectangle covers it.
        frame = CreateWindowExA(WS_EX_TOPMOST, kFrameClass, "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
        RECT r = {0, 0, width, height};
        view.Create(frame, r, WS_CHILD | WS_VISIBLE | style, 1);
    }
    ~Hosted()
    {
        // The view's window goes first. Destroying the frame first would take the child window
        // with it while the view object still exists.
        view.DestroyWindow();
        DestroyWindow(frame);
    }
    RECT Client() const { return view.GetClientRect(); }
    // Runs OnPrepareDC on the view's own DC and converts the point by the mapping it leaves, so
    // zoom, scroll position and alignment all count in the result.
    POINT ToDevice(POINT p)
    {
        CDC dc;
        dc.Attach(GetDC(view.GetSafeHwnd()));
        view.OnPrepareDC(&dc);
        dc.LPtoDP(&p, 1);
        // A DC from GetDC has to go back through ReleaseDC, so the handle is detached before the
        // CDC goes out of scope.
        ReleaseDC(view.GetSafeHwnd(), dc.Detach());
        return p;
    }
    SCROLLINFO Bar(int bar) const
    {
        SCROLLINFO info = {};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        GetScrollInfo(view.GetSafeHwnd(), bar, &info);
        return info;
    }

    HWND frame = nullptr;
    CLmScrollView view;
};

// Empties the thread's queue, so that messages a modal loop left behind do not become input of the
// next case.
void DrainQueue()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
}

TEST(ScrollView, ScreenIs96PixelsPerInch)
{
    CLmScrollView view;
    EXPECT_EQ(view.GetPixelsPerInch().cx, 96);
    EXPECT_EQ(view.GetPixelsPerInch().cy, 96);
}

TEST(ScrollView, PixelsPerInchWithoutAPhysicalSize)
{
    // A negative physical size counts as none, like zero. With no logical resolution either, the
    // result is 1 rather than 0.
    struct Case {
        int resolution, millimetres, logical, expected;
    } cases[] = {
        {1024, 271, 96, 96},  // 1024 * 25.4 / 271 = 95.97
        {1024, 0, 96, 96},    // no physical size: the logical resolution
        {1024, -3, 120, 120},
        {0, 0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CLmScrollView::PixelsPerInchFrom(c.resolution, c.millimetres, c.logical), c.expected)
            << c.resolution << " " << c.millimetres;
}

TEST(ScrollView, ZoomOneShowsRealSize)
{
    Hosted h(400, 300);
    // Logical units are thousandths of an inch: 10000 units are 10 inches, and 10 x 96 gives 960
    // pixels at zoom 1.
    h.view.SetScrollSizes(MM_ANISOTROPIC, {10000, 5000});
    EXPECT_EQ(h.view.GetDeviceSize().cx, 960);
    EXPECT_EQ(h.view.GetDeviceSize().cy, 480);
    // Both bars: range 0..extent-1, the client as the page.
    const RECT client = h.Client();
    const SCROLLINFO hb = h.Bar(SB_HORZ);
    const SCROLLINFO vb = h.Bar(SB_VERT);
    EXPECT_EQ(hb.nMin, 0);
    EXPECT_EQ(hb.nMax, 959);
    EXPECT_EQ(int(hb.nPage), client.right);
    EXPECT_EQ(vb.nMax, 479);
    EXPECT_EQ(int(vb.nPage), client.bottom);
    // At the last position the picture's right edge meets the client's right edge, so one client
    // width comes off the 960.
    EXPECT_EQ(h.view.GetScrollLimit(SB_HORZ), 960 - client.right);
    EXPECT_EQ(client.right, 400 - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(client.bottom, 300 - GetSystemMetrics(SM_CYHSCROLL));
}

TEST(ScrollView, FitTakesTheSmallerRatio)
{
    Hosted h(400, 300, 0);
    // The ratios are 400 / 16383 = 0.0244 and 300 / 8000 = 0.0375. The smaller one is used for
    // both axes, which makes the height 8000 x 0.0244 = 195.
    h.view.SetZoomFit(16383, 8000);
    EXPECT_TRUE(h.view.IsFit());
    EXPECT_EQ(h.view.GetDeviceSize().cx, 400);
    EXPECT_EQ(h.view.GetDeviceSize().cy, 195);
    // Zoom 1 is 96 pixels per 1000 units, so the pixels per unit are divided by 0.096, giving
    // about 0.254.
    EXPECT_NEAR(h.view.GetZoom(), 400.0 / 16383 * 1000 / 96, 1e-6);
    // Fit mode: no scrolling.
    h.view.ScrollToDevicePosition(50, 50, true);
    EXPECT_EQ(h.view.GetDeviceScrollPosition().x, 0);
    EXPECT_EQ(h.view.GetDeviceScrollPosition().y, 0);
}

TEST(ScrollView, AlignmentOfASmallPicture)
{
    // 1000 units are 96 pixels in a client 400 wide. Alignment 1 leaves (400 - 96) / 2 = 152 on
    // the left, 2 leaves 400 - 96 = 304, and 3 stretches the picture to the whole width.
    struct Case {
        int align;
        LONG x, width;
    } cases[] = {{0, 0, 96}, {1, 152, 96}, {2, 304, 96}, {3, 0, 400}};
    for (const Case& c : cases) {
        Hosted h(400, 300, 0);
        h.view.m_hAlign = c.align;
        h.view.m_vAlign = c.align;
        h.view.SetScrollSizes(MM_ANISOTROPIC, {1000, 1000});
        const POINT corner = h.ToDevice({0, 0});
        const POINT farCorner = h.ToDevice({1000, 1000});
        EXPECT_EQ(corner.x, c.x) << c.align;
        EXPECT_EQ(farCorner.x - corner.x, c.width) << c.align;
    }
}

TEST(ScrollView, ZoomAtAPointCentresItAndZoomingBackKeepsIt)
{
    Hosted h(400, 300);
    h.view.SetScrollSizes(MM_ANISOTROPIC, {20000, 20000});
    const RECT client = h.Client();
    const POINT centre = {client.right / 2, client.bottom / 2};
    // At zoom 1 this point lies at pixel (576, 864) of a 1920 pixel extent, far enough from the
    // edges that the scroll limits do not stop it from being centred.
    const POINT p = {6000, 9000};
    const float zoom = h.view.GetZoom();
    h.view.ZoomAtPoint(p.x, p.y, true);
    // One step in multiplies the zoom by 1.1, and the step out below has to undo exactly that
    // factor.
    EXPECT_FLOAT_EQ(h.view.GetZoom(), zoom * 1.1f);
    POINT at = h.ToDevice(p);
    // Scroll positions are whole pixels, hence the tolerance of one.
    EXPECT_NEAR(at.x, centre.x, 1);
    EXPECT_NEAR(at.y, centre.y, 1);
    h.view.ZoomAtPoint(p.x, p.y, false);
    EXPECT_NEAR(h.view.GetZoom(), zoom, 1e-6);
    at = h.ToDevice(p);
    EXPECT_NEAR(at.x, centre.x, 1);
    EXPECT_NEAR(at.y, centre.y, 1);
}

TEST(ScrollView, ZoomToARectangleFillsTheWindow)
{
    Hosted h(400, 300);
    h.view.SetScrollSizes(MM_ANISOTROPIC, {20000, 20000});
    const RECT client = h.Client();
    // The rectangle is twice as wide as it is high and the client is not, so the width gives the
    // smaller scale and the height has room to spare.
    h.view.ZoomToRect(4000, 6000, 6000, 7000);
    const POINT a = h.ToDevice({4000, 6000});
    const POINT b = h.ToDevice({6000, 7000});
    // The wider side fills the width; the centre is the window's.
    EXPECT_NEAR(b.x - a.x, client.right, 2);
    EXPECT_LE(b.y - a.y, client.bottom + 1);
    EXPECT_NEAR((a.x + b.x) / 2, client.right / 2, 1);
    EXPECT_NEAR((a.y + b.y) / 2, client.bottom / 2, 1);
}

TEST(ScrollView, DegenerateZoomRectangleStaysWithinTheMaximum)
{
    Hosted h(400, 300);
    h.view.SetScrollSizes(MM_ANISOTROPIC, {20000, 20000});
    const SIZE before = h.view.GetDeviceSize();
    // An empty rectangle has no finite scale that fills the window. The zoom has to stop within
    // m_maxExtent, and it must not shrink the picture either.
    h.view.ZoomToRect(5000, 5000, 5000, 5000);
    EXPECT_TRUE(std::isfinite(h.view.GetZoom()));
    EXPECT_LE(h.view.GetDeviceSize().cx, h.view.m_maxExtent);
    EXPECT_LE(h.view.GetDeviceSize().cy, h.view.m_maxExtent);
    EXPECT_GE(h.view.GetDeviceSize().cx, before.cx);
}

TEST(ScrollView, ZoomBeyondTheMaximumKeepsTheExtent)
{
    Hosted h(400, 300);
    h.view.m_maxExtent = 16383;
    h.view.SetScrollSizes(MM_ANISOTROPIC, {10000, 10000});
    // 960 x 20 = 19200 exceeds the 16383 allowed. The request is dropped as a whole, not cut down
    // to the limit: extent and zoom both stay as they were.
    h.view.SetZoomAroundCenter(20.0f);  // 19200 device units
    EXPECT_EQ(h.view.GetDeviceSize().cx, 960);
    EXPECT_NEAR(h.view.GetZoom(), 1.0f, 1e-6);
}

TEST(ScrollView, PanFollowsTheMouseByTheExactDelta)
{
    Hosted h(400, 300);
    h.view.SetScrollSizes(MM_ANISOTROPIC, {20000, 20000});
    h.view.ScrollToDevicePosition(500, 600, true);
    const HWND w = h.view.GetSafeHwnd();
    // All the input is queued before TrackPan, which would otherwise wait for messages that the
    // test can no longer post.
    PostMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(190, 140));
    PostMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(150, 110));
    PostMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(150, 110));
    h.view.TrackPan(nullptr, 200, 150);
    // Dragging left and up raises the position: 200 - 150 = 50 and 150 - 110 = 40. The two moves
    // contribute 10 + 40 across and 10 + 30 down, with nothing lost between them.
    EXPECT_EQ(h.view.GetDeviceScrollPosition().x, 500 + 50);
    EXPECT_EQ(h.view.GetDeviceScrollPosition().y, 600 + 40);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST(ScrollView, PanEndsOnQuitAndOnLostCapture)
{
    Hosted h(400, 300);
    h.view.SetScrollSizes(MM_ANISOTROPIC, {20000, 20000});
    const HWND w = h.view.GetSafeHwnd();
    PostMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(190, 150));
    // WM_QUIT is delivered only once the posted messages are gone, so the move from 200 to 190 is
    // still handled and accounts for the 10 below.
    PostQuitMessage(7);
    h.view.TrackPan(nullptr, 200, 150);
    EXPECT_EQ(h.view.GetDeviceScrollPosition().x, 10);
    EXPECT_EQ(GetCapture(), nullptr);
    MSG quit;
    // Removing the quit here also keeps it from ending the second TrackPan below.
    ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit goes on to the outer loop";
    EXPECT_EQ(quit.wParam, 7u);

    // Cancelling the mode takes the capture away.
    PostMessageA(w, WM_CANCELMODE, 0, 0);
    // Queued behind the cancel: a loop that kept running would pan by another 200 - 100 = 100.
    PostMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 150));
    h.view.TrackPan(nullptr, 200, 150);
    EXPECT_EQ(h.view.GetDeviceScrollPosition().x, 10) << "nothing after the capture went";
    DrainQueue();
}

TEST(ScrollView, ThumbPositionsBeyond16Bits)
{
    Hosted h(400, 300);
    h.view.m_bTrackThumb = 0;
    h.view.SetScrollSizes(MM_ANISOTROPIC, {1000000, 1000000});  // 96000 device units
    ASSERT_EQ(h.view.GetDeviceSize().cy, 96000);
    const HWND w = h.view.GetSafeHwnd();
    // The thumb was dragged to 70000; the message carries its low 16 bits.
    SetScrollPos(w, SB_VERT, 70000, TRUE);
    // 70000 & 0xFFFF is 4464. Landing on 70000 shows that the position comes from the bar and not
    // from the message.
    SendMessageA(w, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 70000 & 0xFFFF), 0);
    EXPECT_EQ(h.view.GetDeviceScrollPosition().y, 70000);
    SendMessageA(w, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    EXPECT_GT(h.view.GetDeviceScrollPosition().y, 70000);
}

TEST(ScrollView, LineAndPageAmounts)
{
    Hosted h(400, 300);
    h.view.SetScrollSizes(MM_ANISOTROPIC, {20000, 20000});
    const RECT client = h.Client();
    const HWND w = h.view.GetSafeHwnd();
    // A page is the client's width, and a line is a tenth of it by integer division: a client 383
    // wide moves by 383 and by 38.
    SendMessageA(w, WM_HSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
    EXPECT_EQ(h.view.GetDeviceScrollPosition().x, client.right);
    SendMessageA(w, WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    EXPECT_EQ(h.view.GetDeviceScrollPosition().x, client.right + client.right / 10);
    SendMessageA(w, WM_HSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    EXPECT_EQ(h.view.GetDeviceScrollPosition().x, h.view.GetScrollLimit(SB_HORZ));
    SendMessageA(w, WM_HSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    EXPECT_EQ(h.view.GetDeviceScrollPosition().x, 0);
}

TEST(ScrollView, WheelScrollsLinesOfTheSystemSetting)
{
    Hosted h(400, 300);
    h.view.SetScrollSizes(MM_ANISOTROPIC, {20000, 20000});
    const RECT client = h.Client();
    UINT lines = 3;
    SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // WHEEL_PAGESCROLL is UINT_MAX, which the cast to int below would turn into -1, so the
    // expected amount holds only for an ordinary line count.
    ASSERT_GT(lines, 1u);
    ASSERT_NE(lines, UINT(WHEEL_PAGESCROLL));
    const HWND w = h.view.GetSafeHwnd();
    const int line = client.bottom / 10;
    // A negative delta, the wheel turned towards the user, scrolls down and raises the position.
    SendMessageA(w, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(100, 100));
    // One notch moves the set number of lines but no more than one client height: 3 lines of 28
    // pixels make 84, well under a client 283 high.
    EXPECT_EQ(h.view.GetDeviceScrollPosition().y, std::min<int>(int(lines) * line, client.bottom));
    SendMessageA(w, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, -WHEEL_DELTA), MAKELPARAM(100, 100));
    EXPECT_EQ(h.view.GetDeviceScrollPosition().y, std::min<int>(int(lines) * line, client.bottom)) << "Ctrl: no scroll";
    SendMessageA(w, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(100, 100));
    EXPECT_EQ(h.view.GetDeviceScrollPosition().y, 0);
}

TEST(ScrollView, ResizingKeepsFitModeFitting)
{
    Hosted h(400, 300);
    h.view.SetZoomFit(16383, 8000);
    // The narrower client makes the width the smaller ratio again, so the refitted picture is
    // exactly 200 wide.
    SetWindowPos(h.view.GetSafeHwnd(), nullptr, 0, 0, 200, 300, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(h.view.IsFit());
    EXPECT_EQ(h.view.GetDeviceSize().cx, 200);
    // Out of fit mode a size change keeps the zoom.
    h.view.SetZoomAroundCenter(1.0f);
    ASSERT_FALSE(h.view.IsFit());
    SetWindowPos(h.view.GetSafeHwnd(), nullptr, 0, 0, 300, 300, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_FALSE(h.view.IsFit());
    EXPECT_FLOAT_EQ(h.view.GetZoom(), 1.0f);
    // 16383 x 0.096 = 1572.77, rounded to the nearest pixel.
    EXPECT_EQ(h.view.GetDeviceSize().cx, 1573) << "16383 units at 96 per 1000";
}

TEST(ScrollView, PrintTilingOfThreeByTwoPages)
{
    Hosted h(400, 300);
    h.view.SetScrollSizes(MM_ANISOTROPIC, {3000, 2000});
    h.view.m_bFitPages = 1;
    h.view.m_pagesAcross = 3;
    h.view.m_pagesDown = 2;
    // The page area is 1000 x 1500, so 3 x 2 pages make 3000 x 3000. The picture fits at scale 1
    // and leaves 1000 units of height for the alignment to share out.
    h.view.m_rectPage = {10, 20, 1010, 1520};
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    // Column 1, row 1 of the pages; the 3000 x 2000 picture in the 3000 x
    // 3000 area sits at the top, or centred below 500 units of the area.
    struct Case {
        int vAlign;
        LONG y;
    } cases[] = {{0, 20 - 1500}, {1, 20 - 1500 + 500}, {2, 20 - 1500 + 1000}};
    for (const Case& c : cases) {
        h.view.m_vAlign = c.vAlign;
        PrintPageInfo info;
        // Pages count from 1 along the rows: (5 - 1) % 3 = 1 is the column and (5 - 1) / 3 = 1 the
        // row, both from 0.
        info.currentPage = 5;
        h.view.OnPrepareDC(&dc, &info);
        const POINT origin = dc.GetViewportOrg();
        const SIZE extent = dc.GetViewportExt();
        // The origin moves back by one page width for column 1, so that page shows the picture's
        // second 1000 units.
        EXPECT_EQ(origin.x, 10 - 1000) << c.vAlign;
        EXPECT_EQ(origin.y, c.y) << c.vAlign;
        EXPECT_EQ(extent.cx, 3000);
        EXPECT_EQ(extent.cy, 2000);
    }
}

TEST(ScrollView, SelectionPrintingBeforeAnyScreenPaintIsFinite)
{
    CLmScrollView view;
    // The view has no window, so nothing has been painted. Selection printing must still give a
    // positive extent within m_maxExtent and let the job go on.
    view.SetScrollSizes(MM_ANISOTROPIC, {3000, 2000});
    view.m_rectPage = {0, 0, 1000, 1000};
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    PrintPageInfo info;
    info.selectionOnly = true;
    view.OnPrepareDC(&dc, &info);
    const SIZE extent = dc.GetViewportExt();
    EXPECT_GT(extent.cx, 0);
    EXPECT_LE(extent.cx, view.m_maxExtent);
    EXPECT_TRUE(info.continuePrinting);
}

TEST(ScrollView, MarginsAreRaisedToTheUnprintableBorder)
{
    // Needs an installed printer named PDF; without one the test fails and is not skipped.
    HDC printer = CreateDCA("WINSPOOL", "PDF", nullptr, nullptr);
    ASSERT_NE(printer, nullptr) << "the cups-pdf queue";
    CDC dc;
    dc.Attach(printer);
    const int ppx = GetDeviceCaps(printer, LOGPIXELSX);
    const int offset = GetDeviceCaps(printer, PHYSICALOFFSETX);
    CLmScrollView view;
    view.SetScrollSizes(MM_ANISOTROPIC, {1000, 1000});
    int across = 0, down = 0;
    RECT page;
    ASSERT_TRUE(view.CalcPrintLayout(&dc, 0, 0, 0, 0, &across, &down, &page));
    // A zero margin becomes the border: the printable rectangle starts at
    // the printable area's origin.
    EXPECT_NEAR(page.left, 0, 1) << offset << " at " << ppx;
    EXPECT_EQ(across, 1);
    ASSERT_TRUE(view.CalcPrintLayout(&dc, 1000, 1000, 1000, 1000, &across, &down, &page));
    // A margin of 1000 is one inch from the paper's edge, but device x counts from the printable
    // area, which starts offset pixels in. At 600 pixels per inch and an offset of 100 the page
    // starts at 500.
    EXPECT_NEAR(page.left, ppx - offset, 1);
    dc.DeleteDC();
}

TEST(TrackerZoom, DragClickAndCancel)
{
    Hosted h(400, 300);
    const HWND w = h.view.GetSafeHwnd();
    HDC dc = GetDC(w);
    // Smaller than the client, so a drag to (380, 280) is inside the window yet has to be cut to
    // (300, 200).
    const RECT bounds = {0, 0, 300, 200};
    struct Step {
        UINT message;
        WPARAM wParam;
        int x, y;
    };
    // A click and a cancel both leave an empty rect; only result tells them apart, TRUE for the
    // click and FALSE for Escape or the right button.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        BOOL result;
        RECT rect;
    } cases[] = {
        {"drag", {{WM_MOUSEMOVE, MK_LBUTTON, 50, 40}, {WM_MOUSEMOVE, MK_LBUTTON, 120, 90}, {WM_LBUTTONUP, 0, 120, 90}},
         TRUE, {10, 20, 120, 90}},
        {"clamped", {{WM_MOUSEMOVE, MK_LBUTTON, 380, 280}, {WM_LBUTTONUP, 0, 380, 280}}, TRUE, {10, 20, 300, 200}},
        {"click", {{WM_LBUTTONUP, 0, 10, 20}}, TRUE, {0, 0, 0, 0}},
        {"escape", {{WM_MOUSEMOVE, MK_LBUTTON, 50, 40}, {WM_KEYDOWN, VK_ESCAPE, 0, 0}}, FALSE, {0, 0, 0, 0}},
        {"right button", {{WM_MOUSEMOVE, MK_LBUTTON, 50, 40}, {WM_RBUTTONDOWN, 0, 50, 40}}, FALSE, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        for (const Step& s : c.steps)
            PostMessageA(w, s.message, s.wParam, MAKELPARAM(s.x, s.y));
        // A new tracker for each case, so that an empty m_rect cannot be left over from, or hidden
        // by, the case before.
        CTrackerZoom tracker;
        EXPECT_EQ(tracker.Track(w, dc, 10, 20, bounds), c.result) << c.name;
        EXPECT_TRUE(EqualRect(&tracker.m_rect, &c.rect))
            << c.name << ": " << tracker.m_rect.left << "," << tracker.m_rect.top << "," << tracker.m_rect.right << ","
            << tracker.m_rect.bottom;
        EXPECT_EQ(GetCapture(), nullptr) << c.name;
        DrainQueue();
    }
    // A quit ends the band and goes on to the outer loop.
    PostMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 60));
    PostQuitMessage(3);
    CTrackerZoom tracker;
    // A quit counts as a finished band, not as a cancelled one: the result is TRUE, unlike for
    // Escape.
    EXPECT_EQ(tracker.Track(w, dc, 10, 20, bounds), TRUE);
    MSG quit;
    EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    ReleaseDC(w, dc);
}

TEST(TrackerZoom, DrawingTwiceRestoresTheScreen)
{
    Hosted h(400, 300);
    const HWND w = h.view.GetSafeHwnd();
    HDC dc = GetDC(w);
    RECT all = {0, 0, 400, 300};
    // A uniform white ground makes each pixel the band touches show up as a difference.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    CTrackerZoom tracker;
    // Left exceeds right and top exceeds bottom; put in order, the upper left corner is (20, 10),
    // the pixel read below.
    const RECT r = {120, 90, 20, 10};  // not normalised
    tracker.DrawTrackerRect(r, dc);
    // GDI may batch drawing calls, so they are flushed before pixels are read back.
    GdiFlush();
    EXPECT_NE(GetPixel(dc, 20, 10), RGB(255, 255, 255)) << "the corner is drawn";
    tracker.DrawTrackerRect(r, dc);
    GdiFlush();
    int changed = 0;
    // Scans the band's whole upper edge, x from 20 to 120, with 5 pixels to spare on either side.
    for (int x = 15; x < 125; ++x)
        changed += GetPixel(dc, x, 10) != RGB(255, 255, 255);
    EXPECT_EQ(changed, 0);
    ReleaseDC(w, dc);
}

// A frame's scroll-bar controls in place of the view's own bars.
class FrameBarsView : public CLmScrollView {
public:
    HWND GetScrollBarCtrl(int bar) const override { return bar == SB_HORZ ? horizontal : vertical; }
    HWND horizontal = nullptr;
    HWND vertical = nullptr;
};

TEST(ScrollView, FrameBarsCarryTheRangeAndTheirNotifications)
{
    // Only the frame of h matters here; the view under test is a second child with an id of its
    // own.
    Hosted h(400, 300, 0);
    FrameBarsView view;
    view.horizontal = CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_HORZ, 0, 284, 384, 16, h.frame,
                                      nullptr, GetModuleHandleA(nullptr), nullptr);
    view.vertical = CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 384, 0, 16, 284, h.frame,
                                    nullptr, GetModuleHandleA(nullptr), nullptr);
    // 384 + 16 = 400 and 284 + 16 = 300: the view and the two bars share the frame without
    // overlapping.
    const RECT r = {0, 0, 384, 284};
    ASSERT_TRUE(view.Create(h.frame, r, WS_CHILD | WS_VISIBLE, 2));
    view.SetScrollSizes(MM_ANISOTROPIC, {10000, 5000});
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(view.horizontal, SB_CTL, &info));
    EXPECT_EQ(info.nMax, 959);
    EXPECT_EQ(int(info.nPage), 384) << "the frame's bar takes none of the client";
    const HWND w = view.GetSafeHwnd();
    // A scroll-bar control puts its own handle in lParam, and by it the view tells its bar's
    // messages from others.
    SendMessageA(w, WM_HSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), reinterpret_cast<LPARAM>(view.horizontal));
    EXPECT_EQ(view.GetDeviceScrollPosition().x, 384);
    EXPECT_EQ(GetScrollPos(view.horizontal, SB_CTL), 384);
    // Another control's notification is not the view's.
    SendMessageA(w, WM_HSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), reinterpret_cast<LPARAM>(view.vertical));
    EXPECT_EQ(view.GetDeviceScrollPosition().x, 384);
    // A disabled frame bar does not scroll.
    EnableWindow(view.horizontal, FALSE);
    // The position is 384 of at most 960 - 384 = 576, so there is room for 50 more; the refusal
    // comes from the disabled bar, not from the limit.
    EXPECT_FALSE(view.OnScrollBy({50, 0}, true));
    // The bar controls are children of the frame and go when h destroys it; the view's window is
    // taken down before that.
    view.DestroyWindow();
}

}  // namespace
