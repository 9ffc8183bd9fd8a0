// Print jobs through the default printer (the PDF queue): a corpus drawing
// tiled on pages with header and footer, and jobs that fail to start, lose
// their printer or are cancelled. The PDFs are checked by the script that
// runs this program, from the manifest this program writes.
#include "print_test_support.h"
#include "print_manifest.h"

#include "print_ids.h"
#include "view/print_header_footer.h"

#include <dlgs.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char kDrawing[] = "ICN-S1000DBIKE-AAA-D000000-0-U8025-00502-A-04-1.CGM";

// A printable view over a hidden owner window, named for this run.
struct Job {
    // The title set here becomes the document name, so a job and its PDF are matched in the
    // manifest by stem. The owner starts enabled, which lets the tests see that it is enabled
    // again after a job.
    explicit Job(const char* name, int across = 1, int down = 1) : view(nullptr, across, down)
    {
        view.picture = picture();
        owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        view.owner = owner;
        stem = JobStem(name);
        view.document.SetTitle(stem.c_str());
    }
    ~Job() { DestroyWindow(owner); }

    // Imported once, on first use, and shared by the jobs of this program; the handle is not
    // deleted here. A failed import is not tried again, so the null would reach each later job.
    static HENHMETAFILE picture()
    {
        static HENHMETAFILE drawing = ImportCorpusDrawing(kDrawing);
        return drawing;
    }

    PrintResult Run()
    {
        CPrintInfo info;
        return RunPrintJob(view, info);
    }

    TiledPictureView view;
    HWND owner;
    std::string stem;
};

// Forwards to the printer until `failAt`, which answers as a printer that is
// gone: the page or the document end fails, the job is dropped.
class VanishingPrinter : public CPrintSpooler {
public:
    // For the two document steps the page number is not looked at, so their cases pass 0.
    enum Step { DocumentStart, PageStart, PageEnd, DocumentEnd };
    VanishingPrinter(Step step, int page) : m_step(step), m_page(page) {}
    int StartDoc(HDC dc, const DOCINFOA* info) override
    {
        if (m_step == DocumentStart)
            return SP_ERROR;
        return CPrintSpooler::StartDoc(dc, info);
    }
    int StartPage(HDC dc) override
    {
        // Counts StartPage calls, not page numbers, and counts before comparing: page 2 means the
        // second call. EndPage compares the same count, which then stands for the page still open.
        ++m_started;
        if (m_step == PageStart && m_started == m_page)
            return SP_ERROR;
        return CPrintSpooler::StartPage(dc);
    }
    int EndPage(HDC dc) override
    {
        if (m_step == PageEnd && m_started == m_page) {
            gone = true;
            return SP_ERROR;
        }
        return CPrintSpooler::EndPage(dc);
    }
    int EndDoc(HDC dc) override
    {
        if (m_step == DocumentEnd) {
            // The real job has been started by now, so it is dropped here rather than left open.
            // The qualified call goes past the override below and leaves aborts unchanged: that
            // counter holds only the aborts the printing code asks for.
            CPrintSpooler::AbortDoc(dc);
            return SP_ERROR;
        }
        return CPrintSpooler::EndDoc(dc);
    }
    int AbortDoc(HDC dc) override
    {
        ++aborts;
        return CPrintSpooler::AbortDoc(dc);
    }
    bool gone = false;
    int aborts = 0;

private:
    Step m_step;
    int m_page;
    int m_started = 0;
};

// Stands in for the whole device: records the page calls, spools nothing.
class RecordingSpooler : public CPrintSpooler {
public:
    // A result above zero means started, as a GDI job number would; nothing is spooled, so jobs
    // with this spooler leave no PDF. The name is copied into a string, as info belongs to the
    // caller.
    int StartDoc(HDC, const DOCINFOA* info) override
    {
        name = info->lpszDocName;
        return 1;
    }
    int StartPage(HDC) override { return 1; }
    int EndPage(HDC) override { return 1; }
    int EndDoc(HDC) override { return 1; }
    int AbortDoc(HDC) override { return 1; }
    std::string name;
};

