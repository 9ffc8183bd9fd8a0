// The overview over a corpus drawing in the hosted view: its size, the red
// frame on the view's visible part at several zooms and scroll positions,
// dragging the frame by mouse messages, the drag ending on a lost capture
// or WM_QUIT, its messages to the view, its menu, and no windows or GDI
// objects left behind by toggling and re-creating it.
#include "gdi_object_count.h"
#include "view_harness.h"

#include "view/birds_eye.h"
#include "view/draw_context.h"
#include "view/rect_tracker_bird.h"

#include "dc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

const char kBike[] = "ICN-S1000DBIKE-AAA-D000000-0-U8025-00537-A-04-1.CGM";
const int kWidth = 400;
const int kHeight = 300;
const COLORREF kRed = RGB(255, 0, 0);

RECT ClientOf(HWND window)
{
    RECT r;
    GetClientRect(window, &r);
    return r;
}

LPARAM At(int x, int y)
{
    return MAKELPARAM(x, y);
}

// The WM_COMMAND messages sent to one window while the watch lives.
struct CommandWatch {
    // A hook procedure gets no pointer to its owner, so the target and the list are static and one
    // watch at most may live at a time. WH_CALLWNDPROC sees messages that are sent, not those that
    // are posted.
    explicit CommandWatch(HWND target)
    {
        watched = target;
        commands.clear();
        hook = SetWindowsHookExA(WH_CALLWNDPROC, Record, nullptr, GetCurrentThreadId());
    }
    ~CommandWatch() { UnhookWindowsHookEx(hook); }

    static LRESULT CALLBACK Record(int code, WPARAM wParam, LPARAM lParam)
    {
        const CWPSTRUCT* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && sent->hwnd == watched && sent->message == WM_COMMAND)
            commands.push_back(LOWORD(sent->wParam));
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    HHOOK hook;
    static HWND watched;
    static std::vector<UINT> commands;
};
HWND CommandWatch::watched = nullptr;
std::vector<UINT> CommandWatch::commands;

// The hosted view with a shown child overview fed by it.
struct Bench {
    Bench() : h(CorpusPath(kBike), kWidth, kHeight)
    {
        // An ASSERT_ macro cannot be used in a constructor, so the result is kept for the tests to
        // check. UpdateWindow below paints the overview at once instead of leaving it to a later
        // message.
        created = eye.Create(CBirdsEye::kChildStyle, &h.View());
        ShowWindow(eye.m_hWnd, SW_SHOWNA);
        h.View().SetBirdsEye(&eye);
        h.Repaint(true);
        UpdateWindow(eye.m_hWnd);
    }
    // Members are destroyed in reverse order, eye before h, so without this the view would for a
    // time hold a pointer to an overview that is gone.
    ~Bench() { h.View().SetBirdsEye(nullptr); }

    // Zooms around the centre, scrolls and repaints the view.
    void Show(float zoom, int x, int y)
    {
        // The zoom comes first because the scroll position is in device pixels, and how many of
        // them the picture has depends on the zoom.
        h.View().SetZoomAroundCenter(zoom);
        h.View().ScrollToDevicePosition(x, y, true);
        h.Repaint(false);
        h.Pump();
        UpdateWindow(eye.m_hWnd);
    }

    // The view's visible part in the overview's pixels, from the view's
    // client corners and the picture's logical size.
    RECT Expected()
    {
        const RECT client = ClientOf(h.Window());
        const POINT a = h.ToLogical({client.left, client.top});
        const POINT b = h.ToLogical({client.right, client.bottom});
        const SIZE logical = h.View().GetLogicalSize();
        const RECT overview = ClientOf(eye.m_hWnd);
        // For a picture 2000 wide in an overview 150 wide, 500 gives 37.5 and rounds to 38. The
        // overview's own rounding may land a pixel away, hence the slack of 1 in the callers.
        auto x = [&](LONG v) { return LONG(std::lround(double(v) * overview.right / logical.cx)); };
        auto y = [&](LONG v) { return LONG(std::lround(double(v) * overview.bottom / logical.cy)); };
        RECT r = {x(a.x), y(a.y), x(b.x), y(b.y)};
        // The logical y axis may run upwards, and then the client's top has the larger value.
        if (r.top > r.bottom)
            std::swap(r.top, r.bottom);
        return r;
    }

