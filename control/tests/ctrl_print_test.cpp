// Printing from the control on a page through the cups-pdf queue: the
// script's page setup, print and preview commands with their dialogs and
// message boxes answered by messages. print_view_check.sh reads the PDFs
// back against the manifest written here.
#include "gdi_object_count.h"
#include "hosted_control.h"
#include "print_manifest.h"

#include "document/lm_doc_cgm.h"
#include "view/lm_view_cgm.h"
#include "view/main_frame.h"
#include "view/print_header_footer.h"

#include "document.h"
#include "print_ids.h"
#include "print_info.h"
#include "print_loop.h"

#include <commdlg.h>
#include <dlgs.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace hosted;

std::string Stem(const char* name)
{
    const char* run = std::getenv("PRINT_VIEW_RUN");
    return std::string(run ? run : "lmcp") + "-" + name;
}

// The drawing served under the case's name, which becomes the document's
// title and so the job's name; its URL.
std::string ServeAs(const std::string& stem)
{
    const std::string copy = ServedFile((stem + ".cgm").c_str());
    EXPECT_TRUE(CopyFileA(ServedFile("plain.cgm").c_str(), copy.c_str(), FALSE)) << copy;
    return HttpBase() + stem + ".cgm";
}

// How the print dialog is answered, and what it offered.
struct PrintAnswer {
    enum Choice { kAll, kSelection, kPages, kCancel } choice = kAll;
    int from = 0;
    int to = 0;
};
struct PrintDialogSeen {
    bool selectionEnabled;
    bool selectionChecked;
};
// The page setup's fields set before OK.
struct PageSetupAnswer {
    std::string header;
    std::string footer;
    bool atScale;
    int percent;
    int wide;
    int tall;
    int hAlign = -1;  // a combo selection, or -1 to leave it
    int vAlign = -1;
    int button = IDOK;
};

// While it lives, the thread's print dialogs, page setups and message boxes
// are answered in order from its queues and recorded; one it has no answer
// for is cancelled and counted as unexpected.
class DialogDriver {
public:
    DialogDriver()
    {
        s_driver = this;
        m_hook = SetWindowsHookExA(WH_CBT, Hook, nullptr, GetCurrentThreadId());
    }
    ~DialogDriver()
    {
        UnhookWindowsHookEx(m_hook);
        s_driver = nullptr;
    }

    std::deque<PrintAnswer> prints;
    std::deque<PageSetupAnswer> setups;
    std::deque<int> boxes;  // the button each message box is closed with
    std::vector<PrintDialogSeen> printsSeen;
    int setupsSeen = 0;
    std::vector<std::string> boxTexts;
    int unexpected = 0;
    // The print jobs' status dialogs: the document name each showed, and
    // whether `owner` was enabled while it showed.
    HWND owner = nullptr;
    std::vector<std::string> jobNames;
    bool ownerEnabledDuringJob = false;

private:
    enum Kind { kPrint = 1, kSetup, kBox, kStatus };

    static void CALLBACK ReadStatus(HWND window, UINT, UINT_PTR id, DWORD)
    {
        KillTimer(window, id);
        char name[256] = "";
        GetDlgItemTextA(window, AFX_IDC_PRINT_DOCNAME, name, sizeof name);
        s_driver->jobNames.push_back(name);
    }

