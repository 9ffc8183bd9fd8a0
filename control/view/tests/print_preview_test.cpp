// The print preview in a frame: toolbar and pane, pages shown and paged,
// one or two pages, Esc and Close end it with the frame as it was and no
// window or GDI object left; Print closes it and sends the print command,
// which prints the previewed drawing.
#include "print_manifest.h"
#include "print_test_support.h"

#include "view/control_preview_view.h"

#include "print_ids.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// The preview tests build a frame and a view, start the preview, and drive it by sending messages
// straight to the pane as keys and toolbar buttons would. What happened is read back from the
// frame's recorded status texts, modes and commands, the toolbar's button states, the view's
// counters and the pixels on screen. Bar and pane are looked up by control id each time, so a null
// answer tells that the window is gone. The last test needs no window: it checks the formatting of
// the page text alone.
const char kDrawing[] = "ICN-S1000DBIKE-AAA-D000000-0-U8025-00502-A-04-1.CGM";

// Imported once and kept for the whole run, so later tests reuse the handle. A failed import is
// kept as null too and not tried again.
HENHMETAFILE Drawing()
{
    static HENHMETAFILE drawing = ImportCorpusDrawing(kDrawing);
    return drawing;
}

// Two pages, one beside the other. The view's owner is the frame's window, so the frame must have
// made its window before the constructor body runs; member order sees to that.
struct Preview {
    Preview() : view(Drawing(), 2, 1)
    {
        view.owner = frame.window;
        view.headerSetting = "&f";
        view.document.SetTitle("preview");
    }
    bool Start()
    {
        // Each start gets a new pane object, which is handed to DoPrintPreview and not deleted
        // here. After a close the tests ask Pane(), not this pointer.
        pane = new CControlPreviewView;
        return DoPrintPreview(&state, &frame, &view, pane);
    }
    HWND Bar() const { return GetDlgItem(frame.window, AFX_IDW_PREVIEW_BAR); }
    HWND Pane() const { return GetDlgItem(frame.window, AFX_IDW_PANE_FIRST); }
    PreviewHostFrame frame;
    TiledPictureView view;
    CPrintPreviewState state;
    CControlPreviewView* pane = nullptr;
};

// Non-white pixels of a window's client area inside `r`.
int Ink(HWND window, const RECT& r)
{
    // Pending painting is done first, otherwise the count would read old pixels.
    UpdateWindow(window);
    HDC dc = GetDC(window);
    int ink = 0;
    // Every second pixel both ways, so a quarter of them: an area of 100 x 100 gives 2500 samples.
    // GetPixel's CLR_INVALID, for a point outside the clip region, masks to white and adds no ink.
    for (int y = r.top; y < r.bottom; y += 2)
        for (int x = r.left; x < r.right; x += 2)
            ink += (GetPixel(dc, x, y) & 0xFFFFFF) != 0xFFFFFF;
    ReleaseDC(window, dc);
    return ink;
}

// Reads what is on screen without forcing a paint, so the caller pumps messages first.
COLORREF PixelAt(HWND window, int x, int y)
{
    HDC dc = GetDC(window);
    const COLORREF color = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return color;
}