    // Drags the frame from its centre by (dx, dy) with posted mouse messages.
    void Drag(int dx, int dy)
    {
        const RECT r = eye.GetTrackerRect();
        const POINT press = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        // The moves and the release are queued before the press is sent. SendMessage returns when
        // the press has been handled, so a tracking loop inside that handler must find them in the
        // queue; posted afterwards they would come too late. For (30, 20) the pointer goes to +15,
        // +10 and then to +30, +20.
        PostMessageA(eye.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, At(press.x + dx / 2, press.y + dy / 2));
        PostMessageA(eye.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, At(press.x + dx, press.y + dy));
        PostMessageA(eye.m_hWnd, WM_LBUTTONUP, 0, At(press.x + dx, press.y + dy));
        SendMessageA(eye.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(press.x, press.y));
        h.Pump();
        UpdateWindow(h.Window());
        UpdateWindow(eye.m_hWnd);
    }

    ViewHarness h;
    CBirdsEye eye;
    bool created = false;
};

void ExpectNear(const RECT& actual, const RECT& expected, int slack)
{
    EXPECT_LE(std::abs(actual.left - expected.left), slack) << actual.left << " vs " << expected.left;
    EXPECT_LE(std::abs(actual.top - expected.top), slack) << actual.top << " vs " << expected.top;
    EXPECT_LE(std::abs(actual.right - expected.right), slack) << actual.right << " vs " << expected.right;
    EXPECT_LE(std::abs(actual.bottom - expected.bottom), slack) << actual.bottom << " vs " << expected.bottom;
}