    static Kind KindOf(HWND window)
    {
        char cls[16] = "";
        GetClassNameA(window, cls, sizeof cls);
        if (std::strcmp(cls, "#32770") != 0)
            return Kind(0);
        if (GetDlgItem(window, edt1) && GetDlgItem(window, rad3))
            return kPrint;
        if (GetDlgItem(window, 603) && GetDlgItem(window, 901))
            return kSetup;
        // A message box: its text is the static control 0xFFFF.
        return GetDlgItem(window, 0xFFFF) ? kBox : Kind(0);
    }

    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code == HCBT_ACTIVATE && s_driver) {
            HWND window = reinterpret_cast<HWND>(wParam);
            // The print loop's status dialog: read once its texts are set,
            // while the job pumps messages between pages.
            if (GetDlgItem(window, AFX_IDC_PRINT_DOCNAME) && s_driver->m_answered.insert(window).second) {
                if (s_driver->owner && IsWindowEnabled(s_driver->owner))
                    s_driver->ownerEnabledDuringJob = true;
                SetTimer(window, kStatus, 1, ReadStatus);
            }
            const Kind kind = KindOf(window);
            if (kind && s_driver->m_answered.insert(window).second)
                SetTimer(window, kind, 50, Answer);
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static void Click(HWND dialog, int id)
    {
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    }

    static void CALLBACK Answer(HWND window, UINT, UINT_PTR id, DWORD)
    {
        KillTimer(window, id);
        DialogDriver& d = *s_driver;
        switch (id) {
        case kBox: {
            char text[512] = "";
            GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
            d.boxTexts.push_back(text);
            int button = IDCANCEL;
            if (d.boxes.empty()) {
                ++d.unexpected;
            } else {
                button = d.boxes.front();
                d.boxes.pop_front();
            }
            Click(window, button);
            return;
        }
        case kPrint: {
            d.printsSeen.push_back({IsWindowEnabled(GetDlgItem(window, rad2)) != FALSE,
                                    IsDlgButtonChecked(window, rad2) == BST_CHECKED});
            if (d.prints.empty()) {
                ++d.unexpected;
                Click(window, IDCANCEL);
                return;
            }
            const PrintAnswer a = d.prints.front();
            d.prints.pop_front();
            const int radio = a.choice == PrintAnswer::kSelection ? rad2 : a.choice == PrintAnswer::kPages ? rad3 : rad1;
            if (a.choice != PrintAnswer::kCancel) {
                for (int r : {rad1, rad2, rad3})
                    SendDlgItemMessageA(window, r, BM_SETCHECK, r == radio ? BST_CHECKED : BST_UNCHECKED, 0);
                if (a.choice == PrintAnswer::kPages) {
                    SetDlgItemInt(window, edt1, a.from, FALSE);
                    SetDlgItemInt(window, edt2, a.to, FALSE);
                }
            }
            Click(window, a.choice == PrintAnswer::kCancel ? IDCANCEL : IDOK);
            return;
        }
        case kSetup: {
            ++d.setupsSeen;
            if (d.setups.empty()) {
                ++d.unexpected;
                Click(window, IDCANCEL);
                return;
            }
            const PageSetupAnswer a = d.setups.front();
            d.setups.pop_front();
            SetDlgItemTextA(window, 603, a.header.c_str());
            SetDlgItemTextA(window, 604, a.footer.c_str());
            SendMessageA(GetDlgItem(window, a.atScale ? 606 : 605), BM_CLICK, 0, 0);
            SetDlgItemInt(window, 607, a.percent, FALSE);
            SetDlgItemInt(window, 608, a.wide, FALSE);
            SetDlgItemInt(window, 609, a.tall, FALSE);
            for (const auto& combo : {std::make_pair(901, a.hAlign), std::make_pair(902, a.vAlign)}) {
                if (combo.second < 0)
                    continue;
                HWND box = GetDlgItem(window, combo.first);
                SendMessageA(box, CB_SETCURSEL, combo.second, 0);
                SendMessageA(window, WM_COMMAND, MAKEWPARAM(combo.first, CBN_SELENDOK), reinterpret_cast<LPARAM>(box));
            }
            SendMessageA(GetDlgItem(window, a.button), BM_CLICK, 0, 0);
            return;
        }
        default:
            return;
        }
    }

    static DialogDriver* s_driver;
    HHOOK m_hook;
    std::set<HWND> m_answered;
};

DialogDriver* DialogDriver::s_driver = nullptr;

// The default printer, as the jobs here print to it.
struct Printer {
    int dpiX = 0;
    int dpiY = 0;
    SIZE paper = {0, 0};   // pixels
    POINT offset = {0, 0};
};

Printer DefaultPrinter()
{
    Printer printer;
    CPrintDialog dialog(PD_RETURNDC);
    if (!dialog.GetDefaults() || !dialog.m_pd.hDC)
        return printer;
    HDC dc = dialog.m_pd.hDC;
    printer.dpiX = GetDeviceCaps(dc, LOGPIXELSX);
    printer.dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    printer.paper = {GetDeviceCaps(dc, PHYSICALWIDTH), GetDeviceCaps(dc, PHYSICALHEIGHT)};
    printer.offset = {GetDeviceCaps(dc, PHYSICALOFFSETX), GetDeviceCaps(dc, PHYSICALOFFSETY)};
    return printer;
}

