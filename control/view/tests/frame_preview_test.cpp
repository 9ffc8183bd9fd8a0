// The print preview in the viewer's frame under real messages: the frame's
// toolbar, scroll bars, size box and view step aside for the preview's
// toolbar and pane, which the frame lays out; the pages turn from the
// toolbar's buttons; Print closes the preview and prints; leaving puts the
// frame back as it was, without a window or GDI object left behind.
#include "frame_support.h"
#include "main_frame_resources.h"
#include "print_manifest.h"
#include "print_test_support.h"

#include "view/control_preview_view.h"

#include "print_ids.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char kDrawing[] = "ICN-S1000DBIKE-AAA-D000000-0-U8025-00502-A-04-1.CGM";

HENHMETAFILE Drawing()
{
    static HENHMETAFILE drawing = ImportCorpusDrawing(kDrawing);
    return drawing;
}

// The picture window's stand-in: its print and preview commands print a
// corpus drawing over two pages and preview it in the view's frame.
class PreviewedView : public CView {
    DECLARE_DYNCREATE(PreviewedView)
public:
    PreviewedView() : printed(Drawing(), 2, 1) {}
    bool OnCmdMsg(UINT id) override
    {
        auto* frame = dynamic_cast<CToolFrameWnd*>(CWnd::FromHandlePermanent(GetParent(m_hWnd)));
        if (id == ID_FILE_PRINT_PREVIEW && frame) {
            if (!frame->IsPreviewMode()) {
                state = CPrintPreviewState();
                started.push_back(StartControlPreview(&state, frame, &printed));
            }
            return true;
        }
        if (id == ID_FILE_PRINT) {
            // The preview drew pages too: only the job's count.
            printed.pagesPrinted.clear();
            printed.ownerEnabledWhilePrinting = false;
            CPrintInfo info;
            jobs.push_back(RunPrintJob(printed, info));
            return true;
        }
        return CView::OnCmdMsg(id);
    }

    TiledPictureView printed;
    CPrintPreviewState state;
    std::vector<bool> started;
    std::vector<PrintResult> jobs;
};

IMPLEMENT_DYNCREATE(PreviewedView, CView)