// Red pixels along the parts of the frame's top and left edges inside the
// overview's client, as the window shows them; and how many there are.
void CountFrameEdges(HWND window, const RECT& frame, int* red, int* inside)
{
    const RECT client = ClientOf(window);
    DibCanvas canvas(client.right, client.bottom, 0xFF);
    HDC dc = GetDC(window);
    BitBlt(canvas.dc(), 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
    *red = *inside = 0;
    // The corners are left out and the range is cut to the client area: a frame from 0 to 40 is
    // tested at x from 1 to 38. An edge outside the client adds nothing to either count, so
    // callers must also check that inside is not 0.
    for (LONG x = std::max(frame.left + 1, 0L); x < std::min(frame.right - 1, client.right); ++x) {
        if (frame.top >= 0 && frame.top < client.bottom) {
            ++*inside;
            *red += canvas.At(x, frame.top) == kRed;
        }
    }
    for (LONG y = std::max(frame.top + 1, 0L); y < std::min(frame.bottom - 1, client.bottom); ++y) {
        if (frame.left >= 0 && frame.left < client.right) {
            ++*inside;
            *red += canvas.At(frame.left, y) == kRed;
        }
    }
}

struct SizeCase {
    SIZE logical;
    SIZE client;
};

TEST(BirdsEyeSize, KeepsTheAspectOnTheLongSide)
{
    // The long side becomes 150 and the other follows: 1000 * 150 / 2000 is 75. For 3000 by 1 that
    // would be 0.05, so a side is at least 1. A zero or negative side gives no usable ratio, and
    // the result is the square.
    const SizeCase cases[] = {
        {{2000, 1000}, {150, 75}}, {{1000, 2000}, {75, 150}}, {{1000, 1000}, {150, 150}},
        {{3000, 1}, {150, 1}},     {{0, 500}, {150, 150}},    {{500, 0}, {150, 150}},
        {{0, 0}, {150, 150}},      {{-10, 20}, {150, 150}},
    };
    for (const SizeCase& c : cases) {
        const SIZE s = CBirdsEye::ClientSize(c.logical);
        EXPECT_EQ(s.cx, c.client.cx) << c.logical.cx << "x" << c.logical.cy;
        EXPECT_EQ(s.cy, c.client.cy) << c.logical.cx << "x" << c.logical.cy;
    }
}

struct AdjustCase {
    int handle;
    RECT in;
    RECT out;
};

TEST(BirdsEyeTracker, PushesMovesBackAndClampsSides)
{
    // Handles 8 and 0 push the rectangle back whole, so -20 to 30 becomes 0 to 50. Handle 2 cuts
    // each side at the bounds, so -20 to 170 becomes 0 to 150. A moved rectangle too large to fit,
    // 200 by 110, keeps its size and is aligned at the top left, reaching past the right and
    // bottom.
    const AdjustCase cases[] = {
        {8, {-20, -5, 30, 25}, {0, 0, 50, 30}},      {8, {120, 60, 170, 90}, {100, 45, 150, 75}},
        {0, {-20, 60, 30, 90}, {0, 45, 50, 75}},     {8, {10, 10, 60, 40}, {10, 10, 60, 40}},
        {8, {-10, -10, 190, 100}, {0, 0, 200, 110}}, {2, {-20, -5, 170, 90}, {0, 0, 150, 75}},
    };
    for (const AdjustCase& c : cases) {
        CRectTrackerBird tracker;
        tracker.m_bounds = {0, 0, 150, 75};
        RECT r = c.in;
        tracker.AdjustRect(c.handle, &r);
        EXPECT_TRUE(EqualRect(&r, &c.out)) << c.handle << ": " << r.left << "," << r.top << "," << r.right << ","
                                           << r.bottom;
    }
    CRectTrackerBird unbounded;
    RECT r = {-20, -5, 30, 25};
    unbounded.AdjustRect(8, &r);
    EXPECT_EQ(r.left, -20);
    EXPECT_EQ(unbounded.GetHandleMask(), 0u);
}

TEST(BirdsEyeDrawContext, PenInDevicePixelsAndStateRestored)
{
    DibCanvas canvas(50, 50, 0xFF);
    CDC dc;
    dc.Attach(canvas.dc());
    // The mode has to be set before the extents, which GDI ignores in its fixed modes. 1000 units
    // on 100 pixels make 10 units a pixel, so a pen of 2 pixels must be selected 20 wide.
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt({1000, 1000});
    dc.SetViewportExt({100, 100});
    const HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN);
    const HGDIOBJ brush = GetCurrentObject(dc, OBJ_BRUSH);
    SetBkMode(dc, OPAQUE);
    // Raster operation and background colour differ from a new device context's defaults, so a
    // Restore that merely set the defaults would fail.
    SetROP2(dc, R2_XORPEN);
    SetBkColor(dc, RGB(1, 2, 3));
    CDrawContext context;
    context.SetPenWidth(2);
    context.SetPenColor(kRed);
    context.Select(&dc);
    const HGDIOBJ made = GetCurrentObject(dc, OBJ_PEN);
    LOGPEN selected = {};
    GetObjectA(made, sizeof selected, &selected);
    LOGBRUSH hollow = {};
    GetObjectA(GetCurrentObject(dc, OBJ_BRUSH), sizeof hollow, &hollow);
    EXPECT_EQ(selected.lopnWidth.x, 20);
    EXPECT_EQ(selected.lopnColor, kRed);
    EXPECT_EQ(hollow.lbStyle, UINT(BS_NULL));
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
    // The stored width stays in pixels. Were the scaled 20 written back, a second Select would
    // make 200 of it.
    EXPECT_EQ(context.GetLogPen().lopnWidth.x, 2);
    context.Restore(&dc);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);
    // A type of 0 means that the handle no longer names an object: the pen is deleted, not just
    // deselected.
    EXPECT_EQ(GetObjectType(made), 0u);
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetROP2(dc), R2_XORPEN);
    EXPECT_EQ(GetBkColor(dc), RGB(1, 2, 3));
    dc.Detach();
}