// The printable rectangle of a page with the application's half-inch
// margins, in printable-area pixels.
RECT PageRect(const Printer& p)
{
    const int mx = std::max(p.dpiX / 2, static_cast<int>(p.offset.x));
    const int my = std::max(p.dpiY / 2, static_cast<int>(p.offset.y));
    return {mx - p.offset.x, my - p.offset.y, p.paper.cx - mx - p.offset.x, p.paper.cy - my - p.offset.y};
}

constexpr int kCheckDpi = 30;

// Writes the picture as the pages should show it at 30 dpi: `draw` gets a
// white 30-dpi canvas of all the pages' printable areas side by side and the
// factor from printer pixels to it. The manifest names it with the tiles.
void ExpectTiles(const std::string& stem, const Printer& p, int across, int down,
                 const std::function<void(HDC, double)>& draw)
{
    const RECT page = PageRect(p);
    const RECT tile = {MulDiv(page.left + p.offset.x, kCheckDpi, p.dpiX), MulDiv(page.top + p.offset.y, kCheckDpi, p.dpiY),
                       MulDiv(page.right + p.offset.x, kCheckDpi, p.dpiX),
                       MulDiv(page.bottom + p.offset.y, kCheckDpi, p.dpiY)};
    const int width = (tile.right - tile.left) * across;
    const int height = (tile.bottom - tile.top) * down;
    const Image image = Capture(width, height, [&](HDC dc) { draw(dc, static_cast<double>(kCheckDpi) / p.dpiX); });
    const std::string name = stem + "-whole.pgm";
    FILE* file = std::fopen(Manifest::WorkPath(name).c_str(), "wb");
    ASSERT_NE(file, nullptr) << Manifest::WorkPath(name);
    std::fprintf(file, "P5\n%d %d\n255\n", width, height);
    for (DWORD px : image.pixels)
        std::fputc(static_cast<int>(((px >> 16 & 0xFF) * 30 + (px >> 8 & 0xFF) * 59 + (px & 0xFF) * 11) / 100), file);
    std::fclose(file);
    Manifest::Get().ExpectTiles(stem, across, down, tile, name);
}

// Draws the view's picture with its logical `window` onto the canvas
// rectangle at `origin` of size `extent` (canvas pixels), clipped to `clip`.
void DrawPictureAt(CLmViewCgm* view, HDC canvas, const RECT& window, POINT origin, SIZE extent, const RECT& clip)
{
    CDC dc;
    dc.Attach(canvas);
    const int saved = SaveDC(canvas);
    IntersectClipRect(canvas, clip.left, clip.top, clip.right, clip.bottom);
    SetMapMode(canvas, MM_ANISOTROPIC);
    SetWindowOrgEx(canvas, window.left, window.top, nullptr);
    SetWindowExtEx(canvas, window.right - window.left, window.bottom - window.top, nullptr);
    SetViewportOrgEx(canvas, origin.x, origin.y, nullptr);
    SetViewportExtEx(canvas, extent.cx, extent.cy, nullptr);
    view->DrawPicture(&dc);
    RestoreDC(canvas, saved);
    dc.Detach();
}

std::string FirstWord(const std::string& text)
{
    return text.substr(0, text.find(' '));
}

class CtrlPrintTest : public ControlPageTest {
protected:
    CtrlPrintTest() : ControlPageTest(true) {}

    void SetUp() override
    {
        ControlPageTest::SetUp();
        printer = DefaultPrinter();
        ASSERT_GT(printer.dpiX, 0) << "no default printer";
        CommLMApp* app = TheCommLMApp();
        app->m_margins = {500, 500, 500, 500};
        app->m_header = "&f&b&d&b&p/&P";
        app->m_footer = "&u";
    }

    // A control showing the drawing under the case's name.
    std::unique_ptr<HostedControl> Show(const std::string& stem)
    {
        url = ServeAs(stem);
        auto hosted = std::make_unique<HostedControl>(Page(), PageUrl(), Params{{"src", url}});
        EXPECT_TRUE(hosted->Show());
        return hosted;
    }

    // The header and footer words of each page of a job of `pages` pages.
    void ExpectHeaderAndFooter(const std::string& stem, int pages)
    {
        const HeaderFooterValues values = MakeHeaderFooterValues("", "", 1, pages);
        for (int page = 1; page <= pages; ++page) {
            Manifest::Get().ExpectText(stem, page, "top", "left", stem + ".cgm");
            Manifest::Get().ExpectText(stem, page, "top", "centre", FirstWord(values.date.str()));
            Manifest::Get().ExpectText(stem, page, "top", "right", std::to_string(page) + "/" + std::to_string(pages));
            Manifest::Get().ExpectText(stem, page, "bottom", "left", url);
        }
    }

