// The CGM view's drawing speed: a full redraw with structure overrides
// (DrawPicture) against PlayEnhMetaFile of the same metafile into the same
// window size, and a scroll by a tenth of the window against a full redraw
// of the window, through the installed libraries.
// A benchmark, not a test: run it by hand under Wine in the installed prefix.
//   bench_view [--size WxH] <file>...
// Each file: median of 9 for each, in milliseconds, and the ratios.
#include "model_dump_ctrl.h"

#include "document/lm_doc_cgm.h"
#include "document/pic.h"
#include "view/lm_view_cgm.h"

#include "dc.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// The median of the step's times; a step that returns its own time in
// milliseconds is timed by that, any other by the whole call.
template <typename Step>
double Median(int runs, Step step)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        double own = -1;
        if constexpr (std::is_same_v<decltype(step()), double>)
            own = step();
        else
            step();
        GdiFlush();
        times.push_back(own >= 0 ? own : std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

HWND MakeFrame(int width, int height)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "BenchViewFrame";
    RegisterClassA(&wc);
    return CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                           wc.hInstance, nullptr);
}

// Overrides that send every brush and text colour record through the
// restyling and every other structure through a text size, nothing hidden:
// both playbacks draw the same records.
void SetOverrides(CLmPic& picture)
{
    picture.SetStyleText("fill-color", "#4080c0");
    picture.SetStyleText("text-color", "#800000");
    CLmApsArray& all = picture.GetAllAps();
    for (int i = 0; i < all.GetSize(); i += 2)
        all.GetAt(i)->SetStyleText("text-size", "120%");
}

void Bench(const std::string& path, int width, int height)
{
    ModelDumpCtrl ctrl;
    auto* doc = new CLmDocCgm(&ctrl);
    ctrl.SetDocumentUrl(path.c_str());
    if (!doc->OnOpenDocument(path.c_str()) || !doc->GetMetafile()) {
        std::printf("%s: not opened\n%s\n", path.c_str(), ctrl.Log().GetText().str().c_str());
        doc->ExternalRelease();
        return;
    }
    SetOverrides(*doc->GetCurrentPicture());
    const HWND frame = MakeFrame(width, height);
    CLmViewCgm view;
    const RECT client = {0, 0, width, height};
    view.Create(frame, client, WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, 1);
    doc->AddView(&view);
    view.OnInitialUpdate();
    UpdateWindow(view.GetSafeHwnd());

    // The same memory bitmap of the window's size for both playbacks.
    HDC screen = GetDC(view.GetSafeHwnd());
    CDC memory;
    memory.CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    const HGDIOBJ old = memory.SelectObject(bitmap);
    const RECT picture = doc->GetPictureRect();
    const double draw = Median(9, [&] {
        const int saved = memory.SaveDC();
        view.OnPrepareDC(&memory);
        view.DrawPicture(&memory);
        memory.RestoreDC(saved);
    });
    const double play = Median(9, [&] {
        const int saved = memory.SaveDC();
        view.OnPrepareDC(&memory);
        PlayEnhMetaFile(memory, doc->GetMetafile(), &picture);
        memory.RestoreDC(saved);
    });
    memory.SelectObject(old);
    DeleteObject(bitmap);
    ReleaseDC(view.GetSafeHwnd(), screen);

    // Scrolling needs a picture larger than the window.
    view.SetZoomAroundCenter(view.GetZoom() * 4);
    view.InvalidateAll();
    UpdateWindow(view.GetSafeHwnd());
    // A full redraw of the window: the image rendered again (with what it
    // keeps beyond the window) and copied.
    const double full = Median(9, [&] {
        view.InvalidateAll();
        UpdateWindow(view.GetSafeHwnd());
    });
    // The playback alone of the window's size at the zoomed mapping.
    screen = GetDC(view.GetSafeHwnd());
    const HBITMAP window = CreateCompatibleBitmap(screen, width, height);
    const HGDIOBJ previous = memory.SelectObject(window);
    const double windowDraw = Median(9, [&] {
        const int saved = memory.SaveDC();
        view.OnPrepareDC(&memory);
        view.DrawPicture(&memory);
        memory.RestoreDC(saved);
    });
    memory.SelectObject(previous);
    DeleteObject(window);
    ReleaseDC(view.GetSafeHwnd(), screen);
    // A scroll by a tenth of the window: the scroll itself (bar position,
    // window contents moved), then the repaint of what it uncovered.
    int direction = 1;
    double scrollCall = 0;
    const double repaint = Median(9, [&] {
        const auto start = Clock::now();
        if (!view.OnScrollBy({direction * width / 10, 0}, true)) {
            direction = -direction;
            view.OnScrollBy({direction * width / 10, 0}, true);
        }
        scrollCall += std::chrono::duration<double, std::milli>(Clock::now() - start).count() / 9;
        // Only the repaint counts for the median.
        const auto painted = Clock::now();
        UpdateWindow(view.GetSafeHwnd());
        return std::chrono::duration<double, std::milli>(Clock::now() - painted).count();
    });
    std::printf("%s: DrawPicture %.2f ms, PlayEnhMetaFile %.2f ms, ratio %.2f; zoomed 4x: full redraw %.2f ms "
                "(DrawPicture of the window alone %.2f ms), scroll by a tenth: scroll %.2f ms, repaint %.2f ms, "
                "repaint speed-up %.1f (%.1f against the window's DrawPicture)\n",
                path.c_str(), draw, play, play > 0 ? draw / play : 0.0, full, windowDraw, scrollCall, repaint,
                repaint > 0 ? full / repaint : 0.0, repaint > 0 ? windowDraw / repaint : 0.0);
    doc->RemoveView(&view);
    view.DestroyWindow();
    DestroyWindow(frame);
    doc->ExternalRelease();
}

}  // namespace

int main(int argc, char** argv)
{
    int width = 800;
    int height = 600;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--size") == 0) {
        std::sscanf(argv[2], "%dx%d", &width, &height);
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: bench_view [--size WxH] <file>...\n");
        return 2;
    }
    CommLMApp app;
    for (int a = first; a < argc; ++a)
        Bench(argv[a], width, height);
    return 0;
}
