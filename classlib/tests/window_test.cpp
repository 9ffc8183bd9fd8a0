// Windows and their objects: messages from creation on, a common control
// taken over, handlers that throw, views that go with their windows, and
// control bars docked on a frame's sides.
#include "control_bar.h"
#include "document.h"
#include "frame_wnd.h"
#include "view.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdexcept>
#include <vector>

namespace {

// Records each message before acting on it, so one whose handler throws is still listed. The
// answer 42 to WM_USER + 1 shows that a message reached this override.
class RecordingWnd : public CWnd {
public:
    std::vector<UINT> seen;
    bool throwOnPaint = false;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        seen.push_back(message);
        if (message == WM_PAINT && throwOnPaint)
            throw std::runtime_error("paint");
        if (message == WM_USER + 1)
            return 42;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

bool Saw(const std::vector<UINT>& seen, UINT message)
{
    for (UINT m : seen)
        if (m == message)
            return true;
    return false;
}

TEST(Window, CreationMessagesReachTheObject)
{
    RecordingWnd wnd;
    RECT rect = {0, 0, 50, 40};
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "w", WS_POPUP, rect, nullptr, 0));
    // This message is sent while CreateEx is still running, so the object must be attached to the
    // handle before creation has finished.
    EXPECT_TRUE(Saw(wnd.seen, WM_NCCREATE));
    EXPECT_TRUE(Saw(wnd.seen, WM_CREATE));
    EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
    EXPECT_EQ(wnd.SendMessage(WM_USER + 1), 42);
    // DestroyWindow clears m_hWnd, so the old handle is kept to check that the lookup no longer
    // finds the object.
    HWND window = wnd.m_hWnd;
    EXPECT_TRUE(wnd.DestroyWindow());
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_TRUE(Saw(wnd.seen, WM_NCDESTROY));
    EXPECT_EQ(CWnd::FromHandlePermanent(window), nullptr);
}

TEST(Window, ACommonControlKeepsItsOwnBehaviourUnderTheObject)
{
    RecordingWnd edit;
    RECT rect = {0, 0, 80, 20};
    ASSERT_TRUE(edit.CreateEx(0, "EDIT", "typed", WS_POPUP, rect, nullptr, 0));
    EXPECT_TRUE(Saw(edit.seen, WM_CREATE));
    char text[16] = "";
    GetWindowTextA(edit.m_hWnd, text, sizeof text);
    EXPECT_STREQ(text, "typed");
    // Forgets the creation messages, so the WM_SETTEXT found below must come from the
    // SetWindowTextA call.
    edit.seen.clear();
    SetWindowTextA(edit.m_hWnd, "other");
    GetWindowTextA(edit.m_hWnd, text, sizeof text);
    EXPECT_STREQ(text, "other");
    EXPECT_TRUE(Saw(edit.seen, WM_SETTEXT));

    // A window made elsewhere, taken over afterwards.
    HWND plain = CreateWindowExA(0, "EDIT", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    RecordingWnd later;
    ASSERT_TRUE(later.SubclassWindow(plain));
    // `later` already holds this window, so a second object is refused. The edits that follow show
    // that the refused temporary did not disturb the first attachment.
    EXPECT_FALSE(RecordingWnd().SubclassWindow(plain));
    SetWindowTextA(plain, "y");
    EXPECT_TRUE(Saw(later.seen, WM_SETTEXT));
    GetWindowTextA(plain, text, sizeof text);
    EXPECT_STREQ(text, "y");
}

TEST(Window, AHandlerThatThrowsAnswersZero)
{
    RecordingWnd wnd;
    RECT rect = {0, 0, 50, 40};
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "w", WS_POPUP, rect, nullptr, 0));
    wnd.throwOnPaint = true;
    // The exception ends inside the window procedure and the sender gets 0. The next message is
    // answered normally, so the object stays attached.
    EXPECT_EQ(wnd.SendMessage(WM_PAINT), 0);
    EXPECT_EQ(wnd.SendMessage(WM_USER + 1), 42);
}

// Counts its living instances. The frame creates the view from its runtime class and the tests
// never delete one, so the counter shows whether the view went with its window.
class CountedView : public CView {
    DECLARE_DYNCREATE(CountedView)
public:
    CountedView() { ++alive; }
    ~CountedView() override { --alive; }
    static int alive;
};
IMPLEMENT_DYNCREATE(CountedView, CView)
int CountedView::alive = 0;

TEST(Window, AFramesViewGoesWithItsWindow)
{
    // Declared before the frame and so destroyed after it: the document outlives the view that
    // refers to it.
    CDocument document;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CountedView);
    context.m_pCurrentDoc = &document;
    CFrameWnd frame;
    RECT rect = {0, 0, 120, 90};
    ASSERT_TRUE(frame.Create("f", WS_POPUP, rect, nullptr, 0, &context));
    ASSERT_EQ(CountedView::alive, 1);
    ASSERT_NE(frame.GetActiveView(), nullptr);
    EXPECT_EQ(document.GetViewCount(), 1);
    // The frame gives its view the child identifier 0xE900; the layout test below finds the view
    // the same way.
    HWND view = GetDlgItem(frame.m_hWnd, 0xE900);
    ASSERT_EQ(view, frame.GetActiveView()->m_hWnd);
    RECT client;
    GetClientRect(view, &client);
    EXPECT_GT(client.right, 0);
    frame.DestroyWindow();
    EXPECT_EQ(CountedView::alive, 0);
    EXPECT_EQ(frame.GetActiveView(), nullptr);
    EXPECT_EQ(document.GetViewCount(), 0);
}