    // The whole picture fitted (or at `scale`, printer pixels per logical
    // unit) into the printable area of across x down pages, centred.
    void ExpectWholePicture(const std::string& stem, CLmViewCgm* view, int across, int down, double scale = 0)
    {
        const RECT page = PageRect(printer);
        const SIZE area = {(page.right - page.left) * across, (page.bottom - page.top) * down};
        const SIZE logical = view->GetLogicalSize();
        if (scale == 0)
            scale = std::min(static_cast<double>(area.cx) / logical.cx, static_cast<double>(area.cy) / logical.cy);
        ExpectTiles(stem, printer, across, down, [&](HDC canvas, double k) {
            const SIZE e = {static_cast<LONG>(logical.cx * scale * k), static_cast<LONG>(logical.cy * scale * k)};
            const POINT o = {static_cast<LONG>((area.cx * k - e.cx) / 2), static_cast<LONG>((area.cy * k - e.cy) / 2)};
            DrawPictureAt(view, canvas, {0, 0, logical.cx, logical.cy}, o, e,
                          {0, 0, static_cast<LONG>(area.cx * k), static_cast<LONG>(area.cy * k)});
        });
    }

    // Runs a script command with the dialogs answered; success when it
    // showed `dialogs` dialogs in all, each with its answer.
    testing::AssertionResult Command(HostedControl& hosted, const wchar_t* method, DialogDriver& driver, size_t dialogs)
    {
        const HRESULT status = hosted.Call(method);
        if (status != S_OK)
            return testing::AssertionFailure() << "the script call answered " << std::hex << status;
        auto seen = [&] { return driver.printsSeen.size() + driver.setupsSeen + driver.boxTexts.size(); };
        PumpUntil([&] { return seen() >= dialogs; }, 30000);
        Pump(200);
        if (seen() == dialogs && driver.unexpected == 0)
            return testing::AssertionSuccess();
        testing::AssertionResult failure = testing::AssertionFailure();
        failure << driver.printsSeen.size() << " print dialogs, " << driver.setupsSeen << " page setups, "
                << driver.boxTexts.size() << " message boxes (" << driver.unexpected << " unexpected)";
        for (const std::string& text : driver.boxTexts)
            failure << "; box: " << text;
        return failure;
    }

    Printer printer;
    std::string url;
};

TEST_F(CtrlPrintTest, FitsTheDrawingToOnePageWithTheHeaderAndFooter)
{
    const std::string stem = Stem("fit");
    auto hosted = Show(stem);
    ASSERT_TRUE(hosted->View());
    DialogDriver driver;
    driver.owner = hosted->FrameWindow();
    driver.prints = {{PrintAnswer::kAll}};
    ASSERT_TRUE(Command(*hosted, L"filePrint", driver, 1));
    EXPECT_EQ(driver.jobNames, std::vector<std::string>{stem + ".cgm"});
    EXPECT_FALSE(driver.ownerEnabledDuringJob);
    // A view showing all of the picture has no selection to offer.
    EXPECT_FALSE(driver.printsSeen[0].selectionEnabled);
    EXPECT_FALSE(driver.printsSeen[0].selectionChecked);
    EXPECT_TRUE(driver.boxTexts.empty());
    EXPECT_TRUE(IsWindowEnabled(hosted->FrameWindow()));
    EXPECT_EQ(PrintStatusDialog(), nullptr);
    Manifest::Get().ExpectPdf(stem, 1);
    ExpectHeaderAndFooter(stem, 1);
    ExpectWholePicture(stem, hosted->View(), 1, 1);
}