// The picture as the default printer's pages show it, at 30 dpi: written
// for the script, which compares each page of the PDF with its tile.
void ExpectTiles(const std::string& stem, HENHMETAFILE picture, int across, int down)
{
    CPrintDialog printer(PD_RETURNDC);
    // A failed ASSERT leaves only this function: the calling test goes on, without the manifest
    // entry written at the end.
    ASSERT_TRUE(printer.GetDefaults());
    HDC dc = printer.m_pd.hDC;
    ASSERT_NE(dc, nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    // The printable area's place on the sheet, scaled from printer dots to 30 dpi. With 600 dpi,
    // an offset of 100 and a width of 4800, left is 100 * 30 / 600 = 5 and right is 4900 * 30 /
    // 600 = 245.
    const RECT tile = {MulDiv(GetDeviceCaps(dc, PHYSICALOFFSETX), 30, dpi),
                       MulDiv(GetDeviceCaps(dc, PHYSICALOFFSETY), 30, dpi),
                       MulDiv(GetDeviceCaps(dc, PHYSICALOFFSETX) + GetDeviceCaps(dc, HORZRES), 30, dpi),
                       MulDiv(GetDeviceCaps(dc, PHYSICALOFFSETY) + GetDeviceCaps(dc, VERTRES), 30, dpi)};
    const int width = (tile.right - tile.left) * across;
    const int height = (tile.bottom - tile.top) * down;
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    HDC canvas = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(canvas, bitmap);
    const RECT all = {0, 0, width, height};
    // A new DIB section is all zeros, which is black, and the metafile draws only its own marks,
    // so the paper has to be painted first.
    FillRect(canvas, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    PlayEnhMetaFile(canvas, picture, &all);
    GdiFlush();
    const std::string name = stem + "-whole.pgm";
    // Binary mode, since in text mode a grey value of 10 would be written as two bytes.
    FILE* file = std::fopen(Manifest::WorkPath(name).c_str(), "wb");
    ASSERT_NE(file, nullptr) << Manifest::WorkPath(name);
    std::fprintf(file, "P5\n%d %d\n255\n", width, height);
    const auto* pixels = static_cast<const uint32_t*>(bits);
    for (int i = 0; i < width * height; ++i) {
        const uint32_t p = pixels[i];
        // The weights add up to 100, so white stays 255; pure red gives 255 * 30 / 100 = 76.
        std::fputc(static_cast<int>(((p >> 16 & 0xFF) * 30 + (p >> 8 & 0xFF) * 59 + (p & 0xFF) * 11) / 100), file);
    }
    std::fclose(file);
    SelectObject(canvas, old);
    DeleteDC(canvas);
    DeleteObject(bitmap);
    Manifest::Get().ExpectTiles(stem, across, down, tile, name);
}

TEST(PrintJob, ACorpusDrawingTiledThreeByTwoPrintsSixPagesWithHeaderAndFooter)
{
    ASSERT_NE(Job::picture(), nullptr);
    Job job("tiled", 3, 2);
    job.view.document.SetPathName("Z:\\drawings\\bike.cgm");
    // Set again after the path, so that the title is the stem whatever setting the path did to it;
    // &f in the header prints it.
    job.view.document.SetTitle(job.stem.c_str());
    // &b parts the columns: the title on the left, the total 6 in the middle and, on page 2, the
    // text page-2/6 on the right. In the footer end&&f prints as end&f.
    job.view.headerSetting = "&f&b&P&bpage-&p/&P";
    job.view.footerSetting = "&u&b&d&bend&&f";
    MessageBoxWatch boxes;
    ASSERT_EQ(job.Run(), PrintResult::Printed);
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
    EXPECT_EQ(job.view.pagesPrinted, (std::vector<UINT>{1, 2, 3, 4, 5, 6}));
    // The job disables its owner while it runs and must enable it again at the end, or the user
    // would be left with a window that takes no input.
    EXPECT_FALSE(job.view.ownerEnabledWhilePrinting);
    EXPECT_TRUE(IsWindowEnabled(job.owner));
    EXPECT_EQ(job.view.beginCount, 1);
    EXPECT_EQ(job.view.endCount, 1);
    EXPECT_EQ(PrintStatusDialog(), nullptr);

    const HeaderFooterValues values = MakeHeaderFooterValues("", "", 1, 6);
    Manifest::Get().ExpectPdf(job.stem, 6);
    ExpectTiles(job.stem, Job::picture(), 3, 2);
    for (int page = 1; page <= 6; ++page) {
        Manifest::Get().ExpectText(job.stem, page, "top", "left", job.stem);
        Manifest::Get().ExpectText(job.stem, page, "top", "centre", "6");
        Manifest::Get().ExpectText(job.stem, page, "top", "right", "page-" + std::to_string(page) + "/6");
        Manifest::Get().ExpectText(job.stem, page, "bottom", "left", "Z:\\drawings\\bike.cgm");
        Manifest::Get().ExpectText(job.stem, page, "bottom", "centre", FirstWord(values.date.str()));
        Manifest::Get().ExpectText(job.stem, page, "bottom", "right", "end&f");
    }
}

// The status dialog names the job, the printer and its port, and the page.
TEST(PrintJob, TheStatusDialogShowsTheJobAndThePage)
{
    Job job("status", 2, 1);
    RecordingSpooler spooler;
    job.view.spooler = &spooler;
    // Static, so that a lambda with no captures can still reach it; cleared so that a repeated run
    // starts empty.
    static std::vector<std::string> seen;
    seen.clear();
    job.view.onPage = [](TiledPictureView*, CPrintInfo*) {
        // Read while the page is being drawn, as the dialog is gone once the job has ended.
        HWND status = PrintStatusDialog();
        char text[256];
        for (int id : {AFX_IDC_PRINT_DOCNAME, AFX_IDC_PRINT_PRINTERNAME, AFX_IDC_PRINT_PORTNAME, AFX_IDC_PRINT_PAGENUM}) {
            GetDlgItemTextA(status, id, text, sizeof text);
            seen.push_back(text);
        }
        seen.push_back(IsWindowVisible(status) ? "visible" : "hidden");
    };
    CPrintDialog printer;
    ASSERT_TRUE(printer.GetDefaults());
    const std::string device = printer.GetDeviceName().str();
    const std::string port = printer.GetPortName().str();
    EXPECT_EQ(job.Run(), PrintResult::Printed);
    EXPECT_EQ(seen, (std::vector<std::string>{job.stem, device, "on " + port, "Page 1", "visible", job.stem, device,
                                              "on " + port, "Page 2", "visible"}));
    EXPECT_EQ(PrintStatusDialog(), nullptr);
}

TEST(PrintJob, OnePageFitsTheDrawing)
{
    Job job("single");
    job.view.headerSetting = "&f";
    ASSERT_EQ(job.Run(), PrintResult::Printed);
    EXPECT_EQ(job.view.pagesPrinted, std::vector<UINT>{1});
    Manifest::Get().ExpectPdf(job.stem, 1);
    Manifest::Get().ExpectText(job.stem, 1, "top", "left", job.stem);
    ExpectTiles(job.stem, Job::picture(), 1, 1);
}

// The output file's folder does not exist: the job fails when the document
// ends, and says so.
TEST(PrintJob, AJobWhoseOutputCannotBeWrittenFails)
{
    Job job("nofile");
    job.view.printOutputFile = "Z:\\no-such-folder-for-print\\out.prn";
    MessageBoxWatch boxes;
    EXPECT_EQ(job.Run(), PrintResult::Failed);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Command failed."});
    // The job had begun, so the view is still told once that it ended.
    EXPECT_EQ(job.view.endCount, 1);
    EXPECT_TRUE(IsWindowEnabled(job.owner));
    EXPECT_EQ(PrintStatusDialog(), nullptr);
    Manifest::Get().ExpectNoPdf(job.stem);
}

TEST(PrintJob, APrinterThatCannotBeOpenedSaysTheJobCannotStart)
{
    Job job("noprinter");
    job.view.direct = true;
    // Device names of a printer that does not exist.
    struct Names {
        // Each offset counts from the start of the block: the header, then 9 for winspool and its
        // null, then 21 more for the printer name and its null, which makes 30. FILE: with its
        // null brings the copy below to 36 bytes.
        DEVNAMES header;
        char text[64];
    } names = {{sizeof(DEVNAMES), sizeof(DEVNAMES) + 9, sizeof(DEVNAMES) + 30, 0}, {}};
    std::memcpy(names.text, "winspool\0No Such Printer Here\0FILE:", 36);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof names);
    std::memcpy(GlobalLock(block), &names, sizeof names);
    GlobalUnlock(block);
    CPrintInfo info;
    info.m_pPD->m_pd.hDevNames = block;
    MessageBoxWatch boxes;
    EXPECT_EQ(RunPrintJob(job.view, info), PrintResult::FailedToStart);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Could not start print job."});
    // With no printer to open, the view's begin is not reached, unlike a job whose StartDoc fails,
    // where the end is still called.
    EXPECT_EQ(job.view.beginCount, 0);
    EXPECT_TRUE(IsWindowEnabled(job.owner));
    Manifest::Get().ExpectNoPdf(job.stem);
}

struct VanishCase {
    const char* name;
    VanishingPrinter::Step step;
    int page;
    // Pages drawn before the job ends: a failing PageStart leaves page 2 undrawn, while a failing
    // PageEnd comes after page 2 was drawn.
    std::vector<UINT> printed;
    PrintResult result;
    const char* message;
    // Aborts asked for by the printing code: one when a page fails, none when the document never
    // started or when EndDoc itself failed.
    int aborts;
};

// The printer fails to start the job, or goes while it runs.
class PrinterGone : public testing::TestWithParam<VanishCase> {};

TEST_P(PrinterGone, EndsTheJobWithAMessageAndNoJobLeft)
{
    const VanishCase& c = GetParam();
    Job job(c.name, 3, 1);
    // Until the chosen step the calls go to the real printer, so the test also checks that a job
    // already started leaves no PDF behind.
    VanishingPrinter printer(c.step, c.page);
    job.view.spooler = &printer;
    MessageBoxWatch boxes;
    EXPECT_EQ(job.Run(), c.result);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{c.message});
    EXPECT_EQ(job.view.pagesPrinted, c.printed);
    EXPECT_EQ(job.view.endCount, 1);
    EXPECT_TRUE(IsWindowEnabled(job.owner));
    EXPECT_EQ(PrintStatusDialog(), nullptr);
    EXPECT_EQ(printer.aborts, c.aborts);
    Manifest::Get().ExpectNoPdf(job.stem);
}