TEST(BirdsEyeView, ChildAndPopupKinds)
{
    Bench b;
    ASSERT_TRUE(b.h.Opened());
    ASSERT_TRUE(b.created);
    const SIZE expected = CBirdsEye::ClientSize(b.h.View().GetLogicalSize());
    RECT client = ClientOf(b.eye.m_hWnd);
    EXPECT_EQ(client.right, expected.cx);
    EXPECT_EQ(client.bottom, expected.cy);
    EXPECT_EQ(GetDlgCtrlID(b.eye.m_hWnd), int(CBirdsEye::kChildId));
    // The child kind is a sibling of the view, not its child, so it has to stand directly above
    // the view in the z-order to be seen over it.
    EXPECT_EQ(GetParent(b.eye.m_hWnd), GetParent(b.h.Window()));
    EXPECT_EQ(GetWindow(b.eye.m_hWnd, GW_HWNDNEXT), b.h.Window());
    RECT shown;
    GetWindowRect(b.eye.m_hWnd, &shown);
    RECT view;
    GetWindowRect(b.h.Window(), &view);
    EXPECT_EQ(shown.left, view.left);
    EXPECT_EQ(shown.top, view.top);
    char caption[32] = "";
    GetWindowTextA(b.eye.m_hWnd, caption, sizeof caption);
    EXPECT_STREQ(caption, "BirdsEye");

    ASSERT_TRUE(b.eye.Create(CBirdsEye::kPopupStyle, &b.h.View()));
    client = ClientOf(b.eye.m_hWnd);
    EXPECT_EQ(client.right, expected.cx);
    EXPECT_EQ(client.bottom, expected.cy);
    EXPECT_TRUE(b.eye.GetExStyle() & WS_EX_TOOLWINDOW);
    EXPECT_EQ(GetWindow(b.eye.m_hWnd, GW_OWNER), b.h.Window());
    // Its client area over the view's corner.
    POINT corner = {0, 0};
    // The popup has a caption, so the client origins are compared in screen coordinates and not
    // the window corners, as for the child.
    ClientToScreen(b.h.Window(), &corner);
    POINT origin = {0, 0};
    ClientToScreen(b.eye.m_hWnd, &origin);
    EXPECT_EQ(origin.x, corner.x);
    EXPECT_EQ(origin.y, corner.y);
}

struct ViewCase {
    float zoom;
    int x;
    int y;
};

TEST(BirdsEyeView, FrameIsTheViewsVisiblePart)
{
    Bench b;
    ASSERT_TRUE(b.h.Opened());
    ASSERT_TRUE(b.created);
    // 100000 lies far beyond the scroll range, so that case checks the frame where scrolling stops
    // in the far corner.
    const ViewCase cases[] = {{2.0f, 0, 0}, {3.0f, 250, 180}, {1.5f, 120, 0}, {5.0f, 100000, 100000}, {4.0f, 0, 400}};
    for (const ViewCase& c : cases) {
        b.Show(c.zoom, c.x, c.y);
        const RECT expected = b.Expected();
        const RECT actual = b.eye.GetTrackerRect();
        SCOPED_TRACE(::testing::Message() << "zoom " << c.zoom << " at " << c.x << "," << c.y);
        ExpectNear(actual, expected, 1);
        EXPECT_LT(actual.right - actual.left, CBirdsEye::kSide);
        int red = 0;
        int inside = 0;
        CountFrameEdges(b.eye.m_hWnd, actual, &red, &inside);
        EXPECT_GT(inside, 10);
        EXPECT_EQ(red, inside);
    }
}

TEST(BirdsEyeView, DraggingScrollsTheView)
{
    Bench b;
    ASSERT_TRUE(b.h.Opened());
    ASSERT_TRUE(b.created);
    b.Show(4.0f, 0, 0);
    const RECT start = b.eye.GetTrackerRect();
    const SIZE device = b.h.View().GetDeviceSize();
    const RECT overview = ClientOf(b.eye.m_hWnd);
    // Device pixels of the view for one pixel of the overview: 1200 over 150 would give 8, and a
    // drag by 30 would scroll 240. The frame moves by whole overview pixels, so the scroll
    // position may be off by one of those, plus one for rounding.
    const double perPixelX = double(device.cx) / overview.right;
    const double perPixelY = double(device.cy) / overview.bottom;

    b.Drag(30, 20);
    RECT moved = start;
    OffsetRect(&moved, 30, 20);
    ExpectNear(b.eye.GetTrackerRect(), moved, 1);
    const POINT scrolled = b.h.View().GetDeviceScrollPosition();
    EXPECT_NEAR(scrolled.x, (start.left + 30) * perPixelX, perPixelX + 1);
    EXPECT_NEAR(scrolled.y, (start.top + 20) * perPixelY, perPixelY + 1);
    ExpectNear(b.eye.GetTrackerRect(), b.Expected(), 1);

    // Beyond the edges the frame stops there with its size.
    const LONG w = start.right - start.left;
    const LONG h = start.bottom - start.top;
    b.Drag(1000, 1000);
    RECT r = b.eye.GetTrackerRect();
    EXPECT_NEAR(r.right, overview.right, 1);
    EXPECT_NEAR(r.bottom, overview.bottom, 1);
    EXPECT_NEAR(r.right - r.left, w, 1);
    EXPECT_NEAR(r.bottom - r.top, h, 1);
    POINT end = b.h.View().GetDeviceScrollPosition();
    EXPECT_NEAR(end.x, b.h.View().GetScrollLimit(SB_HORZ), perPixelX + 1);
    EXPECT_NEAR(end.y, b.h.View().GetScrollLimit(SB_VERT), perPixelY + 1);

    b.Drag(-1000, -1000);
    r = b.eye.GetTrackerRect();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_NEAR(r.right - r.left, w, 1);
    end = b.h.View().GetDeviceScrollPosition();
    EXPECT_EQ(end.x, 0);
    EXPECT_EQ(end.y, 0);
}