// The page setup's scale makes the picture 2 to 3 pages wide and 1 to 2
// pages tall: six pages, each its tile, each with its header and footer.
TEST_F(CtrlPrintTest, TilesThreeByTwoPagesAtThePageSetupsScale)
{
    const std::string stem = Stem("tiles");
    auto hosted = Show(stem);
    CLmViewCgm* view = hosted->View();
    ASSERT_TRUE(view);
    const double unitsPerInch = static_cast<double>(view->GetDocumentCgm()->GetUnitsPerInch());
    const RECT page = PageRect(printer);
    const SIZE logical = view->GetLogicalSize();
    // Printer pixels of the picture at 100 %.
    const double w = logical.cx * printer.dpiX / unitsPerInch;
    const double h = logical.cy * printer.dpiY / unitsPerInch;
    const double pw = page.right - page.left;
    const double ph = page.bottom - page.top;
    const double low = std::max(2 * pw / w, ph / h) * 100;
    const double high = std::min(3 * pw / w, 2 * ph / h) * 100;
    ASSERT_LT(std::ceil(low), std::floor(high)) << "no scale tiles this drawing 3 x 2";
    const int percent = static_cast<int>((low + high) / 2);

    DialogDriver driver;
    driver.setups = {{"&f&b&d&b&p/&P", "&u", true, percent, 1, 1}};
    driver.prints = {{PrintAnswer::kAll}};
    TheCommLMApp()->m_header = "";
    TheCommLMApp()->m_footer = "";
    ASSERT_TRUE(Command(*hosted, L"filePageSetup", driver, 1));
    EXPECT_EQ(view->m_bFitPages, 0);
    EXPECT_FLOAT_EQ(view->m_printScale, percent / 100.0f);
    EXPECT_EQ(TheCommLMApp()->m_header, "&f&b&d&b&p/&P");
    EXPECT_EQ(TheCommLMApp()->m_footer, "&u");
    ASSERT_TRUE(Command(*hosted, L"filePrint", driver, 2));
    EXPECT_TRUE(driver.boxTexts.empty());
    Manifest::Get().ExpectPdf(stem, 6);
    ExpectHeaderAndFooter(stem, 6);
    ExpectWholePicture(stem, view, 3, 2, percent / 100.0 * printer.dpiX / unitsPerInch);
}

// The page setup's alignment moves the picture on screen and is the
// control's; Cancel changes nothing.
TEST_F(CtrlPrintTest, ThePageSetupsAlignmentMovesThePictureAndIsTheControls)
{
    auto hosted = Show(Stem("align"));
    CLmViewCgm* view = hosted->View();
    ASSERT_TRUE(view);
    ASSERT_EQ(view->m_hAlign, 1);
    ASSERT_EQ(view->m_vAlign, 1);
    hosted->Redraw();
    const RECT centred = CaptureWindow(hosted->PictureWindow()).InkBounds();

    DialogDriver driver;
    driver.setups = {{"h", "f", false, 100, 1, 1, 2, 2, IDCANCEL}};
    ASSERT_TRUE(Command(*hosted, L"filePageSetup", driver, 1));
    EXPECT_EQ(view->m_hAlign, 1);
    EXPECT_EQ(view->m_vAlign, 1);
    EXPECT_EQ(TheCommLMApp()->m_header, "&f&b&d&b&p/&P");

    driver.setups = {{"h", "f", false, 100, 1, 1, 2, 2, IDOK}};
    ASSERT_TRUE(Command(*hosted, L"filePageSetup", driver, 2));
    EXPECT_EQ(view->m_hAlign, 2);
    EXPECT_EQ(view->m_vAlign, 2);
    EXPECT_EQ(hosted->control->GetAlignment(), 0x0202);
    EXPECT_NE(TheCommLMApp()->GetDevNames(), nullptr);
    hosted->Redraw();
    const RECT moved = CaptureWindow(hosted->PictureWindow()).InkBounds();
    // The fitted picture fills one side; on the other it moves to the end.
    EXPECT_TRUE(moved.left > centred.left + 5 || moved.top > centred.top + 5)
        << centred.left << "," << centred.top << " -> " << moved.left << "," << moved.top;
    EXPECT_EQ(moved.right - moved.left, centred.right - centred.left);
    EXPECT_EQ(moved.bottom - moved.top, centred.bottom - centred.top);
}