TEST(PrintPreview, ShowsThePagesInAPaneUnderItsToolBar)
{
    ASSERT_NE(Drawing(), nullptr);
    Preview p;
    ASSERT_TRUE(p.Start());
    PumpMessages(100);
    ASSERT_NE(p.Bar(), nullptr);
    ASSERT_NE(p.Pane(), nullptr);
    EXPECT_EQ(p.frame.previewModes, std::vector<bool>{true});
    EXPECT_FALSE(IsWindowVisible(p.frame.ownView));
    RECT bar;
    GetWindowRect(p.Bar(), &bar);
    EXPECT_EQ(bar.bottom - bar.top, 28);
    const LONG style = GetWindowLongA(p.Pane(), GWL_STYLE);
    // Just the bits of the mask are required; other style bits may be set.
    EXPECT_EQ(style & 0x50800000, 0x50800000);
    char text[32] = "";
    // The button is addressed by its command id, not its position. The buffer starts empty, so a
    // missing button fails the comparison.
    SendMessageA(p.Bar(), TB_GETBUTTONTEXTA, AFX_ID_PREVIEW_CLOSE, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "&Close");
    for (UINT id : {AFX_ID_PREVIEW_PRINT, AFX_ID_PREVIEW_PREV, AFX_ID_PREVIEW_NEXT, AFX_ID_PREVIEW_NUMPAGE,
                    AFX_ID_PREVIEW_CLOSE})
        EXPECT_NE(SendMessageA(p.Bar(), TB_COMMANDTOINDEX, id, 0), -1) << id;
    // Stops the test here, because back() on an empty vector is undefined.
    ASSERT_FALSE(p.frame.statusTexts.empty());
    EXPECT_EQ(p.frame.statusTexts.back(), "Page 1");

    // The page is white paper with the drawing on it, the pane grey around.
    const RECT page = p.pane->PageRect(0);
    EXPECT_GT(page.right - page.left, 100);
    EXPECT_EQ(PixelAt(p.Pane(), (page.left + page.right) / 2, page.top + 2) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_NE(PixelAt(p.Pane(), 2, 2) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_GT(Ink(p.Pane(), page), 50);
    // On page 1 of 2 there is nothing before and one page after, and a second page to show beside
    // it.
    EXPECT_FALSE(SendMessageA(p.Bar(), TB_ISBUTTONENABLED, AFX_ID_PREVIEW_PREV, 0));
    EXPECT_TRUE(SendMessageA(p.Bar(), TB_ISBUTTONENABLED, AFX_ID_PREVIEW_NEXT, 0));
    EXPECT_TRUE(SendMessageA(p.Bar(), TB_ISBUTTONENABLED, AFX_ID_PREVIEW_NUMPAGE, 0));

    // PgDn, the toolbar's buttons.
    SendMessageA(p.Pane(), WM_KEYDOWN, VK_NEXT, 0);
    EXPECT_EQ(p.pane->GetCurrentPage(), 2u);
    EXPECT_EQ(p.frame.statusTexts.back(), "Page 2");
    EXPECT_TRUE(SendMessageA(p.Bar(), TB_ISBUTTONENABLED, AFX_ID_PREVIEW_PREV, 0));
    EXPECT_FALSE(SendMessageA(p.Bar(), TB_ISBUTTONENABLED, AFX_ID_PREVIEW_NEXT, 0));
    SendMessageA(p.Pane(), WM_COMMAND, AFX_ID_PREVIEW_PREV, 0);
    EXPECT_EQ(p.frame.statusTexts.back(), "Page 1");
    SendMessageA(p.Pane(), WM_COMMAND, AFX_ID_PREVIEW_NUMPAGE, 0);
    // Starting at page 1 with two shown, the status names the range. PageRect(1) below is the
    // second page on display, counted from 0.
    EXPECT_EQ(p.pane->GetPagesShown(), 2u);
    EXPECT_EQ(p.frame.statusTexts.back(), "Pages 1-2");
    EXPECT_TRUE(SendMessageA(p.Bar(), TB_ISBUTTONCHECKED, AFX_ID_PREVIEW_NUMPAGE, 0));
    EXPECT_GT(Ink(p.Pane(), p.pane->PageRect(1)), 50);
    SendMessageA(p.Pane(), WM_COMMAND, AFX_ID_PREVIEW_NUMPAGE, 0);
    EXPECT_FALSE(SendMessageA(p.Bar(), TB_ISBUTTONCHECKED, AFX_ID_PREVIEW_NUMPAGE, 0));

    // SendMessage returns after the pane has handled the close, so the windows can be checked
    // without pumping.
    SendMessageA(p.Pane(), WM_COMMAND, AFX_ID_PREVIEW_CLOSE, 0);
    EXPECT_EQ(p.Bar(), nullptr);
    EXPECT_EQ(p.Pane(), nullptr);
    EXPECT_EQ(p.frame.previewModes, (std::vector<bool>{true, false}));
    EXPECT_TRUE(IsWindowVisible(p.frame.ownView));
    EXPECT_EQ(p.frame.statusTexts.back(), "Ready");
    // Paging and switching to two pages stay within one begin and end of printing.
    EXPECT_EQ(p.view.beginCount, 1);
    EXPECT_EQ(p.view.endCount, 1);
    EXPECT_EQ(p.state.previewView, nullptr);
}

// One preview opened and closed by each way; the windows and GDI objects
// of the thread are the same before and after.
struct CloseCase {
    // Becomes the end of the test's name, so letters, digits and underscores only, and unique.
    const char* name;
    UINT message;
    WPARAM wParam;
};

class PreviewCloses : public testing::TestWithParam<CloseCase> {};

TEST_P(PreviewCloses, LeavesNoWindowOrGdiObject)
{
    const CloseCase& c = GetParam();
    // Called for its side effect: the first call starts the watching, and objects made before it
    // are not counted.
    LiveGdiObjects();
    ASSERT_NE(Drawing(), nullptr);
    Preview p;
    // A first preview loads what stays loaded (toolbar images, fonts).
    ASSERT_TRUE(p.Start());
    PumpMessages(50);
    SendMessageA(p.Pane(), WM_COMMAND, AFX_ID_PREVIEW_CLOSE, 0);
    PumpMessages(50);
    // The baseline is taken after one full open and close.
    const int windows = ThreadWindowCount();
    const size_t gdi = LiveGdiObjects();
    // Three rounds, so one object left by each preview would show as a difference of three.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(p.Start());
        PumpMessages(50);
        // The printer's context and the header font at least are in use.
        EXPECT_GE(LiveGdiObjects(), gdi + 2);
        // Turns to page 2 and then switches to two pages, so the close also follows paging and a
        // changed layout.
        SendMessageA(p.Pane(), WM_KEYDOWN, VK_NEXT, 0);
        SendMessageA(p.Pane(), WM_COMMAND, AFX_ID_PREVIEW_NUMPAGE, 0);
        UpdateWindow(p.frame.window);
        SendMessageA(p.Pane(), c.message, c.wParam, 0);
        PumpMessages(50);
        // An assertion, so that the next round does not start over a preview still open.
        ASSERT_EQ(p.Pane(), nullptr) << c.name;
    }
    EXPECT_EQ(ThreadWindowCount(), windows);
    EXPECT_EQ(LiveGdiObjects(), gdi);
    EXPECT_EQ(p.view.beginCount, p.view.endCount);
}

INSTANTIATE_TEST_SUITE_P(Ways, PreviewCloses,
                         testing::Values(CloseCase{"Close", WM_COMMAND, AFX_ID_PREVIEW_CLOSE},
                                         CloseCase{"Escape", WM_KEYDOWN, VK_ESCAPE},
                                         CloseCase{"SystemEscape", WM_SYSKEYDOWN, VK_ESCAPE}),
                         [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST(PrintPreview, PrintClosesThePreviewAndPrintsTheDrawing)
{
    ASSERT_NE(Drawing(), nullptr);
    Preview p;
    const std::string stem = JobStem("preview");
    // Set before the start, because the title is expanded into the header when printing begins.
    // The manifest later looks for this stem at the top left of page 2.
    p.view.document.SetTitle(stem.c_str());
    ASSERT_TRUE(p.Start());
    PumpMessages(50);
    SendMessageA(p.Pane(), WM_COMMAND, AFX_ID_PREVIEW_PRINT, 0);
    EXPECT_EQ(p.Pane(), nullptr);
    EXPECT_EQ(p.Bar(), nullptr);
    // The test frame just records the command, so the test has to run the job itself.
    ASSERT_EQ(p.frame.commands, std::vector<UINT>{ID_FILE_PRINT});
    // The frame's print command: the job of the previewed view.
    p.view.pagesPrinted.clear();
    CPrintInfo info;
    // Asserted before the manifest is written: a PDF is expected only of a job that was printed.
    ASSERT_EQ(RunPrintJob(p.view, info), PrintResult::Printed);
    EXPECT_EQ(p.view.pagesPrinted, (std::vector<UINT>{1, 2}));
    Manifest::Get().ExpectPdf(stem, 2);
    Manifest::Get().ExpectText(stem, 2, "top", "left", stem);
}

// One page: no next page and no second page to show.
TEST(PrintPreview, OnePageOffersNeitherNextNorTwoPages)
{
    Preview p;
    // Must come before Start, as the page count is taken in OnPreparePrinting: 1 x 1 gives one
    // page.
    p.view.across = 1;
    ASSERT_TRUE(p.Start());
    PumpMessages(50);
    EXPECT_FALSE(SendMessageA(p.Bar(), TB_ISBUTTONENABLED, AFX_ID_PREVIEW_NEXT, 0));
    EXPECT_FALSE(SendMessageA(p.Bar(), TB_ISBUTTONENABLED, AFX_ID_PREVIEW_NUMPAGE, 0));
    // Sent past the disabled button, so the pane itself has to refuse the command. PgDn likewise
    // must stay on page 1.
    SendMessageA(p.Pane(), WM_COMMAND, AFX_ID_PREVIEW_NUMPAGE, 0);
    EXPECT_EQ(p.pane->GetPagesShown(), 1u);
    SendMessageA(p.Pane(), WM_KEYDOWN, VK_NEXT, 0);
    EXPECT_EQ(p.pane->GetCurrentPage(), 1u);
    EXPECT_EQ(p.frame.statusTexts.back(), "Page 1");
    SendMessageA(p.Pane(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(p.Pane(), nullptr);
}

// A view that refuses the preview closes it at once: no failure, the frame
// as it was.
TEST(PrintPreview, ARefusedPreviewClosesAtOnce)
{
    struct Refusing : TiledPictureView {
        Refusing() : TiledPictureView(Drawing(), 1, 1) {}
        bool OnPreparePrinting(CPrintInfo*) override { return false; }
    } view;
    PreviewHostFrame frame;
    view.owner = frame.window;
    CPrintPreviewState state;
    const int windows = ThreadWindowCount();
    // True although nothing stays open: a refusal counts as handled, unlike the failure tested
    // below.
    EXPECT_TRUE(DoPrintPreview(&state, &frame, &view, new CControlPreviewView));
    EXPECT_EQ(GetDlgItem(frame.window, AFX_IDW_PANE_FIRST), nullptr);
    EXPECT_EQ(GetDlgItem(frame.window, AFX_IDW_PREVIEW_BAR), nullptr);
    EXPECT_EQ(frame.previewModes, (std::vector<bool>{true, false}));
    EXPECT_EQ(ThreadWindowCount(), windows);
}

// A frame without a window: the pane cannot be made, the frame is put back
// and the user is told.
TEST(PrintPreview, APreviewThatCannotStartSaysCommandFailed)
{
    PreviewHostFrame frame;
    // The stale handle stays in frame.window, so making a child window of it fails.
    DestroyWindow(frame.window);
    TiledPictureView view(Drawing(), 1, 1);
    CPrintPreviewState state;
    // Has to exist before the start, since a message box would otherwise wait for a user.
    MessageBoxWatch boxes;
    EXPECT_FALSE(StartControlPreview(&state, &frame, &view));
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Command failed."});
    EXPECT_EQ(frame.previewModes, (std::vector<bool>{true, false}));
    EXPECT_EQ(state.previewView, nullptr);
    EXPECT_EQ(view.beginCount, 0);
    // Keeps the frame's destructor from destroying the window a second time.
    frame.window = nullptr;
}

struct PageTextCase {
    const char* description;
    // The first page shown and how many are shown, not the length of the document.
    UINT page, pages;
    const char* text;
};

class PreviewPageText : public testing::TestWithParam<PageTextCase> {};

TEST_P(PreviewPageText, TakesItsLineOfTheDescription)
{
    const PageTextCase& c = GetParam();
    // One page takes the first line of the description, two take the second. The first %u is the
    // page, the second page + pages - 1: page 3 with two shown gives 3-4. With no second line the
    // result is empty, and in the overlong case the text is cut before ABCDEF.
    EXPECT_EQ(FormatPreviewPageNumber(c.description, c.page, c.pages), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreviewPageText,
    testing::Values(PageTextCase{"Page %u\nPages %u-%u\n", 3, 1, "Page 3"},
                    PageTextCase{"Page %u\nPages %u-%u\n", 3, 2, "Pages 3-4"},
                    PageTextCase{"Seite %u", 2, 2, ""},
                    // Conversions other than %u print as text; a third %u too.
                    PageTextCase{"%s %n %d %u\n%u%u%u\n", 5, 1, "%s %n %d 5"},
                    PageTextCase{"x\n%u-%u-%u\n", 5, 2, "5-6-%u"},
                    PageTextCase{"%", 1, 1, "%"},
                    PageTextCase{"0123456789012345678901234567890123456789012345678901234567890123456789"
                                 "0123456789ABCDEF %u",
                                 1, 1,
                                 "0123456789012345678901234567890123456789012345678901234567890123456789"
                                 "0123456789"}));

}  // namespace