// The name is the job's stem and also the test's suffix, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PrinterGone,
                         testing::Values(VanishCase{"nostart", VanishingPrinter::DocumentStart, 0, {},
                                                    PrintResult::FailedToStart, "Could not start print job.", 0},
                                         VanishCase{"gonepage", VanishingPrinter::PageStart, 2, {1},
                                                    PrintResult::Failed, "Command failed.", 1},
                                         VanishCase{"goneend", VanishingPrinter::PageEnd, 2, {1, 2},
                                                    PrintResult::Failed, "Command failed.", 1},
                                         VanishCase{"gonedoc", VanishingPrinter::DocumentEnd, 0, {1, 2, 3},
                                                    PrintResult::Failed, "Command failed.", 0}),
                         [](const testing::TestParamInfo<VanishCase>& info) { return std::string(info.param.name); });

TEST(PrintJob, CancelInTheStatusDialogEndsTheJobWithoutAMessageOrAJob)
{
    Job job("cancel", 3, 1);
    job.view.onPage = [](TiledPictureView*, CPrintInfo* info) {
        // Posted, not sent: the message waits until the job next handles messages, after page 1
        // has been drawn, so the job ends before page 2.
        if (info->m_nCurPage == 1)
            PostMessageA(PrintStatusDialog(), WM_COMMAND, IDCANCEL, 0);
    };
    MessageBoxWatch boxes;
    EXPECT_EQ(job.Run(), PrintResult::Cancelled);
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(job.view.pagesPrinted, std::vector<UINT>{1});
    EXPECT_EQ(job.view.endCount, 1);
    EXPECT_TRUE(IsWindowEnabled(job.owner));
    EXPECT_EQ(PrintStatusDialog(), nullptr);
    Manifest::Get().ExpectNoPdf(job.stem);
}

