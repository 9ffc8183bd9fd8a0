// Palette displays, forced on: the counted colours reduced to a palette and
// the picture recorded again behind it.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "output/gdi/gdi_driver.h"
#include "output/gdi/gdi_services.h"
#include "filter/import_options.h"
#include "filter/palette.h"

#include <algorithm>
#include <cstring>

namespace {

struct Rgb {
    int r, g, b;
};

uint32_t spread(uint32_t v)
{
    uint32_t s = 0;
    for (int k = 0; k < 8; ++k)
        s |= ((v >> k) & 1u) << (3 * k);
    return s;
}

uint32_t keyOf(const Rgb& c) { return spread(c.r) << 2 | spread(c.g) << 1 | spread(c.b); }

// A kept workstation whose histogram counted `colours` through the driver's
// colour counter, each `uses` times.
struct Harness {
    GslWorkstation* ws = nullptr;
    Harness(const std::vector<Rgb>& colours, int uses = 1)
    {
        int status = 0;
        ws = GSLinitWs(GSLnewWs(&status), &status);
        GslState.paletteMode = 1;
        GslState.colourWindowOpen = 1;
        GslState.histogramFull = 0;
        CurrentOptions()->MapColors = 0;
        for (const Rgb& c : colours)
            for (int k = 0; k < uses; ++k) {
                const float reals[4] = {(c.r + 0.5f) / 255.0f, (c.g + 0.5f) / 255.0f, (c.b + 0.5f) / 255.0f, 0};
                GSLcountColour(ws, 0, reals, &status);
            }
        GSLdeleteWs(ws, &status);   // kept for the re-recording
    }
    ~Harness()
    {
        ForgetRerecordWorkstation();
        GslState.paletteMode = 0;
        GslState.colourWindowOpen = 0;
        GslState.histogramFull = 0;
    }
};

struct Recorded {
    std::vector<DWORD> types;
    std::vector<PALETTEENTRY> palette;   // of the first EMR_CREATEPALETTE
};

int CALLBACK collect(HDC, HANDLETABLE*, const ENHMETARECORD* r, int, LPARAM data)
{
    auto* out = reinterpret_cast<Recorded*>(data);
    out->types.push_back(r->iType);
    if (r->iType == EMR_CREATEPALETTE && out->palette.empty()) {
        const auto* p = reinterpret_cast<const EMRCREATEPALETTE*>(r);
        out->palette.assign(p->lgpl.palPalEntry, p->lgpl.palPalEntry + p->lgpl.palNumEntries);
    }
    return 1;
}

// A recording with one red rectangle, re-recorded; its records.
Recorded rerecord(bool* same)
{
    HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(dc, red);
    Rectangle(dc, 10, 10, 60, 40);
    SelectObject(dc, old);
    DeleteObject(red);
    HDC result = RerecordWithPalette(dc);
    *same = result == dc;
    HENHMETAFILE emf = CloseEnhMetaFile(result);
    Recorded out;
    EnumEnhMetaFile(nullptr, emf, collect, &out, nullptr);
    DeleteEnhMetaFile(emf);
    return out;
}

size_t firstOf(const Recorded& r, DWORD type)
{
    for (size_t i = 0; i < r.types.size(); ++i)
        if (r.types[i] == type)
            return i;
    return r.types.size();
}

std::vector<Rgb> cube(int n)   // components 0..n-1
{
    std::vector<Rgb> out;
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b)
                out.push_back({r, g, b});
    return out;
}

std::vector<Rgb> byKey(std::vector<Rgb> colours)
{
    std::sort(colours.begin(), colours.end(), [](const Rgb& a, const Rgb& b) { return keyOf(a) < keyOf(b); });
    return colours;
}

}  // namespace

TEST(PaletteRerecording, TwoColoursKeepTheRecording)
{
    Harness h({{255, 0, 0}, {0, 0, 0}});
    bool same = false;
    const Recorded r = rerecord(&same);
    EXPECT_TRUE(same);
    EXPECT_EQ(firstOf(r, EMR_CREATEPALETTE), r.types.size());
    EXPECT_EQ(GslRerecordWorkstation, nullptr) << "the kept workstation is freed";
}

TEST(PaletteRerecording, PaletteComesFirstAndThePictureFollows)
{
    Harness h(byKey(cube(4)));   // 64 colours
    bool same = true;
    const Recorded r = rerecord(&same);
    EXPECT_FALSE(same);
    EXPECT_EQ(GslRerecordWorkstation, nullptr) << "the kept workstation is freed";
    // Wine records neither the palette's entries nor RealizePalette: the
    // order of creation, selection and picture is what the records show.
    const size_t create = firstOf(r, EMR_CREATEPALETTE), select = firstOf(r, EMR_SELECTPALETTE),
                 rectangle = firstOf(r, EMR_RECTANGLE);
    EXPECT_LT(create, select);
    EXPECT_LT(select, rectangle) << "the picture is played after the palette";
    EXPECT_LT(rectangle, r.types.size());
}

