// Simulated text against Windows-font text, into one enhanced metafile each:
// the same strings through the compound-file font library (glyph outlines
// filled by the metafile driver's glyph sink) and through ExtTextOutA with a
// GDI font, as the driver's text output draws them. A benchmark, not a test:
// run it by hand under Wine.
//   bench_text <font directory with gravfilt.fnt> [strings] [font name]
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "output/gdi/gdi_driver.h"
#include "output/gdi/gdi_objects.h"
#include "filter/gdi_host.h"
#include "filter/import_options.h"
#include "fonts/manager/font_manager.h"
#include "filter/translation.h"

// The driver objects link without the import driver: nothing translates here.
int32_t DoCGMTrans(TranslationRecord*) { return FilterSetupError; }

namespace {
using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

std::string label(int i)
{
    char text[48];
    std::snprintf(text, sizeof text, "Part %05d: BOLT, HEX 12x40 (REF)", i);
    return text;
}

// Best of three runs of draw over all strings, each into a fresh metafile.
template <class Draw>
double best(int strings, Draw draw)
{
    double fastest = 1e9;
    for (int run = 0; run < 3; ++run) {
        GslMetafileDc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
        ResetGdiObjectCaches();
        const auto start = Clock::now();
        for (int i = 0; i < strings; ++i)
            draw(i, label(i));
        DeleteEnhMetaFile(CloseEnhMetaFile(GslMetafileDc));
        fastest = std::min(fastest, seconds(start));
    }
    return fastest;
}
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_text <font directory> [strings] [font name]\n");
        return 2;
    }
    const int strings = argc > 2 ? std::atoi(argv[2]) : 10000;
    const char* font = argc > 3 ? argv[3] : "Helvetica";
    std::memset(CurrentOptions(), 0, sizeof(ImportOptions));
    GslAttachHost(&FilterGdiHost());
    TextAttributeRecord text{};
    text.colour[3] = 1;
    text.characterHeight = 40;
    CurrentTextRecord = &text;
    kqrSetGlyphSink(olfFillSavedPolyline);
    if (kqr_font_Init(argv[1]) != 0 || kqr_set_Font(font) != 0) {
        std::fprintf(stderr, "bench_text: no font %s in %s\n", font, argv[1]);
        return 1;
    }
    kqr_set_FontHinting(0);
    kqr_set_CharacterHeight(40);
    const double simulated = best(strings, [](int i, const std::string& s) {
        const int32_t at[2] = {100 + i % 7 * 10, 100 + i % 500 * 60};
        kqr_output_Text(s.c_str(), int32_t(s.size()), at);
    });
    const double windows = best(strings, [](int i, const std::string& s) {
        static HFONT face = CreateFontA(-56, 0, 0, 0, 400, 0, 0, 0, ANSI_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                                        PROOF_QUALITY, 0, "Arial");
        SelectObject(GslMetafileDc, face);
        ExtTextOutA(GslMetafileDc, 100 + i % 7 * 10, 100 + i % 500 * 60, 0, nullptr, s.c_str(), UINT(s.size()),
                    nullptr);
    });
    std::printf("%d strings of %zu characters, %s at height 40\n", strings, label(0).size(), font);
    std::printf("simulated text      %.3f s\n", simulated);
    std::printf("Windows-font text   %.3f s\n", windows);
    std::printf("ratio               %.2f\n", simulated / windows);
    kqr_font_Close();
    return 0;
}