// Zoomed in, the print dialog offers and preselects the selection, which
// prints what the window shows across the page; "All" prints the whole
// picture.
TEST_F(CtrlPrintTest, AZoomedInViewPrintsItsVisiblePartAsTheSelection)
{
    const std::string stem = Stem("sel");
    auto hosted = Show(stem);
    CLmViewCgm* view = hosted->View();
    ASSERT_TRUE(view);
    const SIZE logical = view->GetLogicalSize();
    view->ZoomToRect(logical.cx / 4, logical.cy / 3, logical.cx / 2, logical.cy * 2 / 3);
    hosted->Redraw();
    RECT visible = view->GetClientRect();
    {
        CDC dc;
        dc.Attach(GetDC(view->m_hWnd));
        view->OnPrepareDC(&dc);
        dc.DPtoLP(reinterpret_cast<POINT*>(&visible), 2);
        ReleaseDC(view->m_hWnd, dc.Detach());
    }
    ASSERT_LT(visible.right - visible.left, logical.cx / 2);

    DialogDriver driver;
    driver.prints = {{PrintAnswer::kSelection}};
    ASSERT_TRUE(Command(*hosted, L"filePrint", driver, 1));
    EXPECT_TRUE(driver.printsSeen[0].selectionEnabled);
    EXPECT_TRUE(driver.printsSeen[0].selectionChecked);
    EXPECT_TRUE(driver.boxTexts.empty());
    Manifest::Get().ExpectPdf(stem, 1);
    ExpectHeaderAndFooter(stem, 1);
    const RECT page = PageRect(printer);
    const SIZE area = {page.right - page.left, page.bottom - page.top};
    const SIZE shown = {visible.right - visible.left, visible.bottom - visible.top};
    // The picture fits the page by its width (or height); the visible part
    // spans that side.
    const bool byWidth = area.cy > area.cx * (static_cast<double>(logical.cy) / logical.cx);
    const double scale = byWidth ? static_cast<double>(area.cx) / shown.cx : static_cast<double>(area.cy) / shown.cy;
    ExpectTiles(stem, printer, 1, 1, [&](HDC canvas, double k) {
        const SIZE e = {static_cast<LONG>(shown.cx * scale * k), static_cast<LONG>(shown.cy * scale * k)};
        const POINT o = {std::max<LONG>(0, static_cast<LONG>((area.cx * k - e.cx) / 2)),
                         std::max<LONG>(0, static_cast<LONG>((area.cy * k - e.cy) / 2))};
        DrawPictureAt(view, canvas, visible, o, e, {0, 0, static_cast<LONG>(area.cx * k), static_cast<LONG>(area.cy * k)});
    });

    const std::string all = Stem("all");
    view->GetDocument()->SetTitle((all + ".cgm").c_str());
    driver.prints = {{PrintAnswer::kAll}};
    ASSERT_TRUE(Command(*hosted, L"filePrint", driver, 2));
    EXPECT_TRUE(driver.printsSeen[1].selectionChecked);
    Manifest::Get().ExpectPdf(all, 1);
    ExpectWholePicture(all, view, 1, 1);
}

// A layout beyond the largest extent asks first: Cancel prints nothing, OK
// prints at the largest extent.
TEST_F(CtrlPrintTest, TheMaximumZoomIsConfirmedOrTheJobDropped)
{
    CString ask;
    ask.LoadString(11102);
    ASSERT_FALSE(ask.IsEmpty());
    const std::string refused = Stem("zoomno");
    auto hosted = Show(refused);
    CLmViewCgm* view = hosted->View();
    ASSERT_TRUE(view);
    const RECT page = PageRect(printer);
    view->m_bFitPages = 0;
    view->m_printScale = 1.0f;
    // Half a page wide, whatever the drawing.
    view->m_maxExtent = (page.right - page.left) / 2;

    DialogDriver driver;
    driver.boxes = {IDCANCEL};
    ASSERT_TRUE(Command(*hosted, L"filePrint", driver, 1));
    EXPECT_EQ(driver.boxTexts, std::vector<std::string>{ask.str()});
    EXPECT_TRUE(driver.printsSeen.empty());
    Manifest::Get().ExpectNoPdf(refused);

    const std::string confirmed = Stem("zoomok");
    view->GetDocument()->SetTitle((confirmed + ".cgm").c_str());
    view->m_printScale = 1.0f;
    driver.boxes = {IDOK, IDOK};
    driver.prints = {{PrintAnswer::kAll}};
    ASSERT_EQ(hosted->Call(L"filePrint"), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return !driver.printsSeen.empty(); }, 30000));
    Pump(200);
    EXPECT_EQ(driver.unexpected, 0);
    // Asked before the print dialog, and again after it unless the scale
    // the first answer left fits.
    ASSERT_GE(driver.boxTexts.size(), 2u);
    ASSERT_LE(driver.boxTexts.size(), 3u);
    for (const std::string& text : driver.boxTexts)
        EXPECT_EQ(text, ask.str());
    ASSERT_EQ(driver.printsSeen.size(), 1u);
    // The scale now makes the larger side the largest extent.
    const SIZE logical = view->GetLogicalSize();
    const double unitsPerInch = static_cast<double>(view->GetDocumentCgm()->GetUnitsPerInch());
    const double longest = std::max(logical.cx * printer.dpiX, logical.cy * printer.dpiY) / unitsPerInch;
    EXPECT_NEAR(view->m_printScale * longest, view->m_maxExtent, 2.0);
    Manifest::Get().ExpectPdf(confirmed, 1);
    ExpectWholePicture(confirmed, view, 1, 1, view->m_printScale * printer.dpiX / unitsPerInch);
}