// The palette the reduction leaves in the buffer, `produced` entries.
std::vector<Rgb> reduced(GslWorkstation* ws, int32_t* produced)
{
    *produced = ReduceColourHistogram(ws, HistogramReduce);
    const auto* palette = reinterpret_cast<const LOGPALETTE*>(ws->paletteBuffer);
    std::vector<Rgb> out;
    for (int32_t i = 0; i < *produced && i < 256; ++i)
        out.push_back({palette->palPalEntry[i].peRed, palette->palPalEntry[i].peGreen, palette->palPalEntry[i].peBlue});
    for (int32_t i = *produced; i < 256; ++i) {
        const PALETTEENTRY& e = palette->palPalEntry[i];
        EXPECT_EQ(e.peRed | e.peGreen | e.peBlue | e.peFlags, 0) << "entry " << i << " not produced is black";
    }
    return out;
}

// The colour whose key is k.
Rgb colourOfKey(uint32_t k)
{
    Rgb c{0, 0, 0};
    for (int bit = 0; bit < 8; ++bit) {
        c.b |= int((k >> (3 * bit)) & 1u) << bit;
        c.g |= int((k >> (3 * bit + 1)) & 1u) << bit;
        c.r |= int((k >> (3 * bit + 2)) & 1u) << bit;
    }
    return c;
}

TEST(PaletteRerecording, ReductionByCount)
{
    // 256 colours: all of them in key order. 512 colours of components 0..7
    // (keys 0..511): one bucket per key, the first 256. 300 colours spread
    // over the key range: the lowest key first, then one colour per bucket,
    // none twice.
    const std::vector<Rgb> all512 = byKey(cube(8));
    std::vector<Rgb> spreadColours;
    for (int i = 0; i < 300; ++i)
        spreadColours.push_back({(i * 37) % 256, (i * 101) % 256, (i * 211) % 256});
    struct Case {
        const char* name;
        std::vector<Rgb> colours;
        size_t exactPrefix;   // entries that must equal the key-sorted histogram
        size_t minimum;
    } cases[] = {
        {"256", std::vector<Rgb>(all512.begin(), all512.begin() + 256), 256, 256},
        {"512", cube(8), 256, 256},
        {"300", spreadColours, 1, 200},
    };
    for (const Case& c : cases) {
        Harness h(c.colours);
        int32_t produced = 0;
        const std::vector<Rgb> palette = reduced(h.ws, &produced);
        ASSERT_GE(palette.size(), c.minimum) << c.name;
        EXPECT_LE(produced, 256) << c.name;
        const std::vector<Rgb> sorted = byKey(c.colours);
        std::set<uint32_t> known, seen;
        for (const Rgb& k : c.colours)
            known.insert(keyOf(k));
        for (size_t i = 0; i < palette.size(); ++i) {
            EXPECT_TRUE(known.count(keyOf(palette[i]))) << c.name << " entry " << i << " is a counted colour";
            EXPECT_TRUE(seen.insert(keyOf(palette[i])).second) << c.name << " entry " << i << " appears twice";
            if (i < c.exactPrefix)
                EXPECT_EQ(keyOf(palette[i]), keyOf(sorted[i])) << c.name << " entry " << i;
        }
    }
}

TEST(PaletteRerecording, ReductionKeepsEveryBucketsColour)
{
    // Keys 0, 1000, ..., 256000: the width search ends at 1006, 255
    // buckets. Each bucket's colour stays, the next-to-last's (key 255000)
    // and the last's (256000) included, and the lowest key is not repeated.
    std::vector<Rgb> colours;
    for (uint32_t i = 0; i <= 256; ++i)
        colours.push_back(colourOfKey(i * 1000));
    Harness h(colours);
    int32_t produced = 0;
    const std::vector<Rgb> palette = reduced(h.ws, &produced);
    EXPECT_EQ(produced, 255);
    std::set<uint32_t> keys;
    for (const Rgb& c : palette)
        EXPECT_TRUE(keys.insert(keyOf(c)).second) << keyOf(c) << " twice";
    EXPECT_TRUE(keys.count(255000)) << "next-to-last bucket";
    EXPECT_TRUE(keys.count(256000)) << "last bucket";
    EXPECT_EQ(keyOf(palette.at(0)), 0u);
}

TEST(PaletteRerecording, OverflowedHistogramSelectsTheStandardPalette)
{
    Harness h(byKey(cube(4)));
    GslState.histogramFull = 1;
    bool same = true;
    const Recorded r = rerecord(&same);
    EXPECT_FALSE(same);
    EXPECT_LT(firstOf(r, EMR_SELECTPALETTE), firstOf(r, EMR_RECTANGLE));
    // The counted colours were not reduced: the buffer holds none of them.
    EXPECT_EQ(GslRerecordWorkstation, nullptr);
}