void CALLBACK DropCapture(HWND, UINT, UINT_PTR timer, DWORD)
{
    // A timer without a window gets its identifier from the system, and it arrives here as the
    // third argument. Killing it keeps it from firing again in a later message loop.
    KillTimer(nullptr, timer);
    ReleaseCapture();
}

TEST(BirdsEyeView, DragEndsOnLostCaptureAndQuit)
{
    Bench b;
    ASSERT_TRUE(b.h.Opened());
    ASSERT_TRUE(b.created);
    b.Show(4.0f, 0, 0);
    const RECT start = b.eye.GetTrackerRect();
    const POINT press = {(start.left + start.right) / 2, (start.top + start.bottom) / 2};

    // The timer procedure runs when a message loop dispatches it, here the one inside the handler
    // of the press. WM_TIMER is handed out after posted messages, so the move is taken before the
    // capture is lost; the frame must then be back at its start and the view not scrolled.
    PostMessageA(b.eye.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, At(press.x + 20, press.y + 10));
    SetTimer(nullptr, 0, 10, DropCapture);
    SendMessageA(b.eye.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(press.x, press.y));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(EqualRect(&b.eye.GetTrackerRect(), &start));
    EXPECT_EQ(b.h.View().GetDeviceScrollPosition().x, 0);

    PostMessageA(b.eye.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, At(press.x + 20, press.y + 10));
    // WM_QUIT too is handed out after the posted move. The drag has to end on it and yet leave it
    // for the outer loop, so it must still be there afterwards with its code 7. Removing it at the
    // end keeps it from ending a later loop.
    PostQuitMessage(7);
    SendMessageA(b.eye.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(press.x, press.y));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(b.h.View().GetDeviceScrollPosition().x, 0);
    MSG quit;
    ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 7u);
}