// A quit request while the job runs ends it as a cancel and stays queued for
// the thread's own loop.
TEST(PrintJob, AQuitRequestEndsTheJobAndStaysQueued)
{
    Job job("quit", 3, 1);
    RecordingSpooler spooler;
    job.view.spooler = &spooler;
    job.view.onPage = [](TiledPictureView*, CPrintInfo* info) {
        if (info->m_nCurPage == 1)
            PostQuitMessage(7);
    };
    EXPECT_EQ(job.Run(), PrintResult::Cancelled);
    EXPECT_EQ(job.view.pagesPrinted, std::vector<UINT>{1});
    EXPECT_TRUE(IsWindowEnabled(job.owner));
    MSG msg;
    // Taking it out of the queue also keeps it from cancelling the jobs of later tests.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
}

struct RangeCase {
    UINT from, to;
    std::vector<UINT> printed;
};

class PageRange : public testing::TestWithParam<RangeCase> {};

TEST_P(PageRange, RunsFromTheFirstToTheLastClampedAndBackwards)
{
    const RangeCase& c = GetParam();
    Job job("range", 2, 2);
    RecordingSpooler spooler;
    job.view.spooler = &spooler;
    CPrintInfo info;
    // Without this flag the from and to pages do not count as chosen.
    info.m_pPD->m_pd.Flags |= PD_PAGENUMS;
    info.m_pPD->m_pd.nFromPage = static_cast<WORD>(c.from);
    info.m_pPD->m_pd.nToPage = static_cast<WORD>(c.to);
    EXPECT_EQ(RunPrintJob(job.view, info), PrintResult::Printed);
    EXPECT_EQ(job.view.pagesPrinted, c.printed);
}

