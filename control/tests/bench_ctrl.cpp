// What the control adds to a drawing's import and one playback: from the
// parameter load to the end of the first paint of the view, against the
// document's import and a playback of its metafile at the same size.
//   bench_ctrl <drawing.cgm> [runs]   (Install Path must name the staging folder)
#include "document/lm_doc_cgm.h"
#include "lm_ctrl.h"
#include "object_site.h"
#include "property_bag.h"
#include "web_browser.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

CommLMApp theApp;

// Milliseconds from the performance counter; only differences between two calls mean anything.
double Now()
{
    LARGE_INTEGER count;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Handles what is queued and returns without waiting for more.
void Pump()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// The document as the control's own would import, with an idle control for
// its install path and log; the control's making is not counted.
double Baseline(const std::string& path, HDC dc)
{
    auto* owner = new CLmCtrl;
    // The clock starts after the owner is made, which keeps the control's construction out of this
    // figure.
    double start = Now();
    auto* document = new CLmDocCgm(owner);
    if (!document->OnOpenDocument(path.c_str()) || !document->GetMetafile()) {
        std::fprintf(stderr, "bench_ctrl: %s did not import\n", path.c_str());
        document->ExternalRelease();
        owner->ExternalRelease();
        return -1;
    }
    RECT target = {0, 0, 400, 300};
    PlayEnhMetaFile(dc, document->GetMetafile(), &target);
    // Flushing makes batched drawing count towards the elapsed time.
    GdiFlush();
    double elapsed = Now() - start;
    document->ExternalRelease();
    owner->ExternalRelease();
    return elapsed;
}

double Control(const std::string& url, HWND window)
{
    RECT place = {0, 0, 400, 300};
    auto* frame = new InPlaceFrame(window);
    auto* browser = new WebBrowser(nullptr);
    auto* site = new ObjectSite(window, place, frame, browser, L"file:///C:/bench/page.htm");
    // The host objects are ready before the clock starts; unlike in Baseline, making the control
    // is part of the time.
    double start = Now();
    auto* control = new CLmCtrl;
    IOleObject* ole = static_cast<IOleObject*>(control);
    ole->SetClientSite(site);
    auto* bag = new ParamBag({{"src", url}});
    control->Load(bag, nullptr);
    bag->Release();
    ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site, 0, window, &place);
    // Loading goes on while messages are dispatched, so the loop pumps until the control reports
    // completion or 30 seconds have passed.
    while (control->GetReadyState() != READYSTATE_COMPLETE && Now() - start < 30000) {
        Pump();
        // Wakes on new input or after 1 ms, so the ready state is polled without spinning.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
    HWND frameWindow = FindWindowExA(control->GetSafeHwnd(), nullptr, nullptr, "MainFrame");
    HWND view = frameWindow ? GetDlgItem(frameWindow, 59648) : nullptr;
    // UpdateWindow delivers a pending paint at once, which puts the first paint inside the
    // measured time.
    if (view)
        UpdateWindow(view);
    GdiFlush();
    // Completion alone does not prove a drawing: without a metafile the run counts as failed,
    // gives -1 and prints the control's log.
    double elapsed = control->GetDocument() && control->GetDocument()->GetMetafile() ? Now() - start : -1;
    if (elapsed < 0)
        std::fprintf(stderr, "%s", static_cast<const char*>(control->Log().GetText()));
    // The control is closed and loses its site before its reference goes; the site is then
    // detached and released ahead of the frame and browser it was given.
    ole->Close(OLECLOSE_NOSAVE);
    ole->SetClientSite(nullptr);
    ole->Release();
    site->Detach();
    site->Release();
    frame->Release();
    browser->Release();
    return elapsed;
}

// The values come as a copy, so sorting leaves the caller's order alone. They must not be empty;
// an even count takes the upper middle one, index 2 of 4.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_ctrl <drawing.cgm> [runs]\n");
        return 2;
    }
    // Seven runs by default. Text that is no number reads as 0 and is raised to 1, so the vectors
    // below are never empty.
    int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    OleInitialize(nullptr);
    WNDCLASSA cls = {};
    cls.lpfnWndProc = DefWindowProcA;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.lpszClassName = "BenchPage";
    RegisterClassA(&cls);
    HWND window = CreateWindowExA(0, "BenchPage", "bench", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 420, 340,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    HDC screen = GetDC(window);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the window's DC, because a new memory DC holds a monochrome bitmap and would yield
    // another one.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 400, 300);
    SelectObject(dc, bitmap);
    std::string path = argv[1];
    std::string url = "file:///" + path;
    std::vector<double> base;
    std::vector<double> hosted;
    // The two measurements alternate, so a slow spell of the machine tends to touch both.
    for (int i = 0; i < runs; ++i) {
        base.push_back(Baseline(path, dc));
        hosted.push_back(Control(url, window));
    }
    // A failed run is recorded as -1, so the minimum reveals even a single failure and no figures
    // are printed.
    if (*std::min_element(base.begin(), base.end()) < 0 || *std::min_element(hosted.begin(), hosted.end()) < 0) {
        std::fprintf(stderr, "bench_ctrl: the drawing did not load\n");
        return 1;
    }
    std::printf("import+playback: min %.1f ms, median %.1f ms\n", *std::min_element(base.begin(), base.end()),
                Median(base));
    std::printf("control to first paint: min %.1f ms, median %.1f ms\n",
                *std::min_element(hosted.begin(), hosted.end()), Median(hosted));
    // These are differences of the two minima and of the two medians, not of paired runs: minima
    // of 20 and 35 ms give 15.
    std::printf("added by the control: min %.1f ms, median %.1f ms\n",
                *std::min_element(hosted.begin(), hosted.end()) - *std::min_element(base.begin(), base.end()),
                Median(hosted) - Median(base));
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(window, screen);
    DestroyWindow(window);
    return 0;
}