TEST(BirdsEyeView, MessagesToTheView)
{
    Bench b;
    ASSERT_TRUE(b.h.Opened());
    ASSERT_TRUE(b.created);
    CommandWatch watch(b.h.Window());
    SendMessageA(b.eye.m_hWnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(b.eye.m_hWnd));
    SendMessageA(b.eye.m_hWnd, WM_LBUTTONDBLCLK, 0, At(5, 5));
    SendMessageA(b.eye.m_hWnd, WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
    SendMessageA(b.eye.m_hWnd, WM_NCLBUTTONDBLCLK, HTCLIENT, 0);
    SendMessageA(b.eye.m_hWnd, WM_NCLBUTTONDBLCLK, HTBORDER, 0);
    // Closing sends a command and leaves the window alive. The four double clicks bring three
    // switch commands, so one of them sends none.
    const std::vector<UINT> expected = {CBirdsEye::kCommandShow, CBirdsEye::kCommandSwitch, CBirdsEye::kCommandSwitch,
                                        CBirdsEye::kCommandSwitch};
    EXPECT_EQ(CommandWatch::commands, expected);
    EXPECT_EQ(SendMessageA(b.eye.m_hWnd, 0x0366, 0, 0), 98637);
    EXPECT_EQ(SendMessageA(b.eye.m_hWnd, WM_ERASEBKGND, 0, 0), TRUE);
}

std::string ItemText(HMENU menu, int position)
{
    char text[64] = "";
    GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
    return text;
}

TEST(BirdsEyeView, PopupMenuForEachKind)
{
    Bench b;
    ASSERT_TRUE(b.created);
    // The caller destroys the menu. Its second entry offers the other kind, so the text changes
    // with the style of the window that exists at the time.
    HMENU menu = b.eye.CreateContextMenu(false);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    EXPECT_EQ(GetMenuItemID(menu, 0), CBirdsEye::kCommandShow);
    EXPECT_EQ(ItemText(menu, 0), "Hide");
    EXPECT_EQ(GetMenuItemID(menu, 1), CBirdsEye::kCommandSwitch);
    EXPECT_EQ(ItemText(menu, 1), "Make Popup");
    DestroyMenu(menu);
    ASSERT_TRUE(b.eye.Create(CBirdsEye::kPopupStyle, &b.h.View()));
    menu = b.eye.CreateContextMenu(false);
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    EXPECT_EQ(ItemText(menu, 1), "Make Child");
    DestroyMenu(menu);
}

TEST(BirdsEyeView, ToggledAndRecreatedLeaveNothingBehind)
{
    Bench b;
    ASSERT_TRUE(b.h.Opened());
    ASSERT_TRUE(b.created);
    // One round of each kind first: what the system makes once and keeps
    // (caption fonts of the tool window) is not the overview's.
    auto cycle = [&b](int round) {
        // Even rounds make a popup, odd ones a child. Rounds 0 and 1 thus cover both kinds before
        // anything is counted.
        const DWORD style = round % 2 ? CBirdsEye::kChildStyle : CBirdsEye::kPopupStyle;
        ASSERT_TRUE(b.eye.Create(style, &b.h.View()));
        for (int toggle = 0; toggle < 2; ++toggle) {
            ShowWindow(b.eye.m_hWnd, SW_SHOWNA);
            b.Show(2.0f + round % 3, 40 * round, 30 * round);
            b.eye.SetDirty();
            InvalidateRect(b.eye.m_hWnd, nullptr, TRUE);
            UpdateWindow(b.eye.m_hWnd);
            ShowWindow(b.eye.m_hWnd, SW_HIDE);
        }
    };
    cycle(0);
    cycle(1);
    b.Show(2.0f, 50, 50);
    const int windows = ThreadWindowCount();
    const int objects = GdiObjectCount();
    for (int round = 0; round < 8; ++round)
        cycle(round);
    // The counts at the start were taken with a child overview in place, so the same kind has to
    // exist again before comparing; its own window is part of the number.
    ASSERT_TRUE(b.eye.Create(CBirdsEye::kChildStyle, &b.h.View()));
    ShowWindow(b.eye.m_hWnd, SW_SHOWNA);
    b.Show(2.0f, 50, 50);
    b.h.Pump();
    EXPECT_EQ(ThreadWindowCount(), windows);
    EXPECT_EQ(GdiObjectCount(), objects);
    b.eye.DestroyWindow();
    EXPECT_EQ(ThreadWindowCount(), windows - 1);
}

TEST(BirdsEyeView, EmptyPictureIsSquareAndSafe)
{
    const HWND frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr,
                                       GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(frame, nullptr);
    {
        // The inner block ends before the frame is destroyed, so eye and then view go first.
        // Destroying the frame earlier would take their windows away while the objects still
        // exist.
        CLmViewCgm view;
        ASSERT_TRUE(view.Create(frame, {0, 0, kWidth, kHeight}, WS_CHILD | WS_VISIBLE, 1));
        CBirdsEye eye;
        ASSERT_TRUE(eye.Create(CBirdsEye::kChildStyle, &view));
        view.SetBirdsEye(&eye);
        ShowWindow(eye.m_hWnd, SW_SHOWNA);
        const RECT client = ClientOf(eye.m_hWnd);
        EXPECT_EQ(client.right, CBirdsEye::kSide);
        EXPECT_EQ(client.bottom, CBirdsEye::kSide);
        InvalidateRect(view.GetSafeHwnd(), nullptr, FALSE);
        UpdateWindow(view.GetSafeHwnd());
        eye.SetVisibleRect({0, 0, 100, 100});
        UpdateWindow(eye.m_hWnd);
        // The same order as in Drag: move and release are queued, then the press is sent. With an
        // empty picture it must still return, and without holding the capture.
        PostMessageA(eye.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, At(60, 50));
        PostMessageA(eye.m_hWnd, WM_LBUTTONUP, 0, At(60, 50));
        SendMessageA(eye.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(10, 10));
        EXPECT_EQ(GetCapture(), nullptr);
        view.SetBirdsEye(nullptr);
    }
    DestroyWindow(frame);
}

}  // namespace