// Four pages exist: 0 to 9 is clamped to 1 to 4, and 3 to 1 prints backwards.
INSTANTIATE_TEST_SUITE_P(Cases, PageRange,
                         testing::Values(RangeCase{1, 4, {1, 2, 3, 4}}, RangeCase{2, 3, {2, 3}},
                                         RangeCase{3, 1, {3, 2, 1}}, RangeCase{0, 9, {1, 2, 3, 4}},
                                         RangeCase{4, 4, {4}}));

TEST(PrintJob, TheJobNameIsTheTitleCutTo31Characters)
{
    Job job("name");
    RecordingSpooler spooler;
    job.view.spooler = &spooler;
    job.view.document.SetTitle("A title of more than thirty-one characters");
    EXPECT_EQ(job.Run(), PrintResult::Printed);
    // The cut falls after 2 + 6 + 3 + 5 + 5 + 10 = 31 characters, spaces included.
    EXPECT_EQ(spooler.name, "A title of more than thirty-one");
}

// The print dialog, answered by messages: its printer context and page range
// make the job; Cancel makes none.
struct DialogCase {
    const char* name;
    bool pages;  // choose "Pages" with the range below
    const char* from;
    const char* to;
    int button;
    PrintResult result;
    std::vector<UINT> printed;
};

class PrintDialogJob : public testing::TestWithParam<DialogCase> {};

// The hook and timer callbacks take no user pointer, so the current case reaches them through
// this; it must be set before the dialog opens.
thread_local const DialogCase* t_dialogCase = nullptr;

void CALLBACK AnswerPrintDialog(HWND dialog, UINT, UINT_PTR id, DWORD)
{
    // A timer repeats until killed; a second run would answer the dialog again while it closes.
    KillTimer(dialog, id);
    const DialogCase& c = *t_dialogCase;
    if (c.pages) {
        // BM_SETCHECK changes one button only, so the other choice is cleared by hand.
        SendDlgItemMessageA(dialog, rad1, BM_SETCHECK, BST_UNCHECKED, 0);
        SendDlgItemMessageA(dialog, rad3, BM_SETCHECK, BST_CHECKED, 0);
        SetDlgItemTextA(dialog, edt1, c.from);
        SetDlgItemTextA(dialog, edt2, c.to);
    }
    // Posted, so this callback can return before the dialog handles the button and closes.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, c.button)));
}

LRESULT CALLBACK PrintDialogOpened(int code, WPARAM wParam, LPARAM lParam)
{
    // Other windows may be activated during a job too, so only one with the range fields is
    // answered. The 50 ms wait leaves the dialog time to finish opening, and a second activation
    // resets the timer of the same id instead of adding one.
    if (code == HCBT_ACTIVATE) {
        HWND window = reinterpret_cast<HWND>(wParam);
        // The print dialog: it has the page range fields.
        if (GetDlgItem(window, edt1) && GetDlgItem(window, rad3))
            SetTimer(window, 5, 50, AnswerPrintDialog);
    }
    // Passed on, as a nonzero answer here would stop the window from being activated.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_P(PrintDialogJob, TakesThePrinterAndRangeFromTheDialog)
{
    const DialogCase& c = GetParam();
    Job job("dialog", 2, 2);
    job.view.direct = false;
    RecordingSpooler spooler;
    job.view.spooler = &spooler;
    t_dialogCase = &c;
    // A hook for this thread alone needs no module handle, since the procedure lies in this
    // program.
    HHOOK hook = SetWindowsHookExA(WH_CBT, PrintDialogOpened, nullptr, GetCurrentThreadId());
    MessageBoxWatch boxes;
    CPrintInfo info;
    const PrintResult result = RunPrintJob(job.view, info);
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(job.view.pagesPrinted, c.printed);
    EXPECT_TRUE(boxes.texts.empty());
    if (c.result == PrintResult::Printed)
        EXPECT_EQ(spooler.name, job.stem);
}

// Cancel in the print dialog gives NotPrepared, not Cancelled, which is the result for a job
// already running.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintDialogJob,
    testing::Values(DialogCase{"all", false, "", "", IDOK, PrintResult::Printed, {1, 2, 3, 4}},
                    DialogCase{"range", true, "2", "3", IDOK, PrintResult::Printed, {2, 3}},
                    DialogCase{"cancel", false, "", "", IDCANCEL, PrintResult::NotPrepared, {}}),
    [](const testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

}  // namespace