// Printing the selection of a view zoomed in beyond the largest extent
// tells the user and ends the job without a page or a second message.
TEST_F(CtrlPrintTest, ASelectionBeyondTheMaximumZoomEndsTheJob)
{
    CString ask;
    ask.LoadString(11102);
    CString abort;
    abort.LoadString(11103);
    ASSERT_FALSE(abort.IsEmpty());
    const std::string stem = Stem("selmax");
    auto hosted = Show(stem);
    CLmViewCgm* view = hosted->View();
    ASSERT_TRUE(view);
    const SIZE logical = view->GetLogicalSize();
    view->ZoomToRect(logical.cx / 4, logical.cy / 3, logical.cx / 2, logical.cy * 2 / 3);
    hosted->Redraw();
    view->m_maxExtent = (PageRect(printer).right - PageRect(printer).left) / 2;

    DialogDriver driver;
    driver.boxes = {IDOK, IDOK, IDOK};
    driver.prints = {{PrintAnswer::kSelection}};
    ASSERT_EQ(hosted->Call(L"filePrint"), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return !driver.printsSeen.empty(); }, 30000));
    Pump(500);
    ASSERT_EQ(driver.unexpected, 0);
    ASSERT_FALSE(driver.boxTexts.empty());
    EXPECT_EQ(driver.boxTexts.back(), abort.str());
    for (size_t i = 0; i + 1 < driver.boxTexts.size(); ++i)
        EXPECT_EQ(driver.boxTexts[i], ask.str());
    EXPECT_TRUE(IsWindowEnabled(hosted->FrameWindow()));
    EXPECT_EQ(PrintStatusDialog(), nullptr);
    Manifest::Get().ExpectNoPdf(stem);
}

// The preview takes the frame's place with its toolbar and pages and gives
// it back when printing from it, or closed by its button or by the system
// Escape key; no window or GDI object stays behind.
TEST_F(CtrlPrintTest, ThePreviewShowsThePagesPrintsAndClosesCleanly)
{
    const std::string stem = Stem("prev");
    auto hosted = Show(stem);
    CLmViewCgm* view = hosted->View();
    ASSERT_TRUE(view);
    view->m_pagesAcross = 2;
    HWND picture = hosted->PictureWindow();
    DialogDriver driver;
    const int windows = ThreadWindowCount();
    // The first preview and job load the printer's driver, which keeps
    // objects for the process: counted from the first round's end.
    int objects = -1;
    for (int round = 0; round < 3; ++round) {
        // No dialog opens with the preview.
        ASSERT_TRUE(Command(*hosted, L"filePrintPreview", driver, driver.printsSeen.size()));
        HWND pane = hosted->FrameChild(AFX_IDW_PANE_FIRST);
        ASSERT_NE(hosted->FrameChild(AFX_IDW_PREVIEW_BAR), nullptr);
        ASSERT_NE(pane, picture);
        EXPECT_FALSE(IsWindowVisible(picture));
        UpdateWindow(pane);
        const Image first = CaptureWindow(pane);
        EXPECT_GT(first.InkCount(), 500);
        SendMessageA(pane, WM_COMMAND, AFX_ID_PREVIEW_NEXT, 0);
        UpdateWindow(pane);
        const Image second = CaptureWindow(pane);
        EXPECT_GT(second.InkCount(), 500);
        EXPECT_NE(first.pixels, second.pixels) << "page 2 shows as page 1";
        if (round == 0) {
            driver.prints = {{PrintAnswer::kAll}};
            SendMessageA(pane, WM_COMMAND, AFX_ID_PREVIEW_PRINT, 0);
            EXPECT_TRUE(PumpUntil([&] { return driver.printsSeen.size() == 1; }, 30000));
        } else if (round == 1) {
            SendMessageA(pane, WM_COMMAND, AFX_ID_PREVIEW_CLOSE, 0);
        } else {
            SendMessageA(pane, WM_SYSKEYDOWN, VK_ESCAPE, 0);
        }
        Pump(200);
        EXPECT_EQ(hosted->FrameChild(AFX_IDW_PREVIEW_BAR), nullptr) << "round " << round;
        EXPECT_EQ(hosted->FrameChild(AFX_IDW_PANE_FIRST), picture) << "round " << round;
        EXPECT_TRUE(IsWindowVisible(picture)) << "round " << round;
        EXPECT_EQ(ThreadWindowCount(), windows) << "round " << round;
        if (objects < 0)
            objects = GdiObjectCount();
        EXPECT_EQ(GdiObjectCount(), objects) << "round " << round;
    }
    EXPECT_EQ(driver.unexpected, 0);
    Manifest::Get().ExpectPdf(stem, 2);
    ExpectHeaderAndFooter(stem, 2);
    ExpectWholePicture(stem, view, 2, 1);
}