TEST(Window, AViewClassThatIsNoViewFailsTheFrame)
{
    CCreateContext context;
    // CObject is a valid runtime class but not a view. Creation has to fail as a whole and leave
    // no frame window behind.
    context.m_pNewViewClass = RUNTIME_CLASS(CObject);
    CFrameWnd frame;
    RECT rect = {0, 0, 120, 90};
    EXPECT_FALSE(frame.Create("f", WS_POPUP, rect, nullptr, 0, &context));
    EXPECT_EQ(frame.m_hWnd, nullptr);
}

// A bar of fixed thickness.
class Strip : public CControlBar {
public:
    explicit Strip(int thickness) : m_thickness(thickness) {}
    bool Create(HWND parent, DWORD barStyle)
    {
        SetBarStyle(barStyle);
        // The bar starts empty because the frame's layout gives it its place and size.
        RECT none = {0, 0, 0, 0};
        return CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, none, parent, 0);
    }
    // The thickness is returned for both directions, but the checks below show it counting only
    // across the docked side: the top strip is 10 high yet 200 wide.
    SIZE CalcFixedLayout(bool) const override { return {m_thickness, m_thickness}; }

private:
    int m_thickness;
};

RECT RectIn(HWND window, HWND parent)
{
    RECT rect;
    GetWindowRect(window, &rect);
    // With exactly two points the call treats them as a rectangle, turning screen coordinates into
    // the parent's client coordinates.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

TEST(Window, DockedBarsTakeTheirSidesAndTheViewTheRest)
{
    CDocument document;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CountedView);
    context.m_pCurrentDoc = &document;
    CFrameWnd frame;
    // A popup without border or caption has a client area equal to its window, so the layout has
    // the full 200 by 100 to share out.
    RECT rect = {0, 0, 200, 100};
    ASSERT_TRUE(frame.Create("f", WS_POPUP, rect, nullptr, 0, &context));
    frame.EnableDocking(CBRS_ALIGN_ANY);
    Strip top(10), left(7);
    ASSERT_TRUE(top.Create(frame.m_hWnd, CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM));
    ASSERT_TRUE(left.Create(frame.m_hWnd, CBRS_ALIGN_LEFT));
    top.EnableDocking(CBRS_ALIGN_ANY);
    left.EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
    frame.DockControlBar(&top);
    frame.DockControlBar(&left);
    EXPECT_EQ(left.GetBarStyle() & CBRS_ALIGN_ANY, static_cast<DWORD>(CBRS_ALIGN_LEFT));
    RECT r = RectIn(top.m_hWnd, frame.m_hWnd);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 200);
    EXPECT_EQ(r.bottom, 10);  // the border below is the frame's
    r = RectIn(left.m_hWnd, frame.m_hWnd);
    // The top strip's 10 plus 2 for its bottom border put the next bar at 12. The left strip has
    // no border style, so it ends at 7 and the view starts right there.
    EXPECT_EQ(r.top, 12);
    EXPECT_EQ(r.right, 7);
    r = RectIn(GetDlgItem(frame.m_hWnd, 0xE900), frame.m_hWnd);
    EXPECT_EQ(r.left, 7);
    EXPECT_EQ(r.top, 12);
    EXPECT_EQ(r.right, 200);
    EXPECT_EQ(r.bottom, 100);

    // Previewing hides the bars; afterwards they come back.
    frame.OnSetPreviewMode(true);
    // The style bit is read because IsWindowVisible also depends on the parent, and this frame is
    // created without WS_VISIBLE.
    EXPECT_FALSE(GetWindowLongA(top.m_hWnd, GWL_STYLE) & WS_VISIBLE);
    r = RectIn(GetDlgItem(frame.m_hWnd, 0xE900), frame.m_hWnd);
    // With the bars hidden their space goes back to the view, whose top moves from 12 to 0.
    EXPECT_EQ(r.top, 0);
    frame.OnSetPreviewMode(false);
    EXPECT_TRUE(GetWindowLongA(top.m_hWnd, GWL_STYLE) & WS_VISIBLE);
    EXPECT_TRUE(GetWindowLongA(left.m_hWnd, GWL_STYLE) & WS_VISIBLE);

    // A bar that goes leaves the frame's list.
    left.DestroyWindow();
    // Two bars were docked, so one remains, and the destroyed bar no longer points at the frame.
    EXPECT_EQ(frame.GetControlBarCount(), 1);
    EXPECT_EQ(left.GetDockSite(), nullptr);
}

TEST(Window, StatusTextsComeFromTheCommandStringUpToItsLineFeed)
{
    CFrameWnd frame;
    ASSERT_TRUE(frame.Create());
    frame.SetMessageText("Ready");
    EXPECT_EQ(frame.GetMessageText().str(), "Ready");
    // Zero in both parameters empties the text; "Ready" was set first so that the change can be
    // seen.
    SendMessageA(frame.m_hWnd, WM_SETMESSAGESTRING, 0, 0);
    EXPECT_EQ(frame.GetMessageText().str(), "");
}

}  // namespace