// One visible window for the process, standing for the control's window:
// destroying a shown top-level window costs Wine about 2 s under Xvfb.
HWND Host()
{
    static HWND host = [] {
        WNDCLASSA cls = {};
        cls.lpfnWndProc = DefWindowProcA;
        cls.hInstance = GetModuleHandleA(nullptr);
        cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        cls.lpszClassName = "PreviewBenchHost";
        RegisterClassA(&cls);
        RECT outer = {0, 0, 640, 480};
        AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
        return CreateWindowExA(0, "PreviewBenchHost", "control", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN,
                               20, 20, outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    }();
    return host;
}

// A CMainFrame over the host's client with a PreviewedView, as the control
// makes its frame.
struct Bench {
    Bench()
    {
        frame.SetCtrl(&ctrl);
        RECT client;
        GetClientRect(Host(), &client);
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(PreviewedView);
        context.m_pCurrentDoc = &document;
        created = frame.Create("MainFrame", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, client, Host(), 0, &context);
        if (!created)
            return;
        frame.InitialUpdateFrame(&document, true);
        view = dynamic_cast<PreviewedView*>(frame.GetActiveView());
        if (view) {
            view->printed.owner = frame.m_hWnd;
            view->printed.headerSetting = "&f";
            view->printed.document.SetTitle("preview");
        }
        UpdateWindow(Host());
        PumpMessages();
    }
    ~Bench()
    {
        frame.DestroyWindow();
        PumpMessages();
    }
    HWND Child(UINT id) const { return GetDlgItem(frame.m_hWnd, id); }
    HWND Bar() const { return Child(AFX_IDW_PREVIEW_BAR); }
    HWND Pane() const { return Child(AFX_IDW_PANE_FIRST); }
    RECT RectOf(HWND window) const
    {
        RECT rect = {};
        GetWindowRect(window, &rect);
        MapWindowPoints(nullptr, frame.m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
    RECT Client() const
    {
        RECT client;
        GetClientRect(frame.m_hWnd, &client);
        return client;
    }
    void Preview()
    {
        SendMessageA(frame.m_hWnd, WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
        PumpMessages(50);
    }
    // A click on the preview toolbar's button of the command.
    void Click(UINT command)
    {
        HWND bar = Bar();
        const LRESULT index = SendMessageA(bar, TB_COMMANDTOINDEX, command, 0);
        RECT r = {};
        SendMessageA(bar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(bar, WM_LBUTTONUP, 0, at);
        PumpMessages(50);
    }
    std::vector<std::string> StatusTexts() const
    {
        std::vector<std::string> texts;
        for (const ControlMessage& m : ctrl.messages) {
            if (m.message == WM_SETMESSAGESTRING)
                texts.push_back(m.text.empty() ? "#" + std::to_string(m.wParam) : m.text);
        }
        return texts;
    }

    CommLMApp app;
    RecordingCtrl ctrl;
    CDocument document;
    CMainFrame frame;
    PreviewedView* view = nullptr;
    bool created = false;
};

// What of the frame the preview hides and gives back.
const UINT kFrameChildren[] = {AFX_IDW_TOOLBAR, AFX_IDW_HSCROLL_FIRST, AFX_IDW_VSCROLL_FIRST, AFX_IDW_SIZE_BOX};

struct Placed {
    HWND window;
    RECT rect;
    bool visible;
};

std::vector<Placed> FrameLayout(const Bench& b)
{
    std::vector<Placed> placed;
    for (UINT id : kFrameChildren) {
        HWND child = b.Child(id);
        placed.push_back({child, b.RectOf(child), IsWindowVisible(child) != FALSE});
    }
    placed.push_back({b.view->m_hWnd, b.RectOf(b.view->m_hWnd), IsWindowVisible(b.view->m_hWnd) != FALSE});
    return placed;
}

void ExpectLayout(const std::vector<Placed>& actual, const std::vector<Placed>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].window, expected[i].window) << i;
        EXPECT_TRUE(EqualRect(&actual[i].rect, &expected[i].rect))
            << i << ": " << actual[i].rect.left << "," << actual[i].rect.top << "," << actual[i].rect.right << ","
            << actual[i].rect.bottom;
        EXPECT_EQ(actual[i].visible, expected[i].visible) << i;
    }
}

void ExpectRect(const RECT& r, int left, int top, int right, int bottom)
{
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.bottom, bottom);
}

TEST(FramePreview, TakesTheFrameAndGivesItBack)
{
    ASSERT_NE(Drawing(), nullptr);
    Bench b;
    ASSERT_TRUE(b.created);
    ASSERT_NE(b.view, nullptr);
    const std::vector<Placed> before = FrameLayout(b);
    for (const Placed& p : before)
        ASSERT_TRUE(p.visible);

    b.Preview();
    ASSERT_EQ(b.view->started, std::vector<bool>{true});
    EXPECT_TRUE(b.frame.IsPreviewMode());
    for (UINT id : kFrameChildren)
        EXPECT_FALSE(IsWindowVisible(b.Child(id))) << id;
    EXPECT_FALSE(IsWindowVisible(b.view->m_hWnd));
    ASSERT_NE(b.Bar(), nullptr);
    ASSERT_NE(b.Pane(), nullptr);
    EXPECT_NE(b.Pane(), b.view->m_hWnd);
    EXPECT_EQ(GetFocus(), b.Pane());
    // The toolbar across the top, 28 pixels high, the pane below it.
    const RECT client = b.Client();
    ExpectRect(b.RectOf(b.Bar()), 0, 0, client.right, 28);
    ExpectRect(b.RectOf(b.Pane()), 0, 28, client.right, client.bottom);
    EXPECT_EQ(b.frame.GetMessageText(), "Page 1");
    EXPECT_EQ(b.StatusTexts().back(), "Page 1");

    // The frame resized while previewing lays the two out again.
    RECT frameRect = b.RectOf(b.frame.m_hWnd);
    MapWindowPoints(b.frame.m_hWnd, Host(), reinterpret_cast<POINT*>(&frameRect), 2);
    SetWindowPos(b.frame.m_hWnd, nullptr, 0, 0, 500, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ExpectRect(b.RectOf(b.Bar()), 0, 0, b.Client().right, 28);
    ExpectRect(b.RectOf(b.Pane()), 0, 28, b.Client().right, b.Client().bottom);

    // Pages turned by the toolbar's buttons and by the keys.
    b.Click(AFX_ID_PREVIEW_NEXT);
    EXPECT_EQ(b.frame.GetMessageText(), "Page 2");
    b.Click(AFX_ID_PREVIEW_PREV);
    EXPECT_EQ(b.frame.GetMessageText(), "Page 1");
    b.Click(AFX_ID_PREVIEW_NUMPAGE);
    EXPECT_EQ(b.frame.GetMessageText(), "Pages 1-2");
    EXPECT_TRUE(SendMessageA(b.Bar(), TB_ISBUTTONCHECKED, AFX_ID_PREVIEW_NUMPAGE, 0));
    b.Click(AFX_ID_PREVIEW_NUMPAGE);
    SendMessageA(b.Pane(), WM_KEYDOWN, VK_NEXT, 0);
    EXPECT_EQ(b.frame.GetMessageText(), "Page 2");
    EXPECT_EQ(b.StatusTexts().back(), "Page 2");

    SetWindowPos(b.frame.m_hWnd, nullptr, 0, 0, frameRect.right - frameRect.left, frameRect.bottom - frameRect.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    b.Click(AFX_ID_PREVIEW_CLOSE);
    EXPECT_FALSE(b.frame.IsPreviewMode());
    EXPECT_EQ(b.Bar(), nullptr);
    EXPECT_EQ(b.Pane(), b.view->m_hWnd);
    ExpectLayout(FrameLayout(b), before);
    EXPECT_EQ(b.frame.GetActiveView(), b.view);
    EXPECT_EQ(b.frame.GetMessageText(), "Ready");
    EXPECT_EQ(b.StatusTexts().back(), "#" + std::to_string(AFX_IDS_IDLEMESSAGE));
    EXPECT_EQ(b.view->printed.beginCount, 1);
    EXPECT_EQ(b.view->printed.endCount, 1);
}

// The frame's own toolbar resource and bitmap: 16 x 15 images, the
// buttons in its order, "&Close" on the last.
TEST(FramePreview, ItsToolBarIsTheFramesPreviewResource)
{
    ASSERT_NE(Drawing(), nullptr);
    Bench b;
    ASSERT_TRUE(b.created);
    b.Preview();
    ASSERT_NE(b.Bar(), nullptr);
    const std::vector<int> expected = {AFX_ID_PREVIEW_PRINT, 0, AFX_ID_PREVIEW_PREV, AFX_ID_PREVIEW_NEXT, 0,
                                       AFX_ID_PREVIEW_NUMPAGE, 0, AFX_ID_PREVIEW_CLOSE};
    std::vector<int> commands, images;
    const int count = static_cast<int>(SendMessageA(b.Bar(), TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        TBBUTTON button = {};
        SendMessageA(b.Bar(), TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button));
        commands.push_back(button.fsStyle & TBSTYLE_SEP ? 0 : button.idCommand);
        if (!(button.fsStyle & TBSTYLE_SEP))
            images.push_back(button.iBitmap);
    }
    EXPECT_EQ(commands, expected);
    EXPECT_EQ(images, (std::vector<int>{0, 1, 2, 3, 4}));
    auto* list = reinterpret_cast<HIMAGELIST>(SendMessageA(b.Bar(), TB_GETIMAGELIST, 0, 0));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(list), 5);
    int width = 0, height = 0;
    ImageList_GetIconSize(list, &width, &height);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 15);
    char text[32] = "";
    SendMessageA(b.Bar(), TB_GETBUTTONTEXTA, AFX_ID_PREVIEW_CLOSE, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "&Close");
    SendMessageA(b.Pane(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(b.Bar(), nullptr);
}

// Opened and closed by each way, three times over: the thread's windows and
// GDI objects are those of before.
struct CloseCase {
    const char* name;
    bool click;  // the Close button; otherwise the key message to the pane
    UINT message;
};

class FramePreviewCloses : public testing::TestWithParam<CloseCase> {};

TEST_P(FramePreviewCloses, LeavesNoWindowOrGdiObject)
{
    const CloseCase& c = GetParam();
    LiveGdiObjects();
    ASSERT_NE(Drawing(), nullptr);
    Bench b;
    ASSERT_TRUE(b.created);
    // A first preview loads what stays loaded (fonts, the toolbar's class).
    b.Preview();
    b.Click(AFX_ID_PREVIEW_CLOSE);
    const std::vector<Placed> before = FrameLayout(b);
    const int windows = ThreadWindowCount();
    const size_t gdi = LiveGdiObjects();
    for (int i = 0; i < 3; ++i) {
        b.Preview();
        ASSERT_TRUE(b.frame.IsPreviewMode());
        EXPECT_GE(LiveGdiObjects(), gdi + 2);
        b.Click(AFX_ID_PREVIEW_NEXT);
        b.Click(AFX_ID_PREVIEW_NUMPAGE);
        if (c.click)
            b.Click(AFX_ID_PREVIEW_CLOSE);
        else
            SendMessageA(b.Pane(), c.message, VK_ESCAPE, 0);
        PumpMessages(50);
        ASSERT_FALSE(b.frame.IsPreviewMode()) << c.name;
        ExpectLayout(FrameLayout(b), before);
    }
    EXPECT_EQ(ThreadWindowCount(), windows);
    EXPECT_EQ(LiveGdiObjects(), gdi);
    EXPECT_EQ(b.view->printed.beginCount, b.view->printed.endCount);
}

INSTANTIATE_TEST_SUITE_P(Ways, FramePreviewCloses,
                         testing::Values(CloseCase{"Close", true, 0}, CloseCase{"Escape", false, WM_KEYDOWN},
                                         CloseCase{"SystemEscape", false, WM_SYSKEYDOWN}),
                         [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// A frame naming a toolbar resource the module lacks: the preview does not
// start, the user is told, and the frame is as it was.
TEST(FramePreview, AMissingToolBarResourceFailsTheStart)
{
    struct MissingBarFrame : PreviewHostFrame {
        UINT GetPreviewToolBarId() const override { return 4242; }
    } frame;
    TiledPictureView view(Drawing(), 1, 1);
    view.owner = frame.window;
    CPrintPreviewState state;
    const int windows = ThreadWindowCount();
    MessageBoxWatch boxes;
    EXPECT_FALSE(StartControlPreview(&state, &frame, &view));
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Command failed."});
    EXPECT_EQ(frame.previewModes, (std::vector<bool>{true, false}));
    EXPECT_EQ(GetDlgItem(frame.window, AFX_IDW_PREVIEW_BAR), nullptr);
    EXPECT_EQ(GetDlgItem(frame.window, AFX_IDW_PANE_FIRST), nullptr);
    EXPECT_TRUE(IsWindowVisible(frame.ownView));
    EXPECT_EQ(state.previewView, nullptr);
    EXPECT_EQ(ThreadWindowCount(), windows);
}

// The control going while its frame previews: the frame, the view, the
// preview's toolbar and pane go with it, and nothing is left of them.
TEST(FramePreview, AFrameDestroyedWhilePreviewingLeavesNothing)
{
    ASSERT_NE(Drawing(), nullptr);
    LiveGdiObjects();
    {
        Bench warm;
        ASSERT_TRUE(warm.created);
        warm.Preview();
        warm.Click(AFX_ID_PREVIEW_CLOSE);
    }
    const int windows = ThreadWindowCount();
    const size_t gdi = LiveGdiObjects();
    {
        Bench b;
        ASSERT_TRUE(b.created);
        b.Preview();
        ASSERT_TRUE(b.frame.IsPreviewMode());
        ASSERT_NE(b.Pane(), nullptr);
    }
    EXPECT_EQ(ThreadWindowCount(), windows);
    EXPECT_EQ(LiveGdiObjects(), gdi);
}

// The Print button: the preview closes, the frame's print command reaches
// the view, whose job prints both pages with the title in the header; the
// frame is disabled while it prints.
TEST(FramePreview, PrintsFromThePreview)
{
    ASSERT_NE(Drawing(), nullptr);
    Bench b;
    ASSERT_TRUE(b.created);
    const std::string stem = JobStem("frame-preview");
    b.view->printed.document.SetTitle(stem.c_str());
    const std::vector<Placed> before = FrameLayout(b);
    b.Preview();
    ASSERT_TRUE(b.frame.IsPreviewMode());
    b.Click(AFX_ID_PREVIEW_PRINT);
    EXPECT_FALSE(b.frame.IsPreviewMode());
    EXPECT_EQ(b.Bar(), nullptr);
    ExpectLayout(FrameLayout(b), before);
    ASSERT_EQ(b.view->jobs, std::vector<PrintResult>{PrintResult::Printed});
    EXPECT_EQ(b.view->printed.pagesPrinted, (std::vector<UINT>{1, 2}));
    EXPECT_FALSE(b.view->printed.ownerEnabledWhilePrinting);
    EXPECT_TRUE(IsWindowEnabled(b.frame.m_hWnd));
    Manifest::Get().ExpectPdf(stem, 2);
    Manifest::Get().ExpectText(stem, 1, "top", "left", stem);
    Manifest::Get().ExpectText(stem, 2, "top", "left", stem);
}

}  // namespace