// Keys the container offers the control while it previews are the
// preview's: PgDn and PgUp turn the page, Esc closes.
TEST_F(CtrlPrintTest, ThePreviewTakesItsKeysThroughTheContainer)
{
    auto hosted = Show(Stem("keys"));
    CLmViewCgm* view = hosted->View();
    ASSERT_TRUE(view);
    view->m_pagesAcross = 2;
    HWND picture = hosted->PictureWindow();
    DialogDriver driver;
    ASSERT_TRUE(Command(*hosted, L"filePrintPreview", driver, 0));
    HWND pane = hosted->FrameChild(AFX_IDW_PANE_FIRST);
    ASSERT_NE(pane, picture);
    auto* active = static_cast<IOleInPlaceActiveObject*>(hosted->control);
    auto offer = [&](WPARAM key) {
        MSG message = {pane, WM_KEYDOWN, key, 0, GetTickCount(), {0, 0}};
        const HRESULT taken = active->TranslateAccelerator(&message);
        Pump(100);
        UpdateWindow(hosted->FrameChild(AFX_IDW_PANE_FIRST));
        return taken;
    };
    UpdateWindow(pane);
    const Image first = CaptureWindow(pane);
    EXPECT_EQ(S_OK, offer(VK_NEXT));
    const Image second = CaptureWindow(pane);
    EXPECT_NE(first.pixels, second.pixels) << "PgDn did not turn the page";
    EXPECT_EQ(S_OK, offer(VK_PRIOR));
    EXPECT_EQ(first.pixels, CaptureWindow(pane).pixels) << "PgUp did not turn back";
    EXPECT_EQ(S_OK, offer(VK_ESCAPE));
    EXPECT_EQ(hosted->FrameChild(AFX_IDW_PREVIEW_BAR), nullptr);
    EXPECT_EQ(hosted->FrameChild(AFX_IDW_PANE_FIRST), picture);
    // The picture window's keys are back: Esc is navigate mode again.
    view->SetMode(2);
    MSG escape = {picture, WM_KEYDOWN, VK_ESCAPE, 0, GetTickCount(), {0, 0}};
    EXPECT_EQ(S_OK, active->TranslateAccelerator(&escape));
    Pump(100);
    EXPECT_EQ(0, view->GetMode());
    EXPECT_EQ(driver.unexpected, 0);
}

// A control closed while its preview is open takes the preview with it.
TEST_F(CtrlPrintTest, ClosingTheControlDuringThePreviewLeavesNoWindow)
{
    const int before = ThreadWindowCount();
    auto hosted = Show(Stem("closed"));
    ASSERT_TRUE(hosted->View());
    HWND picture = hosted->PictureWindow();
    DialogDriver driver;
    ASSERT_TRUE(Command(*hosted, L"filePrintPreview", driver, 0));
    HWND pane = hosted->FrameChild(AFX_IDW_PANE_FIRST);
    ASSERT_NE(pane, picture);
    HWND frame = hosted->FrameWindow();
    hosted->Close();
    Pump(200);
    EXPECT_FALSE(IsWindow(pane));
    EXPECT_FALSE(IsWindow(frame));
    hosted.reset();
    Pump(200);
    EXPECT_EQ(ThreadWindowCount(), before);
    EXPECT_EQ(driver.unexpected, 0);
}

}  // namespace
